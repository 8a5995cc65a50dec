#pragma once

#include <QList>
#include <QString>

#include "db/TravaSessao.h"
#include "qxCiotOperacaoUnica.h"
#include "uRegistroEscolhido.h"

#include <functional>
#include <memory>
#include <optional>

class DataSet;
class DataSource;
class QDialog;
class QLineEdit;
class TDBEditC;
class TDBLookupComboBoxC;

// The answer of the generation pre-check.
struct TCiotValidacaoGeracao
{
    bool PodeGerar = false;
    QString MotivoBloqueio; // why not, when PodeGerar is false
    QString Aviso;          // what the user reads and confirms first; may be empty
    QList<TCiotContratanteValidacao> Contratantes;
    qint32 CodPrimeiroContratantePendente = 0;
    qint32 TotalCiotsAtivos = 0;
    qint32 TotalCiotsHistorico = 0;
};

// Whether a CIOT may be generated for the manifest now, for which contractor, and what the
// user should know first. Reads only; database failures are thrown. The manifest's state and a
// contractor's active ("Gerado" or "Retificado") CIOT are what ImpedimentoDoContratanteCiot
// answers, the check a generation and the external-CIOT screen make again under the manifest's
// lock; a contractor on the manifest more than once shares its document's active CIOT.
TCiotValidacaoGeracao ValidarGeracaoCiot(qint32 CodMdfe);
// Called by ValidarGeracaoCiot between its reading of the manifest and its reading of each
// contractor's rows (none by default); tests change the manifest there. Empty removes it.
void DefineEntreLeiturasValidacaoCiot(std::function<void()> gancho);
// The digits 0 to 9 of the text.
QString SomenteDigitosCiot(const QString &texto);

// The windows the CIOT module opens, registered by the CIOT screens at start-up. Each factory
// makes a new window owned by the caller; an empty one leaves its entry unavailable.
struct TJanelasCIOT
{
    std::function<void()> CriarDM; // the module's data module, once
    std::function<std::unique_ptr<QDialog>(const QString &modulo)> Lista;
    std::function<std::unique_ptr<QDialog>()> Configuracao;
    std::function<std::unique_ptr<QDialog>(const QString &tipoDocumento, qint32 codDocumento)> ListaPorDocumento;
    // The generation's confirmation for the document, already filled (its failures are
    // thrown): the contractor to pre-select (0: none) and the failed row to send again (0: none).
    std::function<std::unique_ptr<QDialog>(const QString &tipoDocumento, qint32 codDocumento, qint32 codContratante,
                                           qint32 codCiotReenvio)>
        ConfirmaGeracao;
};

// The actions a list sends to the provider about one of its CIOTs.
enum class TAcaoNoCiot { Consultar, Encerrar, Cancelar };

