/*
 * Stores a fixed set of texts full of quotes, backslashes and LIKE wildcards in a real table, then
 * searches them with the where clause the filter edit builds. The rows go in through the fixture's
 * connection, while the searches run on the program's own. Each typed value is tried with both
 * filters, and the rows returned are compared with those expected.
 */
#include "BancoTeste.h"
#include "ConexaoTeste.h"
#include "TestSupport.h"

#include "uEditFiltroC.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

class FiltroContemBancoTest : public TesteComBanco {};

// What "Contém" and "Não Contém" find on each server: the typed text as it stands, never as
// wildcards or SQL.
TEST_P(FiltroContemBancoTest, CuringasDoTextoNaoSaoCuringas)
{
    const bool mysql = GetParam() == Dialeto::MySQL;
    Banco().Executa(u"create table filtro_contem (texto varchar(40))"_s);
    // Near misses are included on purpose: were "%" a wildcard, "10%" would also find "100" and
    // "10"; were "_" one, "1_0" would also find "100" and "120".
    const QStringList textos{u"10%"_s, u"100"_s, u"10"_s, u"1_0"_s, u"120"_s, u"a!b"_s, u"ab"_s,
                             u"a\\b"_s, u"a\\%b"_s, u"O'Brien"_s, u"x' or '1'='1"_s};
    for (const QString &t : textos) {
        QSqlQuery q(Banco().Conexao());
        q.prepare(u"insert into filtro_contem (texto) values (?)"_s);
        // Bound, not spliced into the SQL, so quotes and backslashes need no escaping here.
        q.addBindValue(t);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // The program's own session: on MariaDB it takes out a NO_BACKSLASH_ESCAPES that another test
    // may have left in the server's mode while this one connected.
    const std::unique_ptr<Connection> conexao = ConexaoDeTeste(Banco());
    const struct
    {
        QString valor;
        // Rows "Contém" must return; "BRIEN" finding "O'Brien" requires case to be ignored.
        QStringList acha;
    } casos[] = {
        {u"10%"_s, {u"10%"_s}},
        {u"1_0"_s, {u"1_0"_s}},
        {u"%"_s, {u"10%"_s, u"a\\%b"_s}},
        {u"_"_s, {u"1_0"_s}},
        {u"!"_s, {u"a!b"_s}},
        {u"a!b"_s, {u"a!b"_s}},
        {u"\\"_s, {u"a\\b"_s, u"a\\%b"_s}},
        {u"\\%"_s, {u"a\\%b"_s}},
        {u"'"_s, {u"O'Brien"_s, u"x' or '1'='1"_s}},
        {u"' or '1'='1"_s, {u"x' or '1'='1"_s}},
        {u"BRIEN"_s, {u"O'Brien"_s}},
    };
    for (const auto &caso : casos) {
        for (const QString &filtro : {u"Contém"_s, u"Não Contém"_s}) {
            TEditFiltroC edit;
            edit.SetCampo(u"texto"_s);
            edit.SetFiltro(filtro);
            edit.setText(caso.valor);
            const QString sql = u"select texto from filtro_contem where "_s + edit.FormulaWhare(mysql);
            QSqlQuery q(conexao->Handle());
            ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
            QStringList achados;
            while (q.next())
                achados << q.value(0).toString();
            QStringList esperados = caso.acha;
            // "Não Contém" must return the complement: "_" matches one of the 11 rows, so 10
            // remain.
            if (filtro != u"Contém"_s) {
                esperados = textos;
                for (const QString &t : caso.acha)
                    esperados.removeAll(t);
            }
            // The select has no "order by", so both lists are sorted before comparing.
            achados.sort();
            esperados.sort();
            EXPECT_EQ(achados, esperados) << sql.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Dialetos, FiltroContemBancoTest, DialetosDeTeste(), NomeDialeto);

} // namespace
