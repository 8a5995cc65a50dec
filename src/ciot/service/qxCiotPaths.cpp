#include "qxCiotPaths.h"

#include "util/GravacaoArquivo.h"
#include "util/PastaBase.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {
QString Pasta(const QString &nome, PapelDaPasta papel)
{
    const QString caminho = PastaAplicacao() + nome + u'/';
    CriaPastaGravacao(caminho, papel);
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
    return Pasta(u"CIOT_XML"_s, PapelDaPasta::DeDocumentos);
}

QString PastaCiotLog()
{
    return Pasta(u"CIOT_LOG"_s, PapelDaPasta::DoPrograma);
}

QString PastaCiotPendente()
{
    return PastaAplicacao() + u"CIOT_PENDENTE/"_s;
}
