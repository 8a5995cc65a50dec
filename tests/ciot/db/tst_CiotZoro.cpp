/*
 * Checks how TqxCiotZoro generates, cancels, closes, consults and rectifies a CIOT through a
 * payment provider, by what it sends and by the ciot row it leaves. A test writes the
 * configuration row, builds the provider, queues the provider's answers in TransporteZoroFalso and
 * calls one operation. It then compares the order of the operations sent, the elements
 * ElementoZoro cuts out of the envelopes, the result's message and the columns of the row. The
 * configuration goes in before the provider is built, because the provider takes its settings from
 * it. The last test leaves the in-memory transport out and runs a generation over HTTPS against a
 * fake server.
 */
#include "BancoCiot.h"
#include "ManifestoRodoviarioBanco.h"
#include "PkiTeste.h"
#include "ProvedoresCIOTFalsos.h"
#include "TestSupport.h"
#include "service/qxCiot.h"
#include "service/qxCiotPaths.h"
#include "service/qxCiotZoro.h"

#include "ssl/RepositorioCertificados.h"

#include <QMap>
#include <QRegularExpression>

#include <deque>

using namespace Qt::StringLiterals;

namespace {

// One request the component handed to its transport.
struct TEnvioZoro
{
    QString Url, Acao, Envelope;
    // The operation: the SOAPAction's last segment (eFrete) or the Pamcard context.
    QString Operacao() const
    {
        // Looked for first, so an envelope with a context element is named by it whatever its
        // SOAPAction says. The lazy group stops at the first closing tag.
        static const QRegularExpression contexto(u"<context>(.*?)</context>"_s);
        const auto m = contexto.match(Envelope);
        // Without a context the action's text after its last slash is the name: an action ending
        // in "/Login" gives "Login". These names are the keys of the answer queues, so a test has
        // to queue under exactly this text.
        return m.hasMatch() ? m.captured(1) : Acao.section(u'/', -1);
    }
};

// Stands in for the component's transport: records each request and answers it from a queue
// of the operation (eFrete: a Result content, default Sucesso; Pamcard: the next pairs, default
// a success). A queued "" makes the transport fail.
class TransporteZoroFalso
{
public:
    // The handler keeps a pointer to this object, not a copy of its queues. Answers queued after
    // the installation are therefore still found, and assigning a fresh object over this one
    // resets what an installed handler sees. The object has to outlive the component, which may
    // still send a logout while it is being destroyed.
    void Instala(TRORuVUVO &comp)
    {
        comp.OnTransmit = [this](const QString &dados, const QString &url, const QString &acao, const QString &,
                                 QString &resposta, int &status, int &interno) {
            // Recorded before any answer is chosen, so a request whose transport fails still shows
            // in Operacoes.
            m_envios.append({url, acao, dados});
            const QString op = m_envios.last().Operacao();
            QByteArray conteudo = TEFreteFalso::Sucesso();
            // Answers of one operation are used up in the order they were queued. An operation
            // with no queue, or with an emptied one, falls back to the plain success above; that
            // is how the logouts are answered without a test queuing anything for them.
            if (auto it = m_respostas.find(op); it != m_respostas.end() && !it->empty()) {
                conteudo = it->front();
                it->pop_front();
            }
            // Set ahead of the failure branch as well: a failed transmission reports status 200
            // with an empty answer, and only the internal code differs from a good one.
            status = 200;
            if (conteudo.isEmpty()) {
                interno = 12029; // no connection
                return;
            }
            // Answered in the namespace the request was written in, as the provider does.
            if (m_pamcard) {
                // The fake's answer is written with a fixed test root. It is swapped for the
                // namespace this request declared under the prefix web, so the answer follows
                // whatever namespace the component used.
                static const QRegularExpression web(u"xmlns:web=\"([^\"]*)\""_s);
                resposta = QString::fromUtf8(conteudo).replace(kPamcardRaizTeste, web.match(dados).captured(1));
                return;
            }
            // Captures what stands before "/efrete" in the first namespace of that kind. A request
            // declaring R/efrete/xyz gives R, and the answer is then declared in R/efrete. The
            // closing class accepts a slash or the final quote, so a namespace ending right at
            // "/efrete" matches too.
            static const QRegularExpression raiz(u"xmlns:\\w+=\"([^\"]*?)/efrete[/\"]"_s);
            const QByteArray o = op.toUtf8();
            // Builds the usual nesting of a SOAP answer: for Login, a LoginResponse holding a
            // LoginResult around the queued content. Tests therefore queue only what goes inside
            // the Result element.
            resposta = QString::fromUtf8(TEFreteFalso::Envelope("<" + o + "Response xmlns=\""
                                                                + raiz.match(dados).captured(1).toUtf8() + "/efrete\"><"
                                                                + o + "Result>" + conteudo + "</" + o + "Result></" + o
                                                                + "Response>")
                                             .Corpo);
        };
    }
    // Appends, so two calls for one operation answer its first and second request. Queuing an
    // empty content is not the same as queuing nothing: the first fails the transport, the second
    // gives the default success.
    void Responder(const QString &operacao, const QByteArray &conteudo) { m_respostas[operacao].push_back(conteudo); }
    void ResponderPamcard(const QString &contexto, const TPamcardFalso::TPares &pares)
    {
        // Switches the whole transport to Pamcard answers, for every operation, until the object
        // is replaced. The handler reads the flag when a request is sent, so this may be called
        // after Instala.
        m_pamcard = true;
        Responder(contexto, TPamcardFalso::Retorno(pares).Corpo);
    }
    const QList<TEnvioZoro> &Envios() const { return m_envios; }
    QStringList Operacoes() const
    {
        QStringList ops;
        for (const TEnvioZoro &e : m_envios)
            ops << e.Operacao();
        return ops;
    }
    // The envelope of the last request of the operation.
    QString Envelope(const QString &operacao) const
    {
        // Searches from the newest request back, so a test that sends the same operation twice
        // reads the second envelope. An operation never sent gives an empty text, in which
        // ElementoZoro finds nothing.
        for (auto it = m_envios.crbegin(); it != m_envios.crend(); ++it)
            if (it->Operacao() == operacao)
                return it->Envelope;
        return {};
    }

private:
    QList<TEnvioZoro> m_envios;
    QMap<QString, std::deque<QByteArray>> m_respostas;
    bool m_pamcard = false;
};

// The text of the first element of that local name (any prefix); empty when absent.
QString ElementoZoro(const QString &texto, const QString &nome)
{
    // Matches only an opening tag without attributes. The result is the raw inner text, markup
    // included, which lets calls be nested: first cut out Contratante, then look for CpfOuCnpj
    // inside it. The dot also matches line breaks, so an element spread over several lines is
    // found whole.
    const QRegularExpression re(u"<(?:\\w+:)?"_s + nome + u">(.*?)</(?:\\w+:)?"_s + nome + u'>',
                                QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(texto);
    return m.hasMatch() ? m.captured(1) : QString();
}

const QString kAdicionar = u"AdicionarOperacaoTransporte"_s;
const QString kObterCodigo = u"ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente"_s;
// Differs from 123456789012, the number of the manifest's stored row, so a check by number cannot
// take the old CIOT for the new one.
const QString kCiotNovo = u"987654321098"_s;

// The payment-provider route on PostgreSQL: the stored road manifest, a configuration of the
// provider, and the component's transport replaced by TransporteZoroFalso.
class CiotZoro : public BancoCiot
{
protected:
    void SetUp() override
    {
        BancoCiot::SetUp();
        // A skip or a fatal failure in the base only returns from the base's SetUp. Without this
        // test the lines below would go on to use a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_mdfe = GravaManifestoRodoviario(Db());
        // Gives the contractor a document other than the company's 11222333000181, so the tests
        // can tell which of the two was sent as the hiring party.
        Executa(u"UPDATE contratante SET cnpjcpf = '33444555000166' WHERE codcontratante = %1"_s.arg(
            m_mdfe.codcontratante));
    }

    // Adds a row and leaves earlier ones in place, so a test that goes through several
    // configurations deletes the table's rows before each call. The default token differs from the
    // "tok-sessao" a login returns, which shows which of the two a request carried.
    void Configurar(const QString &ipef, const QString &token = u"tok-fixo"_s, const QString &serie = {})
    {
        Executa(u"INSERT INTO ciot_configuracao (rota, ipef, ambiente, usuario, senha, integrador, token,"
                u" certificado_numserie) VALUES ('IPEF', '%1', 'Homologacao', 'joao', 's3nh@-secreta', 'HASH-42',"
                u" '%2', '%3')"_s.arg(ipef, token, serie));
    }

    // To be called after Configurar, since the component's settings come from the configuration
    // row. SemConfiguracao leaves that call out on purpose.
    std::unique_ptr<TqxCiotZoro> Provedor()
    {
        auto p = std::make_unique<TqxCiotZoro>(0);
        p->DocumentoDaOperacao(u"MDFe"_s, m_mdfe.codmdfe);
        // Replaces the component's network access before the test makes its first call, so nothing
        // leaves the process.
        m_transporte.Instala(*p->DM().RORuVUVO1);
        return p;
    }

    // Carries only the document's type and key, with the rest as LimparDadosViagem leaves it. The
    // parties, vehicle and weight seen in the envelopes then come from the stored manifest, unless
    // a test confirms its own.
    TCiotDadosViagem Dados() const
    {
        TCiotDadosViagem d;
        LimparDadosViagem(d);
        d.TpDocumento = u"MDFe"_s;
        d.CodDocumento = m_mdfe.codmdfe;
        return d;
    }

    // Valid for one login, as the answer is taken off the queue. A later login on the same
    // transport gets the default success, without this token.
    void LoginAceito() { m_transporte.Responder(u"Login"_s, TEFreteFalso::Sucesso("<Token>tok-sessao</Token>")); }
    // The eFrete answers of a whole generation.
    void RespostasDeGeracao()
    {
        // Queues one answer each for the login, the declaration and the code request; the logout
        // falls to the default. Both later answers carry the same number, so the result does not
        // tell which of them it was taken from.
        LoginAceito();
        m_transporte.Responder(kAdicionar,
                               TEFreteFalso::Sucesso("<CodigoIdentificacaoOperacao>" + kCiotNovo.toUtf8()
                                                     + "</CodigoIdentificacaoOperacao>"));
        m_transporte.Responder(kObterCodigo,
                               TEFreteFalso::Sucesso("<CodigoIdentificacaoOperacao>" + kCiotNovo.toUtf8()
                                                     + "</CodigoIdentificacaoOperacao>"));
    }

    // The manifest's "Gerado" row from before the contractor was kept is its only contractor's
    // CIOT: a generation for that contractor needs it gone.
    void SemCiotDoContratante() { Executa(u"DELETE FROM ciot WHERE numero_ciot = '123456789012'"_s); }

    // Reads a row by its key, usually the one UltimoCodCiot gives after a generation. A NULL
    // column comes back as the text NULL, which is why tests compare with that word.
    QString Coluna(const QString &coluna, int codciot)
    {
        return Valor(u"SELECT %1 FROM ciot WHERE codciot = %2"_s.arg(coluna).arg(codciot));
    }
    // For rows the provider did not create itself, such as the manifest's stored CIOT, for which
    // UltimoCodCiot gives no key.
    QString ColunaPorNumero(const QString &coluna, const QString &numero)
    {
        return Valor(u"SELECT %1 FROM ciot WHERE numero_ciot = '%2'"_s.arg(coluna, numero));
    }

    TManifestoGravado m_mdfe;
    // A member of the fixture, so it outlives the providers the tests create as locals and can
    // still take the logout sent from their destructors.
    TransporteZoroFalso m_transporte;
};

TEST_F(CiotZoro, IntegradoraDaConfiguracao)
{
    struct Caso
    {
        const char *ipef;
        TCIOTIntegradora integradora;
    };
    // The name is matched without regard to letter case or surrounding blanks: " pamcard " gives
    // iPamcard. Repom is recognised yet not supported, so the two answers are checked apart; an
    // unset name and "Nenhum" both give iNone.
    const Caso casos[] = {{"EFRETE", ieFrete}, {"efrete", ieFrete}, {" pamcard ", iPamcard},
                          {"Repom", iRepom},   {"Nenhum", iNone},   {"", iNone}};
    EXPECT_EQ(TqxCiotZoro(0).IntegradoraConfigurada(), iNone) << "sem configuração";
    for (const Caso &c : casos) {
        // Leaves the row of this case as the only configuration, so the provider cannot pick up
        // the one of the case before.
        Executa(u"DELETE FROM ciot_configuracao"_s);
        Configurar(QString::fromUtf8(c.ipef));
        const TqxCiotZoro p(0);
        EXPECT_EQ(p.IntegradoraConfigurada(), c.integradora) << c.ipef;
        EXPECT_EQ(TqxCiotZoro::IntegradoraSuportada(c.integradora),
                  c.integradora == ieFrete || c.integradora == iPamcard)
            << c.ipef;
        // The component writes for the configured provider when this route sends to it.
        if (c.integradora == iPamcard) {
            EXPECT_EQ(p.DM().RORuVUVO1->Configuracoes().Geral().Integradora, iPamcard);
        }
    }
}

TEST_F(CiotZoro, GeracaoPeloEFrete)
{
    SemCiotDoContratante();
    Configurar(u"EFRETE"_s);
    auto p = Provedor();
    RespostasDeGeracao();
    TCiotResultado r;
    // Stops the test on failure, because the checks below read envelopes and a row that only a
    // completed generation leaves.
    ASSERT_TRUE(p->Gerar(Dados(), r)) << r.Mensagem.toStdString();
    EXPECT_EQ(r.Numero, kCiotNovo);
    EXPECT_EQ(r.CnpjCpfResp, u"11222333000181"_s);
    // The exact order matters: a session is opened, the operation declared, its code asked for and
    // the session closed. A repeated or extra request would fail here as well.
    EXPECT_EQ(m_transporte.Operacoes(), QStringList({u"Login"_s, kAdicionar, kObterCodigo, u"Logout"_s}));
    EXPECT_TRUE(p->TokenSessao().isEmpty());

    // The login carries the configured account; the rest the session's token.
    const QString login = m_transporte.Envelope(u"Login"_s);
    EXPECT_EQ(ElementoZoro(login, u"Usuario"_s), u"joao"_s);
    EXPECT_EQ(ElementoZoro(login, u"Senha"_s), u"s3nh@-secreta"_s);
    EXPECT_EQ(ElementoZoro(login, u"Integrador"_s), u"HASH-42"_s);
    for (const QString &op : {kAdicionar, kObterCodigo, u"Logout"_s})
        EXPECT_EQ(ElementoZoro(m_transporte.Envelope(op), u"Token"_s), u"tok-sessao"_s) << op.toStdString();

    // The operation from the stored manifest: the contractor, the company as hired carrier
    // with the vehicle's RNTRC, the driver, the gross weight as stored.
    // One identifier per declared row: the manifest's and the row's keys.
    const QString id = u"MDFe-%1-%2"_s.arg(m_mdfe.codmdfe).arg(p->UltimoCodCiot());
    const QString adicionar = m_transporte.Envelope(kAdicionar);
    // With manifest key 5 and row key 12 the identifier reads "MDFe-5-12". The row's key is part
    // of what is sent, so it has to be known before the declaration goes out.
    EXPECT_EQ(ElementoZoro(adicionar, u"IdOperacaoCliente"_s), id);
    EXPECT_EQ(ElementoZoro(adicionar, u"MatrizCNPJ"_s), u"11222333000181"_s);
    // The weight goes with five decimals: a stored 1250.5 is written 1250.50000.
    EXPECT_EQ(ElementoZoro(adicionar, u"PesoCarga"_s), u"1250.50000"_s);
    // CpfOuCnpj also appears under the carrier and the driver. Each party's block is cut out
    // first; a search over the whole envelope would return whichever document comes first.
    const QString contratante = ElementoZoro(adicionar, u"Contratante"_s);
    EXPECT_EQ(ElementoZoro(contratante, u"CpfOuCnpj"_s), u"33444555000166"_s);
    // Name, document and address of the same contractor: its register holds no address, so
    // none goes (never the issuer's).
    EXPECT_EQ(ElementoZoro(contratante, u"NomeOuRazaoSocial"_s), u"CONTRATANTE EXEMPLO SA"_s);
    EXPECT_EQ(ElementoZoro(contratante, u"CEP"_s), QString());
    EXPECT_EQ(ElementoZoro(contratante, u"ResponsavelPeloPagamento"_s), u"true"_s);
    const QString contratado = ElementoZoro(adicionar, u"Contratado"_s);
    EXPECT_EQ(ElementoZoro(contratado, u"CpfOuCnpj"_s), u"11222333000181"_s);
    EXPECT_EQ(ElementoZoro(contratado, u"RNTRC"_s), u"12345678"_s);
    EXPECT_EQ(ElementoZoro(ElementoZoro(adicionar, u"Motorista"_s), u"CpfOuCnpj"_s), u"12345678909"_s);
    // The code is asked for by the same identifier.
    const QString codigo = m_transporte.Envelope(kObterCodigo);
    EXPECT_EQ(ElementoZoro(codigo, u"IdOperacaoCliente"_s), id);
    EXPECT_EQ(ElementoZoro(codigo, u"MatrizCNPJ"_s), u"11222333000181"_s);

    const int cod = p->UltimoCodCiot();
    ASSERT_GT(cod, 0);
    EXPECT_EQ(Coluna(u"status"_s, cod), u"Gerado"_s);
    EXPECT_EQ(Coluna(u"numero_ciot"_s, cod), kCiotNovo);
    EXPECT_EQ(Coluna(u"cnpjcpf_responsavel"_s, cod), u"11222333000181"_s);
    EXPECT_EQ(Coluna(u"rota_usada"_s, cod), u"IPEF"_s);
    EXPECT_EQ(Coluna(u"ipef_usada"_s, cod), u"EFRETE"_s);
    // The stored answer includes that of the code request, recognised by the name of its Result
    // element.
    EXPECT_TRUE(Coluna(u"response_payload"_s, cod).contains(kObterCodigo + u"Result"_s));
}

TEST_F(CiotZoro, ProprietarioTerceiroEhOContratado)
{
    SemCiotDoContratante();
    // The owner's document is stored with punctuation and expected in the envelope as digits only:
    // 12.345.678/0001-95 goes as 12345678000195. Marked as a third party's, the vehicle makes its
    // owner the hired carrier in place of the company.
    Executa(u"UPDATE veiculomdfe SET emitenteproprietario = 'Terceiro', cpfcnpj = '12.345.678/0001-95',"
            u" rntrcproprietario = '87654321' WHERE codveiculomdfe = %1"_s.arg(m_mdfe.codveiculo));
    Executa(u"DELETE FROM mdfecontratante"_s);
    Configurar(u"EFRETE"_s);
    auto p = Provedor();
    RespostasDeGeracao();
    TCiotResultado r;
    ASSERT_TRUE(p->Gerar(Dados(), r)) << r.Mensagem.toStdString();
    const QString adicionar = m_transporte.Envelope(kAdicionar);
    const QString contratado = ElementoZoro(adicionar, u"Contratado"_s);
    EXPECT_EQ(ElementoZoro(contratado, u"CpfOuCnpj"_s), u"12345678000195"_s);
    EXPECT_EQ(ElementoZoro(contratado, u"RNTRC"_s), u"87654321"_s);
    // Without a contractor on the manifest the company hires.
    EXPECT_EQ(ElementoZoro(ElementoZoro(adicionar, u"Contratante"_s), u"CpfOuCnpj"_s), u"11222333000181"_s);
}

TEST_F(CiotZoro, DadosConfirmadosPrevalecem)
{
    Configurar(u"EFRETE"_s);
    struct Caso
    {
        const char *nome;
        QString natureza;
        QString ncmEsperado;
    };
    // "1234" is an integer and goes unchanged; "12a" is not one and goes as 0, and the generation
    // still succeeds.
    const Caso casos[] = {{"natureza", u"1234"_s, u"1234"_s}, {"natureza_invalida", u"12a"_s, u"0"_s}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case a first generation: one operation per manifest and contractor.
        Executa(u"DELETE FROM ciot WHERE coalesce(id_operacao, '') <> ''"_s);
        auto p = Provedor();
        RespostasDeGeracao();
        TCiotDadosViagem d = Dados();
        // With this flag the values below win over the manifest's. Each of them differs from the
        // stored one, so a field still read from the database would show. The contractor is
        // another one too, which is why the manifest's stored CIOT is not removed in this test.
        d.DadosConfirmados = true;
        d.CpfCnpjContratante = u"44555666000177"_s;
        d.RNTRCContratante = u"11111111"_s;
        d.CpfCnpjContratado = u"98765432100"_s;
        d.RNTRCContratado = u"22222222"_s;
        d.CpfMotorista = u"11144477735"_s;
        d.CnhMotorista = u"55566677788"_s;
        d.PesoCargaKg = 900.25;
        d.CodNaturezaCarga = c.natureza;
        TCiotResultado r;
        ASSERT_TRUE(p->Gerar(d, r)) << r.Mensagem.toStdString();
        // The transport is not reset between the cases. Envelope returns the newest declaration,
        // so the second case reads its own.
        const QString adicionar = m_transporte.Envelope(kAdicionar);
        const QString contratante = ElementoZoro(adicionar, u"Contratante"_s);
        EXPECT_EQ(ElementoZoro(contratante, u"CpfOuCnpj"_s), u"44555666000177"_s);
        EXPECT_EQ(ElementoZoro(contratante, u"RNTRC"_s), u"11111111"_s);
        const QString contratado = ElementoZoro(adicionar, u"Contratado"_s);
        EXPECT_EQ(ElementoZoro(contratado, u"CpfOuCnpj"_s), u"98765432100"_s);
        EXPECT_EQ(ElementoZoro(contratado, u"RNTRC"_s), u"22222222"_s);
        const QString motorista = ElementoZoro(adicionar, u"Motorista"_s);
        EXPECT_EQ(ElementoZoro(motorista, u"CpfOuCnpj"_s), u"11144477735"_s);
        EXPECT_EQ(ElementoZoro(motorista, u"CNH"_s), u"55566677788"_s);
        EXPECT_EQ(ElementoZoro(adicionar, u"PesoCarga"_s), u"900.25000"_s);
        // A nature that is no integer goes as 0.
        EXPECT_EQ(ElementoZoro(adicionar, u"CodigoNCMNaturezaCarga"_s), c.ncmEsperado);
    }
}

TEST_F(CiotZoro, AdicaoRecusadaNaoPedeOCodigo)
{
    SemCiotDoContratante();
    struct Caso
    {
        const char *nome;
        QByteArray resposta;
        QString mensagem;
    };
    // Three ways a declaration fails: the provider's own text is passed on as it is, a refusal
    // without text gets a fixed sentence, and the empty content makes the transport fail, which
    // gives the component's transmission error. The last two name the action in front.
    const Caso casos[] = {
        {"com_mensagem", TEFreteFalso::Recusa("Placa nao cadastrada", "12"), u"Placa nao cadastrada"_s},
        {"sem_mensagem", "<Versao>1</Versao><Sucesso>false</Sucesso>",
         u"AdicionarOperacao: falha sem mensagem do servico."_s},
        {"sem_conexao", QByteArray(), u"AdicionarOperacao: Erro ao Transmitir"_s},
    };
    Configurar(u"EFRETE"_s);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case a first generation: one operation per manifest and contractor.
        Executa(u"DELETE FROM ciot WHERE coalesce(id_operacao, '') <> ''"_s);
        // The previous case's provider is already destroyed here, so whatever it sent on its way
        // out is dropped too and this case starts with an empty record.
        m_transporte = {};
        auto p = Provedor();
        LoginAceito();
        m_transporte.Responder(kAdicionar, c.resposta);
        TCiotResultado r;
        EXPECT_FALSE(p->Gerar(Dados(), r));
        EXPECT_EQ(r.Mensagem, c.mensagem);
        // The code is not asked for after a failed declaration, yet the session is still closed.
        EXPECT_EQ(m_transporte.Operacoes(), QStringList({u"Login"_s, kAdicionar, u"Logout"_s}));
        const int cod = p->UltimoCodCiot();
        EXPECT_EQ(Coluna(u"status"_s, cod), u"Erro"_s);
        EXPECT_EQ(Coluna(u"mensagem_retorno"_s, cod), c.mensagem);
    }
}

TEST_F(CiotZoro, RecusasAntesDoEnvio)
{
    enum TFalta { Nada, Manifesto, Veiculo };
    struct Caso
    {
        const char *nome;
        QString ipef, token;
        QString tpDocumento;
        TFalta falta;
        QString mensagem;
    };
    // The first three cases are refused before any request: an unsupported provider, Pamcard
    // without a token, whose login fails with no detail after the colon, and a document type that
    // is not generated. The last two are found only when the manifest is read, after the login.
    const Caso casos[] = {
        {"repom", u"Repom"_s, u"tok"_s, u"MDFe"_s, Nada,
         u"IPEF \"Repom\" nao suportada pelo RORuVUVO atual. Use eFrete ou Pamcard."_s},
        {"pamcard_sem_token", u"PAMCARD"_s, QString(), u"MDFe"_s, Nada, u"Falha no login: "_s},
        {"documento_cte", u"EFRETE"_s, u"tok"_s, u"CTe"_s, Nada,
         u"Geracao para CTe ainda nao implementada (apenas MDFe)."_s},
        {"sem_manifesto", u"EFRETE"_s, u"tok"_s, u"MDFe"_s, Manifesto,
         u"Dados insuficientes para o contrato: MDF-e 999999 nao encontrado."_s},
        {"sem_veiculo", u"EFRETE"_s, u"tok"_s, u"MDFe"_s, Veiculo,
         u"Dados insuficientes para o contrato: Veiculo de tracao nao definido no MDF-e."_s},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Executa(u"DELETE FROM ciot_configuracao"_s);
        Configurar(c.ipef, c.token);
        // Writes the vehicle in each case, not only in the one that lacks it, so a NULL left by
        // one case would be put right for the next.
        Executa(u"UPDATE mdfe SET codveiculomdfe = %1"_s.arg(c.falta == Veiculo ? u"NULL"_s
                                                                                : QString::number(m_mdfe.codveiculo)));
        m_transporte = {};
        auto p = Provedor();
        // Queued even for the cases that never log in; the unused answer goes away with the next
        // reset.
        LoginAceito();
        TCiotDadosViagem d = Dados();
        d.TpDocumento = c.tpDocumento;
        if (c.falta == Manifesto)
            d.CodDocumento = 999999;
        TCiotResultado r;
        EXPECT_FALSE(p->Gerar(d, r));
        EXPECT_EQ(r.Mensagem, c.mensagem);
        const int cod = p->UltimoCodCiot();
        EXPECT_EQ(Coluna(u"status"_s, cod), u"Erro"_s);
        EXPECT_EQ(Coluna(u"mensagem_retorno"_s, cod), c.mensagem);
        // The row keeps the provider's name as the configuration spells it, even when that
        // provider is not supported.
        EXPECT_EQ(Coluna(u"ipef_usada"_s, cod), c.ipef);
        // Only a manifest found wanting after the login sends anything: the login and the logout.
        const QStringList esperadas = c.falta != Nada ? QStringList({u"Login"_s, u"Logout"_s}) : QStringList();
        EXPECT_EQ(m_transporte.Operacoes(), esperadas);
        // The cancellation refuses the same way and sends nothing.
        if (c.tpDocumento == u"MDFe"_s && c.falta == Nada) {
            // Reached by two cases, "repom" and "pamcard_sem_token", where the configuration and
            // not the manifest is at fault. A new provider on an empty record shows that the
            // cancellation alone sends nothing.
            m_transporte = {};
            auto outro = Provedor();
            TCiotResultado rc;
            EXPECT_FALSE(outro->Cancelar(u"123456789012"_s, u"motivo"_s, rc));
            EXPECT_EQ(rc.Mensagem, c.mensagem);
            EXPECT_TRUE(m_transporte.Envios().isEmpty());
        }
    }
}

// The component takes the row's environment, certificate and the CIOT folder.
TEST_F(CiotZoro, ComponenteConfiguradoDaLinha)
{
    struct Caso
    {
        const char *ambiente;
        const char *serie;
        TZORoTipoAmbiente esperado;
    };
    // The serial " 0a1b " is expected in the component trimmed and in capitals, as "0A1B". A blank
    // serial leaves the number empty and the HTTPS certificate off.
    const Caso casos[] = {{"Producao", " 0a1b ", taProducao}, {"Homologacao", "", taHomologacao}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.ambiente);
        Executa(u"DELETE FROM ciot_configuracao"_s);
        Configurar(u"EFRETE"_s, u"tok"_s, QString::fromUtf8(c.serie));
        // Configurar always writes "Homologacao", so the environment is set afterwards, and before
        // the provider is built from the row.
        Executa(u"UPDATE ciot_configuracao SET ambiente = '%1'"_s.arg(QString::fromUtf8(c.ambiente)));
        const TqxCiotZoro p(0);
        TRORuVUVO &comp = *p.DM().RORuVUVO1;
        TConfiguracoesCIOT &conf = comp.Configuracoes();
        EXPECT_EQ(conf.WebServices().Ambiente, c.esperado);
        EXPECT_EQ(conf.WebServices().UF(), u"SP"_s);
        EXPECT_EQ(conf.Geral().Integradora, ieFrete);
        EXPECT_EQ(conf.Geral().FormatoAlerta(), u"%DESCRICAO%: %MSG%"_s);
        EXPECT_TRUE(conf.Geral().Salvar);
        EXPECT_TRUE(conf.Arquivos().AdicionarLiteral);
        EXPECT_EQ(conf.Arquivos().PathSalvar(), PastaCiotXml());
        EXPECT_EQ(conf.Arquivos().PathCIOT, PastaCiotXml());
        const bool comCertificado = !QString::fromUtf8(c.serie).trimmed().isEmpty();
        EXPECT_EQ(conf.Certificados().NumeroSerie(), comCertificado ? u"0A1B"_s : QString());
        EXPECT_EQ(comp.SSL().UseCertificateHTTP, comCertificado);
    }
}

