/*
 * Drives the agency provider TqxCiotAntt end to end: a test queues answers on an in-process fake
 * agency, calls the provider, then compares the JSON that reached the agency, the text given to
 * the user and the row left in the ciot table. The fixture CiotAntt prepares what a call needs in
 * a fixed order: database, client certificate, issuer, settings that point at the fake agency, and
 * the bridge script that makes operation ids. Provedor() then yields a provider that trusts the
 * test CA, and Corpo() reads back what was sent. Two parameterised fixtures reuse that setup for
 * failed declarations and for the weight sent on closing. Expected texts are compared literally,
 * so key order, number format and dates under the test clock are part of what is checked.
 */
#include "AgenciaFalsa.h"
#include "BancoCiot.h"
#include "PkiTeste.h"
#include "TestSupport.h"
#include "service/qxCiot.h"
#include "service/qxCiotAntt.h"
#include "service/qxCiotIdGen.h"
#include "service/qxCiotPaths.h"
#include "util/Relogio.h"

#include "dbDMListaBancos.h"
#include "ini/IniFile.h"
#include "ssl/RepositorioCertificados.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The agency route on PostgreSQL against a fake agency over mutual TLS, with a bridge script
// that answers "OP" followed by the CPF/CNPJ.
class CiotAntt : public BancoCiot
{
protected:
    // The order matters: the settings row names the certificate by serial number and the agency by
    // its base address, so the certificate is imported before that row is used, and the base
    // fixture has to have the database open before anything is inserted.
    void SetUp() override
    {
        BancoCiot::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so it has
        // to be asked for here; otherwise the inserts below would run without a usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        const TPkiTeste &pki = TPkiTeste::Instancia();
        TRepositorioCertificados().Importar(pki.ClientePfx, TPkiTeste::kSenha);
        const QString regime =
            Valor(u"INSERT INTO regimetributario (nomeregime) VALUES ('Simples') RETURNING codregime"_s);
        // The CNPJ is stored with punctuation on purpose: the requests below are expected to carry
        // it as 11222333000181.
        Executa(u"INSERT INTO emitente (codregime, codcidade, razaosocial, cnpjcpf, cnaeprimario) VALUES (%1, %2,"
                u" 'Alfa', '11.222.333/0001-81', '4930202')"_s.arg(regime).arg(Cidade(3106200)));
        Executa(u"INSERT INTO ciot_configuracao (rota, ipef, ambiente, certificado_numserie, url_customizada)"
                u" VALUES ('ANTT', '', 'Homologacao', '%1', '%2')"_s.arg(pki.SerieCliente, m_agencia.Base()));
        m_pasta = PastaGeradorCiot();
        // The script echoes its second argument after OP, so the id of a declaration can be
        // predicted: 123.456.789-09 must come out as OP12345678909. Tests that need a broken
        // bridge install another script over this one.
        Bridge("printf 'OP%s\\n' \"$2\"\n");
    }

    // Replaces the current script, so a test may call it again halfway to change how the bridge
    // behaves from then on.
    void Bridge(const QByteArray &corpo) { InstalaBridgeCiot(corpo); }

    // Acting by number on the rows of the manifest `documento`.
    std::unique_ptr<TqxCiotAntt> Provedor(qint32 documento = 7)
    {
        auto p = std::make_unique<TqxCiotAntt>(0);
        // Cancelling, closing and querying receive just a CIOT number; the document set here tells
        // the provider whose rows they act on. It has to match the document given to InsereCiot.
        p->DocumentoDaOperacao(u"MDFe"_s, documento);
        // The fake agency's certificate is signed by the test CA, which the provider does not
        // trust by itself. Without this line the TLS handshake fails before any request arrives,
        // as the last test of this file shows.
        p->Transporte().Enderecos.ArquivoCA = TPkiTeste::Instancia().ArquivoCA;
        // Short limits make a stuck connection fail the test in seconds instead of hanging the
        // run.
        p->Transporte().TimeOutConexaoMs = 3000;
        p->Transporte().TimeOutMs = 5000;
        return p;
    }

    // The body the agency received last for the operation.
    QString Corpo(const QByteArray &operacao) const
    {
        // Searches from the newest request backwards, because a test may call the same operation
        // several times and wants the last body. Holding the list in a local keeps both iterators
        // on the same data. An operation that was never called gives an empty string, which makes
        // the comparison fail.
        const QList<TRequisicaoRecebida> rs = m_agencia.Requisicoes();
        for (auto it = rs.crbegin(); it != rs.crend(); ++it)
            if (it->Caminho.endsWith("/api/" + operacao))
                return QString::fromUtf8(it->Corpo);
        return {};
    }

    // A trip with the fields a declaration needs, typed the way a user might type them, so the
    // tests also cover the clean-up: " ABC-1D23 " goes out as ABC1D23, 30.140-071 as 30140071, and
    // RNTRC 12345 padded to nine digits as 000012345.
    TCiotDadosViagem DadosCompletos()
    {
        TCiotDadosViagem d;
        LimparDadosViagem(d);
        d.TpDocumento = u"MDFe"_s;
        d.CodDocumento = 7;
        d.CpfCnpjContratado = u"123.456.789-09"_s;
        d.RNTRCContratado = u"12345"_s;
        d.Placa = u" ABC-1D23 "_s;
        d.RNTRCVeiculo = u"54321"_s;
        d.NumeroEixos = 3;
        // The origin is given by the key of the city row and the destination by its municipality
        // code, so both ways of naming a place are covered: the two must end up as municipality
        // codes in the request.
        d.CodCidadeOrigem = Cidade(3106200);
        d.CepOrigem = u"30.140-071"_s;
        d.CodMunDestino = 3550308;
        d.DistanciaKm = 586;
        d.CodNaturezaCarga = u"1234"_s;
        d.PesoCargaKg = 12.5;
        d.ValorFrete = 1500.0;
        d.TipoPagamento = 1;
        return d;
    }

    // GoogleTest builds a new fixture object for each test, so the request list and the queued
    // answers start empty every time. Requiring a client certificate makes a call without the
    // configured certificate fail.
    TAgenciaFalsa m_agencia{{.ExigirCertificadoCliente = true}};
    QString m_pasta;
};

// The end of the declaration shared by both expected texts of the next test. TipoPagamento 1 of
// the trip shows up as IndPagamento 1 with a single instalment for the whole freight, due on
// 2026-06-05, thirty days after the declaration date 2026-05-06. CodNaturezaCarga "1234" is
// expected as 1.
const QString kCauda = uR"("DadosCarga":{"CodigoNaturezaCarga":1,"PesoCarga":12.5,"CodigoTipoCarga":5},)"
                       uR"("InfPagamento":[{"TipoPagamento":5,"CpfCnpjCreditado":"12345678909","IndPagamento":1,)"
                       uR"("NumeroParcela":1,"DataVencimento":"2026-06-05","ValorParcela":1500}],)"
                       uR"("InfIndicadoresOperacionais":{"IndAltoDesempenho":false,"IndRetornoVazio":false,)"
                       uR"("ComposicaoVeicular":false}})"_s;

