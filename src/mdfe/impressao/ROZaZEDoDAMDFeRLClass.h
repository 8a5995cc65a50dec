#pragma once

#include "servicos/ROZaZEDo.h"

#include <QString>

#include <memory>
#include <vector>

class TRelatorio;
class TStatusRelatorio;
struct TListaExibicao;

// The DAMDFE and event prints on the report layer: paper and preview go through the output
// policy of the reports (printer by name, copies; duplex stays off), PDF through its writer.
class TROZaZEDoDAMDFeRL : public TROZaZEDoDAMDFeClass
{
public:
    // Every manifest of the list (or the one given) as one job, each numbering its pages
    // from 1. Nothing without manifests.
    void ImprimirDAMDFe(TMDFe *mdfe = nullptr) override;
    // A file per manifest; ArquivoPDF ends as the last one written. Throws "Erro ao gerar
    // PDF. ..." when the file or its folder cannot be written.
    void ImprimirDAMDFePDF(TMDFe *mdfe = nullptr) override;
    // The stream is emptied before each manifest, so it ends holding the last one. A stream
    // that is not open is opened for writing.
    void ImprimirDAMDFePDF(QIODevice &stream, TMDFe *mdfe = nullptr) override;
    // One job per event, with the manifest given, else the one of the event's key (or none).
    void ImprimirEVENTO(TMDFe *mdfe = nullptr) override;
    // A file per event, their names joined by CR LF in ArquivoPDF.
    void ImprimirEVENTOPDF(TMDFe *mdfe = nullptr) override;
    // The events chosen as the print component's rules say, as one PDF into the stream (as it
    // stands): several events make one document of several pages.
    void ImprimirEVENTOPDF(QIODevice &stream, TMDFe *mdfe = nullptr) override;

private:
    std::vector<TMDFe *> Manifestos(TMDFe *mdfe) const;
    TMDFe *ManifestoDoEvento(int evento, bool porDigitos) const;
    // Preview (the progress window closed first) or print.
    void Saida(const TListaExibicao &lista, TStatusRelatorio &status) const;
    // The folder and name of a PDF: NomeDocumento when set, else the default name.
    QString ArquivoPdf(const QString &nomePadrao) const;
};

// Empties a stream before a new PDF is written into it (opening it when closed).
void EsvaziaStreamDAMDFe(QIODevice &stream);
