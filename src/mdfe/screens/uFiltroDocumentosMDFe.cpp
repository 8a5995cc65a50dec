/*
 * Builds a panel that limits a document list by a date range or a number range, and turns the
 * choice into an SQL condition. The radio buttons hold the mode: SetPorData sets them and shows
 * the matching group, and TextoFiltro reads them back through PorData. The panel runs no query
 * itself; its buttons only emit Filtrar, and the condition is built from the fields as they stand
 * when TextoFiltro is called.
 */
#include "uFiltroDocumentosMDFe.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Makes an SQL string literal: a'b becomes 'a''b'. Without the doubling, a quote inside the text
// would end the literal early.
QString AspasFiltroDocumentos(const QString &texto)
{
    QString t = texto;
    t.replace(u'\'', u"''"_s);
    return u'\'' + t + u'\'';
}

QString DataFiltroDocumentos(const QDate &data)
{
    return AspasFiltroDocumentos(data.toString(u"dd/MM/yyyy"_s));
}
} // namespace

TPainelFiltroDocumentos::TPainelFiltroDocumentos(const QString &TituloNumero, const QString &ItemNumero,
                                                 QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"PainelFiltroDocumentos"_s);
    auto *layout = new QHBoxLayout(this);

    GBFiltroData = new QGroupBox(u" Filtro Por Data "_s, this);
    GBFiltroData->setObjectName(u"GBFiltroData"_s);
    auto *gradeData = new QGridLayout(GBFiltroData);
    edtDataInicial = new QDateEdit(GBFiltroData);
    edtDataInicial->setObjectName(u"edtDataInicial"_s);
    edtDataFinal = new QDateEdit(GBFiltroData);
    edtDataFinal->setObjectName(u"edtDataFinal"_s);
    for (QDateEdit *d : {edtDataInicial, edtDataFinal}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(u"dd/MM/yyyy"_s);
    }
    btnFiltroData = new QPushButton(u"Filtrar"_s, GBFiltroData);
    btnFiltroData->setObjectName(u"btnFiltroData"_s);
    gradeData->addWidget(new QLabel(u"Data Inicial"_s, GBFiltroData), 0, 0);
    gradeData->addWidget(edtDataInicial, 1, 0);
    gradeData->addWidget(new QLabel(u"Data Final"_s, GBFiltroData), 0, 1);
    gradeData->addWidget(edtDataFinal, 1, 1);
    gradeData->addWidget(btnFiltroData, 1, 2);

    GBFiltroNumero = new QGroupBox(TituloNumero, this);
    GBFiltroNumero->setObjectName(u"GBFiltroNumero"_s);
    auto *gradeNumero = new QGridLayout(GBFiltroNumero);
    edtNumeroInicial = new QLineEdit(GBFiltroNumero);
    edtNumeroInicial->setObjectName(u"edtNumeroInicial"_s);
    edtNumeroFinal = new QLineEdit(GBFiltroNumero);
    edtNumeroFinal->setObjectName(u"edtNumeroFinal"_s);
    for (QLineEdit *e : {edtNumeroInicial, edtNumeroFinal}) {
        // The pattern must match the whole text but allows zero digits, so a field may stay blank,
        // which TextoFiltro takes as no bound.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,9}"_s), e));
        e->setMaxLength(9);
    }
    btnFiltroNumero = new QPushButton(u"Filtrar"_s, GBFiltroNumero);
    btnFiltroNumero->setObjectName(u"btnFiltroNumero"_s);
    gradeNumero->addWidget(new QLabel(u"Nº Inicial"_s, GBFiltroNumero), 0, 0);
    gradeNumero->addWidget(edtNumeroInicial, 1, 0);
    gradeNumero->addWidget(new QLabel(u"Nº Final"_s, GBFiltroNumero), 0, 1);
    gradeNumero->addWidget(edtNumeroFinal, 1, 1);
    gradeNumero->addWidget(btnFiltroNumero, 1, 2);

    RGTipoFiltro = new QGroupBox(u" Tipo Filtro "_s, this);
    RGTipoFiltro->setObjectName(u"RGTipoFiltro"_s);
    auto *layoutTipo = new QVBoxLayout(RGTipoFiltro);
    rbData = new QRadioButton(u"Data"_s, RGTipoFiltro);
    rbData->setObjectName(u"rbData"_s);
    rbNumero = new QRadioButton(ItemNumero, RGTipoFiltro);
    rbNumero->setObjectName(u"rbNumero"_s);
    layoutTipo->addWidget(rbData);
    layoutTipo->addWidget(rbNumero);
    m_grupoTipo = new QButtonGroup(this);
    // The idClicked handler below relies on these ids: 0 selects the date filter.
    m_grupoTipo->addButton(rbData, 0);
    m_grupoTipo->addButton(rbNumero, 1);

    layout->addWidget(GBFiltroData);
    layout->addWidget(GBFiltroNumero);
    layout->addWidget(RGTipoFiltro);
    layout->addStretch();

    // idClicked fires on user clicks only, so the setChecked inside SetPorData does not come back
    // into this handler.
    connect(m_grupoTipo, &QButtonGroup::idClicked, this, [this](int id) { SetPorData(id == 0); });
    connect(btnFiltroData, &QPushButton::clicked, this, &TPainelFiltroDocumentos::Filtrar);
    connect(btnFiltroNumero, &QPushButton::clicked, this, &TPainelFiltroDocumentos::Filtrar);
    // Must come after both radio buttons and both groups are created, since it touches them all.
    SetPorData(true);
}

