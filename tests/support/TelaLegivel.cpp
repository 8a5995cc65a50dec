/*
 * Measures a live window by its widgets' geometry, fonts and style and reports each finding as a
 * line of text, so an empty list means nothing was found. Verifica judges the controls visible at
 * that moment; ProblemasDeLeitura calls it for the window as it stands and again after turning to
 * each visible tab, letting pending events run first so that sizes are settled. Pages turned this
 * way are not turned back. ForaDaTela works in screen coordinates, ColunasCortadas asks the model
 * and the header, and RodaDoMouse sends a control an event.
 */
#include "TelaLegivel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace {
// Names a control in the reports by class and object name; a button without an object name is told
// by its caption, as in QPushButton "Salvar".
QString NomeControle(const QWidget &w)
{
    QString nome = w.objectName();
    if (nome.isEmpty())
        if (const auto *b = qobject_cast<const QAbstractButton *>(&w))
            nome = u'"' + b->text() + u'"';
    return u"%1 %2"_s.arg(QString::fromLatin1(w.metaObject()->className()), nome);
}

// The line edit inside a combo box or a spin box is judged through its owner.
bool ParteDeOutro(const QWidget &w)
{
    // The walk starts at the parent, so a combo box is not taken for a part of itself.
    for (const QWidget *p = w.parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p)
            || qobject_cast<const QAbstractItemView *>(p) || qobject_cast<const QTabBar *>(p))
            return true;
    return false;
}

// Inside a scroll area a control may lie outside the window until scrolled to.
bool RolaNumaArea(const QWidget &w)
{
    for (const QWidget *p = w.parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QScrollArea *>(p))
            return true;
    return false;
}

bool Controle(const QWidget &w)
{
    // Must come before the casts: the line edit inside a combo box is a QLineEdit too and would be
    // judged a second time.
    if (ParteDeOutro(w))
        return false;
    return qobject_cast<const QLineEdit *>(&w) || qobject_cast<const QComboBox *>(&w)
        || qobject_cast<const QAbstractSpinBox *>(&w) || qobject_cast<const QAbstractButton *>(&w);
}

QString SemAtalho(QString texto)
{
    // A doubled && stands for a literal ampersand, so it is parked as \x01 while the single
    // mnemonic marks are removed: "Abrir && &Sair" becomes "Abrir & Sair". Removing first would
    // lose both.
    return texto.replace(u"&&"_s, u"\x01"_s).remove(u'&').replace(u'\x01', u'&');
}

// The room a button's caption has, by the style's own measure.
int LarguraDoTexto(const QAbstractButton &b)
{
    const int texto = b.fontMetrics().horizontalAdvance(SemAtalho(b.text()));
    // A check box or radio button draws its indicator and a gap beside the caption, so both are
    // added to the text's width.
    if (qobject_cast<const QCheckBox *>(&b) || qobject_cast<const QRadioButton *>(&b)) {
        const QStyle::PixelMetric indicador =
            qobject_cast<const QCheckBox *>(&b) ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth;
        return texto + b.style()->pixelMetric(indicador, nullptr, &b)
            + b.style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &b);
    }
    QStyleOptionButton opcao;
    opcao.initFrom(&b);
    // The smaller of two measures counts, so a style with a wide minimum does not condemn a
    // compact button: with a 40 px caption, a 4 px margin and a style answering 75 px, only 48 px
    // are asked for.
    const QSize necessario =
        b.style()->sizeFromContents(QStyle::CT_PushButton, &opcao, QSize(texto, b.fontMetrics().height()), &b);
    // The style's frame margins, not its preferred minimum width.
    return std::min(necessario.width(), texto + 2 * b.style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &b));
}

