/*
 * Implements three dialogs that edit one child row of a report each: a calculated field, a filter
 * and a sort key. Each dialog binds its controls to a dataset owned by the shared data module,
 * which the caller must have put into insert or edit state beforehand. Confirming runs the base
 * class step, validates, then hands the save to ModuloRelatorio and closes as accepted only if
 * that returns true. Cancelling goes through ModuloRelatorio as well, so the pending row is
 * dropped before the dialog closes. The filter dialog also swaps its operator list and value box
 * according to the type of the chosen field.
 */
#include "uCadastroFilhosRelatorio.h"

#include "CFuncoesModuloRelatorio.h"
#include "dbDMRelatorio.h"
#include "uControlesRelatorio.h"

#include "DBComboBoxC.h"
#include "DBControlesC.h"
#include "DBEditC.h"
#include "DBLookupComboBoxC.h"
#include "DBMemoC.h"
#include "EnterTabC.h"
#include "UFuncoesFormulariosPadrao.h"

#include "report/TextoRicoRelatorio.h"
#include "util/Respondedor.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

using namespace Qt::Literals::StringLiterals;

TFCadastroCampoCalculado::TFCadastroCampoCalculado(TDMRelatorio &DM, QWidget *parent)
    : TFCadastroBasicoPadrao(parent), m_dm(DM)
{
    setObjectName(u"FCadastroCampoCalculado"_s);
    setWindowTitle(u"Cadastro Campo"_s);
    resize(368, 251);
    // The base form's data source is attached first; the controls below bind to that source and
    // not to the dataset itself.
    DSTabela()->SetDataSet(&m_dm.TabCampoCalculado);
    auto *form = new QFormLayout(PainelSuperior());
    auto *rotulo = new QLabel(u"Campo"_s, PainelSuperior());
    m_edtCampo = new TDBEditC(PainelSuperior());
    m_edtCampo->setObjectName(u"edtCampo"_s);
    m_edtCampo->SetDataSource(DSTabela());
    m_edtCampo->SetDataField(u"caption"_s);
    m_edtCampo->Set_01Obrigatorio(true);
    m_edtCampo->Set_02Titulo(rotulo);
    // Marks the caption for the duplicate check that VerificaRegistroExistente makes on confirm.
    m_edtCampo->Set_04VerificaDuplicado(true);
    form->addRow(rotulo, m_edtCampo);
    auto *linha = new QHBoxLayout;
    m_dblListaCampos = new TDBLookupComboBoxC(PainelSuperior());
    m_dblListaCampos->setObjectName(u"dblListaCampos"_s);
    // The picker has a list source but no data source, so choosing an entry changes nothing in the
    // record until the + button is pressed. Key and list field are both caption, because the
    // formula refers to fields by caption.
    m_dblListaCampos->SetListSource(&m_dm.DSListaCampoCalcular);
    m_dblListaCampos->SetKeyField(u"caption"_s);
    m_dblListaCampos->SetListField(u"caption"_s);
    auto *adicionar = new QPushButton(u"+"_s, PainelSuperior());
    adicionar->setObjectName(u"BtnAdicionar"_s);
    linha->addWidget(m_dblListaCampos, 1);
    linha->addWidget(adicionar);
    form->addRow(u"Lista de Campos"_s, linha);
    m_mmFormula = new TDBMemoC(PainelSuperior());
    m_mmFormula->setObjectName(u"mmFormula"_s);
    m_mmFormula->SetDataSource(DSTabela());
    m_mmFormula->SetDataField(u"formula"_s);
    form->addRow(u"Fórmula"_s, m_mmFormula);
    // Enter breaks the formula's line here instead of moving to the next control.
    if (auto *enterTab = findChild<TEnterTabC *>(u"EnterTabC1"_s))
        enterTab->SetEnterAsTab(false);
    connect(adicionar, &QPushButton::clicked, this, [this] { ExecutaMostrandoErro([this] { BtnAdicionarClick(); }); });
}

