/*
 * Checks that CIOT operations leave the right rows in the database, from the controllers up to the
 * TqxCiot facade. TProvedorTeste stands in for a real provider: its operations answer a scripted
 * TCiotResultado and pass it to GravarResultado or AtualizarPorNumero of TqxCiotBase, so the code
 * under test is the writing, not the exchange with a provider. The tests prepare rows with
 * BancoCiot helpers or direct SQL, run one operation, then read the result back through the
 * controllers or a SELECT. The CiotBase tests call the writing methods directly, while CiotFachada
 * registers the provider for both routes and goes through TqxCiot.
 */
#include "BancoCiot.h"
#include "ManifestoRodoviarioBanco.h"

#include "Controller.Ciot.h"
#include "Controller.CiotConfiguracao.h"
#include "Controller.CiotOrigemDestino.h"
#include "TestSupport.h"
#include "service/qxCiot.h"
#include "service/qxCiotBase.h"

using namespace Qt::StringLiterals;

namespace {

// A provider whose operations answer a scripted result and write it as the routes do.
class TProvedorTeste : public TqxCiotBase
{
public:
    using TqxCiotBase::AtualizarPorNumero;
    using TqxCiotBase::LocalizarOuCriarCiot;
    using TqxCiotBase::SubstituirTrechos;
    using TqxCiotBase::TqxCiotBase;

    // Static because the facade builds its provider through the registered factory, so a test has
    // no instance to script. The value outlives a test: set it before each operation that writes.
    static inline TCiotResultado s_resposta;
    // Written by the factories of CiotFachada when a provider is built, so a test can tell which
    // route's factory really ran.
    static inline TCiotRota s_criadoPara = TCiotRota::crIPEF;

    // The outcome as the routes write it; what the writing tells of it stays here.
    bool GravarResultado(const TCiotDadosViagem &Dados, TCiotResultado Resultado, int codigo,
                         const QString &Justificativa, const QString &numeroCiot = {})
    {
        // The qualified name is required: this method hides the base one, and an unqualified call
        // with these arguments would call itself without end. Resultado is a copy, so tests can
        // pass a temporary straight from Resposta.
        return TqxCiotBase::GravarResultado(Dados, Resultado, codigo, Justificativa, numeroCiot);
    }

    bool Gerar(const TCiotDadosViagem &Dados, TCiotResultado &Resultado) override
    {
        // Replaces whatever the caller had in Resultado. The return value is read after the
        // writing, so it reflects the result as the writing leaves it.
        Resultado = s_resposta;
        TqxCiotBase::GravarResultado(Dados, Resultado, opGeracao, {});
        return Resultado.Sucesso;
    }
    bool Retificar(const TCiotDadosViagem &Dados, const QString &NumeroCiot, TCiotResultado &Resultado) override
    {
        Resultado = s_resposta;
        // Passes the number separately because a scripted answer may have none; the row to retify
        // is then found by NumeroCiot.
        TqxCiotBase::GravarResultado(Dados, Resultado, opRetificacao, {}, NumeroCiot);
        return Resultado.Sucesso;
    }
    bool Cancelar(const QString &NumeroCiot, const QString &Justificativa, TCiotResultado &Resultado) override
    {
        Resultado = s_resposta;
        // A cancellation has no trip data, just the number, so it goes through AtualizarPorNumero
        // instead of GravarResultado. That path relies on the document being known beforehand; see
        // DocumentoDaOperacao in the AtualizarPorNumero test.
        AtualizarPorNumero(NumeroCiot, Resultado, opCancelamento, Justificativa);
        return Resultado.Sucesso;
    }
    bool Encerrar(const QString &NumeroCiot, TCiotResultado &Resultado) override
    {
        Resultado = s_resposta;
        AtualizarPorNumero(NumeroCiot, Resultado, opEncerramento, {});
        return Resultado.Sucesso;
    }
    // Touches nothing and hands back the Sucesso it was given, which lets a test see the state in
    // which the facade passes the result on.
    bool Consultar(const QString &, TCiotResultado &Resultado) override { return Resultado.Sucesso; }
};

// Fills the result by position, so the order must follow the fields of TCiotResultado. The default
// has no number: Resposta(true) is a success that names no CIOT, which the tests use to check that
// a stored number survives.
TCiotResultado Resposta(bool sucesso, const QString &numero = {}, const QString &mensagem = u"msg"_s)
{
    return {sucesso,
            numero,
            u"PROT-1"_s,
            u"11222333000181"_s,
            mensagem,
            sucesso ? 110 : 219,
            u"{\"pedido\":1}"_s,
            u"{\"resposta\":1}"_s};
}

// A trip with deliberately untidy text: the contractor has punctuation and the cargo nature has
// blanks around it, and the tests expect "11222333000181" and "12" in the row. LimparDadosViagem
// must run first, since it would wipe fields set before it. A reenvio of 0 means the trip does not
// resend an earlier attempt.
TCiotDadosViagem Dados(int codDocumento, int reenvio = 0)
{
    TCiotDadosViagem d;
    LimparDadosViagem(d);
    d.TpDocumento = u"MDFe"_s;
    d.CodDocumento = codDocumento;
    d.CodCiotReenvio = reenvio;
    d.CodNaturezaCarga = u" 12 "_s;
    d.PesoCargaKg = 1000;
    d.ValorFrete = 2500.5;
    d.CpfCnpjContratante = u"11.222.333/0001-81"_s;
    return d;
}

// The distance doubles as the leg's mark: tests give each leg a different one and recognise it by
// that after reading back.
TCiotOrigemDestinoItem Trecho(int km, const QString &cep = {})
{
    TCiotOrigemDestinoItem t;
    t.CepOrigem = cep;
    t.DistanciaKm = km;
    return t;
}

class CiotControllers : public BancoCiot
{ };

// An empty table gives null, not a default object. With two rows, companies 0, 1 and 99 all get
// ANTT, the one inserted first, so the company does not filter the choice.
TEST_F(CiotControllers, ConfiguracaoAusenteOuAPrimeiraDeQualquerEmpresa)
{
    EXPECT_EQ(ControllerCiotConfiguracao::Obter(0), nullptr);
    Configura(u"ANTT"_s, u"Nenhum"_s);
    Configura(u"IPEF"_s, u"EFRETE"_s);
    for (const int empresa : {0, 1, 99}) {
        const std::unique_ptr<TCiotConfiguracao> c = ControllerCiotConfiguracao::Obter(empresa);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Rota, u"ANTT"_s);
    }
    std::unique_ptr<TCiotConfiguracao> c = ControllerCiotConfiguracao::Obter(0);
    c->Url_customizada = u"https://exemplo.invalid/pefServices"_s;
    ControllerCiotConfiguracao::Salvar(*c);
    // PostgreSQL sorts nulls last in ascending order, so a row without an address does not come
    // before the saved one.
    EXPECT_EQ(Valor(u"SELECT url_customizada FROM ciot_configuracao ORDER BY 1 LIMIT 1"_s),
              u"https://exemplo.invalid/pefServices"_s);
}

