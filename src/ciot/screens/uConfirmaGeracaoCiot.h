#pragma once

#include "service/qxCiotTipos.h"

#include <QDialog>
#include <QHash>
#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTextEdit;

// The confirmation of one CIOT request before it is sent: pre-filled from the manifest (or
// from the failed attempt being corrected), with its trip legs, the manifest's payment-value
// check, the checks of "Confirmar" and the generation through TqxCiot. It stays open after a
// failed generation and closes only through its two buttons. Number edits use the Brazilian
// forms (grouping ".", decimal ",").
class TFConfirmaGeracaoCiot : public QDialog
{
    Q_OBJECT
public:
    explicit TFConfirmaGeracaoCiot(QWidget *parent = nullptr);
    ~TFConfirmaGeracaoCiot() override;

    void SetDocumento(const QString &TipoDoc, qint32 CodDoc);
    void SetContratante(qint32 CodContratante);
    void SetCiotReenvio(qint32 CodCiot);

    qint32 CodCiotReenvio() const { return FCodCiotReenvio; }
    const QList<TCiotOrigemDestinoItem> &Trechos() const { return FTrechos; }
    // The request as the last "Confirmar" collected it.
    const TCiotDadosViagem &Dados() const { return FDados; }
    // How long "Confirmar" waits for another workstation's work on the manifest, in milliseconds.
    inline static int EsperaTravaMs = 120000;

    QLabel *lblTitulo = nullptr;
    QComboBox *cbTipoOperacao = nullptr;
    QLineEdit *edtCpfCnpjContratado = nullptr;
    QLineEdit *edtRntrcContratado = nullptr;
    QLineEdit *edtCpfCnpjContratante = nullptr;
    QLineEdit *edtRntrcContratante = nullptr;
    QLineEdit *edtCpfMotorista = nullptr;
    QLineEdit *edtCnhMotorista = nullptr;
    QLineEdit *edtPlaca = nullptr;
    QLineEdit *edtRntrcVeiculo = nullptr;
    QLineEdit *edtNumEixos = nullptr;
    QTableWidget *sgTrechos = nullptr;
    QPushButton *btnAdicionarTrecho = nullptr;
    QPushButton *btnEditarTrecho = nullptr;
    QPushButton *btnRemoverTrecho = nullptr;
    QPushButton *btnEstimarKmTodos = nullptr;
    QLineEdit *edtCodNaturezaCarga = nullptr;
    QLineEdit *edtPesoCargaKg = nullptr;
    QComboBox *cbTipoCarga = nullptr;
    QLineEdit *edtValorFrete = nullptr;
    QLineEdit *edtValorAdiantamento = nullptr;
    QLineEdit *edtValorPedagio = nullptr;
    QComboBox *cbTipoPagamento = nullptr;
    QTextEdit *memValidacao = nullptr;
    QPushButton *btnConfirmar = nullptr;
    QPushButton *btnCancelar = nullptr;

    // Builds the request and the legs from the database. Showing runs it unless the caller
    // already did (to receive its failures); database failures are thrown.
    void FormShow();
    void btnConfirmarClick();
    void btnCancelarClick();
    void btnAdicionarTrechoClick();
    void btnEditarTrechoClick();
    void btnRemoverTrechoClick();
    void btnEstimarKmTodosClick();
    void sgTrechosDblClick();

public Q_SLOTS:
    // Refused (with its message) unless a button or a generation set the result.
    void reject() override;

protected:
    void showEvent(QShowEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;
    void hideEvent(QHideEvent *evento) override;

private:
    void PreencheDoMdfe();
    void PreencheDaTentativa();
    void MontaTrechosPadrao();
    void MostraTrechos();
    // Runs the manifest's checks (payment values, whether a CIOT is required) once a showing.
    void ValidaValores();
    // The panel: the last failure, the manifest's checks and what "Confirmar" would refuse.
    void AtualizaValidacao();
    // The failure in the panel; with `conselho`, where to correct it is added when the message
    // says nothing of that itself (a stop at the answers kept here says what to do).
    void MostraFalha(const QString &titulo, const QString &mensagem, bool conselho = true);
    // The failure's message as the panel and the message box both tell it, lines split by `quebra`.
    QString TextoDaFalha(const QString &quebra) const;
    void ColetaDados();
    QStringList Verificacoes() const;
    void Transmite();
    void LeLinhasDaTela();
    QString RotuloCidade(qint32 codigo, QHash<qint32, QString> &memoria) const;
    void Fecha(int resultado);

    QString FTipoDoc;
    qint32 FCodDoc = 0;
    qint32 FCodContratantePref = 0;
    qint32 FCodCiotReenvio = 0;
    TCiotDadosViagem FDados;
    QString FMensagemAnterior;
    QString FTextoValidacao;
    struct TValidacaoMdfe
    {
        bool SoMdfe = false; // not a manifest: no check
        bool ValoresOk = true;
        QString ErrosValores;
        QString Dispensa; // why no CIOT is required, when none is
    } m_validacao;
    QString m_tituloFalha;
    QString m_mensagemFalha;
    bool m_conselhoFalha = true;
    QList<TCiotOrigemDestinoItem> FTrechos;
    QHash<const QLineEdit *, QString> m_errosNumeros; // number edits "Confirmar" cannot take, and why
    bool m_resultadoDefinido = false;
    bool m_preparado = false; // FormShow ran for the coming or current showing
};

// Numbers as the screen shows them: digit grouping "." and decimal ",".
QString TextoNumeroCiot(double valor, int casas);
// A number read back as a clerk types it: "." groups digits only in groups of three after a
// leading group that is not zero ("1.234", "1.234.567"); otherwise a lone "." is the decimal
// separator ("0.500", ".5", "1500.50"); "1,500.25" is read with "," grouping. Anything else
// ("1.234.5", "1.23,5", letters) is refused, and so are decimals past the given places unless
// they are zeros. An empty text is 0. False, with valor 0 and the reason in motivo, when refused.
bool LeNumeroCiot(const QString &texto, int casas, double &valor, QString *motivo = nullptr);
// The largest values the request fields take: the payment provider's freight and toll values
// (ten characters with two decimals) and its cargo weight (seven with two decimals).
inline constexpr double kMaximoValorCiot = 99999999.99;
inline constexpr double kMaximoPesoCiot = 99999.99;
