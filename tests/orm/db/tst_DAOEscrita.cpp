/*
 * Writes rows through the data-access object and checks with plain SQL what the database then
 * holds. TesteDao rebuilds the tables before each test, so keys start at 1 and row counts can be
 * exact. Seed rows go in through Banco(), while the object and Valor share the fixture's
 * connection. Each test runs per dialect, and Pg() picks the expectation where the two differ,
 * mostly because only the MySQL table has empresa_id.
 */
#include "TestSupport.h"
#include "tst_DAOEntidades.h"

#include "qxValorTexto.h"

#include <QDateTime>

namespace {
class TqxDAOEscrita : public TesteDao
{
protected:
    // Counts the rows of a table that meet a raw SQL condition; the default 1=1 counts them all.
    int Linhas(const QString &tabela, const QString &onde = u"1=1"_s)
    {
        return Valor(u"SELECT count(*) FROM "_s + tabela + u" WHERE "_s + onde).toInt();
    }
};

// InsertOrUpdate decides by the key: with Codigo still 0 it inserts and fills in the entity from
// the stored row, and with the key it then holds it updates that row.
TEST_P(TqxDAOEscrita, NovaGanhaChaveEDefaultsEExistenteEAlterada)
{
    // Takes key 1, so the new entity must get 2 and a stray write to the wrong row would show.
    Executa(u"INSERT INTO cliente_dao (nome) VALUES ('Já existia')"_s);
    TClienteDao novo;
    novo.Nome = u"Gil"_s;
    novo.Codcidade = 2;
    novo.Limite = Currency::FromDouble(10.5);
    novo.Ativo = true;
    Dao<TClienteDao>()->InsertOrUpdate(novo);
    EXPECT_EQ(novo.Codigo, 2);
    EXPECT_EQ(novo.Situacao, u"A"_s) << "the server's default is read back";
    EXPECT_EQ(novo.NomeCidade, u"Santos"_s) << "the joined column is read back";
    EXPECT_FALSE(novo.Nascimento.HasValue());
    EXPECT_EQ(Valor(u"SELECT nome FROM cliente_dao WHERE codigo = 2"_s), u"Gil"_s);
    // Valor gives an empty text for NULL and for no row alike; the check on nome above already
    // proves that the row exists.
    EXPECT_TRUE(Valor(u"SELECT nascimento FROM cliente_dao WHERE codigo = 2"_s).isEmpty());

    // A quote, a backslash and accented letters must come back unchanged.
    novo.Nome = u"Gil O'Neil \\ ção"_s;
    novo.Codcidade = 0;   // a foreign key of 0 is stored as NULL
    novo.Nascimento = NullableDate(TDateTime::Encode(1990, 5, 17));
    Dao<TClienteDao>()->InsertOrUpdate(novo);
    EXPECT_EQ(novo.Codigo, 2);
    EXPECT_TRUE(novo.NomeCidade.isEmpty());
    // Still two rows: the second call altered row 2 and did not insert a third.
    EXPECT_EQ(Linhas(u"cliente_dao"_s), 2);
    EXPECT_EQ(Valor(u"SELECT nome FROM cliente_dao WHERE codigo = 2"_s), u"Gil O'Neil \\ ção"_s);
    EXPECT_EQ(Linhas(u"cliente_dao"_s, u"codigo = 2 AND codcidade IS NULL AND nascimento = '1990-05-17'"_s), 1);
}

// A new row whose key was set by hand: PostgreSQL keeps the 50 and must move its sequence past it,
// while MySQL ignores the 50. The 3 is the company, which has no column on PostgreSQL.
TEST_P(TqxDAOEscrita, ChaveDadaAMaoNaoDeixaASequenciaParaTras)
{
    TClienteDao manual;
    manual.Codigo = 50;
    manual.Nome = u"Manual"_s;
    Dao<TClienteDao>()->InsertOrUpdate(manual, 3);
    TClienteDao seguinte;
    seguinte.Nome = u"Seguinte"_s;
    Dao<TClienteDao>()->InsertOrUpdate(seguinte, 3);
    if (Pg()) {
        // Before: the row went in with 50 and the sequence stayed at 1, so a later key collided.
        EXPECT_EQ(manual.Codigo, 50);
        EXPECT_EQ(Linhas(u"cliente_dao"_s, u"codigo = 50 AND nome = 'Manual'"_s), 1);
        EXPECT_GT(seguinte.Codigo, 50);
    } else {
        // MySQL leaves a new row's key to the server and stores the company given.
        EXPECT_GT(manual.Codigo, 0);
        EXPECT_EQ(manual.Empresa_id, 3);
        EXPECT_EQ(Linhas(u"cliente_dao"_s, u"empresa_id = 3"_s), 2);
        EXPECT_GT(seguinte.Codigo, manual.Codigo);
    }
    EXPECT_EQ(Linhas(u"cliente_dao"_s), 2);
}

// Update and Delete take either lists of field values, an entity, or one field with its value. The
// counts after each step show which rows were touched.
TEST_P(TqxDAOEscrita, AlteraEApagaPorCondicoesEPorChave)
{
    Executa(u"INSERT INTO cliente_dao (nome, codcidade, limite) VALUES ('Ana', 1, 1), ('Bia', 2, 2), "
            "('Cid', 2, 3), ('Duda', 1, 4)"_s);
    auto dao = Dao<TClienteDao>();
    // City 2 matches Bia and Cid, so two rows change; the quote in the text must survive.
    dao->Update({NovoCampoValor(u"limite"_s, 9.5, twIgual), NovoCampoValor(u"obs"_s, u"it's"_s, twIgual)},
                {NovoCampoValor(u"codcidade"_s, 2, twIgual)});
    EXPECT_EQ(Linhas(u"cliente_dao"_s, u"limite = 9.5 AND obs = 'it''s'"_s), 2);
    // No row has key 999, so nothing may change: the one row with limite 1 is still Ana's.
    dao->Update({NovoCampoValor(u"limite"_s, 1.0, twIgual)}, {NovoCampoValor(u"codigo"_s, 999, twIgual)});
    EXPECT_EQ(Linhas(u"cliente_dao"_s, u"limite = 1"_s), 1);

    auto ana = dao->AddWhere(u"nome"_s, u"Ana"_s, twIgual).Find().First();
    ana->Nome = u"Ana Maria"_s;
    ana->Limite = Currency::FromInt(7);
    // Only the listed field is written. The entity already holds limite 7, yet the row keeps 1
    // until the whole entity is saved below.
    dao->Update(QStringList{u"nome"_s}, *ana);
    EXPECT_EQ(Linhas(u"cliente_dao"_s, u"nome = 'Ana Maria' AND limite = 1"_s), 1);
    dao->Update(*ana);
    EXPECT_EQ(Linhas(u"cliente_dao"_s, u"nome = 'Ana Maria' AND limite = 7"_s), 1);

    dao->Delete({NovoCampoValor(u"nome"_s, u"Bia"_s, twIgual)});
    EXPECT_EQ(Linhas(u"cliente_dao"_s), 3);
    // Bia is already gone, so city 1 takes Ana and Duda and leaves Cid alone.
    dao->Delete(u"codcidade"_s, 1);
    EXPECT_EQ(Linhas(u"cliente_dao"_s), 1);
    EXPECT_EQ(Valor(u"SELECT nome FROM cliente_dao"_s), u"Cid"_s);
}

// The third argument of Delete is the company. On MySQL only 'A' belongs to company 5, so two rows
// stay; PostgreSQL has no such column and all three go.
TEST_P(TqxDAOEscrita, ApagarPorCampoRespeitaAEmpresaNoMySql)
{
    Executa(u"INSERT INTO cliente_dao (nome, codcidade) VALUES ('A', 1), ('B', 1), ('C', 1)"_s);
    if (!Pg())
        Executa(u"UPDATE cliente_dao SET empresa_id = CASE WHEN nome = 'A' THEN 5 ELSE 6 END"_s);
    Dao<TClienteDao>()->Delete(u"codcidade"_s, 1, 5);
    EXPECT_EQ(Linhas(u"cliente_dao"_s), Pg() ? 0 : 2);
}

// The literal form of a bulk insert (60,000 values and more) stores what the parameter form does.
TEST_P(TqxDAOEscrita, InsertEmLoteNosDoisLadosDoLimiteGravaOMesmo)
{
    // Builds rows that depend only on the index, so that equal idx on the two sides means equal
    // values whatever the size of the list.
    const auto lote = [](int lado, int quantidade) {
        TObjectList<TLoteDao> lista;
        for (int i = 0; i < quantidade; ++i) {
            auto l = std::make_unique<TLoteDao>();
            l->Lado = lado;
            l->Idx = i;
            // Texts that break careless escaping: quotes, backslashes, non-ASCII letters and LIKE
            // wildcards. The empty one, at index 1, is the one stored as NULL.
            const QString textos[] = {u"O'Brien \\n"_s, QString(), u"ação ÿ €"_s, u"\\'; drop"_s, u"%_"_s};
            l->Texto = textos[i % 5];
            l->Valor = Currency::FromRaw(qint64(i) * 1300 % 100000000);
            // Every seventh row has an unset date. The others stay valid because the day goes no
            // further than 28, which every month has.
            l->Quando = i % 7 == 0 ? TDateTime() : TDateTime::Encode(2024, 1 + i % 12, 1 + i % 28, i % 24, i % 60, 7);
            l->Flag = i % 3 == 0;
            lista.Add(std::move(l));
        }
        return lista;
    };
    // 6 columns: 10,000 rows are 60,000 values (literals), 9,999 rows 59,994 (parameters).
    auto literais = lote(1, 10000);
    auto parametros = lote(2, 9999);
    auto dao = Dao<TLoteDao>();
    dao->Insert(false, literais).Insert(false, parametros);
    // An empty list must be accepted and add no row; the counts below would show one.
    dao->Insert(false, *std::make_unique<TObjectList<TLoteDao>>());

    EXPECT_EQ(Linhas(u"lote_dao"_s, u"lado = 1"_s), 10000);
    EXPECT_EQ(Linhas(u"lote_dao"_s, u"lado = 2"_s), 9999);
    // The comparison has to treat two NULLs as equal. With a plain = such pairs would yield NULL
    // and drop out of the count, even though both sides stored the same.
    const QString iguais = u"SELECT count(*) FROM lote_dao a JOIN lote_dao b ON b.idx = a.idx AND b.lado = 2 "
                           "WHERE a.lado = 1 AND "_s
                           + (Pg() ? u"a.texto IS NOT DISTINCT FROM b.texto AND a.quando IS NOT DISTINCT FROM b.quando "
                                     "AND a.flag IS NOT DISTINCT FROM b.flag AND a.valor = b.valor"_s
                                   : u"a.texto <=> b.texto AND a.quando <=> b.quando AND a.flag <=> b.flag "
                                     "AND a.valor = b.valor"_s);
    // 9,999 and not 10,000, since the literal row with idx 9999 has no partner on the other side.
    EXPECT_EQ(Valor(iguais).toInt(), 9999);
    // One text in five is empty: 10,000 / 5 = 2,000. Flags are true for idx 0, 3, ... 9999, which
    // is 3,334 rows, leaving 6,666 false ones.
    EXPECT_EQ(Linhas(u"lote_dao"_s, u"lado = 1 AND texto IS NULL"_s), 2000) << "empty VazioNull texts are NULL";
    EXPECT_EQ(Linhas(u"lote_dao"_s, u"lado = 1 AND flag IS NULL"_s), 6666) << "false BooleanFalseNull flags are NULL";

    auto lidos = Dao<TLoteDao>();
    // Row 3 carries the text with the backslash and quote, and the date 2024-04-04 03:03:07, so
    // one row checks escaping, amount and time through the object's own reading.
    lidos->AddWhere(u"lado"_s, 1, twIgual).AddWhere(u"idx"_s, 3, twIgual).Find();
    ASSERT_EQ(lidos->Itens().Count(), 1);
    EXPECT_EQ(lidos->Itens()[0]->Texto, u"\\'; drop"_s);
    EXPECT_EQ(lidos->Itens()[0]->Valor, literais[3]->Valor);
    EXPECT_EQ(DataHoraSql(lidos->Itens()[0]->Quando), DataHoraSql(literais[3]->Quando));
}

// InsertSemPkERetorno leaves the key to the sequence and does not read the row back. MySQL refuses
// it with a message before anything is written.
TEST_P(TqxDAOEscrita, InsertSemPkNaoGravaAChaveESoNoPostgres)
{
    TClienteDao item;
    item.Codigo = 0;
    item.Nome = u"Sem chave"_s;
    if (!Pg()) {
        EXPECT_EQ(mensagemDe([&] { Dao<TClienteDao>()->InsertSemPkERetorno(item); }),
                  u"Função não suportada para Mysql"_s);
        EXPECT_EQ(Linhas(u"cliente_dao"_s), 0);
        return;
    }
    auto dao = Dao<TClienteDao>();
    dao->InsertSemPkERetorno(item);
    EXPECT_EQ(item.Codigo, 0) << "the entity is not read back";
    EXPECT_EQ(Linhas(u"cliente_dao"_s, u"codigo > 0 AND nome = 'Sem chave' AND situacao = 'A'"_s), 1);

    // The entity never learned its key, so it is fetched by SQL. With a key that exists the same
    // method updates the row, and the count stays at 1.
    item.Codigo = Valor(u"SELECT codigo FROM cliente_dao"_s).toInt();
    item.Nome = u"Editado"_s;
    dao->InsertSemPkERetorno(item);
    EXPECT_EQ(Linhas(u"cliente_dao"_s), 1);
    EXPECT_EQ(Valor(u"SELECT nome FROM cliente_dao"_s), u"Editado"_s);
}

// FindUpdate pages through the rows changed since DataInicio, 300 to a page. The 301 new rows are
// the smallest set that needs a second page.
TEST_P(TqxDAOEscrita, FindUpdateDevolveTodasAsPaginasDoConjunto)
{
    Executa(u"INSERT INTO cliente_dao (nome, updated_at) VALUES ('velho 1', '2024-01-01 00:00:00'), "
            "('velho 2', '2024-02-01 00:00:00')"_s);
    QStringList linhas;
    // Days run from 01 to 28 and are padded to two digits, so the newest change is 2024-03-28.
    for (int i = 0; i < 301; ++i)
        linhas << u"('novo %1', '2024-03-%2 10:00:00')"_s.arg(i).arg(1 + i % 28, 2, 10, QChar(u'0'));
    Executa(u"INSERT INTO cliente_dao (nome, updated_at) VALUES "_s + linhas.join(u", "_s));

    TAtualizacaoApp<TClienteDao> att;
    // Lies after both old rows and before the new ones, so the old ones must not be counted.
    att.DataInicio = TDateTime::Encode(2024, 2, 15);
    att.Pagina = 1;
    auto dao = Dao<TClienteDao>();
    dao->FindUpdate(att);
    EXPECT_EQ(att.QtdRegistros, 301);
    EXPECT_EQ(att.QtdPagina, 2);
    ASSERT_TRUE(att.Dados);
    EXPECT_EQ(att.Dados->Count(), 300);
    EXPECT_EQ(DataHoraSql(att.MaxDate), u"2024-03-28 10:00:00"_s);
    // DataInicio must stay as given, since the next page is cut from the same set; the newest
    // change is reported in MaxDate instead.
    EXPECT_EQ(DataHoraSql(att.DataInicio), u"2024-02-15 00:00:00"_s);

    // Before: page 1 moved DataInicio to the newest change and page 2 came back empty.
    att.Pagina = 2;
    dao->FindUpdate(att);
    ASSERT_EQ(att.Dados->Count(), 1);
    EXPECT_TRUE(att.Dados->operator[](0)->Nome.startsWith(u"novo"_s));
    EXPECT_EQ(att.QtdRegistros, 301);
    EXPECT_EQ(att.QtdPagina, 2);

    // With no start date the old rows count too: 301 + 2 = 303, still two pages.
    TAtualizacaoApp<TClienteDao> tudo;
    tudo.Pagina = 1;
    dao->FindUpdate(tudo);
    EXPECT_EQ(tudo.QtdRegistros, 303);
    EXPECT_EQ(tudo.QtdPagina, 2);
}

TEST_P(TqxDAOEscrita, UltimaAtualizacaoEFiltroPorData)
{
    auto dao = Dao<TClienteDao>();
    // With no rows the answer is the zero date of TDateTime, not an empty text.
    EXPECT_EQ(dao->UltimoUpdateData(5), u"1899-12-30 00:00:00"_s);
    Executa(u"INSERT INTO cliente_dao (nome, updated_at) VALUES ('a', '2024-05-06 07:08:09'), "
            "('b', '2023-01-01 00:00:00'), ('c', '2025-01-01 00:00:00')"_s);
    // Row 'c', the newest, goes to another company, so on MySQL it must not be the answer for
    // company 5.
    if (!Pg())
        Executa(u"UPDATE cliente_dao SET empresa_id = CASE WHEN nome = 'c' THEN 6 ELSE 5 END"_s);
    // On MySQL the newest of the company; on PostgreSQL (a database per company) of the table.
    const QString esperado = Pg() ? u"2025-01-01 00:00:00"_s : u"2024-05-06 07:08:09"_s;
    EXPECT_EQ(dao->UltimoUpdateData(5), esperado);
    EXPECT_EQ(DescompactarTexto(dao->UltimoUpdate(5)), esperado);
    // Without 'c' the newest row is 'a' on both databases, so a single expectation serves.
    Executa(u"DELETE FROM cliente_dao WHERE nome = 'c'"_s);
    // TClienteDao maps no cnpjemitente: the condition vanishes.
    EXPECT_EQ(DescompactarTexto(dao->UltimoUpdateCl(u"11222333000181"_s)), u"2024-05-06 07:08:09"_s);

    EXPECT_EQ(dao->AddWhereUpdateAt(u"todos"_s).AddWhereUpdateAt(u"  "_s).Count(), 2);
    // Only 'a', changed in May 2024, is later than the given date; 'b' is from 2023.
    EXPECT_EQ(dao->AddWhereUpdateAt(u"2024-01-01 00:00:00"_s).Find().Itens().Count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Dialetos, TqxDAOEscrita, DialetosDeTeste(), NomeDialeto);
} // namespace