// Builds the same trip twice, first from its single origin and destination fields, then from a
// list of legs, and compares the full JSON. The text outside OrigemDestino must not change between
// the two.
TEST_F(CiotAntt, DeclaracaoDosCamposUnicosEComTrechos)
{
    auto p = Provedor();
    TCiotDadosViagem d = DadosCompletos();
    // The trip sets no contracting party, and the expected text has the contracted CPF in that
    // place too, with an empty RNTRC. The issuer's CNPJ appears as the recipient.
    const QString cabeca =
        uR"({"IdOperacaoTransporte":"OP1","TipoOperacao":1,"CpfCnpjContratado":"12345678909",)"
        uR"("RNTRCContratado":"000012345","CpfCnpjContratante":"12345678909","RNTRCContratante":"",)"
        uR"("CpfCnpjDestinatario":"11222333000181","ValorFrete":1500,"DataDeclaracao":"2026-05-06T07:08:09",)"
        uR"("IndContingencia":false,"DataInicioViagem":"2026-05-06","DataFimViagem":"2026-05-06",)"
        uR"("Veiculos":[{"Placa":"ABC1D23","RNTRC":"000054321","NumeroEixos":"3"}],)"_s;
    // With no legs in the list, one leg is made from the trip's own city, CEP and distance,
    // without coordinates.
    EXPECT_EQ(p->MontarDeclaracao(d, u"OP1"_s).ToJson(),
              cabeca
                  + uR"("OrigemDestino":[{"Origem":{"CodigoMunicipioOrigem":3106200,"CepOrigem":"30140071"},)"
                    uR"("Destino":{"CodigoMunicipioDestino":3550308,"CepDestino":""},"DistanciaPercorrida":586}],)"_s
                  + kCauda);

    // The first leg gives its destination by city key and leaves the destination latitude at 0. A
    // zero in either half drops that pair of coordinates: the longitude -46.6 is not sent alone.
    TCiotOrigemDestinoItem t1;
    LimparTrecho(t1);
    t1.CodMunOrigem = 3106200;
    t1.LatOrigem = -19.9;
    t1.LonOrigem = -43.95;
    t1.CodCidadeDestino = Cidade(3550308);
    t1.LatDestino = 0;
    t1.LonDestino = -46.6;
    t1.DistanciaKm = 586;
    TCiotOrigemDestinoItem t2 = t1;
    // The second leg starts as a copy, so what is not overwritten stays: the longitudes and the
    // destination city. With CodMunOrigem at 0 the municipality must come from CodCidadeOrigem,
    // giving 3550308, and the zero origin latitude drops the copied longitude -43.95.
    t2.CodMunOrigem = 0;
    t2.CodCidadeOrigem = Cidade(3550308);
    t2.LatOrigem = 0;
    t2.CepDestino = u"01000-000"_s;
    t2.LatDestino = -23.5;
    t2.DistanciaKm = 10;
    // Once legs are listed they replace the trip's own route: the first leg has no CEP, and the
    // trip's 30140071 must not be filled in for it.
    d.OrigensDestinos = {t1, t2};
    EXPECT_EQ(p->MontarDeclaracao(d, u"OP1"_s).ToJson(),
              cabeca
                  + uR"("OrigemDestino":[{"Origem":{"CodigoMunicipioOrigem":3106200,"CepOrigem":"",)"
                    uR"("LatitudeOrigem":-19.9,"LongitudeOrigem":-43.95},)"
                    uR"("Destino":{"CodigoMunicipioDestino":3550308,"CepDestino":""},"DistanciaPercorrida":586},)"
                    uR"({"Origem":{"CodigoMunicipioOrigem":3550308,"CepOrigem":""},)"
                    uR"("Destino":{"CodigoMunicipioDestino":3550308,"CepDestino":"01000000",)"
                    uR"("LatitudeDestino":-23.5,"LongitudeDestino":-46.6},"DistanciaPercorrida":10}],)"_s
                  + kCauda);
}

TEST_F(CiotAntt, DeclaracaoNaturezaPagamentoERetificacao)
{
    auto p = Provedor();
    TCiotDadosViagem d = DadosCompletos();
    // Captures the trip by reference, so each call also changes d for the rest of the test; the
    // last value passed is what the retification further down starts from.
    const auto natureza = [&](const QString &texto) {
        d.CodNaturezaCarga = texto;
        return p->MontarDeclaracao(d, u"X"_s).ToJson();
    };
    // A code of four digits goes out as 1, while the two-digit 12 is kept as it is.
    EXPECT_TRUE(natureza(u"1234"_s).contains(u"\"CodigoNaturezaCarga\":1,"_s));
    EXPECT_TRUE(natureza(u"12"_s).contains(u"\"CodigoNaturezaCarga\":12,"_s));
    EXPECT_TRUE(natureza(u""_s).contains(u"\"CodigoNaturezaCarga\":1,"_s));

    // The expected text closes the payment right after IndPagamento 2, so number, due date and
    // value of an instalment must be absent. Type 1 sends all three, as kCauda shows.
    d.TipoPagamento = 2;
    EXPECT_TRUE(p->MontarDeclaracao(d, u"X"_s)
                    .ToJson()
                    .contains(uR"("InfPagamento":[{"TipoPagamento":5,"CpfCnpjCreditado":"12345678909","IndPagamento":2}],)"_s));

    // The retification does not ask the bridge: a failing one does not stop it.
    Bridge("exit 3\n");
    // The answer carries no CIOT number, so the number checked at the end can come from nowhere
    // but the one passed to Retificar.
    m_agencia.Responder("RetificacaoOperacaoTransporte",
                        TAgenciaFalsa::Json(R"({"Codigo":110,"Protocolo":"R1"})"));
    TCiotResultado r;
    EXPECT_TRUE(p->Retificar(d, u"1234567890123456"_s, r)) << r.Mensagem.toStdString();
    const QString corpo = Corpo("RetificacaoOperacaoTransporte");
    // Unlike a declaration, which opens with the operation id, the body starts at TipoOperacao.
    // The number being corrected closes it instead, repeated under both identifier names.
    EXPECT_TRUE(corpo.startsWith(u"{\"TipoOperacao\":1,"_s)) << corpo.toStdString();
    EXPECT_TRUE(corpo.endsWith(uR"("IdOperacaoTransporte":"1234567890123456","CodigoIdentificacaoOperacao":"1234567890123456"})"_s))
        << corpo.toStdString();
    EXPECT_EQ(r.Numero, u"1234567890123456"_s);
}