TEST_F(CiotZoro, LoginRecusadoPeloEFrete)
{
    Configurar(u"EFRETE"_s);
    auto p = Provedor();
    m_transporte.Responder(u"Login"_s, TEFreteFalso::Recusa("Usuario ou senha invalidos", "3"));
    TCiotResultado r;
    EXPECT_FALSE(p->Gerar(Dados(), r));
    EXPECT_EQ(r.Mensagem, u"Falha no login: Usuario ou senha invalidos"_s);
    // No logout follows, since the refused login opened no session. The failed attempt still
    // leaves a row in "Erro".
    EXPECT_EQ(m_transporte.Operacoes(), QStringList({u"Login"_s}));
    EXPECT_EQ(Coluna(u"status"_s, p->UltimoCodCiot()), u"Erro"_s);
}

// A database failure while the manifest is read reaches the caller; the session left open is
// closed when the provider goes.
TEST_F(CiotZoro, FalhaAoLerOManifestoFechaASessaoNoFim)
{
    Configurar(u"EFRETE"_s);
    auto p = Provedor();
    LoginAceito();
    // Makes the reading of the manifest fail in the database itself. The login has already been
    // answered by then, so a session is open when the exception leaves Gerar.
    Executa(u"ALTER TABLE condutornomdfe RENAME TO condutornomdfe_fora"_s);
    TCiotResultado r;
    EXPECT_ANY_THROW(p->Gerar(Dados(), r));
    // Checked before the provider is destroyed: the token is still held, and that is what the
    // destructor needs to close the session.
    EXPECT_EQ(p->TokenSessao(), u"tok-sessao"_s);
    EXPECT_EQ(m_transporte.Operacoes(), QStringList({u"Login"_s}));
    // Destroys the provider here and not at the end of the test, so the logout its destructor
    // sends can be checked.
    p.reset();
    EXPECT_EQ(m_transporte.Operacoes(), QStringList({u"Login"_s, u"Logout"_s}));
    EXPECT_EQ(ElementoZoro(m_transporte.Envelope(u"Logout"_s), u"Token"_s), u"tok-sessao"_s);
}

