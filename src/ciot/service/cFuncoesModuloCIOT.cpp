#include "cFuncoesModuloCIOT.h"

#include "CiotExcecao.h"
#include "Controller.Ciot.h"
#include "Controller.EmitenteDFe.h"
#include "Controller.Mdfe.h"
#include "Controller.MdfeContratante.h"
#include "Controller.MdfeContratanteRel.h"
#include "Controller.MdfeXml.h"
#include "Exception.h"
#include "UCarregando.h"
#include "UFuncoesFormulariosPadrao.h"
#include "cFuncoesModuloPadrao.h"
#include "uDMConexao.h"
#include "db/Connection.h"
#include "db/DataSource.h"
#include "db/TravaSessao.h"
#include "dbDMCIOT.h"
#include "motor/qxMDFe.h"
#include "qxCiot.h"
#include "qxCiotAntt.h"
#include "qxCiotOperacaoUnica.h"
#include "uDM1.h"
#include "uLiberaMemoria.h"
#include "uModulos.h"

#include <functional>
#include "uObterCampo.h"
#include "util/Respondedor.h"
#include "util/uLogErro.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHash>

#include <optional>

using namespace Qt::StringLiterals;

namespace {
const QString kModulo = u"CIOT"_s;
const QString kTabela = u"ciot"_s;
const QString kCampoCodigo = u"codciot"_s;

bool IguaisCiot(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A row in "Erro" or "Pendente" that the program itself sent (not recorded as external).
bool TentativaPropriaCiot(const TCiot &ciot)
{
    const QString status = ciot.Status.trimmed();
    return (IguaisCiot(status, u"Erro"_s) || IguaisCiot(status, u"Pendente"_s))
        && !LinhaExternaCiot(ciot);
}

// The highest codciot of the manifest's own failed attempts for the contractor (its CPF/CNPJ
// digits); an attempt of another contractor is that one's operation. 0 when none.
qint32 CandidatoReenvioCiot(qint32 codMdfe, const QString &contratante)
{
    qint32 candidato = 0;
    const auto linhas = ControllerCiot::ListarPorDocumento(u"MDFe"_s, codMdfe);
    for (const auto &ciot : *linhas) {
        const QString dono = SomenteDigitosCiot(ciot->Cnpjcpf_contratante);
        if (TentativaPropriaCiot(*ciot) && dono == contratante && ciot->Codciot > candidato)
            candidato = ciot->Codciot;
    }
    return candidato;
}

// The CPF/CNPJ of the first contractor without an active CIOT; empty when none.
QString ContratantePendenteCiot(const TCiotValidacaoGeracao &validacao)
{
    for (const TCiotContratanteValidacao &c : validacao.Contratantes)
        if (!c.TemCiotAtivo)
            return c.CnpjCpf;
    return {};
}

QString CampoTextoCiot(const DataSet &ds, const QString &campo)
{
    const TField *f = ds.FindField(campo);
    return f ? f->AsString().trimmed() : QString();
}

// The list on the CIOT the clerk chose, read again (its number and state as stored now); none
// after asking for one or saying which one went.
DataSet *CiotEscolhido(DataSource *lista, const QString &MsgVazia = {})
{
    return RegistroEscolhido(lista, TmCIOT::EscolhaCiot(MsgVazia));
}

QString NomeDoCiotDaLista(const DataSet &ds)
{
    return NomeDoRegistro(ds, TmCIOT::EscolhaCiot());
}

// The selected row when it is an attempt without a number whose operation may be at its
// provider; none otherwise.
std::unique_ptr<TCiot> TentativaSelecionadaCiot(DataSet &ds)
{
    const TField *chave = ds.FindField(kCampoCodigo);
    std::unique_ptr<TCiot> ciot = chave ? ControllerCiot::Obter(chave->AsInteger()) : nullptr;
    if (!ciot || !TqxCiotBase::TentativaSemNumero(*ciot))
        ciot.reset();
    return ciot;
}

// The chosen CIOT's number, or empty after telling the user why there is none. An attempt
// without a number is pointed to Consultar when its operation may be at the provider.
QString NumeroSelecionadoCiot(DataSet &ds)
{
    const QString numero = ds.FieldByName(u"numero_ciot"_s).AsString();
    if (numero.trimmed().isEmpty()) {
        ExibeAlerta(TentativaSelecionadaCiot(ds)
                        ? u"CIOT selecionado não tem número.\r\nUse Consultar para saber se o provedor recebeu a "
                          u"operação desta tentativa."_s
                        : u"CIOT selecionado não tem número."_s,
                    TTipoAlerta::TAPressioneESC);
        return {};
    }
    return numero;
}

// The document of the selected CIOT: an operation on its number acts on that document's rows.
struct TDocumentoSelecionadoCiot
{
    QString Tipo;
    qint32 Codigo = 0;
};
TDocumentoSelecionadoCiot DocumentoSelecionadoCiot(const DataSet &ds)
{
    return {ds.FieldByName(u"tipo_documento"_s).AsString(), ds.FieldByName(u"cod_documento"_s).AsInteger()};
}

// Runs one request of the provider on the selected CIOT, shows its message and, when asked,
// reloads the list on that row; the provider is freed before the message shows. Closing and
// cancelling name the CIOT in a waiting window while they run and with their message.
bool ExecutaNoCiotSelecionado(DataSource *ListaChamada, TAcaoNoCiot Acao, bool Recarrega,
                              const std::function<bool(TqxCiot &, TCiotResultado &)> &Pedido)
{
    const QString nome = NomeDoCiotDaLista(*ListaChamada->GetDataSet());
    const bool espera = Acao != TAcaoNoCiot::Consultar;
    TCiotResultado resultado;
    bool ok = false;
    {
        TqxCiot servico(0);
        servico.EsperaTravaMs = TmCIOT::EsperaTravaMs;
        if (espera) {
            Carregando(TTipoCarregando::TCInicio);
            AtualizaTextoCarregando(TmCIOT::TextoEsperaAcao(Acao, nome));
        }
        try {
            ok = Pedido(servico, resultado);
        } catch (...) {
            if (espera)
                Carregando(TTipoCarregando::TCFim);
            throw;
        }
        if (espera)
            Carregando(TTipoCarregando::TCFim);
    }
    ExibeAlerta(TmCIOT::TextoResultadoAcao(Acao, nome, resultado.Mensagem), TTipoAlerta::TAPressioneESC);
    if (Recarrega)
        ListaChamada->GetDataSet()->Refresh();
    return ok;
}

TJanelasCIOT &Janelas()
{
    static TJanelasCIOT janelas;
    return janelas;
}

[[noreturn]] void Indisponivel()
{
    throw Exception(u"Esta função não está disponível nesta instalação."_s);
}

void Exibe(std::unique_ptr<QDialog> janela)
{
    if (!janela)
        Indisponivel();
    janela->exec();
}

} // namespace

namespace {
std::function<void()> g_entreLeiturasValidacao;
} // namespace

void DefineEntreLeiturasValidacaoCiot(std::function<void()> gancho)
{
    g_entreLeiturasValidacao = std::move(gancho);
}

TCiotValidacaoGeracao ValidarGeracaoCiot(qint32 CodMdfe)
{
    TCiotValidacaoGeracao r;
    if (!ContratantesDoManifestoCiot(CodMdfe, r.Contratantes, r.MotivoBloqueio))
        return r;
    if (g_entreLeiturasValidacao)
        g_entreLeiturasValidacao();

    bool historicoAlheio = false;
    // A retified CIOT is in force as a generated one is.
    const auto ciots = ControllerCiot::ListarPorDocumento(u"MDFe"_s, CodMdfe);
    for (const auto &ciot : *ciots) {
        if (TqxCiotBase::EstadoDaLinha(*ciot) == TqxCiotBase::opGeracao) {
            ++r.TotalCiotsAtivos;
        } else {
            ++r.TotalCiotsHistorico;
            if (!TentativaPropriaCiot(*ciot))
                historicoAlheio = true;
        }
    }
    // The question the generation asks again under the manifest's lock. The operation is the
    // contractor document's: a contractor on the manifest more than once shares it. One without a
    // document still has the manifest's state asked again.
    QHash<QString, std::optional<QString>> emVigor; // contractor document -> number of its CIOT in force
    for (TCiotContratanteValidacao &c : r.Contratantes) {
        if (!emVigor.contains(c.CnpjCpf)) {
            const TImpedimentoCiot impedimento = ImpedimentoDoContratanteCiot(u"MDFe"_s, CodMdfe, c.CnpjCpf);
            if (impedimento.Tipo == TImpedimentoCiot::TTipo::Documento) {
                // Changed since it was read above.
                r.Contratantes.clear();
                r.MotivoBloqueio = impedimento.Motivo;
                return r;
            }
            emVigor.insert(c.CnpjCpf, impedimento.Tipo == TImpedimentoCiot::TTipo::EmVigor
                                          ? std::optional(impedimento.Linha->Numero_ciot.trimmed())
                                          : std::nullopt);
        }
        const std::optional<QString> &numero = emVigor[c.CnpjCpf];
        c.TemCiotAtivo = numero.has_value();
        c.NumeroCiotAtivo = numero.value_or(QString());
    }

    QString ativos;
    QString aguardando;
    int comAtivo = 0;
    int pendentes = 0;
    for (const TCiotContratanteValidacao &c : std::as_const(r.Contratantes)) {
        if (c.TemCiotAtivo) {
            ++comAtivo;
            ativos += u"   - %1 (CIOT %2)\r\n"_s.arg(c.Nome, c.NumeroCiotAtivo);
        } else {
            ++pendentes;
            aguardando += u"   - %1\r\n"_s.arg(c.Nome);
            if (r.CodPrimeiroContratantePendente == 0)
                r.CodPrimeiroContratantePendente = c.CodContratante;
        }
    }
    const QString tentativasFora = TentativasForaDoManifestoCiot(CodMdfe, &r.Contratantes);
    if (pendentes == 0) {
        r.MotivoBloqueio = u"Todos os %1 contratante(s) deste MDF-e já possuem CIOT ativo:\r\n%2\r\n\r\nPara gerar um "
                           u"novo CIOT, cancele ou encerre um dos existentes."_s.arg(r.Contratantes.size())
                               .arg(ativos);
        if (!tentativasFora.isEmpty())
            r.MotivoBloqueio += u"\r\n\r\n"_s + tentativasFora;
        return r;
    }
    r.PodeGerar = true;
    if (comAtivo == 0 && pendentes <= 1 && !historicoAlheio && tentativasFora.isEmpty())
        return r;
    r.Aviso = u"Este MDF-e tem %1 contratante(s):\r\n"_s.arg(r.Contratantes.size());
    if (comAtivo > 0)
        r.Aviso += u"Já com CIOT ativo (%1):\r\n%2\r\n"_s.arg(comAtivo).arg(ativos);
    r.Aviso += u"Aguardando CIOT (%1):\r\n%2\r\n"_s.arg(pendentes).arg(aguardando);
    if (r.TotalCiotsHistorico > 0)
        r.Aviso += u"\r\nHistórico: %1 CIOT(s) anteriores cancelados/encerrados/com erro."_s.arg(r.TotalCiotsHistorico);
    if (pendentes > 1)
        r.Aviso += u"\r\nSerá gerado agora 1 CIOT. Para os %1 restantes, repita o processo após esta geração."_s.arg(
            pendentes - 1);
    if (!tentativasFora.isEmpty())
        r.Aviso += u"\r\n\r\n"_s + tentativasFora;
    return r;
}

QString SomenteDigitosCiot(const QString &texto)
{
    QString digitos;
    for (const QChar c : texto) {
        if (c >= u'0' && c <= u'9')
            digitos += c;
    }
    return digitos;
}

void TmCIOT::CriarDM()
{
    ChamaRotinaModulo(
        kModulo, kTabela, u"CriarDM"_s,
        [] {
            if (!DMCIOT)
                new TDMCIOT(QCoreApplication::instance());
            if (Janelas().CriarDM)
                Janelas().CriarDM();
        },
        false);
}

void TmCIOT::DefineJanelas(TJanelasCIOT janelas)
{
    Janelas() = std::move(janelas);
}

void TmCIOT::ChamaLista()
{
    ChamaRotinaModulo(kModulo, kTabela, u"ChamaLista"_s, [] {
        TmCIOT::CriarDM();
        if (!Janelas().Lista)
            Indisponivel();
        Exibe(Janelas().Lista(kModulo));
    });
}

void TmCIOT::ChamaConfiguracao()
{
    ChamaRotinaModulo(
        kModulo, kTabela, u"ChamaConfiguracao"_s,
        [] {
            if (!Janelas().Configuracao)
                Indisponivel();
            Exibe(Janelas().Configuracao());
        },
        false);
}

void TmCIOT::ChamaListaPorDocumento(const QString &TipoDoc, qint32 CodDoc)
{
    ChamaRotinaModulo(
        kModulo, kTabela, u"ChamaListaPorDocumento"_s,
        [&] {
            if (!Janelas().ListaPorDocumento)
                Indisponivel();
            Exibe(Janelas().ListaPorDocumento(TipoDoc, CodDoc));
        },
        false);
}

int TmCIOT::EsperaTravaMs = 120000;

QString TmCIOT::NomeDoCiot(const QString &Numero, const QString &Rota, const QString &Ipef)
{
    const QString rota = Rota.trimmed();
    const QString ipef = Ipef.trimmed();
    QStringList via;
    if (!rota.isEmpty())
        via << rota;
    if (!ipef.isEmpty() && !IguaisCiot(ipef, rota))
        via << ipef;
    const QString numero = Numero.trimmed().isEmpty() ? u"sem número"_s : Numero.trimmed();
    return via.isEmpty() ? u"CIOT %1"_s.arg(numero) : u"CIOT %1 (%2)"_s.arg(numero, via.join(u' '));
}

TEscolhaNaLista TmCIOT::EscolhaCiot(const QString &MsgVazia)
{
    return {kCampoCodigo, MsgVazia, u"Selecione um CIOT na lista."_s, [](const DataSet &ds) {
                return NomeDoCiot(CampoTextoCiot(ds, u"numero_ciot"_s), CampoTextoCiot(ds, u"rota_usada"_s),
                                  CampoTextoCiot(ds, u"ipef_usada"_s));
            }};
}

QString TmCIOT::TextoEsperaAcao(TAcaoNoCiot Acao, const QString &Nome)
{
    switch (Acao) {
    case TAcaoNoCiot::Encerrar: return u"Encerrando %1..."_s.arg(Nome);
    case TAcaoNoCiot::Cancelar: return u"Cancelando %1..."_s.arg(Nome);
    case TAcaoNoCiot::Consultar: break;
    }
    return u"Consultando CIOT na ANTT..."_s;
}

QString TmCIOT::TextoResultadoAcao(TAcaoNoCiot Acao, const QString &Nome, const QString &Mensagem)
{
    switch (Acao) {
    case TAcaoNoCiot::Encerrar: return u"Encerramento do %1:\r\n%2"_s.arg(Nome, Mensagem);
    case TAcaoNoCiot::Cancelar: return u"Cancelamento do %1:\r\n%2"_s.arg(Nome, Mensagem);
    case TAcaoNoCiot::Consultar: break;
    }
    return Mensagem;
}

bool TmCIOT::PedeJustificativaCancelamento(const QString &Nome, QString &Justificativa)
{
    return ObterCampo(u"Cancelar CIOT"_s, u"Justificativa do cancelamento do %1:"_s.arg(Nome), Justificativa, 255, 5,
                      TCOperacaoCampo::tcString);
}

namespace {
// Puts the list back on the row after it changed.
void RecarregaListaCiot(DataSet &lista, qint32 codciot)
{
    lista.Refresh();
    lista.Locate(kCampoCodigo, codciot);
}

QString RefusaStatusCiot(const QString &status)
{
    return u"Não é permitido excluir um CIOT com status \"%1\".\r\nApenas CIOTs em \"Erro\" / \"Pendente\" ou "
           u"registrados como Externo podem ser removidos.\r\nPara CIOTs já gerados na IPEF/ANTT, use "
           u"Cancelar ou Encerrar."_s.arg(status);
}
} // namespace

namespace {
// What the clerk reads when the row codciot, which the clerk answered about (to delete it, or to
// cancel it) as the CIOT nome holding numero (empty: none) in status, was deleted or given another
// CIOT, number or state by another workstation under the question; empty when neither. A deletion
// goes on when an attempt is left without a number: what it holds is judged under the lock.
QString MudouSobAPerguntaCiot(qint32 codciot, const QString &nome, const QString &numero, const QString &status,
                              bool excluir)
{
    const std::unique_ptr<TCiot> linha = ControllerCiot::Obter(codciot);
    if (!linha || linha->Codciot <= 0)
        return u"Outra estação excluiu o registro do %1 enquanto a pergunta estava aberta: %2"_s.arg(
            nome, excluir ? u"não há mais o que excluir."_s : u"nada foi cancelado."_s);
    const QString agora = linha->Numero_ciot.trimmed();
    if ((excluir && agora.isEmpty())
        || (agora == numero.trimmed() && IguaisCiot(linha->Status.trimmed(), status.trimmed())))
        return {};
    const QString gravado = agora.isEmpty() ? u"o CIOT sem número (%1)"_s.arg(linha->Status.trimmed())
                                            : u"o CIOT nº %1 (%2)"_s.arg(agora, linha->Status.trimmed());
    return u"Outra estação gravou neste registro, enquanto a pergunta estava aberta, %1: "_s.arg(gravado)
        + (excluir ? u"nada foi excluído.\r\nConfira o registro; um CIOT em vigor se desfaz com Cancelar ou "
                     u"Encerrar."_s
                   : u"nada foi cancelado.\r\nConfira o registro e, se ainda for o caso, cancele-o de novo."_s);
}
} // namespace

bool TmCIOT::CancelarComoNaPergunta(DataSet &Lista, qint32 CodCiot, const QString &Nome, const QString &Numero,
                                    const QString &Status)
{
    const QString mudou = MudouSobAPerguntaCiot(CodCiot, Nome, Numero, Status, false);
    if (mudou.isEmpty())
        return true;
    ExibeAlerta(mudou, TTipoAlerta::TAPressioneESC);
    RecarregaListaCiot(Lista, CodCiot);
    return false;
}

QString TmCIOT::RetratoParaExcluir(qint32 codciot)
{
    const std::unique_ptr<TCiot> linha = ControllerCiot::Obter(codciot);
    if (!linha || linha->Codciot <= 0)
        return {};
    // Only what decides the deletion: a message or a moment written meanwhile changes nothing.
    return QStringList{linha->Status.trimmed(), linha->Numero_ciot.trimmed(), linha->Id_operacao.trimmed(),
                       linha->Ipef_usada.trimmed(), linha->Rota_usada.trimmed()}
        .join(u'|');
}

TmCIOT::TDecisaoExcluir TmCIOT::ConfereTentativaAntesDeExcluir(qint32 codciot, TravaSessao *trava)
{
    TDecisaoExcluir decisao;
    const std::unique_ptr<TCiot> linha = ControllerCiot::Obter(codciot);
    if (!linha || linha->Codciot <= 0) {
        decisao.Acao = TDecisaoExcluir::Excluir; // nothing left to ask about; the delete finds it gone
        return decisao;
    }
    const QString status = linha->Status.trimmed();
    if (!status.isEmpty() && !IguaisCiot(status, u"Pendente"_s) && !IguaisCiot(status, u"Erro"_s)) {
        decisao.Texto = RefusaStatusCiot(status);
        decisao.Recarregar = true;
        return decisao;
    }
    const QString numero = linha->Numero_ciot.trimmed();
    // A number the provider issued goes only when the user says so, knowing which.
    const auto confirmaNumero = [&] {
        decisao.Acao = numero.isEmpty() ? TDecisaoExcluir::Excluir : TDecisaoExcluir::ConfirmarNumero;
        decisao.Numero = numero;
        decisao.Retrato = RetratoParaExcluir(codciot);
        return decisao;
    };
    if (!LinhaVivaCiot(*linha))
        return confirmaNumero();
    const QString operacao = numero.isEmpty() ? linha->Id_operacao.trimmed() : numero;
    TCiotResultado resultado;
    TqxCiotBase::TSituacaoTentativa situacao = TqxCiotBase::TSituacaoTentativa::SemResposta;
    qint32 outraLinha = 0;
    QString linhaRefeita;    // the new row the operation went on, its row deleted meanwhile
    bool naoGravada = false; // the operation could not be written on a row
    Carregando(TTipoCarregando::TCInicio);
    try {
        AtualizaTextoCarregando(u"Consultando a operação no provedor, aguarde..."_s);
        TqxCiot servico(0);
        situacao = servico.ConferirTentativa(codciot, resultado, trava);
        outraLinha = servico.LinhaDaOperacao();
        linhaRefeita = servico.AvisoDaOperacao();
        naoGravada = servico.RespostaNaoGravada();
        // The answers read whose file was not kept are told whatever is decided (the refusal's
        // text below holds them already).
        decisao.Texto = servico.CopiasDaAcao();
    } catch (...) {
        Carregando(TTipoCarregando::TCFim);
        throw;
    }
    Carregando(TTipoCarregando::TCFim);
    const auto comCopias = [copias = decisao.Texto](const QString &texto) {
        return copias.isEmpty() ? texto : texto + u"\r\n"_s + copias;
    };
    if (naoGravada) {
        // The provider holds a CIOT no row could take: the result says where it went.
        decisao.Texto = comCopias(resultado.Mensagem);
        decisao.Recarregar = true;
        return decisao;
    }
    switch (situacao) {
    case TqxCiotBase::TSituacaoTentativa::Ausente: return confirmaNumero();
    case TqxCiotBase::TSituacaoTentativa::DeOutraLinha: {
        // Not a second operation: the other row stands for it, so this one goes.
        const std::unique_ptr<TCiot> dona = ControllerCiot::Obter(outraLinha);
        const QString numeroDela = dona && dona->Codciot > 0 ? dona->Numero_ciot.trimmed() : resultado.Numero.trimmed();
        // Deleted meanwhile, there is nothing left to delete.
        decisao.Acao = RetratoParaExcluir(codciot).isEmpty() ? TDecisaoExcluir::Manter : TDecisaoExcluir::Excluir;
        decisao.Recarregar = decisao.Acao == TDecisaoExcluir::Manter;
        decisao.Texto = u"A operação %1 deste registro é a do CIOT %2 (%3), do registro %4 deste MDF-e: não é outra "
                        u"operação.\r\nO registro da tentativa foi excluído; o CIOT %2 continua no registro %4."_s
                            .arg(TqxCiotBase::IdentificadorDaTentativa(*linha), numeroDela,
                                 dona && dona->Codciot > 0 ? dona->Status.trimmed() : QString())
                            .arg(outraLinha);
        decisao.Texto = comCopias(decisao.Texto);
        return decisao;
    }
    case TqxCiotBase::TSituacaoTentativa::Mantida: {
        const std::unique_ptr<TCiot> agora = ControllerCiot::Obter(codciot);
        if (!agora || agora->Codciot <= 0) {
            // Deleted meanwhile: the operation went on a new row.
            decisao.Texto = u"O provedor tem a operação deste registro: CIOT %1.\r\n%2"_s.arg(
                resultado.Numero.trimmed(), linhaRefeita);
            decisao.Texto = comCopias(decisao.Texto);
            decisao.Recarregar = true;
            return decisao;
        }
        decisao.Texto =
            u"O provedor tem a operação deste registro: CIOT %1 (%2).\r\nO registro foi atualizado com o "
            u"que o provedor informou e não foi excluído."_s.arg(agora->Numero_ciot.trimmed(), agora->Status.trimmed());
        decisao.Texto = comCopias(decisao.Texto);
        decisao.Recarregar = true;
        return decisao;
    }
    case TqxCiotBase::TSituacaoTentativa::SemResposta: break;
    }
    decisao.Texto = u"Não foi possível excluir: a operação %1 deste registro pode ter sido declarada e o provedor não "
                    u"confirmou que não a tem.\r\n%2\r\nTente de novo quando o provedor responder."_s.arg(
                        operacao, resultado.Mensagem.trimmed());
    return decisao;
}

void TmCIOT::ExcluirLinha(qint32 codciot)
{
    DataSet &tab = DMCIOT->TabCIOT;
    tab.Close();
    tab.SetConnection(TDM1::GetConn());
    tab.ParamByName(kCampoCodigo).SetAsInteger(codciot);
    tab.Open();
    if (tab.IsEmpty())
        throw Exception(u"O registro selecionado não existe mais."_s);
    Connection *conexao = tab.GetConnection();
    conexao->StartTransaction();
    try {
        GravaHistoricoRegistro(tab, kModulo, kTabela, tab.FieldByName(kCampoCodigo).AsInteger(), 0,
                               TTipoAlteracao::Exclusao);
        tab.Delete();
        tab.ApplyUpdates();
        conexao->Commit();
    } catch (...) {
        try {
            conexao->Rollback();
        } catch (...) {
            // the first failure is the one to report
        }
        tab.CancelUpdates();
        throw;
    }
}

namespace {
// The manifest's session lock for the CIOT row, taken (waiting as generation waits); none for a
// row of no manifest. When another workstation keeps it: false, with nothing held, once the user
// was told why nothing was done (given up, or still kept).
bool TravaParaExcluirCiot(qint32 codciot, std::optional<TravaSessao> &trava)
{
    const std::unique_ptr<TCiot> linha = ControllerCiot::Obter(codciot);
    if (!linha || linha->Codciot <= 0 || !DocumentoComTravaCiot(linha->Tipo_documento, linha->Cod_documento))
        return true;
    trava.emplace(*TDM1::GetConn(), TqxMDFe::kClasseTravaMDFe, linha->Cod_documento);
    bool desistiu = false;
    if (AguardarTravaCiot(*trava, TmCIOT::EsperaTravaMs, u"excluir o CIOT"_s, {}, &desistiu))
        return true;
    trava.reset();
    ExibeAlerta(desistiu ? TqxMDFe::TextoDesistencia() : MensagemTravaCiot(), TTipoAlerta::TAPressioneESC);
    return false;
}
} // namespace

void TmCIOT::Excluir(DataSource *ListaChamada)
{
    DataSet *lista = nullptr;
    QString aviso, recusa;
    ModuloCadastro::ExecutaExclusao(DMConexao ? &DMConexao->DBPostgres : nullptr, kModulo, kTabela, u"Excluir"_s,
                                    u"Não foi possível excluir o registro selecionado!"_s, [&] {
                                        try {
                                            lista = ExcluirDaLista(ListaChamada, aviso);
                                        } catch (const ERecusaRegraBanco &e) {
                                            recusa = e.Message();
                                        }
                                    });
    // The database's rule speaks for itself.
    if (!recusa.isEmpty()) {
        GravaLogErro(kModulo, kTabela, u"Excluir"_s, recusa, false, false);
        ExibeAlerta(recusa, TTipoAlerta::TAPressioneESC);
        return;
    }
    // The row is gone: a list that cannot follow is reported as such, not as a failed deletion.
    // The deleted key is not given back to the sequence: its audit rows would go to the next CIOT.
    // No other row is taken for the deleted one: the next action waits for the clerk's choice.
    if (lista)
        ChamaRotinaModulo(kModulo, kTabela, u"Excluir"_s, [&] { lista->Refresh(); }, false);
    if (!aviso.isEmpty())
        ExibeAlerta(aviso, TTipoAlerta::TAPressioneESC);
}

DataSet *TmCIOT::ExcluirDaLista(DataSource *ListaChamada, QString &aviso)
{
    CriarDM();
    DataSet *lista = CiotEscolhido(ListaChamada, u"Não existe informação a ser excluída!"_s);
    if (!lista)
        return nullptr;
    const QString status = CampoTextoCiot(*lista, u"status"_s);
    const bool externo = IguaisCiot(CampoTextoCiot(*lista, u"rota_usada"_s), u"Externo"_s);
    if (!status.isEmpty() && !IguaisCiot(status, u"Pendente"_s) && !IguaisCiot(status, u"Erro"_s) && !externo) {
        ExibeAlerta(RefusaStatusCiot(status), TTipoAlerta::TAPressioneESC);
        return nullptr;
    }
    const QString pergunta = externo && IguaisCiot(status, u"Gerado"_s)
        ? u"Este CIOT foi registrado como EXTERNO (gerado em outro sistema).\r\nExcluí-lo aqui apenas remove a "
          u"vinculação com o MDF-e neste sistema. O CIOT continuará válido na IPEF/ANTT onde foi gerado — para "
          u"invalidá-lo de verdade, cancele no portal externo.\r\n\r\nDeseja prosseguir com a exclusão local?"_s
        : u"Deseja excluir o registro selecionado?"_s;
    if (!ExibeAlerta(pergunta, TTipoAlerta::TASimNao))
        return nullptr;
    if (!DMCIOT)
        throw Exception(u"O módulo de dados do CIOT não foi criado."_s);

    const qint32 codciot = lista->FieldByName(kCampoCodigo).AsInteger();
    const QString nome = NomeDoCiotDaLista(*lista);
    const QString numeroNaLista = CampoTextoCiot(*lista, u"numero_ciot"_s);
    TDecisaoExcluir decisao;
    decisao.Acao = TDecisaoExcluir::Excluir;
    {
        // An attempt that may have been declared goes only when its provider says it holds
        // nothing; meanwhile no other workstation sends it again. Nothing is shown while
        // the lock is held: the answer is told once it is released.
        std::optional<TravaSessao> trava;
        if (!externo && !TravaParaExcluirCiot(codciot, trava))
            return nullptr;
        // The clerk answered about the row as it stood: what another workstation did to it under
        // the question is told, and nothing is deleted.
        decisao.Texto = MudouSobAPerguntaCiot(codciot, nome, numeroNaLista, status, true);
        if (!decisao.Texto.isEmpty()) {
            decisao.Acao = TDecisaoExcluir::Manter;
            decisao.Recarregar = true;
        } else {
            // Read again under the lock: another workstation may have settled it meanwhile.
            if (!externo)
                decisao = ConfereTentativaAntesDeExcluir(codciot, trava ? &*trava : nullptr);
            if (decisao.Acao == TDecisaoExcluir::Excluir)
                ExcluirLinha(codciot);
        }
    }
    if (decisao.Acao == TDecisaoExcluir::ConfirmarNumero) {
        const QString numero = decisao.Numero;
        const QString copias = decisao.Texto.isEmpty() ? QString() : decisao.Texto + u"\r\n"_s;
        if (!ExibeAlerta(copias
                             + u"Este registro guarda o CIOT %1, número emitido pelo provedor, que agora não o "
                               u"encontrou.\r\nExcluído o registro, o CIOT %1 deixa de constar neste sistema.\r\n\r\n"
                               u"Deseja excluir o registro do CIOT %1?"_s.arg(numero),
                         TTipoAlerta::TASimNao)) {
            RecarregaListaCiot(*lista, codciot);
            return nullptr;
        }
        // The answer stands only for the row as it was asked about.
        bool mudou = false;
        {
            std::optional<TravaSessao> trava;
            if (!TravaParaExcluirCiot(codciot, trava))
                return nullptr;
            mudou = RetratoParaExcluir(codciot) != decisao.Retrato;
            if (!mudou)
                ExcluirLinha(codciot);
        }
        if (mudou) {
            ExibeAlerta(u"O registro do CIOT %1 mudou enquanto a pergunta estava aberta (outra estação trabalhou "
                        u"nele): nada foi excluído.\r\nConfira o registro e, se ainda for o caso, exclua-o de "
                        u"novo."_s.arg(numero),
                        TTipoAlerta::TAPressioneESC);
            RecarregaListaCiot(*lista, codciot);
            return nullptr;
        }
    } else if (decisao.Acao == TDecisaoExcluir::Manter) {
        ExibeAlerta(decisao.Texto, TTipoAlerta::TAPressioneESC);
        if (decisao.Recarregar)
            RecarregaListaCiot(*lista, codciot);
        return nullptr;
    }
    aviso = decisao.Acao == TDecisaoExcluir::Excluir ? decisao.Texto : QString();
    return lista;
}

bool TmCIOT::GerarParaMDFe(qint32 CodMdfe)
{
    if (CodMdfe <= 0) {
        ExibeAlerta(u"Selecione um MDF-e."_s, TTipoAlerta::TAPressioneESC);
        return false;
    }
    try {
        const TCiotValidacaoGeracao validacao = ValidarGeracaoCiot(CodMdfe);
        if (!validacao.PodeGerar) {
            ExibeAlerta(validacao.MotivoBloqueio, TTipoAlerta::TAPressioneESC);
            return false;
        }
        if (!validacao.Aviso.trimmed().isEmpty()
            && !ExibeAlerta(validacao.Aviso + u"\r\n\r\nDeseja prosseguir?"_s, TTipoAlerta::TASimNao))
            return false;
        if (!Janelas().ConfirmaGeracao)
            Indisponivel();
        const std::unique_ptr<QDialog> tela =
            Janelas().ConfirmaGeracao(u"MDFe"_s, CodMdfe, validacao.CodPrimeiroContratantePendente,
                                      CandidatoReenvioCiot(CodMdfe, ContratantePendenteCiot(validacao)));
        return tela->exec() == QDialog::Accepted;
    } catch (...) {
        const TExcecaoCiot erro = DescreveExcecaoCiot(std::current_exception());
        GravaLogErro(kModulo, kTabela, u"GerarParaMDFe"_s, erro.Mensagem, true, false);
        ExibeAlerta(u"Erro ao gerar CIOT: "_s + erro.Classe + u"\r\n"_s + erro.Mensagem, TTipoAlerta::TAPressioneESC);
        return false;
    }
}

bool TmCIOT::CancelarCiotSelecionado(DataSource *ListaChamada)
{
    DataSet *ds = CiotEscolhido(ListaChamada);
    const QString numero = ds ? NumeroSelecionadoCiot(*ds) : QString();
    if (numero.isEmpty())
        return false;
    const qint32 codciot = ds->FieldByName(kCampoCodigo).AsInteger();
    const QString status = CampoTextoCiot(*ds, u"status"_s);
    const QString nome = NomeDoCiotDaLista(*ds);
    QString justificativa;
    if (!PedeJustificativaCancelamento(nome, justificativa)
        || !CancelarComoNaPergunta(*ds, codciot, nome, numero, status))
        return false;
    const TDocumentoSelecionadoCiot doc = DocumentoSelecionadoCiot(*ds);
    return ExecutaNoCiotSelecionado(ListaChamada, TAcaoNoCiot::Cancelar, true,
                                    [&](TqxCiot &servico, TCiotResultado &resultado) {
        return servico.Cancelar(doc.Tipo, doc.Codigo, numero, justificativa, resultado);
    });
}

bool TmCIOT::EncerrarCiotSelecionado(DataSource *ListaChamada)
{
    DataSet *ds = CiotEscolhido(ListaChamada);
    const QString numero = ds ? NumeroSelecionadoCiot(*ds) : QString();
    if (numero.isEmpty())
        return false;
    const TDocumentoSelecionadoCiot doc = DocumentoSelecionadoCiot(*ds);
    return ExecutaNoCiotSelecionado(ListaChamada, TAcaoNoCiot::Encerrar, true,
                                    [&](TqxCiot &servico, TCiotResultado &resultado) {
        return servico.Encerrar(doc.Tipo, doc.Codigo, numero, resultado);
    });
}

bool TmCIOT::ConsultarCiotSelecionado(DataSource *ListaChamada)
{
    DataSet *ds = CiotEscolhido(ListaChamada);
    if (!ds)
        return false;
    // An attempt without a number is looked up by its operation, whatever became of its
    // manifest or contractor, and its row takes what the provider holds.
    if (ds->FieldByName(u"numero_ciot"_s).AsString().trimmed().isEmpty()) {
        if (const std::unique_ptr<TCiot> tentativa = TentativaSelecionadaCiot(*ds)) {
            return ExecutaNoCiotSelecionado(ListaChamada, TAcaoNoCiot::Consultar, true,
                                            [&](TqxCiot &servico, TCiotResultado &resultado) {
                return servico.ConsultarTentativa(tentativa->Codciot, resultado);
            });
        }
    }
    const QString numero = NumeroSelecionadoCiot(*ds);
    if (numero.isEmpty())
        return false;
    const TDocumentoSelecionadoCiot doc = DocumentoSelecionadoCiot(*ds);
    return ExecutaNoCiotSelecionado(ListaChamada, TAcaoNoCiot::Consultar, false,
                                    [&](TqxCiot &servico, TCiotResultado &resultado) {
        return servico.Consultar(doc.Tipo, doc.Codigo, numero, resultado);
    });
}

void TmCIOT::ConsultarTransportadorAntt()
{
    const QString titulo = u"Consultar transportador na ANTT"_s;
    QString cpfCnpj;
    if (!ObterCampo(titulo, u"CPF/CNPJ do transportador (so digitos):"_s, cpfCnpj, 14, 11, TCOperacaoCampo::tcString))
        return;
    QString rntrc;
    if (!ObterCampo(titulo, u"RNTRC (8 ou 9 digitos):"_s, rntrc, 9, 8, TCOperacaoCampo::tcString))
        return;
    QString placa;
    ObterCampo(titulo, u"Placa (opcional, em branco pula consulta de frota):"_s, placa, 8, 0,
               TCOperacaoCampo::tcString);

    TqxCiotAntt cliente(0);
    QString texto;
    Carregando(TTipoCarregando::TCInicio);
    try {
        AtualizaTextoCarregando(u"Consultando ANTT, aguarde..."_s);
        QString resposta;
        cliente.ConsultarSituacaoTransportador(cpfCnpj, rntrc, resposta);
        texto = u"=== SITUAÇÃO DO TRANSPORTADOR ===\r\n"_s + resposta;
        if (!placa.trimmed().isEmpty()) {
            QString frota;
            cliente.ConsultarFrotaTransportador(cpfCnpj, rntrc, QStringList{placa}, frota);
            texto += u"\r\n\r\n=== FROTA / PLACA ===\r\n"_s + frota;
        }
    } catch (...) {
        Carregando(TTipoCarregando::TCFim);
        throw;
    }
    Carregando(TTipoCarregando::TCFim);
    ExibeAlerta(texto, TTipoAlerta::TAPressioneESC);
}

void TmCIOT::RegistraRotinas()
{
    RegistraRotina(TRotinaModulo::ListaCIOT, &TmCIOT::ChamaLista);
    RegistraRotina(TRotinaModulo::ConfiguracaoCIOT, &TmCIOT::ChamaConfiguracao);
    RegistraRotinaDocumento(TRotinaDocumento::ListaCiotDocumento, &TmCIOT::ChamaListaPorDocumento);
}