TEST_F(CiotControllers, TrechosEmOrdemEExclusaoSemTrechos)
{
    const int ciot = InsereCiot(1, u"Gerado"_s);
    // Saved as 3, 1, 2 so that a list in insertion order would fail the check below. The distance
    // is ten times the order, which shows that each leg kept its own data.
    for (const int ordem : {3, 1, 2}) {
        TCiotOrigemDestino t;
        t.Codciot = ciot;
        t.Ordem = ordem;
        t.Distancia_km = ordem * 10;
        ControllerCiotOrigemDestino::Salvar(t);
        // Salvar puts the generated key back into the object it was given.
        EXPECT_GT(t.Codciotorigemdestino, 0);
    }
    const auto lidos = ControllerCiotOrigemDestino::ListarPorCiot(ciot);
    ASSERT_EQ(lidos->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ((*lidos)[i]->Ordem, i + 1);
        EXPECT_EQ((*lidos)[i]->Distancia_km, (i + 1) * 10);
    }
    // Deleting the legs of a CIOT that has none must neither throw nor reach the three legs of the
    // other CIOT.
    const int outro = InsereCiot(1, u"Erro"_s);
    EXPECT_NO_THROW(ControllerCiotOrigemDestino::ExcluirPorCiot(outro));
    EXPECT_EQ(ControllerCiotOrigemDestino::ListarPorCiot(ciot)->Count(), 3);
    EXPECT_TRUE(ControllerCiotOrigemDestino::ListarPorCiot(outro)->IsEmpty());
    ControllerCiotOrigemDestino::ExcluirPorCiot(ciot);
    EXPECT_TRUE(ControllerCiotOrigemDestino::ListarPorCiot(ciot)->IsEmpty());
}

class CiotBase : public BancoCiot
{ };

// One earlier attempt and whether a resend may write over it. The trip sent is for document 10, so
// documento 11 makes the earlier row belong to another manifest.
struct CasoReenvio
{
    const char *nome;
    int documento;
    QString status;
    bool reutiliza;
};
class CiotReenvio : public BancoCiot, public ::testing::WithParamInterface<CasoReenvio>
{ };

