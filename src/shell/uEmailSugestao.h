#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// Sends one message through the SMTP server `host`:`porta` with the login `emitente`/`senha`
// (also the sender address). Port "587" uses STARTTLS, "465" implicit TLS, any other `ssl`
// (implicit) or STARTTLS; a failure is retried once on the other standard port. Blank copy
// recipients and blank or missing attachments are left out. Shows "Erro ao enviar E-Mail:"
// with the reason when both attempts fail. True when the message was sent.
bool EnviarEmail(const QString &destinatario1, const QString &destinatario2,
                 const QString &destinatario3, const QString &destinatario4,
                 const QString &assunto, const QString &Anexo, const QString &Anexo2,
                 const QString &mensagem, const QString &host, const QString &porta,
                 const QString &emitente, const QString &senha, bool ssl);

// The company data the contact window shows and sends, read when it is shown and again
// before each sending.
struct TDadosSugestao
{
    QString razaoSocial;
    QString cnpjCpf;
    QString versaoPdv;   // dadospaf.versao
};
using TLeitorDadosSugestao = std::function<TDadosSugestao()>;

// The issuing company as DMConexao->TabEmitente holds it and the reopened QDadosPAF. Throws
// when the query fails.
TDadosSugestao LeDadosSugestao();

// The contact window "Fale Conosco ". Mail server, login and recipients come from the
// section [FaleConosco] of arquivo.ini (keys Host, Porta, Usuario, Senha, Destinatario1..4,
// ArquivoCA), with the maker's values as defaults.
class TFSugestao : public QDialog
{
    Q_OBJECT

public:
    explicit TFSugestao(TLeitorDadosSugestao leitor, QWidget *parent = nullptr);

    // "Enviar".
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *evento) override;

private:
    void FormShow();

    TLeitorDadosSugestao m_leitor;
    QLineEdit *m_edit1 = nullptr;   // name
    QLineEdit *m_edit2 = nullptr;   // company
    QLineEdit *m_edit3 = nullptr;   // CNPJ
    QLineEdit *m_edit5 = nullptr;   // telephone
    QComboBox *m_comboBox1 = nullptr;
    QPlainTextEdit *m_mSugestao = nullptr;
};

// Shows the contact window modally for the company database of DMConexao.
void ChamaSugestao();

// Makes the waiting window the one the utility module's mail progress shows. Called once at
// start-up.
void InstalaJanelaEsperaEmail();
