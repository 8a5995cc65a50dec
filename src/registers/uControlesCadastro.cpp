/*
 * Creates the controls of a register screen and places them as rows in its form layout. Each
 * builder names the control, binds it to a data source and field, and adds the row; those with a
 * caption label get it from RotuloCadastro and pass through LigaControle for the options. The rest
 * is a mask for a CPF or CNPJ field and the list of UF codes.
 */
#include "uControlesCadastro.h"

#include "DBCheckBoxC.h"
#include "DBComboBoxC.h"
#include "DBEditC.h"
#include "DBLookupComboBoxC.h"
#include "uFuncoesDocumentos.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {
QLabel *RotuloCadastro(QFormLayout &form, const QString &nome, const QString &titulo)
{
    auto *rotulo = new QLabel(titulo, form.parentWidget());
    // "edtNome" -> "lblNome"
    qsizetype inicio = 0;
    // Only the leading lower-case run is dropped: "cbCidade" gives "lblCidade". A name wholly in
    // lower case leaves just "lbl".
    while (inicio < nome.size() && nome.at(inicio).isLower())
        ++inicio;
    rotulo->setObjectName(u"lbl"_s + nome.mid(inicio));
    return rotulo;
}

// SomenteNumeros is not applied here but in CriaEditCadastro, so the list and lookup builders
// ignore it.
void LigaControle(TDBControleC &controle, QLabel *rotulo, const TOpcoesCampo &opcoes)
{
    controle.Set_02Titulo(rotulo);
    controle.Set_01Obrigatorio(opcoes.Obrigatorio);
    controle.Set_04VerificaDuplicado(opcoes.VerificaDuplicado);
}
} // namespace

TDBEditC *CriaEditCadastro(QFormLayout &form, DataSource *fonte, const QString &nome, const QString &titulo,
                           const QString &campo, TOpcoesCampo opcoes)
{
    QLabel *rotulo = RotuloCadastro(form, nome, titulo);
    // The form's widget becomes the parent, so Qt deletes the control with it; the caller receives
    // a pointer it does not own.
    auto *edit = new TDBEditC(form.parentWidget());
    edit->setObjectName(nome);
    edit->SetDataSource(fonte);
    edit->SetDataField(campo);
    edit->Set_03SomenteNumeros(opcoes.SomenteNumeros);
    LigaControle(*edit, rotulo, opcoes);
    form.addRow(rotulo, edit);
    return edit;
}

TDBComboBoxC *CriaListaCadastro(QFormLayout &form, DataSource *fonte, const QString &nome, const QString &titulo,
                                const QString &campo, const QStringList &itens, TOpcoesCampo opcoes)
{
    QLabel *rotulo = RotuloCadastro(form, nome, titulo);
    auto *combo = new TDBComboBoxC(form.parentWidget());
    combo->setObjectName(nome);
    combo->setEditable(false);
    // The texts go in before the binding, so the list is already complete when the field is
    // attached.
    combo->addItems(itens);
    combo->SetDataSource(fonte);
    combo->SetDataField(campo);
    LigaControle(*combo, rotulo, opcoes);
    form.addRow(rotulo, combo);
    return combo;
}

TDBCheckBoxC *CriaCheckCadastro(QFormLayout &form, DataSource *fonte, const QString &nome, const QString &titulo,
                                const QString &campo)
{
    auto *check = new TDBCheckBoxC(titulo, form.parentWidget());
    check->setObjectName(nome);
    check->SetDataSource(fonte);
    check->SetDataField(campo);
    // The caption is the check box's own text, so the label column stays empty; this builder takes
    // no options, hence no required check.
    form.addRow(QString(), check);
    return check;
}

TDBLookupComboBoxC *CriaLookupCadastro(QFormLayout &form, QWidget *ao_lado, DataSource *fonte, const QString &nome,
                                       const QString &titulo, const QString &campo, TOpcoesCampo opcoes)
{
    QLabel *rotulo = RotuloCadastro(form, nome, titulo);
    auto *lookup = new TDBLookupComboBoxC(form.parentWidget());
    lookup->setObjectName(nome);
    lookup->SetDataSource(fonte);
    lookup->SetDataField(campo);
    LigaControle(*lookup, rotulo, opcoes);
    if (ao_lado) {
        auto *linha = new QHBoxLayout;
        // The stretch of 1 gives the spare width to the lookup rather than to its neighbour.
        linha->addWidget(lookup, 1);
        linha->addWidget(ao_lado);
        form.addRow(rotulo, linha);
        lookup->SetAoLado(ao_lado);
    } else {
        form.addRow(rotulo, lookup);
    }
    return lookup;
}

void MascaraCampoCnpjCpf(TField &campo)
{
    const QString texto = campo.AsString().trimmed();
    if (texto.isEmpty())
        return;
    const TDataSetState estado = campo.GetDataSet().State();
    if (estado == TDataSetState::Edit || estado == TDataSetState::Insert)
        campo.SetAsString(FormataCnpjCpf(texto));
}

QStringList ItensUF()
{
    // EX is listed among the codes although it is no Brazilian state.
    return {QString(), u"AC"_s, u"AL"_s, u"AM"_s, u"AP"_s, u"BA"_s, u"CE"_s, u"DF"_s, u"ES"_s, u"EX"_s,
            u"GO"_s,   u"MA"_s, u"MG"_s, u"MS"_s, u"MT"_s, u"PA"_s, u"PB"_s, u"PE"_s, u"PI"_s, u"PR"_s,
            u"RJ"_s,   u"RN"_s, u"RO"_s, u"RR"_s, u"RS"_s, u"SC"_s, u"SE"_s, u"SP"_s, u"TO"_s};
}