TEST_F(CiotZoro, SemConfiguracao)
{
    auto p = Provedor();
    TCiotResultado r;
    EXPECT_FALSE(p->Gerar(Dados(), r));
    EXPECT_EQ(r.Mensagem,
              u"Configuração CIOT não encontrada para o emitente. Acesse: Configurações › Gerais › CIOT."_s);
    // A generation without any configuration is still recorded as a failed row, though nothing is
    // sent.
    EXPECT_EQ(Coluna(u"status"_s, p->UltimoCodCiot()), u"Erro"_s);
    EXPECT_TRUE(m_transporte.Envios().isEmpty());
}

TEST_F(CiotZoro, CancelamentoEEncerramentoAtualizamALinha)
{
    const QString numero = u"123456789012"_s; // the manifest's "Gerado" row
    Configurar(u"EFRETE"_s);
    {
        auto p = Provedor();
        LoginAceito();
        TCiotResultado r;
        ASSERT_TRUE(p->Cancelar(numero, u"Frete desfeito"_s, r)) << r.Mensagem.toStdString();
        EXPECT_EQ(r.Numero, numero);
        EXPECT_EQ(m_transporte.Operacoes(), QStringList({u"Login"_s, u"CancelarOperacaoTransporte"_s, u"Logout"_s}));
        EXPECT_EQ(
            ElementoZoro(m_transporte.Envelope(u"CancelarOperacaoTransporte"_s), u"CodigoIdentificacaoOperacao"_s),
            numero);
        EXPECT_EQ(ColunaPorNumero(u"status"_s, numero), u"Cancelado"_s);
        EXPECT_EQ(ColunaPorNumero(u"justificativa"_s, numero), u"Frete desfeito"_s);
        // Only that a date was stored is checked, as its value depends on when the test runs.
        EXPECT_NE(ColunaPorNumero(u"data_cancelamento"_s, numero), u"NULL"_s);
        // The cancellation changes the existing row and generates none, so there is no key of a
        // new row to report.
        EXPECT_EQ(p->UltimoCodCiot(), 0);
    }
    // Puts the CIOT back in force, because the closures below have to start from a row that is not
    // cancelled.
    Executa(u"UPDATE ciot SET status = 'Gerado'"_s);
    {
        // A refused closure asks the provider's state at once: in force, it keeps the status and
        // stores the provider's message with what the look-up found.
        m_transporte = {};
        auto p = Provedor();
        m_transporte.Responder(u"EncerrarOperacaoTransporte"_s, TEFreteFalso::Recusa("Viagem em aberto", "7"));
        // The look-up after the refusal returns the row's own number with a state that is neither
        // cancelled nor closed. The row therefore stays "Gerado", and the message joins the
        // refusal and the finding, one per line.
        m_transporte.Responder(u"ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente"_s,
                               TEFreteFalso::Sucesso("<CodigoIdentificacaoOperacao>" + numero.toUtf8()
                                                     + "</CodigoIdentificacaoOperacao><EstadoCiot>EmViagem</EstadoCiot>"));
        TCiotResultado r;
        EXPECT_FALSE(p->Encerrar(numero, r));
        const QString texto = u"Viagem em aberto\r\nConsultado em seguida, o provedor tem o CIOT nº %1 sem "
                              u"cancelamento nem encerramento."_s.arg(numero);
        EXPECT_EQ(r.Mensagem, texto);
        EXPECT_EQ(ColunaPorNumero(u"status"_s, numero), u"Gerado"_s);
        EXPECT_EQ(ColunaPorNumero(u"mensagem_retorno"_s, numero), texto);
    }
    {
        // The refused closure kept the status, so this one starts from "Gerado" again without
        // another update. The reset also clears the earlier requests from the list compared below.
        m_transporte = {};
        auto p = Provedor();
        LoginAceito();
        TCiotResultado r;
        ASSERT_TRUE(p->Encerrar(numero, r)) << r.Mensagem.toStdString();
        EXPECT_EQ(m_transporte.Operacoes(), QStringList({u"Login"_s, u"EncerrarOperacaoTransporte"_s, u"Logout"_s}));
        EXPECT_EQ(ColunaPorNumero(u"status"_s, numero), u"Encerrado"_s);
        EXPECT_NE(ColunaPorNumero(u"data_encerramento"_s, numero), u"NULL"_s);
    }
}