TEST_F(CiotAntt, GerarGravaGeradoComTrechosEArquivoDeLog)
{
    // The log folder outlives a test run, so it is emptied first; otherwise the count of one file
    // at the end would include older ones.
    QDir(PastaCiotLog()).removeRecursively();
    // The agency gives the number in two parts. The CIOT kept is the twelve digits followed by the
    // four of the verifier: 123456789012 and 3456 make 1234567890123456.
    m_agencia.Responder("DeclaracaoOperacaoTransporte",
                        TAgenciaFalsa::Json(R"({"Codigo":110,"IdOperacaoTransporte":"123456789012",)"
                                            R"("CodigoVerificador":"3456","Protocolo":"P9"})"));
    auto p = Provedor();
    TCiotDadosViagem d = DadosCompletos();
    TCiotOrigemDestinoItem t;
    LimparTrecho(t);
    t.CodMunOrigem = 3106200;
    t.CodMunDestino = 3550308;
    t.DistanciaKm = 586;
    // Two equal legs on purpose: both must be stored, so the row count of two shows that repeated
    // legs are not merged.
    d.OrigensDestinos = {t, t};
    TCiotResultado r;
    ASSERT_TRUE(p->Gerar(d, r)) << r.Mensagem.toStdString();
    EXPECT_EQ(r.CnpjCpfResp, u"11222333000181"_s);
    EXPECT_TRUE(Corpo("DeclaracaoOperacaoTransporte").startsWith(u"{\"IdOperacaoTransporte\":\"OP12345678909\","_s));
    EXPECT_EQ(Valor(u"SELECT status || '|' || numero_ciot || '|' || protocolo FROM ciot WHERE codciot = %1"_s.arg(
                  p->UltimoCodCiot())),
              u"Gerado|1234567890123456|P9"_s);
    // The row must hold the same request and response text that the caller received, so what was
    // exchanged can be read later from the database alone.
    EXPECT_EQ(Valor(u"SELECT request_payload FROM ciot"_s), r.RawRequest);
    EXPECT_EQ(Valor(u"SELECT response_payload FROM ciot"_s), r.RawResponse);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot_origemdestino"_s), u"2"_s);
    EXPECT_EQ(QDir(PastaCiotLog()).entryList({u"CIOT_DeclaracaoOperacaoTransporte_*.json"_s}).size(), 1);
}

// One way for a declaration to fail: the body and HTTP status the agency answers, and how the
// message to the user must begin.
struct CasoFalhaAntt
{
    const char *nome;
    QByteArray corpo;
    int status;
    QString inicioMensagem;
};

// Joins the agency fixture with a parameter, so the whole setup runs anew for each case and the
// table holds a single ciot row when it is read.
class CiotAnttFalha : public CiotAntt, public ::testing::WithParamInterface<CasoFalhaAntt>
{ };

// A failed declaration still leaves its row, with status Erro and the agency's body unchanged. The
// cases reach this from three sides: a refusal code under HTTP 200, a success code with no
// identifier to keep, and an HTTP error status.
TEST_P(CiotAnttFalha, GerarGravaErro)
{
    m_agencia.Responder("DeclaracaoOperacaoTransporte", TAgenciaFalsa::Json(GetParam().corpo, GetParam().status));
    auto p = Provedor();
    TCiotResultado r;
    EXPECT_FALSE(p->Gerar(DadosCompletos(), r));
    EXPECT_TRUE(r.Mensagem.startsWith(GetParam().inicioMensagem)) << r.Mensagem.toStdString();
    EXPECT_EQ(Valor(u"SELECT status FROM ciot"_s), u"Erro"_s);
    EXPECT_EQ(Valor(u"SELECT response_payload FROM ciot"_s), QString::fromUtf8(GetParam().corpo));
}

// The last argument turns nome into part of the test name. GoogleTest accepts letters, digits and
// underscores there and needs the names to be unique, which binds any case added to the list.
INSTANTIATE_TEST_SUITE_P(
    Casos, CiotAnttFalha,
    ::testing::Values(CasoFalhaAntt{"Duplicado", R"({"Codigo":219})", 200, u"219 - Código de identificação"_s},
                      CasoFalhaAntt{"SemIdentificador", R"({"Codigo":110})", 200, u"110 - Dados inseridos"_s},
                      CasoFalhaAntt{"Http422", R"({"Codigo":205,"Mensagem":"Campo"})", 422, u""_s}),
    [](const auto &info) { return std::string(info.param.nome); });

// A service address typed with user and password: the call goes, but the row keeps the
// address without them, in url_usada and in the message.
TEST_F(CiotAntt, UrlComUsuarioESenhaGravadaSemEles)
{
    // Nothing answers under this path, so the call ends in HTTP 404. That is wanted: the error
    // message quotes the address, which is one of the places where the password could show.
    const QString base = m_agencia.Servidor().Url(u"/outroServico"_s);
    Executa(u"UPDATE ciot_configuracao SET url_customizada = '%1'"_s.arg(
        QString(base).replace(u"https://"_s, u"https://usuario:s3gr3d0@"_s)));
    auto p = Provedor();
    TCiotResultado r;
    EXPECT_FALSE(p->Gerar(DadosCompletos(), r));
    EXPECT_EQ(m_agencia.Requisicoes().size(), 1);
    EXPECT_EQ(Valor(u"SELECT url_usada FROM ciot"_s), base);
    const QString mensagem = Valor(u"SELECT mensagem_retorno FROM ciot"_s);
    EXPECT_TRUE(mensagem.contains(u"HTTP 404 em "_s + base + u"/api/DeclaracaoOperacaoTransporte"_s))
        << mensagem.toStdString();
    EXPECT_FALSE(mensagem.contains(u"s3gr3d0"_s));
    EXPECT_FALSE(r.Mensagem.contains(u"s3gr3d0"_s));
    // concat_ws skips null columns, whereas joining with || would turn the whole text null as soon
    // as one column is, and the search would then miss a leaked password.
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot WHERE concat_ws('|', url_usada, mensagem_retorno, "
                    u"request_payload, response_payload) LIKE '%s3gr3d0%'"_s),
              u"0"_s);

    // Taking the row's declaration again keeps the configured address, user and password.
    const QByteArray autorizacao = m_agencia.Requisicoes().constFirst().Cabecalhos.value("authorization");
    // The user and password of the address must have reached the agency as an authorization
    // header. An empty value here would make the comparison below pass without proving anything.
    EXPECT_FALSE(autorizacao.isEmpty());
    // The declaration failed, so its row is turned by hand into a declared one with a number; the
    // cancellation can then find it and start from its stored address, which has no credentials.
    Executa(u"UPDATE ciot SET status = 'Gerado', numero_ciot = '5555'"_s);
    EXPECT_FALSE(p->Cancelar(u"5555"_s, u"motivo do cancelamento"_s, r));
    // The cancellation, and the look-up of the state its refusal asks for.
    ASSERT_EQ(m_agencia.Requisicoes().size(), 3);
    // Request 0 is the declaration. The two that follow must use the configured path and the same
    // authorization, although url_usada in the row no longer holds the credentials.
    for (const qsizetype i : {1, 2}) {
        EXPECT_TRUE(m_agencia.Requisicoes().at(i).Caminho.startsWith("/outroServico/api/"));
        EXPECT_EQ(m_agencia.Requisicoes().at(i).Cabecalhos.value("authorization"), autorizacao);
    }
}

