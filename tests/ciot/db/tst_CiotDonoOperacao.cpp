#include "CiotRotasOperacao.h"

#include "service/cFuncoesModuloCIOT.h"
#include "service/qxCiotOperacaoUnica.h"

#include "db/DataSource.h"
#include "uAtualizacao.h"
#include "util/uLogErro.h"

#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// ---- the database's check, on a database upgraded from the older code ----

// Rows written before the contractor column (scripts below 10), then before the check existed
// (below 14), then the whole upgrade.
class CiotDonoGatilho : public TesteComPostgres
{
protected:
    void SetUp() override
    {
        TesteComPostgres::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_banco = std::make_unique<BancoTeste>(Banco().Servidor());
    }
    QSqlDatabase Db() { return m_banco->Conexao(); }
    void AtualizaAte(int numero)
    {
        QList<TScriptAtualizacao> scripts;
        for (const TScriptAtualizacao &s : ScriptsAtualizacao())
            if (s.numero < numero)
                scripts.append(s);
        const TResultadoAtualizacao r = AtualizaBancoDados(Db(), scripts, true);
        ASSERT_TRUE(r.sucesso) << r.mensagem.toStdString();
    }
    // The server's refusal, empty when the statement ran.
    QString TentaDono(const QString &sql)
    {
        QSqlQuery q(Db());
        return q.exec(sql) ? QString() : q.lastError().databaseText();
    }

    std::unique_ptr<BancoTeste> m_banco;
};

struct TCasoGatilho
{
    const char *nome;
    const char
        *existente; // the values of (cod_documento, rota_usada, ipef_usada, status, numero_ciot, request_payload)
    bool recusada;  // a live row of contractor 33444555000166 beside it is refused
};

