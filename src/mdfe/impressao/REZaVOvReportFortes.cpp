#include "impressao/REZaVOvReportFortes.h"

#include "report/FontesRelatorio.h"
#include "util/uLogErro.h"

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

} // namespace

bool TDFeReportFortes::CarregarLogo(QByteArray &imagem, const QString &ALogo)
{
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
            const QByteArray dados = arquivo.readAll();
            if (QImage::fromData(dados).isNull())
                motivo = u"o arquivo não contém uma imagem legível"_s;
            else
                imagem = dados;
        }
    } else {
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
    while (memo.fonte.tamanho > minimo && largura() > memo.ret.width())
        memo.fonte.tamanho = std::max(minimo, memo.fonte.tamanho - 1);
}

double TDFeReportFortes::Escala(const TREZaVOvReport &config)
{
    if (!config.AlterarEscalaPadrao || config.NovaEscala <= 0)
        return 1.0;
    double ppiTela = 96;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        if (const QScreen *tela = QGuiApplication::primaryScreen())
            ppiTela = tela->logicalDotsPerInch();
    return ppiTela > 0 ? config.NovaEscala / ppiTela : 1.0;
}
