#pragma once

#include "impressao/REZaVOvReport.h"
#include "report/RelatorioModelo.h"

#include <QByteArray>
#include <QString>

// Applies the print settings to the parts of a report.
class TDFeReportFortes
{
public:
    // The picture of ALogo: the file of that name when it exists, else the text itself as
    // picture data. False with an empty picture when ALogo is blank or the picture cannot be
    // read; a picture that cannot be read is logged with the reason.
    static bool CarregarLogo(QByteArray &imagem, const QString &ALogo);
    // Scaling from Dimensionar, stretching from Esticar; any of the sizes above 0 places the
    // image by all four.
    static void AjustarLogo(TControle &imagem, const TExpandeLogoMarcaConfig &config);
    // Lowers the memo's font one step at a time while its whole text is wider than the memo
    // and the size is above TamanhoMinimo (at least 1).
    static void DiminuirFonteSeNecessario(TControle &memo, int TamanhoMinimo);
    // The layout scale: NovaEscala over the screen's pixels per inch when AlterarEscalaPadrao
    // is set, else 1.
    static double Escala(const TREZaVOvReport &config);
    // The text widened at its "|" separators with blanks, to the most characters whose width
    // in the font (report units) stays below AWidth; never narrower than one blank a separator.
    static QString EspacejarTextoGrafico(const QString &AText, double AWidth, const TFonteRelatorio &AFonte);
};

// The progress window of a print or PDF export: the waiting window, from construction until
// Fecha or the end of the scope, when mostra (MostraStatus) is set. A waiting window already
// open (the caller's) is left as it is; without a widget application nothing is shown.
class TStatusRelatorio
{
public:
    explicit TStatusRelatorio(bool mostra);
    ~TStatusRelatorio();
    TStatusRelatorio(const TStatusRelatorio &) = delete;
    TStatusRelatorio &operator=(const TStatusRelatorio &) = delete;
    void Fecha();

private:
    bool m_aberta = false;
};
