#pragma once

#include "cFuncoesModuloCadastro.h"

class QToolButton;
class TDBCheckBoxC;
class TDBComboBoxC;
class TDBEditC;
class TDBLookupComboBoxC;

// "Cadastro Apólice de Seguro": policy number, responsible party, its CNPJ/CPF (masked on
// leaving it, without check digits), the insurer (lookup with a search button), description
// and the active flag.
class TFCadastroApoliceSeguro : public TFCadastroRegistro
{
    Q_OBJECT

public:
    explicit TFCadastroApoliceSeguro(TModuloRegistro &Modulo, QWidget *parent = nullptr);

    void FormShow() override;

    TDBEditC *edtCodigo;
    TDBEditC *edtNumeroApolice;
    TDBComboBoxC *cbResponsavel;
    TDBEditC *edtCnpjCpfResponsavel;
    TDBLookupComboBoxC *dblSeguradora;
    QToolButton *btnPesquisaSeguradora;
    TDBEditC *edtDescricao;
    TDBCheckBoxC *chkAtivo;
};
