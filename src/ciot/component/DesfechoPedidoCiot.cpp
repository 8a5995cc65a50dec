#include "DesfechoPedidoCiot.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace Qt::StringLiterals;

namespace {
const QString kEnvelope11 = u"http://schemas.xmlsoap.org/soap/envelope/"_s;
const QString kEnvelope12 = u"http://www.w3.org/2003/05/soap-envelope"_s;

// The element the reader stands at, written again by local names (namespace declarations and
// prefixes dropped) with everything in it; the text of a faultstring or Text element in it goes
// to `motivo`. False when the text ends before the element does.
bool CopiarElemento(QXmlStreamReader &x, QXmlStreamWriter &w, QString &motivo)
{
    int nivel = 0;
    QString nome;
    do {
        switch (x.tokenType()) {
        case QXmlStreamReader::StartElement:
            w.writeStartElement(x.name().toString());
            for (const QXmlStreamAttribute &a : x.attributes())
                w.writeAttribute(a.name().toString(), a.value().toString());
            nome = x.name().toString();
            ++nivel;
            break;
        case QXmlStreamReader::EndElement:
            w.writeEndElement();
            nome.clear();
            --nivel;
            break;
        case QXmlStreamReader::Characters:
            w.writeCharacters(x.text().toString());
            if (nome == u"faultstring"_s || nome == u"Text"_s)
                motivo += x.text();
            break;
        default: break;
        }
        if (nivel == 0)
            return true;
        x.readNext();
    } while (!x.atEnd());
    return false;
}

// The answer element in a SOAP envelope: Respondido with it (or the fault), or nothing.
TLeituraCiot LerSoap(const QString &corpo, const TRespostaEsperadaCiot &esperada)
{
    TLeituraCiot lida;
    // The text came decoded: its XML declaration no longer says how it is encoded.
    QStringView texto = QStringView(corpo).trimmed();
    if (texto.startsWith(QChar(0xFEFF)))
        texto = texto.sliced(1).trimmed();
    if (texto.startsWith(u"<?xml"_s)) {
        const qsizetype fim = texto.indexOf(u"?>"_s);
        texto = fim < 0 ? QStringView() : texto.sliced(fim + 2);
    }
    QXmlStreamReader x(texto.toUtf8());
    if (!x.readNextStartElement() || x.name() != u"Envelope"_s
        || (x.namespaceUri() != kEnvelope11 && x.namespaceUri() != kEnvelope12))
        return lida;
    const QString envelope = x.namespaceUri().toString();
    bool body = false;
    while (!body && x.readNextStartElement()) {
        body = x.name() == u"Body"_s && x.namespaceUri() == envelope;
        if (!body)
            x.skipCurrentElement();
    }
    if (!body || !x.readNextStartElement())
        return lida; // no Body, or an empty one
    const bool falha = x.name() == u"Fault"_s && x.namespaceUri() == envelope;
    const QString ns = x.namespaceUri().toString();
    const bool esperado = (esperada.Elemento.isEmpty() || x.name() == esperada.Elemento)
        && (esperada.Raiz.isEmpty() || ns == esperada.Raiz || ns.startsWith(esperada.Raiz + u'/'));
    if (!falha && !esperado)
        return lida;
    QString resposta, motivo;
    QXmlStreamWriter w(&resposta);
    if (!CopiarElemento(x, w, motivo))
        return lida;
    // The rest of the document must be there and well formed: an answer cut short is not read.
    while (!x.atEnd())
        x.readNext();
    if (x.hasError())
        return lida;
    lida.Desfecho = TDesfechoPedidoCiot::Respondido;
    lida.Resposta = resposta;
    lida.Falha = falha;
    lida.Motivo = motivo.simplified();
    return lida;
}

// The agency's answer: a JSON object holding its own fields.
TLeituraCiot LerJson(const QString &corpo)
{
    TLeituraCiot lida;
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(corpo.trimmed().toUtf8(), &erro);
    if (erro.error != QJsonParseError::NoError || !doc.isObject())
        return lida;
    const QJsonObject o = doc.object();
    const QJsonValue codigo = o.value(u"Codigo"_s);
    bool numero = codigo.isDouble();
    if (codigo.isString())
        codigo.toString().trimmed().toInt(&numero);
    const QJsonValue mensagem = o.value(u"Mensagem"_s);
    if (!numero && !(mensagem.isString() && !mensagem.toString().trimmed().isEmpty()))
        return lida;
    lida.Desfecho = TDesfechoPedidoCiot::Respondido;
    lida.Resposta = corpo;
    return lida;
}

// What the clerk reads of an answer that came and could not be read: its status and why
// ("HTTP 502: a resposta não é do serviço (começa com \"<html>...\")"; "HTTP 200: a resposta veio cortada").
QString DetalheIlegivel(const TTrocaCiot &troca)
{
    const QString status = u"HTTP %1"_s.arg(troca.Status);
    if (!troca.Inteira)
        return status + u": a resposta veio cortada."_s;
    const QString inicio = troca.Corpo.simplified().left(60);
    if (inicio.isEmpty())
        return status + u": a resposta veio sem conteúdo."_s;
    return u"%1: a resposta não é a do serviço (começa com \"%2\")."_s.arg(status, inicio);
}
} // namespace

TLeituraCiot LerTrocaCiot(TFormatoCiot formato, const TTrocaCiot &troca, const TRespostaEsperadaCiot &esperada)
{
    TLeituraCiot lida;
    if (troca.NadaSaiu) {
        lida.Desfecho = TDesfechoPedidoCiot::NaoSaiu;
        return lida;
    }
    if (troca.Status == 0) {
        lida.Desfecho = TDesfechoPedidoCiot::SemResposta;
        return lida;
    }
    if (troca.Inteira)
        lida = formato == TFormatoCiot::Json ? LerJson(troca.Corpo) : LerSoap(troca.Corpo, esperada);
    if (lida.Desfecho != TDesfechoPedidoCiot::Respondido) {
        lida = {};
        lida.Desfecho = TDesfechoPedidoCiot::RespostaIlegivel;
        lida.Detalhe = DetalheIlegivel(troca);
    }
    return lida;
}
