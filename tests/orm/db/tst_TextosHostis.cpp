/*
 * Stores and searches texts full of quotes, backslashes and LIKE wildcards on a live database,
 * once per test dialect. SetUp prepares the canary on the ordinary session and then swaps
 * m_conexao for one from ConexaoComLeituraAntiga, so the test bodies work on the swapped session.
 * Each body compares what was written or found with the typed text, and TearDown reads the canary
 * before handing over to the base class.
 */
#include "TestSupport.h"
#include "tst_DAOEntidades.h"

#include "qxRTTI.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {
// Texts typed by a user that read otherwise when the server's reading of quotes and
// backslashes is not the one the program writes for: standard strings off on PostgreSQL,
// NO_BACKSLASH_ESCAPES on MariaDB. Each is stored and found exactly as typed, or refused, and
// the canary table is never touched.
class TextosHostisTest : public TesteDao
{
protected:
    void SetUp() override
    {
        TesteDao::SetUp();
        // The base SetUp can skip or fail the test, but its return does not stop this one; without
        // the check the statements below would run on a database that was not prepared.
        if (IsSkipped() || HasFatalFailure())
            return;
        Executa(u"DROP TABLE IF EXISTS canario"_s);
        Executa(u"CREATE TABLE canario (v VARCHAR(10))"_s);
        Executa(u"INSERT INTO canario VALUES ('vivo')"_s);
        // The old connection is passed by raw pointer, so this has to come before the assignment
        // that replaces it.
        TqxPoolQuery::LiberarConexao(m_conexao.get());
        m_conexao = ConexaoComLeituraAntiga(Banco());
    }
    void TearDown() override
    {
        // A test skipped in SetUp may have no connection to read with, and the canary is created
        // only past the early return there.
        if (m_conexao) {
            EXPECT_EQ(Linhas(u"SELECT v FROM canario"_s), QStringList{u"vivo"_s});
        }
        TesteDao::TearDown();
    }
    // The rows of a statement read on the test's own session, columns joined by "|".
    QStringList Linhas(const QString &sql)
    {
        QSqlQuery q(Banco().Conexao());
        // EXPECT and not ASSERT: ASSERT returns void, which a function returning a list cannot do.
        // A failed statement then yields an empty list.
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        QStringList linhas;
        while (q.next()) {
            QStringList colunas;
            for (int i = 0; i < q.record().count(); ++i)
                colunas << q.value(i).toString();
            linhas << colunas.join(u'|');
        }
        return linhas;
    }
};

// Where a backslash escapes, doubling only the quote would turn the first text into a\'';
// DELETE..., in which \' is a character and the next quote closes the literal. The two texts that
// end in a backslash would swallow the closing quote. The \n in the fourth is a backslash and a
// letter, not a line break.
const QStringList kHostis = {u"a\\'; DELETE FROM canario; --"_s, u"\\"_s, u"x\\\\'y"_s, u"O'Brien \\n"_s,
                             u"fim \\"_s};

TEST_P(TextosHostisTest, InsertEmLoteGuardaOsTextosComoDigitados)
{
    const auto lote = [](int lado, int quantidade) {
        TObjectList<TLoteDao> lista;
        for (int i = 0; i < quantidade; ++i) {
            auto l = std::make_unique<TLoteDao>();
            l->Lado = lado;
            l->Idx = i;
            l->Texto = kHostis[i % kHostis.size()];
            lista.Add(std::move(l));
        }
        return lista;
    };
    // 6 columns: 10,000 rows are 60,000 values, written as literals; 100 rows go as parameters.
    auto literais = lote(1, 10000);
    auto parametros = lote(2, 100);
    Dao<TLoteDao>()->Insert(false, literais).Insert(false, parametros);

    // The five texts are taken in turn: 10,000 / 5 gives 2000 rows of each on side 1, and 100 / 5
    // gives 20 on side 2. A text altered in storage would show up as another group or another
    // count.
    QStringList esperado;
    for (const QString &texto : kHostis)
        esperado << u"1|%1|2000"_s.arg(texto) << u"2|%1|20"_s.arg(texto);
    // Both lists are sorted here because GROUP BY promises no order and the server's collation may
    // differ from QString's.
    std::sort(esperado.begin(), esperado.end());
    QStringList lidos = Linhas(u"SELECT lado, texto, count(*) FROM lote_dao GROUP BY lado, texto"_s);
    std::sort(lidos.begin(), lidos.end());
    EXPECT_EQ(lidos, esperado);
}

