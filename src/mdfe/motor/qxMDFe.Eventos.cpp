#include "motor/qxMDFe.h"

#include "TextoExcecao.h"
#include "motor/qxMDFe.Linhas.h"
#include "motor/qxMDFe.Texto.h"

#include "Controller.Cidade.h"
#include "Controller.MdfeCte.h"
#include "Controller.MdfeNfe.h"
#include "Controller.MdfeXml.h"
#include "DTO.Cidade.h"
#include "DTO.EmitenteDFe.h"
#include "DTO.Mdfe.h"
#include "DTO.MdfeCte.h"
#include "DTO.MdfeNfe.h"
#include "DTO.MdfeXml.h"
#include "Exception.h"
#include "http/HttpCliente.h"
#include "REZaVOvUtil.h"
#include "servicos/ROZaZEDo.EventoMDFe.h"
#include "servicos/ROZaZEDoWebServices.h"
#include "ssl/AssinaturaXml.h"
#include "util/LimitesEntrada.h"
#include "util/TextoArquivo.h"
#include "zcnConversao.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kNaoTransmitidoEventos = u"MDFe ainda não foi transmitido."_s;
const QString kLimiteEventos = u"Limite de 99 eventos do MDF-e atingido."_s;
const QString kSemArquivoEventos = u"\r\nNão foi possível gravar o XML do evento: "_s;
const QString kSemInclusoesEventos = u"não aceita mais inclusões"_s;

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

const QString kFimProcEventos = u"</procEventoMDFe>"_s;
const QString kSemRespostaEventos =
    u"ele não traz o evento com a resposta da SEFAZ que o registrou (código 135 ou 136)"_s;

// A processed event (procEventoMDFe) as read, and why it is not the authority's registration of
// its event (empty when it is): its answer 135 or 136, of the event's key, type and sequence.
struct TEventoLido
{
    TEventoRegistrado Registro; // IdDigitos empty when the event has no identifier
    QString Motivo;
};

// What differs between the answer's field (valor) and the event's, as the clerk reads it.
void DiferencaEventos(QStringList &diferencas, const QString &campo, const QString &valor, const QString &doEvento)
{
    if (valor == doEvento)
        return;
    diferencas << (valor.isEmpty() ? u"sem %1"_s.arg(campo) : u"%1 %2, não %3"_s.arg(campo, valor, doEvento));
}

TEventoLido LerEventoProcessado(const QString &peca)
{
    static const QRegularExpression versao(u"^<procEventoMDFe[^>]*\\sversao=\"([^\"]*)\""_s);
    static const QRegularExpression id(u"<infEvento[^>]*\\sId=\"ID([0-9]{52})\""_s);
    static const QRegularExpression espacos(u"\\s"_s);
    TEventoLido lido;
    TEventoRegistrado &r = lido.Registro;
    const QString evento = ConteudoElemento(peca, u"eventoMDFe"_s, true);
    const QString resposta = ConteudoElemento(peca, u"retEventoMDFe"_s);
    const QString cStat = ConteudoElemento(resposta, u"cStat"_s).trimmed();
    r.IdDigitos = id.match(evento).captured(1);
    r.Sequencia = r.IdDigitos.right(2).toInt();
    r.cStat = cStat.toInt();
    r.Protocolo = ConteudoElemento(resposta, u"nProt"_s).trimmed();
    r.DataRegistro = ConteudoElemento(resposta, u"dhRegEvento"_s).trimmed();
    r.ValorAssinatura = ConteudoElemento(evento, u"SignatureValue"_s).remove(espacos);
    r.xMotivo = ConteudoElemento(resposta, u"xMotivo"_s).trimmed();
    r.Xml = u"<procEventoMDFe versao=\""_s + versao.match(peca).captured(1) + u"\" xmlns=\""_s
        + kNamespaceMDFe.toString() + u"\">"_s + ConteudoElemento(peca, u"procEventoMDFe"_s) + kFimProcEventos;
    if (r.IdDigitos.isEmpty() || cStat.isEmpty()) {
        lido.Motivo = kSemRespostaEventos;
        return lido;
    }
    if (r.cStat != 135 && r.cStat != 136) {
        lido.Motivo = u"a resposta da SEFAZ nele tem o código %1, não o de evento registrado (135 ou 136)"_s.arg(cStat);
        return lido;
    }
    // The answer is this event's only when it names the event's key, type and sequence.
    QStringList diferencas;
    DiferencaEventos(diferencas, u"chave"_s, ConteudoElemento(resposta, u"chMDFe"_s).trimmed(), r.IdDigitos.mid(6, 44));
    DiferencaEventos(diferencas, u"tipo"_s, ConteudoElemento(resposta, u"tpEvento"_s).trimmed(), r.IdDigitos.left(6));
    const QString nSeq = ConteudoElemento(resposta, u"nSeqEvento"_s).trimmed();
    bool numero = false;
    const int seq = nSeq.toInt(&numero);
    DiferencaEventos(diferencas, u"sequência"_s, numero ? QString::number(seq) : nSeq, QString::number(r.Sequencia));
    if (!diferencas.isEmpty())
        lido.Motivo = u"a resposta nele é de outro evento (%1)"_s.arg(diferencas.join(u"; "_s));
    return lido;
}

