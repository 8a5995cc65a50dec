/*
 * Tests the document filter panel by itself, without a database. The tests set its state through
 * `SetPorData`, `SetDatas`, `SemanaAtual` or the widgets, then read the dates, the visible group
 * or the condition built by `TextoFiltro`. The panel only produces text and the `Filtrar` signal;
 * running the query is left to whoever listens.
 */
#include "uFiltroDocumentosMDFe.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
struct SemanaCaso
{
    QDate hoje;
    QDate segunda;
    QDate domingo;
};

TEST(FiltroDocumentosMDFe, SemanaAtualVaiDeSegundaADomingo)
{
    const SemanaCaso casos[] = {
        {QDate(2026, 12, 14), QDate(2026, 12, 14), QDate(2026, 12, 20)}, // Monday
        {QDate(2026, 12, 20), QDate(2026, 12, 14), QDate(2026, 12, 20)}, // Sunday
        {QDate(2026, 12, 17), QDate(2026, 12, 14), QDate(2026, 12, 20)}, // Thursday
        {QDate(2026, 12, 31), QDate(2026, 12, 28), QDate(2027, 1, 3)},   // across the year
    };
    TPainelFiltroDocumentos painel(u" Filtro Por Número CT-e "_s, u"Número CT-e"_s);
    // The panel has to be shown, because `isVisible` is false for the child of a hidden window
    // whichever group is active.
    painel.show();
    for (const SemanaCaso &c : casos) {
        SCOPED_TRACE(c.hoje.toString(Qt::ISODate).toStdString());
        // The panel is put in number mode first, so `SemanaAtual` must switch it back to dates
        // itself.
        painel.SetPorData(false);
        painel.SemanaAtual(c.hoje);
        EXPECT_TRUE(painel.PorData());
        EXPECT_EQ(painel.DataInicial(), c.segunda);
        EXPECT_EQ(painel.DataFinal(), c.domingo);
        EXPECT_TRUE(painel.GBFiltroData->isVisible());
        EXPECT_FALSE(painel.GBFiltroNumero->isVisible());
    }
}

TEST(FiltroDocumentosMDFe, TextoFiltroPorDataEPorNumero)
{
    TPainelFiltroDocumentos painel(u" Filtro Por Número NF "_s, u"Número NF-e"_s);
    painel.SetDatas(QDate(2026, 2, 1), QDate(2026, 2, 28));
    // The last argument decides how the range ends. With false the end day is compared as it is;
    // with true the limit is the next day, exclusive, so 28/02/2026 becomes `< '01/03/2026'` and a
    // row of the 28th at 15:00 is still included.
    EXPECT_EQ(painel.TextoFiltro(u"dataemissao"_s, u"numero"_s, false),
              u" dataemissao >= '01/02/2026' and dataemissao <= '28/02/2026'"_s);
    // The whole end day, across the month's end.
    EXPECT_EQ(painel.TextoFiltro(u"dataemissao"_s, u"numero"_s, true),
              u" dataemissao >= '01/02/2026' and dataemissao < '01/03/2026'"_s);

    painel.SetPorData(false);
    // A blank side drops its half of the condition, two blank sides give an empty text, and " 7 "
    // is trimmed to 7.
    struct
    {
        QString inicial, final_, texto;
    } const casos[] = {
        {u"10"_s, u"25"_s, u" numero >= '10' and numero <= '25'"_s},
        {u" 7 "_s, u""_s, u" numero >= '7'"_s},
        {u""_s, u"9"_s, u" numero <= '9'"_s},
        {u""_s, u""_s, u""_s},
        {u"1'2"_s, u"3"_s, u" numero >= '1''2' and numero <= '3'"_s}, // quotes doubled
    };
    for (const auto &c : casos) {
        // `setText` does not pass through the filter that typing does, which is how a quote gets
        // into an edit that accepts only digits from the keyboard.
        painel.edtNumeroInicial->setText(c.inicial);
        painel.edtNumeroFinal->setText(c.final_);
        EXPECT_EQ(painel.TextoFiltro(u"dataemissao"_s, u"numero"_s, true), c.texto) << c.inicial.toStdString();
    }
}

TEST(FiltroDocumentosMDFe, NumerosSoAceitamDigitos)
{
    TPainelFiltroDocumentos painel(u" Filtro Por Número CT-e "_s, u"Número CT-e"_s);
    painel.show();
    painel.SetPorData(false);
    QTest::keyClicks(painel.edtNumeroInicial, u"1a2-3 "_s);
    EXPECT_EQ(painel.edtNumeroInicial->text(), u"123"_s);
}

TEST(FiltroDocumentosMDFe, TipoFiltroMostraUmGrupoEBotoesFiltram)
{
    TPainelFiltroDocumentos painel(u" Filtro Por Número CT-e "_s, u"Número CT-e"_s);
    painel.show();
    auto *tipo = painel.findChild<QGroupBox *>(u"RGTipoFiltro"_s);
    ASSERT_NE(tipo, nullptr);
    EXPECT_EQ(painel.GBFiltroNumero->title(), u" Filtro Por Número CT-e "_s);
    EXPECT_EQ(painel.rbNumero->text(), u"Número CT-e"_s);

    QTest::mouseClick(painel.rbNumero, Qt::LeftButton);
    EXPECT_FALSE(painel.PorData());
    EXPECT_FALSE(painel.GBFiltroData->isVisible());
    EXPECT_TRUE(painel.GBFiltroNumero->isVisible());
    QTest::mouseClick(painel.rbData, Qt::LeftButton);
    EXPECT_TRUE(painel.PorData());
    EXPECT_TRUE(painel.GBFiltroData->isVisible());
    EXPECT_FALSE(painel.GBFiltroNumero->isVisible());

    // Both buttons emit the same signal, one click each, so the listener learns which filter
    // applies from the panel's state.
    QSignalSpy filtrar(&painel, &TPainelFiltroDocumentos::Filtrar);
    painel.btnFiltroData->click();
    painel.SetPorData(false);
    painel.btnFiltroNumero->click();
    EXPECT_EQ(filtrar.count(), 2);
}
} // namespace
