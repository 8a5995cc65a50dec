#pragma once

#include "util/Respondedor.h"

#include <QDialog>
#include <QValidator>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The one-value prompt: a question above an edit box, Confirmar and Cancelar. The kind filters
// what is typed and pasted alike (tcInteger digits, tcDouble digits and the Brazilian decimal
// comma), TamanhoMaximo caps the trimmed length, TamanhoMinimo is checked on Confirmar.
class TFObterCampo : public QDialog
{
    Q_OBJECT

public:
    explicit TFObterCampo(QWidget *parent = nullptr);

    TCOperacaoCampo Operacao = TCOperacaoCampo::tcString;
    int TamanhoMinimo = 0;
    int TamanhoMaximo = 0;
    double ValorInicial = 0;

    QLineEdit *Edit1() const { return m_edit; }
    QLabel *lbTitulo() const { return m_titulo; }
    QPushButton *btnConfirmar() const { return m_confirmar; }
    QPushButton *btnCancelar() const { return m_cancelar; }

    // Whether a typed character passes (the key filter).
    bool AceitaCaractere(QChar c) const;

public Q_SLOTS:
    // Refused, with "O Tamanho Mínimo para este campo e: N", while the text is too short.
    void accept() override;

protected:
    void showEvent(QShowEvent *evento) override;
    bool eventFilter(QObject *alvo, QEvent *evento) override;

private:
    void FormShow();

    QLabel *m_titulo;
    QLineEdit *m_edit;
    QPushButton *m_confirmar;
    QPushButton *m_cancelar;
};

// Holds pasted and dropped text to the prompt's kind and maximum length.
class TValidadorObterCampo : public QValidator
{
public:
    explicit TValidadorObterCampo(TFObterCampo &tela);
    State validate(QString &texto, int &posicao) const override;

private:
    const TFObterCampo &m_tela;
};

// Asks for one value through the registered responder. True when confirmed, with Valor the
// trimmed text; False when cancelled, with Valor empty.
bool ObterCampo(const QString &TituloJanela, const QString &Titulo, QString &Valor, int TamanhoMaximo,
                int TamanhoMinimo, TCOperacaoCampo Operacao);

// The dialog behind ObterCampo (the real responder's answer).
std::optional<QString> ExecutaObterCampo(const TPedidoCampo &pedido);

// Hides the form's on-screen keyboard panel ("pnTeclado") and gives its room back, sideways
// when Horizontal, else below.
void OcultaTecladoVirtual(QWidget &Form, bool Horizontal);
