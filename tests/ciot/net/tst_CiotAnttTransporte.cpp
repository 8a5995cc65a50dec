#include "AgenciaFalsa.h"
#include "LimiteTamanhoArquivo.h"
#include "PkiTeste.h"
#include "TestSupport.h"
#include "util/uLogErro.h"
#include "service/qxCiotAnttTransporte.h"
#include "service/qxCiotPaths.h"

#include "http/HttpCliente.h"

#include "DTO.CiotConfiguracao.h"
#include "ssl/RepositorioCertificados.h"
#include "util/Relogio.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <openssl/ssl.h>

using namespace Qt::StringLiterals;

namespace {
const TPkiTeste &Pki()
{
    return TPkiTeste::Instancia();
}

// The test PKI's client certificate in the store, configured by its serial written in lower
// case with a blank between byte pairs.
class CiotAnttTransporte : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TRepositorioCertificados().Importar(Pki().ClientePfx, TPkiTeste::kSenha);
        QString serie;
        for (qsizetype i = 0; i < Pki().SerieCliente.size(); i += 2)
            serie += Pki().SerieCliente.mid(i, 2).toLower() + u' ';
        m_config.Certificado_numserie = u' ' + serie;
        m_config.Ambiente = u"Homologacao"_s;
    }

    TqxCiotAnttTransporte Transporte(const QString &base)
    {
        m_config.Url_customizada = base;
        TqxCiotAnttTransporte t(&m_config);
        t.Enderecos.ArquivoCA = Pki().ArquivoCA;
        t.TimeOutConexaoMs = 3000;
        t.TimeOutMs = 5000;
        return t;
    }

    struct Envio
    {
        bool ok;
        QString resposta;
        int status;
        QString erro;
    };
    static Envio Envia(const TqxCiotAnttTransporte &t, const QString &operacao = u"DeclaracaoOperacaoTransporte"_s)
    {
        Envio e{};
        TJsonObjeto corpo;
        corpo.Add(u"Nome"_s, u"São João"_s).Add(u"PesoCarga"_s, 12.5);
        e.ok = t.EnviarJson(operacao, corpo, e.resposta, e.status, e.erro);
        return e;
    }

    TCiotConfiguracao m_config;
};

TEST_F(CiotAnttTransporte, BaseComESemBarraCabecalhosECorpo)
{
    TAgenciaFalsa agencia({.ExigirCertificadoCliente = true});
    agencia.Responder("DeclaracaoOperacaoTransporte",
                      TAgenciaFalsa::Json(u"{\"Codigo\":110,\"Mensagem\":\"Inserção\"}"_s.toUtf8()));
    const Envio e = Envia(Transporte(agencia.Base()));
    EXPECT_TRUE(e.ok) << e.erro.toStdString();
    EXPECT_EQ(e.status, 200);
    EXPECT_TRUE(e.erro.isEmpty());
    EXPECT_EQ(e.resposta, u"{\"Codigo\":110,\"Mensagem\":\"Inserção\"}"_s);
    EXPECT_TRUE(Envia(Transporte(agencia.Base() + u'/')).ok);

    EXPECT_EQ(agencia.Chamadas("DeclaracaoOperacaoTransporte"), 2);
    const auto reqs = agencia.Requisicoes();
    ASSERT_EQ(reqs.size(), 2);
    for (const TRequisicaoRecebida &r : reqs) {
        EXPECT_EQ(r.Metodo, "POST");
        EXPECT_EQ(r.Caminho, "/pefServices/api/DeclaracaoOperacaoTransporte");
        EXPECT_EQ(r.Cabecalhos.value("content-type"), "application/json");
        EXPECT_EQ(r.Cabecalhos.value("accept-charset"), "utf-8");
        EXPECT_EQ(r.Cabecalhos.value("user-agent"), "Pandrivel-CIOT/1.0");
        EXPECT_EQ(r.Corpo, QByteArray(R"({"Nome":"S\u00e3o Jo\u00e3o","PesoCarga":12.5})"));
        EXPECT_TRUE(r.CertificadoCliente.contains(u"EMPRESA TESTE LTDA"_s)) << r.CertificadoCliente.toStdString();
    }
}

