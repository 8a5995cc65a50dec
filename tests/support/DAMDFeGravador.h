#pragma once

// Header only: the test support library does not link the MDF-e layer.

#include "Exception.h"
#include "servicos/ROZaZEDo.EventoMDFe.h"
#include "servicos/ROZaZEDo.Manifestos.h"
#include "servicos/ROZaZEDo.h"

#include <QString>
#include <QStringList>

#include <functional>

// A DAMDFE print component that prints nothing: it records each call ("DAMDFe <key>",
// "EVENTO <event id>", with " PDF" after the kind for the PDF forms) and, while Falhar holds
// a text, throws Exception(Falhar) instead. AoImprimir, when set, runs with each recorded call as a
// preview's exec would: while it is on screen.
class TDAMDFeGravador : public TROZaZEDoDAMDFeClass
{
public:
    void ImprimirDAMDFe(TMDFe *mdfe = nullptr) override { Registrar(QStringLiteral("DAMDFe ") + Chave(mdfe)); }
    void ImprimirDAMDFePDF(TMDFe *mdfe = nullptr) override { Registrar(QStringLiteral("DAMDFe PDF ") + Chave(mdfe)); }
    void ImprimirDAMDFePDF(QIODevice &, TMDFe *mdfe = nullptr) override
    {
        Registrar(QStringLiteral("DAMDFe PDF ") + Chave(mdfe));
    }
    void ImprimirEVENTO(TMDFe * = nullptr) override { Registrar(QStringLiteral("EVENTO ") + Evento()); }
    void ImprimirEVENTOPDF(TMDFe * = nullptr) override { Registrar(QStringLiteral("EVENTO PDF ") + Evento()); }

    QStringList Chamadas;
    QString Falhar;
    std::function<void(const QString &chamada)> AoImprimir;

private:
    void Registrar(const QString &chamada)
    {
        if (!Falhar.isEmpty())
            throw Exception(Falhar);
        Chamadas << chamada;
        if (AoImprimir)
            AoImprimir(chamada);
    }
    // The key of the document, else of the component's only manifest.
    QString Chave(TMDFe *mdfe) const
    {
        if (mdfe)
            return mdfe->infMDFe.Id.mid(4);
        if (ROZaZEDo() && ROZaZEDo()->Manifestos().Count() == 1)
            return ROZaZEDo()->Manifestos().Items(0).NumID();
        return QStringLiteral("?");
    }
    QString Evento() const
    {
        if (!ROZaZEDo() || ROZaZEDo()->EventoMDFe().Evento().Count() == 0)
            return QStringLiteral("?");
        return ROZaZEDo()->EventoMDFe().Evento().GetItem(0).InfEvento.Id;
    }
};
