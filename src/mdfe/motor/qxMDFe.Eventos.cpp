#include "motor/qxMDFe.h"

#include "TextoExcecao.h"
#include "motor/qxMDFe.EventoProcessado.h"
#include "motor/qxMDFe.Linhas.h"
#include "motor/qxMDFe.Texto.h"

#include "Controller.Cidade.h"
#include "Controller.MdfeCondutorRel.h"
#include "Controller.MdfeCte.h"
#include "Controller.MdfeNfe.h"
#include "Controller.MdfeXml.h"
#include "DTO.Cidade.h"
#include "DTO.EmitenteDFe.h"
#include "DTO.MdfeCondutorRel.h"
#include "DTO.Mdfe.h"
#include "DTO.MdfeCte.h"
#include "DTO.MdfeNfe.h"
#include "DTO.MdfeXml.h"
#include "Exception.h"
#include "http/HttpCliente.h"
#include "REZaVOvUtil.h"
#include "servicos/ROZaZEDo.EventoMDFe.h"
#include "servicos/ROZaZEDo.Manifestos.h"
#include "servicos/ROZaZEDoWebServices.h"
#include "ssl/AssinaturaXml.h"
#include "util/FusoHorario.h"
#include "util/GravacaoArquivo.h"
#include "util/LimitesEntrada.h"
#include "util/TextoArquivo.h"
#include "zcnConversao.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kNaoTransmitidoEventos = u"MDFe ainda não foi transmitido."_s;
const QString kLimiteEventos = u"Limite de 99 eventos do MDF-e atingido. "_s;
const QString kSemArquivoEventos = u"\r\nNão foi possível gravar o XML do evento: "_s;
const QString kSemInclusoesEventos = u"não aceita mais inclusões"_s;

// The moment the event carries (dhEvento), as the writer writes it, read as the wall clock of the
// zone the program stores its times in.
TDateTime MomentoEscritoEventos(const TInfEvento &evento)
{
    const TDataHoraComOffset escrito =
        DataHoraNoFusoDaUF(CodigoIBGEToSiglaUF(evento.cOrgao()), evento.dhEvento, evento.offsetDhEvento);
    return LerDataDoPar(escrito.momento.ToDateTime().toString(u"yyyy-MM-ddTHH:mm:ss"_s) + escrito.offset);
}

// The same second of the same day.
bool MesmoSegundoEventos(TDateTime a, TDateTime b)
{
    return a.Valido() && b.Valido() && a.Date() == b.Date()
        && a.Time().msecsSinceStartOfDay() / 1000 == b.Time().msecsSinceStartOfDay() / 1000;
}

// "o pedido de cancelamento", "o pedido de inclusão de condutor"...
QString PedidoEventos(TZORoTipoEvento tipo)
{
    switch (tipo) {
    case teCancelamento: return u"o pedido de cancelamento"_s;
    case teEncerramento: return u"o pedido de encerramento"_s;
    case teInclusaoCondutor: return u"o pedido de inclusão de condutor"_s;
    default: return u"o pedido de inclusão de DF-e"_s;
    }
}

// The close of a refusal of an event of that type: after the situation query of the key
// (Consultada) reached the authority, that only it went and the event did not; "Nada foi
// enviado." when no request left (Consultada empty).
QString NaoEnviadoEventos(TZORoTipoEvento tipo, const QString &consultada)
{
    return TqxMDFe::TextoDoQueSaiu(consultada.trimmed(), PedidoEventos(tipo) + u" não foi enviado"_s);
}

// What follows the reason of a registered event whose processed file was not written.
QString TextoEventoSemArquivo(const QString &erro)
{
    return kSemArquivoEventos + erro
        + u"\r\nO evento está registrado na SEFAZ. Repita a operação para gravar o XML do evento."_s;
}

// The manifest's XML-status row when it holds a key; null otherwise.
std::unique_ptr<TMdfeXml> LinhaTransmitidaEventos(int CodMdfe)
{
    auto linha = ControllerMdfeXml::Obter(CodMdfe);
    if (!linha || linha->Codxmlmdfe <= 0 || linha->Idmdfe.trimmed().isEmpty())
        return nullptr;
    return linha;
}

// The identifier from its first pair of digits on ("ID110112...01" gives "110112...01").
QString DigitosDoIdEventos(const QString &id)
{
    for (qsizetype i = 0; i + 1 < id.size(); ++i)
        if (id.at(i).isDigit() && id.at(i + 1).isDigit())
            return id.mid(i);
    return {};
}

// The inclusions of that type of the key the answer shows registered, by sequence.
QList<TEventoRegistrado> InclusoesRegistradasEventos(const QString &situacao, const QString &chave,
                                                     TZORoTipoEvento tipo)
{
    const QString prefixo = TipoEventoToStr(tipo) + chave.trimmed();
    QList<TEventoRegistrado> r;
    for (TEventoRegistrado &e : EventoProcessado::RegistradosNaSituacao(situacao))
        if (e.IdDigitos.startsWith(prefixo))
            r << std::move(e);
    std::stable_sort(r.begin(), r.end(), [](const auto &a, const auto &b) { return a.Sequencia < b.Sequencia; });
    return r;
}

// The last sequence of that inclusion type the authority registered, as the manifest row keeps
// it: a driver counter the upgrade marked as the old default counts as none.
int SequenciaGravadaEventos(const TMdfe &mdfe, TZORoTipoEvento tipo)
{
    if (tipo == teInclusaoDFe)
        return mdfe.Nsequenciainclusaodfe;
    return mdfe.Nsequenciaenventopadraoantigo ? 0 : mdfe.Nsequenciaenvento;
}

