#pragma once

#include "cFuncoesModuloCadastro.h"

class TDBCheckBoxC;
class TDBComboBoxC;
class TDBEditC;

// "Cadastro TAG de Pedágio": tag number, plate (free text in upper case), supplier CNPJ, payer
// and the payer's CNPJ/CPF (both masked on leaving them, without check digits), description
// and the active flag.
class TFCadastroTagPedagio : public TFCadastroRegistro
{
    Q_OBJECT

public:
    explicit TFCadastroTagPedagio(TModuloRegistro &Modulo, QWidget *parent = nullptr);

    TDBEditC *edtCodigo;
    TDBEditC *edtNumeroTag;
    TDBEditC *edtPlaca;
    TDBEditC *edtCnpjFornecedor;
    TDBComboBoxC *cbResponsavel;
    TDBEditC *edtCnpjCpfResponsavel;
    TDBEditC *edtDescricao;
    TDBCheckBoxC *chkAtivo;
};