TEST_P(CiotReenvio, ReusaSoALinhaDoMesmoDocumentoEmErroOuPendente)
{
    Configura(u"ANTT"_s, u"Nenhum"_s);
    // Other programs of the database may write a status the schema's check does not know.
    Executa(u"ALTER TABLE ciot DROP CONSTRAINT chk_ciot_status"_s);
    const int antiga = InsereCiot(GetParam().documento, GetParam().status);
    // An attempt of the contractor sent again.
    Executa(u"UPDATE ciot SET cnpjcpf_contratante = '11222333000181' WHERE status <> 'Gerado'"_s);
    TProvedorTeste p(0);
    p.GravarResultado(Dados(10, antiga), Resposta(true, u"123456789012"_s), TqxCiotBase::opGeracao, {});
    // Reuse is checked from two sides: the last code is the old row's and the table still has one
    // row. Otherwise the old row stays and a second one is inserted.
    EXPECT_EQ(p.UltimoCodCiot() == antiga, GetParam().reutiliza);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), GetParam().reutiliza ? u"1"_s : u"2"_s);
    // Reused or new, the row reported as the last one must carry the outcome of this generation.
    EXPECT_EQ(Valor(u"SELECT status || ' ' || numero_ciot FROM ciot WHERE codciot = %1"_s.arg(p.UltimoCodCiot())),
              u"Gerado 123456789012"_s);
}

// Both document and status must fit: document 11 in Erro is refused for the document, document 10
// in Gerado for the status. The value " erro " shows that the status is compared without regard to
// case or surrounding blanks. GoogleTest uses nome in the test name, so it must be unique and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(Casos, CiotReenvio,
                         ::testing::Values(CasoReenvio{"outro_manifesto", 11, u"Erro"_s, false},
                                           CasoReenvio{"ja_gerado", 10, u"Gerado"_s, false},
                                           CasoReenvio{"erro_minusculo_com_brancos", 10, u" erro "_s, true},
                                           CasoReenvio{"pendente", 10, u"Pendente"_s, true}),
                         [](const auto &info) { return std::string(info.param.nome); });

// The same failure has two effects. With no row for document 10 it inserts one in Erro, with the
// payloads kept for diagnosis; on a row already in Gerado it changes the message but not the
// status or number, because the CIOT accepted earlier still stands.
TEST_F(CiotBase, FalhaNovaViraErroFalhaSobreGeradoMantemStatus)
{
    TProvedorTeste p(0);
    p.GravarResultado(Dados(10), Resposta(false, {}, u"219 - recusado"_s), TqxCiotBase::opGeracao, {});
    const std::unique_ptr<TCiot> nova = ControllerCiot::Obter(p.UltimoCodCiot());
    EXPECT_EQ(nova->Status, u"Erro"_s);
    EXPECT_EQ(nova->Mensagem_retorno, u"219 - recusado"_s);
    EXPECT_EQ(nova->Request_payload, u"{\"pedido\":1}"_s);
    EXPECT_EQ(nova->Response_payload, u"{\"resposta\":1}"_s);
    EXPECT_TRUE(nova->Numero_ciot.isEmpty());

    const int gerado = InsereCiot(20, u"Gerado"_s, u"999988887777"_s);
    p.GravarResultado(Dados(20), Resposta(false, {}, u"falhou"_s), TqxCiotBase::opRetificacao, {},
                      u"999988887777"_s);
    EXPECT_EQ(p.UltimoCodCiot(), gerado);
    const std::unique_ptr<TCiot> lido = ControllerCiot::Obter(gerado);
    EXPECT_EQ(lido->Status, u"Gerado"_s);
    EXPECT_EQ(lido->Mensagem_retorno, u"falhou"_s);
    EXPECT_EQ(lido->Numero_ciot, u"999988887777"_s);
}

// What a failed operation leaves on its row: a refused retification changes only the message;
// a failed generation keeps the number the provider gave, or the one the row already held.
TEST_F(CiotBase, FalhaGuardaOQueOProvedorJaRegistrou)
{
    struct Caso
    {
        const char *nome;
        int codigo;
        QString statusAntes, numeroAntes;
        QString numeroNaResposta;
        QString esperado; // status|numero_ciot|request_payload|mensagem_retorno
    };
    // In the first case the answer has no number and the old payload "req antigo" stays. In the
    // second the failed answer brings 555566667777, which fills the empty column. In the third it
    // brings none, so 444455556666 stays. Both generations replace the payload with that of the
    // new attempt.
    const Caso casos[] = {
        {"retificacao_recusada",
         TqxCiotBase::opRetificacao,
         u"Gerado"_s,
         u"999988887777"_s,
         {},
         u"Gerado|999988887777|req antigo|falhou"_s},
        {"geracao_sem_codigo",
         TqxCiotBase::opGeracao,
         u"Erro"_s,
         {},
         u"555566667777"_s,
         u"Erro|555566667777|{\"pedido\":1}|falhou"_s},
        {"reenvio_sem_resposta",
         TqxCiotBase::opGeracao,
         u"Erro"_s,
         u"444455556666"_s,
         {},
         u"Erro|444455556666|{\"pedido\":1}|falhou"_s},
    };
    int documento = 40;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case gets its own document, 41 to 43, so rows left by an earlier case cannot be
        // picked up.
        ++documento;
        const int linha = InsereCiot(documento, c.statusAntes, c.numeroAntes);
        // Gives the row the contractor that Dados carries, without punctuation, so it counts as an
        // attempt of the same contractor.
        Executa(u"UPDATE ciot SET cnpjcpf_contratante = '11222333000181' WHERE codciot = %1"_s.arg(linha));
        TProvedorTeste p(0);
        p.GravarResultado(Dados(documento, linha), Resposta(false, c.numeroNaResposta, u"falhou"_s), c.codigo, {},
                          c.numeroAntes);
        EXPECT_EQ(p.UltimoCodCiot(), linha);
        // In SQL, joining with a null gives null, so without coalesce a missing number would blank
        // out the whole text and hide the other columns.
        EXPECT_EQ(Valor(u"SELECT status || '|' || coalesce(numero_ciot, '') || '|' || request_payload || '|' ||"
                        u" mensagem_retorno FROM ciot WHERE codciot = %1"_s.arg(linha)),
                  c.esperado);
    }
}

