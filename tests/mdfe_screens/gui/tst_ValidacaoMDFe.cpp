/*
 * Tests the window that shows the validation result of an MDF-e before transmission, the window
 * for the closing data and the period dates of the MDF-e list. The validation window receives
 * lists of errors and warnings through CarregarResultado, which decide its heading, colours,
 * default button and visible boxes. Several tests grab the lists as images and count pixels near a
 * colour, because a row's height alone does not prove that its text was drawn. These tests show
 * the window before measuring, so that the rows have their final layout. The last groups check
 * what the buttons return and the dates computed from a given day.
 */
#include "RespondedorTeste.h"

#include "UValidacaoMDFe.h"
#include "documento/ROZaZEDo.SerieEmitente.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {
TEST(ValidacaoMDFe, CabecalhoPelosErrosEAvisos)
{
    struct Caso
    {
        QStringList erros;
        QStringList avisos;
        QString icone;
        QString resumo;
        QColor cor;
        QString botao;
        bool caixaErros;
        bool caixaAvisos;
    };
    const QStringList doisErros{u"Placa não informada"_s, u"Sem condutor"_s};
    const QStringList umAviso{u"Sem seguro"_s};
    // Errors take precedence over warnings in the icon, summary, colour and button text: the first
    // two cases differ only in whether the warnings box is visible. Warnings count only when there
    // are no errors.
    const Caso casos[] = {
        {doisErros, umAviso, u"✕"_s, u"2 erro(s) bloqueando a transmissão"_s, TFValidacaoMDFe::CorErro,
         u"Transmitir mesmo com erros"_s, true, true},
        {doisErros, {}, u"✕"_s, u"2 erro(s) bloqueando a transmissão"_s, TFValidacaoMDFe::CorErro,
         u"Transmitir mesmo com erros"_s, true, false},
        {{}, umAviso, u"⚠"_s, u"OK com 1 aviso(s) - revise antes de transmitir"_s, TFValidacaoMDFe::CorAviso,
         u"Transmitir mesmo assim"_s, false, true},
        {{}, {}, u"✓"_s, u"Tudo OK - MDF-e pronto para transmissão"_s, TFValidacaoMDFe::CorOk, u"Transmitir"_s, false,
         false},
    };
    // One window serves all the cases, so whatever an earlier result left behind would show up in
    // a later one.
    TFValidacaoMDFe tela;
    EXPECT_EQ(tela.windowTitle(), u"Validação do MDF-e"_s);
    EXPECT_EQ(tela.size(), QSize(760, 520));
    for (const Caso &c : casos) {
        // Loaded again over a previous result: nothing of it stays.
        tela.CarregarResultado(&c.erros, &c.avisos);
        EXPECT_EQ(tela.lblIcone->text(), c.icone);
        EXPECT_EQ(tela.lblStatus->text(), c.resumo);
        EXPECT_EQ(tela.lblStatus->palette().color(QPalette::WindowText), c.cor);
        EXPECT_EQ(tela.lblIcone->palette().color(QPalette::WindowText), c.cor);
        EXPECT_EQ(tela.btnTransmitir->text(), c.botao);
        // Errors do not disable the button; the question asked on the click holds the user back
        // instead.
        EXPECT_TRUE(tela.btnTransmitir->isEnabled());
        // With an error, Enter corrects.
        EXPECT_EQ(tela.btnCancelar->isDefault(), c.caixaErros);
        EXPECT_EQ(tela.btnTransmitir->isDefault(), !c.caixaErros);
        // isHidden is used because the window has not been shown: isVisible would be false for
        // both boxes whatever their own state.
        EXPECT_EQ(!tela.pnlErrosBox->isHidden(), c.caixaErros) << c.resumo.toStdString();
        EXPECT_EQ(!tela.pnlAvisosBox->isHidden(), c.caixaAvisos) << c.resumo.toStdString();
        EXPECT_EQ(tela.lbErros->count(), c.erros.size());
        EXPECT_EQ(tela.lbAvisos->count(), c.avisos.size());
    }
    // Absent lists read as empty.
    tela.CarregarResultado(nullptr, nullptr);
    EXPECT_EQ(tela.lblIcone->text(), u"✓"_s);
}