// A stored row's address takes a request with the row's access data only when the services
// configuration (the agency's bases) or the CIOT settings hold it for the row's route and
// environment; otherwise nothing leaves and the user is told why.
TEST_F(CiotAntt, EnderecoDaLinhaSoOQueAConfiguracaoGuarda)
{
    TAgenciaFalsa servicos{{.ExigirCertificadoCliente = true}}; // the services configuration's base
    TAgenciaFalsa outra{{.ExigirCertificadoCliente = true}};    // an address nothing holds
    // Which of the fake agencies must receive the cancellation; Nenhum means the provider has to
    // refuse before sending.
    enum TDestino { Configuracao, Servicos, Nenhum };
    const QString numero = u"1234567890123456"_s;
    // Each case pairs a stored row with the current settings. For example, m_agencia's address is
    // accepted for a Homologacao row while the settings say ANTT and Homologacao, but refused when
    // the row is of Producao or the settings are of route IPEF, because the address is then not
    // held for the row's own route and environment. A row without an address goes to the services
    // base of its environment.
    const struct
    {
        const char *nome;
        QString ambiente; // the row's
        QString url;      // the row's url_usada
        QString rota;     // the settings' route and environment
        QString ambienteConfig;
        TDestino destino;
    } casos[] = {
        {"da_configuracao", u"Homologacao"_s, m_agencia.Base(), u"ANTT"_s, u"Homologacao"_s, Configuracao},
        {"da_configuracao_com_barra", u"Homologacao"_s, m_agencia.Base() + u'/', u"ANTT"_s, u"Homologacao"_s,
         Configuracao},
        {"dos_servicos", u"Homologacao"_s, servicos.Base(), u"ANTT"_s, u"Homologacao"_s, Servicos},
        {"sem_endereco_vai_aos_servicos", u"Homologacao"_s, QString(), u"IPEF"_s, u"Producao"_s, Servicos},
        {"estranho", u"Homologacao"_s, outra.Base(), u"ANTT"_s, u"Homologacao"_s, Nenhum},
        {"da_configuracao_noutro_ambiente", u"Producao"_s, m_agencia.Base(), u"ANTT"_s, u"Homologacao"_s, Nenhum},
        {"da_configuracao_noutra_rota", u"Homologacao"_s, m_agencia.Base(), u"IPEF"_s, u"Homologacao"_s, Nenhum},
        {"dos_servicos_de_producao", u"Homologacao"_s, outra.Base(), u"ANTT"_s, u"Homologacao"_s, Nenhum},
        // Scheme and host in any letter case are the same address; the path is not.
        {"da_configuracao_esquema_maiusculo", u"Homologacao"_s, m_agencia.Base().replace(u"https://"_s, u"HTTPS://"_s),
         u"ANTT"_s, u"Homologacao"_s, Configuracao},
        {"caminho_noutra_caixa", u"Homologacao"_s, m_agencia.Base().replace(u"/pefServices"_s, u"/PEFSERVICES"_s),
         u"ANTT"_s, u"Homologacao"_s, Nenhum},
    };
    // The services configuration lives in the ini file, one base per environment. The row's
    // environment selects the entry: outra is the Producao base, so a Homologacao row that names
    // it is still refused.
    IniFile ini(CaminhoArquivoConfiguracao());
    ini.WriteString(u"CIOT"_s, u"UrlHomologacao"_s, servicos.Base());
    ini.WriteString(u"CIOT"_s, u"UrlProducao"_s, outra.Base());
    const int codciot = InsereCiot(7, u"Gerado"_s, numero);
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        Executa(u"UPDATE ciot_configuracao SET rota = '%1', ambiente = '%2'"_s.arg(c.rota, c.ambienteConfig));
        // An accepted case leaves the row as Cancelado, so the status goes back to Gerado in each
        // round along with the address under test. The certificate is set too, since the request
        // goes out with the row's access data.
        Executa(u"UPDATE ciot SET status = 'Gerado', ambiente_usado = '%1', url_usada = '%2',"
                u" certificado_usado = '%3' WHERE codciot = %4"_s.arg(c.ambiente, c.url,
                                                                       TPkiTeste::Instancia().SerieCliente)
                    .arg(codciot));
        // The servers live through the whole loop and their counts add up, so each case is judged
        // by the difference from these values.
        const int antes[] = {m_agencia.Chamadas("CancelamentoOperacaoTransporte"),
                             servicos.Chamadas("CancelamentoOperacaoTransporte")};
        const qsizetype outraAntes = outra.Requisicoes().size();
        // The success answer is queued only where the request should land. A request sent to the
        // wrong server would then show both in the counts and in the result.
        if (c.destino == Configuracao)
            m_agencia.Responder("CancelamentoOperacaoTransporte", TAgenciaFalsa::Json(R"({"Codigo":110})"));
        else if (c.destino == Servicos)
            servicos.Responder("CancelamentoOperacaoTransporte", TAgenciaFalsa::Json(R"({"Codigo":110})"));
        auto p = Provedor();
        TCiotResultado r;
        EXPECT_EQ(p->Cancelar(numero, u"Frete desfeito"_s, r), c.destino != Nenhum) << r.Mensagem.toStdString();
        EXPECT_EQ(m_agencia.Chamadas("CancelamentoOperacaoTransporte") - antes[0], c.destino == Configuracao ? 1 : 0);
        EXPECT_EQ(servicos.Chamadas("CancelamentoOperacaoTransporte") - antes[1], c.destino == Servicos ? 1 : 0);
        if (c.destino != Nenhum) {
            EXPECT_EQ(Valor(u"SELECT status FROM ciot"_s), u"Cancelado"_s);
            continue;
        }
        // The full text is checked because it tells the user which address was refused, for which
        // environment, and what to change to go on.
        const QString recusa =
            u"O CIOT %1 foi declarado no endereço %2, que não consta da configuração dos serviços nem da configuração"
            u" CIOT para a rota ANTT em %3. Nada foi enviado.\r\nSe esse for o endereço da ANTT, informe-o em URL"
            u" customizada na configuração CIOT e tente de novo."_s.arg(numero, c.url, c.ambiente);
        EXPECT_EQ(r.Mensagem, recusa);
        // A refusal stores its message but leaves the row as Gerado: nothing was sent, so the CIOT
        // is still in force and the cancellation can be tried again.
        EXPECT_EQ(Valor(u"SELECT status || '|' || mensagem_retorno FROM ciot"_s), u"Gerado|"_s + recusa);
        // The query goes nowhere either.
        EXPECT_FALSE(p->Consultar(numero, r));
        EXPECT_EQ(r.Mensagem, recusa);
        // Accepted cases make one request each, the cancellation, and refused ones make none. The
        // total of requests therefore has to equal the cancellations counted before this case; one
        // stray query would break the equality.
        EXPECT_EQ(m_agencia.Requisicoes().size() + servicos.Requisicoes().size(),
                  qsizetype(antes[0] + antes[1]));
        EXPECT_EQ(outra.Requisicoes().size(), outraAntes);
    }
    EXPECT_EQ(outra.Requisicoes().size(), 0);

    // An attempt without a number is not looked up there: it stays as it was.
    Executa(u"UPDATE ciot SET status = 'Pendente', numero_ciot = NULL, id_operacao = 'OP77', url_usada = '%1',"
            u" ambiente_usado = 'Homologacao'"_s.arg(outra.Base()));
    // States the settings again so that this part does not depend on which case the table ends
    // with.
    Executa(u"UPDATE ciot_configuracao SET rota = 'ANTT', ambiente = 'Homologacao'"_s);
    auto p = Provedor();
    TCiotResultado r;
    // The attempt is found by its row key, since it has no CIOT number yet; the message names it
    // by operation id, OP77, instead. A refused look-up tells nothing about the operation, so the
    // row has to stay Pendente.
    EXPECT_FALSE(p->ConsultarTentativa(codciot, r));
    EXPECT_TRUE(r.Mensagem.contains(u"A operação OP77 foi declarada no endereço "_s + outra.Base())) << r.Mensagem.toStdString();
    EXPECT_EQ(Valor(u"SELECT status FROM ciot"_s), u"Pendente"_s);
    EXPECT_EQ(outra.Requisicoes().size(), 0);
}

