/*
 * Opens queries with known rows, runs them through DataSetToEntityList and checks the entities
 * that land in the list, on each dialect under test. One case maps a hundred columns onto a
 * macro-built entity, one reads a result that shares no column with its entity, and one meets a
 * value that cannot be converted. The query has to be open before the mapper gets it.
 */
#include "TestSupport.h"
#include "tst_DAOEntidades.h"

#include "qxRTTILinhas.h"

namespace {
// 100 columns: the map of properties to fields grows past its first 64 entries.
#define QX_LARGA_10(P, d) \
    P(C##d##0, Integer, Campo(u"c" #d "0"_s, u"c" #d "0"_s)) P(C##d##1, Integer, Campo(u"c" #d "1"_s, u"c" #d "1"_s)) \
    P(C##d##2, Integer, Campo(u"c" #d "2"_s, u"c" #d "2"_s)) P(C##d##3, Integer, Campo(u"c" #d "3"_s, u"c" #d "3"_s)) \
    P(C##d##4, Integer, Campo(u"c" #d "4"_s, u"c" #d "4"_s)) P(C##d##5, Integer, Campo(u"c" #d "5"_s, u"c" #d "5"_s)) \
    P(C##d##6, Integer, Campo(u"c" #d "6"_s, u"c" #d "6"_s)) P(C##d##7, Integer, Campo(u"c" #d "7"_s, u"c" #d "7"_s)) \
    P(C##d##8, Integer, Campo(u"c" #d "8"_s, u"c" #d "8"_s)) P(C##d##9, Integer, Campo(u"c" #d "9"_s, u"c" #d "9"_s))
#define QX_PROPS_TLarga(P) \
    QX_LARGA_10(P, 0) QX_LARGA_10(P, 1) QX_LARGA_10(P, 2) QX_LARGA_10(P, 3) QX_LARGA_10(P, 4) \
    QX_LARGA_10(P, 5) QX_LARGA_10(P, 6) QX_LARGA_10(P, 7) QX_LARGA_10(P, 8) QX_LARGA_10(P, 9)

class TLarga : public TqxEntidade
{
    QX_PROPRIEDADES(TLarga, QX_PROPS_TLarga)
};
QX_DESCRITOR(TLarga, "DTO.Larga", QX_PROPS_TLarga, Tabela(u"larga"_s, u"larga"_s))

class TqxRTTILinhasBanco : public TesteDao
{
};

TEST_P(TqxRTTILinhasBanco, CemColunasTodasMapeadas)
{
    QStringList colunas, valores;
    for (int i = 0; i < 100; ++i) {
        // The number is padded to two digits to match the field names: i = 7 gives 21 AS c07.
        colunas << u"%1 AS c%2"_s.arg(i * 3).arg(i, 2, 10, QChar(u'0'));
        valores << QString::number(i);
    }
    Query q(m_conexao.get());
    // UNION ALL keeps the two identical rows; plain UNION would merge them into one.
    q.SetSQL(u"SELECT "_s + colunas.join(u", "_s) + u" UNION ALL SELECT "_s + colunas.join(u", "_s));
    q.Open();
    TObjectList<TLarga> lista;
    // An entity already in the list does not add to the result: two rows still give a count of 2.
    lista.Add(std::make_unique<TLarga>());
    TqxRTTILinhas(TLarga::ClasseEstatica(), Pg()).DataSetToEntityList(q, lista);
    ASSERT_EQ(lista.Count(), 2);
    EXPECT_EQ(lista[1]->C00, 0);
    // 63 * 3 and 64 * 3: the fields on either side of the 64-entry mark.
    EXPECT_EQ(lista[1]->C63, 189);
    EXPECT_EQ(lista[1]->C64, 192);
    EXPECT_EQ(lista[1]->C99, 297);
}

TEST_P(TqxRTTILinhasBanco, SemColunasDaEntidadeUmaEmBrancoPorLinha)
{
    Query q(m_conexao.get());
    q.SetSQL(u"SELECT 1 AS outra UNION ALL SELECT 2 UNION ALL SELECT 3"_s);
    q.Open();
    TObjectList<TClienteDao> lista;
    TqxRTTILinhas(TClienteDao::ClasseEstatica(), Pg()).DataSetToEntityList(q, lista);
    ASSERT_EQ(lista.Count(), 3);
    EXPECT_EQ(lista[2]->Codigo, 0);
    EXPECT_TRUE(lista[2]->Nome.isEmpty());
}

TEST_P(TqxRTTILinhasBanco, ValorQueNaoCabeParaNaLinhaEGuardaAsAnteriores)
{
    Query q(m_conexao.get());
    q.SetSQL(u"SELECT 'Ana' AS nome, '1.5' AS limite UNION ALL SELECT 'Bia', 'abc' UNION ALL SELECT 'Cid', '3'"_s);
    q.Open();
    TObjectList<TClienteDao> lista;
    EXPECT_FALSE(mensagemDe([&] {
        TqxRTTILinhas(TClienteDao::ClasseEstatica(), Pg()).DataSetToEntityList(q, lista);
    }).isEmpty());
    // Ana alone is kept: 'abc' fails as a limit, the half-read Bia is not left in the list, and
    // Cid never enters it.
    ASSERT_EQ(lista.Count(), 1);
    EXPECT_EQ(lista[0]->Nome, u"Ana"_s);
    EXPECT_EQ(lista[0]->Limite, Currency::FromDouble(1.5));
}

INSTANTIATE_TEST_SUITE_P(Dialetos, TqxRTTILinhasBanco, DialetosDeTeste(), NomeDialeto);
} // namespace
