#include "qxFuncoesTexto.h"

#include "ZLibFramework.h"

using namespace Qt::StringLiterals;

namespace {
QString MinusculaAZ(const QString &texto)
{
    QString r = texto;
    for (QChar &c : r) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return r;
}
} // namespace

QString EscapaTextoSQL(const QString &texto, bool pg)
{
    QString r = texto;
    r.replace(u"'"_s, u"''"_s);
    if (!pg)
        r.replace(u"\\"_s, u"\\\\"_s);
    return r;
}

QString TextoEsquerda(const QString &texto, int n)
{
    return n <= 0 ? QString() : texto.left(n);
}

int UltimaPosicao(const QString &subTexto, const QString &texto)
{
    if (subTexto.isEmpty())
        return 0;
    const QString sub = MinusculaAZ(subTexto);
    const QString t = MinusculaAZ(texto);
    return static_cast<int>(t.lastIndexOf(sub)) + 1;
}

QString CompactarTexto(const QString &texto)
{
    return NewZLibBase64()
        ->Compress()
        ->GZip()
        ->Level(TZLibCompressionLevelType::Max)
        ->FromText(texto)
        ->ToString(QStringConverter::Utf8);
}

QString DescompactarTexto(const QString &texto)
{
    try {
        return NewZLibBase64()->Decompress()->GZip()->FromText(texto)->ToString(QStringConverter::Utf8);
    } catch (const std::exception &) {
        return texto;
    }
}
