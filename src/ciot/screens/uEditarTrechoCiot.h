#pragma once

#include "service/qxCiotTipos.h"

#include <QDialog>

#include <memory>

class DataSet;
class DataSource;
class QLabel;
class QLineEdit;
class QPushButton;
class TDBLookupComboBoxC;

// Name and UF of a city of the register, both trimmed; both empty when either is missing or
// the lookup fails.
void NomeUfCidadeCiot(int codigo, QString &nome, QString &uf);

// Edits one trip leg: origin and destination by city, CEP or latitude/longitude, and the
// distance in whole kilometres, typed or estimated from coordinates. Coordinates are read with
// a comma or a point and shown with six decimals and a decimal comma.
class TFEditarTrechoCiot : public QDialog
{
    Q_OBJECT
public:
    explicit TFEditarTrechoCiot(QWidget *parent = nullptr);
    ~TFEditarTrechoCiot() override;

    void SetTrecho(const TCiotOrigemDestinoItem &T);
    void SetTituloAdicionar();
    void SetTituloEditar(int NumeroDoTrecho);
    // The edited leg; read it after an OK result.
    const TCiotOrigemDestinoItem &Trecho() const { return m_trecho; }

    QLabel *lblTitulo = nullptr;
    TDBLookupComboBoxC *dblcCidOrigem = nullptr;
    QPushButton *btnPesqCidOrigem = nullptr;
    QLineEdit *edtCepOrigem = nullptr;
    QLineEdit *edtLatOrigem = nullptr;
    QLineEdit *edtLonOrigem = nullptr;
    TDBLookupComboBoxC *dblcCidDestino = nullptr;
    QPushButton *btnPesqCidDestino = nullptr;
    QLineEdit *edtCepDestino = nullptr;
    QLineEdit *edtLatDestino = nullptr;
    QLineEdit *edtLonDestino = nullptr;
    QLineEdit *edtDistanciaKm = nullptr;
    QPushButton *btnEstimarKm = nullptr;
    QPushButton *btnConfirmar = nullptr;
    QPushButton *btnCancelar = nullptr;

    // Opens the city lists and fills the controls from the leg (run once, on first showing).
    void FormShow();
    void btnConfirmarClick();
    void btnCancelarClick();
    void btnEstimarKmClick();
    void btnPesqCidOrigemClick();
    void btnPesqCidDestinoClick();

protected:
    void showEvent(QShowEvent *evento) override;

private:
    void LeControles();
    void PesquisaCidade(TDBLookupComboBoxC &combo, DataSet &lista);

    TCiotOrigemDestinoItem m_trecho;
    std::unique_ptr<DataSet> m_qCidOrigem;
    std::unique_ptr<DataSet> m_qCidDestino;
    std::unique_ptr<DataSource> m_dsCidOrigem;
    std::unique_ptr<DataSource> m_dsCidDestino;
    bool m_mostrado = false;
};

// A coordinate as typed: trimmed, "," read as ".", 0 when empty or unreadable.
double LeCoordenadaTrecho(const QString &texto);
// A coordinate as shown: six decimals and a decimal comma; empty for 0.
QString TextoCoordenadaTrecho(double valor);
