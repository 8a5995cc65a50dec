#pragma once

#include "uCadastroPadrao.h"
#include "uTelaPadrao.h"

#include <QColor>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

// The findings of the pre-transmission check: errors and warnings apart. Ends with OK to
// transmit (with errors only after a second yes) or with cancel ("Corrigir").
class TFValidacaoMDFe : public TTelaPadrao
{
    Q_OBJECT

public:
    explicit TFValidacaoMDFe(QWidget *parent = nullptr);

    // Either list may be absent (nullptr).
    void CarregarResultado(const QStringList *Erros, const QStringList *Avisos);

    void btnTransmitirClick();
    void btnCancelarClick();

    // The symbols' font: one that holds "✕", "⚠" and "✓".
    static QString FonteSimbolos();

    static inline const QColor CorErro{0xCF, 0x3B, 0x3B};
    static inline const QColor CorAviso{0xE0, 0x81, 0x1E};
    static inline const QColor CorOk{0x36, 0x80, 0x38};
    static inline const QColor CorSelecao{0xF4, 0xF4, 0xF4};

    QLabel *lblIcone;
    QLabel *lblTitulo;
    QLabel *lblStatus;
    QWidget *pnlErrosBox;
    QLabel *lblErros;
    QListWidget *lbErros;
    QWidget *pnlAvisosBox;
    QLabel *lblAvisos;
    QListWidget *lbAvisos;
    QWidget *pnlBotoes;
    QPushButton *btnTransmitir;
    QPushButton *btnCancelar;
};

// The closing date and time of a manifest, as "dd/MM/yyyy hh:mm:ss"; "Confirmar" ends with OK,
// "Cancelar" with cancel. The caller fills and reads the edit.
class TFDadosEncerramento : public TFCadastroBasicoPadrao
{
    Q_OBJECT

public:
    explicit TFDadosEncerramento(QWidget *parent = nullptr);

    QLabel *lblManifesto; // "Encerrar o MDF-e nº 9, série 1"
    QLabel *lblData;
    QLineEdit *edtData;

    // Names the manifest the closure goes to (NomeDoManifesto).
    void NomeiaManifesto(const QString &Nome);

    void BtnConfirmarClick() override;
    void BtnCancelarClick() override;
};
