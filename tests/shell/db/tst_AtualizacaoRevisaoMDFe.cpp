#include "BancoTeste.h"

#include "uAtualizacao.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// A company database of an older schema, holding a draft and an authorised manifest with their
// rows, upgraded to the manifest's revision.
class RevisaoMDFeAtualizada : public TesteComPostgres
{
protected:
    void SetUp() override
    {
        TesteComPostgres::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_banco = std::make_unique<BancoTeste>(Banco().Servidor());
        QList<TScriptAtualizacao> antes;
        for (const TScriptAtualizacao &s : ScriptsAtualizacao())
            if (s.numero < 30)
                antes.append(s);
        TResultadoAtualizacao r = AtualizaBancoDados(Db(), antes, true);
        ASSERT_TRUE(r.sucesso) << r.mensagem.toStdString();
        m_rascunho = Valor(u"INSERT INTO mdfe (modelo, serie, qtdnfe) VALUES ('58', '1', 1) RETURNING codmdfe"_s).toInt();
        m_autorizado = Valor(u"INSERT INTO mdfe (modelo, serie, qtdnfe) VALUES ('58', '1', 1) RETURNING codmdfe"_s).toInt();
        ASSERT_EQ(Tenta(u"INSERT INTO ufspercurso (codmdfe, uf) VALUES (%1, 'GO');"
                        u" INSERT INTO nfemdfe (codmdfe, chaveacesso) VALUES (%2, 'nfe');"
                        u" INSERT INTO xmlmdfe (codmdfe, status, idmdfe) VALUES (%2, 'Autorizado', 'chave')"_s
                            .arg(m_rascunho)
                            .arg(m_autorizado)),
                  QString());
        r = AtualizaBancoDados(Db(), ScriptsAtualizacao(), true);
        ASSERT_TRUE(r.sucesso) << r.mensagem.toStdString();
        // A session as the program's: no maintenance.
        ASSERT_EQ(Tenta(u"SET programa_mdfe.escrita_de_manutencao = 'off'"_s), QString());
    }
    QSqlDatabase Db() { return m_banco->Conexao(); }
    // The server's refusal, empty when the statement ran.
    QString Tenta(const QString &sql)
    {
        QSqlQuery q(Db());
        return q.exec(sql) ? QString() : q.lastError().databaseText();
    }
    QString Valor(const QString &sql)
    {
        QSqlQuery q(Db());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return q.next() ? q.value(0).toString() : QString();
    }
    qint64 Revisao(int cod) { return Valor(u"SELECT revisao FROM mdfe WHERE codmdfe = %1"_s.arg(cod)).toLongLong(); }

    std::unique_ptr<BancoTeste> m_banco;
    int m_rascunho = 0;
    int m_autorizado = 0;
};

// Each write to the manifest or to any row of it (child, grandchild, status, CIOT) raises its
// revision by one, and only its own.
TEST_F(RevisaoMDFeAtualizada, CadaGravacaoDoManifestoSobeARevisao)
{
    EXPECT_EQ(Revisao(m_rascunho), 0);
    EXPECT_EQ(Revisao(m_autorizado), 0);
    const QString pagamento = u"(SELECT codmdfe_infpag FROM mdfe_infpag WHERE codmdfe = %1)"_s;
    const QString seguro = u"(SELECT codseguromdfe FROM seguromdfe WHERE codmdfe = %1)"_s;
    const QString ciot = u"(SELECT codciot FROM ciot WHERE cod_documento = %1)"_s;
    const QString gravacoes[] = {
        u"UPDATE mdfe SET nlacre = 3 WHERE codmdfe = %1"_s,
        u"INSERT INTO ufspercurso (codmdfe, uf) VALUES (%1, 'PR')"_s,
        u"UPDATE ufspercurso SET uf = 'MG' WHERE codmdfe = %1 AND uf = 'PR'"_s,
        u"DELETE FROM ufspercurso WHERE codmdfe = %1 AND uf = 'MG'"_s,
        u"INSERT INTO nfemdfe (codmdfe, chaveacesso) VALUES (%1, 'a')"_s,
        u"INSERT INTO ctemdfe (codmdfe, chaveacesso) VALUES (%1, 'a')"_s,
        u"INSERT INTO condutornomdfe (codmdfe) VALUES (%1)"_s,
        u"INSERT INTO veiculonomdfe (codmdfe) VALUES (%1)"_s,
        u"INSERT INTO mdfecontratante (codmdfe) VALUES (%1)"_s,
        u"INSERT INTO cnpjcpfmdfe (codmdfe, cpfcnpj) VALUES (%1, '1')"_s,
        u"INSERT INTO pedagio (codmdfe) VALUES (%1)"_s,
        u"INSERT INTO seguromdfe (codmdfe) VALUES (%1)"_s,
        u"INSERT INTO averbacaoseguro (codseguromdfe, numeroaverbacao) VALUES ("_s + seguro + u", 'AV')"_s,
        u"INSERT INTO mdfe_infpag (codmdfe) VALUES (%1)"_s,
        u"INSERT INTO mdfe_comp (codmdfe_infpag, tpcomp) VALUES ("_s + pagamento + u", '01')"_s,
        u"INSERT INTO mdfe_infprazo (codmdfe_infpag, nparcela) VALUES ("_s + pagamento + u", 1)"_s,
        u"DELETE FROM mdfe_infpag WHERE codmdfe = %1"_s,
        u"INSERT INTO xmlmdfe (codmdfe, status) VALUES (%1, '')"_s,
        u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada) VALUES ('MDFe', %1, 'IPEF')"_s,
        u"INSERT INTO ciot_origemdestino (codciot) VALUES ("_s + ciot + u")"_s,
    };
    qint64 antes = Revisao(m_rascunho);
    for (const QString &sql : gravacoes) {
        SCOPED_TRACE(sql.toStdString());
        ASSERT_EQ(Tenta(sql.arg(m_rascunho)), QString());
        // The group went with its components and instalments, one statement: at least one step.
        const qint64 agora = Revisao(m_rascunho);
        if (sql.startsWith(u"DELETE FROM mdfe_infpag"_s))
            EXPECT_GT(agora, antes);
        else
            EXPECT_EQ(agora, antes + 1);
        antes = agora;
    }
    EXPECT_EQ(Revisao(m_autorizado), 0);
    // Written over by a stale revision, the row keeps the one the database raised.
    ASSERT_EQ(Tenta(u"UPDATE mdfe SET revisao = 0 WHERE codmdfe = %1"_s.arg(m_rascunho)), QString());
    EXPECT_EQ(Revisao(m_rascunho), antes + 1);
}

