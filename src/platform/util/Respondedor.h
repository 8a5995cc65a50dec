#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// The kinds of the message dialog.
enum class TTipoAlerta : quint8 {
    TAConfirmaCancela = 0,  // "Confirmar" / "Cancelar"
    TASimNao = 1,           // "Sim" / "Não", focus on "Sim"
    TAPressioneESC = 2,     // no buttons: information or error
    TANaoSim = 3,           // "Sim" / "Não", focus on "Não"
    TAPersonalizado = 4,    // two buttons with the caller's captions
};

enum class TTipoDialogoArquivo { Abrir, Salvar, Pasta };

// One file or folder question.
struct TPedidoArquivo
{
    TTipoDialogoArquivo tipo = TTipoDialogoArquivo::Abrir;
    QString titulo;
    QString pastaInicial;
    QString nomeSugerido;    // Salvar: the name offered
    QString filtro;          // Qt form: "Arquivos BMP (*.bmp);;Todos os Arquivos (*)"
    QString extensaoPadrao;  // without the dot; added to a typed name that has none
};

// The kind of value ObterCampo asks for.
enum class TCOperacaoCampo : quint8 {
    tcString = 0,   // free text
    tcDouble = 1,   // decimal number
    tcInteger = 2,  // whole number
    tcSenha = 3,    // password, masked
};

// One value prompt.
struct TPedidoCampo
{
    QString tituloJanela;
    QString titulo;
    QString valor;              // the initial value
    int tamanhoMaximo = 0;      // 0 or less: none
    int tamanhoMinimo = 0;      // 0: none
    TCOperacaoCampo operacao = TCOperacaoCampo::tcString;
};

// One administrator authorisation: modo 0 an administrator, 1 any employee; cartao asks for
// the employee card instead of employee and password.
struct TPedidoAutorizacao
{
    quint8 modo = 0;
    bool cartao = false;
};

// What the user gave: the card as typed, or the employee chosen (0 none) with the password.
// F1 on the card page answers with employee and password (cartao false).
struct TRespostaAutorizacao
{
    bool cartao = false;
    QString cartaoDigitado;
    int codfuncionario = 0;
    QString senha;
};

// Answers every modal question of the program. The shell registers the real dialogs at
// start-up; tests register one that answers without a person. Main thread only.
class IRespondedor
{
public:
    virtual ~IRespondedor() = default;
    // True only when the first button was pressed.
    virtual bool ExibeAlerta(const QString &texto, TTipoAlerta tipo,
                             const QString &captionConfirmar,
                             const QString &captionCancelar) = 0;
    // The chosen file or folder (full path); nullopt when the user cancelled.
    virtual std::optional<QString> EscolheArquivo(const TPedidoArquivo &pedido) = 0;
    // The text confirmed; nullopt when the user cancelled.
    virtual std::optional<QString> ObterCampo(const TPedidoCampo &pedido) = 0;
    // nullopt when the user cancelled.
    virtual std::optional<TRespostaAutorizacao> SolicitaAutorizacao(const TPedidoAutorizacao &pedido) = 0;
};

// Borrowed: it must outlive its registration. nullptr goes back to the built-in responder,
// which writes each message to standard error, answers False and chooses no file.
void RegistraRespondedor(IRespondedor *respondedor);
IRespondedor *RespondedorRegistrado();  // nullptr when none

// The message dialog and yes/no question. The captions are read only for TAPersonalizado.
bool ExibeAlerta(const QString &Texto, TTipoAlerta Tipo,
                 const QString &CaptionConfirmar = QString(),
                 const QString &CaptionCancelar = QString());

// While it lives, the messages (TAPressioneESC) ExibeAlerta is given on the thread that made it
// are kept, not shown: nothing waits for a person while that thread holds what another
// workstation waits for. Solta shows them in order and keeps no more; its end does the same.
// Questions still ask. Nests: once one lets go, what it shows goes to the one made before it.
class AlertasRetidos
{
public:
    AlertasRetidos();
    ~AlertasRetidos();
    AlertasRetidos(const AlertasRetidos &) = delete;
    AlertasRetidos &operator=(const AlertasRetidos &) = delete;

    void Solta();

private:
    friend bool ExibeAlerta(const QString &, TTipoAlerta, const QString &, const QString &);
    AlertasRetidos *m_anterior = nullptr;
    bool m_retendo = true;
    QStringList m_textos;
};

std::optional<QString> EscolheArquivo(const TPedidoArquivo &pedido);
// Through the registered responder; nullopt (cancelled) without one.
std::optional<QString> PerguntaCampo(const TPedidoCampo &pedido);
std::optional<TRespostaAutorizacao> PerguntaAutorizacao(const TPedidoAutorizacao &pedido);