// Every form of user information leaves url_usada, the message and the stored texts: the
// address the HTTP client reads goes to the agency and is the one kept; an address whose user
// information it would not find is refused before anything leaves.
TEST_F(CiotAntt, UrlComCredenciaisEmQualquerFormaGravadaSemElas)
{
    const QString base = m_agencia.Servidor().Url(u"/outroServico"_s);
    // Host, port and path without the scheme, so that each case can place the user information, or
    // a single slash, in front of them.
    const QString resto = base.sliced(u"https://"_s.size());
    // guardada is the address url_usada must hold, and vai tells whether a request may leave. A
    // raw slash, question mark or hash ends the host part of a URL, so in the last three cases the
    // @ falls outside it and the credentials would not be recognised as such. Written as %2F, %3F
    // and %23 the same characters remain part of the password and the call goes.
    const struct
    {
        const char *nome;
        QString configurada, guardada;
        bool vai;
    } casos[] = {
        {"uma_barra", u"https:/usuario:s3gr3d0@"_s + resto, u"https:/"_s + resto, true},
        {"senha_codificada", u"https://usuario:s3gr3d0%2F%3F%23@"_s + resto, base, true},
        {"barra_na_senha", u"https://usuario:s3/gr3d0@"_s + resto, base, false},
        {"interrogacao_na_senha", u"https://usuario:s3?gr3d0@"_s + resto, base, false},
        {"cerquilha_na_senha", u"https://usuario:s3#gr3d0@"_s + resto, base, false},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The queries below read ciot without a filter, so the row of the previous case has to go
        // first.
        Executa(u"DELETE FROM ciot"_s);
        // One of the addresses contains %2F, and QString would take %2 for a placeholder if
        // another arg followed on the same string; the value has to be the last one filled in.
        Executa(u"UPDATE ciot_configuracao SET url_customizada = '%1'"_s.arg(caso.configurada));
        const qsizetype antes = m_agencia.Requisicoes().size();
        auto p = Provedor();
        TCiotResultado r;
        EXPECT_FALSE(p->Gerar(DadosCompletos(), r));
        EXPECT_EQ(m_agencia.Requisicoes().size(), antes + (caso.vai ? 1 : 0));
        if (caso.vai) {
            EXPECT_EQ(m_agencia.Requisicoes().constLast().Caminho, "/outroServico/api/DeclaracaoOperacaoTransporte");
        }
        EXPECT_EQ(Valor(u"SELECT url_usada FROM ciot"_s), caso.guardada);
        // An accepted address ends in the 404 of an unknown path, a refused one in a message that
        // it is not valid. Both quote the address already stripped of credentials.
        const QString esperada = caso.vai ? u"HTTP 404 em "_s + caso.guardada
                                          : u"Erro HTTP em "_s + base + u"/api/DeclaracaoOperacaoTransporte: o endereço do "
                                                                        u"serviço não é um endereço válido"_s;
        EXPECT_TRUE(r.Mensagem.contains(esperada)) << r.Mensagem.toStdString();
        // Searches for the end of the password only: in the cases with a slash, question mark or
        // hash the text is split, as in s3/gr3d0, and a search for the whole word would not find
        // what was left behind.
        EXPECT_FALSE(r.Mensagem.contains(u"gr3d0"_s));
        EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot WHERE concat_ws('|', url_usada, mensagem_retorno, "
                        u"request_payload, response_payload) LIKE '%gr3d0%'"_s),
                  u"0"_s);
    }
}

// The operation id is asked from the bridge before the row is written, so a bridge that fails ends
// the declaration with an exception, leaving no row and no request. Callers of Gerar have to
// expect that besides a false return.
TEST_F(CiotAntt, BridgeQueFalhaLancaENaoGravaNada)
{
    Bridge("echo quebrou >&2\nexit 2\n");
    auto p = Provedor();
    TCiotResultado r;
    try {
        p->Gerar(DadosCompletos(), r);
        // Reached only if nothing was thrown. It records the failure and goes on, so the checks on
        // the table and on the agency still run.
        ADD_FAILURE() << "sem exceção";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(u"Falha ao gerar IdOperacaoTransporte: "_s)) << e.what();
    }
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"0"_s);
    EXPECT_EQ(m_agencia.Requisicoes().size(), 0);
}

// Breaks three pre-requisites at once to show that they are gathered into one message, in this
// order, instead of stopping at the first.
TEST_F(CiotAntt, PreRequisitosEDadosInsuficientes)
{
    Executa(u"UPDATE ciot_configuracao SET rota = 'IPEF', certificado_numserie = ''"_s);
    Executa(u"UPDATE emitente SET cnpjcpf = ''"_s);
    auto p = Provedor();
    TCiotResultado r;
    EXPECT_FALSE(p->Gerar(DadosCompletos(), r));
    EXPECT_EQ(r.Mensagem, u"Pre-requisitos ANTT nao atendidos:\r\n"
                          u"  - Rota configurada e \"IPEF\" \u2014 esperado \"ANTT\".\r\n"
                          u"  - Numero de serie do certificado A1 nao configurado. Necessario para autenticacao mTLS com a ANTT.\r\n"
                          u"  - Emitente nao carregado ou sem CNPJ. Verifique o cadastro do emitente."_s);
    // A declaration stopped by the pre-requisites still leaves an Erro row with the reason, unlike
    // one stopped by the bridge.
    EXPECT_EQ(Valor(u"SELECT status || '|' || mensagem_retorno FROM ciot"_s), u"Erro|"_s + r.Mensagem);
    // Cancellation writes nothing when the pre-requisites fail.
    const int codciot = InsereCiot(7, u"Gerado"_s, u"1234567890123456"_s);
    EXPECT_FALSE(p->Cancelar(u"1234567890123456"_s, u"x"_s, r));
    // InsereCiot creates the row with the message "antiga"; finding it again shows that the
    // refused cancellation did not touch the row.
    EXPECT_EQ(Valor(u"SELECT mensagem_retorno FROM ciot WHERE codciot = %1"_s.arg(codciot)), u"antiga"_s);
    EXPECT_EQ(m_agencia.Requisicoes().size(), 0);
}

// A success code with no identifier is enough for a cancellation, since the number is already
// known. For a declaration the same answer is an error.
TEST_F(CiotAntt, CancelamentoSemIdentificadorAceitaEAtualizaALinha)
{
    const int codciot = InsereCiot(7, u"Gerado"_s, u"1234567890123456"_s);
    m_agencia.Responder("CancelamentoOperacaoTransporte", TAgenciaFalsa::Json(R"({"Codigo":110})"));
    auto p = Provedor();
    TCiotResultado r;
    EXPECT_TRUE(p->Cancelar(u"1234567890123456"_s, u"Desistência"_s, r)) << r.Mensagem.toStdString();
    EXPECT_EQ(Corpo("CancelamentoOperacaoTransporte"),
              uR"({"CodigoIdentificacaoOperacao":"1234567890123456","IdOperacaoTransporte":"1234567890123456",)"
              uR"("MotivoCancelamento":"Desist\u00eancia"})"_s);
    EXPECT_EQ(r.Numero, u"1234567890123456"_s);
    EXPECT_EQ(Valor(u"SELECT status || '|' || justificativa FROM ciot WHERE codciot = %1"_s.arg(codciot)),
              u"Cancelado|Desistência"_s);
}