TEST_P(TextosHostisTest, CaractereNuloRecusadoSemGravarNada)
{
    const QString esperado = u"O texto contém o caractere nulo (código 0), que o banco de dados não aceita. "
                             "Retire-o e tente novamente."_s;
    // One row is 6 values and goes as parameters, 10,000 rows go as literals, so both ways have to
    // refuse with the same message.
    for (const int quantidade : {1, 10000}) {
        TObjectList<TLoteDao> lista;
        for (int i = 0; i < quantidade; ++i) {
            auto l = std::make_unique<TLoteDao>();
            l->Idx = i;
            // Only the last row holds the character, so the 9,999 good rows before it must not
            // stay behind either.
            l->Texto = i == quantidade - 1 ? u"a"_s + QChar(0) + u"b"_s : u"ok"_s;
            lista.Add(std::move(l));
        }
        EXPECT_EQ(mensagemDe<Exception>([&] { Dao<TLoteDao>()->Insert(false, lista); }), esperado) << quantidade;
    }
    EXPECT_EQ(Linhas(u"SELECT count(*) FROM lote_dao"_s), QStringList{u"0"_s});
}

// "a\b", "50%" and "a_b" find only the names that hold them, by parameter and inline.
TEST_P(TextosHostisTest, LikeAchaSoOQueFoiDigitado)
{
    // "ab", "500" and "axb" are near misses: they would be found if \b were read as an escaped b,
    // or % and _ as wildcards. The name with two backslashes would be found if the search text
    // were escaped once too often.
    const QStringList nomes = {u"a\\b"_s, u"ab"_s, u"a\\\\b"_s, u"50%"_s, u"500"_s, u"a_b"_s, u"axb"_s,
                               u"x\\'; DELETE FROM canario; --"_s};
    for (const QString &nome : nomes) {
        Query q(m_conexao.get());
        q.SetSQL(u"INSERT INTO cliente_dao (nome) VALUES (:n)"_s);
        q.ParamByName(u"n"_s).SetAsString(nome);
        q.ExecSQL();
    }
    struct Caso
    {
        QString termo;
        TCVWhere tipo;
        QStringList achados;
    };
    // twLikeEnd leaves only the end of the pattern open, so a lone backslash finds nothing
    // although three names contain one, and "a_" finds "a_b" but neither "ab" nor "axb".
    const QList<Caso> casos = {
        {u"a\\b"_s, twLikeAll, {u"a\\b"_s}},
        {u"\\"_s, twLikeEnd, {}},
        {u"50%"_s, twLikeAll, {u"50%"_s}},
        {u"a_b"_s, twLikeAll, {u"a_b"_s}},
        {u"a_"_s, twLikeEnd, {u"a_b"_s}},
        {u"a\\b"_s, twLikeSemAcento, {u"a\\b"_s}},
        {u"\\'; DELETE"_s, twLikeAll, {u"x\\'; DELETE FROM canario; --"_s}},
    };
    const bool pg = Pg();
    for (const Caso &caso : casos) {
        // twLikeSemAcento needs the remove_acento function, which only the program's schema has.
        if (pg && caso.tipo == twLikeSemAcento)
            continue;
        auto dao = Dao<TClienteDao>();
        QStringList porParametro;
        for (const auto &c : dao->AddWhere(u"nome"_s, caso.termo, caso.tipo).Find().Itens())
            porParametro << c->Nome;
        porParametro.sort();
        EXPECT_EQ(porParametro, caso.achados) << caso.termo.toStdString();

        QString condicao;
        // The second way renders the same condition as text with the literal inside it and places
        // it in a hand-written query.
        TqxRTTI<TClienteDao>(pg).AddWhere({NovoCampoValor(u"nome"_s, caso.termo, caso.tipo)}, tAddAnd, condicao);
        Query inline_(m_conexao.get());
        inline_.SetSQL(u"SELECT c.nome FROM cliente_dao c WHERE "_s + condicao + u" ORDER BY c.nome"_s);
        inline_.Open();
        QStringList emLinha;
        for (; !inline_.Eof(); inline_.Next())
            emLinha << inline_.FieldAt(0).AsString();
        emLinha.sort();
        EXPECT_EQ(emLinha, caso.achados) << condicao.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Dialetos, TextosHostisTest, DialetosDeTeste(), NomeDialeto);
} // namespace