// The authorised manifest's rows and totals are refused to a session that does not hold its
// lock; its status rows and CIOT rows, the engine's, still go and raise its revision. Its status
// is its first status row, whatever rows come after. A second run of the scripts keeps every
// revision.
TEST_F(RevisaoMDFeAtualizada, ManifestoAutorizadoSoComATrava)
{
    for (const QString &sql : {u"DELETE FROM nfemdfe WHERE codmdfe = %1"_s,
                               u"INSERT INTO ufspercurso (codmdfe, uf) VALUES (%1, 'PR')"_s,
                               u"UPDATE mdfe SET qtdnfe = 0 WHERE codmdfe = %1"_s}) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_TRUE(Tenta(sql.arg(m_autorizado)).contains(u"não é mais um rascunho"_s));
    }
    EXPECT_EQ(Valor(u"SELECT count(*) || '|' || (SELECT qtdnfe FROM mdfe WHERE codmdfe = %1) FROM nfemdfe"
                    u" WHERE codmdfe = %1"_s.arg(m_autorizado)),
              u"1|1"_s);
    EXPECT_EQ(Revisao(m_autorizado), 0);
    EXPECT_EQ(Tenta(u"INSERT INTO xmlmdfe (codmdfe, status) VALUES (%1, '')"_s.arg(m_autorizado)), QString());
    EXPECT_TRUE(Tenta(u"INSERT INTO ufspercurso (codmdfe, uf) VALUES (%1, 'PR')"_s.arg(m_autorizado))
                    .contains(u"não é mais um rascunho"_s))
        << "o primeiro registro de situação é o do manifesto";
    EXPECT_EQ(Tenta(u"UPDATE mdfe SET nlacre = 2 WHERE codmdfe = %1"_s.arg(m_autorizado)), QString());
    EXPECT_EQ(Revisao(m_autorizado), 2);
    // Under the manifest's lock (the engine's events).
    EXPECT_EQ(Tenta(u"SELECT pg_advisory_lock(5801, %1); INSERT INTO condutornomdfe (codmdfe) VALUES (%1);"
                    u" SELECT pg_advisory_unlock(5801, %1)"_s.arg(m_autorizado)),
              QString());
    EXPECT_EQ(Revisao(m_autorizado), 3);
    EXPECT_TRUE(Tenta(u"INSERT INTO condutornomdfe (codmdfe) VALUES (%1)"_s.arg(m_autorizado))
                    .contains(u"não é mais um rascunho"_s));
    // An administrator's session of maintenance.
    EXPECT_EQ(Tenta(u"SET programa_mdfe.escrita_de_manutencao = 'on'; INSERT INTO condutornomdfe (codmdfe) VALUES (%1);"
                    u" SET programa_mdfe.escrita_de_manutencao = 'off'"_s.arg(m_autorizado)),
              QString());
    EXPECT_EQ(Revisao(m_autorizado), 4);
    // A manifest deleted takes its rows with it.
    EXPECT_EQ(Tenta(u"DELETE FROM mdfe WHERE codmdfe = %1"_s.arg(m_autorizado)), QString());

    const qint64 rascunho = Revisao(m_rascunho);
    ASSERT_EQ(Tenta(u"DELETE FROM atualizacaobancomdfe WHERE numero = 30"_s), QString());
    const TResultadoAtualizacao r = AtualizaBancoDados(Db(), ScriptsAtualizacao(), true);
    ASSERT_TRUE(r.sucesso) << r.mensagem.toStdString();
    EXPECT_EQ(Revisao(m_rascunho), rascunho);
    ASSERT_EQ(Tenta(u"INSERT INTO ufspercurso (codmdfe, uf) VALUES (%1, 'PR')"_s.arg(m_rascunho)), QString());
    EXPECT_EQ(Revisao(m_rascunho), rascunho + 1) << "um gatilho só";
}

} // namespace
