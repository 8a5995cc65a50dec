/*
 * Turns the shared print settings into concrete parts of a report: the logo's bytes, its fit and
 * place, a memo's font size, the layout scale and text widened at its separators. The
 * TDFeReportFortes helpers are static and keep nothing between calls. Text is measured with the
 * report's own font and measuring device, so that widths can be compared with control sizes.
 * TStatusRelatorio ties the waiting window to a scope and closes it only when it was the one that
 * opened it.
 */
#include "impressao/REZaVOvReportFortes.h"

#include "UCarregando.h"
#include "report/FontesRelatorio.h"
#include "util/uLogErro.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Names short enough to be a file name go into the log; picture data does not.
QString DescreveLogo(const QString &logo)
{
    return logo.size() <= 260 && !logo.contains(u'\n') ? u"\"%1\""_s.arg(logo) : u"(dados da imagem)"_s;
}

// The text with its "|" separators made blanks, tamanho characters long: the blanks shared
// evenly between the separators, the first ones taking one more; without separators, padded
// on the right.
QString PreencheSeparadoresRelatorio(const QString &texto, qsizetype tamanho)
{
    // split returns at least one part, even for an empty text, so front() below is valid.
    const QStringList partes = texto.split(u'|');
    if (partes.size() == 1)
        return texto.leftJustified(tamanho, u' ');
    qsizetype letras = 0;
    for (const QString &parte : partes)
        letras += parte.size();
    const qsizetype vaos = partes.size() - 1;
    // At least one blank a separator, so the result can be longer than tamanho when the letters
    // already fill it.
    const qsizetype brancos = std::max<qsizetype>(vaos, tamanho - letras);
    QString saida = partes.front();
    // "A|B|C" at 8 characters has 3 letters and 2 gaps, leaving 5 blanks: the first gap takes 3,
    // the second 2.
    for (qsizetype i = 0; i < vaos; ++i)
        saida += QString(brancos / vaos + (i < brancos % vaos ? 1 : 0), u' ') + partes[i + 1];
    return saida;
}

} // namespace

bool TDFeReportFortes::CarregarLogo(QByteArray &imagem, const QString &ALogo)
{
    // Cleared first, so that a failed load never leaves the caller with an earlier picture.
    imagem.clear();
    if (ALogo.trimmed().isEmpty())
        return false;
    QString motivo;
    // Picture data may hold NUL characters, which no file name does.
    if (!ALogo.contains(QChar(0)) && QFileInfo(ALogo).isFile()) {
        QFile arquivo(ALogo);
        if (!arquivo.open(QIODevice::ReadOnly)) {
            motivo = u"o arquivo não pôde ser aberto: %1"_s.arg(arquivo.errorString());
        } else {
            // Decoding is only a check: the file's bytes are handed over as they were read.
            const QByteArray dados = arquivo.readAll();
            if (QImage::fromData(dados).isNull())
                motivo = u"o arquivo não contém uma imagem legível"_s;
            else
                imagem = dados;
        }
    } else {
        // Latin-1 gives one byte for each character up to 255, which restores raw picture data
        // held in a string. Only if those bytes do not decode are they tried as Base64.
        QByteArray dados = ALogo.toLatin1();
        if (QImage::fromData(dados).isNull())
            dados = QByteArray::fromBase64(dados);
        if (QImage::fromData(dados).isNull())
            motivo = u"não há arquivo com esse nome e o texto não é uma imagem legível"_s;
        else
            imagem = dados;
    }
    if (!motivo.isEmpty())
        GravaLogFuncao(u"CarregarLogo"_s, u"Logo %1 não carregado: %2"_s.arg(DescreveLogo(ALogo), motivo), false);
    return !imagem.isEmpty();
}

void TDFeReportFortes::AjustarLogo(TControle &imagem, const TExpandeLogoMarcaConfig &config)
{
    // Dimensionar wins over Esticar when both are set.
    if (config.Dimensionar)
        imagem.ajuste = TAjusteImagem::Escalar;
    else if (config.Esticar)
        imagem.ajuste = TAjusteImagem::Esticar;
    else
        imagem.ajuste = TAjusteImagem::Centralizar;
    if (config.Altura > 0 || config.Esquerda > 0 || config.Topo > 0 || config.Largura > 0)
        imagem.ret = QRectF(config.Esquerda, config.Topo, config.Largura, config.Altura);
}

void TDFeReportFortes::DiminuirFonteSeNecessario(TControle &memo, int TamanhoMinimo)
{
    const double minimo = std::max(1, TamanhoMinimo);
    auto largura = [&memo] {
        return QFontMetricsF(FonteQtRelatorio(memo.fonte), DispositivoMedidaRelatorio()).horizontalAdvance(memo.texto);
    };
    // The lambda reads the memo by reference, so each pass measures the reduced size. From 10.5
    // with a minimum of 8 the sizes are 9.5, 8.5 and 8.
    while (memo.fonte.tamanho > minimo && largura() > memo.ret.width())
        memo.fonte.tamanho = std::max(minimo, memo.fonte.tamanho - 1);
}

double TDFeReportFortes::Escala(const TREZaVOvReport &config)
{
    if (!config.AlterarEscalaPadrao || config.NovaEscala <= 0)
        return 1.0;
    // 96 stands when there is no GUI application or screen to ask. On a screen of 96, a NovaEscala
    // of 120 gives a scale of 1.25.
    double ppiTela = 96;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        if (const QScreen *tela = QGuiApplication::primaryScreen())
            ppiTela = tela->logicalDotsPerInch();
    return ppiTela > 0 ? config.NovaEscala / ppiTela : 1.0;
}

QString TDFeReportFortes::EspacejarTextoGrafico(const QString &AText, double AWidth, const TFonteRelatorio &AFonte)
{
    const QFontMetricsF medida(FonteQtRelatorio(AFonte), DispositivoMedidaRelatorio());
    // The loop looks for the first length that reaches AWidth and the return steps back by one, so
    // starting at size + 1 makes the text's own length the shortest result.
    qsizetype tamanho = AText.size() + 1;
    double anterior = -1;
    for (;;) {
        const double largura = medida.horizontalAdvance(PreencheSeparadoresRelatorio(AText, tamanho));
        // A font whose blank has no width would never get there.
        if (largura >= AWidth || largura <= anterior)
            break;
        anterior = largura;
        ++tamanho;
    }
    return PreencheSeparadoresRelatorio(AText, tamanho - 1);
}

TStatusRelatorio::TStatusRelatorio(bool mostra)
{
    if (!mostra || JanelaCarregando() || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    Carregando(TTipoCarregando::TCInicio);
    // Taken from the window itself, so Fecha does not close one that failed to open.
    m_aberta = JanelaCarregando() != nullptr;
}

TStatusRelatorio::~TStatusRelatorio()
{
    Fecha();
}

void TStatusRelatorio::Fecha()
{
    // Fecha may run early and again from the destructor; the flag makes the second call do
    // nothing.
    if (m_aberta)
        Carregando(TTipoCarregando::TCFim);
    m_aberta = false;
}
