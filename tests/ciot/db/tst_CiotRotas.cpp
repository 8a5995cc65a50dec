#include "../DadosViagemTeste.h"
#include "CiotRotasFixture.h"
#include "AgenciaFalsa.h"
#include "BancoCiot.h"
#include "ManifestoRodoviarioBanco.h"
#include "PkiTeste.h"
#include "ProvedoresCIOTFalsos.h"
#include "TestSupport.h"
#include "service/qxCiot.h"
#include "service/qxCiotAntt.h"
#include "service/qxCiotZoro.h"

#include "dbDMListaBancos.h"
#include "ini/IniFile.h"
#include "ssl/RepositorioCertificados.h"

#include "util/Relogio.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

enum class TRotaTeste { Agencia, EFrete, Pamcard };
enum class TOperacaoTeste { Gerar, Retificar, Cancelar, Encerrar };

const char *NomeRota(TRotaTeste r)
{
    return r == TRotaTeste::Agencia ? "agencia" : r == TRotaTeste::EFrete ? "efrete" : "pamcard";
}

// The text between the first opening and the last closing of the element.
QString EntreRotas(const QString &texto, const QString &abre, const QString &fecha)
{
    const qsizetype i = texto.indexOf(abre), j = texto.lastIndexOf(fecha);
    return i < 0 || j < i ? QString() : texto.mid(i + abre.size(), j - i - abre.size());
}

// Compares with the golden body of tests/ciot/data/rotas/<name>; a missing one is written
// (and the test fails, so it is read and checked in).
void ConfereOuroRotas(const QString &nome, const QString &corpo)
{
    const QString caminho = PastaTestes() + u"/ciot/data/rotas/"_s + nome;
    if (!QFile::exists(caminho)) {
        QFile f(caminho);
        if (f.open(QIODevice::WriteOnly))
            f.write(corpo.toUtf8());
        ADD_FAILURE() << "golden body written: " << qPrintable(caminho);
        return;
    }
    EXPECT_EQ(corpo, QString::fromUtf8(LeArquivo(caminho))) << qPrintable(nome);
}

// Each route end to end through the facade: the stored road manifest, the route's
// configuration, the real providers and the fake peer over mutual TLS.
class CiotRotas : public BancoCiotRotas
{
protected:
    void SetUp() override
    {
        BancoCiot::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The agency's identifiers have 12 characters, a new one per call; its numbers add a
        // verifier of 4.
        PreparaRotas(kBridgeSequencial, &m_zoro);
    }

    void ConfiguraRota(TRotaTeste rota)
    {
        ConfiguraRotaCiot(rota == TRotaTeste::Agencia ? u"ANTT"_s : u"IPEF"_s,
                          rota == TRotaTeste::EFrete        ? u"EFRETE"_s
                              : rota == TRotaTeste::Pamcard ? u"PAMCARD"_s
                                                            : QString());
    }

    // The request as the confirmation screen sends it for the stored manifest.
    TCiotDadosViagem Dados() const
    {
        TCiotDadosViagem d = DadosViagemTeste(m_mdfe.codmdfe, m_mdfe.codcidadeCarrega, m_mdfe.codcidadeDescarga);
        d.ValorAdiantamento = 1000;
        d.ValorPedagio = 85.4;
        return d;
    }