// A refused cancellation is settled by the situation the agency's query names: only the words
// of a final state move the row, whatever dates come with them.
TEST_F(CiotAntt, SituacaoDaAgenciaSoPelasPalavrasDoEstado)
{
    const QString numero = u"1234567890123456"_s;
    const int codciot = InsereCiot(7, u"Gerado"_s, numero);
    // Upper or lower case, outer spaces and the feminine form do not matter, but the text as a
    // whole has to be the final state: " CANCELADA " counts as cancelled, while "Cancelamento
    // negado" and "Não cancelado" do not, although they contain similar words.
    const struct
    {
        const char *situacao;
        const char *linha; // the row's status afterwards
        bool feito;        // the cancellation reported done
    } casos[] = {
        {"Cancelado", "Cancelado", true},
        {" CANCELADA ", "Cancelado", true},
        {"Encerrado", "Encerrado", false},
        {"encerrada", "Encerrado", false},
        {"Pendente de encerramento", "Gerado", false},
        {"Aguardando encerramento", "Gerado", false},
        {"Cancelamento negado", "Gerado", false},
        {"Não cancelado", "Gerado", false},
        {"Nao encerrado", "Gerado", false},
        {"Vigente", "Gerado", false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.situacao);
        // A previous case may have left the row Cancelado or Encerrado, so it is put back before
        // the next one.
        Executa(u"UPDATE ciot SET status = 'Gerado', justificativa = NULL WHERE codciot = %1"_s.arg(codciot));
        // The refusal's own message speaks of encerramento too; that text must not decide the
        // state, only the Situacao of the query that follows.
        m_agencia.Responder("CancelamentoOperacaoTransporte",
                            TAgenciaFalsa::Json(R"({"Codigo":245,"Mensagem":"CIOT pendente de encerramento"})"));
        // Both dates are present in every case, so a rule that looked at the dates would move the
        // row even for "Vigente".
        m_agencia.Responder("ConsultarCIOTGerado",
                            TAgenciaFalsa::Json(R"({"Codigo":111,"CodigoIdentificacaoOperacao":")" + numero.toUtf8()
                                                + R"(","Situacao":")" + QByteArray(c.situacao)
                                                + R"(","DataCancelamento":"2026-05-01T10:00:00",)"
                                                  R"("DataEncerramento":"2026-05-02T10:00:00"})"));
        auto p = Provedor();
        TCiotResultado r;
        // A closed operation moves the row to Encerrado and yet returns false, because the
        // cancellation the user asked for did not happen.
        EXPECT_EQ(p->Cancelar(numero, u"Frete desfeito"_s, r), c.feito) << r.Mensagem.toStdString();
        EXPECT_EQ(Valor(u"SELECT status FROM ciot WHERE codciot = %1"_s.arg(codciot)), QString::fromUtf8(c.linha));
        if (QByteArray(c.linha) == "Gerado") {
            // When the state is not final the user must still see the agency's refusal, recognised
            // here by its code 245.
            EXPECT_TRUE(r.Mensagem.contains(u"245"_s)) << r.Mensagem.toStdString();
        }
    }
    // One look-up per refused cancellation, no repeats.
    EXPECT_EQ(m_agencia.Chamadas("ConsultarCIOTGerado"), int(std::size(casos)));
}

// The unit of the manifest's gross weight of 12.5 and the weight expected in the request. An empty
// pesoEnviado marks the case that has to be refused without sending.
struct CasoPesoAntt
{
    const char *nome;
    QString unidade; // empty: no manifest
    QString pesoEnviado;
};

class CiotAnttEncerramento : public CiotAntt, public ::testing::WithParamInterface<CasoPesoAntt>
{ };

// The agency wants the weight in kilograms while the manifest keeps it in its own unit: 12.5 TON
// must go out as 12500 and 12.5 KG as 12.5.
TEST_P(CiotAnttEncerramento, PesoDoManifesto)
{
    // Stays as it is when no manifest is inserted, so the CIOT row then points at a document that
    // cannot supply a weight.
    int documento = 987654;
    if (!GetParam().unidade.isEmpty())
        documento = Valor(u"INSERT INTO mdfe (codmodeloserie, numerodfe, pesobruto, undpesobruto) SELECT"
                          u" codmodeloserie, 1, 12.5, '%1' FROM modeloserie WHERE modelo = '58' RETURNING codmdfe"_s
                              .arg(GetParam().unidade))
                        .toInt();
    const int codciot = InsereCiot(documento, u"Gerado"_s, u"1234567890123456"_s);
    // The cargo codes of the closing request are taken from the CIOT row: 12 and 3 must reappear
    // in DadosCarga.
    Executa(u"UPDATE ciot SET codigo_natureza_carga = '12', codigo_tipo_carga = 3 WHERE codciot = %1"_s.arg(codciot));
    m_agencia.Responder("EncerramentoOperacaoTransporte", TAgenciaFalsa::Json(R"({"Codigo":110,"Protocolo":"E1"})"));
    // Encerrar receives only the number, so the provider must be tied to the same document as the
    // row just inserted.
    auto p = Provedor(documento);
    TCiotResultado r;
    const bool ok = p->Encerrar(u"1234567890123456"_s, r);
    if (GetParam().pesoEnviado.isEmpty()) {
        EXPECT_FALSE(ok);
        EXPECT_TRUE(r.Mensagem.startsWith(u"Não foi possível resolver o peso da carga em kg do MDF-e vinculado.\r\n"_s));
        EXPECT_EQ(m_agencia.Requisicoes().size(), 0);
        // The reason is stored, but the status and the payload of the earlier request remain:
        // nothing was sent that could replace them.
        EXPECT_EQ(Valor(u"SELECT status || '|' || mensagem_retorno || '|' || request_payload FROM ciot"_s),
                  u"Gerado|"_s + r.Mensagem + u"|req antigo"_s);
        return;
    }
    EXPECT_TRUE(ok) << r.Mensagem.toStdString();
    const QString p1 = GetParam().pesoEnviado;
    // QString::arg fills both places marked %1, since the total weight and the cargo weight are
    // the same value here.
    EXPECT_EQ(Corpo("EncerramentoOperacaoTransporte"),
              uR"({"CodigoIdentificacaoOperacao":"1234567890123456","IdOperacaoTransporte":"1234567890123456",)"
              uR"("DataEncerramento":"2026-05-06T07:08:09","DadosCarga":{"PesoTotalCarga":%1,"PesoCarga":%1,)"
              uR"("CodigoNaturezaCarga":12,"CodigoTipoCarga":3}})"_s.arg(p1));
    EXPECT_EQ(Valor(u"SELECT status FROM ciot"_s), u"Encerrado"_s);
}