TEST_F(CiotAnttTransporte, EnderecoPeloAmbienteSemConexao)
{
    TCiotConfiguracao c;
    TqxCiotAnttTransporte t(&c);
    t.Enderecos.Producao = u"https://prod.exemplo.invalid/pefServices"_s;
    t.Enderecos.Homologacao = u"https://hml.exemplo.invalid/pefServices/"_s;
    c.Ambiente = u"PRODUCAO"_s;
    EXPECT_EQ(t.UrlOperacao(u"DeclaracaoOperacaoTransporte"_s),
              u"https://prod.exemplo.invalid/pefServices/api/DeclaracaoOperacaoTransporte"_s);
    c.Ambiente = u"Producao "_s;
    EXPECT_EQ(t.UrlOperacao(u"X"_s), u"https://hml.exemplo.invalid/pefServices/api/X"_s);
    c.Url_customizada = u"   "_s;
    EXPECT_EQ(t.UrlBase(), u"https://hml.exemplo.invalid/pefServices/"_s);
    TqxCiotAnttTransporte semConfig(nullptr);
    semConfig.Enderecos = t.Enderecos;
    EXPECT_EQ(semConfig.UrlBase(), t.Enderecos.Homologacao);
    EXPECT_EQ(semConfig.SelecionarCertificado(), nullptr);
    // The placeholders stand until the owner gives the hosts.
    EXPECT_TRUE(TqxCiotAnttTransporte(nullptr).UrlBase().contains(u".invalid/pefServices"_s));
}

TEST_F(CiotAnttTransporte, SemCertificadoCorrespondente)
{
    m_config.Certificado_numserie = u"0BADC0DE"_s;
    TAgenciaFalsa opcional({.CertificadoClienteOpcional = true});
    const QString url = opcional.Base() + u"/api/DeclaracaoOperacaoTransporte"_s;
    Envio e = Envia(Transporte(opcional.Base()));
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.status, 403);
    EXPECT_EQ(e.erro,
              u"HTTP 403 em "_s + url
                  + u" - certificado mTLS ausente, expirado ou rejeitado pela ANTT.\r\nVerifique:\r\n"
                    u" - Cert ICP-Brasil A1/A3 instalado no Windows Cert Store (Pessoal).\r\n"
                    u" - RNTRC do CNPJ esta ATIVO (consulte no portal ANTT).\r\n"
                    u" - Numero de serie do cert configurado em ciot_configuracao bate com o instalado."_s);
    EXPECT_TRUE(e.resposta.contains(u"Certificado do cliente ausente"_s));

    TAgenciaFalsa exigente({.ExigirCertificadoCliente = true});
    e = Envia(Transporte(exigente.Base()));
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.status, 0);
    EXPECT_TRUE(e.erro.startsWith(u"Erro HTTP em "_s + exigente.Base() + u"/api/DeclaracaoOperacaoTransporte: "_s))
        << e.erro.toStdString();
    EXPECT_TRUE(exigente.Requisicoes().isEmpty());
}