    QList<TRequisicaoRecebida> Requisicoes(TRotaTeste rota) const
    {
        return rota == TRotaTeste::Agencia ? m_agencia.Requisicoes()
            : rota == TRotaTeste::EFrete   ? m_efrete.Requisicoes()
                                           : m_pamcard.Requisicoes();
    }
    // The body of the last request the route's fake received for the operation.
    QString CorpoNoPar(TRotaTeste rota, const QString &operacao) const
    {
        const QList<TRequisicaoRecebida> rs = Requisicoes(rota);
        for (auto it = rs.crbegin(); it != rs.crend(); ++it) {
            const QString corpo = QString::fromUtf8(it->Corpo);
            if (rota == TRotaTeste::Agencia && it->Caminho.endsWith("/" + operacao.toUtf8()))
                return corpo;
            if (rota == TRotaTeste::EFrete
                && it->Cabecalhos.value("soapaction").endsWith("/" + operacao.toUtf8() + "\""))
                return EntreRotas(corpo, u"<soap:Body>"_s, u"</soap:Body>"_s);
            if (rota == TRotaTeste::Pamcard && corpo.contains(u"<context>"_s + operacao + u"</context>"_s)) {
                QString linhas;
                for (const auto &[chave, valor] : TPamcardFalso::Campos(it->Corpo))
                    linhas += chave + u'=' + valor + u'\n';
                return linhas;
            }
        }
        return {};
    }
    // Requests the fake received for the operation.
    int Pedidos(TRotaTeste rota, const QString &operacao) const
    {
        int n = 0;
        const QList<TRequisicaoRecebida> rs = Requisicoes(rota);
        for (const TRequisicaoRecebida &r : rs)
            n += rota == TRotaTeste::Agencia ? r.Caminho.endsWith("/" + operacao.toUtf8())
                : rota == TRotaTeste::EFrete ? r.Cabecalhos.value("soapaction").endsWith("/" + operacao.toUtf8() + "\"")
                                             : r.Corpo.contains("<context>" + operacao.toUtf8() + "</context>");
        return n;
    }
    // The declaration's request at the route's peer.
    static QString Declaracao(TRotaTeste rota)
    {
        return rota == TRotaTeste::Agencia ? u"DeclaracaoOperacaoTransporte"_s
            : rota == TRotaTeste::EFrete   ? u"AdicionarOperacaoTransporte"_s
                                           : u"InsertFreightContract"_s;
    }
    // The operations the route's fake holds for the manifest: their CIOT numbers and states.
    QMap<QString, QString> OperacoesNoPar(TRotaTeste rota) const
    {
        const auto estado = [](bool cancelado, bool encerrado, bool retificado) {
            return cancelado ? u"Cancelado"_s : encerrado ? u"Encerrado"_s : retificado ? u"Retificado"_s : u"Gerado"_s;
        };
        const QString prefixo = u"MDFe-%1-"_s.arg(m_mdfe.codmdfe);
        QMap<QString, QString> ops;
        if (rota == TRotaTeste::Agencia) {
            for (const auto &op : m_agencia.Operacoes())
                ops.insert(op.Numero, estado(op.Cancelada, op.Encerrada, op.Retificada));
        } else if (rota == TRotaTeste::EFrete) {
            for (const auto &op : m_efrete.Operacoes())
                if (op.IdCliente.startsWith(prefixo))
                    ops.insert(op.Ciot, estado(op.Cancelada, op.Encerrada, op.Retificada));
        } else {
            for (const auto &c : m_pamcard.Contratos())
                if (c.IdCliente.startsWith(prefixo))
                    ops.insert(c.Ciot, estado(c.Cancelado, c.Encerrado, false));
        }
        return ops;
    }
    // The CIOT number the fake issued for the manifest ("" unless exactly one) and its state.
    QString NumeroNoPar(TRotaTeste rota, QString *estado = nullptr) const
    {
        const QMap<QString, QString> ops = OperacoesNoPar(rota);
        if (ops.size() != 1)
            return {};
        if (estado)
            *estado = ops.first();
        return ops.firstKey();
    }
    QString Coluna(const QString &coluna, int codciot)
    {
        return Valor(u"SELECT %1 FROM ciot WHERE codciot = %2"_s.arg(coluna).arg(codciot));
    }
    // The writer alerts that say a required value is missing.
    QStringList FaltasDoEscritor() const
    {
        return m_zoro ? m_zoro->Alertas().join(u"\r\n"_s).split(u"\r\n"_s).filter(u"Nenhum valor informado"_s)
                      : QStringList();
    }

    TqxCiotZoro *m_zoro = nullptr; // the payment-provider route's provider while its facade lives
};

struct TCasoRotas
{
    TRotaTeste rota;
    TOperacaoTeste operacao;
    const char *pedido; // the request of the operation at the peer
};

std::string NomeCasoRotas(const ::testing::TestParamInfo<TCasoRotas> &info)
{
    static const char *ops[] = {"gerar", "retificar", "cancelar", "encerrar"};
    return std::string(NomeRota(info.param.rota)) + "_" + ops[int(info.param.operacao)];
}

class CiotRotasOperacao : public CiotRotas, public ::testing::WithParamInterface<TCasoRotas>
{ };

