#include "qxCiotPaths.h"

#include "util/GravacaoArquivo.h"
#include "util/PastaBase.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {
// The clerk's data alone (the provider's requests and answers): made, or found open to others as
// an older version left it, the user's alone.
QString Pasta(const QString &nome)
{
    const QString caminho = PastaAplicacao() + nome + u'/';
    CriaPastaReservada(caminho);
    return caminho;
}
} // namespace

QString PastaAplicacao()
{
    QString pasta = PastaBase();
    if (!pasta.endsWith(u'/'))
        pasta += u'/';
    return pasta;
}

QString PastaCiotXml()
{
    return Pasta(u"CIOT_XML"_s);
}

QString PastaCiotLog()
{
    return Pasta(u"CIOT_LOG"_s);
}

QString PastaCiotPendente()
{
    return PastaAplicacao() + u"CIOT_PENDENTE/"_s;
}
