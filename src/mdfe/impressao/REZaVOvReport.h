#pragma once

#include <QString>

// How quantities, unit values and rates are formatted on fiscal-document prints.
enum class TDetFormato { tdetInteger, tdetMascara };

class TCasasDecimais
{
public:
    TDetFormato Formato = TDetFormato::tdetInteger;
    QString MaskqCom = QStringLiteral(",0.00");
    QString MaskvUnCom = QStringLiteral(",0.00");
    QString MaskAliquota = QStringLiteral(",0.00");

    int qCom() const { return m_qCom; }
    int vUnCom() const { return m_vUnCom; }
    int Aliquota() const { return m_aliquota; }
    // Kept within 0 to 4 (qCom, Aliquota) and 0 to 10 (vUnCom).
    void SetqCom(int valor);
    void SetvUnCom(int valor);
    void SetAliquota(int valor);

private:
    int m_qCom = 2;
    int m_vUnCom = 2;
    int m_aliquota = 2;
};

struct TExpandeLogoMarcaConfig
{
    int Altura = 0;
    int Esquerda = 0;
    int Topo = 0;
    int Largura = 0;
    bool Dimensionar = false;
    bool Esticar = true;
};

// The settings every fiscal-document print shares: printer, copies, preview, PDF folder and
// name, logo, footer texts, margins (mm) and decimal places.
class TREZaVOvReport
{
public:
    TREZaVOvReport();
    virtual ~TREZaVOvReport() = default;

    // The stored folder trimmed, or "<base>/pdf/" when empty; with UsaSeparadorPathPDF,
    // completed by CompletarPathPDF. Always ends with a separator.
    QString PathPDF() const;
    // A value with a file extension gives its file name to NomeDocumento and keeps only its
    // folder; an empty folder leaves the stored one unchanged.
    void SetPathPDF(const QString &valor);
    const QString &NomeDocumento() const { return m_nomeDocumento; }
    // A name with a folder stores that folder as the PDF folder; ".pdf" is added to a name
    // without extension; an empty name leaves the stored one unchanged.
    void SetNomeDocumento(const QString &valor);
    int NumCopias() const { return m_numCopias; }
    void SetNumCopias(int valor); // negative values are refused

    bool UsaSeparadorPathPDF = false;
    QString Impressora;
    bool MostraSetup = false;
    bool MostraPreview = true;
    bool MostraStatus = true;   // the progress window while printing or exporting
    QString Logo;    // a file name, or the picture's data
    QString Sistema; // footer text: the program's name and version by default
    QString Usuario;
    QString Site;
    QString Email;
    double MargemInferior = 8.0;
    double MargemSuperior = 8.0;
    double MargemEsquerda = 6.0;
    double MargemDireita = 5.1;
    TCasasDecimais CasasDecimais;
    bool ExpandeLogoMarca = false;
    TExpandeLogoMarcaConfig ExpandeLogoMarcaConfig;
    bool AlterarEscalaPadrao = false;
    int NovaEscala = 96;
    // The PDF file(s) of the last export, CR LF between names.
    QString ArquivoPDF;

    // "," decimals and "." thousands.
    virtual QString FormatarQuantidade(double dValor, bool dForcarDecimais = false) const;
    virtual QString FormatarValorUnitario(double dValor) const;
    virtual QString FormatarAliquota(double dValor) const;

protected:
    // Completes the PDF folder when UsaSeparadorPathPDF is set; the identity here.
    virtual QString CompletarPathPDF(const QString &pasta) const { return pasta; }

private:
    QString m_pathPDF;
    QString m_nomeDocumento;
    int m_numCopias = 1;
};

// The text of the value in the mask (",0.00", "#,##0.000": the places after the point,
// grouping when the mask has a "," before it).
QString FormatarComMascaraRelatorio(double valor, const QString &mascara);