// A refused retification must not store the trip it proposed, or the row would describe a trip the
// provider never accepted. The same data sent again and accepted is then written, which shows that
// the refusal, not the data, held it back.
TEST_F(CiotBase, RetificacaoRecusadaMantemOsDadosDaViagemAceita)
{
    TProvedorTeste p(0);
    TCiotDadosViagem d = Dados(80);
    d.OrigensDestinos = {Trecho(10), Trecho(20)};
    p.GravarResultado(d, Resposta(true, u"123456789012"_s), TqxCiotBase::opGeracao, {});
    const int ciot = p.UltimoCodCiot();
    // Weight, origin city and legs all change, so each kind of data has a visible difference: 1000
    // against 5, null against a city, two legs against one.
    d.PesoCargaKg = 5;
    d.CodCidadeOrigem = Cidade(3550308);
    d.OrigensDestinos = {Trecho(99)};
    p.GravarResultado(d, Resposta(false, {}, u"recusada"_s), TqxCiotBase::opRetificacao, {}, u"123456789012"_s);
    ASSERT_EQ(p.UltimoCodCiot(), ciot);
    EXPECT_EQ(Valor(u"SELECT status || '|' || peso_carga_kg || '|' || coalesce(codcidade_origem::text, 'NULL') || '|'"
                    u" || mensagem_retorno FROM ciot"_s),
              u"Gerado|1000|NULL|recusada"_s);
    EXPECT_EQ(ControllerCiotOrigemDestino::ListarPorCiot(ciot)->Count(), 2);

    // The answer has no number, so the row is found by the last argument.
    p.GravarResultado(d, Resposta(true, {}), TqxCiotBase::opRetificacao, {}, u"123456789012"_s);
    EXPECT_EQ(Valor(u"SELECT status || '|' || peso_carga_kg FROM ciot"_s), u"Retificado|5"_s);
    EXPECT_EQ(ControllerCiotOrigemDestino::ListarPorCiot(ciot)->Count(), 1);
}

TEST_F(CiotBase, RetificacaoSoNaLinhaDoProgramaComONumero)
{
    // Two rows of the manifest: the closed one is the current row, the other holds the number.
    // Rows as the older code left them (no contractor): the database of today would refuse a
    // second one in force for the manifest.
    Executa(u"ALTER TABLE ciot DISABLE TRIGGER tg_ciot_uma_operacao_viva"_s);
    const int doNumero = InsereCiot(30, u"Gerado"_s, u"111122223333"_s);
    const int atual = InsereCiot(30, u"Encerrado"_s, u"444455556666"_s);
    TProvedorTeste p(0);
    // The retification must land on the row holding the number, although a later row of the same
    // manifest exists.
    p.GravarResultado(Dados(30), Resposta(true, {}), TqxCiotBase::opRetificacao, {}, u"111122223333"_s);
    EXPECT_EQ(p.UltimoCodCiot(), doNumero);
    std::unique_ptr<TCiot> lido = ControllerCiot::Obter(doNumero);
    EXPECT_EQ(lido->Status, u"Retificado"_s);
    EXPECT_EQ(lido->Numero_ciot, u"111122223333"_s); // an empty Numero keeps the stored one
    EXPECT_EQ(lido->Data_retificacao.Value(), TDateTime::FromDateTime(kAgora));

    // Without a number, with another manifest's or with an external record's, nothing is
    // written: the closed CIOT of the manifest keeps its state and number.
    const int alheia = InsereCiot(31, u"Gerado"_s, u"777788889999"_s);
    const int externa = InsereCiot(30, u"Gerado"_s, u"121212121212"_s);
    Executa(u"UPDATE ciot SET rota_usada = 'Externo' WHERE codciot = %1"_s.arg(externa));
    // Puts the whole table into one text, in key order, so a write to any row's status, number or
    // message shows up in a single comparison. string_agg skips nulls, so this needs rows with all
    // three columns filled.
    const QString linhas = u"SELECT string_agg(codciot || '|' || status || '|' || numero_ciot || '|' ||"
                           u" mensagem_retorno, ';' ORDER BY codciot) FROM ciot"_s;
    const QString antes = Valor(linhas);
    for (const QString &numero : {QString(), u"777788889999"_s, u"121212121212"_s}) {
        // Here the number comes in the answer and the last argument is left empty. The last code
        // still points to doNumero from the retification above, since an operation that writes
        // nothing does not change it.
        p.GravarResultado(Dados(30), Resposta(true, numero), TqxCiotBase::opRetificacao, {});
        EXPECT_EQ(p.UltimoCodCiot(), doNumero);
        EXPECT_EQ(Valor(linhas), antes) << numero.toStdString();
    }
    EXPECT_EQ(ControllerCiot::Obter(atual)->Status, u"Encerrado"_s);
    EXPECT_EQ(ControllerCiot::Obter(alheia)->Status, u"Gerado"_s);
}