// Each existing row on its own manifest, written by the code of its time; then a live row of
// the contractor is inserted beside it.
TEST_F(CiotDonoGatilho, LinhaVivaAoLadoDeCadaSituacao)
{
    const QString declaracao = u"{\"DataDeclaracao\":\"2025-03-01T10:00:00\",\"IdOperacaoTransporte\":\"OP77\"}"_s;
    const TCasoGatilho antigos[] = {
        {"gerado_antigo", "'ANTT', NULL, 'Gerado', '1001', NULL", true},
        {"retificado_antigo", "'ANTT', NULL, 'Retificado', '1002', NULL", true},
        {"erro_com_numero_antigo", "'ANTT', NULL, 'Erro', '1003', NULL", true},
        {"tentativa_efrete_antiga", "'IPEF', 'EFRETE', 'Erro', NULL, NULL", true},
        {"tentativa_pamcard_antiga", "'IPEF', 'PAMCARD', 'Pendente', NULL, NULL", true},
        {"tentativa_agencia_antiga", "'ANTT', NULL, 'Erro', NULL, 'DECLARACAO'", true},
        {"agencia_sem_declaracao", "'ANTT', NULL, 'Erro', NULL, 'req antigo'", false},
        {"cancelado_antigo", "'ANTT', NULL, 'Cancelado', '1004', NULL", false},
        {"encerrado_antigo", "'ANTT', NULL, 'Encerrado', '1005', NULL", false},
        {"externo_antigo", "'Externo', NULL, 'Gerado', '1006', NULL", false},
    };
    AtualizaAte(10);
    // The issuing company, contracting itself on manifests without contractors: the upgrade
    // decides the older rows' contractor with it.
    ASSERT_EQ(TentaDono(u"INSERT INTO emitente (razaosocial, cnpjcpf, codregime, codcidade) SELECT 'Alfa',"
                        u" '33444555000166', min(r.codregime), (SELECT min(codcidade) FROM cidade) FROM"
                        u" regimetributario r"_s),
              QString());
    int doc = 100;
    for (const TCasoGatilho &c : antigos)
        ASSERT_EQ(
            TentaDono(
                u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status,"
                u" numero_ciot, request_payload) VALUES ('MDFe', %1, %2)"_s.arg(++doc)
                    .arg(QString::fromUtf8(c.existente).replace(u"'DECLARACAO'"_s, u"'"_s + declaracao + u"'"_s))),
            QString())
            << c.nome;
    const TCasoGatilho novos[] = {
        {"gerado", "'ANTT', NULL, 'Gerado', '2001', NULL", true},
        {"retificado", "'ANTT', NULL, 'Retificado', '2002', NULL", true},
        {"pendente_com_identificador", "'ANTT', NULL, 'Pendente', NULL, NULL", true},
        {"erro_sem_nada", "'IPEF', 'EFRETE', 'Erro', NULL, NULL", false},
        {"cancelado", "'ANTT', NULL, 'Cancelado', '2003', NULL", false},
    };
    AtualizaAte(14);
    for (const TCasoGatilho &c : novos) {
        const QString id = QString::fromUtf8(c.nome) == u"pendente_com_identificador"_s ? u"'OP-N'"_s : u"NULL"_s;
        ASSERT_EQ(TentaDono(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status,"
                            u" numero_ciot, request_payload, cnpjcpf_contratante, id_operacao, ambiente_usado)"
                            u" VALUES ('MDFe', %1, %2, '33444555000166', %3, 'Homologacao')"_s.arg(++doc)
                                .arg(QString::fromUtf8(c.existente), id)),
                  QString())
            << c.nome;
    }
    AtualizaAte(10000);

    doc = 100;
    const auto confere = [&](const TCasoGatilho &c) {
        ++doc;
        for (const QString &status : {u"Pendente"_s, u"Gerado"_s}) {
            const QString recusa =
                TentaDono(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, status, id_operacao, "
                          u"cnpjcpf_contratante)"
                          u" VALUES ('MDFe', %1, 'IPEF', '%2', 'novo-%1', '33444555000166')"_s.arg(doc)
                              .arg(status));
            EXPECT_EQ(!recusa.isEmpty(), c.recusada)
                << c.nome << " " << status.toStdString() << ": " << recusa.toStdString();
            if (c.recusada) {
                EXPECT_TRUE(recusa.contains(u"já tem uma operação de CIOT em vigor ou pendente para o contratante "
                                            u"33444555000166; uma segunda não é registrada."_s))
                    << recusa.toStdString();
            } else {
                TentaDono(u"DELETE FROM ciot WHERE id_operacao = 'novo-%1'"_s.arg(doc));
            }
        }
        // The program's owner names the same row.
        QSqlQuery q(Db());
        ASSERT_TRUE(q.exec(u"SELECT ciot_operacao_do_contratante('MDFe', %1, '33444555000166')"_s.arg(doc)));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(!q.isNull(0), c.recusada) << c.nome;
    };
    for (const TCasoGatilho &c : antigos)
        confere(c);
    for (const TCasoGatilho &c : novos)
        confere(c);
}

