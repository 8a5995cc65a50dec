#pragma once

#include "db/Query.h"
#include "mail/Email.h"

#include <QString>

#include <functional>

class Connection;

// A mail component: the server and the message Send sends, on the calling thread.
struct TMailUteis
{
    TConfigSmtp Config;
    TEmail Mensagem;
    std::function<void(TEtapaEmail)> OnMailProcess;
    std::function<void(const QString &erro)> OnMailException;

    // True when the message went. A failure goes to OnMailException (false), or is thrown
    // (Exception) when there is no handler.
    bool Send();
};

// The waiting window the mail progress shows: abre opens it (or keeps it open) with a text,
// fecha closes it. The shell registers it at start-up; without one no window is shown.
struct TJanelaEsperaUteis
{
    std::function<void(const QString &texto)> abre;
    std::function<void()> fecha;
};
void RegistraJanelaEsperaUteis(TJanelaEsperaUteis janela);

// The text the waiting window shows at a step; empty for the attachments and the end.
QString TextoEtapaEmail(TEtapaEmail etapa);

// The shared utility module: the queries of the administrator authorisation, on the main
// connection, and a mail component. One instance, created at start-up after DMConexao; while
// it lives it is DMUteis.
class TDMUteis
{
public:
    // Throws Exception when the connection module does not exist yet.
    TDMUteis();
    ~TDMUteis();
    TDMUteis(const TDMUteis &) = delete;
    TDMUteis &operator=(const TDMUteis &) = delete;

    // The employee :CODFUNCIONARIO when its password equals :SENHA.
    Query QListaUsuario;
    // The employee :codfuncionario, for the card check.
    Query QFuncionarioCartao;
    // One row of operacaoadm (:formulario, :codusuario, :dataoperacao, :tipooperacao).
    Query qInsereOperacoes;
    // 127.0.0.1, port 25; its handlers are the two below.
    TMailUteis ZORoMail1;

    // Each step's text in the waiting window, opened when needed; closed at the end.
    void ZORoMail1MailProcess(TEtapaEmail etapa);
    // Closes the waiting window and shows the error (TAPressioneESC).
    void ZORoMail1MailException(const QString &erro);
};

extern TDMUteis *DMUteis;