// A configured route and IPEF, with the value expected in ipef_usada. An empty usada also stands
// for null, because the query turns null into an empty text.
struct CasoIpef
{
    const char *nome;
    QString rota;
    QString ipef;
    QString usada;
};
class CiotIpefUsada : public BancoCiot, public ::testing::WithParamInterface<CasoIpef>
{ };

TEST_P(CiotIpefUsada, RotaEIpefDaConfiguracao)
{
    Configura(GetParam().rota, GetParam().ipef);
    TProvedorTeste p(0);
    p.GravarResultado(Dados(10), Resposta(true, u"1"_s), TqxCiotBase::opGeracao, {});
    EXPECT_EQ(Valor(u"SELECT rota_usada || '|' || coalesce(ipef_usada, '') FROM ciot"_s),
              GetParam().rota + u'|' + GetParam().usada);
}

// With route ANTT the configured EFRETE is not recorded, as no IPEF takes part. With route IPEF,
// "nenhum" counts as none even in lower case, and EFRETE is recorded as it is.
INSTANTIATE_TEST_SUITE_P(Casos, CiotIpefUsada,
                         ::testing::Values(CasoIpef{"antt", u"ANTT"_s, u"EFRETE"_s, QString()},
                                           CasoIpef{"nenhum_minusculo", u"IPEF"_s, u"nenhum"_s, QString()},
                                           CasoIpef{"efrete", u"IPEF"_s, u"EFRETE"_s, u"EFRETE"_s}),
                         [](const auto &info) { return std::string(info.param.nome); });

TEST_F(CiotBase, TresTrechosSubstituemOsAnteriores)
{
    TProvedorTeste p(0);
    TCiotDadosViagem d = Dados(10);
    d.OrigensDestinos = {Trecho(5), Trecho(6)};
    // A failed generation still stores its legs, which gives the second attempt something to
    // replace.
    p.GravarResultado(d, Resposta(false), TqxCiotBase::opGeracao, {});
    const int ciot = p.UltimoCodCiot();
    // Points the resend at the failed row; without it the second generation would have no earlier
    // attempt named for reuse.
    d.CodCiotReenvio = ciot;
    // Three legs replace two, so the count of 3 below proves that the old ones went: adding them
    // would give 5.
    d.OrigensDestinos = {Trecho(100, u" 01001000 "_s), Trecho(200), Trecho(300)};
    d.OrigensDestinos[1].CodCidadeDestino = Cidade(3550308);
    d.OrigensDestinos[2].LatOrigem = -23.5;
    p.GravarResultado(d, Resposta(true, u"1"_s), TqxCiotBase::opGeracao, {});
    ASSERT_EQ(p.UltimoCodCiot(), ciot);
    const auto trechos = ControllerCiotOrigemDestino::ListarPorCiot(ciot);
    ASSERT_EQ(trechos->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ((*trechos)[i]->Ordem, i + 1);
        EXPECT_EQ((*trechos)[i]->Distancia_km, (i + 1) * 100);
    }
    EXPECT_EQ((*trechos)[0]->Cep_origem, u"01001000"_s);
    // A leg's city or coordinate left unset is stored as null, not zero, and a value on one leg
    // does not spill over to its neighbours.
    EXPECT_FALSE((*trechos)[0]->Codcidade_destino.HasValue());
    EXPECT_EQ((*trechos)[1]->Codcidade_destino.Value(), Cidade(3550308));
    EXPECT_FALSE((*trechos)[1]->Lat_origem.HasValue());
    EXPECT_EQ((*trechos)[2]->Lat_origem.Value(), -23.5);

    // No legs in the trip data leave the stored ones.
    d.OrigensDestinos.clear();
    p.GravarResultado(d, Resposta(true, u"1"_s), TqxCiotBase::opRetificacao, {});
    EXPECT_EQ(ControllerCiotOrigemDestino::ListarPorCiot(ciot)->Count(), 3);
}