// The CIOT module's actions. The three ways in from the main window and the manifest list show
// their window modally and free it; a failure is written to the error log (module "CIOT",
// table "ciot", the routine's name) and shown, and never reaches the caller. Only ChamaLista
// trims the working set afterwards. The other actions say below what they let through. Main
// thread only.
class TmCIOT
{
public:
    static void DefineJanelas(TJanelasCIOT janelas);
    // (the three ways in)
    static void ChamaLista();
    static void ChamaConfiguracao();
    static void ChamaListaPorDocumento(const QString &TipoDoc, qint32 CodDoc);
    // Creates the module's data module once; failures are logged and shown.
    static void CriarDM();
    // Removes the list's current CIOT row from the local database (never from a provider):
    // only rows without status, in "Pendente" or "Erro", or recorded as external. Writes the
    // audit row; the row's legs go with it. Failures are logged and reported, never thrown.
    // An attempt that may have been declared is first asked about at its provider, under the
    // manifest's lock: held, the row takes what the provider holds and stays; held as the
    // operation of another row of the manifest, it goes and the user is told which; not held, it
    // goes (a row holding a number the provider issued only when the user confirms the question
    // naming it); no answer, it stays and the user is told why. A failure is logged only and the
    // user reads "Não foi possível excluir o registro selecionado!"; a refusal by the database's
    // rule shows the rule's message.
    static void Excluir(DataSource *ListaChamada);
    // How long Excluir and the recording of an external CIOT wait for another workstation
    // working on the manifest.
    static int EsperaTravaMs;
    // The pre-check, its warning, then the confirmation screen for the manifest (re-sending
    // the latest failed attempt of the program's own). True when a CIOT was generated.
    static bool GerarParaMDFe(qint32 CodMdfe);
    // The service's cancellation, closure or query of the list's current CIOT; each shows the
    // service's message and returns its result. Service failures reach the caller.
    static bool CancelarCiotSelecionado(DataSource *ListaChamada);
    static bool EncerrarCiotSelecionado(DataSource *ListaChamada);
    static bool ConsultarCiotSelecionado(DataSource *ListaChamada);
    // What the clerk reads of the CIOT an action of a list goes to: "CIOT <número> (<via>
    // <IPEF>)". Closing and cancelling, which cannot be undone, name it while they run and with
    // their outcome; a query reads as it always did. Both lists use them.
    static QString NomeDoCiot(const QString &Numero, const QString &Rota, const QString &Ipef);
    // How a CIOT list (codciot, numero_ciot, rota_usada, ipef_usada) names its rows (NomeDoCiot)
    // and asks for one: "Selecione um CIOT na lista.", MsgVazia when it has none.
    static TEscolhaNaLista EscolhaCiot(const QString &MsgVazia = {});
    static QString TextoEsperaAcao(TAcaoNoCiot Acao, const QString &Nome);
    static QString TextoResultadoAcao(TAcaoNoCiot Acao, const QString &Nome, const QString &Mensagem);
    // Asks the reason for cancelling the CIOT named (5 to 255 characters); false when the clerk
    // gives none.
    static bool PedeJustificativaCancelamento(const QString &Nome, QString &Justificativa);
    // After the reason is given for cancelling the CIOT Nome of the list's row CodCiot, shown as
    // holding Numero in Status: true when the row holds them still; else tells what another
    // workstation did to it meanwhile, reads the list again and gives false (nothing is sent).
    static bool CancelarComoNaPergunta(DataSet &Lista, qint32 CodCiot, const QString &Nome, const QString &Numero,
                                       const QString &Status);
    // Asks the transport agency about a carrier (and its plate, when given) and shows the answer.
    static void ConsultarTransportadorAntt();
    // Puts the three routines in the main window's and the manifest list's entries.
    static void RegistraRotinas();

    // The module's search (TFPesquisaCIOT). Failures are logged and shown. The first gives the
    // chosen codciot (0 when none); the others move the list, fill the combo or the edit with
    // the choice (a read-only data field is left alone).
    static int Pesquisa();
    static void Pesquisa(DataSource *ListaChamada);
    static void Pesquisa(TDBLookupComboBoxC &LCLista);
    static void Pesquisa(TDBEditC &DBEdit, const QString &Campo);
    static void Pesquisa(QLineEdit &Edit, const QString &Campo);
    // Binds the combo to the CIOT lookup list (numero_ciot shown, codciot kept).
    static void Lista(TDBLookupComboBoxC &LCLista);
    // The pre-check, then the external-CIOT screen with the suggested contractor. True when a
    // CIOT was recorded. Failures reach the caller.
    static bool InformarCiotExterno(const QString &TipoDoc, qint32 CodDoc);

private:
    // What Excluir does with a row, decided under the manifest's lock.
    struct TDecisaoExcluir
    {
        enum TAcao { Excluir, ConfirmarNumero, Manter } Acao = Manter;
        QString Texto;   // shown once the lock is released: the refusal, or what to tell after the delete
        QString Numero;  // ConfirmarNumero: the provider's number the question names
        QString Retrato; // the row as judged, to see whether it changed before the delete
        bool Recarregar = false;
    };
    // The provider's word on the row codciot before it is deleted; the caller holds the
    // manifest's lock (trava; none for a row of no manifest). Shows nothing.
    static TDecisaoExcluir ConfereTentativaAntesDeExcluir(qint32 codciot, TravaSessao *trava);
    // What decides the row's deletion (status, number, identifier, provider and route) as Excluir
    // judged it; empty when it is gone.
    static QString RetratoParaExcluir(qint32 codciot);
    // Deletes the row codciot, with its audit row, in one transaction.
    static void ExcluirLinha(qint32 codciot);
    // Excluir's steps, from the list's row to its deletion; throws what fails. The list when the
    // row was deleted (aviso: what to tell then), else none.
    static DataSet *ExcluirDaLista(DataSource *ListaChamada, QString &aviso);
};