// Each operation a route offers, for a complete manifest: the body the golden file holds, no
// required value missing, and the row in the state the peer holds. Cancellation and closure go
// to the route and provider that issued the CIOT, though the configuration names another now.
TEST_P(CiotRotasOperacao, OperacaoDeUmManifestoCompleto)
{
    const TCasoRotas &c = GetParam();
    ConfiguraRota(c.rota);
    int codciot = 0;
    QString numero;
    {
        TqxCiot ciot(0);
        TCiotResultado r;
        ASSERT_TRUE(ciot.Gerar(Dados(), r)) << r.Mensagem.toStdString();
        EXPECT_EQ(FaltasDoEscritor(), QStringList());
        codciot = ciot.UltimoCodCiot();
        numero = r.Numero;
    }
    ASSERT_FALSE(numero.isEmpty());
    if (c.operacao != TOperacaoTeste::Gerar) {
        // The configuration moves to another route or provider, environment, user, certificate
        // and address: the CIOT stays with what it was declared with, the agency's address
        // being the one the services configuration holds for homologation.
        GuardaEnderecoDaAgenciaNosServicos();
        Executa(u"UPDATE ciot_configuracao SET rota = '%1', ipef = '%2', ambiente = 'Producao', usuario = 'maria',"
                u" certificado_numserie = 'FF01', url_customizada = 'https://127.0.0.1:9/pefServices'"_s.arg(
                    c.rota == TRotaTeste::Agencia ? u"IPEF"_s : u"ANTT"_s,
                    c.rota == TRotaTeste::EFrete ? u"PAMCARD"_s : u"EFRETE"_s));
        TqxCiot ciot(0);
        TCiotResultado r;
        bool ok = false;
        if (c.operacao == TOperacaoTeste::Retificar)
            ok = ciot.Retificar(Dados(), numero, r);
        else if (c.operacao == TOperacaoTeste::Cancelar)
            ok = ciot.Cancelar(u"MDFe"_s, m_mdfe.codmdfe, numero, u"Frete desfeito"_s, r);
        else
            ok = ciot.Encerrar(u"MDFe"_s, m_mdfe.codmdfe, numero, r);
        EXPECT_TRUE(ok) << r.Mensagem.toStdString();
        EXPECT_EQ(FaltasDoEscritor(), QStringList());
        if (c.rota == TRotaTeste::EFrete) {
            EXPECT_TRUE(CorpoNoPar(c.rota, u"Login"_s).contains(u"Usuario>joao</"_s));
        }
    }
    ConfereOuroRotas(QString::fromUtf8(NomeCasoRotas(::testing::TestParamInfo<TCasoRotas>(c, 0))),
                     CorpoNoPar(c.rota, QString::fromUtf8(c.pedido)));
    QString estado;
    EXPECT_EQ(Coluna(u"numero_ciot"_s, codciot), NumeroNoPar(c.rota, &estado));
    EXPECT_EQ(Coluna(u"status"_s, codciot), estado);
    EXPECT_EQ(Pedidos(c.rota, Declaracao(c.rota)), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Rotas, CiotRotasOperacao,
    ::testing::Values(TCasoRotas{TRotaTeste::Agencia, TOperacaoTeste::Gerar, "DeclaracaoOperacaoTransporte"},
                      TCasoRotas{TRotaTeste::Agencia, TOperacaoTeste::Retificar, "RetificacaoOperacaoTransporte"},
                      TCasoRotas{TRotaTeste::Agencia, TOperacaoTeste::Cancelar, "CancelamentoOperacaoTransporte"},
                      TCasoRotas{TRotaTeste::Agencia, TOperacaoTeste::Encerrar, "EncerramentoOperacaoTransporte"},
                      TCasoRotas{TRotaTeste::EFrete, TOperacaoTeste::Gerar, "AdicionarOperacaoTransporte"},
                      TCasoRotas{TRotaTeste::EFrete, TOperacaoTeste::Retificar, "RetificarOperacaoTransporte"},
                      TCasoRotas{TRotaTeste::EFrete, TOperacaoTeste::Cancelar, "CancelarOperacaoTransporte"},
                      TCasoRotas{TRotaTeste::EFrete, TOperacaoTeste::Encerrar, "EncerrarOperacaoTransporte"},
                      TCasoRotas{TRotaTeste::Pamcard, TOperacaoTeste::Gerar, "InsertFreightContract"},
                      TCasoRotas{TRotaTeste::Pamcard, TOperacaoTeste::Cancelar, "CancelTrip"},
                      TCasoRotas{TRotaTeste::Pamcard, TOperacaoTeste::Encerrar, "CloseFreightContract"}),
    NomeCasoRotas);

struct TCasoPerda
{
    const char *nome;
    TRotaTeste rota;
    const char *perdida; // the request whose answer is lost after the peer recorded it
    TOperacaoTeste operacao = TOperacaoTeste::Gerar;
};

class CiotRotasPerda : public CiotRotas, public ::testing::WithParamInterface<TCasoPerda>
{
protected:
    void PerderResposta(const TCasoPerda &c)
    {
        if (c.rota == TRotaTeste::Agencia)
            m_agencia.PerderResposta(c.perdida);
        else if (c.rota == TRotaTeste::EFrete)
            m_efrete.PerderResposta(c.perdida);
        else
            m_pamcard.PerderResposta(QString::fromUtf8(c.perdida));
    }
};

// The answer is lost after the peer recorded the operation. A generation's row says "Erro"
// (keeping a number it got); a cancellation's or closure's row stays as it was. The user's
// retry ends with one operation at the peer in the state the row shows, its number on the row
// and no second declaration; a cancellation or closure sent again is refused by the peer (it
// is done there) and settled by asking the peer's state.
TEST_P(CiotRotasPerda, ReenvioNaoDeclaraDeNovo)
{
    const TCasoPerda &c = GetParam();
    ConfiguraRota(c.rota);
    TCiotDadosViagem dados = Dados();
    if (c.operacao != TOperacaoTeste::Gerar) {
        TqxCiot ciot(0);
        TCiotResultado r;
        ASSERT_TRUE(ciot.Gerar(dados, r)) << r.Mensagem.toStdString();
        dados.CodCiotReenvio = ciot.UltimoCodCiot();
    }
    PerderResposta(c);
    const auto opera = [&](TqxCiot &ciot, TCiotResultado &r) {
        const QString numero = NumeroNoPar(c.rota);
        if (c.operacao == TOperacaoTeste::Cancelar)
            return ciot.Cancelar(u"MDFe"_s, m_mdfe.codmdfe, numero, u"Frete desfeito"_s, r);
        if (c.operacao == TOperacaoTeste::Encerrar)
            return ciot.Encerrar(u"MDFe"_s, m_mdfe.codmdfe, numero, r);
        const bool ok = ciot.Gerar(dados, r);
        dados.CodCiotReenvio = ciot.UltimoCodCiot();
        return ok;
    };
    {
        TqxCiot ciot(0);
        TCiotResultado r;
        EXPECT_FALSE(opera(ciot, r));
    }
    ASSERT_GT(dados.CodCiotReenvio, 0);
    QString estado;
    if (c.operacao == TOperacaoTeste::Gerar) {
        EXPECT_EQ(Coluna(u"status"_s, dados.CodCiotReenvio), u"Erro"_s);
        // A number given before the answer was lost is already on the row.
        const bool numeroAntes = QString::fromUtf8(c.perdida) != Declaracao(c.rota);
        EXPECT_EQ(Valor(u"SELECT COALESCE(numero_ciot, '') FROM ciot WHERE codciot = %1"_s.arg(dados.CodCiotReenvio)),
                  numeroAntes ? NumeroNoPar(c.rota) : QString());
    } else {
        // Nothing is taken as done without its answer.
        EXPECT_EQ(Coluna(u"status"_s, dados.CodCiotReenvio), u"Gerado"_s);
    }
    {
        TqxCiot ciot(0);
        TCiotResultado r;
        EXPECT_TRUE(opera(ciot, r)) << r.Mensagem.toStdString();
    }
    EXPECT_EQ(Pedidos(c.rota, Declaracao(c.rota)), 1);
    // A cancellation or closure sent again was refused by the peer, which holds it done: the
    // peer's state settles it.
    if (c.operacao != TOperacaoTeste::Gerar) {
        EXPECT_EQ(Pedidos(c.rota, QString::fromUtf8(c.perdida)), 2);
    }
    EXPECT_FALSE(NumeroNoPar(c.rota, &estado).isEmpty());
    EXPECT_EQ(estado,
              c.operacao == TOperacaoTeste::Cancelar       ? u"Cancelado"_s
                  : c.operacao == TOperacaoTeste::Encerrar ? u"Encerrado"_s
                                                           : u"Gerado"_s);
    EXPECT_EQ(Coluna(u"numero_ciot"_s, dados.CodCiotReenvio), NumeroNoPar(c.rota));
    EXPECT_EQ(Coluna(u"status"_s, dados.CodCiotReenvio), estado);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"1"_s);
}