bool TPainelFiltroDocumentos::PorData() const
{
    return !rbNumero->isChecked();
}

void TPainelFiltroDocumentos::SetPorData(bool PorData)
{
    (PorData ? rbData : rbNumero)->setChecked(true);
    GBFiltroData->setVisible(PorData);
    GBFiltroNumero->setVisible(!PorData);
}

QDate TPainelFiltroDocumentos::DataInicial() const
{
    return edtDataInicial->date();
}

QDate TPainelFiltroDocumentos::DataFinal() const
{
    return edtDataFinal->date();
}

void TPainelFiltroDocumentos::SetDatas(const QDate &Inicial, const QDate &Final)
{
    edtDataInicial->setDate(Inicial);
    edtDataFinal->setDate(Final);
}

void TPainelFiltroDocumentos::SemanaAtual(const QDate &Hoje)
{
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday), so a Wednesday goes back 2 days and a Sunday
    // goes back 6, to the Monday before it.
    const QDate segunda = Hoje.addDays(1 - Hoje.dayOfWeek());
    SetDatas(segunda, segunda.addDays(6));
    SetPorData(true);
}

QString TPainelFiltroDocumentos::TextoFiltro(const QString &CampoData, const QString &CampoNumero,
                                             bool FimDoDia) const
{
    if (PorData()) {
        // With FimDoDia, an end date of 31 January gives "< 1 February", so a row stamped 15:00 on
        // the 31st still matches; "<=" against the bare date would stop at its midnight.
        const QString fim = FimDoDia ? u" and "_s + CampoData + u" < "_s + DataFiltroDocumentos(DataFinal().addDays(1))
                                     : u" and "_s + CampoData + u" <= "_s + DataFiltroDocumentos(DataFinal());
        return u" "_s + CampoData + u" >= "_s + DataFiltroDocumentos(DataInicial()) + fim;
    }
    // The two bounds are independent: 10 and a blank give only the ">= '10'" part, and two blanks
    // give an empty string. Otherwise the text starts with a space but no "where" or "and", which
    // the caller must supply.
    QStringList condicoes;
    const QString inicial = edtNumeroInicial->text().trimmed();
    const QString final_ = edtNumeroFinal->text().trimmed();
    if (!inicial.isEmpty())
        condicoes << CampoNumero + u" >= "_s + AspasFiltroDocumentos(inicial);
    if (!final_.isEmpty())
        condicoes << CampoNumero + u" <= "_s + AspasFiltroDocumentos(final_);
    return condicoes.isEmpty() ? QString() : u" "_s + condicoes.join(u" and "_s);
}