// Twins the older code left (two rows in force for one manifest; an agency attempt beside the
// CIOT it may be): each goes on changing while the other is in force. A finished one does not
// come back while its twin is in force.
TEST_F(CiotDonoGatilho, GemeosAntigosContinuamMudando)
{
    AtualizaAte(10);
    ASSERT_EQ(TentaDono(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status,"
                        u" numero_ciot, request_payload) VALUES"
                        u" ('MDFe', 5, 'ANTT', NULL, 'Gerado', '501', NULL),"
                        u" ('MDFe', 5, 'ANTT', NULL, 'Gerado', '502', NULL),"
                        u" ('MDFe', 6, 'ANTT', NULL, 'Gerado', '601',"
                        u"  '{\"DataDeclaracao\":\"2025-03-01T10:00:00\",\"IdOperacaoTransporte\":\"OP61\"}'),"
                        u" ('MDFe', 6, 'ANTT', NULL, 'Erro', NULL,"
                        u"  '{\"DataDeclaracao\":\"2025-03-01T10:00:00\",\"IdOperacaoTransporte\":\"OP61\"}'),"
                        u" ('MDFe', 7, 'IPEF', 'PAMCARD', 'Gerado', '701', NULL),"
                        u" ('MDFe', 7, 'IPEF', 'PAMCARD', 'Erro', NULL, NULL)"_s),
              QString());
    AtualizaAte(14);
    ASSERT_EQ(TentaDono(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, status, numero_ciot,"
                        u" id_operacao, cnpjcpf_contratante) VALUES"
                        u" ('MDFe', 8, 'IPEF', 'Gerado', '801', 'MDFe-8-1', '33444555000166'),"
                        u" ('MDFe', 8, 'IPEF', 'Erro', NULL, 'MDFe-8-2', '33444555000166')"_s),
              QString());
    AtualizaAte(10000);

    const char *const mudancas[] = {
        "UPDATE ciot SET mensagem_retorno = 'consultado' WHERE numero_ciot = '501'",
        "UPDATE ciot SET status = 'Retificado', data_retificacao = now() WHERE numero_ciot = '502'",
        // The agency attempt takes the identifier its stored declaration holds.
        "UPDATE ciot SET id_operacao = 'OP61' WHERE cod_documento = 6 AND status = 'Erro'",
        "UPDATE ciot SET mensagem_retorno = 'sem resposta' WHERE cod_documento = 7 AND status = 'Erro'",
        "UPDATE ciot SET status = 'Gerado', numero_ciot = '802' WHERE id_operacao = 'MDFe-8-2'",
        "UPDATE ciot SET status = 'Cancelado' WHERE numero_ciot = '801'",
    };
    for (const char *sql : mudancas)
        EXPECT_EQ(TentaDono(QString::fromUtf8(sql)), QString()) << sql;
    EXPECT_FALSE(TentaDono(u"UPDATE ciot SET status = 'Gerado' WHERE numero_ciot = '801'"_s).isEmpty());
}

// ---- the routes, on a database upgraded from the older code ----

class CiotDonoRotas : public BancoCiotRotasOperacao
{
protected:
    static QString IpefDono(TRotaOperacao rota) { return rota == TRotaOperacao::EFrete ? u"EFRETE"_s : u"PAMCARD"_s; }

    bool GeraDono(TCiotDadosViagem dados, QString &mensagem, QString *numero = nullptr)
    {
        TqxCiot ciot(0);
        TCiotResultado r;
        const bool ok = ciot.Gerar(dados, r);
        mensagem = r.Mensagem;
        if (numero)
            *numero = r.Numero;
        return ok;
    }
    // The operations the route's peer holds: identifier -> number.
    QMap<QString, QString> NoParDono(TRotaOperacao rota) const
    {
        QMap<QString, QString> ops;
        if (rota == TRotaOperacao::Agencia) {
            const auto todas = m_agencia.Operacoes();
            for (auto it = todas.cbegin(); it != todas.cend(); ++it)
                ops.insert(it.key(), it->Numero);
        } else if (rota == TRotaOperacao::EFrete) {
            for (const auto &op : m_efrete.Operacoes())
                ops.insert(op.IdCliente, op.Ciot);
        } else {
            for (const auto &c : m_pamcard.Contratos())
                ops.insert(c.IdCliente, c.Ciot);
        }
        return ops;
    }

    static void SemErroDeConexao(const QStringList &textos)
    {
        for (const QString &t : textos)
            EXPECT_FALSE(t.contains(u"Conexão"_s)) << t.toStdString();
        QFile log(CaminhoLogErro());
        if (log.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(QString::fromUtf8(log.readAll()).contains(u"Erro de Conexão"_s));
        }
    }

    int NovoContratanteDono(const QString &cnpj)
    {
        const int cod = Valor(u"INSERT INTO contratante (razaosocialnome, cnpjcpf) VALUES ('Beta Cargas', '%1')"
                              u" RETURNING codcontratante"_s.arg(cnpj))
                            .toInt();
        Executa(
            u"INSERT INTO mdfecontratante (codmdfe, codcontratante) VALUES (%1, %2)"_s.arg(m_mdfe.codmdfe).arg(cod));
        return cod;
    }
};