// Counts the item's pixels near a colour within the columns [x0, x1).
int PixelsDaCor(const QImage &imagem, const QRect &item, int x0, int x1, const QColor &cor)
{
    int n = 0;
    // The rows are limited to the image, so an item partly outside the view is counted only where
    // it was drawn; the right edge is limited in the same way. x0 and x1 count from the item's
    // left edge.
    for (int y = std::max(item.top(), 0); y <= std::min(item.bottom(), imagem.height() - 1); ++y)
        for (int x = item.left() + x0; x < std::min(item.left() + x1, imagem.width()); ++x) {
            const QColor c = imagem.pixelColor(x, y);
            // Each channel may differ by up to 39, which takes in the blended edges of antialiased
            // glyphs; at 40 the pixel no longer counts.
            n += std::abs(c.red() - cor.red()) < 40 && std::abs(c.green() - cor.green()) < 40
                && std::abs(c.blue() - cor.blue()) < 40;
        }
    return n;
}

TEST(ValidacaoMDFe, FonteTemOsSimbolosEItensTem36Pixels)
{
    TFValidacaoMDFe tela;
    EXPECT_EQ(QFontInfo(tela.lblIcone->font()).family(), u"DejaVu Sans"_s);
    const QFontMetrics metricas(tela.lblIcone->font());
    // The symbols are tested one by one as UCS-4 code points, so a font without one of them fails
    // here instead of drawing a substitute.
    for (const char32_t simbolo : {U'✕', U'⚠', U'✓'})
        EXPECT_TRUE(metricas.inFontUcs4(simbolo)) << int(simbolo);
    const QStringList curto{u"Sem seguro"_s};
    tela.CarregarResultado(&curto, &curto);
    tela.show();
    // Short findings of one line get the minimum height of 36 pixels in both lists.
    EXPECT_EQ(tela.lbErros->visualItemRect(tela.lbErros->item(0)).height(), 36);
    EXPECT_EQ(tela.lbAvisos->visualItemRect(tela.lbAvisos->item(0)).height(), 36);
}

// Every finding is read whole, however many lines it wraps to (the series refusals run to three):
// laid out on the screen's real size, each row is as high as its text wrapped at the row's width
// needs, rows do not overlap, and the text's last line is drawn inside its row.
TEST(ValidacaoMDFe, CadaAchadoInteiro)
{
    // Long and short findings are mixed, so that a row with the wrong height would disturb its
    // neighbours. The last one also contains an ampersand, and its 20 repeated phrases force
    // several lines.
    const QStringList erros{
        RecusaSerieDoEmitente(u"529.982.247-25"_s, u"58"_s, 1),
        u"Placa não informada"_s,
        RecusaSerieDoEmitente(u"11.222.333/0001-81"_s, u"58"_s, 925),
        u"Peso & volume: "_s + QStringList(20, u"informação extensa"_s).join(u' '),
    };
    const QStringList avisos{erros.at(0), u"Sem seguro"_s};
    TFValidacaoMDFe tela;
    tela.CarregarResultado(&erros, &avisos);
    tela.show();
    for (QListWidget *lista : {tela.lbErros, tela.lbAvisos}) {
        const QFontMetrics metricas(lista->font());
        QRect anterior;
        for (int i = 0; i < lista->count(); ++i) {
            SCOPED_TRACE(lista->objectName().toStdString() + std::to_string(i));
            // visualItemRect is relative to the viewport, so the row is brought into view before
            // it is measured and grabbed.
            lista->scrollToItem(lista->item(i));
            const QRect item = lista->visualItemRect(lista->item(i));
            // The text is drawn in the row less 36 pixels, 30 on the left and 6 on the right. The
            // height of 100000 only keeps the rectangle from limiting the wrapped text.
            const QRect texto = metricas.boundingRect(QRect(0, 0, item.width() - 36, 100000),
                                                      Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                                      lista->item(i)->text());
            // The series refusals are the findings that start this way; they must reach three
            // lines, or the test would not cover the long case.
            if (lista->item(i)->text().startsWith(u"O emitente"_s)) {
                EXPECT_GE(texto.height(), 3 * metricas.lineSpacing());
            }
            EXPECT_GE(item.height(), std::max(36, 4 + texto.height()));
            EXPECT_LE(item.width(), lista->viewport()->width());
            if (i > 0) {
                // Both rectangles are taken again at the same scroll position, because the list
                // may have scrolled since the previous turn. Only the height is used from
                // anterior, as scrolling does not change it.
                EXPECT_GE(lista->visualItemRect(lista->item(i)).top() - lista->visualItemRect(lista->item(i - 1)).top(),
                          anterior.height());
            }
            anterior = item;
            // The last line of the text is drawn, inside the row and inside the view.
            ASSERT_LE(item.bottom(), lista->viewport()->height()) << "a linha não cabe na lista";
            const QImage imagem = lista->viewport()->grab().toImage();
            // The band of the last line ends where the text ends: 4 pixels of margin plus the text
            // height, less one line to find its top.
            const QRect ultimaLinha(item.left(), item.top() + 4 + texto.height() - metricas.lineSpacing(), item.width(),
                                    metricas.lineSpacing());
            EXPECT_GT(PixelsDaCor(imagem, ultimaLinha, 30, item.width() - 6, lista->palette().color(QPalette::Text)),
                      0);
        }
    }
}