TEST_F(CiotAnttTransporte, StatusDeFalhaComSeusTextosECorpo)
{
    TAgenciaFalsa agencia;
    const QString url = agencia.Base() + u"/api/CancelamentoOperacaoTransporte"_s;
    agencia.Responder("CancelamentoOperacaoTransporte",
                      TAgenciaFalsa::Json(R"({"Codigo":205,"Mensagem":"Campo"})", 422));
    agencia.Responder("CancelamentoOperacaoTransporte", TAgenciaFalsa::Json("{}", 500));
    TRespostaFalsa indisponivel = TAgenciaFalsa::Json("fora", 503);
    indisponivel.TextoStatus = "Fora do Ar";
    agencia.Responder("CancelamentoOperacaoTransporte", indisponivel);
    const TqxCiotAnttTransporte t = Transporte(agencia.Base());

    Envio e = Envia(t, u"CancelamentoOperacaoTransporte"_s);
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.status, 422);
    EXPECT_EQ(e.erro, u"HTTP 422 em "_s + url + u": Unprocessable Entity"_s);
    EXPECT_EQ(e.resposta, u"{\"Codigo\":205,\"Mensagem\":\"Campo\"}"_s);
    // Not the agency's answer: the status's own text all the same, then why the body cannot be read.
    e = Envia(t, u"CancelamentoOperacaoTransporte"_s);
    EXPECT_EQ(e.erro, u"HTTP 500 (erro do servidor ANTT): Internal Server Error\r\n"
                      u"HTTP 500: a resposta não é a do serviço (começa com \"{}\")."_s);
    e = Envia(t, u"CancelamentoOperacaoTransporte"_s);
    EXPECT_EQ(e.erro, u"HTTP 503 (erro do servidor ANTT): Fora do Ar\r\n"
                      u"HTTP 503: a resposta não é a do serviço (começa com \"fora\")."_s);
    EXPECT_EQ(e.resposta, u"fora"_s);
    // A gateway's page under 401: the certificate's text, whoever wrote the body.
    TRespostaFalsa pagina = TAgenciaFalsa::Json("<html>401</html>", 401);
    pagina.ContentType = "text/html";
    agencia.Responder("CancelamentoOperacaoTransporte", pagina);
    e = Envia(t, u"CancelamentoOperacaoTransporte"_s);
    EXPECT_TRUE(e.erro.startsWith(u"HTTP 401 em "_s + url + u" - certificado mTLS ausente"_s)) << e.erro.toStdString();
    EXPECT_TRUE(e.erro.endsWith(u"\r\nHTTP 401: a resposta não é a do serviço (começa com \"<html>401</html>\")."_s))
        << e.erro.toStdString();

    const TqxCiotAnttTransporte outra = Transporte(agencia.Servidor().Url(u"/outroServico"_s));
    e = Envia(outra);
    EXPECT_EQ(e.status, 404);
    EXPECT_EQ(e.erro,
              u"HTTP 404 em "_s + agencia.Servidor().Url(u"/outroServico/api/DeclaracaoOperacaoTransporte"_s)
                  + u"\r\nCausas possiveis:\r\n"
                    u" - URL do servico incorreta (verifique se a rota e o ambiente estao certos).\r\n"
                    u" - Ambiente de homologacao indisponivel.\r\n"
                    u" - Endpoint customizado divergente (campo url_customizada da config)."_s);
}

TEST_F(CiotAnttTransporte, FalhasDeConexaoViramErroHttpSemResposta)
{
    const auto confere = [](const Envio &e, const QString &url) {
        EXPECT_FALSE(e.ok);
        EXPECT_EQ(e.status, 0);
        EXPECT_TRUE(e.resposta.isEmpty());
        EXPECT_TRUE(e.erro.startsWith(u"Erro HTTP em "_s + url + u"/api/DeclaracaoOperacaoTransporte: "_s))
            << e.erro.toStdString();
    };
    // A port nobody listens on.
    confere(Envia(Transporte(u"https://127.0.0.1:1/pefServices"_s)), u"https://127.0.0.1:1/pefServices"_s);

    TAgenciaFalsa antiga({.VersaoTlsMinima = TLS1_1_VERSION, .VersaoTlsMaxima = TLS1_1_VERSION});
    confere(Envia(Transporte(antiga.Base())), antiga.Base());
    EXPECT_TRUE(antiga.Requisicoes().isEmpty());

    // Plain HTTP is refused before connecting: the body and the certificate never leave.
    TAgenciaFalsa agencia;
    QString http = agencia.Base();
    http.replace(u"https://"_s, u"http://"_s);
    const Envio e = Envia(Transporte(http));
    confere(e, http);
    EXPECT_TRUE(e.erro.endsWith(u"o endereço do serviço não usa HTTPS."_s));
    EXPECT_EQ(agencia.Servidor().FalhasTls(), 0);

    agencia.Responder("DeclaracaoOperacaoTransporte", TRespostaFalsa::Atraso(5000));
    TqxCiotAnttTransporte lento = Transporte(agencia.Base());
    lento.TimeOutMs = 400;
    QElapsedTimer relogio;
    relogio.start();
    confere(Envia(lento), agencia.Base());
    EXPECT_LT(relogio.elapsed(), 4000);
}