// Every processed event of the text, in its order, as read.
QList<TEventoLido> EventosProcessadosLidos(const QString &texto)
{
    QList<TEventoLido> eventos;
    for (qsizetype de = 0;;) {
        const qsizetype inicio = texto.indexOf(u"<procEventoMDFe"_s, de);
        const qsizetype fim = inicio < 0 ? -1 : texto.indexOf(kFimProcEventos, inicio);
        if (fim < 0)
            return eventos;
        eventos << LerEventoProcessado(texto.mid(inicio, fim + kFimProcEventos.size() - inicio));
        de = fim + kFimProcEventos.size();
    }
}

// Every event the situation answer shows registered (135 or 136, the answer of that event), in
// its order, each as the processed document the authority keeps.
QList<TEventoRegistrado> EventosRegistradosNaSituacao(const QString &situacao)
{
    QList<TEventoRegistrado> eventos;
    for (TEventoLido &e : EventosProcessadosLidos(situacao))
        if (e.Motivo.isEmpty())
            eventos << std::move(e.Registro);
    return eventos;
}

// The same registration: code, protocol and time of the answer, and the same signed event.
bool MesmoRegistroEventos(const TEventoRegistrado &a, const TEventoRegistrado &b)
{
    return a.IdDigitos == b.IdDigitos && a.cStat == b.cStat && a.Protocolo == b.Protocolo
        && a.DataRegistro == b.DataRegistro && a.ValorAssinatura == b.ValorAssinatura;
}

// The element (event or answer) alone, in the namespace the processed event gives it, as its
// signature is checked.
QByteArray AssinadoEventos(const QString &elemento)
{
    return (u"<procEventoMDFe xmlns=\"%1\">"_s.arg(kNamespaceMDFe.toString()) + elemento + u"</procEventoMDFe>"_s)
        .toUtf8();
}

// A verifier's reason, without its closing stop and line breaks.
QString MotivoAssinaturaEventos(QString erro)
{
    while (erro.endsWith(u'.') || erro.endsWith(u'\n') || erro.endsWith(u'\r'))
        erro.chop(1);
    return erro.simplified();
}

bool TemAssinaturaEventos(const QString &elemento)
{
    static const QRegularExpression assinatura(u"<(?:[A-Za-z_][\\w.-]*:)?Signature[\\s>]"_s);
    return assinatura.match(elemento).hasMatch();
}

// The closing date a closure event carries (dtEnc); invalid when it has none.
QDate DataDoEncerramentoEventos(const QString &procEvento)
{
    return QDate::fromString(ConteudoElemento(procEvento, u"dtEnc"_s).trimmed(), Qt::ISODate);
}