// A resend writes over the reused row in full. Zero in the trip data means "not given" and must
// become null; skipping such fields would leave the city, latitude and 1000 kg of the first
// attempt on a CIOT generated without them.
TEST_F(CiotBase, ReenvioSemCidadeOuCargaApagaOsValoresDaTentativaAnterior)
{
    TProvedorTeste p(0);
    TCiotDadosViagem d = Dados(70);
    d.CodCidadeOrigem = Cidade(3550308);
    d.LatOrigem = -23.5;
    p.GravarResultado(d, Resposta(false), TqxCiotBase::opGeracao, {});
    const int ciot = p.UltimoCodCiot();
    d.CodCiotReenvio = ciot;
    d.CodCidadeOrigem = 0;
    d.LatOrigem = 0;
    d.PesoCargaKg = 0;
    p.GravarResultado(d, Resposta(true, u"1"_s), TqxCiotBase::opGeracao, {});
    ASSERT_EQ(p.UltimoCodCiot(), ciot);
    EXPECT_EQ(Valor(u"SELECT coalesce(codcidade_origem::text, 'NULL') || '|' || coalesce(lat_origem::text, 'NULL')"
                    u" || '|' || coalesce(peso_carga_kg::text, 'NULL') FROM ciot"_s),
              u"NULL|NULL|NULL"_s);
}

TEST_F(CiotBase, AtualizarPorNumero)
{
    TProvedorTeste p(0);
    // AtualizarPorNumero receives no document, so it must be set on the object first; the number
    // is then looked up within that document.
    p.DocumentoDaOperacao(u"MDFe"_s, 40);
    const int ciot = InsereCiot(40, u"Gerado"_s, u"123412341234"_s);
    // A number without a row writes nothing.
    EXPECT_NO_THROW(p.AtualizarPorNumero(u"000000000000"_s, Resposta(true), TqxCiotBase::opEncerramento, {}));
    EXPECT_NO_THROW(p.AtualizarPorNumero(u"   "_s, Resposta(true), TqxCiotBase::opEncerramento, {}));
    // InsereCiot leaves dataalteracao null and an update fills it, so a count of 0 proves that
    // neither call wrote to any row.
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot WHERE dataalteracao IS NOT NULL"_s), u"0"_s);

    // A failed closure updates the message and keeps the status and the earlier payloads.
    TCiotResultado falha = Resposta(false, {}, u"Peso nao resolvido"_s);
    // Resposta fills both payloads; they are emptied here to act as an operation that failed
    // before any exchange. Empty payloads must not erase the stored ones.
    falha.RawRequest.clear();
    falha.RawResponse.clear();
    // The number is passed with blanks around it and must still match the stored one.
    p.AtualizarPorNumero(u" 123412341234 "_s, falha, TqxCiotBase::opEncerramento, {});
    std::unique_ptr<TCiot> lido = ControllerCiot::Obter(ciot);
    EXPECT_EQ(lido->Status, u"Gerado"_s);
    EXPECT_EQ(lido->Mensagem_retorno, u"Peso nao resolvido"_s);
    EXPECT_EQ(lido->Request_payload, u"req antigo"_s);
    EXPECT_EQ(lido->Response_payload, u"resp antiga"_s);
    // The closing date belongs to a successful closure, while dataalteracao marks every update by
    // number, failed or not.
    EXPECT_FALSE(lido->Data_encerramento.HasValue());
    EXPECT_EQ(lido->Dataalteracao.Value(), TDateTime::FromDateTime(kAgora));

    // On success the status follows the operation code, so opCancelamento gives Cancelado and its
    // own date. The justification is stored, and the empty number in the answer keeps the stored
    // one.
    p.AtualizarPorNumero(u"123412341234"_s, Resposta(true, {}), TqxCiotBase::opCancelamento, u"desistencia"_s);
    lido = ControllerCiot::Obter(ciot);
    EXPECT_EQ(lido->Status, u"Cancelado"_s);
    EXPECT_EQ(lido->Justificativa, u"desistencia"_s);
    EXPECT_EQ(lido->Numero_ciot, u"123412341234"_s);
    EXPECT_EQ(lido->Data_cancelamento.Value(), TDateTime::FromDateTime(kAgora));
    EXPECT_EQ(lido->Request_payload, u"{\"pedido\":1}"_s);
    // Updating by number does not report a row as the last one, and no GravarResultado has run on
    // this object.
    EXPECT_EQ(p.UltimoCodCiot(), 0);

    // Every row of the program on the document holding the number takes the answer (an older
    // twin the database of today would refuse); an external record beside them and another
    // document's row of the number do not.
    Executa(u"ALTER TABLE ciot DISABLE TRIGGER tg_ciot_uma_operacao_viva"_s);
    const int numero2 = InsereCiot(40, u"Gerado"_s, u"567856785678"_s);
    // Stored with a leading blank, so the match must ignore blanks in the column as well as in the
    // argument.
    const int gemea = InsereCiot(40, u"Gerado"_s, u" 567856785678"_s);
    const int externa = InsereCiot(40, u"Gerado"_s, u"567856785678"_s);
    Executa(u"UPDATE ciot SET rota_usada = 'Externo' WHERE codciot = %1"_s.arg(externa));
    const int alheia = InsereCiot(41, u"Gerado"_s, u"567856785678"_s);
    p.AtualizarPorNumero(u"567856785678"_s, Resposta(true, {}, u"encerrado"_s), TqxCiotBase::opEncerramento, {});
    // InsereCiot gives its rows the message "antiga", so "Gerado|antiga" below means the row was
    // not touched.
    const auto estado = [&](int cod) {
        return Valor(u"SELECT status || '|' || mensagem_retorno FROM ciot WHERE codciot = %1"_s.arg(cod));
    };
    EXPECT_EQ(estado(numero2), u"Encerrado|encerrado"_s);
    EXPECT_EQ(estado(gemea), u"Encerrado|encerrado"_s);
    EXPECT_EQ(estado(externa), u"Gerado|antiga"_s);
    EXPECT_EQ(estado(alheia), u"Gerado|antiga"_s);
    // Alone, the external record takes what is said about its number.
    const int so = InsereCiot(42, u"Gerado"_s, u"909090909090"_s);
    Executa(u"UPDATE ciot SET rota_usada = 'Externo' WHERE codciot = %1"_s.arg(so));
    // The document must change before the call, or the number would be looked for under document
    // 40. Document 42 has no other row, so no row of the program takes precedence over the
    // external one.
    p.DocumentoDaOperacao(u"MDFe"_s, 42);
    p.AtualizarPorNumero(u"909090909090"_s, Resposta(true, {}, u"cancelado"_s), TqxCiotBase::opCancelamento, u"x"_s);
    EXPECT_EQ(estado(so), u"Cancelado|cancelado"_s);
}

