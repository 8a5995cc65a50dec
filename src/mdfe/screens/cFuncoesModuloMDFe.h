#pragma once

#include "uRegistroEscolhido.h"

#include <QString>

#include <functional>
#include <optional>

class DataSource;
class TDMMDFe;
class TFListaMDFe;
class TTelaPadrao;

// The manifest module's routines (module "MDFe", table "mdfe", key "codmdfe"). Each catches
// its failures, writes them to the error log under its own name and shows them. Main thread
// only.
namespace cFuncoesModuloMDFe {
// The data module on the main connection, made on first use (again when the connection is a
// new one); the configuration row refreshed. Throws when there is no main connection.
TDMMDFe &DM();
void CriarDM();
// The data module when it was made (not made here), null otherwise.
TDMMDFe *DMExistente();
// Frees the data module (tests, the end of the program).
void LiberaDM();

// The register screen over the manifest row in DM().TabMDFe; until one is given, opening the
// register says it is not available.
using TChamaCadastroMDFe = std::function<void(DataSource *Lista)>;
void RegistraCadastro(TChamaCadastroMDFe chamaCadastro);
bool CadastroDisponivel();

// A manifest in the clerk's words, without article: "MDF-e nº 4713, série 1" (its code
// when it has no number).
QString NomeDoManifesto(int CodMdfe, int Numero, const QString &Serie);
// The same of the manifest as stored now, read on the main connection.
QString NomeDoManifestoGravado(int CodMdfe);
// How a manifest list (codmdfe, numerodfe, serie) names its rows and asks for one: "Selecione um
// MDF-e.", MsgVazia when it has none.
TEscolhaNaLista EscolhaMDFe(const QString &MsgVazia = {});
// What a manifest list asks when none is chosen.
extern const QString kSelecioneMDFe;

// The manifest list of the model and series last chosen, modally.
void ChamaLista();
// Stores the list selector's model and series as the last chosen and reloads the list.
void SelecionaModeloSerie(TFListaMDFe &Lista);
// The search of the model and series last chosen; a chosen manifest becomes the list's current.
void Pesquisa(DataSource *ListaChamada);
// Puts the manifest list in the main window's entry. Called once at start-up.
void RegistraRotinasMDFe();
// The configuration's last model and series, 0 when none.
int UltimoModeloSerie();
// Stores the model and series the list and the search open on next time.
void GuardaUltimoModeloSerie(int Codigo);

// The issuer's state: the company's, else the configuration's; its "now" is the time sent.
QString UFEmitente();
// The highest number stored for the model and series plus 1; 1 for the first.
int ProximoNumeroMDFe(int CodModeloSerie);
// Stores a new manifest of the model and series at once (number, emission time, configuration
// defaults), then opens it on the register. The model-and-series row is locked while the
// number is drawn, so two workstations never get one number. Without a model and series
// ("Selecione o Modelo / Série do MDF-e.") nothing is stored. The code stored, 0 when none.
int Novo(DataSource *ListaChamada, int CodModeloSerie);
void ChamaCadastro(DataSource *ListaChamada);
// A write of the manifest's rows while its register is open (a child list's Gravar or Excluir,
// the NF-e batch, the CT-e list, the totals): Age runs under the manifest's lock over the
// manifest as the register last had it (its revision, moved along by its own writes), refused
// as the register's Gravar refuses a manifest that is no longer an editable draft, and what
// another writer changed is told (AgeAposResposta). True when Age ran.
bool GravaNoManifesto(int CodMdfe, const QString &Acao, const std::function<void()> &Age);
// Keeps the manifest as it stands now as the one the register shows, unless it already holds
// that manifest: what a question about its rows is asked about.
void ManifestoMostrado(int CodMdfe);
// Only a manifest with no status.
void Alterar(DataSource *ListaChamada);
// Only the highest-numbered pending manifest of its model and series never sent; the audit
// row, its child rows and the manifest go in one transaction.
void Excluir(DataSource *ListaChamada);
// Deletes the manifest's child rows. Throws; the caller holds the transaction.
void ExcluirRegistrosFilhos(int CodMdfe);
// The register's "Cancelar": discards the unsaved changes of the manifest row (the row itself,
// stored by Novo, stays), puts the calling list on its last row and says so. The register
// closes itself afterwards.
void Cancelar(DataSource *ListaChamada);
// The register's "Confirmar": required fields and duplicates of the screen, then the row with
// its audit entry; true when saved.
bool Gravar(TTelaPadrao &Tela, DataSource *ListaChamada, bool FecharCadastro);
// Puts the totals of the manifest's NF-e and CT-e on the open manifest row and on its stored row.
void AtualizaTotalMDFE();

// The configuration screen, modally.
void ChamaConfiguracao();
// Saves the configuration row, then the certificate choice; true when both were saved.
bool GravarConfiguracao(const QString &NumeroSerie);
// Discards every pending change of the configuration row and says so.
void CancelarConfiguracao();
// Discards every pending change of the configuration row, silently: the row then holds what
// is stored. Run whenever the screen closes without saving.
void DescartarConfiguracaoPendente();
// The serial picked on the store's list (a .pfx may be imported first); nullopt when none.
std::optional<QString> SelecionaCertificado();

// The signing certificate's serial for the issuing company in "configmdfe.ini" of the base
// folder (key: the company's CNPJ/CPF digits); empty when absent.
QString LerCertificadoMDFe();
// Writes it, also when empty; the file's other keys stay.
void GravarCertificadoMDFe(const QString &NumeroSerie);
// The key of a CNPJ/CPF in "configmdfe.ini": its digits.
QString ChaveCertificado(const QString &CnpjCpf);
} // namespace cFuncoesModuloMDFe