// Only that counter is written (the driver's with its old-default mark cleared): the other
// type's, and every other column, stay as they are.
void GuardaSequenciaEventos(int codmdfe, TZORoTipoEvento tipo, int sequencia)
{
    TMdfe mdfe;
    mdfe.Codmdfe = codmdfe;
    if (tipo == teInclusaoDFe) {
        mdfe.Nsequenciainclusaodfe = sequencia;
        LinhasMDFe::GravarColunas(mdfe, {u"Nsequenciainclusaodfe"_s});
        return;
    }
    mdfe.Nsequenciaenvento = sequencia;
    mdfe.Nsequenciaenventopadraoantigo = false;
    LinhasMDFe::GravarColunas(mdfe, {u"Nsequenciaenvento"_s, u"Nsequenciaenventopadraoantigo"_s});
}

// Why the inclusion was not sent, after the situation query of the key, while the counter holds an
// inclusion the authority's answer does not show (it shows up to Mostrada) and no file on this disk
// backs it (Motivo: why the file found there does not; empty when there is none), and what settles it.
QString TextoInclusaoNaoMostradaEventos(TZORoTipoEvento tipo, const QString &chave, int sequencia, int mostrada,
                                        const QString &arquivo, const QString &motivo)
{
    const QString nome = tipo == teInclusaoDFe ? u"DF-e"_s : u"condutor"_s;
    const QString mostra = mostrada > 0 ? u"a última que ela mostra é a nº %1"_s.arg(mostrada)
                                        : u"ela não mostra nenhuma inclusão de %1"_s.arg(nome);
    const QString arquivoDela = motivo.isEmpty()
        ? u"o XML dela não está neste computador"_s
        : u"o arquivo \"%1\" não vale como o XML dela: %2"_s.arg(arquivo, motivo);
    const QString copia = (motivo.isEmpty() ? u"copiado para \"%1\" neste computador"_s
                                            : u"copiado para \"%1\" neste computador, no lugar desse arquivo"_s)
                              .arg(arquivo);
    return u"O contador de inclusões de %1 deste MDF-e está em %2, mas a SEFAZ ainda não mostra a inclusão de %1 "
           "nº %2 (%3), e %4. %6\r\n"
           "Para resolver: consulte a situação do MDF-e (Consultar); quando a SEFAZ mostrar a inclusão nº %2, "
           "repita a inclusão. O XML da inclusão nº %2 está na estação que a enviou: %5, a inclusão segue. Se "
           "nenhuma estação tiver esse XML, procure o suporte."_s.arg(nome)
               .arg(sequencia)
               .arg(mostra, arquivoDela, copia, NaoEnviadoEventos(tipo, chave));
}

// The identifier digits of that inclusion of the key: event code, key and two-digit sequence.
QString IdDaInclusaoEventos(const QString &chave, TZORoTipoEvento tipo, int sequencia)
{
    return TipoEventoToStr(tipo) + chave.trimmed() + u"%1"_s.arg(sequencia, 2, 10, QChar(u'0'));
}

// "Cancelado" or "Encerrado" when the authority's answer or the stored row says the manifest
// ended; empty otherwise.
QString FimDoMdfeEventos(int cStat, const QString &statusGravado)
{
    if (TROZaZEDo::cStatCancelado(cStat))
        return u"Cancelado"_s;
    if (cStat == 132)
        return u"Encerrado"_s;
    if (LinhasMDFe::OrdemStatus(statusGravado) == 2)
        return qxTexto::IgualSemCaixa(statusGravado.trimmed(), u"Cancelado"_s) ? u"Cancelado"_s : u"Encerrado"_s;
    return {};
}

// Why an event of that type was not sent to an ended manifest, after the authority's reason when
// its answer is what says it ended (an answer that still says authorised is not repeated), and
// what left (Consultada: the key whose situation query reached the authority; empty when none did).
QString RecusaPorFimEventos(int cStat, const QString &motivo, const QString &fim, const QString &oQue,
                            TZORoTipoEvento tipo, const QString &consultada)
{
    const QString recusa =
        u"O MDF-e está %1 na SEFAZ e %2. "_s.arg(fim.toLower(), oQue) + NaoEnviadoEventos(tipo, consultada);
    if (FimDoMdfeEventos(cStat, QString()).isEmpty() || motivo.trimmed().isEmpty())
        return recusa;
    return motivo + u"\r\n"_s + recusa;
}

// Whether the document's own drivers hold the CPF (digits).
bool CondutorNoDocumentoEventos(const TMDFe &documento, const QString &cpf)
{
    for (const TcondutorCollectionItem &c : documento.rodo.veicTracao.condutor)
        if (qxTexto::Digitos(c.CPF) == cpf)
            return true;
    return false;
}

// Before anything is sent, when the stored row says the manifest ended (its status came from the
// authority): true, the state in Mensagem, when it ended as Fim, the action wants; false, with why
// nothing was sent (Outro says what the manifest no longer takes), when it ended otherwise.
std::optional<bool> FimGravadoEventos(const QString &statusGravado, TZORoTipoEvento Tipo, const QString &Fim,
                                      const QString &Outro, QString &Mensagem)
{
    const QString fim = FimDoMdfeEventos(0, statusGravado);
    if (fim.isEmpty())
        return std::nullopt;
    if (fim == Fim) {
        Mensagem = TqxMDFe::TextoJaTerminado(statusGravado);
        return true;
    }
    Mensagem = RecusaPorFimEventos(0, QString(), fim, Outro, Tipo, QString());
    return false;
}