// With no configuration stored the route falls back to IPEF and no IPEF is recorded. The rest
// checks how a new row is filled from the trip and the answer.
TEST_F(CiotBase, SemConfiguracaoMensagemLongaCadastroEContratante)
{
    TProvedorTeste p(0);
    TCiotDadosViagem d = Dados(50);
    d.CodCidadeOrigem = Cidade(3550308);
    d.LonDestino = -46.6388;
    // A message of 600 characters must be cut to the 500 the row keeps instead of making the write
    // fail.
    p.GravarResultado(d, Resposta(true, u"123456789012"_s, QString(600, u'x')), TqxCiotBase::opGeracao, {});
    const int ciot = p.UltimoCodCiot();
    ASSERT_GT(ciot, 0);
    EXPECT_EQ(Valor(u"SELECT rota_usada || '|' || coalesce(ipef_usada, '') FROM ciot"_s), u"IPEF|"_s);
    EXPECT_EQ(Valor(u"SELECT length(mensagem_retorno) FROM ciot"_s), u"500"_s);
    EXPECT_EQ(Valor(u"SELECT datacadastro IS NOT NULL FROM ciot"_s), u"true"_s);
    // The contractor went in as 11.222.333/0001-81 and is stored as digits alone.
    EXPECT_EQ(Valor(u"SELECT cnpjcpf_contratante || '|' || cnpjcpf_responsavel FROM ciot"_s),
              u"11222333000181|11222333000181"_s);
    const std::unique_ptr<TCiot> lido = ControllerCiot::Obter(ciot);
    EXPECT_EQ(lido->Status, u"Gerado"_s);
    EXPECT_EQ(lido->Protocolo, u"PROT-1"_s);
    EXPECT_EQ(lido->Data_geracao.Value(), TDateTime::FromDateTime(kAgora));
    EXPECT_EQ(lido->Codcidade_origem.Value(), Cidade(3550308));
    // Only the origin city and the destination longitude were set; their counterparts must stay
    // null.
    EXPECT_FALSE(lido->Codcidade_destino.HasValue());
    EXPECT_EQ(lido->Lon_destino.Value(), -46.6388);
    EXPECT_FALSE(lido->Lat_destino.HasValue());
    EXPECT_EQ(lido->Codigo_natureza_carga, u"12"_s);
    // Dados sets neither the operation type nor the cargo type, so 1 and 5 are the values a trip
    // gets when it names none.
    EXPECT_EQ(lido->Tipo_operacao.Value(), 1);
    EXPECT_EQ(lido->Codigo_tipo_carga.Value(), 5);
    EXPECT_EQ(lido->Peso_carga_kg.Value(), 1000.0);
    EXPECT_EQ(lido->Valor_frete.Value(), 2500.5);
    EXPECT_FALSE(lido->Valor_adiantamento.HasValue());
}