// The inclusions of that type of the key the answer shows registered, by sequence.
QList<TEventoRegistrado> InclusoesRegistradasEventos(const QString &situacao, const QString &chave,
                                                     TZORoTipoEvento tipo)
{
    const QString prefixo = TipoEventoToStr(tipo) + chave.trimmed();
    QList<TEventoRegistrado> r;
    for (TEventoRegistrado &e : EventosRegistradosNaSituacao(situacao))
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

// Why nothing was sent while the counter holds an inclusion the authority's answer does not show
// (it shows up to Mostrada) and no file on this disk backs it (Motivo: why the file found there
// does not; empty when there is none), and what settles it.
QString TextoInclusaoNaoMostradaEventos(TZORoTipoEvento tipo, int sequencia, int mostrada, const QString &arquivo,
                                        const QString &motivo)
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
           "nº %2 (%3), e %4. Nada foi enviado.\r\n"
           "Para resolver: consulte a situação do MDF-e (Consultar); quando a SEFAZ mostrar a inclusão nº %2, "
           "repita a inclusão. O XML da inclusão nº %2 está na estação que a enviou: %5, a inclusão segue. Se "
           "nenhuma estação tiver esse XML, procure o suporte."_s.arg(nome)
               .arg(sequencia)
               .arg(mostra, arquivoDela, copia);
}

// The identifier digits of that inclusion of the key: event code, key and two-digit sequence.
QString IdDaInclusaoEventos(const QString &chave, TZORoTipoEvento tipo, int sequencia)
{
    return TipoEventoToStr(tipo) + chave.trimmed() + u"%1"_s.arg(sequencia, 2, 10, QChar(u'0'));
}

// The bytes of a file as outside input: a symbolic link, anything but a regular file or a file
// past the input limit is refused with why (motivo); nullopt, motivo empty, when there is none.
std::optional<QByteArray> LerArquivoDoEventoEventos(const QString &caminho, QString &motivo)
{
    motivo.clear();
    // Not through a link, and a named pipe does not hold the reading.
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int erro = errno;
        if (erro == ENOENT)
            return std::nullopt;
        motivo = erro == ELOOP ? u"ele é um link simbólico, não um arquivo"_s
                               : u"não foi possível lê-lo (erro %1 do sistema)"_s.arg(erro);
        return std::nullopt;
    }
    QFile arquivo;
    if (!arquivo.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        motivo = u"não foi possível lê-lo"_s;
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        motivo = u"ele não é um arquivo comum"_s;
        return std::nullopt;
    }
    const QString excede = u"ele passa de %1, o tamanho máximo aceito"_s.arg(
        LimitesEntrada::TextoTamanho(LimitesEntrada::TamanhoMaximo));
    if (info.st_size > LimitesEntrada::TamanhoMaximo) {
        motivo = excede;
        return std::nullopt;
    }
    QByteArray bytes = arquivo.read(LimitesEntrada::TamanhoMaximo + 1);
    if (bytes.size() > LimitesEntrada::TamanhoMaximo) {
        motivo = excede;
        return std::nullopt;
    }
    if (arquivo.error() != QFileDevice::NoError) {
        motivo = u"não foi possível lê-lo"_s;
        return std::nullopt;
    }
    return bytes;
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

// Why nothing was sent to an ended manifest, after the authority's reason when its answer is what
// says it ended (an answer that still says authorised is not repeated).
QString RecusaPorFimEventos(int cStat, const QString &motivo, const QString &fim, const QString &oQue)
{
    const QString recusa = u"O MDF-e está %1 na SEFAZ e %2. Nada foi enviado."_s.arg(fim.toLower(), oQue);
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
std::optional<bool> FimGravadoEventos(const QString &statusGravado, const QString &Fim, const QString &Outro,
                                      QString &Mensagem)
{
    const QString fim = FimDoMdfeEventos(0, statusGravado);
    if (fim.isEmpty())
        return std::nullopt;
    if (fim == Fim) {
        Mensagem = TqxMDFe::TextoJaTerminado(statusGravado);
        return true;
    }
    Mensagem = RecusaPorFimEventos(0, QString(), fim, Outro);
    return false;
}

} // namespace

QString TqxMDFe::TextoJaTerminado(const QString &Status)
{
    const QString fim = FimDoMdfeEventos(0, Status);
    return fim.isEmpty() ? QString() : u"O MDF-e já está %1 na SEFAZ. Nada foi enviado."_s.arg(fim.toLower());
}

