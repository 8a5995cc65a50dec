#include "db/AnaliseSql.h"

#include "TestSupport.h"

using namespace Qt::StringLiterals;

namespace {
struct CasoSql
{
    const char *nome;
    bool mysql;
    QString sql;
    QStringList nomes;
    QString executavel;
};

class AnaliseSqlTest : public ::testing::TestWithParam<CasoSql> {};

TEST_P(AnaliseSqlTest, AchaSoOsParametros)
{
    const CasoSql &c = GetParam();
    const AnaliseSql analise(c.sql, c.mysql);
    EXPECT_EQ(analise.Nomes(), c.nomes);
    EXPECT_EQ(analise.TextoExecutavel(), c.executavel);
}

INSTANTIATE_TEST_SUITE_P(Casos, AnaliseSqlTest, ::testing::Values(
    CasoSql{"simples", false, u"select * from t where a=:a and b = :B_2"_s, {u"a"_s, u"B_2"_s},
            u"select * from t where a=$1 and b = $2"_s},
    CasoSql{"repetido_sem_caso_pg", false, u"where a = :x or b = :X"_s, {u"x"_s}, u"where a = $1 or b = $1"_s},
    CasoSql{"repetido_mysql", true, u"where a = :x or b = :X"_s, {u"x"_s}, u"where a = ? or b = ?"_s},
    CasoSql{"cast", false, u"select :v::text, x::int from t"_s, {u"v"_s}, u"select $1::text, x::int from t"_s},
    CasoSql{"literal_com_dois_pontos", false, u"select 'hora 10:30 :nao', ':b''s :c' , :d"_s, {u"d"_s},
            u"select 'hora 10:30 :nao', ':b''s :c' , $1"_s},
    CasoSql{"identificador_entre_aspas", false, u"select \"a:b\" from t where c = :c"_s, {u"c"_s},
            u"select \"a:b\" from t where c = $1"_s},
    CasoSql{"comentarios", false, u"select 1 -- :linha\n/* :bloco */ where a = :a"_s, {u"a"_s},
            u"select 1  \n  where a = $1"_s},
    CasoSql{"comentario_aninhado_pg", false, u"select 1 /* a /* :b */ :c */ where a = :a"_s, {u"a"_s},
            u"select 1   where a = $1"_s},
    CasoSql{"comentario_nao_aninha_mysql", true, u"select 1 /* a /* :b */ where a = :a"_s, {u"a"_s},
            u"select 1   where a = ?"_s},
    CasoSql{"dolar", false, u"do $f$ begin raise notice ':x'; end $f$; select :y"_s, {u"y"_s},
            u"do $f$ begin raise notice ':x'; end $f$; select $1"_s},
    CasoSql{"escape_pg", false, u"select E'a\\' :n', :m"_s, {u"m"_s}, u"select E'a'' :n', $1"_s},
    CasoSql{"barra_pg_padrao", false, u"select 'c:\\', :m"_s, {u"m"_s}, u"select 'c:\\', $1"_s},
    CasoSql{"barra_mysql", true, u"select 'a\\' :n', :m"_s, {u"m"_s}, u"select 'a'' :n', ?"_s},
    CasoSql{"barra_dupla_mysql", true, u"select 'a\\\\', \"b\\\":\", :m"_s, {u"m"_s}, u"select 'a\\\\', \"b\"\":\", ?"_s},
    CasoSql{"crase_e_sustenido_mysql", true, u"select `a:b` # :c\nfrom t where d=:d"_s, {u"d"_s},
            u"select `a:b`  \nfrom t where d=?"_s},
    CasoSql{"menos_menos_mysql", true, u"select 1--:a\n"_s, {u"a"_s}, u"select 1--?\n"_s},
    CasoSql{"dica_mysql_fica", true, u"select /*+ :x */ 1"_s, {}, u"select /*+ :x */ 1"_s},
    CasoSql{"atribuicao_e_digito", true, u"set @a := 1; select '1', :9, a[1:2]"_s, {}, u"set @a := 1; select '1', :9, a[1:2]"_s},
    CasoSql{"aspas_nao_fechadas", false, u"select ':a"_s, {}, u"select ':a"_s}),
    [](const auto &info) { return std::string(info.param.nome); });
} // namespace
