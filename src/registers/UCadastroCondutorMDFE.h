#pragma once

#include "cFuncoesModuloCadastro.h"

class TDBComboBoxC;
class TDBEditC;

// The longest driver name an MDF-e carries; the table takes more.
inline constexpr int kMaxNomeCondutorMDFe = 60;

// "Cadastro Condutor MDFE": name, CPF (checked and masked on leaving it), phone (formatted on
// leaving it) and kind of employment bond.
class TFCadastroCondutorMDFE : public TFCadastroRegistro
{
    Q_OBJECT

public:
    explicit TFCadastroCondutorMDFE(TModuloRegistro &Modulo, QWidget *parent = nullptr);

    // False, after saying so and focusing the name, when the name is longer than the MDF-e takes.
    bool VerificaNome();

    TDBEditC *edtCodigo;
    TDBEditC *edtNome;
    TDBEditC *edtCpf;
    TDBEditC *edtTelefone;
    TDBComboBoxC *cbTipoVinculo;
};
