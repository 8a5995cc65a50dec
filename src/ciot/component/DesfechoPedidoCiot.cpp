#include "DesfechoPedidoCiot.h"

#include <QJsonDocument>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

bool CorpoDoServicoCiot(TFormatoCiot formato, const QString &corpo)
{
    if (formato == TFormatoCiot::Json) {
        QJsonParseError erro{};
        const QJsonDocument doc = QJsonDocument::fromJson(corpo.trimmed().toUtf8(), &erro);
        return erro.error == QJsonParseError::NoError && doc.isObject();
    }
    // An envelope of any prefix, from the start to the end, whose Body closes and holds an element.
    static const QRegularExpression inicio(
        u"^\\x{FEFF}?\\s*(?:<\\?xml[^>]*\\?>\\s*)?<((?:[\\w.-]+:)?)Envelope[\\s>]"_s);
    const QString texto = corpo.trimmed();
    const auto m = inicio.match(texto);
    if (!m.hasMatch())
        return false;
    const QString prefixo = m.captured(1);
    if (!texto.endsWith(u"</"_s + prefixo + u"Envelope>"_s))
        return false;
    static const QRegularExpression body(u"<((?:[\\w.-]+:)?Body)(?:\\s[^<>]*)?>\\s*<[\\w.:-]"_s);
    const auto b = body.match(texto, m.capturedEnd(0));
    return b.hasMatch() && texto.lastIndexOf(u"</"_s + b.captured(1) + u'>') > b.capturedStart(0);
}

TDesfechoPedidoCiot DesfechoPedidoCiot(TFormatoCiot formato, const TTrocaCiot &troca)
{
    if (troca.NadaSaiu)
        return TDesfechoPedidoCiot::NaoSaiu;
    if (troca.Status == 0)
        return TDesfechoPedidoCiot::SemResposta;
    if (!troca.Inteira || !CorpoDoServicoCiot(formato, troca.Corpo))
        return TDesfechoPedidoCiot::RespostaIlegivel;
    return TDesfechoPedidoCiot::Respondido;
}

QString DetalheRespostaIlegivel(TFormatoCiot formato, const TTrocaCiot &troca)
{
    const QString status = u"HTTP %1"_s.arg(troca.Status);
    if (!troca.Inteira)
        return status + u": a resposta veio cortada."_s;
    const QString inicio = troca.Corpo.simplified().left(60);
    if (inicio.isEmpty())
        return status + u": a resposta veio sem conteúdo."_s;
    return u"%1: a resposta não é %2 (começa com \"%3\")."_s.arg(
        status, formato == TFormatoCiot::Json ? u"JSON"_s : u"SOAP"_s, inicio);
}
