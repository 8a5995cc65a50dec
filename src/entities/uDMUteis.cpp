/*
 * Sends e-mail and reports its progress and errors on screen, and prepares employee lookups and
 * the log of administrator operations. Send passes each stage to ZORoMail1MailProcess, which turns
 * it into text for a waiting window; a failure goes to ZORoMail1MailException, which closes the
 * window and shows an alert. The window itself is a pair of callbacks registered from outside, and
 * without them the stages simply go unshown.
 */
#include "uDMUteis.h"

#include "Exception.h"
#include "uDM1.h"
#include "util/Respondedor.h"

using namespace Qt::StringLiterals;

TDMUteis *DMUteis = nullptr;

namespace {
// A function-local static is created on first use, so registration works however early it comes.
TJanelaEsperaUteis &JanelaEsperaUteis()
{
    static TJanelaEsperaUteis janela;
    return janela;
}
} // namespace

bool TMailUteis::Send()
{
    // Works on a copy, so the progress callback is set for this sending only and Config stays as
    // the caller left it.
    TConfigSmtp config = Config;
    if (OnMailProcess)
        config.progresso = OnMailProcess;
    try {
        EnviaEmail(config, Mensagem);
        return true;
    } catch (const Exception &e) {
        // Without a handler the exception reaches the caller; with one, the caller just gets
        // false. Errors of types other than Exception pass through in both cases.
        if (!OnMailException)
            throw;
        OnMailException(e.Message());
        return false;
    }
}

void RegistraJanelaEsperaUteis(TJanelaEsperaUteis janela)
{
    JanelaEsperaUteis() = std::move(janela);
}

QString TextoEtapaEmail(TEtapaEmail etapa)
{
    switch (etapa) {
    case TEtapaEmail::Inicio: return u"Iniciando processo de envio."_s;
    case TEtapaEmail::Cabecalho: return u"Configurando o cabeçalho do e-mail."_s;
    case TEtapaEmail::Login: return u"Logando no servidor de e-mail."_s;
    case TEtapaEmail::InicioEnvio: return u"Iniciando os envios."_s;
    case TEtapaEmail::Destinatarios: return u"Processando lista de destinatários."_s;
    case TEtapaEmail::Copias: return u"Processando lista CC."_s;
    case TEtapaEmail::CopiasOcultas: return u"Processando lista BCC."_s;
    case TEtapaEmail::ResponderPara: return u"Processando lista ReplyTo."_s;
    case TEtapaEmail::Dados: return u"Enviando dados."_s;
    case TEtapaEmail::Logout: return u"Fazendo Logout no servidor de e-mail."_s;
    case TEtapaEmail::Anexos:
    case TEtapaEmail::Concluido: break;
    }
    return {};
}

// Needs DMConexao to exist already, as GetConn throws otherwise and the object is not created.
TDMUteis::TDMUteis()
    : QListaUsuario(TDM1::GetConn()), QFuncionarioCartao(TDM1::GetConn()), qInsereOperacoes(TDM1::GetConn())
{
    QListaUsuario.SetSQL(u"SELECT f.codfuncionario, f.administrador, f.inativo FROM funcionario f WHERE "
                         u"f.codfuncionario=:CODFUNCIONARIO AND f.senha=:SENHA"_s);
    QFuncionarioCartao.SetSQL(u"select codfuncionario, usuario, senha, nome, administrador, inativo from funcionario "
                              u"where codfuncionario=:codfuncionario"_s);
    qInsereOperacoes.SetSQL(u"insert into operacaoadm( formulario, codusuario, dataoperacao, tipooperacao ) values "
                            u"( :formulario, :codusuario, :dataoperacao, :tipooperacao);"_s);
    ZORoMail1.Config.host = u"127.0.0.1"_s;
    ZORoMail1.Config.porta = 25;
    ZORoMail1.OnMailProcess = [this](TEtapaEmail etapa) { ZORoMail1MailProcess(etapa); };
    ZORoMail1.OnMailException = [this](const QString &erro) { ZORoMail1MailException(erro); };
    if (!DMUteis)
        DMUteis = this;
}

TDMUteis::~TDMUteis()
{
    if (DMUteis == this)
        DMUteis = nullptr;
}

void TDMUteis::ZORoMail1MailProcess(TEtapaEmail etapa)
{
    const TJanelaEsperaUteis &janela = JanelaEsperaUteis();
    // The final stage has no text of its own; it closes the window and must be handled before the
    // lookup.
    if (etapa == TEtapaEmail::Concluido) {
        if (janela.fecha)
            janela.fecha();
        return;
    }
    const QString texto = TextoEtapaEmail(etapa);
    // Anexos yields no text, so the window keeps showing the previous stage while attachments are
    // processed.
    if (!texto.isEmpty() && janela.abre)
        janela.abre(texto);
}

void TDMUteis::ZORoMail1MailException(const QString &erro)
{
    // The sending stopped before its end: a waiting window left open would never close.
    if (const TJanelaEsperaUteis &janela = JanelaEsperaUteis(); janela.fecha)
        janela.fecha();
    ExibeAlerta(erro, TTipoAlerta::TAPressioneESC);
}
