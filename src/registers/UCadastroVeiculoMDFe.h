#pragma once

#include "cFuncoesModuloCadastro.h"

#include <QList>

class QComboBox;
class QWidget;
class TDBComboBoxC;
class TDBEditC;

// "Cadastro Veículo": the vehicle, its owner (enabled and required only for an owner other
// than the issuing company) and the unbound transporter-type selector.
class TFCadastroVeiculoMDFe : public TFCadastroRegistro
{
    Q_OBJECT

public:
    explicit TFCadastroVeiculoMDFe(TModuloRegistro &Modulo, QWidget *parent = nullptr);
    ~TFCadastroVeiculoMDFe() override;

    void FormShow() override;

    TDBEditC *edtCodigo;
    TDBEditC *edtRntrcVeiculo;
    TDBComboBoxC *cbTipoCarroceria;
    TDBEditC *edtPlaca;
    TDBEditC *edtTara;
    TDBEditC *edtRenavan;
    TDBComboBoxC *cbUFPlaca;
    TDBComboBoxC *cbTipoRodado;
    TDBEditC *edtCapacidadeKG;
    TDBEditC *edtCapacidadeM3;
    TDBComboBoxC *cbTipoVeiculo;
    TDBComboBoxC *cbProprietario;
    TDBComboBoxC *cbTipoProprietario;
    TDBEditC *edtRntrcProprietario;
    TDBComboBoxC *cbUFProprietario;
    TDBEditC *edtCpfCnpj;
    TDBEditC *edtNome;
    TDBEditC *edtIE;
    TDBEditC *edtTAF;
    TDBEditC *edtNroRegEstadual;
    QComboBox *cbTipoTransportador;

    // The eight owner controls, the six that may be required first.
    QList<QWidget *> ControlesProprietario() const;

private:
    void MostraTipoTransportador();
    void EscolheuTipoTransportador();
};
