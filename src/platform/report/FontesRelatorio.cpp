/*
 * Maps the font names of a report to the bundled families, then builds and measures the Qt fonts
 * for them. Building a font first makes sure the bundled ones are registered, then looks in a
 * cache before making a new one. The width measure starts from that font and keeps a cache of its
 * own. Text is measured against a small in-memory image, so the screen's resolution does not
 * change the result.
 */
#include "report/FontesRelatorio.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

// Q_INIT_RESOURCE may not sit inside a namespace.
static void IniciaRecursoFontesRelatorio()
{
    // Forces the resource to register even when linked from a static library, where it could
    // otherwise be dropped and the folder would list no fonts.
    Q_INIT_RESOURCE(fontesrelatorio);
}

namespace {

void RegistraFontesRelatorio()
{
    static bool registradas = false;
    if (registradas)
        return;
    registradas = true;
    IniciaRecursoFontesRelatorio();
    const QDir pasta(u":/fontesrelatorio"_s);
    for (const QString &arquivo : pasta.entryList({u"*.ttf"_s}))
        QFontDatabase::addApplicationFont(pasta.filePath(arquivo));
}

} // namespace

QString FamiliaRelatorio(const QString &familia)
{
    const QString f = familia.trimmed().toLower();
    // "MS Sans Serif" contains "serif" too; the test for "sans" lets it fall through to the sans
    // family.
    if (f == u"times new roman"_s || (f.contains(u"serif"_s) && !f.contains(u"sans"_s)))
        return u"Liberation Serif"_s;
    if (f == u"lucida console"_s || f == u"courier new"_s || f.contains(u"mono"_s))
        return u"Liberation Mono"_s;
    return u"Liberation Sans"_s;
}

QFont FonteQtRelatorio(const TFonteRelatorio &fonte)
{
    RegistraFontesRelatorio();
    // Reports use a handful of fonts thousands of times.
    static QHash<QString, QFont> cache;
    const QString chave = u"%1|%2|%3|%4|%5"_s.arg(fonte.familia).arg(fonte.tamanho).arg(fonte.emPixels).arg(fonte.negrito).arg(fonte.italico);
    if (const auto it = cache.constFind(chave); it != cache.constEnd())
        return *it;
    QFont qf(FamiliaRelatorio(fonte.familia));
    qf.setStyleStrategy(QFont::NoFontMerging);
    // Points; pixel sizes are 1/96 inch, that is 0.75 point.
    const double pontos = fonte.emPixels ? fonte.tamanho * 72.0 / 96.0 : fonte.tamanho;
    // 16 pixels give 12 points. Qt does not accept a size of zero or less, so those become 10.
    qf.setPointSizeF(pontos > 0 ? pontos : 10);
    qf.setBold(fonte.negrito);
    qf.setItalic(fonte.italico);
    // Without kerning a character's advance does not depend on its neighbours, and without hinting
    // widths are not snapped to the pixel grid.
    qf.setKerning(false);
    qf.setHintingPreference(QFont::PreferNoHinting);
    cache.insert(chave, qf);
    return qf;
}

double LarguraUmCaractereRelatorio(const TFonteRelatorio &fonte)
{
    // Keyed by the Qt font, so report names that resolve to the same face and size share one
    // measurement.
    static QHash<QFont, double> larguras;
    const QFont qf = FonteQtRelatorio(fonte);
    if (const auto it = larguras.constFind(qf); it != larguras.constEnd())
        return *it;
    const QFontMetricsF medida(qf, DispositivoMedidaRelatorio());
    double maior = 0;
    for (char16_t c = 0x21; c <= 0xFF; ++c)
        if (QChar(c).isPrint())
            maior = std::max(maior, medida.horizontalAdvance(QChar(c)));
    // The spare unit is added before rounding up: a widest advance of 14.2 gives 16.
    const double largura = std::ceil(maior + 1);
    larguras.insert(qf, largura);
    return largura;
}

QPaintDevice *DispositivoMedidaRelatorio()
{
    static QImage imagem = [] {
        QImage i(8, 8, QImage::Format_ARGB32);
        // 96 dots per inch is about 3779.5 per metre, which rounds to 3780.
        const int pontosPorMetro = qRound(96 / 0.0254);
        i.setDotsPerMeterX(pontosPorMetro);
        i.setDotsPerMeterY(pontosPorMetro);
        return i;
    }();
    return &imagem;
}