TFCadastroCampoCalculado::~TFCadastroCampoCalculado()
{
    // The dataset belongs to the data module and outlives this dialog, so it is released before
    // the base class destroys the data source.
    DSTabela()->SetDataSet(nullptr);
}

// Appends the chosen caption, in quotes and with a space on each side, to the end of the formula
// and not at the cursor. With Total chosen, the formula "Valor" * becomes "Valor" * "Total"
// followed by a space, ready for the next operator.
void TFCadastroCampoCalculado::BtnAdicionarClick()
{
    const QString caption = m_dblListaCampos->KeyValue().toString();
    // Nothing is added when no field is chosen or when the record cannot be put into edit state.
    if (caption.isEmpty() || !DSTabela()->Edit())
        return;
    // What was typed in the memo and not yet written goes first, or the field would drop it.
    m_mmFormula->UpdateRecord();
    TField &formula = m_dm.TabCampoCalculado.FieldByName(u"formula"_s);
    formula.SetAsString(formula.AsString() + u" \""_s + caption + u"\" "_s);
}

void TFCadastroCampoCalculado::BtnConfirmarClick()
{
    TFCadastroBasicoPadrao::BtnConfirmarClick();
    // The order matters: the duplicate check runs only once the required fields are filled. It
    // looks in relatoriocampo, with codrelatoriocampo as the row's key and codrelatorio as the
    // report it belongs to.
    if (!VerificaCamposObrigatorios(*this)
        || !VerificaRegistroExistente(u"relatoriocampo"_s, u"codrelatoriocampo"_s, u"codrelatorio"_s, *this))
        return;
    // The checks below read the dataset fields, so text still held in the two controls has to be
    // written to them first.
    m_edtCampo->UpdateRecord();
    m_mmFormula->UpdateRecord();
    // The caption and the formula print as rich text: past the cost bound their tables would
    // hold every print of the report.
    const struct
    {
        // Column to measure, name shown in the alert, and the control that gets the focus when the
        // text is too costly.
        QString campo, titulo;
        QWidget *controle;
    } textos[] = {{u"caption"_s, u"Campo"_s, m_edtCampo}, {u"formula"_s, u"Fórmula"_s, m_mmFormula}};
    // Stops at the first text beyond the bound, so the user corrects one at a time and nothing is
    // saved until both pass.
    for (const auto &t : textos) {
        const TCustoTextoRicoRelatorio custo =
            AvaliaTextoRicoRelatorio(m_dm.TabCampoCalculado.FieldByName(t.campo).AsString());
        if (custo.Dentro())
            continue;
        // The limit may be empty, in which case the alert states only the excess and leaves out
        // the advice on the maximum.
        const QString limite = custo.Limite();
        ExibeAlerta(u"O campo \"%1\" tem %2."_s.arg(t.titulo, custo.Excesso())
                        + (limite.isEmpty() ? QString() : u" Use no máximo %1."_s.arg(limite)),
                    TTipoAlerta::TAPressioneESC);
        t.controle->setFocus();
        return;
    }
    // If the save returns false the dialog stays open with the typed values, so the user can
    // correct them and try again.
    if (ModuloRelatorio::CampoCalculadoGravar(ListaChamada))
        Fecha(QDialog::Accepted);
}

void TFCadastroCampoCalculado::BtnCancelarClick()
{
    TFCadastroBasicoPadrao::BtnCancelarClick();
    // The pending change is dropped before closing; the dataset is shared and would otherwise
    // still hold it when the next dialog opens.
    ModuloRelatorio::CampoCalculadoCancelar();
    Fecha();
}