// What the clerk reads of an event that left without an answer, besides the failure: what left,
// what the authority may hold now, and what settles it (the same action asks the situation
// before it sends anything again, and stores an event registered meanwhile).
std::pair<TPedidoSaido, QString> SemRespostaEventos(TZORoTipoEvento tipo, const QString &chave)
{
    const QString repetir = u" antes de enviar de novo, a situação na SEFAZ é consultada e o que ela tiver registrado "
                            "é gravado."_s;
    const QString fim = u"Consulte o MDF-e (Consultar) ou repita %1:"_s + repetir;
    const QString inclusao = u"Repita a inclusão:"_s + repetir;
    const QString lista = u" na SEFAZ, embora a lista ainda não o mostre assim"_s;
    const QString doMdfe = PedidoEventos(tipo) + u" do MDF-e de chave %1"_s.arg(chave);
    const QString noMdfe = PedidoEventos(tipo) + u" no MDF-e de chave %1"_s.arg(chave);
    switch (tipo) {
    case teCancelamento:
        return {{doMdfe, fim.arg(u"o cancelamento"_s)}, u"o MDF-e pode já estar cancelado"_s + lista};
    case teEncerramento:
        return {{doMdfe, fim.arg(u"o encerramento"_s)}, u"o MDF-e pode já estar encerrado"_s + lista};
    case teInclusaoCondutor: return {{noMdfe, inclusao}, u"o condutor pode já estar incluído no MDF-e"_s};
    default: return {{noMdfe, inclusao}, u"os documentos podem já estar incluídos no MDF-e"_s};
    }
}

// A refusal before the event left, after the situation query of the key: what left, said once (a
// lower layer's "Nada foi enviado." knows nothing of the query).
QString ComEventoNaoEnviadoEventos(const QString &texto, TZORoTipoEvento tipo, const QString &chave)
{
    QString motivo = texto.trimmed();
    const QString nada = u"Nada foi enviado."_s;
    if (motivo.endsWith(nada))
        motivo = motivo.chopped(nada.size()).trimmed();
    return motivo + u"\r\n"_s + NaoEnviadoEventos(tipo, chave);
}

} // namespace

QString TqxMDFe::TextoDoQueSaiu(const QString &Consultada, const QString &NaoEnviado)
{
    if (Consultada.isEmpty())
        return u"Nada foi enviado."_s;
    return u"Só a consulta da situação da chave %1 foi enviada à SEFAZ; %2."_s.arg(Consultada, NaoEnviado);
}

QString TqxMDFe::TextoJaTerminado(const QString &Status)
{
    const QString fim = FimDoMdfeEventos(0, Status);
    return fim.isEmpty() ? QString() : u"O MDF-e já está %1 na SEFAZ. Nada foi enviado."_s.arg(fim.toLower());
}

bool TqxMDFe::SituacaoParaEventos(TMdfeXml &Linha, TZORoTipoEvento Tipo, TSituacaoMDFe &Situacao,
                                  QString &Mensagem)
{
    const QString chave = Linha.Idmdfe.trimmed();
    const bool arquivoOpcional = Tipo == teEncerramento;
    Situacao = {};
    LimparComponente();
    // The manifest's own file, as a query of it loads it: an authorisation first seen here
    // writes the processed file before any event.
    const auto carregarArquivoDoMdfe = [&] {
        if (QFileInfo::exists(CaminhoXmlMdfe(chave)))
            CarregarXmlMdfe(chave);
    };
    if (!arquivoOpcional)
        carregarArquivoDoMdfe();
    TMDFeConsulta &consulta = Componente().WebServices().Consulta();
    try {
        // The closure needs no file of the manifest: one that cannot be read is left alone.
        if (arquivoOpcional) {
            try {
                carregarArquivoDoMdfe();
            } catch (const std::exception &) {
                LimparComponente();
            }
        }
        consulta.SetMDFeChave(chave);
        consulta.ExtrairEventos = false;
        if (consulta.Executar()) {
            (void)consulta.CompletarAutorizacao();
            Situacao.RetWS = consulta.RetWS;
            Situacao.cStat = consulta.cStat;
            Situacao.xMotivo = consulta.XMotivo;
            PassarEtapa(u"situação recebida"_s);
            // A closure or cancellation the authority holds is stored before any event is tried.
            GuardarSituacao(Linha, chave, consulta.cStat, consulta.RetWS, consulta.protMDFe());
            return true;
        }
        Mensagem = consulta.XMotivo;
    } catch (const EPedidoRetido &e) {
        Mensagem = e.Message();
        return false;
    } catch (const std::exception &e) {
        // Without the situation an event the authority registered (its answer lost) cannot be
        // told from a new one: nothing is sent. An answer whose file was not written says what
        // the authority holds and what to mend.
        const auto *arquivo = dynamic_cast<const EArquivoNaoGravado *>(&e);
        const bool respondida = consulta.cStat != 0;
        Mensagem = !respondida
            ? u"Não foi possível consultar na SEFAZ a situação da chave %1: %2"_s.arg(chave, TextoFalha(e))
            : arquivo ? TextoRespostaSemArquivo(consulta.cStat, consulta.XMotivo, arquivo->Message())
                      : TextoDaExcecao(e);
        // An answer came: the query is what left.
        Mensagem += u"\r\n"_s + (respondida ? NaoEnviadoEventos(Tipo, chave) : u"O evento não foi enviado."_s);
        // A path that cannot be written fails again until it is mended.
        if (!(respondida && arquivo))
            Mensagem += u' ' + (FalhaDeGravacao(e) ? ConselhoFalhaDeGravacao(e) : u"Tente novamente."_s);
        return false;
    }
    Mensagem += u"\r\n"_s + (consulta.cStat == 0 ? u"O evento não foi enviado."_s : NaoEnviadoEventos(Tipo, chave))
        + u" Tente novamente."_s;
    return false;
}

