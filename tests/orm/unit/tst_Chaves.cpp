/*
 * Tests how TqxRTTIChaves finds and fills the key properties of an entity and copies values
 * between entities. An instance is built from a class's static metadata and a flag. With true the
 * PKPg methods work, and with false PKPgParaGerar answers false and SetPKPgNaEntidade stores
 * nothing. The company and auto-increment methods are tried with false. TNotaChave has a composite
 * key that starts with the company column, and TOutraChave repeats some of its names with one type
 * changed, to try the matching rules of CopyObject.
 */
#include "TestSupport.h"
#include "tst_SQLEntidades.h"

#include "qxCampoBanco.h"
#include "qxRTTIChaves.h"

namespace {
// A key the company column is part of, and a second class that shares some names.
#define QX_PROPS_TNotaChave(P) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), PKPg{}) \
    P(Numero, Int64, Campo(u"numero"_s, u"numero"_s, u"n"_s), PKPg{}, AutoIncMy{}) \
    P(Serie, String, Campo(u"serie"_s, u"serie"_s), PKPg{}) \
    P(Obs, NullableString, Campo(u"obs"_s, u"obs"_s)) \
    P(Itens, Lista(TItemSql), Campo(u"itens"_s, u"itens"_s))

class TNotaChave : public TqxEntidade
{
    QX_PROPRIEDADES(TNotaChave, QX_PROPS_TNotaChave)
};
QX_DESCRITOR(TNotaChave, "DTO.NotaChave", QX_PROPS_TNotaChave, Tabela(u"nota"_s, u"nota"_s, u"n"_s))

#define QX_PROPS_TOutraChave(P) \
    P(Numero, Int64, Campo(u"numero"_s, u"numero"_s)) \
    P(Serie, Integer, Campo(u"serie"_s, u"serie"_s)) \
    P(Obs, NullableString, Campo(u"obs"_s, u"obs"_s))

class TOutraChave : public TqxEntidade
{
    QX_PROPRIEDADES(TOutraChave, QX_PROPS_TOutraChave)
};
QX_DESCRITOR(TOutraChave, "DTO.OutraChave", QX_PROPS_TOutraChave)

TEST(TqxRTTIChaves, ChaveAGerarSoComChaveInteiraZeroNoPostgres)
{
    const TqxRTTIChaves pg(TPedidoSql::ClasseEstatica(), true);
    TPedidoSql pedido;
    // Both outputs start with junk, so the empty checks below show that a refused call clears them
    // instead of leaving old text behind.
    QString tabela = u"lixo"_s, coluna = u"lixo"_s;
    pedido.Codpedido = 5;
    EXPECT_FALSE(pg.PKPgParaGerar(pedido, tabela, coluna));
    EXPECT_TRUE(tabela.isEmpty());
    EXPECT_TRUE(coluna.isEmpty());
    // Zero counts as a key not given yet. The 5 above counted as one already there, so nothing had
    // to be generated.
    pedido.Codpedido = 0;
    EXPECT_TRUE(pg.PKPgParaGerar(pedido, tabela, coluna));
    EXPECT_EQ(tabela, u"pedido"_s);
    EXPECT_EQ(coluna, u"codpedido"_s);
    EXPECT_FALSE(TqxRTTIChaves(TPedidoSql::ClasseEstatica(), false).PKPgParaGerar(pedido, tabela, coluna));

    pg.SetPKPg(pedido, 42);
    EXPECT_EQ(pedido.Codpedido, 42);
    // The first integer key is the company column here: that one is generated and set.
    TNotaChave nota;
    const TqxRTTIChaves pgNota(TNotaChave::ClasseEstatica(), true);
    EXPECT_TRUE(pgNota.PKPgParaGerar(nota, tabela, coluna));
    EXPECT_EQ(coluna, u"empresa_id"_s);
    pgNota.SetPKPg(nota, 7);
    EXPECT_EQ(nota.Empresa_id, 7);
    // Numero is an integer key too, but only the first one in declaration order receives the
    // generated value.
    EXPECT_EQ(nota.Numero, 0);
}

TEST(TqxRTTIChaves, ChaveDaLinhaSemEmpresaIdNemNulos)
{
    const TqxRTTIChaves pg(TNotaChave::ClasseEstatica(), true);
    // The row offers 9 for the company, 123 for the number and a null series. Only 123 may arrive:
    // the company keeps its 1, although its column name is in capitals here, and the null does not
    // erase "A".
    TqxLinhaEdicao linha({TqxCampoBanco(u"EMPRESA_ID"_s, FieldType::Integer, TVariant(qint32(9))),
                          TqxCampoBanco(u"numero"_s, FieldType::Largeint, TVariant(qint64(123))),
                          TqxCampoBanco(u"serie"_s, FieldType::String, TVariant::Null())},
                         false);
    TNotaChave nota;
    nota.Empresa_id = 1;
    nota.Serie = u"A"_s;
    pg.SetPKPgNaEntidade(linha, nota);
    EXPECT_EQ(nota.Empresa_id, 1);
    EXPECT_EQ(nota.Numero, 123);
    EXPECT_EQ(nota.Serie, u"A"_s);

    TNotaChave intacta;
    // The same row stores nothing when the flag is false, not even the number that was accepted
    // above.
    TqxRTTIChaves(TNotaChave::ClasseEstatica(), false).SetPKPgNaEntidade(linha, intacta);
    EXPECT_EQ(intacta.Numero, 0);
}

TEST(TqxRTTIChaves, EmpresaEAutoIncrementoDoMySql)
{
    const TqxRTTIChaves my(TNotaChave::ClasseEstatica(), false);
    TNotaChave nota;
    my.SetEmpresaID(4, nota);
    EXPECT_EQ(nota.Empresa_id, 4);
    // The getter reads Numero, the property marked AutoIncMy, and not Empresa_id, which already
    // holds 4 at this point.
    EXPECT_EQ(my.GetAutoIncMy(nota), 0);
    my.SetAutoIncMY(77, nota);
    EXPECT_EQ(nota.Numero, 77);
    EXPECT_EQ(my.GetAutoIncMy(nota), 77);

    // On this class both setters leave Pedido at 0 and raise no error, and the getter answers 0.
    TItemSql semEmpresa;
    const TqxRTTIChaves item(TItemSql::ClasseEstatica(), false);
    item.SetEmpresaID(4, semEmpresa);
    item.SetAutoIncMY(5, semEmpresa);
    EXPECT_EQ(item.GetAutoIncMy(semEmpresa), 0);
    EXPECT_EQ(semEmpresa.Pedido, 0);
}

TEST(TqxRTTIChaves, CopiaValoresEDeixaObjetosDoDestino)
{
    TNotaChave origem;
    origem.Empresa_id = 2;
    origem.Numero = 99;
    origem.Serie = u"B"_s;
    origem.Obs = NullableString(u"obs"_s);
    // The source list holds an item, so a null list in the target can only mean that it was not
    // copied.
    origem.Itens = std::make_unique<TObjectList<TItemSql>>();
    origem.Itens->Add(std::make_unique<TItemSql>());

    TNotaChave destino;
    TqxRTTIChaves::CopyObject(origem, destino);
    EXPECT_EQ(destino.Empresa_id, 2);
    EXPECT_EQ(destino.Numero, 99);
    EXPECT_EQ(destino.Serie, u"B"_s);
    EXPECT_EQ(destino.Obs.Value(), u"obs"_s);
    EXPECT_FALSE(destino.Itens) << "object-valued properties are not copied";

    // Other class: same name and same type only (Serie is a number there).
    TOutraChave outra;
    // A start value other than zero tells a skipped property from one that was reset.
    outra.Serie = 3;
    TqxRTTIChaves::CopyObject(origem, outra);
    EXPECT_EQ(outra.Numero, 99);
    EXPECT_EQ(outra.Serie, 3);
    EXPECT_EQ(outra.Obs.Value(), u"obs"_s);
}
} // namespace
