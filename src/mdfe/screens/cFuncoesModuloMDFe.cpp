/*
 * Runs the manifest's life on the workstation: listing, searching, creating, changing, saving,
 * deleting, totals, configuration and the choice of certificate. The routines share one TDMMDFe,
 * reached through DM(), whose TabMDFe holds the manifest being worked on. Novo and Alterar open
 * that row in edit and then call ChamaCadastro, which remembers the manifest as read and runs the
 * register callback given earlier to RegistraCadastro. Gravar and GravaNoManifesto act against
 * that remembered state through AgeAposResposta and move it along after their own writes. Novo and
 * Excluir lock the series' row, so numbering stays in order between workstations.
 */
#include "cFuncoesModuloMDFe.h"

#include "cFuncoesModuloCTE_MDFE.h"
#include "cFuncoesModuloCnpj_Cpf_Mdfe.h"
#include "cFuncoesModuloCondutor_No_MDFE.h"
#include "cFuncoesModuloContratante_MDFE.h"
#include "cFuncoesModuloLocalCarregamentoMDFe.h"
#include "cFuncoesModuloNFe_MDFe.h"
#include "cFuncoesModuloPedagio_Mdfe.h"
#include "cFuncoesModuloUFsPercurso.h"
#include "cFuncoesModuloVeiculoNoMDFE.h"

#include "UConfiguracaoMDFe.h"
#include "UListaMDFe.h"
#include "dbDMMDFe.h"
#include "uAcaoAposResposta.h"

#include "DBLookupComboBoxC.h"
#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloPadrao.h"
#include "cFuncoesModuloModelo_Serie.h"

#include "UFuncoesFormulariosPadrao.h"
#include "uCadastro.h"
#include "util/FusoHorario.h"

#include "Controller.EmitenteDFe.h"
#include "Controller.MdfeXml.h"
#include "DTO.EmitenteDFe.h"
#include "DTO.MdfeXml.h"
#include "Exception.h"
#include "db/Connection.h"
#include "ini/IniFile.h"
#include "motor/qxMDFe.h"
#include "uDMConexao.h"
#include "uLiberaMemoria.h"
#include "uModulos.h"
#include "util/PastaBase.h"
#include "util/Respondedor.h"
#include "util/uLogErro.h"

#include <QDateTime>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {
const QString kModuloMDFe = u"MDFe"_s;
const QString kTabelaMDFe = u"mdfe"_s;
const QString kCampoCodigoMDFe = u"codmdfe"_s;

// The one holder of the data module: DM() fills or replaces it and LiberaDM empties it. It is
// returned by reference so that both can do so.
std::unique_ptr<TDMMDFe> &InstanciaDMMDFe()
{
    static std::unique_ptr<TDMMDFe> dm;
    return dm;
}

// Empty until RegistraCadastro is called; ChamaCadastro and CadastroDisponivel test for that.
cFuncoesModuloMDFe::TChamaCadastroMDFe &RotinaCadastroMDFe()
{
    static cFuncoesModuloMDFe::TChamaCadastroMDFe rotina;
    return rotina;
}

// The calling list's rows when open.
DataSet *ListaMDFeAberta(DataSource *Lista)
{
    DataSet *lista = Lista ? Lista->GetDataSet() : nullptr;
    return lista && lista->Active() ? lista : nullptr;
}

// Closes first, so that the query runs again with the new key. Pending changes must be settled
// before the call. Novo passes 0 to open the table before it appends.
void AbreTabMDFe(TDMMDFe &dm, int CodMdfe)
{
    dm.TabMDFe.Close();
    dm.TabMDFe.ParamByName(kCampoCodigoMDFe).SetAsInteger(CodMdfe);
    dm.TabMDFe.Open();
}

// Opens only when closed: an open table, perhaps with an edit under way, is left as it stands.
// CriarDM is the one that reads it again.
void AbreConfiguracaoMDFe(TDMMDFe &dm)
{
    if (!dm.TabConfiguracaoMDFe.Active())
        dm.TabConfiguracaoMDFe.Open();
}

// The configuration row's text, empty without a row.
QString TextoConfiguracaoMDFe(TDMMDFe &dm, const QString &campo)
{
    AbreConfiguracaoMDFe(dm);
    return dm.TabConfiguracaoMDFe.IsEmpty() ? QString() : dm.TabConfiguracaoMDFe.FieldByName(campo).AsString();
}

// Rolls back, keeping the first failure as the one reported.
QString ArquivoConfigMDFe()
{
    return CaminhoBase(u"configmdfe.ini"_s);
}

// The issuer's CNPJ/CPF reduced to digits, the entry name under which its certificate is kept.
// Opens the issuer table if needed and leaves it open. The result may still be empty when the
// stored number has no digits, so callers test for it.
QString ChaveEmitenteMDFe()
{
    if (!DMConexao)
        throw Exception(u"A conexão principal com o banco de dados não foi criada."_s);
    DataSet &emitente = DMConexao->TabEmitente;
    if (!emitente.Active())
        emitente.Open();
    if (emitente.IsEmpty())
        throw Exception(u"Emitente não cadastrado."_s);
    return cFuncoesModuloMDFe::ChaveCertificado(emitente.FieldByName(u"cnpjcpf"_s).AsString());
}
} // namespace

