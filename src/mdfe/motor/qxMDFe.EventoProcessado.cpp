// Processed event files and the situation answer's events, read from their parsed documents.
#include "motor/qxMDFe.EventoProcessado.h"

#include "servicos/ROZaZEDo.EventoMDFe.h"
#include "servicos/ROZaZEDo.h"
#include "servicos/ROZaZEDoWebServices.h"
#include "ssl/AssinaturaXml.h"
#include "util/LimitesEntrada.h"
#include "util/PonteiroLibXml.h"
#include "util/TextoArquivo.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kNsProcessado = kNamespaceMDFe.toString().toUtf8();
const QByteArray kNsAssinaturaProcessado = "http://www.w3.org/2000/09/xmldsig#";

// The text as one XML document: no network, no document type (entities it declared would make
// the text read differ from the text signed), its declared encoding left aside (it is decoded
// already). Null when it is not one.
PtrLibXml<xmlDoc> DocumentoProcessado(const QString &texto)
{
    const QByteArray utf8 = texto.toUtf8();
    PtrLibXml<xmlDoc> doc(
        xmlReadMemory(utf8.constData(), int(utf8.size()), nullptr, "UTF-8",
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC));
    if (doc && (doc->intSubset || doc->extSubset || !xmlDocGetRootElement(doc.get())))
        doc.reset();
    return doc;
}

bool ElementoProcessado(const xmlNode *no, const char *nome, const QByteArray &ns = kNsProcessado)
{
    return no && no->type == XML_ELEMENT_NODE && xmlStrEqual(no->name, BAD_CAST nome) && no->ns
        && xmlStrEqual(no->ns->href, BAD_CAST ns.constData());
}

// The first child element of that name in the MDF-e namespace.
xmlNode *FilhoProcessado(const xmlNode *pai, const char *nome)
{
    for (xmlNode *n = pai ? pai->children : nullptr; n; n = n->next)
        if (ElementoProcessado(n, nome))
            return n;
    return nullptr;
}

// The element's own text (its text and CDATA children, as a signature digests them), trimmed.
QString TextoProcessado(const xmlNode *no)
{
    QString texto;
    for (const xmlNode *n = no ? no->children : nullptr; n; n = n->next)
        if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && n->content)
            texto += QString::fromUtf8(reinterpret_cast<const char *>(n->content));
    return texto.trimmed();
}

QString CampoProcessado(const xmlNode *pai, const char *nome)
{
    return TextoProcessado(FilhoProcessado(pai, nome));
}

QString AtributoProcessado(xmlNode *no, const char *nome)
{
    const PtrLibXml<xmlChar> valor(no ? xmlGetNoNsProp(no, BAD_CAST nome) : nullptr);
    return valor ? QString::fromUtf8(reinterpret_cast<const char *>(valor.get())) : QString();
}

// Whether a signature element is below the node.
bool TemAssinaturaProcessado(const xmlNode *no)
{
    for (const xmlNode *n = no ? no->children : nullptr; n; n = n->next)
        if (ElementoProcessado(n, "Signature", kNsAssinaturaProcessado) || TemAssinaturaProcessado(n))
            return true;
    return false;
}

// The node written on its own: a copy that declares every namespace it uses.
QByteArray CopiaProcessado(xmlNode *no)
{
    const PtrLibXml<xmlDoc> doc(xmlNewDoc(BAD_CAST "1.0"));
    const PtrLibXml<xmlNode> copia(doc ? xmlDocCopyNode(no, doc.get(), 1) : nullptr);
    const PtrLibXml<xmlBuffer> buffer(xmlBufferCreate());
    if (!copia || !buffer || xmlNodeDump(buffer.get(), doc.get(), copia.get(), 0, 0) < 0)
        return {};
    return QByteArray(reinterpret_cast<const char *>(xmlBufferContent(buffer.get())), xmlBufferLength(buffer.get()));
}

// A processed event of that version in the MDF-e namespace holding those parts.
QByteArray ProcessadoCom(const QString &versao, const QByteArray &partes)
{
    const QByteArray atributo = versao.isEmpty() ? QByteArray() : " versao=\"" + versao.toHtmlEscaped().toUtf8() + '"';
    return "<procEventoMDFe" + atributo + " xmlns=\"" + kNsProcessado + "\">" + partes + "</procEventoMDFe>";
}

// What the clerk reads when the answer's field (valor) differs from the event's.
void DiferencaProcessado(QStringList &diferencas, const QString &campo, const QString &valor, const QString &doEvento)
{
    if (valor == doEvento)
        return;
    diferencas << (valor.isEmpty() ? u"sem %1"_s.arg(campo) : u"%1 %2, não %3"_s.arg(campo, valor, doEvento));
}