struct TCasoDonoLegado
{
    TRotaOperacao rota;
    bool mantida; // the attempt's operation is the one of the CIOT on the other row
};

class CiotDonoLegado : public CiotDonoRotas, public ::testing::WithParamInterface<TCasoDonoLegado>
{ };

// An older CIOT "Gerado" and an older failed attempt of one manifest: Consultar and Excluir of
// the attempt settle it (the CIOT's own operation: named and the attempt gone; not held: gone),
// Consultar of the CIOT answers, and a contractor added later gets its own CIOT while the first
// keeps the older one.
TEST_P(CiotDonoLegado, TentativaAntigaAoLadoDoCiotAntigo)
{
    const TCasoDonoLegado &c = GetParam();
    ConfiguraRotaOperacao(c.rota);
    // The older code's CIOT, declared for the manifest: eFrete and Pamcard under "MDFe-<manifest>".
    TCiotDadosViagem dados = DadosOperacao();
    if (c.rota != TRotaOperacao::Agencia)
        dados.CodCiotReenvio =
            Valor(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status,"
                  u" cnpjcpf_contratante, id_operacao, ambiente_usado) VALUES ('MDFe', %1, 'IPEF', '%2', 'Erro',"
                  u" '33444555000166', 'MDFe-%1', 'Homologacao') RETURNING codciot"_s.arg(m_mdfe.codmdfe)
                      .arg(IpefDono(c.rota)))
                .toInt();
    QString mensagem, numero;
    ASSERT_TRUE(GeraDono(dados, mensagem, &numero)) << mensagem.toStdString();
    const int ciot = Valor(u"SELECT codciot FROM ciot"_s).toInt();
    VoltaAoCiotAntigo();
    // The attempt the older code left: the agency's stores its declaration (the CIOT's, or one
    // the agency never received).
    QString requisicao = Valor(u"SELECT request_payload FROM ciot"_s);
    if (!c.mantida)
        requisicao.replace(NoParDono(c.rota).firstKey(), u"OP9999999999"_s);
    const int tentativa =
        Valor(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status, mensagem_retorno,"
              u" request_payload) VALUES ('MDFe', %1, '%2', %3, 'Erro', 'Tempo esgotado', %4) RETURNING codciot"_s
                  .arg(m_mdfe.codmdfe)
                  .arg(c.rota == TRotaOperacao::Agencia ? u"ANTT"_s : u"IPEF"_s,
                       c.rota == TRotaOperacao::Agencia ? u"NULL"_s : u"'"_s + IpefDono(c.rota) + u"'"_s,
                       c.rota == TRotaOperacao::Agencia ? u"'"_s + requisicao.replace(u"'"_s, u"''"_s) + u"'"_s
                                                        : u"NULL"_s))
            .toInt();
    AtualizaDoCiotAntigo();
    // The upgrade wrote the contractor each older row was declared for.
    ASSERT_EQ(Valor(u"SELECT count(*) FROM ciot WHERE cnpjcpf_contratante = '33444555000166' AND id_operacao IS NULL"
                    u" AND origem_contratante = '%1'"_s.arg(
                        c.rota == TRotaOperacao::Agencia ? u"declaracao"_s : u"primeiro_contratante"_s)),
              u"2"_s);
    const TCiotValidacaoGeracao antes = ValidarGeracaoCiot(m_mdfe.codmdfe);
    ASSERT_EQ(antes.Contratantes.size(), 1);
    EXPECT_EQ(antes.Contratantes[0].NumeroCiotAtivo, numero);
    const int declaracoes = NoParDono(c.rota).size();

    // Consultar of the attempt answers; then Excluir settles it.
    QStringList ditos = NaLista(tentativa, [](DataSource *f) { TmCIOT::ConsultarCiotSelecionado(f); });
    SemErroDeConexao(ditos);
    ASSERT_EQ(ditos.size(), 1);
    ditos = NaLista(tentativa, [](DataSource *f) { TmCIOT::Excluir(f); });
    SemErroDeConexao(ditos);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot WHERE codciot = %1"_s.arg(tentativa)), u"0"_s);
    ASSERT_GE(ditos.size(), 1);
    EXPECT_EQ(ditos[0], u"Deseja excluir o registro selecionado?"_s);
    if (c.mantida) {
        EXPECT_EQ(
            ditos.value(1),
            u"A operação %1 deste registro é a do CIOT %2 (Gerado), do registro %3 deste MDF-e: não é outra "
            u"operação.\r\nO registro da tentativa foi excluído; o CIOT %2 continua no registro %3."_s
                .arg(c.rota == TRotaOperacao::Agencia ? NoParDono(c.rota).firstKey() : u"MDFe-%1"_s.arg(m_mdfe.codmdfe),
                     numero)
                .arg(ciot));
    } else {
        EXPECT_EQ(ditos.size(), 1) << ditos.join(u"\n"_s).toStdString();
    }
    EXPECT_EQ(Valor(u"SELECT numero_ciot || '|' || status FROM ciot WHERE codciot = %1"_s.arg(ciot)),
              numero + u"|Gerado"_s);

    // Consultar of the CIOT answers: the agency with the CIOT's state; eFrete and Pamcard have
    // no query by number and say so.
    bool consultou = false;
    ditos = NaLista(ciot, [&](DataSource *f) { consultou = TmCIOT::ConsultarCiotSelecionado(f); });
    SemErroDeConexao(ditos);
    ASSERT_EQ(ditos.size(), 1);
    EXPECT_EQ(consultou, c.rota == TRotaOperacao::Agencia) << ditos[0].toStdString();
    if (c.rota != TRotaOperacao::Agencia) {
        EXPECT_TRUE(ditos[0].contains(u"Operação não disponível para a integradora"_s)) << ditos[0].toStdString();
    }

    // A second contractor gets its own CIOT; the first keeps the older one.
    NovoContratanteDono(kSegundoContratante);
    const TCiotValidacaoGeracao depois = ValidarGeracaoCiot(m_mdfe.codmdfe);
    ASSERT_TRUE(depois.PodeGerar) << depois.MotivoBloqueio.toStdString();
    ASSERT_EQ(depois.Contratantes.size(), 2);
    EXPECT_EQ(depois.Contratantes[0].NumeroCiotAtivo, numero);
    EXPECT_FALSE(depois.Contratantes[1].TemCiotAtivo);
    QString segundo;
    ASSERT_TRUE(GeraDono(DadosOperacao(kSegundoContratante), mensagem, &segundo)) << mensagem.toStdString();
    EXPECT_NE(segundo, numero);
    EXPECT_EQ(Valor(u"SELECT cnpjcpf_contratante || '|' || status FROM ciot WHERE numero_ciot = '%1'"_s.arg(segundo)),
              kSegundoContratante + u"|Gerado"_s);
    EXPECT_EQ(NoParDono(c.rota).size(), declaracoes + 1);
    EXPECT_FALSE(GeraDono(DadosOperacao(), mensagem));
    EXPECT_TRUE(mensagem.contains(u"já tem o CIOT %1 (Gerado)"_s.arg(numero))) << mensagem.toStdString();
    EXPECT_EQ(NoParDono(c.rota).size(), declaracoes + 1);
    EXPECT_EQ(ValidarGeracaoCiot(m_mdfe.codmdfe).PodeGerar, false);
}