// A finding that wraps to three lines at the width its text is drawn in (the row less 30 pixels
// left and 6 right) and to two at the row's whole width: its row holds the three lines below the
// 4-pixel top margin, and the third line is drawn inside the row.
TEST(ValidacaoMDFe, TresLinhasNaLarguraDoTexto)
{
    TFValidacaoMDFe tela;
    const QStringList curto{u"Placa não informada"_s};
    // A short finding is loaded first only to learn the row's width, from which the test text is
    // then built.
    tela.CarregarResultado(&curto, nullptr);
    tela.show();
    QListWidget *lista = tela.lbErros;
    const QFontMetrics metricas(lista->font());
    constexpr int formato = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    const auto altura = [&](const QString &texto, int largura) {
        return metricas.boundingRect(QRect(0, 0, largura, 100000), formato, texto).height();
    };
    // The height of the wrapped text may not be an exact multiple of the line spacing, so the
    // quotient is rounded to the nearest whole number of lines.
    const auto linhas = [&](const QString &texto, int largura) {
        return qRound(double(altura(texto, largura)) / metricas.lineSpacing());
    };
    const int largura = lista->visualItemRect(lista->item(0)).width() - 36;
    // Short words until the text needs a third line where it is drawn.
    QString texto = u"Achado"_s;
    // Adding one short word at a time stops at the first text with three lines, so the third one
    // is barely started and a slightly wrong width would lose it.
    while (linhas(texto, largura) < 3)
        texto += u" ab"_s;
    // Measured at the whole row width the same text must take two lines; otherwise a row sized by
    // the wrong width would pass unnoticed.
    ASSERT_EQ(linhas(texto, largura + 36), 2) << texto.toStdString();

    const QStringList erros{texto, u"Sem condutor"_s};
    tela.CarregarResultado(&erros, nullptr);
    const QRect item = lista->visualItemRect(lista->item(0));
    // The text was built for the width measured earlier; if the new content had changed it, for
    // example through a scroll bar, the line counts would no longer hold.
    ASSERT_EQ(item.width() - 36, largura);
    EXPECT_GE(item.height(), 4 + altura(texto, largura));
    // The third line starts after the 4-pixel margin and two line spacings; with a spacing of 17
    // that is 38 pixels below the top, already outside a row of 36.
    const QRect terceiraLinha(item.left(), item.top() + 4 + 2 * metricas.lineSpacing(), item.width(),
                              metricas.height());
    ASSERT_LE(terceiraLinha.bottom(), item.bottom()) << "a terceira linha fica fora da linha da lista";
    const QImage imagem = lista->viewport()->grab().toImage();
    EXPECT_GT(PixelsDaCor(imagem, terceiraLinha, 30, item.width() - 6, lista->palette().color(QPalette::Text)), 0);
}