namespace cFuncoesModuloMDFe {
const QString kSelecioneMDFe = u"Selecione um MDF-e."_s;
// Creates the data module on first use and builds it anew when the main connection is another
// object than the one it or its TabMDFe was made for. A rebuild destroys the old module, so a
// reference kept from an earlier call must not outlive a change of connection.
TDMMDFe &DM()
{
    if (!DMConexao)
        throw Exception(u"A conexão principal com o banco de dados não foi criada."_s);
    Connection *conexao = &DMConexao->DBPostgres;
    std::unique_ptr<TDMMDFe> &dm = InstanciaDMMDFe();
    if (!dm || dm->Conexao() != conexao || dm->TabMDFe.GetConnection() != conexao)
        dm = std::make_unique<TDMMDFe>(conexao);
    return *dm;
}

// Makes sure the data module exists and its configuration is fresh, since another workstation may
// have changed it. A configuration row in edit or insert is left alone, so that what was typed is
// not lost.
void CriarDM()
{
    TDMMDFe &dm = DM();
    DataSet &config = dm.TabConfiguracaoMDFe;
    if (config.State() == TDataSetState::Edit || config.State() == TDataSetState::Insert)
        return;
    if (config.Active())
        config.Refresh();
    else
        config.Open();
}

// Unlike DM(), creates nothing: null when no data module exists, which lets a caller look without
// needing a connection.
TDMMDFe *DMExistente()
{
    return InstanciaDMMDFe().get();
}

// Destroys the data module with its datasets; references from DM() and pointers from DMExistente()
// are dead afterwards.
void LiberaDM()
{
    InstanciaDMMDFe().reset();
}

void RegistraCadastro(TChamaCadastroMDFe chamaCadastro)
{
    RotinaCadastroMDFe() = std::move(chamaCadastro);
}

bool CadastroDisponivel()
{
    return bool(RotinaCadastroMDFe());
}

// The series last chosen, kept in the configuration row. 0 stands for none, also when there is no
// row yet.
int UltimoModeloSerie()
{
    TDMMDFe &dm = DM();
    AbreConfiguracaoMDFe(dm);
    return dm.TabConfiguracaoMDFe.IsEmpty()
               ? 0
               : dm.TabConfiguracaoMDFe.FieldByName(u"ultcodmodeloseriemdfe"_s).AsInteger();
}

// Writes the choice at once. The configuration table may have no row yet, so the first choice
// appends one and later ones edit it.
void GuardaUltimoModeloSerie(int Codigo)
{
    TDMMDFe &dm = DM();
    AbreConfiguracaoMDFe(dm);
    DataSet &config = dm.TabConfiguracaoMDFe;
    if (config.IsEmpty())
        config.Append();
    else
        config.Edit();
    config.FieldByName(u"ultcodmodeloseriemdfe"_s).SetAsInteger(Codigo);
    config.Post();
    config.ApplyUpdates();
}

// Opens the list on the series used last. The combo box's change handler is taken off while its
// rows and key are set, then put back. The filter parameter is filled after that, from the key
// really selected. For example, with 7 stored but only series 3 registered, nothing is selected at
// first, so 3 is taken, stored and passed as the filter. With several series and no match, the
// list waits for a choice.
void ChamaLista()
{
    ChamaRotinaModulo(kModuloMDFe, kTabelaMDFe, u"ChamaLista"_s, [] {
        CriarDM();
        TFListaMDFe lista;
        lista.Modulo = kModuloMDFe;
        // The key is set before the change handler can store it back.
        auto aoMudar = std::move(lista.dblMoseloSerie->_OnChange);
        cFuncoesModuloModelo_Serie::Lista(*lista.dblMoseloSerie, QString(), false);
        TDBLookupComboBoxC &seletor = *lista.dblMoseloSerie;
        seletor.SetKeyValue(UltimoModeloSerie());
        // None chosen yet, or the one chosen is gone: the only one registered is taken.
        if (seletor.currentIndex() < 0 && seletor.count() == 1) {
            seletor.SetKeyValue(seletor.itemData(0));
            GuardaUltimoModeloSerie(seletor.KeyValue().toInt());
        }
        seletor._OnChange = std::move(aoMudar);
        lista.Parametros[1] = {u"codmodeloserie"_s, QString::number(lista.dblMoseloSerie->KeyValue().toInt())};
        lista.exec();
    });
}

// Handles a change of series in the open list. The parameter is set before IniciaLista, which
// loads the list again with it.
void SelecionaModeloSerie(TFListaMDFe &Lista)
{
    ChamaRotinaModulo(
        kModuloMDFe, kTabelaMDFe, u"SelecionaModeloSerie"_s,
        [&] {
            const int codigo = Lista.dblMoseloSerie->KeyValue().toInt();
            GuardaUltimoModeloSerie(codigo);
            Lista.Parametros[1] = {u"codmodeloserie"_s, QString::number(codigo)};
            Lista.IniciaLista();
        },
        false);
}

// Searches within the series stored last, whatever the calling list shows, then takes the calling
// list to the code found. Without a calling list the search is only shown.
void Pesquisa(DataSource *ListaChamada)
{
    ChamaRotinaModulo(kModuloMDFe, kTabelaMDFe, u"Pesquisa"_s, [&] {
        CriarDM();
        TFPesquisaMDFe pesquisa;
        pesquisa.ListaChamada = ListaChamada;
        pesquisa.CampoCodigo = kCampoCodigoMDFe;
        pesquisa.Modulo = kModuloMDFe;
        pesquisa.Parametros[1] = {u"codmodeloserie"_s, QString::number(UltimoModeloSerie())};
        pesquisa.exec();
        if (ListaChamada)
            PesquisaPadrao(kCampoCodigoMDFe, pesquisa.codigo, *ListaChamada);
    });
}

void RegistraRotinasMDFe()
{
    RegistraRotina(TRotinaModulo::ListaMDFe, [] { ChamaLista(); });
    RegistraRotina(TRotinaModulo::ConfiguracaoMDFe, [] { ChamaConfiguracao(); });
}

void ChamaConfiguracao()
{
    ChamaRotinaModulo(kModuloMDFe, kTabelaMDFe, u"ChamaConfiguracao"_s, [] {
        CriarDM();
        TFConfiguracaoMDFe tela;
        tela.modulo = kModuloMDFe;
        tela.exec();
    });
}

// gravou is set after the last step, so a failure in the dataset or in the certificate file leaves
// the result false.
bool GravarConfiguracao(const QString &NumeroSerie)
{
    bool gravou = false;
    ChamaRotinaModulo(
        kModuloMDFe, kTabelaMDFe, u"GravarConfiguracao"_s,
        [&] {
            DataSet &config = DM().TabConfiguracaoMDFe;
            // Post closes an edit under way. ApplyUpdates runs in either case, because a change
            // may have been posted earlier and still be pending.
            if (config.State() == TDataSetState::Edit || config.State() == TDataSetState::Insert)
                config.Post();
            config.ApplyUpdates();
            GravarCertificadoMDFe(NumeroSerie);
            ExibeAlerta(u"Operação realizada com sucesso!"_s, TTipoAlerta::TAPressioneESC);
            gravou = true;
        },
        false);
    return gravou;
}

// Two steps: Cancel drops the row being typed, and CancelUpdates drops changes already posted but
// not yet applied. Shows no message, unlike CancelarConfiguracao, which calls it.
void DescartarConfiguracaoPendente()
{
    DataSet &config = DM().TabConfiguracaoMDFe;
    if (config.State() == TDataSetState::Edit || config.State() == TDataSetState::Insert)
        config.Cancel();
    config.CancelUpdates();
}

void CancelarConfiguracao()
{
    ChamaRotinaModulo(
        kModuloMDFe, kTabelaMDFe, u"CancelarConfiguracao"_s,
        [] {
            DescartarConfiguracaoPendente();
            ExibeAlerta(u"Operação Cancelada Com Sucesso!"_s, TTipoAlerta::TAPressioneESC);
        },
        false);
}

// Hands back the dialog's choice as it stands after closing; the result of exec is not looked at.
std::optional<QString> SelecionaCertificado()
{
    TFSelecionaCertificado tela;
    tela.exec();
    return tela.Escolhido;
}

// The series' highest number plus one, or 1 when there is none: 0 gives 1, 41 gives 42. The number
// is only read, not reserved, so the caller must hold the lock from TravaNumeracao until the row
// that uses it is committed.
int ProximoNumeroMDFe(int CodModeloSerie)
{
    Query &q = DM().QNumeroMDFE;
    q.Close();
    q.ParamByName(u"codmodelo"_s).SetAsInteger(CodModeloSerie);
    q.Open();
    const int ultimo = q.FieldByName(u"ultimonumero"_s).AsInteger();
    q.Close();
    return ultimo < 1 ? 1 : ultimo + 1;
}

// The issuer's own state comes first; when it is missing or blank, the configured one is used.
// Still empty when neither is filled. Novo takes the local time of issue from it.
QString UFEmitente()
{
    const auto emitente = ControllerEmitenteDFe::Obter(0);
    const QString uf = emitente ? QString(emitente->Uf).trimmed() : QString();
    return uf.isEmpty() ? TextoConfiguracaoMDFe(DM(), u"ufambiente"_s) : uf;
}

namespace {
// The series' row locked in the caller's transaction: another workstation that takes a number
// of it (Novo) or gives one back (Excluir) waits until it ends. False when the series is gone.
bool TravaNumeracao(Connection *Conexao, int CodModeloSerie)
{
    // The lock belongs to the transaction, not to this query, so it outlives the function. The
    // caller must have started the transaction first, or the lock would end with the statement.
    Query trava(Conexao);
    trava.SetSQL(u"select codmodeloserie from modeloserie where codmodeloserie = :codmodeloserie for update"_s);
    trava.ParamByName(u"codmodeloserie"_s).SetAsInteger(CodModeloSerie);
    trava.Open();
    return !trava.IsEmpty();
}
} // namespace

// Creates the manifest's row, commits it and only then opens the register on it. Child records can
// thus refer to a stored manifest from the start. Returns its code, or 0 when no row was created.
int Novo(DataSource *ListaChamada, int CodModeloSerie)
{
    int codigo = 0;
    ChamaRotinaModulo(
        kModuloMDFe, kTabelaMDFe, u"Novo"_s,
        [&] {
            CriarDM();
            TDMMDFe &dm = DM();
            AbreConfiguracaoMDFe(dm);
            if (CodModeloSerie <= 0) {
                ExibeAlerta(u"Selecione o Modelo / Série do MDF-e."_s, TTipoAlerta::TAPressioneESC);
                return;
            }
            Connection *conexao = dm.Conexao();
            AbreTabMDFe(dm, 0);
            DataSet &tab = dm.TabMDFe;
            qint64 chave = 0;
            conexao->StartTransaction();
            try {
                // The lock comes before the number is read. If two workstations start with 41 as
                // the last number, the first takes 42; the second waits here for its commit, then
                // reads 42 and takes 43.
                if (!TravaNumeracao(conexao, CodModeloSerie))
                    throw Exception(u"Selecione o Modelo / Série do MDF-e."_s);
                tab.Append();
                // Append has already given the row its key. It is kept outside the try so that the
                // handler knows whether one was taken.
                chave = tab.FieldByName(kCampoCodigoMDFe).AsLargeInt();
                tab.FieldByName(u"codmodeloserie"_s).SetAsInteger(CodModeloSerie);
                tab.FieldByName(u"numerodfe"_s).SetAsInteger(ProximoNumeroMDFe(CodModeloSerie));
                tab.FieldByName(u"datahoraemissao"_s).SetAsDateTime(AgoraNaUF(UFEmitente()));
                // Configured defaults for the new manifest. A blank setting is skipped, so the
                // field keeps what Append left in it.
                for (const auto &[destino, origem] :
                     {std::pair{u"tipoemitente"_s, u"tipoemitente"_s}, std::pair{u"formaemissao"_s, u"formaemissao"_s},
                      std::pair{u"uf"_s, u"ufambiente"_s}}) {
                    const QString valor = TextoConfiguracaoMDFe(dm, origem);
                    if (!valor.trimmed().isEmpty())
                        tab.FieldByName(destino).SetAsString(valor);
                }
                tab.Post();
                tab.ApplyUpdates();
                conexao->Commit();
            } catch (...) {
                // The database is rolled back first, then the row waiting in the dataset is
                // dropped, so that a later ApplyUpdates does not send it. The sequence is touched
                // only when a key was taken: chave is still 0 if the failure came before Append.
                ModuloCadastro::DesfazTransacao(conexao);
                tab.CancelUpdates();
                if (chave > 0)
                    AtualizaSequencia(kTabelaMDFe, kCampoCodigoMDFe, chave);
                throw;
            }
            // Set before the register opens: the row is committed, so its code is returned even
            // when the clerk leaves with "Cancelar". The row is then read again by key, so the
            // register starts from what the database stored.
            codigo = int(chave);
            AbreTabMDFe(dm, codigo);
            tab.Edit();
            ChamaCadastro(ListaChamada);
        },
        false);
    return codigo;
}

namespace {
// Why the register may not change the manifest as it stands; empty when it may.
QString RecusaAlterar(const TManifestoLido &m)
{
    // Whether it may be written is the database's answer; the texts below only say why not.
    if (m.Editavel)
        return {};
    // From the firmest reason to the loosest: a status first, then a denied key, then a
    // transmission without an answer. The last text covers a row that is not editable for none of
    // these.
    if (!m.Status().isEmpty())
        return u"Não é Possível Alterar MDF-e "_s + m.Status();
    // A denied number stays as the authority holds it.
    if (TqxMDFe::ChaveDenegada(m.Xml))
        return u"Não é Possível Alterar MDF-e: "_s + TqxMDFe::TextoDenegacao(m.Xml);
    // A document the authority may hold stays as it was sent until a query settles it.
    if (TqxMDFe::ChaveAguardaConsulta(m.Xml))
        return u"Não é Possível Alterar MDF-e: a transmissão da chave "_s + m.Xml.Idmdfe.trimmed()
            + u" ficou sem resposta e a SEFAZ pode já tê-la autorizado.\r\nConsulte o MDF-e (Consultar) ou "
              "transmita-o de novo: se a SEFAZ não tiver a chave, ele poderá ser alterado; se a tiver, a "
              "autorização fica gravada."_s;
    return u"Não é Possível Alterar MDF-e: ele não é mais um rascunho."_s;
}

// Why the manifest may not be deleted as it stands; empty when it may.
QString RecusaExcluir(const TManifestoLido &m)
{
    if (!m.Status().isEmpty())
        return u"Não é Possível Excluir MDF-e "_s + m.Status();
    // The highest number in the same series. With 42 as the highest, 41 is refused and 42 goes on
    // to the next test, so a deletion leaves no gap in the numbering.
    Query &ultimo = DM().QUltimoMDFE;
    ultimo.Close();
    ultimo.ParamByName(u"codmodeloserie"_s).SetAsInteger(m.CodModeloSerie);
    ultimo.Open();
    const int maior = ultimo.FieldByName(u"max"_s).AsInteger();
    ultimo.Close();
    if (m.Numero < maior)
        return u"Apenas o Último MDF-e Pode Ser Excluído!"_s;
    // A key on the row was sent, or is about to be.
    if (m.Cmdf >= 1 || !m.Xml.Idmdfe.trimmed().isEmpty())
        return u"Já Houve Tentativa de Transmissão do MDF-e, Não pode ser Excluído!"_s;
    return {};
}

// What the register was opened on, for its "Confirmar", moved along by its own writes; while no
// register is open, what the last question about a manifest's rows was asked about.
std::optional<TManifestoLido> &ManifestoNoCadastro()
{
    static std::optional<TManifestoLido> manifesto;
    return manifesto;
}

// The register is shown: what it was opened on holds until it closes.
bool &CadastroAberto()
{
    static bool aberto = false;
    return aberto;
}
} // namespace

// Notes what a question to the clerk is based on. While the register is open on this same
// manifest, its state from the opening is kept: reading it again would hide a change made since by
// another workstation.
void ManifestoMostrado(int CodMdfe)
{
    std::optional<TManifestoLido> &aberto = ManifestoNoCadastro();
    if (!CadastroAberto() || !aberto || aberto->Codigo != CodMdfe)
        aberto = LeManifesto(CodMdfe);
}

// Runs Age on the manifest only if it may still be changed, judged against what the clerk was
// shown. That is the state remembered by the register or by ManifestoMostrado; without one for
// this code, it is read now. Returns whether the action ran, and false with an alert when the
// manifest is gone.
bool GravaNoManifesto(int CodMdfe, const QString &Acao, const std::function<void()> &Age)
{
    std::optional<TManifestoLido> &aberto = ManifestoNoCadastro();
    if (!aberto || aberto->Codigo != CodMdfe)
        aberto = LeManifesto(CodMdfe);
    if (!aberto) {
        ExibeAlerta(u"O %1 não existe mais: outra estação o excluiu. Nada foi feito."_s.arg(
                        NomeDoManifesto(CodMdfe, 0, {})),
                    TTipoAlerta::TAPressioneESC);
        return false;
    }
    // Receives the manifest as it stands after the action. Its code shows below whether it was
    // filled in for this manifest.
    TManifestoLido depois;
    TAcaoAposResposta acao{Acao, RecusaAlterar, Age};
    acao.Depois = &depois;
    // With no register open, what was shown holds for this one action, whatever its end.
    struct Esquece
    {
        // A destructor, so that the state is dropped on an exception too.
        std::optional<TManifestoLido> &aberto;
        ~Esquece()
        {
            if (!CadastroAberto())
                aberto.reset();
        }
    } esquece{aberto};
    const bool agiu = AgeAposResposta(nullptr, *aberto, acao);
    // The register's own write becomes its new starting point; otherwise its next write would meet
    // that change as if someone else had made it.
    if (agiu && depois.Codigo == CodMdfe)
        aberto = std::move(depois);
    return agiu;
}

// Needs TabMDFe already open on the manifest, in edit, as Novo and Alterar leave it. Returns when
// the register callback does.
void ChamaCadastro(DataSource *ListaChamada)
{
    ChamaRotinaModulo(kModuloMDFe, kTabelaMDFe, u"ChamaCadastro"_s, [&] {
        CriarDM();
        if (!RotinaCadastroMDFe()) {
            ExibeAlerta(u"Esta função não está disponível nesta instalação."_s, TTipoAlerta::TAPressioneESC);
            return;
        }
        const DataSet &tab = DM().TabMDFe;
        // Read from the database rather than from TabMDFe, so later writes are compared with the
        // stored manifest. Empty when no row is open; Gravar then reads it itself.
        ManifestoNoCadastro() = tab.Active() && !tab.IsEmpty()
                                    ? LeManifesto(tab.FieldByName(kCampoCodigoMDFe).AsInteger())
                                    : std::nullopt;
        // Restores the flag to its former value, not simply to false, so a call made inside
        // another does not mark the outer register closed. Runs on an exception too.
        struct Fecha
        {
            bool antes = std::exchange(CadastroAberto(), true);
            ~Fecha()
            {
                CadastroAberto() = antes;
                ManifestoNoCadastro().reset();
            }
        } fecha;
        RotinaCadastroMDFe()(ListaChamada);
    });
}

// The name shown to the clerk. Code 12 without a number gives "MDF-e código 12"; with number 345
// and series " 1 " it gives "MDF-e nº 345, série 1". A blank series is left out.
QString NomeDoManifesto(int CodMdfe, int Numero, const QString &Serie)
{
    if (Numero <= 0)
        return u"MDF-e código %1"_s.arg(CodMdfe);
    const QString serie = Serie.trimmed();
    return serie.isEmpty() ? u"MDF-e nº %1"_s.arg(Numero) : u"MDF-e nº %1, série %2"_s.arg(Numero).arg(serie);
}

// The left join keeps the manifest when its series is gone; when the manifest itself is gone, its
// code names it.
QString NomeDoManifestoGravado(int CodMdfe)
{
    Query q(DM().Conexao());
    q.SetSQL(u"select m.numerodfe, ms.serie from mdfe m left join modeloserie ms on ms.codmodeloserie = "
             "m.codmodeloserie where m.codmdfe = :c"_s);
    q.ParamByName(u"c"_s).SetAsInteger(CodMdfe);
    q.Open();
    const QString nome = q.IsEmpty() ? NomeDoManifesto(CodMdfe, 0, {})
                                     : NomeDoManifesto(CodMdfe, q.FieldAt(0).AsInteger(), q.FieldAt(1).AsString());
    q.Close();
    return nome;
}

// How RegistroEscolhido reads a manifest list: the key field, the texts for an empty list and for
// no selection, and the name of a row. The series is looked up with FindField, since not every
// list has that column.
TEscolhaNaLista EscolhaMDFe(const QString &MsgVazia)
{
    return {kCampoCodigoMDFe, MsgVazia, kSelecioneMDFe, [](const DataSet &lista) {
                const TField *serie = lista.FindField(u"serie"_s);
                return NomeDoManifesto(lista.FieldByName(kCampoCodigoMDFe).AsInteger(),
                                       lista.FieldByName(u"numerodfe"_s).AsInteger(),
                                       serie ? serie->AsString() : QString());
            }};
}

void Alterar(DataSource *ListaChamada)
{
    ChamaRotinaModulo(
        kModuloMDFe, kTabelaMDFe, u"Alterar"_s,
        [&] {
            CriarDM();
            DataSet *lista = RegistroEscolhido(ListaChamada, EscolhaMDFe(u"Não Existe Informação A Ser Alterada!"_s));
            if (!lista)
                return;
            // The decision rests on the database, not on the list's row, which may be old.
            const std::optional<TManifestoLido> manifesto =
                LeManifesto(lista->FieldByName(kCampoCodigoMDFe).AsInteger());
            if (!manifesto)
                throw Exception(u"O registro selecionado não existe mais."_s);
            if (const QString recusa = RecusaAlterar(*manifesto); !recusa.isEmpty()) {
                ExibeAlerta(recusa, TTipoAlerta::TAPressioneESC);
                return;
            }
            TDMMDFe &dm = DM();
            // The row can vanish between the check above and this opening, so emptiness is tested
            // again before Edit.
            AbreTabMDFe(dm, manifesto->Codigo);
            if (dm.TabMDFe.IsEmpty())
                throw Exception(u"O registro selecionado não existe mais."_s);
            dm.TabMDFe.Edit();
            ChamaCadastro(ListaChamada);
        },
        false);
}

// Deletes what hangs on the manifest, before the manifest's own row. Failures are not caught, so
// the caller can roll everything back. The NF-e module is cast because its Modulo() returns a
// derived type, and the braced list needs a single pointer type.
void ExcluirRegistrosFilhos(int CodMdfe)
{
    // Inside the caller's transaction: the keys are not given back.
    for (TModuloFilho *membro : {&cFuncoesModuloVeiculoNoMDFE::Modulo(), &cFuncoesModuloCondutor_No_MDFE::Modulo(),
                                 &cFuncoesModuloContratante_MDFE::Modulo(), &cFuncoesModuloCnpj_Cpf_Mdfe::Modulo(),
                                 &cFuncoesModuloLocalCarregamentoMDFe::Modulo(), &cFuncoesModuloUFsPercurso::Modulo(),
                                 static_cast<TModuloFilho *>(&cFuncoesModuloNFe_MDFe::Modulo()),
                                 &cFuncoesModuloPedagio_Mdfe::Modulo()})
        membro->ApagaTodos(CodMdfe);
    Query q(DM().Conexao());
    // The payment groups go with the manifest through the database's cascade.
    for (const QString &tabela :
         {u"averbacaoseguro"_s, u"seguromdfe"_s}) {
        // A table name cannot be a bound parameter, so it is put into the text from the fixed list
        // above; the code is bound.
        q.SetSQL(u"delete from %1 where codmdfe = :codmdfe"_s.arg(tabela));
        q.ParamByName(u"codmdfe"_s).SetAsInteger(CodMdfe);
        q.ExecSQL();
    }
    cFuncoesModuloCTE_MDFE::Modulo().ApagaTodos(CodMdfe);
}

// Checks, asks, then deletes. The refusal rules are applied before the question, handed to
// AgeAposResposta for after the answer, and applied once more inside the transaction, because the
// manifest may be transmitted or a new one numbered while the question waits.
void Excluir(DataSource *ListaChamada)
{
    static const QString kFalhaExcluir = u"Não Foi Possível Excluir o Registro Selecionado!"_s;
    bool excluiu = false;
    DataSet *lista = nullptr;
    try {
        CriarDM();
        TDMMDFe &dm = DM();
        lista = RegistroEscolhido(ListaChamada, EscolhaMDFe(u"Não Existe Informação A Ser Excluída!"_s));
        if (!lista)
            return;
        const int codigo = lista->FieldByName(kCampoCodigoMDFe).AsInteger();
        const std::optional<TManifestoLido> manifesto = LeManifesto(codigo);
        if (!manifesto)
            throw Exception(u"O registro selecionado não existe mais."_s);
        if (const QString recusa = RecusaExcluir(*manifesto); !recusa.isEmpty()) {
            ExibeAlerta(recusa, TTipoAlerta::TAPressioneESC);
            return;
        }
        if (!ExibeAlerta(u"Deseja Excluir O Registro Selecionado?"_s, TTipoAlerta::TASimNao))
            return;
        Connection *conexao = dm.Conexao();
        // Filled inside the transaction but shown after it, so that no lock is held while an alert
        // waits for the clerk.
        QString recusa;
        const auto exclui = [&] {
            excluiu = ModuloCadastro::ExecutaExclusao(
                conexao, kModuloMDFe, kTabelaMDFe, u"Excluir"_s, kFalhaExcluir, [&] {
                    AbreTabMDFe(dm, codigo);
                    DataSet &tab = dm.TabMDFe;
                    if (tab.IsEmpty())
                        throw Exception(u"O registro selecionado não existe mais."_s);
                    conexao->StartTransaction();
                    try {
                        // Checked again with the series' numbering locked: no number is taken
                        // between the check that this one is the last and its deletion.
                        TravaNumeracao(conexao, manifesto->CodModeloSerie);
                        const std::optional<TManifestoLido> agora = LeManifesto(codigo);
                        if (!agora)
                            throw Exception(u"O registro selecionado não existe mais."_s);
                        recusa = RecusaExcluir(*agora);
                        // A refusal is no failure: the transaction is undone and the lambda
                        // returns normally, leaving the text in recusa.
                        if (!recusa.isEmpty()) {
                            ModuloCadastro::DesfazTransacao(conexao);
                            return;
                        }
                        // Written while tab still holds the row, whose values are gone after
                        // Delete.
                        GravaHistoricoRegistro(tab, kModuloMDFe, kTabelaMDFe, codigo, 0, TTipoAlteracao::Exclusao);
                        try {
                            ExcluirRegistrosFilhos(codigo);
                        } catch (...) {
                            // Logged here under the name of the failing step, then thrown on so
                            // that the outer handler undoes the whole deletion.
                            GravaLogErro(kModuloMDFe, kTabelaMDFe, u"ExcluirRegistrosFilhos"_s,
                                         MensagemExcecao(std::current_exception()), false, false);
                            throw;
                        }
                        tab.Delete();
                        tab.ApplyUpdates();
                        conexao->Commit();
                    } catch (...) {
                        ModuloCadastro::DesfazTransacao(conexao);
                        tab.CancelUpdates();
                        throw;
                    }
                });
            // The lambda ended without an exception, so excluiu may be true although nothing was
            // deleted. It is put back to false, which keeps the list from being moved below, and
            // the list is read again to show what changed.
            if (!recusa.isEmpty()) {
                excluiu = false;
                LeListaDeNovo(ListaChamada);
                ExibeAlerta(recusa, TTipoAlerta::TAPressioneESC);
            }
        };
        AgeAposResposta(ListaChamada, *manifesto, {u"excluir"_s, RecusaExcluir, exclui});
    } catch (...) {
        GravaLogErro(kModuloMDFe, kTabelaMDFe, u"Excluir"_s, MensagemExcecao(std::current_exception()), false, false);
        ExibeAlerta(kFalhaExcluir, TTipoAlerta::TAPressioneESC);
    }
    // The key is not given back: its audit rows would pass to the next manifest. The row is gone:
    // a list that cannot follow is reported as such, not as a failed deletion.
    if (excluiu)
        ChamaRotinaModulo(kModuloMDFe, kTabelaMDFe, u"Excluir"_s,
                          [&] { ModuloCadastro::PosicionaAposExclusao(*lista, kCampoCodigoMDFe); }, false);
    LiberaMemoria();
}

// Drops what was not saved. A manifest made by Novo was committed before the register opened, so
// it stays in the list as a draft, and totals stored by AtualizaTotalMDFE stay too.
void Cancelar(DataSource *ListaChamada)
{
    ChamaRotinaModulo(
        kModuloMDFe, kTabelaMDFe, u"Cancelar"_s,
        [&] {
            DataSet &tab = DM().TabMDFe;
            if (tab.State() == TDataSetState::Edit || tab.State() == TDataSetState::Insert)
                tab.Cancel();
            tab.CancelUpdates();
            // Back on the row the clerk chose: no other manifest is taken for it.
            if (DataSet *lista = ListaMDFeAberta(ListaChamada))
                lista->Refresh();
            ExibeAlerta(u"Operação Cancelada Com Sucesso!"_s, TTipoAlerta::TAPressioneESC);
        },
        false);
}

// Checks the form, then saves TabMDFe only if the manifest is still as the register opened on it
// and may be changed. Returns true once the row is written. With FecharCadastro false the register
// stays open and can save again.
bool Gravar(TTelaPadrao &Tela, DataSource *ListaChamada, bool FecharCadastro)
{
    if (!VerificaCamposObrigatorios(Tela))
        return false;
    if (!VerificaRegistroExistente(kTabelaMDFe, kCampoCodigoMDFe, QString(), Tela))
        return false;
    DataSet &tab = DM().TabMDFe;
    const int codigo = tab.FieldByName(kCampoCodigoMDFe).AsInteger();
    // A copy, so a save that fails leaves the remembered state untouched for the next try.
    std::optional<TManifestoLido> aberto = ManifestoNoCadastro();
    if (!aberto || aberto->Codigo != codigo)
        aberto = LeManifesto(codigo);
    if (!aberto) {
        ExibeAlerta(u"O registro selecionado não existe mais."_s, TTipoAlerta::TAPressioneESC);
        return false;
    }
    // Written under the lock over the manifest as the register opened on it; the register closes
    // and says so once the lock is given back.
    bool gravou = false;
    TManifestoLido depois;
    // The result of GravaCadastro is carried out through gravou: the action may run and still not
    // save, so the answer of AgeAposResposta is not enough.
    TAcaoAposResposta acao{u"gravar"_s, RecusaAlterar, [&] {
                               gravou = TCadastro::GravaCadastro(ListaChamada, kModuloMDFe, kTabelaMDFe, tab,
                                                                 kCampoCodigoMDFe, nullptr, false);
                           }};
    acao.Depois = &depois;
    AgeAposResposta(nullptr, *aberto, acao);
    if (!gravou)
        return false;
    // The saved manifest becomes the new starting point. If it was not read back, the state is
    // emptied and the next save reads it first.
    ManifestoNoCadastro() = depois.Codigo == codigo ? std::optional<TManifestoLido>(std::move(depois)) : std::nullopt;
    if (FecharCadastro) {
        Tela.Fecha(QDialog::Accepted);
        ExibeAlerta(u"Operação realizada com sucesso!"_s, TTipoAlerta::TAPressioneESC);
    }
    // The list's model-and-series choices read again.
    DataSet &lookup = cFuncoesModuloModelo_Serie::Modulo().DM().QListaLoockup;
    if (lookup.Active())
        lookup.Refresh();
    return true;
}

// Sums the manifest's documents again and puts the totals both in the open row, for the register
// to show, and in the database. Does nothing without an open manifest.
void AtualizaTotalMDFE()
{
    ChamaRotinaModulo(
        kModuloMDFe, kTabelaMDFe, u"AtualizaTotalMDFE"_s,
        [&] {
            CriarDM();
            TDMMDFe &dm = DM();
            DataSet &tab = dm.TabMDFe;
            if (!tab.Active() || tab.IsEmpty())
                return;
            const int codigo = tab.FieldByName(kCampoCodigoMDFe).AsInteger();
            Query &totais = dm.QTotaisMDFE;
            totais.Close();
            totais.ParamByName(u"codmdfe"_s).SetAsInteger(codigo);
            totais.Open();
            const int qtdnfe = int(totais.FieldByName(u"totalnf"_s).AsFloat());
            const int qtdcte = int(totais.FieldByName(u"totalcte"_s).AsFloat());
            AbreConfiguracaoMDFe(dm);
            // The setting chooses which sum becomes the cargo value: the invoices' total when it
            // is on, the goods' total when it is off or there is no configuration row.
            const bool pelaNota = !dm.TabConfiguracaoMDFe.IsEmpty()
                                  && dm.TabConfiguracaoMDFe.FieldByName(u"tipovalormercadoriaigualtotalnf"_s).AsBoolean();
            const double valor = totais.FieldByName(pelaNota ? u"valortotalnf"_s : u"valortotalmercadoria"_s).AsFloat();
            const double peso = totais.FieldByName(u"pesobruto"_s).AsFloat();
            totais.Close();
            // A row already in edit or insert stays so, with what was typed in it.
            if (tab.State() == TDataSetState::Browse)
                tab.Edit();
            tab.FieldByName(u"qtdnfe"_s).SetAsInteger(qtdnfe);
            tab.FieldByName(u"qtdcte"_s).SetAsInteger(qtdcte);
            tab.FieldByName(u"valormercadoria"_s).SetAsFloat(valor);
            tab.FieldByName(u"pesobruto"_s).SetAsFloat(peso);
            // Stored at once too: a register left with "Cancelar" keeps no stale totals.
            Query grava(dm.Conexao());
            // Goes straight to the four columns, past the dataset, so the register's other pending
            // fields are not saved along with them.
            grava.SetSQL(u"update mdfe set qtdnfe = :qtdnfe, qtdcte = :qtdcte, valormercadoria = :valor, "
                         u"pesobruto = :peso where codmdfe = :codmdfe"_s);
            grava.ParamByName(u"qtdnfe"_s).SetAsInteger(qtdnfe);
            grava.ParamByName(u"qtdcte"_s).SetAsInteger(qtdcte);
            grava.ParamByName(u"valor"_s).SetAsFloat(valor);
            grava.ParamByName(u"peso"_s).SetAsFloat(peso);
            grava.ParamByName(u"codmdfe"_s).SetAsInteger(codigo);
            grava.ExecSQL();
        },
        false);
}

// Keeps the digits 0 to 9 only, so a number gives the same key with or without punctuation:
// "12.345/0-6" and "1234506" both give "1234506". Text without digits gives an empty key.
QString ChaveCertificado(const QString &CnpjCpf)
{
    QString digitos;
    for (const QChar c : CnpjCpf)
        if (c >= u'0' && c <= u'9')
            digitos += c;
    return digitos;
}

// Empty without an error when the issuer's number has no digits, while GravarCertificadoMDFe
// throws in that case.
QString LerCertificadoMDFe()
{
    const QString chave = ChaveEmitenteMDFe();
    if (chave.isEmpty())
        return QString();
    return IniFile(ArquivoConfigMDFe()).ReadString(u"CertificadoMDFe"_s, chave);
}

// Each issuer has its own entry in the file, so saving one certificate leaves those of other
// issuers in place. Throwing on an empty key keeps GravarConfiguracao from reporting success.
void GravarCertificadoMDFe(const QString &NumeroSerie)
{
    const QString chave = ChaveEmitenteMDFe();
    if (chave.isEmpty())
        throw Exception(u"O CNPJ/CPF do emitente não foi informado."_s);
    IniFile ini(ArquivoConfigMDFe());
    ini.WriteString(u"CertificadoMDFe"_s, chave, NumeroSerie);
}
} // namespace cFuncoesModuloMDFe