INSTANTIATE_TEST_SUITE_P(Rotas, CiotDonoLegado,
                         ::testing::Values(TCasoDonoLegado{TRotaOperacao::Agencia, true},
                                           TCasoDonoLegado{TRotaOperacao::Agencia, false},
                                           TCasoDonoLegado{TRotaOperacao::EFrete, true},
                                           TCasoDonoLegado{TRotaOperacao::Pamcard, true}),
                         [](const auto &info) {
                             return std::string(NomeRotaOperacao(info.param.rota))
                                 + (info.param.mantida ? "_da_operacao_do_ciot" : "_nao_recebida");
                         });

class CiotDonoRota : public CiotDonoRotas, public ::testing::WithParamInterface<TRotaOperacao>
{ };

// A row in "Erro" holding a number the provider issued, which the provider no longer finds:
// Excluir asks about that number; "Não" keeps the row, "Sim" deletes it.
TEST_P(CiotDonoRota, NumeroDoProvedorSoSaiConfirmado)
{
    const TRotaOperacao rota = GetParam();
    ConfiguraRotaOperacao(rota);
    // Recorded as the service records a declaration, with what it was declared with.
    const int cod =
        Valor(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status, numero_ciot,"
              u" id_operacao, cnpjcpf_contratante, ambiente_usado, usuario_usado, certificado_usado, url_usada,"
              u" data_declaracao, mensagem_retorno) SELECT 'MDFe', %1, '%2', %3, 'Erro', '998877665544', 'MDFe-%1-77',"
              u" '33444555000166', ambiente, usuario, certificado_numserie, url_customizada, '2026-05-06 07:00:00',"
              u" 'Falha ao gravar' FROM ciot_configuracao RETURNING codciot"_s.arg(m_mdfe.codmdfe)
                  .arg(rota == TRotaOperacao::Agencia ? u"ANTT"_s : u"IPEF"_s,
                       rota == TRotaOperacao::Agencia ? u"NULL"_s : u"'"_s + IpefDono(rota) + u"'"_s))
            .toInt();
    const QString pergunta = u"Este registro guarda o CIOT 998877665544, número emitido pelo provedor, que agora não o "
                             u"encontrou.\r\nExcluído o registro, o CIOT 998877665544 deixa de constar neste sistema."
                             u"\r\n\r\nDeseja excluir o registro do CIOT 998877665544?"_s;
    QStringList ditos = NaLista(cod, [](DataSource *f) { TmCIOT::Excluir(f); }, {true, false});
    EXPECT_EQ(ditos, (QStringList{u"Deseja excluir o registro selecionado?"_s, pergunta}));
    EXPECT_EQ(Valor(u"SELECT numero_ciot || '|' || status FROM ciot WHERE codciot = %1"_s.arg(cod)),
              u"998877665544|Erro"_s);
    ditos = NaLista(cod, [](DataSource *f) { TmCIOT::Excluir(f); }, {true, true});
    EXPECT_EQ(ditos, (QStringList{u"Deseja excluir o registro selecionado?"_s, pergunta}));
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot WHERE codciot = %1"_s.arg(cod)), u"0"_s);
    EXPECT_TRUE(NoParDono(rota).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rotas, CiotDonoRota,
                         ::testing::Values(TRotaOperacao::Agencia, TRotaOperacao::EFrete, TRotaOperacao::Pamcard),
                         [](const auto &info) { return std::string(NomeRotaOperacao(info.param)); });

} // namespace