// An address typed with "user:password@" reaches no message: the host and path stay, the
// user information goes, found as the HTTP client reads the address. Where the client reads no
// address (a password with an unencoded "@", or "/", "?" or "#" that is no port), everything up
// to the last "@" goes and no password may travel to the address.
TEST_F(CiotAnttTransporte, UsuarioESenhaDoEnderecoForaDasMensagens)
{
    const QString kInvalido = u"o endereço do serviço não é um endereço válido (escreva \"/\", \"?\", \"#\" e \"@\" do "
                              u"usuário e da senha como %2F, %3F, %23 e %40)."_s;
    const QString kSemHttps = u"o endereço do serviço não usa HTTPS."_s;
    const struct
    {
        const char *nome;
        QString url, limpa, recusa;
    } casos[] = {
        {"usuario_e_senha", u"https://u:p@host:8443/pef?x=1"_s, u"https://host:8443/pef?x=1"_s, {}},
        {"arroba_na_senha", u"https://u:p@s@host/pef"_s, u"https://host/pef"_s, kInvalido},
        {"so_usuario_sem_caminho", u"HTTPS://u@host"_s, u"HTTPS://host"_s, {}},
        {"sem_esquema", u"u:p@host/pef"_s, u"host/pef"_s, kSemHttps},
        {"arroba_so_no_caminho", u"https://host/pef/a@b?c=d@e"_s, u"https://host/pef/a@b?c=d@e"_s, {}},
        {"sem_credenciais", u"https://host/pef"_s, u"https://host/pef"_s, {}},
        {"barra_na_senha", u"https://u:s3/gr@host/pef"_s, u"https://host/pef"_s, kInvalido},
        {"interrogacao_na_senha", u"https://u:s3?gr@host/pef"_s, u"https://host/pef"_s, kInvalido},
        {"cerquilha_na_senha", u"https://u:s3#gr@host/pef"_s, u"https://host/pef"_s, kInvalido},
        // An "@" the client reads past a host, with or without a port, is the address's own.
        {"arroba_na_consulta", u"https://u:p@host/c?x=a@b"_s, u"https://host/c?x=a@b"_s, {}},
        {"sem_esquema_arroba_na_consulta", u"u:p@host/c?x=a@b"_s, u"host/c?x=a@b"_s, kSemHttps},
        {"sem_esquema_arroba_no_fragmento", u"u@host#a@b"_s, u"host#a@b"_s, kSemHttps},
        {"porta_e_arroba_na_consulta", u"https://127.0.0.1:9/x?u=joao:s3cr3t@h"_s,
         u"https://127.0.0.1:9/x?u=joao:s3cr3t@h"_s, {}},
        {"porta_e_arroba_no_caminho", u"https://host:8443/a@b"_s, u"https://host:8443/a@b"_s, {}},
        {"barra_depois_de_senha_de_digitos", u"https://u:123/45@host/pef"_s, u"https://u:123/45@host/pef"_s, {}},
        // The client guesses http for "https:\\": its user "https" goes, the scheme as written stays.
        {"barras_invertidas", u"https:\\\\u:p@host/x"_s, u"https:\\\\host/x"_s, kSemHttps},
        {"uma_barra", u"https:/u:p@host/pef"_s, u"https:/host/pef"_s, {}},
        {"tres_barras", u"https:///u:p@host/pef"_s, u"https:///host/pef"_s, {}},
        {"uma_barra_http", u"http:/u:p@host/pef"_s, u"http:/host/pef"_s, kSemHttps},
        {"opcoes_do_usuario", u"https://u;x=1:p@host/"_s, u"https://host/"_s, {}},
        {"senha_codificada", u" https://u:s3%2Fgr%40@host/pef "_s, u" https://host/pef "_s, {}},
        {"esquema_sem_barra_e_usuario", u"https:u:p@host/pef"_s, u"host/pef"_s, kSemHttps},
        {"sem_barras_nem_credenciais", u"https:127.0.0.1:8443"_s, u"https:127.0.0.1:8443"_s, kSemHttps},
    };
    for (const auto &caso : casos) {
        EXPECT_EQ(EnderecoSemCredenciais(caso.url), caso.limpa) << caso.nome;
        EXPECT_EQ(RecusaEnderecoComSenha(caso.url), caso.recusa) << caso.nome;
    }

    TAgenciaFalsa agencia;
    const QString base = agencia.Servidor().Url(u"/outroServico"_s);
    const QString comSenha = QString(base).replace(u"https://"_s, u"https://usuario:s3gr3d0@"_s);
    Envio e = Envia(Transporte(comSenha));
    EXPECT_EQ(e.status, 404);
    EXPECT_TRUE(e.erro.startsWith(u"HTTP 404 em "_s + base + u"/api/DeclaracaoOperacaoTransporte\r\n"_s))
        << e.erro.toStdString();
    EXPECT_FALSE(e.erro.contains(u"s3gr3d0"_s));

    QString http = comSenha;
    http.replace(u"https://"_s, u"http://"_s);
    e = Envia(Transporte(http));
    EXPECT_EQ(e.erro, u"Erro HTTP em "_s + QString(base).replace(u"https://"_s, u"http://"_s)
                          + u"/api/DeclaracaoOperacaoTransporte: o endereço do serviço não usa HTTPS."_s);
}

