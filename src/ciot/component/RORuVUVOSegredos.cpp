#include "RORuVUVOSegredos.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

QString OcultarSegredosCIOT(const QString &texto)
{
    // The start tag, its content up to the matching end tag (same prefix and name), the end tag.
    static const QRegularExpression elemento(
        u"(<((?:[A-Za-z_][\\w.-]*:)?(?:Senha|Token|Integrador))(?:\\s[^<>]*)?(?<!/)>)((?:(?!</\\2\\s*>).)+)(</\\2\\s*>)"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString saida = texto;
    saida.replace(elemento, u"\\1"_s + kSegredoOculto + u"\\4"_s);
    return saida;
}