TFCadastroFiltro::TFCadastroFiltro(TDMRelatorio &DM, QWidget *parent) : TFCadastroBasicoPadrao(parent), m_dm(DM)
{
    setObjectName(u"FCadastroFiltro"_s);
    setWindowTitle(u"Cadastro Filtro"_s);
    resize(323, 159);
    DSTabela()->SetDataSet(&m_dm.TabFiltro);
    auto *form = new QFormLayout(PainelSuperior());
    auto *rotulo = new QLabel(u"Campo"_s, PainelSuperior());
    m_dblCampo = new TDBLookupComboBoxC(PainelSuperior());
    m_dblCampo->setObjectName(u"dblCampo"_s);
    m_dblCampo->SetDataSource(DSTabela());
    m_dblCampo->SetDataField(u"campo"_s);
    // The user sees captions, but the value stored in the filter is the column name in campo.
    m_dblCampo->SetListSource(&m_dm.DSListaCamposFiltro);
    m_dblCampo->SetKeyField(u"campo"_s);
    m_dblCampo->SetListField(u"caption"_s);
    m_dblCampo->Set_01Obrigatorio(true);
    m_dblCampo->Set_02Titulo(rotulo);
    // Each change of field may need another page, so the choice is followed here and not only when
    // the dialog opens.
    m_dblCampo->_OnChange = [this](QObject *) { CampoEscolhido(); };
    form->addRow(rotulo, m_dblCampo);
    m_paginas = new QStackedWidget(PainelSuperior());
    m_paginas->setObjectName(u"PageControl1"_s);
    // The order of these three calls fixes the page indexes used by MostraPaginaDoTipo and
    // FormShow: 0 for numbers, 1 for text, 2 for dates. Keep them in step when adding a page.
    m_paginas->addWidget(CriaPagina(u"TabInteiroFloat"_s,
                                    {u"Maior ou Igual"_s, u"Menor ou Igual"_s, u"Maior"_s, u"Menor"_s, u"Igual"_s,
                                     u"Diferente"_s},
                                    m_edtInteiro));
    m_paginas->addWidget(CriaPagina(u"TabString"_s, {u"Igual"_s, u"Diferente"_s, u"Contém"_s, u"Não Contém"_s},
                                    m_edtString));
    m_paginas->addWidget(CriaPagina(u"TabDate"_s,
                                    {u"Igual"_s, u"Menor ou Igual"_s, u"Menor"_s, u"Maior"_s, u"Maior ou Igual"_s},
                                    m_edtDate));
    m_edtInteiro->setObjectName(u"edtInteiro"_s);
    m_edtString->setObjectName(u"edtString"_s);
    m_edtDate->setObjectName(u"edtDate"_s);
    m_edtDate->setPlaceholderText(u"dd/mm/aaaa"_s);
    // Only the number and date boxes have their keys filtered; the text box accepts everything.
    m_edtInteiro->installEventFilter(this);
    m_edtDate->installEventFilter(this);
    form->addRow(m_paginas);
}

TFCadastroFiltro::~TFCadastroFiltro()
{
    DSTabela()->SetDataSet(nullptr);
}

// Builds one page and returns its value box through valor. The operator list is bound to the
// filtro column on every page, while the value box is a plain QLineEdit that must be loaded and
// saved by hand. The list's name drops the first three letters of the page name: TabString gives
// cbFiltroString.
QWidget *TFCadastroFiltro::CriaPagina(const QString &nome, const QStringList &filtros, QLineEdit *&valor)
{
    auto *pagina = new QWidget;
    pagina->setObjectName(nome);
    auto *form = new QFormLayout(pagina);
    auto *filtro = new TDBComboBoxC(pagina);
    filtro->setObjectName(u"cbFiltro"_s + nome.mid(3));
    filtro->addItems(filtros);
    filtro->SetDataSource(DSTabela());
    filtro->SetDataField(u"filtro"_s);
    form->addRow(u"Filtro"_s, filtro);
    valor = new QLineEdit(pagina);
    form->addRow(u"Valor Padrão"_s, valor);
    return pagina;
}

QString TFCadastroFiltro::PaginaAtual() const
{
    return m_paginas->currentWidget()->objectName();
}

