#pragma once

#include "report/RelatorioModelo.h"

#include <QString>

#include <memory>

class TMDFe;
class TROZaZEDoDAMDFeClass;

// The texts a print layout shows, kept as fields of a one-row source so that no text of a
// document is read as a report expression.
class TTextosImpressao : public IFonteDados
{
public:
    int Linhas() const override { return 1; }
    bool TemCampo(const QString &campo) const override;
    QVariant Valor(int linha, const QString &campo) const override;
    QString Texto(int linha, const QString &campo) const override;
    // A new field holding the text; returns its name.
    QString Adiciona(const QString &texto);

private:
    QStringList m_textos;
};

// The DAMDFE of a manifest, A4 portrait: the issuer and identification on every page, the
// modal data, the documents per unloading municipality, the observations and marks on the
// first page. The manifest and the print settings are borrowed and must outlive the report.
std::unique_ptr<TRelatorio> CriaDAMDFeRetrato(const TMDFe &mdfe, const TROZaZEDoDAMDFeClass &damdfe);

// The title and keywords of the DAMDFE's PDF.
QString TituloPdfDAMDFe(const TMDFe &mdfe);
QString PalavrasChavePdfDAMDFe(const TMDFe &mdfe);

// The entries of one unloading municipality, in the print's order, as their lines: left and
// right column by running number.
QStringList LinhasDocumentosDAMDFe(const TMDFe &mdfe, int municipio);