std::optional<bool> TqxMDFe::FimAntesDoEvento(TMdfeXml &Linha, TZORoTipoEvento Tipo, const QString &Fim,
                                              const QString &Recusa, QString &Mensagem)
{
    TSituacaoMDFe situacao;
    if (!SituacaoParaEventos(Linha, Tipo, situacao, Mensagem))
        return false;
    const QString fim = FimDoMdfeEventos(situacao.cStat, Linha.Status);
    if (fim == Fim) {
        // Registered before (its answer lost, or another workstation's): stored with the answer.
        const auto registrado = EventoRegistrado(situacao.RetWS, Linha.Idmdfe, Tipo, 1);
        Mensagem = registrado ? registrado->xMotivo : situacao.xMotivo;
        return true;
    }
    if (!fim.isEmpty()) {
        Mensagem = RecusaPorFimEventos(situacao.cStat, situacao.xMotivo, fim, Recusa, Tipo, Linha.Idmdfe);
        return false;
    }
    return std::nullopt;
}

std::optional<TEventoRegistrado> TqxMDFe::EventoRegistrado(const QString &Situacao, const QString &Chave,
                                                           TZORoTipoEvento Tipo, int Sequencia)
{
    const QString digitos = TipoEventoToStr(Tipo) + Chave.trimmed() + u"%1"_s.arg(Sequencia, 2, 10, QChar(u'0'));
    for (TEventoRegistrado &e : EventoProcessado::RegistradosNaSituacao(Situacao))
        if (e.IdDigitos == digitos)
            return std::move(e);
    return std::nullopt;
}

std::optional<TEventoRegistrado> TqxMDFe::GuardarEventosDaSituacao(const QString &Chave, const QString &Situacao)
{
    std::optional<TEventoRegistrado> encerramento;
    for (const TEventoRegistrado &e : EventoProcessado::RegistradosNaSituacao(Situacao)) {
        // Only this key's events, each under the name its own identifier gives.
        if (e.IdDigitos.mid(6, 44) != Chave.trimmed())
            continue;
        if (!ArquivoComORegistro(Chave, e)) {
            try {
                GravarXmlEvento(CaminhoXmlEvento(Chave.trimmed(), e.IdDigitos), e.Xml);
            } catch (const EArquivoNaoGravado &) {
                // It names the file: the caller tells what the answer was.
                throw;
            } catch (const std::exception &erro) {
                throw Exception(kSemArquivoEventos.mid(2) + TextoDaExcecao(erro));
            }
        }
        if (e.IdDigitos.startsWith(TipoEventoToStr(teEncerramento)) && e.DataEncerramento.isValid())
            encerramento = e;
    }
    return encerramento;
}

TDateTime TqxMDFe::MomentoDoEncerramento(const TEventoRegistrado &Encerramento, TDateTime Informado,
                                         TDateTime EventoInformado)
{
    const QDate dia = Encerramento.DataEncerramento;
    // Only for the closure it was typed for: the event sent with it, of the day it declares.
    if (!Informado.IsZero() && Informado.Date() == dia && !EventoInformado.IsZero()
        && MesmoSegundoEventos(LerDataDoPar(Encerramento.EmitidoEm), EventoInformado))
        return Informado;
    // Read with its offset as the wall clock of the zone the program stores its times in.
    const TDateTime registro = DataDoPar(Encerramento.RegistradoEm);
    if (!registro.IsZero() && registro.Date() == dia)
        return registro;
    return TDateTime::FromDate(dia);
}

int TqxMDFe::ProximaSequenciaEvento(const TMdfe &Mdfe, TZORoTipoEvento Tipo, const QString &Situacao,
                                    const QString &Chave, int &Piso, int &Mostrada,
                                    const std::function<bool(int)> &ArquivoGravado)
{
    const QList<TEventoRegistrado> registradas = InclusoesRegistradasEventos(Situacao, Chave, Tipo);
    Mostrada = registradas.isEmpty() ? 0 : registradas.last().Sequencia;
    Piso = std::max(SequenciaGravadaEventos(Mdfe, Tipo), 0);
    // A counter above the answer is backed by its processed file on this disk, or not yet known.
    if (Piso > Mostrada && !(ArquivoGravado && ArquivoGravado(Piso)))
        return 0;
    return std::max(Mostrada, Piso) + 1;
}