TEST(ValidacaoMDFe, ItensDesenhadosComMarcaFundoETextoQuebrado)
{
    TFValidacaoMDFe tela;
    const QString longo = u"Peso & volume: "_s + QStringList(30, u"informação extensa"_s).join(u' ');
    const QStringList erros{u"Placa não informada"_s, longo};
    const QStringList avisos{u"Sem seguro"_s};
    tela.CarregarResultado(&erros, &avisos);
    tela.show();
    struct Caso
    {
        QListWidget *lista;
        int linha;
        bool selecionado;
        QColor marca;
        QColor outraMarca;
    };
    // Both lists are covered, selected and not, with the other list's marker colour as the one
    // that must not appear.
    const Caso casos[] = {
        {tela.lbErros, 0, false, TFValidacaoMDFe::CorErro, TFValidacaoMDFe::CorAviso},
        {tela.lbErros, 1, true, TFValidacaoMDFe::CorErro, TFValidacaoMDFe::CorAviso},
        {tela.lbAvisos, 0, true, TFValidacaoMDFe::CorAviso, TFValidacaoMDFe::CorErro},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.lista->objectName().toStdString() + std::to_string(c.linha));
        // A selection left by the previous case would change the background of the row being
        // checked.
        c.lista->clearSelection();
        if (c.selecionado)
            c.lista->item(c.linha)->setSelected(true);
        const QImage imagem = c.lista->viewport()->grab().toImage();
        const QRect item = c.lista->visualItemRect(c.lista->item(c.linha));
        if (c.linha == 0) {
            EXPECT_EQ(item.height(), 36);
        }
        const QColor fundo = c.selecionado ? TFValidacaoMDFe::CorSelecao : c.lista->palette().color(QPalette::Base);
        // This point is clear of marker and text, which start 4 pixels below the top and end 6
        // before the right edge, so it shows the plain background.
        EXPECT_EQ(imagem.pixelColor(item.right() - 2, item.top() + 1), fundo);
        // The marker in its colour left of the text, never in the other kind's colour.
        EXPECT_GT(PixelsDaCor(imagem, item, 8, 30, c.marca), 0);
        // These columns bound the drawing: the marker colour is found between 8 and 30 and not
        // from 30 on, where the text begins.
        EXPECT_EQ(PixelsDaCor(imagem, item, 0, item.width(), c.outraMarca), 0);
        EXPECT_EQ(PixelsDaCor(imagem, item, 30, item.width(), c.marca), 0);
        // The text in the window-text colour, right of the marker only.
        const QColor texto = c.lista->palette().color(QPalette::Text);
        EXPECT_GT(PixelsDaCor(imagem, item, 30, item.width() - 6, texto), 0);
        EXPECT_EQ(PixelsDaCor(imagem, item, 0, 8, texto), 0);
    }
    // The long finding wraps onto a second line inside its item.
    const QImage imagem = tela.lbErros->viewport()->grab().toImage();
    const QRect item = tela.lbErros->visualItemRect(tela.lbErros->item(1));
    // The strip between the end of the first line and pixel 36 of the row. With a font height of
    // 17 it starts at 21 and is 15 high, enough to catch the upper part of the second line.
    const QRect segundaLinha(item.left(), item.top() + 4 + QFontMetrics(tela.lbErros->font()).height(), item.width(),
                             36 - 4 - QFontMetrics(tela.lbErros->font()).height());
    EXPECT_GT(PixelsDaCor(imagem, segundaLinha, 30, item.width() - 6, tela.lbErros->palette().color(QPalette::Text)),
              0);
}