INSTANTIATE_TEST_SUITE_P(Casos, CiotAnttEncerramento,
                         ::testing::Values(CasoPesoAntt{"Toneladas", u"TON"_s, u"12500"_s},
                                           CasoPesoAntt{"Quilos", u"KG"_s, u"12.5"_s},
                                           CasoPesoAntt{"SemManifesto", u""_s, u""_s}),
                         [](const auto &info) { return std::string(info.param.nome); });

TEST_F(CiotAntt, ConsultaDoCiotComAnoDaLinhaEDatas)
{
    const int codciot = InsereCiot(7, u"Gerado"_s, u"1234567890123456"_s);
    // Puts the declaration in the year before the test clock's, so the 2025 expected in the
    // request can only come from the row.
    Executa(u"UPDATE ciot SET data_geracao = '2025-12-30 10:00:00' WHERE codciot = %1"_s.arg(codciot));
    // The three answers are queued up front and used in order by the three queries below: a full
    // one, a refusal, and a body that is not JSON.
    m_agencia.Responder("ConsultarCIOTGerado",
                        TAgenciaFalsa::Json(R"({"Codigo":111,"CodigoIdentificacaoOperacao":"123456789012",)"
                                            R"("Status":"0","Situacao":"null","TipoOperacao":1,"ValorFrete":1500.5,)"
                                            R"("DataDeclaracao":"2025-12-30T10:00:59","DataFimViagem":"2026-01-02",)"
                                            R"("DataCancelamento":"2026-01-05T08:09:10","DataEncerramento":"2026-01-06T12:28:00Z",)"
                                            R"("AvisoTransportador":[]})"));
    m_agencia.Responder("ConsultarCIOTGerado",
                        TAgenciaFalsa::Json(R"({"Codigo":205,"Mensagem":" Campo X "})"));
    m_agencia.Responder("ConsultarCIOTGerado", TAgenciaFalsa::Json("nao json"));
    auto p = Provedor();
    TCiotResultado r;
    // The number is trimmed and shortened on the way out: of the sixteen digits only the first
    // twelve are sent, without the four of the verifier, while the row is still found by the full
    // number.
    ASSERT_TRUE(p->Consultar(u" 1234567890123456 "_s, r)) << r.Mensagem.toStdString();
    EXPECT_EQ(Corpo("ConsultarCIOTGerado"),
              uR"({"CodigoIdentificacaoOperacao":"123456789012","IdOperacaoTransporte":"123456789012",)"
              uR"("AnoDeclaracao":2025})"_s);
    // Fields without real content give no line: Situacao with the text "null" and the empty
    // AvisoTransportador are missing here. Times without an offset are shown as given, without
    // seconds, so 10:00:59 reads 10:00; 12:28Z is moved to the program's zone and reads 09:28.
    EXPECT_EQ(r.Mensagem, u"CIOT consultado: 123456789012\r\nAno da declaracao: 2025\r\n"
                          u"Codigo ANTT: 111 - Consulta realizada com sucesso\r\n"
                          u"Tipo de operação: 1\r\nValor frete (R$): 1500.5\r\n"
                          u"Data declaracao: 30/12/2025 10:00\r\nFim viagem: 02/01/2026\r\n"
                          u"Data cancelamento: 05/01/2026 08:09\r\n"
                          // Read with its offset, as it would be stored.
                          u"Data encerramento: 06/01/2026 09:28"_s);

    EXPECT_FALSE(p->Consultar(u"1234567890123456"_s, r));
    EXPECT_EQ(Corpo("ConsultarCIOTGerado"),
              uR"({"CodigoIdentificacaoOperacao":"123456789012","IdOperacaoTransporte":"123456789012",)"
              uR"("AnoDeclaracao":2025})"_s);
    // This answer names no CIOT, so the heading falls back to the sixteen digits asked for; the
    // first query showed the twelve the agency returned. The detail is trimmed.
    EXPECT_EQ(r.Mensagem, u"CIOT consultado: 1234567890123456\r\nAno da declaracao: 2025\r\n"
                          u"Codigo ANTT: 205 - Campo inválido\r\nDetalhe: Campo X"_s);

    // No row for this number: the year of the program's clock, set apart from every stored year.
    DefineRelogio([] { return QDateTime(QDate(2031, 3, 10), QTime(9, 0), QTimeZone("America/Sao_Paulo")); });
    EXPECT_FALSE(p->Consultar(u"123456789012"_s, r));
    EXPECT_EQ(Corpo("ConsultarCIOTGerado"),
              uR"({"CodigoIdentificacaoOperacao":"123456789012","IdOperacaoTransporte":"123456789012",)"
              uR"("AnoDeclaracao":2031})"_s);
    // HTTP 200 alone does not make an answer valid: a body that is not JSON is reported with its
    // first characters, so the user can see what replied.
    EXPECT_EQ(r.Mensagem, u"Resposta inesperada da ANTT:\r\nHTTP 200: a resposta não é a do serviço (começa com "
                          u"\"nao json\")."_s);
    // Three queries later the row is as InsereCiot left it: consulting reports to the user and
    // does not write to the row.
    EXPECT_EQ(Valor(u"SELECT status || '|' || mensagem_retorno FROM ciot"_s), u"Gerado|antiga"_s);
    // At least three instead of exactly three, because this test does not empty the log folder and
    // earlier tests may have left files there.
    EXPECT_EQ(QDir(PastaCiotLog()).entryList({u"CIOT_ConsultarCIOTGerado_Response_*.json"_s}).size() >= 3, true);
}

// Each date the agency gives is shown as it gave it, in the program's zone: a trip still to come
// shows its own dates (before: tomorrow read as now, three days ahead as the raw text), and the
// forms a date may take read as their dates (before: as the raw text).
TEST_F(CiotAntt, ConsultaMostraAsDatasComoAAgenciaDeu)
{
    InsereCiot(7, u"Gerado"_s, u"123456789012"_s);
    // A time with an offset is converted: 17:30Z is 14:30 at three hours behind UTC, and
    // 21:59:60-02:00 is the same instant as 23:59:60Z, shown as 20:59 and not rolled into the next
    // minute. A date alone stays on its day even with a zone, as 2026-05-05Z shows; converting it
    // from midnight UTC would give the day before.
    const struct
    {
        const char *dada;
        const char *mostrada;
    } casos[] = {
        {"2026-05-07T09:00:00", "07/05/2026 09:00"},
        {"2026-05-09", "09/05/2026"},
        {"2026-05-09T10:00:00-03:00", "09/05/2026 10:00"},
        {"2026-05-05t17:30:00Z", "05/05/2026 14:30"},
        {"2026-05-05T17:30:00.1234567890Z", "05/05/2026 14:30"},
        {"2026-05-05Z", "05/05/2026"},
        {"2026-05-05-03:00", "05/05/2026"},
        {"2026-05-04T23:59:60Z", "04/05/2026 20:59"},
        {"2026-05-04T21:59:60-02:00", "04/05/2026 20:59"},
    };
    auto p = Provedor();
    for (const auto &c : casos) {
        m_agencia.Responder("ConsultarCIOTGerado", TAgenciaFalsa::Json(QByteArray(R"({"Codigo":111,"DataFimViagem":")")
                                                                       + c.dada + R"("})"));
        TCiotResultado r;
        ASSERT_TRUE(p->Consultar(u"123456789012"_s, r)) << r.Mensagem.toStdString();
        // Anchored to the end of the message, so leftovers of the raw text after the date would
        // fail as well.
        EXPECT_TRUE(r.Mensagem.endsWith(u"\r\nFim viagem: "_s + QString::fromLatin1(c.mostrada)))
            << c.dada << " " << r.Mensagem.toStdString();
    }
}