TEST_F(CiotZoro, PamcardCancelaSemLogin)
{
    const QString numero = u"123456789012"_s;
    Configurar(u"PAMCARD"_s);
    auto p = Provedor();
    m_transporte.ResponderPamcard(u"CancelTrip"_s,
                                  {{u"mensagem.codigo"_s, u"0"_s}, {u"mensagem.descricao"_s, u"Viagem cancelada"_s}});
    TCiotResultado r;
    ASSERT_TRUE(p->Cancelar(numero, u"Frete desfeito"_s, r)) << r.Mensagem.toStdString();
    // With the configured token the cancellation is the only request: there is neither a login
    // before it nor a logout after it, and no session token is held at the end.
    EXPECT_EQ(m_transporte.Operacoes(), QStringList({u"CancelTrip"_s}));
    EXPECT_TRUE(m_transporte.Envelope(u"CancelTrip"_s).contains(numero));
    EXPECT_EQ(ColunaPorNumero(u"status"_s, numero), u"Cancelado"_s);
    EXPECT_TRUE(p->TokenSessao().isEmpty());
}

TEST_F(CiotZoro, ConsultaERetificacaoPamcardNaoSaoEnviadas)
{
    const QString numero = u"123456789012"_s;
    struct Caso
    {
        const char *nome;
        QString ipef;
        bool retificar;
        QString mensagem;
    };
    // The order of the cases counts: the row is not reset between them. The two consultations
    // expect its message still NULL, so the rectification, which stores its refusal there, has to
    // come last.
    const Caso casos[] = {
        {"consulta_efrete", u"EFRETE"_s, false, u"Consultar: Operação não disponível para a integradora eFrete."_s},
        {"consulta_pamcard", u"PAMCARD"_s, false, u"Consultar: Operação não disponível para a integradora Pamcard."_s},
        {"retificacao_pamcard", u"PAMCARD"_s, true,
         u"Retificar: Operação não disponível para a integradora Pamcard."_s},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Executa(u"DELETE FROM ciot_configuracao"_s);
        Configurar(c.ipef);
        m_transporte = {};
        auto p = Provedor();
        TCiotResultado r;
        const bool ok = c.retificar ? p->Retificar(Dados(), numero, r) : p->Consultar(numero, r);
        EXPECT_FALSE(ok);
        EXPECT_EQ(r.Mensagem, c.mensagem);
        EXPECT_TRUE(m_transporte.Envios().isEmpty());
        EXPECT_EQ(ColunaPorNumero(u"status"_s, numero), u"Gerado"_s);
        // A refused consultation leaves the row's message untouched, while a refused rectification
        // writes its text to it. The status stays "Gerado" in both.
        EXPECT_EQ(ColunaPorNumero(u"mensagem_retorno"_s, numero), c.retificar ? c.mensagem : u"NULL"_s);
    }
}