// Each page holds exactly one operator list, so searching by type within the current page is
// enough.
TDBComboBoxC *TFCadastroFiltro::cbFiltro() const
{
    return m_paginas->currentWidget()->findChild<TDBComboBoxC *>();
}

// Looks the chosen field up in the list dataset and returns its tipocampo, or an empty string when
// nothing is chosen, the list is closed or the field is not in it. Although const, it moves the
// cursor of QListaCamposFiltro.
QString TFCadastroFiltro::TipoEscolhido() const
{
    DataSet &lista = m_dm.QListaCamposFiltro;
    const QString campo = m_dblCampo->KeyValue().toString();
    if (campo.isEmpty() || !lista.Active() || !lista.Locate(u"campo"_s, campo))
        return {};
    return lista.FieldByName(u"tipocampo"_s).AsString();
}

// Integer and float share the number page; the event filter tells them apart by the decimal comma.
// An unknown or empty type leaves the current page showing.
void TFCadastroFiltro::MostraPaginaDoTipo(const QString &tipo)
{
    if (tipo == u"TStringField"_s)
        m_paginas->setCurrentIndex(1);
    else if (tipo == u"TIntegerField"_s || tipo == u"TFloatField"_s)
        m_paginas->setCurrentIndex(0);
    else if (tipo == u"TDateField"_s)
        m_paginas->setCurrentIndex(2);
}

void TFCadastroFiltro::CampoEscolhido()
{
    // A type without a page of its own leaves the page and its value as they are.
    static const QStringList comPagina{u"TStringField"_s, u"TIntegerField"_s, u"TFloatField"_s, u"TDateField"_s};
    const QString tipo = TipoEscolhido();
    if (!comPagina.contains(tipo))
        return;
    MostraPaginaDoTipo(tipo);
    // The old value was meant for the previous field, so it is cleared. The search is limited to
    // direct children so that it finds the page's value box and not an edit inside the operator
    // list.
    m_paginas->currentWidget()->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly)->clear();
}

void TFCadastroFiltro::FormShow()
{
    TFCadastroBasicoPadrao::FormShow();
    // A new filter has no field yet, so the text page serves as the starting page.
    m_paginas->setCurrentIndex(1);
    // When editing, the page must be chosen before the value is loaded, because the text goes into
    // the box of whichever page is current.
    if (m_dm.TabFiltro.State() == TDataSetState::Edit) {
        MostraPaginaDoTipo(TipoEscolhido());
        m_paginas->currentWidget()->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly)
            ->setText(m_dm.TabFiltro.FieldByName(u"valorpadrao"_s).AsString());
    }
}

// Returning true swallows the key, so a refused character never reaches the box. For 12,5 the
// comma is allowed when the field is TFloatField but not when it is TIntegerField; dates allow
// digits and the slash.
bool TFCadastroFiltro::eventFilter(QObject *alvo, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress && (alvo == m_edtInteiro || alvo == m_edtDate)) {
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        QString permitidos = u"0123456789"_s;
        if (alvo == m_edtDate)
            permitidos += u'/';
        else if (TipoEscolhido() == u"TFloatField"_s)
            permitidos += u',';
        if (TeclaRecusada(tecla->text(), tecla->key(), permitidos))
            return true;
    }
    return TFCadastroBasicoPadrao::eventFilter(alvo, evento);
}