// Covers the two carrier queries, which give their result as text in the last argument and not in
// a TCiotResultado.
TEST_F(CiotAntt, ConsultasDoTransportador)
{
    auto p = Provedor();
    QString texto;
    // Input is checked before anything is sent, first the CPF/CNPJ, then the RNTRC, then the
    // plates. The request count of zero after these calls confirms that the agency was not asked.
    EXPECT_FALSE(p->ConsultarSituacaoTransportador(u"123"_s, u"1234567"_s, texto));
    EXPECT_EQ(texto, u"CPF/CNPJ inválido (precisa de 11 ou 14 dígitos)."_s);
    EXPECT_FALSE(p->ConsultarFrotaTransportador(u"123"_s, u"1234567"_s, {u"A"_s}, texto));
    EXPECT_EQ(texto, u"CPF/CNPJ inválido."_s);
    // Ten digits are too many for an RNTRC, while 1234567 is accepted and goes out padded to nine
    // as 001234567.
    EXPECT_FALSE(p->ConsultarSituacaoTransportador(u"123.456.789-09"_s, u"1234567890"_s, texto));
    EXPECT_EQ(texto, u"RNTRC inválido (precisa de 8 ou 9 dígitos)."_s);
    EXPECT_FALSE(p->ConsultarFrotaTransportador(u"123.456.789-09"_s, u"1234567"_s, {}, texto));
    EXPECT_EQ(texto, u"Informe pelo menos uma placa."_s);
    EXPECT_EQ(m_agencia.Requisicoes().size(), 0);

    // RNTRCAtivo comes as a JSON boolean and reads as SIM, whereas EquiparadoTAC comes as the
    // string "true" and is expected to read as Não.
    m_agencia.Responder("ConsultarSituacaoTransportador",
                        TAgenciaFalsa::Json(R"({"Codigo":111,"NomeRazaoSocialTransportador":"João","TipoTransportador":)"
                                            R"("TAC","RNTRCAtivo":true,"EquiparadoTAC":"true"})"));
    ASSERT_TRUE(p->ConsultarSituacaoTransportador(u"123.456.789-09"_s, u"1234567"_s, texto)) << texto.toStdString();
    EXPECT_EQ(Corpo("ConsultarSituacaoTransportador"),
              uR"({"CpfCnpjInteressado":"11222333000181","CpfCnpjTransportador":"12345678909",)"
              uR"("RNTRCTransportador":"001234567"})"_s);
    EXPECT_EQ(texto, u"CPF/CNPJ: 12345678909\r\nRNTRC:    001234567\r\nNome/Razao: João\r\n"
                     u"Tipo: TAC   Equiparado TAC: Não\r\nRNTRC ATIVO: SIM\r\n"
                     u"Codigo ANTT: 111 - Consulta realizada com sucesso"_s);

    // The list contains the number 3 between two vehicles; an element that is not an object must
    // be passed over without losing those after it. Here the text "TRUE" does count as belonging
    // to the fleet, and an answer without RNTRCAtivo shows NAO.
    m_agencia.Responder("ConsultarFrotaTransportador",
                        TAgenciaFalsa::Json(R"({"Codigo":111,"NomeRazaoSocialTransportador":"X","Frota":[)"
                                            R"({"PlacaVeiculo":"ABC1D23","SituacaoVeiculoFrotaTransportador":"TRUE"},3,)"
                                            R"({"PlacaVeiculo":"XYZ9999","SituacaoVeiculoFrotaTransportador":false}]})"));
    // Frota arrives as an object instead of a list. It must read as no fleet detail, and the
    // message must still carry the refusal code and its detail.
    m_agencia.Responder("ConsultarFrotaTransportador",
                        TAgenciaFalsa::Json(R"({"Codigo":207,"Frota":{},"Mensagem":"nada"})"));
    // The blank plate is dropped and the other is cleaned, so the request lists just ABC1D23.
    ASSERT_TRUE(p->ConsultarFrotaTransportador(u"12345678909"_s, u"12345678"_s, {u" abc-1d23 "_s, u" "_s}, texto));
    EXPECT_EQ(Corpo("ConsultarFrotaTransportador"),
              uR"({"CpfCnpjInteressado":"11222333000181","CpfCnpjTransportador":"12345678909",)"
              uR"("RNTRCTransportador":"012345678","Placas":["ABC1D23"]})"_s);
    EXPECT_EQ(texto, u"CPF/CNPJ: 12345678909\r\nRNTRC:    012345678\r\nNome/Razao: X\r\nRNTRC ATIVO: NAO\r\n\r\n"
                     u"Frota consultada:\r\n  ABC1D23 = PERTENCE\r\n  XYZ9999 = NAO PERTENCE\r\n"
                     u"Codigo ANTT: 111 - Consulta realizada com sucesso"_s);
    EXPECT_FALSE(p->ConsultarFrotaTransportador(u"12345678909"_s, u"12345678"_s, {u"A"_s}, texto));
    EXPECT_EQ(texto, u"CPF/CNPJ: 12345678909\r\nRNTRC:    012345678\r\nNome/Razao: \r\nRNTRC ATIVO: NAO\r\n\r\n"
                     u"Frota consultada:\r\n  (sem detalhe de frota)\r\n"
                     u"Codigo ANTT: 207 - Transportador nao encontrado\r\nDetalhe: nada"_s);

    // An HTTP error is reported as a failed query even though the body is valid JSON.
    m_agencia.Responder("ConsultarSituacaoTransportador", TAgenciaFalsa::Json("{}", 500));
    EXPECT_FALSE(p->ConsultarSituacaoTransportador(u"12345678909"_s, u"12345678"_s, texto));
    EXPECT_TRUE(texto.startsWith(u"Falha na consulta: "_s)) << texto.toStdString();
}

// Goes through the facade TqxCiot instead of Provedor(), to check that registering the provider
// ties it to the route named in the settings.
TEST_F(CiotAntt, RegistradaComoRotaDaAgencia)
{
    RegistraProvedorCiotAntt();
    TqxCiot ciot(0);
    EXPECT_EQ(ciot.RotaEscolhida(), TCiotRota::crANTT);
    m_agencia.Responder("CancelamentoOperacaoTransporte", TAgenciaFalsa::Json(R"({"Codigo":205})"));
    TCiotResultado r;
    // The facade's provider uses the configured address; the test CA is not trusted, so it fails.
    EXPECT_FALSE(ciot.Cancelar(u"MDFe"_s, 7, u"1"_s, u"x"_s, r));
    EXPECT_FALSE(r.Mensagem.isEmpty());
    // The registration belongs to the process, not to the fixture, so it is undone for the tests
    // that follow. The checks above are all non-fatal, so a failed one does not skip this line.
    RegistraProvedorCiot(TCiotRota::crANTT, {});
}

} // namespace