TEST_F(CiotZoro, RetificacaoPeloEFrete)
{
    const QString numero = u"123456789012"_s;
    Configurar(u"EFRETE"_s);
    auto p = Provedor();
    LoginAceito();
    TCiotResultado r;
    ASSERT_TRUE(p->Retificar(Dados(), numero, r)) << r.Mensagem.toStdString();
    EXPECT_EQ(r.Numero, numero);
    // No answer is queued for the rectification, so it gets the default success. The CIOT keeps
    // its number and only the row's status changes.
    EXPECT_EQ(m_transporte.Operacoes(), QStringList({u"Login"_s, u"RetificarOperacaoTransporte"_s, u"Logout"_s}));
    EXPECT_EQ(ElementoZoro(m_transporte.Envelope(u"RetificarOperacaoTransporte"_s), u"CodigoIdentificacaoOperacao"_s),
              numero);
    EXPECT_EQ(ColunaPorNumero(u"status"_s, numero), u"Retificado"_s);
}

// The facade takes this route for a configuration that names none.
TEST_F(CiotZoro, FachadaEscolheARotaDoProvedor)
{
    // The registration is shared by the whole process, not held by the fixture, which is why the
    // test's last line replaces it with an empty one.
    RegistraProvedorCiotZoro();
    // The facade creates its own provider, on which the fake transport is not installed. Pamcard
    // without a token fails at the login before anything is sent, and that message alone shows the
    // call reached this route.
    Configurar(u"PAMCARD"_s, QString());
    TqxCiot ciot(0);
    EXPECT_EQ(ciot.RotaEscolhida(), TCiotRota::crIPEF);
    TCiotResultado r;
    EXPECT_FALSE(ciot.Cancelar(u"MDFe"_s, m_mdfe.codmdfe, u"1"_s, u"m"_s, r));
    EXPECT_EQ(r.Mensagem, u"Falha no login: "_s);
    RegistraProvedorCiot(TCiotRota::crIPEF, {});
}