namespace {

// A workstation running an older program (it takes no lock) records a live row for the
// contractor while this program's generation, in another process, waits on its identifier
// bridge: the rows read again right before the declaration is recorded name that CIOT, and the
// generation ends with nothing recorded or declared and no connection error. Before, the
// database refused the generation's row, and the clerk read only the rule's message.
TEST_F(CiotDonoRotas, RecusaDoBancoNaGeracaoEmOutroProcesso)
{
    ConfiguraRotaOperacao(TRotaOperacao::Agencia);
    const QString pasta = PastaGeradorCiot();
    QProcess filho;
    IniciaEstacaoFilha(filho, pasta);
    ASSERT_TRUE(QFile::exists(pasta + u"/na_ponte"_s)) << filho.readAll().toStdString();
    Executa(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, status, numero_ciot, cnpjcpf_contratante)"
            u" VALUES ('MDFe', %1, 'ANTT', 'Gerado', '445566778899', '33444555000166')"_s.arg(m_mdfe.codmdfe));
    {
        QFile segue(pasta + u"/segue"_s);
        ASSERT_TRUE(segue.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(EsperaProcesso(filho, 60000));
    const QString saida = QString::fromUtf8(filho.readAll());
    EXPECT_TRUE(saida.contains(u"RESULTADO 0 O contratante 33444555000166 já tem o CIOT 445566778899 (Gerado) neste "
                               u"MDF-e; nenhuma nova operação foi declarada.\r\nPara gerar outro, cancele ou encerre o "
                               u"existente.\n"_s))
        << saida.toStdString();
    EXPECT_EQ(m_agencia.Chamadas("DeclaracaoOperacaoTransporte"), 0);
    EXPECT_EQ(Valor(u"SELECT string_agg(numero_ciot || '|' || status, ',') FROM ciot"_s), u"445566778899|Gerado"_s);
    SemErroDeConexao({});
}

struct TCasoRecusaLista
{
    const char *nome;
    bool tentativa; // on the attempt without a number, else on the CIOT
    std::function<void(DataSource *)> acao;
    std::initializer_list<bool> respostas;
};

// Every list action whose write a rule of the database refuses shows the rule's own message
// and returns normally; never a connection error. (A rule of the test's own refuses every
// change of a row, so each action meets it where it writes.)
TEST_F(CiotDonoRotas, AcoesDaListaMostramARecusaDoBanco)
{
    ConfiguraRotaOperacao(TRotaOperacao::Agencia);
    QString mensagem, numero;
    ASSERT_TRUE(GeraDono(DadosOperacao(), mensagem, &numero)) << mensagem.toStdString();
    NovoContratanteDono(kSegundoContratante);
    m_agencia.PerderResposta("DeclaracaoOperacaoTransporte");
    EXPECT_FALSE(GeraDono(DadosOperacao(kSegundoContratante), mensagem));
    const int ciot = Valor(u"SELECT codciot FROM ciot WHERE numero_ciot = '%1'"_s.arg(numero)).toInt();
    const int tentativa = Valor(u"SELECT codciot FROM ciot WHERE coalesce(numero_ciot, '') = ''"_s).toInt();
    ASSERT_GT(tentativa, 0);
    const QString regra = u"Regra de teste: este CIOT não muda."_s;
    Executa(u"CREATE FUNCTION teste_recusa_ciot() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION USING ERRCODE = 'PR001',"
            u" MESSAGE = '%1'; END $$ LANGUAGE plpgsql"_s.arg(regra));
    Executa(u"CREATE TRIGGER tg_teste_recusa_ciot BEFORE UPDATE ON ciot FOR EACH ROW EXECUTE FUNCTION"
            u" teste_recusa_ciot()"_s);
    const QString estado = Valor(u"SELECT string_agg(codciot || '|' || status || '|' || coalesce(numero_ciot, ''), ','"
                                 u" ORDER BY codciot) FROM ciot"_s);

    const TCasoRecusaLista casos[] = {
        {"consultar_tentativa", true, [](DataSource *f) { TmCIOT::ConsultarCiotSelecionado(f); }, {}},
        {"excluir_tentativa", true, [](DataSource *f) { TmCIOT::Excluir(f); }, {true}},
        {"cancelar", false, [](DataSource *f) { TmCIOT::CancelarCiotSelecionado(f); }, {}},
        {"encerrar", false, [](DataSource *f) { TmCIOT::EncerrarCiotSelecionado(f); }, {}},
    };
    for (const TCasoRecusaLista &c : casos) {
        SCOPED_TRACE(c.nome);
        m_respondedor.RespondeCampo(u"Frete desfeito"_s);
        QStringList ditos;
        EXPECT_NO_THROW(ditos = NaLista(c.tentativa ? tentativa : ciot, c.acao, c.respostas));
        SemErroDeConexao(ditos);
        ASSERT_FALSE(ditos.isEmpty());
        EXPECT_TRUE(ditos.last().contains(regra)) << ditos.join(u"\n"_s).toStdString();
        EXPECT_EQ(Valor(u"SELECT string_agg(codciot || '|' || status || '|' || coalesce(numero_ciot, ''), ','"
                        u" ORDER BY codciot) FROM ciot"_s),
                  estado);
    }
}

} // namespace