void TFCadastroFiltro::BtnConfirmarClick()
{
    TFCadastroBasicoPadrao::BtnConfirmarClick();
    // Tests the list on show and not the column, which may still hold an operator picked on
    // another page.
    if (cbFiltro()->currentText().isEmpty()) {
        ExibeAlerta(u"Selecione o Filtro Para Continuar!"_s, TTipoAlerta::TAPressioneESC);
        return;
    }
    // The operator saved is the one on show (the other pages' lists share the column).
    TField &filtro = m_dm.TabFiltro.FieldByName(u"filtro"_s);
    // Edit is asked for only when the operator really differs, so an unchanged one does not touch
    // the record.
    if (filtro.AsString() != cbFiltro()->currentText() && DSTabela()->Edit())
        filtro.SetAsString(cbFiltro()->currentText());
    if (!VerificaCamposObrigatorios(*this))
        return;
    const QString tipo = TipoEscolhido();
    // Starts from the stored value, which is kept when the type has no page of its own; otherwise
    // the box of the matching page replaces it.
    QString valor = m_dm.TabFiltro.FieldByName(u"valorpadrao"_s).AsString();
    if (tipo == u"TStringField"_s)
        valor = m_edtString->text();
    else if (tipo == u"TIntegerField"_s || tipo == u"TFloatField"_s)
        valor = m_edtInteiro->text();
    else if (tipo == u"TDateField"_s)
        valor = m_edtDate->text();
    // The value travels as an argument because the boxes are not bound to valorpadrao.
    if (ModuloRelatorio::FiltroGravar(ListaChamada, valor))
        Fecha(QDialog::Accepted);
}

void TFCadastroFiltro::BtnCancelarClick()
{
    TFCadastroBasicoPadrao::BtnCancelarClick();
    // Has to come before Fecha so that TabFiltro is not left with a half-typed row for its next
    // use.
    ModuloRelatorio::FiltroCancelar();
    Fecha();
}

TFCadastroOrdenacaoRelatorio::TFCadastroOrdenacaoRelatorio(TDMRelatorio &DM, QWidget *parent)
    : TFCadastroBasicoPadrao(parent), m_dm(DM)
{
    setObjectName(u"FCadastroOrdenacaoRelatorio"_s);
    setWindowTitle(u"Ordenação"_s);
    resize(344, 104);
    DSTabela()->SetDataSet(&m_dm.TabOrdenacaoRelatorio);
    auto *form = new QFormLayout(PainelSuperior());
    m_dblCampo = new TDBLookupComboBoxC(PainelSuperior());
    m_dblCampo->setObjectName(u"dblCampo"_s);
    m_dblCampo->SetDataSource(DSTabela());
    m_dblCampo->SetDataField(u"campo"_s);
    // This list holds only visible columns that are neither boolean nor calculated, so the sort
    // key is always picked from what the report prints.
    m_dblCampo->SetListSource(&m_dm.DSListaCamposOrdenacao);
    m_dblCampo->SetKeyField(u"campo"_s);
    m_dblCampo->SetListField(u"caption"_s);
    form->addRow(u"Campo"_s, m_dblCampo);
    m_cbDecrescente = new TCaixaRelatorio(u"Decrescente"_s, PainelSuperior());
    m_cbDecrescente->setObjectName(u"cbDecrescente"_s);
    // The box is tied to the column through the form's data source, so confirming needs no
    // separate copy of the flag.
    m_cbDecrescente->Liga(DSTabela(), u"decrescente"_s);
    form->addRow(m_cbDecrescente);
}

TFCadastroOrdenacaoRelatorio::~TFCadastroOrdenacaoRelatorio()
{
    DSTabela()->SetDataSet(nullptr);
}

void TFCadastroOrdenacaoRelatorio::BtnConfirmarClick()
{
    TFCadastroBasicoPadrao::BtnConfirmarClick();
    // No duplicate check is made in this dialog; beyond the required fields, the outcome rests on
    // what OrdenacaoRelatorioGravar returns.
    if (!VerificaCamposObrigatorios(*this))
        return;
    if (ModuloRelatorio::OrdenacaoRelatorioGravar(ListaChamada))
        Fecha(QDialog::Accepted);
}

void TFCadastroOrdenacaoRelatorio::BtnCancelarClick()
{
    TFCadastroBasicoPadrao::BtnCancelarClick();
    // As in the other two dialogs, the row is cancelled through the module while the data source
    // is still attached, and only then is the form closed.
    ModuloRelatorio::OrdenacaoRelatorioCancelar();
    Fecha();
}