bool TqxMDFe::GuardarInclusoesPerdidas(int CodMdfe, const QString &Chave, TZORoTipoEvento Tipo, const QString &Situacao,
                                       const std::function<bool(const TEventoRegistrado &)> &EhEsta,
                                       std::optional<TEventoRegistrado> &Esta, int &Sequencia, QString &Mensagem)
{
    // The counters as they are now, under the lock.
    const std::unique_ptr<TMdfe> mdfe = CarregarMdfe(CodMdfe);
    int piso = 0;
    int mostrada = 0;
    QString motivo;
    Sequencia = ProximaSequenciaEvento(*mdfe, Tipo, Situacao, Chave, piso, mostrada, [&](int sequencia) {
        return RegistroNoArquivo(Chave, IdDaInclusaoEventos(Chave, Tipo, sequencia), motivo).has_value();
    });
    if (Sequencia == 0) {
        Mensagem = TextoInclusaoNaoMostradaEventos(Tipo, Chave, piso, mostrada, CaminhoXmlInclusao(Chave, Tipo, piso),
                                                   motivo);
        return false;
    }
    for (TEventoRegistrado &e : InclusoesRegistradasEventos(Situacao, Chave, Tipo)) {
        if (e.Sequencia <= piso)
            continue;
        Mensagem = e.xMotivo;
        // A file there that does not hold this registration is replaced by it.
        if (!ArquivoComORegistro(Chave, e) && !GravarArquivoDoEvento(Chave.trimmed(), e.IdDigitos, e.Xml, Mensagem))
            return false;
        // The stored counter follows what the authority holds.
        GuardaSequenciaEventos(CodMdfe, Tipo, e.Sequencia);
        if (EhEsta(e)) {
            Sequencia = e.Sequencia;
            Esta = std::move(e);
            return true;
        }
    }
    Mensagem.clear();
    if (Sequencia > 99) {
        Mensagem = kLimiteEventos + NaoEnviadoEventos(Tipo, Chave);
        return false;
    }
    return true;
}

bool TqxMDFe::CondutorJaIncluido(const QString &Chave, const QString &Situacao, int Proxima,
                                 const std::function<bool(const TEventoRegistrado &)> &EhEste) const
{
    const QList<TEventoRegistrado> mostradas = InclusoesRegistradasEventos(Situacao, Chave, teInclusaoCondutor);
    if (std::any_of(mostradas.cbegin(), mostradas.cend(), EhEste))
        return true;
    // Those the answer does not show yet: the processed files stored below the next sequence that
    // read as their registrations. One the answer shows answers for itself.
    QString motivo;
    for (int seq = 1; seq < Proxima; ++seq) {
        const auto mostrada = [seq](const TEventoRegistrado &e) { return e.Sequencia == seq; };
        if (std::none_of(mostradas.cbegin(), mostradas.cend(), mostrada))
            if (const auto e = RegistroNoArquivo(Chave, IdDaInclusaoEventos(Chave, teInclusaoCondutor, seq), motivo);
                e && EhEste(*e))
                return true;
    }
    return false;
}

int TqxMDFe::PrimeiroMunicipioDescarga(const TMdfe &Mdfe)
{
    int codcidade = 0;
    if (qxTexto::Contem(Mdfe.Tipoemitente, u"Carga Pr"_s)) {
        const auto nfes = ControllerMdfeNfe::Listar(Mdfe.Codmdfe);
        for (const auto &n : *nfes)
            if (n->Codcidade > 0) {
                codcidade = n->Codcidade;
                break;
            }
    } else if (qxTexto::Contem(Mdfe.Tipoemitente, u"Servi"_s)) {
        const auto ctes = ControllerMdfeCte::Listar(Mdfe.Codmdfe);
        for (const auto &c : *ctes)
            if (c->Codcidade > 0) {
                codcidade = c->Codcidade;
                break;
            }
    }
    if (codcidade <= 0)
        return 0;
    const auto cidade = ControllerCidade::Obter(codcidade);
    return (cidade && cidade->Codcidade > 0) ? cidade->Codigomunicipio : 0;
}

QString TqxMDFe::CaminhoXmlEvento(const QString &Chave, const QString &IdDigitos) const
{
    // The name is made of what the answer's event carries: digits only.
    static const QRegularExpression soDigitos(u"^[0-9]+$"_s);
    if (!soDigitos.match(IdDigitos).hasMatch())
        throw Exception(u"Nome de arquivo inválido: %1"_s.arg(IdDigitos + u"-procEventoMDFe.xml"_s));
    QString pasta = QFileInfo(CaminhoXmlMdfe(Chave)).path();
    if (!pasta.endsWith(u'/'))
        pasta += u'/';
    return pasta + IdDigitos + u"-procEventoMDFe.xml"_s;
}

QString TqxMDFe::CaminhoXmlInclusao(const QString &Chave, TZORoTipoEvento Tipo, int Sequencia) const
{
    return CaminhoXmlEvento(Chave.trimmed(), IdDaInclusaoEventos(Chave, Tipo, Sequencia));
}

void TqxMDFe::GravarXmlEvento(const QString &NomeArquivo, const QString &ConteudoXML)
{
    if (ConteudoXML.trimmed().isEmpty())
        throw Exception(u"O retorno da SEFAZ não trouxe o XML do evento."_s);
    // A link or FIFO in its place is replaced by the file, never written through.
    if (!Componente().Gravar(NomeArquivo, ConteudoXML, {}, true))
        throw Exception(u"Não foi possível gravar \"%1\"."_s.arg(NomeArquivo));
}