INSTANTIATE_TEST_SUITE_P(
    Rotas, CiotRotasPerda,
    ::testing::Values(
        TCasoPerda{"agencia_declaracao", TRotaTeste::Agencia, "DeclaracaoOperacaoTransporte"},
        TCasoPerda{"agencia_cancelamento", TRotaTeste::Agencia, "CancelamentoOperacaoTransporte",
                   TOperacaoTeste::Cancelar},
        TCasoPerda{"agencia_encerramento", TRotaTeste::Agencia, "EncerramentoOperacaoTransporte",
                   TOperacaoTeste::Encerrar},
        TCasoPerda{"efrete_cancelamento", TRotaTeste::EFrete, "CancelarOperacaoTransporte", TOperacaoTeste::Cancelar},
        TCasoPerda{"efrete_adicao", TRotaTeste::EFrete, "AdicionarOperacaoTransporte"},
        TCasoPerda{"efrete_codigo", TRotaTeste::EFrete,
                   "ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente"},
        TCasoPerda{"efrete_encerramento", TRotaTeste::EFrete, "EncerrarOperacaoTransporte", TOperacaoTeste::Encerrar},
        TCasoPerda{"pamcard_contrato", TRotaTeste::Pamcard, "InsertFreightContract"},
        TCasoPerda{"pamcard_consulta", TRotaTeste::Pamcard, "FindFreightContract"},
        TCasoPerda{"pamcard_cancelamento", TRotaTeste::Pamcard, "CancelTrip", TOperacaoTeste::Cancelar},
        TCasoPerda{"pamcard_encerramento", TRotaTeste::Pamcard, "CloseFreightContract", TOperacaoTeste::Encerrar}),
    [](const auto &info) { return std::string(info.param.nome); });

