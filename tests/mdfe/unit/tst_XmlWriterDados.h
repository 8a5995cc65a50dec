#pragma once

#include "documento/ROZaZEDo.Classes.h"
#include "documento/ROZaZEDo.XmlWriter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// Manifests for the writer's tests, and reading its output back.

// The key of the base manifest: state 35, March 2024, CNPJ 12345678000195, series 1, number 123,
// tpEmis 1, code 45678.
inline const QString kChaveBase = QStringLiteral("35240312345678000195580010000001231000456781");

// A valid 44-digit key of another document (model 55 or 57 ...).
QString ChaveDocumento(int modelo, int numero);

// A 3.00 manifest with the groups every modal shares: ide, emit, one loading and one unloading
// municipality (with no documents), totals and placeholder signature values.
void PreencheBase(TMDFe &m, TModalMDFe modal);
// Full manifests of each modal, every group filled with values the schemas accept.
void PreencheRodoviario(TMDFe &m);   // own-cargo issuer: NF-e documents
void PreencheAereo(TMDFe &m);        // CT-e with partial delivery
void PreencheAquaviario(TMDFe &m);   // every 3.00 document kind of a carrier: CT-e and MDF-e
void PreencheFerroviario(TMDFe &m);
void PreencheProtocolo(TMDFe &m);

// The XPath (prefix "m" for the MDF-e namespace) over the text: the text of the first node,
// the number of nodes, or the local names of an element's children in order.
QString Texto(const QByteArray &xml, const QString &xpath);
int Conta(const QByteArray &xml, const QString &xpath);
QStringList Filhos(const QByteArray &xml, const QString &xpath);

// Fixes the clock's zone to -03:00 for every test and restores the setting after it.
class XmlWriterTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Generates and returns the serialised document.
    QByteArray Gera(TMDFeXmlWriter &writer);
    // The alerts holding the text.
    QStringList AlertasCom(const TMDFeXmlWriter &writer, const QString &trecho) const;

    TMDFe m_mdfe;
};