bool TqxMDFe::GravarArquivoDoEvento(const QString &Chave, const QString &IdDigitos, const QString &Xml,
                                    QString &Mensagem)
{
    try {
        GravarXmlEvento(CaminhoXmlEvento(Chave, IdDigitos), Xml);
        return true;
    } catch (const std::exception &e) {
        Mensagem += TextoEventoSemArquivo(TextoDaExcecao(e));
        return false;
    }
}

TInfEvento &TqxMDFe::NovoEvento(const TMdfeXml &xml, TZORoTipoEvento tipo, int sequencia)
{
    ExigirConfiguracaoEEmitente();
    TInfEvento &evento = Componente().EventoMDFe().Evento().New().InfEvento;
    evento.chMDFe = xml.Idmdfe;
    evento.CNPJCPF = DocumentoAutorEvento({}, xml.Idmdfe.trimmed());
    evento.dhEvento = Componente().ObterDataHoraTimeZone(CodigoIBGEToSiglaUF(evento.cOrgao()));
    evento.tpEvento = tipo;
    evento.nSeqEvento = sequencia;
    evento.detEvento.nProt = xml.Numeroprotocolo;
    return evento;
}


bool TqxMDFe::EnviarEventoMotor(qint64 lote, const QString &Chave, QString &Mensagem,
                                const std::function<void()> &aoRegistrar)
{
    TMDFeEnvEvento &envio = Componente().WebServices().EnvEvento();
    // Nothing of an earlier call counts for this one.
    envio.Clear();
    TEventoMDFe &eventos = Componente().EventoMDFe();
    const TZORoTipoEvento tipo = eventos.Evento().Count() > 0 ? eventos.Evento().GetItem(0).InfEvento.tpEvento
                                                              : teCancelamento;
    // A failure before an answer: whether the event left says what the clerk reads.
    const auto semResposta = [&](const QString &texto, const std::exception &e) {
        switch (SaidaDoPedido(envio.cStat, envio)) {
        case TSaidaPedido::NadaSaiu: return ComEventoNaoEnviadoEventos(texto, tipo, Chave);
        case TSaidaPedido::SemResposta: {
            const auto [pedido, consequencia] = SemRespostaEventos(tipo, Chave.trimmed());
            return TextoSemResposta(pedido, consequencia, e);
        }
        case TSaidaPedido::Respondido: break;
        }
        return texto;
    };
    try {
        Componente().EnviarEvento(lote);
        Mensagem = envio.xMotivo;
        if (!TROZaZEDo::cStatEventoRegistrado(envio.cStat))
            return false;
        PassarEtapa(u"evento registrado"_s);
        // The processed event is on disk before the row says it happened; without it the row
        // stays, and the same action stores it from the situation answer.
        const TInfEventoCollectionItem &item = Componente().EventoMDFe().Evento().GetItem(0);
        if (!GravarArquivoDoEvento(Chave, DigitosDoIdEventos(item.InfEvento.Id), item.RetInfEvento.XML, Mensagem))
            return false;
        aoRegistrar();
        return true;
    } catch (const EPedidoRetido &e) {
        // Held back with the lock lost: its text says what of the action left.
        Mensagem = e.Message();
        return false;
    } catch (const EArquivoNaoGravado &e) {
        // Registered, and a file of the answer not written: the row stays as it was.
        if (envio.cStat == 135 || envio.cStat == 136)
            Mensagem = envio.xMotivo + TextoEventoSemArquivo(e.Message());
        else
            Mensagem = semResposta(e.Message(), e);
        return false;
    } catch (const std::exception &e) {
        Mensagem = semResposta(TextoFalha(e), e);
        return false;
    }
}

bool TqxMDFe::Cancelar(int CodMdfe, const QString &Justificativa, QString &Mensagem)
{
    Mensagem.clear();
    const QString justificativa = Justificativa.trimmed();
    if (justificativa.size() < 15) {
        Mensagem = u"Justificativa de cancelamento deve ter ao menos 15 caracteres."_s;
        return false;
    }
    return ExecutarTravado(CodMdfe, u"cancelar"_s, Mensagem, [&] {
        const auto xml = LinhaTransmitidaEventos(CodMdfe);
        if (!xml) {
            Mensagem = u"MDFe ainda não foi transmitido (sem chave de acesso)."_s;
            return false;
        }
        if (const auto fim = FimGravadoEventos(xml->Status, teCancelamento, u"Cancelado"_s,
                                               u"não pode mais ser cancelado"_s, Mensagem))
            return *fim;
        if (!CertificadoDoAutor(xml->Idmdfe, Mensagem))
            return false;
        const QString chave = xml->Idmdfe;
        if (const auto fim = FimAntesDoEvento(*xml, teCancelamento, u"Cancelado"_s, u"não pode mais ser cancelado"_s,
                                              Mensagem))
            return *fim;
        LimparComponente();
        CarregarXmlMdfe(chave);
        NovoEvento(*xml, teCancelamento, 1).detEvento.xJust = justificativa;
        return EnviarEventoMotor(1, chave, Mensagem, [&] {
            if (LinhasMDFe::StatusAvanca(xml->Status, u"Cancelado"_s)) {
                xml->Status = u"Cancelado"_s;
                LinhasMDFe::GravarColunas(*xml, {u"Status"_s});
            }
        });
    });
}