enum class TSonda { DoisContratantes, GravacaoFalha, RotaMudou, CodigoRecusado, NumeroNaoAchado };

struct TCasoSonda
{
    const char *nome;
    TSonda sonda;
    TRotaTeste rota;
};

class CiotRotasSonda : public CiotRotas, public ::testing::WithParamInterface<TCasoSonda>
{
protected:
    // The first attempt's declaration reaches the peer and its answer is lost: the row says
    // "Erro" and holds the operation's identifier.
    int DeclaracaoSemResposta(TRotaTeste rota, TCiotDadosViagem dados)
    {
        if (rota == TRotaTeste::Agencia)
            m_agencia.PerderResposta(Declaracao(rota).toUtf8());
        else if (rota == TRotaTeste::EFrete)
            m_efrete.PerderResposta(Declaracao(rota).toUtf8());
        else
            m_pamcard.PerderResposta(Declaracao(rota));
        TqxCiot ciot(0);
        TCiotResultado r;
        EXPECT_FALSE(ciot.Gerar(dados, r));
        const int cod = ciot.UltimoCodCiot();
        EXPECT_EQ(Coluna(u"status"_s, cod), u"Erro"_s);
        EXPECT_NE(Coluna(u"id_operacao"_s, cod), u"NULL"_s);
        return cod;
    }
    // The next code request of the route is answered with the provider's refusal of that code.
    void RecusarCodigo(TRotaTeste rota, bool naoConsta)
    {
        if (rota == TRotaTeste::Agencia)
            m_agencia.Responder("ConsultarCIOTGerado",
                                TAgenciaFalsa::Json(naoConsta ? R"({"Codigo":230,"Mensagem":"Operacao nao localizada"})"
                                                              : R"({"Codigo":203,"Mensagem":"Servico inativo"})"));
        else if (rota == TRotaTeste::EFrete)
            m_efrete.Resultado("ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente",
                               naoConsta ? TEFreteFalso::Recusa("Operacao nao encontrada", "3")
                                         : TEFreteFalso::Recusa("Servico indisponivel", "9"));
        else
            m_pamcard.Enfileirar(TPamcardFalso::Retorno(
                {{u"mensagem.codigo"_s, naoConsta ? u"3"_s : u"9"_s},
                 {u"mensagem.descricao"_s, naoConsta ? u"Viagem nao encontrada"_s : u"Servico indisponivel"_s}}));
    }
    bool Gerar(const TCiotDadosViagem &dados, QString *mensagem = nullptr)
    {
        TqxCiot ciot(0);
        TCiotResultado r;
        const bool ok = ciot.Gerar(dados, r);
        if (mensagem)
            *mensagem = r.Mensagem;
        return ok;
    }
};