// Sees only what is shown now, so the caller turns the page and lets events run beforehand.
// Findings are appended without a page name, which the caller adds.
void Verifica(QWidget &janela, QStringList &problemas)
{
    QList<QWidget *> controles;
    // The search goes through all levels of children; isVisible leaves out controls on tab pages
    // that are not current.
    for (QWidget *w : janela.findChildren<QWidget *>())
        if (w->isVisible() && Controle(*w))
            controles.append(w);
    const QRect area = janela.rect();
    // Positions are mapped to the window because controls with different parents have different
    // origins and could not be compared otherwise.
    const auto retangulo = [&janela](const QWidget *w) { return QRect(w->mapTo(&janela, QPoint(0, 0)), w->size()); };
    for (qsizetype i = 0; i < controles.size(); ++i) {
        QWidget *w = controles.at(i);
        const QString nome = NomeControle(*w);
        const int linha = w->fontMetrics().height();
        if (w->height() < linha)
            problemas << u"%1: %2 px de altura para uma linha de %3 px"_s.arg(nome).arg(w->height()).arg(linha);
        const auto *b = qobject_cast<const QAbstractButton *>(w);
        // Tool buttons are spared the width test, since they may show just an icon while still
        // having a text.
        if (b && !b->text().isEmpty() && !qobject_cast<const QToolButton *>(b)) {
            const int precisa = LarguraDoTexto(*b);
            if (b->width() < precisa)
                problemas
                    << u"%1: %2 px de largura para o texto, que pede %3 px"_s.arg(nome).arg(b->width()).arg(precisa);
        }
        // With a mask, displayText includes the separators and the blanks still to be filled, so
        // even an empty field is measured at its mask's length.
        if (const auto *e = qobject_cast<const QLineEdit *>(w); e && !e->inputMask().isEmpty()) {
            const int precisa = e->fontMetrics().horizontalAdvance(e->displayText());
            if (e->width() < precisa)
                problemas
                    << u"%1: %2 px de largura para a máscara, que pede %3 px"_s.arg(nome).arg(e->width()).arg(precisa);
        }
        // The text measured is that of the current value, with any prefix and suffix, not that of
        // the widest value in the range.
        if (const auto *s = qobject_cast<const QAbstractSpinBox *>(w)) {
            const int precisa = s->fontMetrics().horizontalAdvance(s->text());
            if (s->width() < precisa)
                problemas << u"%1: %2 px de largura para \"%3\""_s.arg(nome).arg(s->width()).arg(s->text());
        }
        // Being in a scroll area excuses a control from this test alone; it still takes part in
        // the overlap test below.
        const QRect r = retangulo(w);
        if (!area.contains(r) && !RolaNumaArea(*w))
            problemas << u"%1: fora da janela"_s.arg(nome);
        // Starting at i + 1 compares each pair once, so an overlap is not reported again with the
        // names swapped.
        for (qsizetype j = i + 1; j < controles.size(); ++j) {
            QWidget *outro = controles.at(j);
            // A control nested in another lies over it by construction.
            if (outro->isAncestorOf(w) || w->isAncestorOf(outro))
                continue;
            // Touching is not overlapping: a control at x 0 with width 100 ends at pixel 99, so a
            // neighbour starting at 100 passes.
            if (r.intersects(retangulo(outro)))
                problemas << u"%1 sobre %2"_s.arg(nome, NomeControle(*outro));
        }
    }
}

QTabWidget *PaginaDe(QWidget *w, int &indice)
{
    for (QWidget *filho = w, *pai = w->parentWidget(); pai; filho = pai, pai = pai->parentWidget()) {
        if (auto *abas = qobject_cast<QTabWidget *>(pai)) {
            indice = abas->indexOf(filho);
            if (indice >= 0)
                return abas;
        }
    }
    return nullptr;
}

// Shows the pages that hold the tab widget, outermost first.
void MostraAbas(QWidget *abas)
{
    int indice = -1;
    if (QTabWidget *pai = PaginaDe(abas, indice)) {
        MostraAbas(pai);
        pai->setCurrentIndex(indice);
    }
}
} // namespace

QStringList ProblemasDeLeitura(QWidget &janela)
{
    QStringList problemas;
    // Layout changes still waiting in the event queue would otherwise leave old sizes to be
    // measured.
    QApplication::processEvents();
    Verifica(janela, problemas);
    for (QTabWidget *abas : janela.findChildren<QTabWidget *>()) {
        MostraAbas(abas);
        for (int i = 0; i < abas->count(); ++i) {
            // The user cannot open a hidden tab, so its page is not judged.
            if (!abas->isTabVisible(i))
                continue;
            abas->setCurrentIndex(i);
            QApplication::processEvents();
            // Collected apart so that each line gets the tab's caption. A control outside the
            // pages is seen at every turn, so its problem appears both without a caption and under
            // those of the tabs.
            QStringList daPagina;
            Verifica(janela, daPagina);
            for (const QString &p : daPagina)
                problemas << u"[%1] %2"_s.arg(abas->tabText(i), p);
        }
    }
    // Merges only identical lines, caption included, such as those from two tabs with the same
    // caption.
    problemas.removeDuplicates();
    return problemas;
}

