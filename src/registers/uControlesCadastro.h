#pragma once

#include <QString>
#include <QStringList>

class DataSource;
class QFormLayout;
class QLabel;
class QWidget;
class TField;
class TDBCheckBoxC;
class TDBComboBoxC;
class TDBEditC;
class TDBLookupComboBoxC;

// Builders of a register screen's labelled data-aware controls: each adds a caption label
// (named "lbl" + the control's name after its prefix) and the control to the form, linked so
// the required-field check names the caption.
struct TOpcoesCampo
{
    bool Obrigatorio = false;
    bool SomenteNumeros = false;
    bool VerificaDuplicado = false;
};

TDBEditC *CriaEditCadastro(QFormLayout &form, DataSource *fonte, const QString &nome, const QString &titulo,
                           const QString &campo, TOpcoesCampo opcoes = {});
// A drop-down list of fixed texts (nothing typed).
TDBComboBoxC *CriaListaCadastro(QFormLayout &form, DataSource *fonte, const QString &nome, const QString &titulo,
                                const QString &campo, const QStringList &itens, TOpcoesCampo opcoes = {});
TDBCheckBoxC *CriaCheckCadastro(QFormLayout &form, DataSource *fonte, const QString &nome, const QString &titulo,
                                const QString &campo);
TDBLookupComboBoxC *CriaLookupCadastro(QFormLayout &form, QWidget *ao_lado, DataSource *fonte, const QString &nome,
                                       const QString &titulo, const QString &campo, TOpcoesCampo opcoes = {});

// Rewrites a CPF or CNPJ field with its mask by the number of digits, without checking them; a
// blank field, or one whose dataset is not being edited, is left alone.
void MascaraCampoCnpjCpf(TField &campo);

// The states, an empty item first.
QStringList ItensUF();