TEST_F(CiotAnttTransporte, LogsComNomeDoRelogioSegredosMascaradosESemSobrescrever)
{
    DefineRelogio([] { return QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9, 45)); });
    const TqxCiotAnttTransporte t(&m_config);
    const QString texto = uR"({"Usuario":"u","Senha":"segredo","AccessToken":"abc\"d","Valor":1.5,"token":123})"_s;
    const QString primeiro = t.GravarLogJson(u"DeclaracaoOperacaoTransporte"_s, texto);
    const QString segundo = t.GravarLogJson(u"DeclaracaoOperacaoTransporte"_s, u"{\"b\":2}"_s);
    DefineRelogio({});
    EXPECT_EQ(primeiro, PastaCiotLog() + u"CIOT_DeclaracaoOperacaoTransporte_20260506_070809_045.json"_s);
    EXPECT_EQ(segundo, PastaCiotLog() + u"CIOT_DeclaracaoOperacaoTransporte_20260506_070809_045_2.json"_s);
    EXPECT_EQ(LeArquivo(primeiro),
              QByteArray(R"({"Usuario":"u","Senha":"***","AccessToken":"***","Valor":1.5,"token":"***"})"));
    EXPECT_EQ(LeArquivo(segundo), QByteArray("{\"b\":2}"));
    EXPECT_EQ(QDir(PastaCiotLog()).entryList(QDir::Files).size(), 2);
}

// A text the JSON reader does not read whole is written up to where it stopped, the rest hidden.
TEST_F(CiotAnttTransporte, LogQueNaoSeLeGravadoAteOndeSeLeu)
{
    DefineRelogio([] { return QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9, 45)); });
    const QString nome = TqxCiotAnttTransporte(&m_config).GravarLogJson(u"X"_s, uR"({"a":1,"senha":"s3gr3d0)"_s);
    DefineRelogio({});
    EXPECT_EQ(nome, PastaCiotLog() + u"CIOT_X_20260506_070809_045.json"_s);
    EXPECT_EQ(LeArquivo(nome), QByteArray(R"({"a":1,"senha":"***"********)"));
}

// A log the disk cuts is not kept cut (nor its temporary file), and no name is given for it.
TEST_F(CiotAnttTransporte, LogCortadoPeloDiscoNaoFica)
{
    const TqxCiotAnttTransporte t(&m_config);
    QString nome = u"nada"_s;
    {
        LimiteTamanhoArquivo limite(4096);
        nome = t.GravarLogJson(u"X"_s, u"{\"a\":\""_s + QString(6000, u'a') + u"\"}"_s);
    }
    EXPECT_TRUE(nome.isEmpty()) << nome.toStdString();
    EXPECT_EQ(QDir(PastaCiotLog()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(CiotAnttTransporte, LogSemPastaNaoFalha)
{
    QFile bloqueio(PastaAplicacao() + u"CIOT_LOG"_s);
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    EXPECT_TRUE(TqxCiotAnttTransporte(&m_config).GravarLogJson(u"X"_s, u"{}"_s).isEmpty());
}
} // namespace