// Probes of one operation per row, on every route: whatever is lost or changed between an
// attempt and its retry, the peer holds one operation per contractor, each row its own.
TEST_P(CiotRotasSonda, UmaOperacaoPorLinha)
{
    const TCasoSonda &c = GetParam();
    ConfiguraRota(c.rota);
    TCiotDadosViagem dados = Dados();
    QString mensagem;
    const TRotaTeste nova = c.rota == TRotaTeste::Agencia ? TRotaTeste::EFrete
        : c.rota == TRotaTeste::EFrete                    ? TRotaTeste::Pamcard
                                                          : TRotaTeste::Agencia;
    QString rotaAntes;
    switch (c.sonda) {
    case TSonda::DoisContratantes: {
        // Both contractors of one manifest used to share the operation's identifier: the second
        // was refused as a duplicate and its retry took the first one's CIOT.
        AcrescentaContratante(u"55666777000188"_s);
        const int primeiro = DeclaracaoSemResposta(c.rota, dados);
        TCiotDadosViagem outro = dados;
        outro.CpfCnpjContratante = u"55666777000188"_s;
        outro.CodCiotReenvio = primeiro; // another contractor's attempt is not this one's
        {
            TqxCiot ciot(0);
            TCiotResultado r;
            ASSERT_TRUE(ciot.Gerar(outro, r)) << r.Mensagem.toStdString();
            EXPECT_NE(ciot.UltimoCodCiot(), primeiro);
        }
        EXPECT_EQ(Coluna(u"status"_s, primeiro), u"Erro"_s);
        dados.CodCiotReenvio = primeiro;
        ASSERT_TRUE(Gerar(dados, &mensagem)) << mensagem.toStdString();
        const QMap<QString, QString> ops = OperacoesNoPar(c.rota);
        ASSERT_EQ(ops.size(), 2);
        EXPECT_EQ(Pedidos(c.rota, Declaracao(c.rota)), 2);
        EXPECT_EQ(Valor(u"SELECT string_agg(cnpjcpf_contratante || ':' || status, ',' ORDER BY codciot) FROM ciot"_s),
                  u"33444555000166:Gerado,55666777000188:Gerado"_s);
        EXPECT_EQ(Valor(u"SELECT count(DISTINCT numero_ciot) FROM ciot WHERE numero_ciot IN ('%1', '%2')"_s.arg(
                      ops.firstKey(), ops.lastKey())),
                  u"2"_s);
        return;
    }
    case TSonda::GravacaoFalha: {
        // The first write of the number the peer gave fails once: the declaration had been
        // recorded before it left, so the retry only asks for it.
        Executa(u"CREATE SEQUENCE falha_gravacao_ciot"_s);
        Executa(uR"(CREATE FUNCTION falha_gravacao_ciot() RETURNS trigger AS $$
BEGIN
    IF nextval('falha_gravacao_ciot') = 1 THEN
        RAISE EXCEPTION 'falha simulada ao gravar o CIOT';
    END IF;
    RETURN NEW;
END $$ LANGUAGE plpgsql)"_s);
        Executa(u"CREATE TRIGGER tg_falha_gravacao_ciot BEFORE UPDATE ON ciot FOR EACH ROW WHEN"
                u" (coalesce(NEW.numero_ciot, '') <> '' AND coalesce(OLD.numero_ciot, '') = '')"
                u" EXECUTE FUNCTION falha_gravacao_ciot()"_s);
        {
            TqxCiot ciot(0);
            TCiotResultado r;
            EXPECT_ANY_THROW(ciot.Gerar(dados, r));
        }
        ASSERT_EQ(Valor(u"SELECT count(*) FROM ciot WHERE coalesce(id_operacao, '') <> ''"_s), u"1"_s);
        dados.CodCiotReenvio = Valor(u"SELECT codciot FROM ciot"_s).toInt();
        break;
    }
    case TSonda::RotaMudou:
        // The route setting changed between the attempt and its retry: the attempt is settled
        // where it went, with what it went with.
        dados.CodCiotReenvio = DeclaracaoSemResposta(c.rota, dados);
        rotaAntes =
            Coluna(u"rota_usada"_s, dados.CodCiotReenvio) + u'/' + Coluna(u"ipef_usada"_s, dados.CodCiotReenvio);
        ConfiguraRota(nova);
        Executa(u"UPDATE ciot_configuracao SET ambiente = 'Producao', usuario = 'maria'"_s);
        // The agency's address stays one the services configuration holds for homologation.
        GuardaEnderecoDaAgenciaNosServicos();
        break;
    case TSonda::CodigoRecusado:
    case TSonda::NumeroNaoAchado: {
        // An answered refusal of the code request is not taken for "not held": only the peer's
        // own code for that is. A row already holding a declared number is never declared again.
        dados.CodCiotReenvio = DeclaracaoSemResposta(c.rota, dados);
        const bool numeroNaLinha = c.sonda == TSonda::NumeroNaoAchado;
        if (numeroNaLinha)
            Executa(u"UPDATE ciot SET numero_ciot = '%1' WHERE codciot = %2"_s.arg(NumeroNoPar(c.rota))
                        .arg(dados.CodCiotReenvio));
        RecusarCodigo(c.rota, numeroNaLinha);
        EXPECT_FALSE(Gerar(dados, &mensagem));
        EXPECT_EQ(Pedidos(c.rota, Declaracao(c.rota)), 1) << mensagem.toStdString();
        EXPECT_EQ(Coluna(u"status"_s, dados.CodCiotReenvio), u"Erro"_s);
        EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"1"_s);
        if (numeroNaLinha) {
            EXPECT_EQ(Coluna(u"numero_ciot"_s, dados.CodCiotReenvio), NumeroNoPar(c.rota));
        }
        break;
    }
    }
    // The retry (or the next one) finds the one operation the peer holds.
    ASSERT_TRUE(Gerar(dados, &mensagem)) << mensagem.toStdString();
    EXPECT_EQ(Pedidos(c.rota, Declaracao(c.rota)), 1);
    EXPECT_FALSE(NumeroNoPar(c.rota).isEmpty());
    EXPECT_EQ(Coluna(u"numero_ciot"_s, dados.CodCiotReenvio), NumeroNoPar(c.rota));
    EXPECT_EQ(Coluna(u"status"_s, dados.CodCiotReenvio), u"Gerado"_s);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"1"_s);
    if (c.sonda == TSonda::RotaMudou) {
        EXPECT_EQ(Requisicoes(nova).size(), 0);
        EXPECT_EQ(Coluna(u"rota_usada"_s, dados.CodCiotReenvio) + u'/' + Coluna(u"ipef_usada"_s, dados.CodCiotReenvio),
                  rotaAntes);
        EXPECT_EQ(Coluna(u"ambiente_usado"_s, dados.CodCiotReenvio), u"Homologacao"_s);
        EXPECT_EQ(Coluna(u"usuario_usado"_s, dados.CodCiotReenvio), u"joao"_s);
    }
}