bool TqxMDFe::Encerrar(int CodMdfe, const QDateTime &DataHoraEncerramento, QString &Mensagem)
{
    Mensagem.clear();
    return ExecutarTravado(CodMdfe, u"encerrar"_s, Mensagem, [&] {
        const auto xml = LinhaTransmitidaEventos(CodMdfe);
        if (!xml) {
            Mensagem = kNaoTransmitidoEventos;
            return false;
        }
        if (const auto fim = FimGravadoEventos(xml->Status, teEncerramento, u"Encerrado"_s,
                                               u"não pode mais ser encerrado"_s, Mensagem))
            return *fim;
        if (!CertificadoDoAutor(xml->Idmdfe, Mensagem))
            return false;
        const QString chave = xml->Idmdfe;
        std::unique_ptr<TMdfe> mdfe = CarregarMdfe(CodMdfe);
        int cUF = 0;
        int cMun = 0;
        if (qxTexto::IgualSemCaixa(mdfe->Localdedescarregamento.trimmed(), u"EX"_s)) {
            cUF = SiglaUFToCodigoIBGE(FEmit ? FEmit->Uf : QString());
            cMun = FEmit ? FEmit->Codigomunicipio : 0;
        } else {
            cUF = SiglaUFToCodigoIBGE(mdfe->Localdedescarregamento);
            cMun = PrimeiroMunicipioDescarga(*mdfe);
        }
        // A closure registered before is stored with the date the authority registered.
        if (const auto fim = FimAntesDoEvento(*xml, teEncerramento, u"Encerrado"_s, u"não pode mais ser encerrado"_s,
                                              Mensagem))
            return *fim;
        const TDateTime dataEncerramento = TDateTime::FromDateTime(DataHoraEncerramento);
        LimparComponente();
        TInfEvento &evento = NovoEvento(*xml, teEncerramento, 1);
        TDetEvento &detalhe = evento.detEvento;
        detalhe.dtEnc = dataEncerramento;
        detalhe.cUF = cUF;
        detalhe.cMun = cMun;
        // The clerk's moment is kept before the closure leaves, with the moment the event carries:
        // an answer lost, the situation query that finds this event registered stores it.
        {
            TMdfe informado;
            informado.Codmdfe = CodMdfe;
            informado.Dataencerramentoinformada = NullableDateTime(dataEncerramento);
            informado.Dataeventoencerramento = NullableDateTime(MomentoEscritoEventos(evento));
            LinhasMDFe::GravarColunas(informado, {u"Dataencerramentoinformada"_s, u"Dataeventoencerramento"_s});
        }
        return EnviarEventoMotor(1, chave, Mensagem, [&] {
            // The status and the closing date change together; nothing else of either row.
            TMdfe data;
            data.Codmdfe = CodMdfe;
            data.Dataencerramento = NullableDateTime(dataEncerramento);
            LinhasMDFe::NumaTransacao([&] {
                if (LinhasMDFe::StatusAvanca(xml->Status, u"Encerrado"_s)) {
                    xml->Status = u"Encerrado"_s;
                    LinhasMDFe::GravarColunas(*xml, {u"Status"_s});
                }
                LinhasMDFe::GravarColunas(data, {u"Dataencerramento"_s});
            });
        });
    });
}

bool TqxMDFe::IncluirCondutor(int CodMdfe, const QString &NomeCondutor, const QString &CpfCondutor, QString &Mensagem,
                              int CodCondutor)
{
    Mensagem.clear();
    return ExecutarTravado(CodMdfe, u"incluir o condutor"_s, Mensagem, [&] {
        const auto xml = LinhaTransmitidaEventos(CodMdfe);
        if (!xml) {
            Mensagem = kNaoTransmitidoEventos;
            return false;
        }
        if (FimGravadoEventos(xml->Status, teInclusaoCondutor, QString(), kSemInclusoesEventos, Mensagem))
            return false;
        if (!CertificadoDoAutor(xml->Idmdfe, Mensagem))
            return false;
        const QString chave = xml->Idmdfe;
        CarregarMdfe(CodMdfe);
        const QString cpf = qxTexto::Digitos(CpfCondutor);
        // The event is registered and stored: its print comes once the lock is given back, and a
        // failed print does not undo it.
        const auto imprimir = [&] {
            DepoisDaTrava([this, &Mensagem] {
                try {
                    Componente().ImprimirEvento();
                } catch (const std::exception &e) {
                    Mensagem += u"\r\n"_s + TextoDaExcecao(e);
                }
            });
        };
        const auto esteCondutor = [&cpf](const TEventoRegistrado &e) { return e.CpfCondutor == cpf; };
        // The driver the authority registered is the manifest's: its link goes in with it.
        const auto ligaCondutor = [&] {
            if (CodCondutor <= 0)
                return;
            TMdfeCondutorRel rel;
            rel.Codmdfe = CodMdfe;
            rel.Codcondutor = CodCondutor;
            ControllerMdfeCondutorRel::Gravar(rel);
        };
        TSituacaoMDFe situacao;
        if (!SituacaoParaEventos(*xml, teInclusaoCondutor, situacao, Mensagem))
            return false;
        int sequencia = 0;
        std::optional<TEventoRegistrado> registrado;
        if (!GuardarInclusoesPerdidas(CodMdfe, chave, teInclusaoCondutor, situacao.RetWS, esteCondutor, registrado,
                                      sequencia, Mensagem))
            return false;
        if (registrado) {
            LimparComponente();
            CarregarXmlMdfe(chave);
            Componente().EventoMDFe().LerXMLFromString(registrado->Xml);
            ligaCondutor();
            imprimir();
            return true;
        }
        if (const QString fim = FimDoMdfeEventos(situacao.cStat, xml->Status); !fim.isEmpty()) {
            Mensagem = RecusaPorFimEventos(situacao.cStat, situacao.xMotivo, fim, kSemInclusoesEventos,
                                           teInclusaoCondutor, chave);
            return false;
        }
        LimparComponente();
        CarregarXmlMdfe(chave);
        // A driver the authorised document or a registered inclusion already holds is not sent again.
        if (CondutorNoDocumentoEventos(Componente().Manifestos().Items(0).MDFe(), cpf)
            || CondutorJaIncluido(chave, situacao.RetWS, sequencia, esteCondutor)) {
            Mensagem = u"O condutor %1 (CPF %2) já está incluído neste MDF-e. "_s.arg(NomeCondutor.trimmed(), cpf)
                + NaoEnviadoEventos(teInclusaoCondutor, chave);
            return false;
        }
        TDetEvento &detalhe = NovoEvento(*xml, teInclusaoCondutor, sequencia).detEvento;
        detalhe.xNome = NomeCondutor;
        detalhe.CPF = cpf;
        return EnviarEventoMotor(sequencia, chave, Mensagem, [&] {
            GuardaSequenciaEventos(CodMdfe, teInclusaoCondutor, sequencia);
            ligaCondutor();
            imprimir();
        });
    });
}