bool TqxMDFe::SituacaoParaEventos(TMdfeXml &Linha, TSituacaoMDFe &Situacao, QString &Mensagem,
                                  bool ArquivoDoMdfeOpcional)
{
    const QString chave = Linha.Idmdfe.trimmed();
    Situacao = {};
    LimparComponente();
    // The manifest's own file, as a query of it loads it: an authorisation first seen here
    // writes the processed file before any event.
    const auto carregarArquivoDoMdfe = [&] {
        if (QFileInfo::exists(CaminhoXmlMdfe(chave)))
            CarregarXmlMdfe(chave);
    };
    if (!ArquivoDoMdfeOpcional)
        carregarArquivoDoMdfe();
    TMDFeConsulta &consulta = Componente().WebServices().Consulta();
    try {
        // The closure needs no file of the manifest: one that cannot be read is left alone.
        if (ArquivoDoMdfeOpcional) {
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
        // told from a new one: nothing is sent.
        Mensagem = consulta.cStat != 0 ? TextoDaExcecao(e)
                                       : u"Não foi possível consultar na SEFAZ a situação da chave %1: %2"_s.arg(
                                             chave, TextoDaExcecao(e));
    }
    Mensagem += u"\r\nO evento não foi enviado. Tente novamente."_s;
    return false;
}

std::optional<bool> TqxMDFe::FimAntesDoEvento(TMdfeXml &Linha, TZORoTipoEvento Tipo, const QString &Fim,
                                              const QString &Recusa, QString &Mensagem)
{
    TSituacaoMDFe situacao;
    // The closure goes on without the manifest's own file.
    if (!SituacaoParaEventos(Linha, situacao, Mensagem, Tipo == teEncerramento))
        return false;
    const QString fim = FimDoMdfeEventos(situacao.cStat, Linha.Status);
    if (fim == Fim) {
        // Registered before (its answer lost, or another workstation's): stored with the answer.
        const auto registrado = EventoRegistrado(situacao.RetWS, Linha.Idmdfe, Tipo, 1);
        Mensagem = registrado ? registrado->xMotivo : situacao.xMotivo;
        return true;
    }
    if (!fim.isEmpty()) {
        Mensagem = RecusaPorFimEventos(situacao.cStat, situacao.xMotivo, fim, Recusa);
        return false;
    }
    return std::nullopt;
}

std::optional<TEventoRegistrado> TqxMDFe::EventoRegistrado(const QString &Situacao, const QString &Chave,
                                                           TZORoTipoEvento Tipo, int Sequencia)
{
    const QString digitos = TipoEventoToStr(Tipo) + Chave.trimmed() + u"%1"_s.arg(Sequencia, 2, 10, QChar(u'0'));
    for (TEventoRegistrado &e : EventosRegistradosNaSituacao(Situacao))
        if (e.IdDigitos == digitos)
            return std::move(e);
    return std::nullopt;
}

std::optional<QDate> TqxMDFe::GuardarEventosDaSituacao(const QString &Chave, const QString &Situacao)
{
    std::optional<QDate> encerramento;
    for (const TEventoRegistrado &e : EventosRegistradosNaSituacao(Situacao)) {
        // Only this key's events, each under the name its own identifier gives.
        if (e.IdDigitos.mid(6, 44) != Chave.trimmed())
            continue;
        if (!ArquivoComORegistro(Chave, e)) {
            try {
                GravarXmlEvento(CaminhoXmlEvento(Chave.trimmed(), e.IdDigitos), e.Xml);
            } catch (const std::exception &erro) {
                throw Exception(kSemArquivoEventos.mid(2) + TextoDaExcecao(erro));
            }
        }
        if (e.IdDigitos.startsWith(TipoEventoToStr(teEncerramento)))
            if (const QDate data = DataDoEncerramentoEventos(e.Xml); data.isValid())
                encerramento = data;
    }
    return encerramento;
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

bool TqxMDFe::GuardarInclusoesPerdidas(int CodMdfe, const QString &Chave, TZORoTipoEvento Tipo,
                                       const QString &Situacao, const std::function<bool(const QString &)> &EhEsta,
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
        Mensagem =
            TextoInclusaoNaoMostradaEventos(Tipo, piso, mostrada, CaminhoXmlInclusao(Chave, Tipo, piso), motivo);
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
        if (EhEsta(e.Xml)) {
            Sequencia = e.Sequencia;
            Esta = std::move(e);
            return true;
        }
    }
    Mensagem.clear();
    if (Sequencia > 99) {
        Mensagem = kLimiteEventos;
        return false;
    }
    return true;
}

bool TqxMDFe::CondutorJaIncluido(const QString &Chave, const QString &Situacao, int Proxima,
                                 const std::function<bool(const QString &)> &EhEste) const
{
    for (const TEventoRegistrado &e : InclusoesRegistradasEventos(Situacao, Chave, teInclusaoCondutor))
        if (EhEste(e.Xml))
            return true;
    // Those the answer may not show yet: the processed files stored below the next sequence that
    // read as their registrations.
    QString motivo;
    for (int seq = 1; seq < Proxima; ++seq)
        if (const auto e = RegistroNoArquivo(Chave, IdDaInclusaoEventos(Chave, teInclusaoCondutor, seq), motivo);
            e && EhEste(e->Xml))
            return true;
    return false;
}

std::optional<TEventoRegistrado> TqxMDFe::RegistroNoArquivo(const QString &Chave, const QString &IdDigitos,
                                                            QString &Motivo, QByteArray *Bytes) const
{
    const std::optional<QByteArray> bytes =
        LerArquivoDoEventoEventos(CaminhoXmlEvento(Chave.trimmed(), IdDigitos), Motivo);
    if (!bytes)
        return std::nullopt;
    // Read as the situation answer's events are.
    const QList<TEventoLido> eventos = EventosProcessadosLidos(DecodificaTextoArquivo(*bytes));
    const auto esse = std::find_if(eventos.cbegin(), eventos.cend(),
                                   [&](const TEventoLido &e) { return e.Registro.IdDigitos == IdDigitos; });
    if (esse == eventos.cend()) {
        const auto outro =
            std::find_if(eventos.cbegin(), eventos.cend(), [](const TEventoLido &e) { return e.Motivo.isEmpty(); });
        if (outro != eventos.cend())
            Motivo = u"ele é o registro de outro evento (ID%1)"_s.arg(outro->Registro.IdDigitos);
        else
            Motivo = eventos.isEmpty() ? kSemRespostaEventos : eventos.first().Motivo;
        return std::nullopt;
    }
    if (!esse->Motivo.isEmpty()) {
        Motivo = esse->Motivo;
        return std::nullopt;
    }
    // The event as its issuer signed it: the signature covers the event read, with a certificate
    // of the key's issuer.
    const QString evento = ConteudoElemento(esse->Registro.Xml, u"eventoMDFe"_s, true);
    if (!TemAssinaturaEventos(evento)) {
        Motivo = u"o evento nele não está assinado"_s;
        return std::nullopt;
    }
    QString erro;
    const std::optional<TAssinante> autor = VerificarAssinaturaXml(AssinadoEventos(evento), erro, u"infEvento"_s);
    if (!autor) {
        Motivo = u"a assinatura do evento nele não confere (%1)"_s.arg(MotivoAssinaturaEventos(erro));
        return std::nullopt;
    }
    if (autor->Id != u"ID"_s + IdDigitos) {
        Motivo = u"a assinatura do evento nele é de outro evento (%1)"_s.arg(autor->Id);
        return std::nullopt;
    }
    const QString emitente = Chave.trimmed().mid(6, 14);
    const QString cnpj = qxTexto::Digitos(autor->Dados.CNPJ);
    if (cnpj.size() != 14 || cnpj.left(8) != emitente.left(8)) {
        Motivo = cnpj.isEmpty()
            ? u"o evento nele foi assinado por um certificado sem CNPJ (o emitente do MDF-e é %1)"_s.arg(emitente)
            : u"o evento nele foi assinado por um certificado de outro CNPJ (%1; o emitente do MDF-e é %2)"_s.arg(
                  cnpj, emitente);
        return std::nullopt;
    }
    // The authority's answer, where it signed it.
    if (const QString sefaz =
            MotivoAssinaturaSefaz(esse->Registro.Xml, TRespostaSefaz::Evento, Componente().SSL().ArquivoCAAssinaturas);
        !sefaz.isEmpty()) {
        Motivo = u"a assinatura da SEFAZ na resposta nele não confere (%1)"_s.arg(sefaz);
        return std::nullopt;
    }
    Motivo.clear();
    if (Bytes)
        *Bytes = *bytes;
    return esse->Registro;
}

bool TqxMDFe::ArquivoComORegistro(const QString &Chave, const TEventoRegistrado &E) const
{
    QString motivo;
    const auto noArquivo = RegistroNoArquivo(Chave, E.IdDigitos, motivo);
    return noArquivo && MesmoRegistroEventos(*noArquivo, E);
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
    // A link in its place is taken away, never written through.
    if (QFileInfo(NomeArquivo).isSymLink() && !QFile::remove(NomeArquivo))
        throw Exception(u"Não foi possível gravar \"%1\": o link simbólico nesse lugar não pôde ser removido."_s.arg(
            NomeArquivo));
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
        Mensagem += kSemArquivoEventos + TextoDaExcecao(e)
            + u"\r\nO evento está registrado na SEFAZ. Repita a operação para gravar o XML do evento."_s;
        return false;
    }
}