#define SONDAS_CIOT(nome, sonda) \
    TCasoSonda{"agencia_" nome, sonda, TRotaTeste::Agencia}, TCasoSonda{"efrete_" nome, sonda, TRotaTeste::EFrete}, \
        TCasoSonda \
    { \
        "pamcard_" nome, sonda, TRotaTeste::Pamcard \
    }

INSTANTIATE_TEST_SUITE_P(Rotas, CiotRotasSonda,
                         ::testing::Values(SONDAS_CIOT("dois_contratantes", TSonda::DoisContratantes),
                                           SONDAS_CIOT("gravacao_falha", TSonda::GravacaoFalha),
                                           SONDAS_CIOT("rota_mudou", TSonda::RotaMudou),
                                           SONDAS_CIOT("codigo_recusado", TSonda::CodigoRecusado),
                                           SONDAS_CIOT("numero_nao_achado", TSonda::NumeroNaoAchado)),
                         [](const auto &info) { return std::string(info.param.nome); });

// A declaration whose answer was lost on the last day of a year is looked up, the next year,
// under the year it was declared in.
TEST_F(CiotRotas, AgenciaBuscaPeloAnoDaDeclaracao)
{
    ConfiguraRota(TRotaTeste::Agencia);
    DefineRelogio([] { return QDateTime(QDate(2026, 12, 31), QTime(23, 50), QTimeZone("America/Sao_Paulo")); });
    TCiotDadosViagem dados = Dados();
    m_agencia.PerderResposta("DeclaracaoOperacaoTransporte");
    {
        TqxCiot ciot(0);
        TCiotResultado r;
        EXPECT_FALSE(ciot.Gerar(dados, r));
        dados.CodCiotReenvio = ciot.UltimoCodCiot();
    }
    DefineRelogio([] { return QDateTime(QDate(2027, 1, 2), QTime(8, 0), QTimeZone("America/Sao_Paulo")); });
    TqxCiot ciot(0);
    TCiotResultado r;
    EXPECT_TRUE(ciot.Gerar(dados, r)) << r.Mensagem.toStdString();
    EXPECT_TRUE(CorpoNoPar(TRotaTeste::Agencia, u"ConsultarCIOTGerado"_s).contains(u"\"AnoDeclaracao\":2026"_s));
    EXPECT_EQ(Pedidos(TRotaTeste::Agencia, u"DeclaracaoOperacaoTransporte"_s), 1);
    EXPECT_EQ(Coluna(u"status"_s, dados.CodCiotReenvio), u"Gerado"_s);
}