TEST(ValidacaoMDFe, ComErrosTransmitirPedeOSimSemErrosNao)
{
    const QStringList erros{u"Placa não informada"_s};
    const QStringList avisos{u"Sem seguro"_s};
    {
        RespondedorTeste respondedor;
        // The first click on Transmitir is answered Não and the second Sim, in that order.
        respondedor.Responde({false, true});
        TFValidacaoMDFe tela;
        tela.CarregarResultado(&erros, &avisos);
        tela.show();
        tela.btnTransmitir->click();
        // After Não the window stays open, so the user can still correct the errors or try again.
        EXPECT_TRUE(tela.isVisible());
        ASSERT_EQ(respondedor.Alertas().size(), 1);
        EXPECT_EQ(respondedor.Alertas().first().texto,
                  u"Existem 1 erro(s) detectados. A SEFAZ provavelmente vai REJEITAR a transmissão.\r\n\r\n"
                  u"Tem certeza que deseja tentar transmitir mesmo assim?"_s);
        EXPECT_EQ(respondedor.Alertas().first().tipo, TTipoAlerta::TANaoSim) << "Enter answers Não";
        tela.btnTransmitir->click();
        // Only the Sim closes the window, with Accepted as the result that its caller reads.
        EXPECT_FALSE(tela.isVisible());
        EXPECT_EQ(tela.result(), QDialog::Accepted);
    }
    {
        RespondedorTeste respondedor;
        // Warnings alone do not raise the question: no answer is queued and the click accepts at
        // once.
        TFValidacaoMDFe tela;
        tela.CarregarResultado(nullptr, &avisos);
        tela.show();
        tela.btnTransmitir->click();
        EXPECT_TRUE(respondedor.Alertas().isEmpty());
        EXPECT_EQ(tela.result(), QDialog::Accepted);
    }
    {
        TFValidacaoMDFe tela;
        tela.CarregarResultado(&erros, nullptr);
        tela.show();
        // Cancelar closes without asking, even with errors present, and gives Rejected.
        tela.btnCancelar->click();
        EXPECT_FALSE(tela.isVisible());
        EXPECT_EQ(tela.result(), QDialog::Rejected);
    }
}

TEST(DadosEncerramento, ConfirmarECancelarFechamComOResultado)
{
    // A new window for each button, since the first click already closes it and sets its result.
    for (const bool confirma : {true, false}) {
        TFDadosEncerramento tela;
        EXPECT_EQ(tela.windowTitle(), u"Dados Encerramento"_s);
        tela.show();
        tela.edtData->setText(u"14/12/2026 03:04:05"_s);
        // The date and time must stay in the edit exactly as given, seconds included.
        EXPECT_EQ(tela.edtData->text(), u"14/12/2026 03:04:05"_s);
        (confirma ? tela.BtnConfirmar() : tela.BtnCancelar())->click();
        EXPECT_FALSE(tela.isVisible());
        EXPECT_EQ(tela.result(), confirma ? QDialog::Accepted : QDialog::Rejected);
    }
}
} // namespace

#include "UListaMDFe.h"

namespace {
TEST(ListaMDFePeriodo, DatasDeCadaItem)
{
    struct Caso
    {
        int item;
        QDate hoje;
        QDate inicio;
        QDate fim;
    };
    // Item 0 is the current month, 1 the previous month, 2 the current year and 3 the previous
    // year, whole periods from the first day to the last. From 31 March 2026 item 1 gives 1 to 28
    // February; from January it goes back to December of the year before, and in 2024 February
    // ends on the 29th.
    const Caso casos[] = {
        {0, QDate(2026, 2, 15), QDate(2026, 2, 1), QDate(2026, 2, 28)},
        {1, QDate(2026, 3, 31), QDate(2026, 2, 1), QDate(2026, 2, 28)},
        {1, QDate(2026, 1, 10), QDate(2025, 12, 1), QDate(2025, 12, 31)},
        {1, QDate(2024, 3, 1), QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {2, QDate(2026, 7, 4), QDate(2026, 1, 1), QDate(2026, 12, 31)},
        {3, QDate(2026, 7, 4), QDate(2025, 1, 1), QDate(2025, 12, 31)},
    };
    for (const Caso &c : casos) {
        // The day is passed in instead of being read from the clock, so the expected dates hold
        // whenever the test runs.
        const auto [inicio, fim] = TFListaMDFe::DatasPeriodo(c.item, c.hoje);
        EXPECT_EQ(inicio, c.inicio) << c.item << ' ' << c.hoje.toString().toStdString();
        EXPECT_EQ(fim, c.fim) << c.item << ' ' << c.hoje.toString().toStdString();
    }
}
} // namespace
