#include "BancoTeste.h"

#include "uAtualizacao.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// A company database upgraded from before the rule of one CIOT operation per manifest and
// contractor, holding the duplicates the older program made.
class CiotUnicaAtualizacao : public TesteComPostgres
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
    // The server's refusal, empty when the statement ran.
    QString Tenta(const QString &sql)
    {
        QSqlQuery q(Db());
        return q.exec(sql) ? QString() : q.lastError().databaseText();
    }
    QString ValorUnica(const QString &sql)
    {
        QSqlQuery q(Db());
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        return q.next() ? q.value(0).toString() : QString();
    }

    std::unique_ptr<BancoTeste> m_banco;
};

TEST_F(CiotUnicaAtualizacao, DuplicadosAntigosFicamENovosSaoRecusados)
{
    QList<TScriptAtualizacao> antes, todos = ScriptsAtualizacao();
    for (const TScriptAtualizacao &s : std::as_const(todos))
        if (s.numero < 14)
            antes.append(s);
    ASSERT_GT(todos.size(), antes.size());
    TResultadoAtualizacao r = AtualizaBancoDados(Db(), antes, true);
    ASSERT_TRUE(r.sucesso) << r.mensagem.toStdString();

    // As the older program left them: two operations in force for one contractor of manifest 7,
    // two attempts holding identifiers for another, and two rows of manifest 8 written before
    // the contractor was kept.
    const QString linhas =
        u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, status, id_operacao, numero_ciot,"
        u" cnpjcpf_contratante) VALUES"
        u" ('MDFe', 7, 'IPEF', 'Gerado', 'MDFe-7-1', '11110000000001', '33444555000166'),"
        u" ('MDFe', 7, 'IPEF', 'Gerado', 'MDFe-7-2', '11110000000002', '33444555000166'),"
        u" ('MDFe', 7, 'ANTT', 'Erro', 'OP01', NULL, '55666777000188'),"
        u" ('MDFe', 7, 'ANTT', 'Pendente', 'OP02', NULL, '55666777000188'),"
        u" ('MDFe', 8, 'IPEF', 'Gerado', NULL, '22220000000001', NULL),"
        u" ('MDFe', 8, 'IPEF', 'Retificado', NULL, '22220000000002', NULL)"_s;
    ASSERT_EQ(Tenta(linhas), QString());
    const QString conteudo = u"SELECT string_agg(codciot || ':' || status || ':' || coalesce(numero_ciot, ''), ','"
                             u" ORDER BY codciot) FROM ciot"_s;
    const QString guardado = ValorUnica(conteudo);

    r = AtualizaBancoDados(Db(), todos, true);
    ASSERT_TRUE(r.sucesso) << r.mensagem.toStdString();
    EXPECT_EQ(r.versaoAtual, todos.last().numero);
    EXPECT_EQ(ValorUnica(conteudo), guardado);

    // No new live row for those pairs, whatever its punctuation or letter case.
    const auto nova = [&](int mdfe, const QString &status, const QString &contratante) {
        return Tenta(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, status, id_operacao,"
                     u" cnpjcpf_contratante) VALUES ('MDFe', %1, 'IPEF', '%2', 'novo-%1-%2', %3)"_s.arg(mdfe)
                         .arg(status, contratante.isEmpty() ? u"NULL"_s : u"'"_s + contratante + u"'"_s));
    };
    for (const QString &recusa : {nova(7, u"Pendente"_s, u"33444555000166"_s), nova(7, u"Gerado"_s, u"55666777000188"_s),
                                  nova(8, u"Erro"_s, QString())})
        EXPECT_TRUE(recusa.contains(u"uma segunda não é registrada"_s)) << recusa.toStdString();
    // The old rows go on: one is cancelled, the other retified; a pending one settles.
    EXPECT_EQ(Tenta(u"UPDATE ciot SET status = 'Cancelado' WHERE id_operacao = 'MDFe-7-1'"_s), QString());
    EXPECT_EQ(Tenta(u"UPDATE ciot SET status = 'Retificado' WHERE id_operacao = 'MDFe-7-2'"_s), QString());
    EXPECT_EQ(Tenta(u"UPDATE ciot SET status = 'Gerado', numero_ciot = '3333' WHERE id_operacao = 'OP02'"_s),
              QString());
    // A cancelled one does not come back while another is in force.
    EXPECT_FALSE(Tenta(u"UPDATE ciot SET status = 'Gerado' WHERE id_operacao = 'MDFe-7-1'"_s).isEmpty());
    // A pair with no live row takes one; another document and contractor are free.
    EXPECT_EQ(nova(9, u"Pendente"_s, u"33444555000166"_s), QString());
    EXPECT_EQ(nova(7, u"Pendente"_s, u"66777888000199"_s), QString());
    EXPECT_EQ(ValorUnica(u"SELECT count(*) FROM ciot"_s), u"8"_s);

    // A second run of the whole upgrade changes nothing.
    r = AtualizaBancoDados(Db(), todos, true);
    EXPECT_TRUE(r.sucesso) << r.mensagem.toStdString();
    EXPECT_EQ(ValorUnica(u"SELECT count(*) FROM ciot"_s), u"8"_s);
}

} // namespace