// Declared on 31 December with the answer lost, settled by the query in January, retified, then
// cancelled with the answer lost: each lookup at the agency names the year of the declaration,
// not the year the CIOT was settled (its generation date) or retified in.
TEST_F(CiotRotas, AgenciaAnoDaDeclaracaoDaConsultaAoCancelamento)
{
    ConfiguraRota(TRotaTeste::Agencia);
    const auto dia = [](int mes, int d, int ano) {
        return [=] { return QDateTime(QDate(ano, mes, d), QTime(mes == 12 ? 23 : 9, 50), QTimeZone("America/Sao_Paulo")); };
    };
    DefineRelogio(dia(12, 31, 2026));
    m_agencia.PerderResposta("DeclaracaoOperacaoTransporte");
    int cod = 0;
    {
        TqxCiot ciot(0);
        TCiotResultado r;
        EXPECT_FALSE(ciot.Gerar(Dados(), r));
        cod = ciot.UltimoCodCiot();
    }
    ASSERT_GT(cod, 0);
    // The years the agency's lookups named since the request `desde`.
    const auto anos = [&](qsizetype desde) {
        QStringList lidos;
        for (const TRequisicaoRecebida &req : m_agencia.Requisicoes().mid(desde))
            if (req.Caminho.endsWith("/ConsultarCIOTGerado"))
                lidos << QString::number(
                    QJsonDocument::fromJson(req.Corpo).object().value(u"AnoDeclaracao"_s).toInt());
        lidos.removeDuplicates();
        return lidos;
    };
    DefineRelogio(dia(1, 2, 2027));
    qsizetype desde = m_agencia.Requisicoes().size();
    {
        TqxCiot ciot(0);
        TCiotResultado r;
        ASSERT_TRUE(ciot.ConsultarTentativa(cod, r)) << r.Mensagem.toStdString();
    }
    EXPECT_EQ(anos(desde), QStringList{u"2026"_s});
    const QString numero = Coluna(u"numero_ciot"_s, cod);
    EXPECT_EQ(Coluna(u"status"_s, cod), u"Gerado"_s);
    EXPECT_TRUE(Coluna(u"data_geracao"_s, cod).startsWith(u"2027-01-02"_s)) << Coluna(u"data_geracao"_s, cod).toStdString();
    DefineRelogio(dia(1, 5, 2027));
    {
        TqxCiot ciot(0);
        TCiotResultado r;
        ASSERT_TRUE(ciot.Retificar(Dados(), numero, r)) << r.Mensagem.toStdString();
    }
    EXPECT_EQ(Coluna(u"status"_s, cod), u"Retificado"_s);
    m_agencia.PerderResposta("CancelamentoOperacaoTransporte");
    {
        TqxCiot ciot(0);
        TCiotResultado r;
        EXPECT_FALSE(ciot.Cancelar(u"MDFe"_s, m_mdfe.codmdfe, numero, u"Frete desfeito"_s, r));
    }
    EXPECT_EQ(Coluna(u"status"_s, cod), u"Retificado"_s);
    desde = m_agencia.Requisicoes().size();
    {
        // Refused by the agency (it is cancelled there), settled by its state.
        TqxCiot ciot(0);
        TCiotResultado r;
        EXPECT_TRUE(ciot.Cancelar(u"MDFe"_s, m_mdfe.codmdfe, numero, u"Frete desfeito"_s, r)) << r.Mensagem.toStdString();
    }
    EXPECT_EQ(Coluna(u"status"_s, cod), u"Cancelado"_s);
    EXPECT_EQ(anos(desde), QStringList{u"2026"_s});
    EXPECT_EQ(Pedidos(TRotaTeste::Agencia, u"DeclaracaoOperacaoTransporte"_s), 1);
}

} // namespace