// What the signed event carries for the engine's questions.
void DetalheProcessado(xmlNode *infEvento, TEventoRegistrado &r)
{
    xmlNode *detalhe = FilhoProcessado(infEvento, "detEvento");
    if (xmlNode *condutor = FilhoProcessado(FilhoProcessado(detalhe, "evIncCondutorMDFe"), "condutor"))
        r.CpfCondutor = CampoProcessado(condutor, "CPF");
    if (xmlNode *inclusao = FilhoProcessado(detalhe, "evIncDFeMDFe"))
        for (xmlNode *n = inclusao->children; n; n = n->next)
            if (ElementoProcessado(n, "infDoc"))
                r.ChavesNFe << CampoProcessado(n, "chNFe");
    r.DataEncerramento =
        QDate::fromString(CampoProcessado(FilhoProcessado(detalhe, "evEncMDFe"), "dtEnc"), Qt::ISODate);
    r.EmitidoEm = CampoProcessado(infEvento, "dhEvento");
}

EventoProcessado::TLido LerProcessado(xmlNode *proc)
{
    static const QRegularExpression id(u"^ID([0-9]{52})$"_s);
    EventoProcessado::TLido lido;
    TEventoRegistrado &r = lido.Registro;
    xmlNode *evento = FilhoProcessado(proc, "eventoMDFe");
    xmlNode *resposta = FilhoProcessado(proc, "retEventoMDFe");
    xmlNode *infEvento = FilhoProcessado(evento, "infEvento");
    xmlNode *infResposta = FilhoProcessado(resposta, "infEvento");
    r.IdDigitos = id.match(AtributoProcessado(infEvento, "Id")).captured(1);
    r.Sequencia = r.IdDigitos.right(2).toInt();
    const QString cStat = CampoProcessado(infResposta, "cStat");
    r.cStat = cStat.toInt();
    r.xMotivo = CampoProcessado(infResposta, "xMotivo");
    r.RegistradoEm = CampoProcessado(infResposta, "dhRegEvento");
    DetalheProcessado(infEvento, r);

    QByteArray partes;
    for (xmlNode *n = proc->children; n; n = n->next)
        partes += CopiaProcessado(n);
    r.Xml = QString::fromUtf8(ProcessadoCom(AtributoProcessado(proc, "versao"), partes));
    if (evento) {
        lido.Evento = ProcessadoCom({}, CopiaProcessado(evento));
        lido.EventoAssinado = TemAssinaturaProcessado(evento);
    }
    if (resposta) {
        lido.Resposta = ProcessadoCom({}, CopiaProcessado(resposta));
        lido.RespostaAssinada = TemAssinaturaProcessado(resposta);
    }

    if (r.IdDigitos.isEmpty() || cStat.isEmpty()) {
        lido.Motivo = EventoProcessado::kSemResposta;
        return lido;
    }
    if (!TROZaZEDo::cStatEventoRegistrado(r.cStat)) {
        lido.Motivo = u"a resposta da SEFAZ nele tem o código %1, não o de evento registrado (135 ou 136)"_s.arg(cStat);
        return lido;
    }
    // The answer is this event's only when it names the event's key, type and sequence.
    QStringList diferencas;
    DiferencaProcessado(diferencas, u"chave"_s, CampoProcessado(infResposta, "chMDFe"), r.IdDigitos.mid(6, 44));
    DiferencaProcessado(diferencas, u"tipo"_s, CampoProcessado(infResposta, "tpEvento"), r.IdDigitos.left(6));
    const QString nSeq = CampoProcessado(infResposta, "nSeqEvento");
    bool numero = false;
    const int seq = nSeq.toInt(&numero);
    DiferencaProcessado(diferencas, u"sequência"_s, numero ? QString::number(seq) : nSeq, QString::number(r.Sequencia));
    if (!diferencas.isEmpty())
        lido.Motivo = u"a resposta nele é de outro evento (%1)"_s.arg(diferencas.join(u"; "_s));
    return lido;
}

// Every processed event below the node, in document order (one is not looked into).
void ColetaProcessados(xmlNode *no, QList<EventoProcessado::TLido> &lidos)
{
    for (xmlNode *n = no; n; n = n->next) {
        if (ElementoProcessado(n, "procEventoMDFe"))
            lidos << LerProcessado(n);
        else if (n->type == XML_ELEMENT_NODE)
            ColetaProcessados(n->children, lidos);
    }
}