bool TqxMDFe::IncluirDFe(int CodMdfe, int CodMunCarrega, int CodMunDescarga, const QString &NomeMunCarrega,
                         const QString &NomeMunDescarga, const QStringList &ChavesNfe, QString &Mensagem)
{
    Mensagem.clear();
    return ExecutarTravado(CodMdfe, u"incluir os documentos"_s, Mensagem, [&] {
        const auto xml = LinhaTransmitidaEventos(CodMdfe);
        if (!xml) {
            Mensagem = kNaoTransmitidoEventos;
            return false;
        }
        if (FimGravadoEventos(xml->Status, teInclusaoDFe, QString(), kSemInclusoesEventos, Mensagem))
            return false;
        const QString chave = xml->Idmdfe;
        const std::unique_ptr<TMdfe> mdfe = CarregarMdfe(CodMdfe);
        if (!mdfe->Indcarregaposterior.HasValue() || mdfe->Indcarregaposterior.Value() != 1) {
            Mensagem = u"MDFe não foi emitido com indicação de carregamento posterior."_s;
            return false;
        }
        if (!CertificadoDoAutor(chave, Mensagem))
            return false;
        const auto contem = [](const TEventoRegistrado &e, const QString &chaveNfe) {
            return e.ChavesNFe.contains(chaveNfe.trimmed());
        };
        const auto estesDocumentos = [&](const TEventoRegistrado &e) {
            return std::all_of(ChavesNfe.cbegin(), ChavesNfe.cend(),
                               [&](const QString &chaveNfe) { return contem(e, chaveNfe); });
        };
        TSituacaoMDFe situacao;
        if (!SituacaoParaEventos(*xml, teInclusaoDFe, situacao, Mensagem))
            return false;
        int sequencia = 0;
        std::optional<TEventoRegistrado> registrado;
        if (!GuardarInclusoesPerdidas(CodMdfe, chave, teInclusaoDFe, situacao.RetWS, estesDocumentos, registrado,
                                      sequencia, Mensagem))
            return false;
        if (registrado)
            return true;
        if (const QString fim = FimDoMdfeEventos(situacao.cStat, xml->Status); !fim.isEmpty()) {
            Mensagem = RecusaPorFimEventos(situacao.cStat, situacao.xMotivo, fim, kSemInclusoesEventos, teInclusaoDFe,
                                           chave);
            return false;
        }
        // An NF-e an inclusion already registered for this manifest is not sent again.
        QStringList incluidas;
        for (const TEventoRegistrado &e : InclusoesRegistradasEventos(situacao.RetWS, chave, teInclusaoDFe))
            for (const QString &chaveNfe : ChavesNfe)
                if (contem(e, chaveNfe) && !incluidas.contains(chaveNfe.trimmed()))
                    incluidas << chaveNfe.trimmed();
        if (!incluidas.isEmpty()) {
            Mensagem = (incluidas.size() == 1 ? u"A NF-e %1 já está incluída neste MDF-e (evento de inclusão "
                                                "registrado na SEFAZ). "_s
                                              : u"As NF-e %1 já estão incluídas neste MDF-e (eventos de inclusão "
                                                "registrados na SEFAZ). "_s)
                           .arg(incluidas.join(u", "_s))
                + NaoEnviadoEventos(teInclusaoDFe, chave);
            return false;
        }
        LimparComponente();
        CarregarXmlMdfe(chave);
        TDetEvento &detalhe = NovoEvento(*xml, teInclusaoDFe, sequencia).detEvento;
        detalhe.cMunCarrega = CodMunCarrega;
        detalhe.xMunCarrega = NomeMunCarrega;
        for (const QString &chaveNfe : ChavesNfe) {
            TInfDocCollectionItem &doc = detalhe.infDoc.New();
            doc.cMunDescarga = CodMunDescarga;
            doc.xMunDescarga = NomeMunDescarga;
            doc.chNFe = chaveNfe;
        }
        return EnviarEventoMotor(sequencia, chave, Mensagem,
                                 [&] { GuardaSequenciaEventos(CodMdfe, teInclusaoDFe, sequencia); });
    });
}