QStringList ForaDaTela(QWidget &janela)
{
    QStringList problemas;
    QApplication::processEvents();
    const QScreen *tela = janela.screen();
    // Answers with a line rather than an empty list, which would read as a window within reach.
    if (!tela)
        return {u"sem tela"_s};
    const QRect area = tela->availableGeometry();
    // A window manager's title bar and borders, whatever the test platform draws.
    QRect moldura = janela.frameGeometry();
    // The union keeps the larger of the real and the assumed frame on each side. A client area at
    // 100,100 of 800x600 becomes at least 96,70 of 808x634, so a window placed flush with the top
    // of the available area is reported.
    if (!(janela.windowFlags() & Qt::FramelessWindowHint))
        moldura = moldura.united(janela.geometry().marginsAdded(QMargins(4, 30, 4, 4)));
    if (!area.contains(moldura))
        problemas << u"janela %1,%2 %3x%4 fora da área %5x%6"_s.arg(moldura.x())
                         .arg(moldura.y())
                         .arg(moldura.width())
                         .arg(moldura.height())
                         .arg(area.width())
                         .arg(area.height());
    for (QAbstractButton *b : janela.findChildren<QAbstractButton *>()) {
        if (!b->isVisible() || ParteDeOutro(*b) || RolaNumaArea(*b))
            continue;
        // The screen's area is in global coordinates, so the button must be too.
        const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
        if (!area.contains(r))
            problemas << u"%1: fora da tela em %2,%3"_s.arg(NomeControle(*b)).arg(r.x()).arg(r.y());
    }
    return problemas;
}

QStringList ColunasCortadas(const QTableView &grade, bool valores)
{
    QStringList cortadas;
    const QAbstractItemModel *modelo = grade.model();
    const QHeaderView *cabecalho = grade.horizontalHeader();
    // A grid without a model has no columns to judge.
    if (!modelo)
        return cortadas;
    for (int c = 0; c < modelo->columnCount(); ++c) {
        if (grade.isColumnHidden(c))
            continue;
        const QString titulo = modelo->headerData(c, Qt::Horizontal).toString();
        const int largura = cabecalho->sectionSize(c);
        // A cut title settles the column; the continue below keeps its values from adding a second
        // line.
        if (largura < cabecalho->sectionSizeHint(c)) {
            cortadas << u"\"%1\": %2 px para o título, que pede %3 px"_s.arg(titulo).arg(largura).arg(
                cabecalho->sectionSizeHint(c));
            continue;
        }
        // Without valores the condition fails at once and no cell is read. At most 50 rows are
        // measured, which bounds the cost on a long grid.
        for (int linha = 0; valores && linha < std::min(modelo->rowCount(), 50); ++linha) {
            const QString texto = modelo->index(linha, c).data(Qt::DisplayRole).toString();
            // The cell's text margins, as the item delegates draw them.
            const int precisa = grade.fontMetrics().horizontalAdvance(texto) + 6;
            // A 60 px text asks for 66 px: a column of 65 is reported, one of 66 passes. The first
            // value that does not fit ends the column.
            if (largura < precisa) {
                cortadas << u"\"%1\": %2 px para \"%3\", que pede %4 px"_s.arg(titulo).arg(largura).arg(texto).arg(
                    precisa);
                break;
            }
        }
    }
    return cortadas;
}

void RodaDoMouse(QWidget &controle, int oitavos)
{
    const QPointF meio = QRectF(controle.rect()).center();
    QWheelEvent roda(meio, controle.mapToGlobal(meio), QPoint(), QPoint(0, oitavos), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    // sendEvent delivers before it returns. If the control ignores the event, Qt offers it to the
    // parents, so a surrounding scroll area may move instead.
    QApplication::sendEvent(&controle, &roda);
    QApplication::processEvents();
}