// Makes TProvedorTeste the provider of both routes for the length of a test. The registry is
// shared by the whole process, so TearDown must undo what SetUp did or later tests would find
// these factories.
class CiotFachada : public BancoCiot
{
protected:
    void SetUp() override
    {
        BancoCiot::SetUp();
        for (const TCiotRota rota : {TCiotRota::crIPEF, TCiotRota::crANTT}) {
            // Captures rota by value: the factory runs long after the loop variable is gone.
            RegistraProvedorCiot(rota, [rota](qint32 empresa) {
                TProvedorTeste::s_criadoPara = rota;
                return std::make_unique<TProvedorTeste>(empresa);
            });
        }
    }
    void TearDown() override
    {
        // An empty factory removes the route's provider, which is the state the last check of
        // RotaDaConfiguracaoGravada relies on.
        RegistraProvedorCiot(TCiotRota::crIPEF, {});
        RegistraProvedorCiot(TCiotRota::crANTT, {});
        BancoCiot::TearDown();
    }
};

TEST_F(CiotFachada, RotaDaConfiguracaoGravada)
{
    // Each check builds a new TqxCiot, because the route is read from the stored configuration as
    // the object is made; the UPDATE below is seen by the next object.
    EXPECT_EQ(TqxCiot(0).RotaEscolhida(), TCiotRota::crIPEF); // no configuration
    Configura(u"ANTT"_s, u"Nenhum"_s);
    TqxCiot antt(0);
    EXPECT_EQ(antt.RotaEscolhida(), TCiotRota::crANTT);
    EXPECT_EQ(TProvedorTeste::s_criadoPara, TCiotRota::crANTT);
    Executa(u"UPDATE ciot_configuracao SET rota = 'IPEF'"_s);
    EXPECT_EQ(TqxCiot(0).RotaEscolhida(), TCiotRota::crIPEF);
    EXPECT_EQ(TProvedorTeste::s_criadoPara, TCiotRota::crIPEF);

    RegistraProvedorCiot(TCiotRota::crIPEF, {});
    // The constructor itself must fail when the chosen route has no provider, so a caller never
    // holds a facade that cannot operate. There the configured route is IPEF, whose factory was
    // just removed.
    EXPECT_EQ(mensagemDe([] { TqxCiot c(0); }), u"Rota de CIOT IPEF não disponível nesta instalação."_s);
}

TEST_F(CiotFachada, UltimoCodCiotEResultadoLimpo)
{
    // A generation is for a contractor of a stored manifest (without the CIOT it is stored with).
    const TManifestoGravado m = GravaManifestoRodoviario(Db());
    Executa(u"DELETE FROM ciot"_s);
    // Matches the stored contractor to the one Dados carries, so that the generation is for a
    // contractor of this manifest.
    Executa(u"UPDATE contratante SET cnpjcpf = '11222333000181' WHERE codcontratante = %1"_s.arg(m.codcontratante));
    const int doc = m.codmdfe;
    TqxCiot ciot(0);
    EXPECT_EQ(ciot.UltimoCodCiot(), 0);
    TProvedorTeste::s_resposta = Resposta(false, {}, u"recusado"_s);
    TCiotResultado r;
    EXPECT_FALSE(ciot.Gerar(Dados(doc), r));
    EXPECT_EQ(r.Mensagem, u"recusado"_s);
    const int criada = ciot.UltimoCodCiot();
    // A refused generation returns false yet leaves a row in Erro, and the facade must report its
    // code so the caller can resend it.
    EXPECT_GT(criada, 0);
    EXPECT_EQ(Valor(u"SELECT status FROM ciot WHERE codciot = %1"_s.arg(criada)), u"Erro"_s);

    // Turns the failed row into one in force with number 5555, giving the cancellation a row to
    // find.
    Executa(u"UPDATE ciot SET status = 'Gerado', numero_ciot = '5555' WHERE codciot = %1"_s.arg(criada));
    TProvedorTeste::s_resposta = Resposta(true);
    // The facade takes the document type and code that the provider's Cancelar lacks, so the
    // number can be looked up within that document.
    EXPECT_TRUE(ciot.Cancelar(u"MDFe"_s, doc, u"5555"_s, u"motivo"_s, r));
    // The code is still the one left by Gerar, as a cancellation by number does not set it.
    EXPECT_EQ(ciot.UltimoCodCiot(), criada);
    EXPECT_EQ(Valor(u"SELECT status FROM ciot WHERE codciot = %1"_s.arg(criada)), u"Cancelado"_s);

    // Each operation starts from a reset result.
    r.Mensagem = u"resto"_s;
    r.Sucesso = true;
    // The provider's Consultar returns the Sucesso it receives, so false here, after true was set
    // above, proves the reset happens before the provider is called.
    EXPECT_FALSE(ciot.Consultar(u"MDFe"_s, doc, u"5555"_s, r));
    EXPECT_TRUE(r.Mensagem.isEmpty());
}
} // namespace