TInfEvento &TqxMDFe::NovoEvento(const TMdfeXml &xml, TZORoTipoEvento tipo, int sequencia)
{
    ExigirConfiguracaoEEmitente();
    TInfEvento &evento = Componente().EventoMDFe().Evento().New().InfEvento;
    evento.chMDFe = xml.Idmdfe;
    evento.CNPJCPF = qxTexto::Digitos(FEmit->Cnpjcpf);
    evento.dhEvento = Componente().ObterDataHoraTimeZone(CodigoIBGEToSiglaUF(evento.cOrgao()));
    evento.tpEvento = tipo;
    evento.nSeqEvento = sequencia;
    evento.detEvento.nProt = xml.Numeroprotocolo;
    return evento;
}


bool TqxMDFe::EnviarEventoMotor(qint64 lote, const QString &Chave, QString &Mensagem,
                                const std::function<void()> &aoRegistrar)
{
    try {
        Componente().EnviarEvento(lote);
        const TMDFeEnvEvento &envio = Componente().WebServices().EnvEvento();
        Mensagem = envio.xMotivo;
        if (envio.cStat != 135 && envio.cStat != 136)
            return false;
        PassarEtapa(u"evento registrado"_s);
        // The processed event is on disk before the row says it happened; without it the row
        // stays, and the same action stores it from the situation answer.
        const TInfEventoCollectionItem &item = Componente().EventoMDFe().Evento().GetItem(0);
        if (!GravarArquivoDoEvento(Chave, DigitosDoIdEventos(item.InfEvento.Id), item.RetInfEvento.XML, Mensagem))
            return false;
        aoRegistrar();
        return true;
    } catch (const std::exception &e) {
        Mensagem = TextoDaExcecao(e);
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
        if (const auto fim = FimGravadoEventos(xml->Status, u"Cancelado"_s, u"não pode mais ser cancelado"_s, Mensagem))
            return *fim;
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
        if (const auto fim = FimGravadoEventos(xml->Status, u"Encerrado"_s, u"não pode mais ser encerrado"_s, Mensagem))
            return *fim;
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
        TDetEvento &detalhe = NovoEvento(*xml, teEncerramento, 1).detEvento;
        detalhe.dtEnc = dataEncerramento;
        detalhe.cUF = cUF;
        detalhe.cMun = cMun;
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

bool TqxMDFe::IncluirCondutor(int CodMdfe, const QString &NomeCondutor, const QString &CpfCondutor, QString &Mensagem)
{
    Mensagem.clear();
    return ExecutarTravado(CodMdfe, u"incluir o condutor"_s, Mensagem, [&] {
        const auto xml = LinhaTransmitidaEventos(CodMdfe);
        if (!xml) {
            Mensagem = kNaoTransmitidoEventos;
            return false;
        }
        if (FimGravadoEventos(xml->Status, QString(), kSemInclusoesEventos, Mensagem))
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
        const auto esteCondutor = [&cpf](const QString &proc) {
            return ConteudoElemento(ConteudoElemento(proc, u"condutor"_s), u"CPF"_s).trimmed() == cpf;
        };
        TSituacaoMDFe situacao;
        if (!SituacaoParaEventos(*xml, situacao, Mensagem))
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
            imprimir();
            return true;
        }
        if (const QString fim = FimDoMdfeEventos(situacao.cStat, xml->Status); !fim.isEmpty()) {
            Mensagem = RecusaPorFimEventos(situacao.cStat, situacao.xMotivo, fim, kSemInclusoesEventos);
            return false;
        }
        LimparComponente();
        CarregarXmlMdfe(chave);
        // A driver the authorised document or a registered inclusion already holds is not sent again.
        if (CondutorNoDocumentoEventos(Componente().Manifestos().Items(0).MDFe(), cpf)
            || CondutorJaIncluido(chave, situacao.RetWS, sequencia, esteCondutor)) {
            Mensagem = u"O condutor %1 (CPF %2) já está incluído neste MDF-e. Nada foi enviado."_s.arg(
                NomeCondutor.trimmed(), cpf);
            return false;
        }
        TDetEvento &detalhe = NovoEvento(*xml, teInclusaoCondutor, sequencia).detEvento;
        detalhe.xNome = NomeCondutor;
        detalhe.CPF = cpf;
        return EnviarEventoMotor(sequencia, chave, Mensagem, [&] {
            GuardaSequenciaEventos(CodMdfe, teInclusaoCondutor, sequencia);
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
        if (FimGravadoEventos(xml->Status, QString(), kSemInclusoesEventos, Mensagem))
            return false;
        const QString chave = xml->Idmdfe;
        const std::unique_ptr<TMdfe> mdfe = CarregarMdfe(CodMdfe);
        if (!mdfe->Indcarregaposterior.HasValue() || mdfe->Indcarregaposterior.Value() != 1) {
            Mensagem = u"MDFe não foi emitido com indicação de carregamento posterior."_s;
            return false;
        }
        const auto contem = [](const QString &proc, const QString &chaveNfe) {
            return proc.contains(u"<chNFe>"_s + chaveNfe.trimmed() + u"</chNFe>"_s);
        };
        const auto estesDocumentos = [&](const QString &proc) {
            return std::all_of(ChavesNfe.cbegin(), ChavesNfe.cend(),
                               [&](const QString &chaveNfe) { return contem(proc, chaveNfe); });
        };
        TSituacaoMDFe situacao;
        if (!SituacaoParaEventos(*xml, situacao, Mensagem))
            return false;
        int sequencia = 0;
        std::optional<TEventoRegistrado> registrado;
        if (!GuardarInclusoesPerdidas(CodMdfe, chave, teInclusaoDFe, situacao.RetWS, estesDocumentos, registrado,
                                      sequencia, Mensagem))
            return false;
        if (registrado)
            return true;
        if (const QString fim = FimDoMdfeEventos(situacao.cStat, xml->Status); !fim.isEmpty()) {
            Mensagem = RecusaPorFimEventos(situacao.cStat, situacao.xMotivo, fim, kSemInclusoesEventos);
            return false;
        }
        // An NF-e an inclusion already registered for this manifest is not sent again.
        QStringList incluidas;
        for (const TEventoRegistrado &e : InclusoesRegistradasEventos(situacao.RetWS, chave, teInclusaoDFe))
            for (const QString &chaveNfe : ChavesNfe)
                if (contem(e.Xml, chaveNfe) && !incluidas.contains(chaveNfe.trimmed()))
                    incluidas << chaveNfe.trimmed();
        if (!incluidas.isEmpty()) {
            Mensagem = (incluidas.size() == 1 ? u"A NF-e %1 já está incluída neste MDF-e (evento de inclusão "
                                                "registrado na SEFAZ). Nada foi enviado."_s
                                              : u"As NF-e %1 já estão incluídas neste MDF-e (eventos de inclusão "
                                                "registrados na SEFAZ). Nada foi enviado."_s)
                           .arg(incluidas.join(u", "_s));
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
