/*
 * Runs the modal prompt that collects a report's filter values. The filter edits are placed in
 * ScrollBox() from outside this class; exec then sizes the scroll content and shows the dialog,
 * and Confirmar lets it close only when each edit can build its condition. Confirmou tells the
 * caller how it ended.
 */
#include "uFiltroRelatorio.h"

#include "uEditFiltroC.h"

#include "Exception.h"
#include "uModulos.h"
#include "util/Respondedor.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TFFiltroRelatorio::TFFiltroRelatorio(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"FFiltroRelatorio"_s);
    setWindowTitle(u"Filtro Relatório"_s);
    setWindowFlag(Qt::Tool);
    resize(230, 440);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_area = new QScrollArea;
    m_area->setObjectName(u"ScrollBox"_s);
    m_conteudo = new QWidget;
    m_conteudo->setObjectName(u"ScrollBoxConteudo"_s);
    m_area->setWidget(m_conteudo);
    // The content keeps the size that exec gives it; with resizing on, the scroll area would set
    // that size itself.
    m_area->setWidgetResizable(false);
    layout->addWidget(m_area, 1);
    auto *rodape = new QHBoxLayout;
    m_btnConfirmar = new QPushButton(u"Confirmar"_s);
    m_btnConfirmar->setObjectName(u"BtnConfirmar"_s);
    m_btnCancelar = new QPushButton(u"Cancelar"_s);
    m_btnCancelar->setObjectName(u"BtnCancelar"_s);
    auto *suporte = new QPushButton(u"Suporte"_s);
    suporte->setObjectName(u"BtnSuporte"_s);
    // The prompt is 230 to 255 wide: the buttons share that width whatever their captions need.
    for (QPushButton *b : {m_btnConfirmar, m_btnCancelar, suporte})
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    rodape->addWidget(m_btnConfirmar);
    rodape->addWidget(m_btnCancelar);
    rodape->addWidget(suporte);
    layout->addLayout(rodape);
    connect(m_btnConfirmar, &QPushButton::clicked, this, &TFFiltroRelatorio::Confirmar);
    connect(m_btnCancelar, &QPushButton::clicked, this, [this] {
        Confirmou = false;
        reject();
    });
    connect(suporte, &QPushButton::clicked, this, [] { ExecutaRotina(TRotinaModulo::SuporteRemoto); });
}

// Only direct children count, so an edit nested in another container would be neither returned nor
// checked.
QList<TEditFiltroC *> TFFiltroRelatorio::Edits() const
{
    return m_conteudo->findChildren<TEditFiltroC *>(QString(), Qt::FindDirectChildrenOnly);
}

int TFFiltroRelatorio::exec()
{
    // Reset on each run, so closing the prompt without confirming leaves it false even after an
    // earlier confirmed run.
    Confirmou = false;
    // The scroll box holds children placed by hand: it grows to the lowest of them.
    QRect limites;
    for (QWidget *filho : m_conteudo->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        limites |= filho->geometry();
    // The width is at least 226. A lowest edge at 424 and a rightmost at 159 give 226 by 428; with
    // no children both edges are -1, giving 226 by 3.
    m_conteudo->resize(std::max(limites.right() + 4, 226), limites.bottom() + 4);
    return QDialog::exec();
}

void TFFiltroRelatorio::Confirmar()
{
    // The conditions are built only to see whether one throws, and the results are dropped. The
    // first failing edit shows its message and ends the check.
    try {
        for (const TEditFiltroC *edit : Edits())
            (void)edit->FormulaWhare();
    } catch (const Exception &e) {
        ExibeAlerta(e.Message(), TTipoAlerta::TAPressioneESC);
        return;
    }
    // Set before accept, which ends the exec loop the caller is waiting on.
    Confirmou = true;
    accept();
}