// The bytes of a file as outside input: a symbolic link, anything but a regular file or a file
// past the input limit is refused with why (motivo); nullopt, motivo empty, when there is none.
std::optional<QByteArray> LerArquivoProcessado(const QString &caminho, QString &motivo)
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
    const QString excede =
        u"ele passa de %1, o tamanho máximo aceito"_s.arg(LimitesEntrada::TextoTamanho(LimitesEntrada::TamanhoMaximo));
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

} // namespace

namespace EventoProcessado {

QList<TLido> Lidos(const QString &texto)
{
    QList<TLido> lidos;
    if (const auto doc = DocumentoProcessado(texto))
        ColetaProcessados(xmlDocGetRootElement(doc.get()), lidos);
    return lidos;
}

QList<TEventoRegistrado> RegistradosNaSituacao(const QString &situacao)
{
    QList<TEventoRegistrado> eventos;
    for (TLido &e : Lidos(situacao))
        if (e.Motivo.isEmpty())
            eventos << std::move(e.Registro);
    return eventos;
}

QByteArray Canonico(const QString &texto)
{
    const auto doc = DocumentoProcessado(texto);
    xmlChar *saida = nullptr;
    const int tamanho = doc ? xmlC14NDocDumpMemory(doc.get(), nullptr, XML_C14N_1_0, nullptr, 1, &saida) : -1;
    const PtrLibXml<xmlChar> canonico(saida);
    return tamanho < 0 || !saida ? QByteArray() : QByteArray(reinterpret_cast<const char *>(saida), tamanho);
}

QString AssinanteDeOutroEmitente(const TDadosCertificado &assinante, const QString &chave)
{
    return CertificadoDeOutroEmitente(assinante, DocumentoAutorEvento({}, chave.trimmed()));
}

} // namespace EventoProcessado

std::optional<TEventoRegistrado> TqxMDFe::RegistroNoArquivo(const QString &Chave, const QString &IdDigitos,
                                                            QString &Motivo, QByteArray *Bytes) const
{
    const std::optional<QByteArray> bytes = LerArquivoProcessado(CaminhoXmlEvento(Chave.trimmed(), IdDigitos), Motivo);
    if (!bytes)
        return std::nullopt;
    // Read as the situation answer's events are.
    const QList<EventoProcessado::TLido> eventos = EventoProcessado::Lidos(DecodificaTextoArquivo(*bytes));
    const auto esse = std::find_if(eventos.cbegin(), eventos.cend(),
                                   [&](const EventoProcessado::TLido &e) { return e.Registro.IdDigitos == IdDigitos; });
    if (esse == eventos.cend()) {
        const auto outro = std::find_if(eventos.cbegin(), eventos.cend(),
                                        [](const EventoProcessado::TLido &e) { return e.Motivo.isEmpty(); });
        if (outro != eventos.cend())
            Motivo = u"ele é o registro de outro evento (ID%1)"_s.arg(outro->Registro.IdDigitos);
        else
            Motivo = eventos.isEmpty() ? EventoProcessado::kSemResposta : eventos.first().Motivo;
        return std::nullopt;
    }
    if (!esse->Motivo.isEmpty()) {
        Motivo = esse->Motivo;
        return std::nullopt;
    }
    // The event as its issuer signed it: the signature covers the event read, with a certificate
    // of the key's issuer.
    if (!esse->EventoAssinado) {
        Motivo = u"o evento nele não está assinado"_s;
        return std::nullopt;
    }
    QString erro;
    const std::optional<TAssinante> autor = VerificarAssinaturaXml(esse->Evento, erro, u"infEvento"_s);
    if (!autor) {
        Motivo = u"a assinatura do evento nele não confere (%1)"_s.arg(MotivoEntreParenteses(erro));
        return std::nullopt;
    }
    if (autor->Id != u"ID"_s + IdDigitos) {
        Motivo = u"a assinatura do evento nele é de outro evento (%1)"_s.arg(autor->Id);
        return std::nullopt;
    }
    if (const QString outro = EventoProcessado::AssinanteDeOutroEmitente(autor->Dados, Chave); !outro.isEmpty()) {
        Motivo = u"o evento nele foi assinado por "_s + outro;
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
    QByteArray bytes;
    if (!RegistroNoArquivo(Chave, E.IdDigitos, motivo, &bytes))
        return false;
    // Anything the file holds beyond the registration, a comment or unsigned text, differs.
    const QByteArray noArquivo = EventoProcessado::Canonico(DecodificaTextoArquivo(bytes));
    return !noArquivo.isEmpty() && noArquivo == EventoProcessado::Canonico(E.Xml);
}