// One generation over HTTPS against the fake eFrete service, with the client certificate the
// configuration names by serial from the program's store.
TEST_F(CiotZoro, GeracaoNoEFreteFalso)
{
    SemCiotDoContratante();
    const TPkiTeste &pki = TPkiTeste::Instancia();
    // Imported before the provider is built, so that the serial in the configuration names a
    // certificate the store already holds.
    TRepositorioCertificados().Importar(pki.ClientePfx, TPkiTeste::kSenha);
    TEFreteFalso efrete({.ExigirCertificadoCliente = true});
    ASSERT_FALSE(EscreverIniServicosCIOT(PastaBaseTeste(), efrete.Url(u"PefV2"_s), {}).isEmpty());
    efrete.Resultado("Login", TEFreteFalso::Sucesso("<Token>tok-rede</Token>"));
    efrete.Resultado(
        kAdicionar.toUtf8(),
        TEFreteFalso::Sucesso("<CodigoIdentificacaoOperacao>" + kCiotNovo.toUtf8() + "</CodigoIdentificacaoOperacao>"));
    efrete.Resultado(
        kObterCodigo.toUtf8(),
        TEFreteFalso::Sucesso("<CodigoIdentificacaoOperacao>" + kCiotNovo.toUtf8() + "</CodigoIdentificacaoOperacao>"));
    Configurar(u"EFRETE"_s, u"tok-fixo"_s, pki.SerieCliente);
    // Built directly and not through Provedor, which would replace the real transport this test is
    // meant to exercise.
    auto p = std::make_unique<TqxCiotZoro>(0);
    TRORuVUVO &comp = *p->DM().RORuVUVO1;
    // The fake server's certificate is issued by the test authority, so the component needs that
    // authority's file to accept the connection.
    comp.SSL().ArquivoCA = pki.ArquivoCA;
    comp.Configuracoes().WebServices().SetTimeOut(5000);

    TCiotResultado r;
    ASSERT_TRUE(p->Gerar(Dados(), r)) << r.Mensagem.toStdString();
    const auto reqs = efrete.Requisicoes();
    // A fatal check, because the loop below indexes four requests.
    ASSERT_EQ(reqs.size(), 4);
    // The login and logout go to the Logon service, the declaration and the code request to PefV2.
    // Each of the four connections has to present the client certificate.
    const QByteArray caminhos[] = {"/efrete/Logon.asmx", "/efrete/PefV2.asmx", "/efrete/PefV2.asmx",
                                   "/efrete/Logon.asmx"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(reqs[i].Caminho, caminhos[i]) << i;
        EXPECT_FALSE(reqs[i].CertificadoCliente.isEmpty()) << i;
    }
    // The header's value is sent in quotes, so the quote is part of the expected ending.
    EXPECT_TRUE(reqs[3].Cabecalhos.value("soapaction").endsWith("/Logout\""));
    EXPECT_EQ(Coluna(u"status"_s, p->UltimoCodCiot()), u"Gerado"_s);
    EXPECT_EQ(Coluna(u"numero_ciot"_s, p->UltimoCodCiot()), kCiotNovo);

    // The files saved in the CIOT folder hold the mark in place of the password and tokens.
    const QStringList salvos = ArquivosEm(PastaCiotXml());
    const QStringList login = salvos.filter(u"-ped-Login.xml"_s);
    ASSERT_EQ(login.size(), 1) << salvos.join(u", "_s).toStdString();
    EXPECT_EQ(ElementoZoro(QString::fromUtf8(LeArquivo(login.first())), u"Senha"_s), u"********"_s);
    const QStringList adicao = salvos.filter(u"-ped-AdicOperTransp.xml"_s);
    ASSERT_EQ(adicao.size(), 1);
    EXPECT_EQ(ElementoZoro(QString::fromUtf8(LeArquivo(adicao.first())), u"Token"_s), u"********"_s);
    // Goes through every saved file, not just the two requests above, since an answer can hold a
    // token as well. The configured password, the session's token and the configured token are
    // each looked for.
    for (const QString &arquivo : salvos) {
        const QByteArray conteudo = LeArquivo(arquivo);
        EXPECT_FALSE(conteudo.contains("s3nh@-secreta")) << arquivo.toStdString();
        EXPECT_FALSE(conteudo.contains("tok-rede")) << arquivo.toStdString();
        EXPECT_FALSE(conteudo.contains("tok-fixo")) << arquivo.toStdString();
    }
}

} // namespace
