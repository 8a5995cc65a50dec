/*
 * Exercises the mapping attributes, the class descriptors and the helper functions that move data
 * between entities, database fields and variants. Most tests pick a property of TEntidadeTeste by
 * name, hand it to a helper with a dialect flag (true for PostgreSQL) and check the returned name
 * or the changed member. Entities are created inside each test, while the descriptor is static and
 * shared. The null, blank and failed-conversion cases matter most, because the outcome differs by
 * property type and by source.
 */
#include "EntidadesTeste.h"
#include "TestSupport.h"
#include "qxRTTIHelper.h"

#include <gtest/gtest.h>

namespace {
// Matches the name exactly, case included, and throws on a miss so that a mistyped name fails with
// a message. It returns a reference to the descriptor's own object because the FindProperty tests
// compare addresses, which a copy would break.
const TqxPropriedade &PropDaEntidade(const QString &nome)
{
    for (const TqxPropriedade *p : TEntidadeTeste::ClasseEstatica().Propriedades()) {
        if (p->Name() == nome)
            return *p;
    }
    throw Exception(u"sem propriedade "_s + nome);
}
} // namespace

TEST(Atributos, CampoCopiaAliasPgQuandoAliasMyVazio)
{
    // The arguments are the PostgreSQL name, the MySQL name and then the two aliases in the same
    // order. The alias default goes one way: an empty MySQL alias takes the PostgreSQL one, but
    // not the reverse.
    const Campo soPg(u"a"_s, u"a"_s, u"e"_s, u""_s);
    EXPECT_EQ(soPg.AliasPg(), u"e"_s);
    EXPECT_EQ(soPg.AliasMy(), u"e"_s);
    const Campo soMy(u"a"_s, u""_s, u""_s, u"c"_s);
    EXPECT_EQ(soMy.AliasPg(), QString());
    EXPECT_EQ(soMy.AliasMy(), u"c"_s);
    EXPECT_EQ(soMy.NameMy(), QString()) << "an empty MySQL name is not defaulted";
}

TEST(Atributos, FormatFieldConstrutoresEMascara)
{
    const FormatField tamanho(15, 2);
    EXPECT_EQ(tamanho.MaxSize, 15);
    EXPECT_EQ(tamanho.Precision, 2);
    // The size includes the decimals: 15 - 2 gives 13 zeros before the point and 2 after it.
    EXPECT_EQ(tamanho.GetNumericMask(), u"0000000000000.00"_s);

    // The middle value has no effect on the limits, and a single value serves as both minimum and
    // maximum.
    const FormatField faixa = FormatField::Range({3, 7, 12});
    EXPECT_EQ(faixa.MinSize, 3);
    EXPECT_EQ(faixa.MaxSize, 12);
    const FormatField um = FormatField::Range({5});
    EXPECT_EQ(um.MinSize, 5);
    EXPECT_EQ(um.MaxSize, 5);

    const FormatField mascara(u"##.###"_s);
    EXPECT_EQ(mascara.Mask, u"##.###"_s);
    // One sum checks that the mask constructor leaves the three numeric fields at zero.
    EXPECT_EQ(mascara.MaxSize + mascara.MinSize + mascara.Precision, 0);

    // The point is written even with no decimals. For size 1 and precision 3 the integer part
    // would be 1 - 3 = -2 characters long, which must come out as none.
    EXPECT_EQ(FormatField(10, 0).GetNumericMask(), u"0000000000."_s);
    EXPECT_EQ(FormatField(1, 3).GetNumericMask(), u".000"_s) << "a negative run gives no characters";
}

TEST(Descritor, ListaPropriedadesNaOrdemEComTipos)
{
    const TqxClasse &c = TEntidadeTeste::ClasseEstatica();
    EXPECT_EQ(c.ClassName(), u"TEntidadeTeste"_s);
    EXPECT_EQ(c.QualifiedName(), u"DTO.EntidadeTeste.TEntidadeTeste"_s);
    // ASSERT stops the test here, because front() and back() on an empty list would be undefined.
    // The count has to be raised whenever TEntidadeTeste gains a property.
    ASSERT_EQ(c.Propriedades().size(), 30u);
    EXPECT_EQ(c.Propriedades().front()->Name(), u"Codigo"_s);
    EXPECT_EQ(c.Propriedades().back()->Name(), u"Duplicado"_s);
    ASSERT_NE(c.GetAttribute<Tabela>(), nullptr);
    EXPECT_EQ(c.GetAttribute<Tabela>()->NameMy(), u"entidades"_s);
    EXPECT_EQ(c.GetAttribute<RelacionamentoMy>(), nullptr);
    // Lookup by qualified name must yield the very same descriptor, not an equal copy.
    EXPECT_EQ(TqxClasse::Procura(u"DTO.EntidadeTeste.TEntidadeTeste"_s), &c);

    // The exact spelling matters because the type tests further down depend on what these names
    // contain. The wrapped types carry a System prefix that the plain TDate lacks.
    EXPECT_EQ(PropDaEntidade(u"NInteiro"_s).TypeName(), u"Nullable<System.Integer>"_s);
    EXPECT_EQ(PropDaEntidade(u"NData"_s).TypeName(), u"Nullable<System.TDate>"_s);
    EXPECT_EQ(PropDaEntidade(u"Vencimento"_s).TypeName(), u"TDate"_s);
    EXPECT_EQ(PropDaEntidade(u"Arquivo"_s).TypeName(), u"TBlob"_s);
    EXPECT_EQ(PropDaEntidade(u"Itens"_s).TypeName(), u"TObjectList<DTO.ItemTeste.TItemTeste>"_s);
    EXPECT_EQ(PropDaEntidade(u"Itens"_s).Kind(), TTipoKind::Class);
    EXPECT_EQ(PropDaEntidade(u"Ativo"_s).Kind(), TTipoKind::Enumeration);
}

TEST(Descritor, ClasseDerivadaListaPropriasAntesDasHerdadas)
{
    // Declared properties come before inherited ones, so Extra is at 0 and the base class's Codigo
    // at 1.
    const auto &props = TDerivadaTeste::ClasseEstatica().Propriedades();
    ASSERT_EQ(props.size(), 3u);
    EXPECT_EQ(props[0]->Name(), u"Extra"_s);
    EXPECT_EQ(props[1]->Name(), u"Codigo"_s);
    EXPECT_TRUE(TDerivadaTeste::ClasseEstatica().InheritsFrom(TItemTeste::ClasseEstatica()));

    TDerivadaTeste d;
    // A property declared by the base class must write to the correct member when it is given a
    // derived object.
    props[1]->SetValue(d, 7);
    EXPECT_EQ(d.Codigo, 7);
}

TEST(Descritor, AcessoTipadoEObjetosAninhados)
{
    TEntidadeTeste e;
    PropDaEntidade(u"Nome"_s).SetValue(e, u"Ana"_s);
    EXPECT_EQ(e.Nome, u"Ana"_s);
    EXPECT_EQ(PropDaEntidade(u"Nome"_s).Membro<QString>(e), u"Ana"_s);
    // Asking for a text member as an integer must raise an error, since reading its memory under
    // the wrong type would be undefined behaviour.
    EXPECT_FALSE(mensagemDe([&] { PropDaEntidade(u"Nome"_s).Membro<qint32>(e); }).isEmpty());

    EXPECT_EQ(PropDaEntidade(u"Principal"_s).Objeto(e), nullptr);
    e.Principal = std::make_unique<TItemTeste>();
    EXPECT_EQ(PropDaEntidade(u"Principal"_s).Objeto(e), e.Principal.get());

    e.Itens = std::make_unique<TObjectList<TItemTeste>>();
    // Lista gives an untyped view of the list the entity owns, not a copy, so an item added
    // through it shows up in e.Itens.
    TqxListaObjetos *lista = PropDaEntidade(u"Itens"_s).Lista(e);
    ASSERT_NE(lista, nullptr);
    // The list itself supplies the class to create, so code that fills it does not need to know
    // the item type.
    lista->AddObjeto(lista->ClasseItem().Criar());
    EXPECT_EQ(e.Itens->Count(), 1);
    // An object of another class is refused before it is stored, and the count stays at 1.
    EXPECT_FALSE(mensagemDe([&] { lista->AddObjeto(std::make_unique<TEntidadeTeste>()); }).isEmpty());
    EXPECT_EQ(e.Itens->Count(), 1);
}

TEST(Descritor, ConversaoQueFalhaNaoAlteraPropriedade)
{
    TEntidadeTeste e;
    // The value must be converted in full before it is assigned. Clearing the member first would
    // lose the 5 when "abc" fails, and the same holds for the Nullable below.
    e.Codigo = 5;
    mensagemDe<EVariantConversao>([&] { PropDaEntidade(u"Codigo"_s).SetValue(e, u"abc"_s); });
    EXPECT_EQ(e.Codigo, 5);
    e.NInteiro = 3;
    mensagemDe<EVariantConversao>([&] { PropDaEntidade(u"NInteiro"_s).SetValue(e, u"x"_s); });
    EXPECT_EQ(e.NInteiro, 3);
}

// ---- names ----

struct CasoNome
{
    // Used as the suffix of the generated test name, so it must be unique and made of letters,
    // digits and underscores, as GoogleTest requires.
    const char *nome;
    QString propriedade;
    bool pg;
    // Expected results in the order the test checks them. For Cnpj on PostgreSQL the qualified
    // name is cont.cnpj, the simple one cnpj, and the result and JSON names are both
    // contador_cnpj.
    QString selectItem, fieldQualificado, fieldSimples, resultName, jsonName;
};

class NomesTest : public ::testing::TestWithParam<CasoNome> {};

TEST_P(NomesTest, Gera)
{
    const CasoNome &c = GetParam();
    const TqxPropriedade &p = PropDaEntidade(c.propriedade);
    EXPECT_EQ(GetSelectItem(p, c.pg), c.selectItem);
    EXPECT_EQ(GetFieldName(p, c.pg, true), c.fieldQualificado);
    EXPECT_EQ(GetFieldName(p, c.pg, false), c.fieldSimples);
    EXPECT_EQ(GetResultName(p, c.pg), c.resultName);
    EXPECT_EQ(GetJsonName(p), c.jsonName);
}

// A property without a column attribute is lower-cased for SQL but keeps its case in JSON, as
// CodCidade shows. With an empty MySQL name the prefix and alias are still written around nothing;
// the dialect cases below show that Cnpj is not selected on MySQL.
INSTANTIATE_TEST_SUITE_P(Casos, NomesTest, ::testing::Values(
    CasoNome{"campo_minusculo_pg", u"Codigo"_s, true, u"codigo"_s, u"codigo"_s, u"codigo"_s, u"codigo"_s, u"codigo"_s},
    CasoNome{"sem_campo", u"CodCidade"_s, true, u"codcidade"_s, u"codcidade"_s, u"codcidade"_s, u"codcidade"_s, u"CodCidade"_s},
    CasoNome{"alias_tabela", u"Nome"_s, true, u"e.nome"_s, u"e.nome"_s, u"nome"_s, u"nome"_s, u"nome"_s},
    CasoNome{"alias_campo_pg", u"Cnpj"_s, true, u"cont.cnpj as contador_cnpj"_s, u"cont.cnpj"_s, u"cnpj"_s, u"contador_cnpj"_s, u"contador_cnpj"_s},
    CasoNome{"nome_my_vazio", u"Cnpj"_s, false, u"cont. as contador_cnpj"_s, u"cont."_s, QString(), u"contador_cnpj"_s, u"contador_cnpj"_s},
    CasoNome{"alias_campo_sem_campo", u"SemCampo"_s, true, u"semcampo"_s, u"semcampo"_s, u"semcampo"_s, u"semcampo"_s, u"SemCampo"_s},
    CasoNome{"json_aparado", u"JsonProprio"_s, true, u"json_col"_s, u"json_col"_s, u"json_col"_s, u"json_col"_s, u"MeuJson"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(Nomes, FindPropertyPorAliasOuNomePg)
{
    const TqxClasse &c = TEntidadeTeste::ClasseEstatica();
    // The search compares result names without regard to case, and a property with no column
    // attribute is still found by its own name.
    EXPECT_EQ(FindProperty(c, u"CONTADOR_cnpj"_s), &PropDaEntidade(u"Cnpj"_s));
    EXPECT_EQ(FindProperty(c, u"cnpj"_s), nullptr) << "an aliased column is found by its alias only";
    EXPECT_EQ(FindProperty(c, u"codigo"_s), &PropDaEntidade(u"Codigo"_s)) << "first declared of two matches";
    EXPECT_EQ(FindProperty(c, u"CodCidade"_s), &PropDaEntidade(u"CodCidade"_s));
    EXPECT_EQ(FindProperty(c, u"inexistente"_s), nullptr);
    EXPECT_EQ(FindProperty(c, u"apelido"_s), nullptr) << "AliasCampo without Campo is not a key";
}

TEST(Nomes, TamanhoEPrecisaoSoComCampo)
{
    EXPECT_EQ(GetMaxSize(PropDaEntidade(u"Nome"_s)), 20);
    // A size of 0 stands for no size found, and this property has no column attribute to supply
    // one.
    EXPECT_EQ(GetMaxSize(PropDaEntidade(u"SemCampo"_s)), 0);
    EXPECT_EQ(GetPrecision(PropDaEntidade(u"Valor"_s)), 2);
}

// ---- key / insert / update per dialect ----

struct CasoDialeto
{
    const char *nome;
    QString propriedade;
    bool pg;
    // Seven bools follow one another counting pg, so two swapped values in a row still compile.
    // Keep this order in step with the heading above the table.
    bool pk, select, insert, insertSemAutoInc, update, fk;
};

class DialetoTest : public ::testing::TestWithParam<CasoDialeto> {};

TEST_P(DialetoTest, Classifica)
{
    const CasoDialeto &c = GetParam();
    const TqxPropriedade &p = PropDaEntidade(c.propriedade);
    EXPECT_EQ(IsPK(p, c.pg), c.pk);
    EXPECT_EQ(IsFieldSelect(p, c.pg), c.select);
    // The second argument asks to leave out auto-increment columns, and it is the sole difference
    // between these two checks.
    EXPECT_EQ(IsFieldInsert(p, false, c.pg), c.insert);
    EXPECT_EQ(IsFieldInsert(p, true, c.pg), c.insertSemAutoInc);
    EXPECT_EQ(IsFieldUpdate(p, c.pg), c.update);
    EXPECT_EQ(IsFK(p, c.pg), c.fk);
}

// The same property changes role with the dialect. Codigo is a key on PostgreSQL, so it is not
// updated there, while on MySQL it is an ordinary column and can be. Cnpj comes from a join, so it
// is selected on PostgreSQL but neither inserted nor updated.
INSTANTIATE_TEST_SUITE_P(Casos, DialetoTest, ::testing::Values(
    //          nome               prop                  pg     pk     sel    ins    insSemAI upd    fk
    CasoDialeto{"chave_pg",        u"Codigo"_s,          true,  true,  true,  true,  false,   false, false},
    CasoDialeto{"chave_pg_no_my",  u"Codigo"_s,          false, false, true,  true,  true,    true,  false},
    CasoDialeto{"empresa_pg",      u"Empresa_id"_s,      true,  false, false, false, false,   false, false},
    CasoDialeto{"empresa_my",      u"Empresa_id"_s,      false, true,  true,  true,  false,   false, true},
    CasoDialeto{"join_pg",         u"Cnpj"_s,            true,  false, true,  false, false,   false, false},
    CasoDialeto{"join_ignorado_my",u"Cnpj"_s,            false, false, false, false, false,   false, false},
    CasoDialeto{"comum",           u"Nome"_s,            true,  false, true,  true,  true,    true,  false}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(Dialeto, ChaveIgnoradaNaoEChave)
{
    // Empresa_id is PKMy and IgnorePg; on PostgreSQL the IgnorePg wins, and update still
    // refuses it because of IgnorePg.
    EXPECT_FALSE(IsPK(PropDaEntidade(u"Empresa_id"_s), true));
}

// ---- type tests ----

TEST(Tipos, TestesPorNomeDeTipo)
{
    EXPECT_TRUE(IsNullable(PropDaEntidade(u"NInteiro"_s)));
    EXPECT_FALSE(IsNullable(PropDaEntidade(u"Codigo"_s)));
    EXPECT_TRUE(IsBlob(PropDaEntidade(u"Arquivo"_s)));
    EXPECT_TRUE(IsDate(PropDaEntidade(u"NDataHora"_s))) << "TDate is contained in TDateTime";
    // A date with time answers yes to both IsDate and IsDateTime, so code that must tell them
    // apart has to ask IsDateTime first.
    EXPECT_TRUE(IsDateTime(PropDaEntidade(u"NDataHora"_s)));
    EXPECT_FALSE(IsDateTime(PropDaEntidade(u"NData"_s)));
    EXPECT_TRUE(IsTime(PropDaEntidade(u"NHora"_s)));
    EXPECT_FALSE(IsDate(PropDaEntidade(u"Vencimento"_s))) << "only records are asked";
    EXPECT_TRUE(IsBooleanType(PropDaEntidade(u"Ativo"_s)));
    // The kind reported is that of the wrapped value: a boolean counts as an enumeration and a
    // currency as a float.
    EXPECT_EQ(NullableKind(PropDaEntidade(u"NLogico"_s)), TTipoKind::Enumeration);
    EXPECT_EQ(NullableKind(PropDaEntidade(u"NMoeda"_s)), TTipoKind::Float);
    EXPECT_EQ(NullableValueType(PropDaEntidade(u"NData"_s)), TTipoValor::Date);
}

// ---- reading ----

TEST(Leitura, ValorOuNull)
{
    TEntidadeTeste e;
    // Two kinds of nothing are kept apart: no object gives Empty, while an object whose Nullable
    // holds no value gives Null. Once 0 is assigned it is returned as a real value.
    EXPECT_TRUE(GetValueOrNull(PropDaEntidade(u"NInteiro"_s), nullptr).IsEmpty());
    EXPECT_TRUE(GetValueOrNull(PropDaEntidade(u"NInteiro"_s), &e).IsNull());
    e.NInteiro = 0;
    EXPECT_EQ(GetValueOrNull(PropDaEntidade(u"NInteiro"_s), &e), TVariant(0));
    e.Vencimento = TDateTime::Encode(2024, 1, 15);
    EXPECT_EQ(GetValueOrNull(PropDaEntidade(u"Vencimento"_s), &e).TipoData(), TTipoData::Data);
    // A property that is not Nullable gives Empty here, whatever the member holds.
    EXPECT_TRUE(GetNullableAsVariant(PropDaEntidade(u"Codigo"_s), e).IsEmpty());
}

TEST(Leitura, VaziosENullableVazios)
{
    TEntidadeTeste e;
    EXPECT_TRUE(IsNullableEmpty(PropDaEntidade(u"NInteiro"_s), e));
    // Having a value and being empty are separate questions. A stored 0 or empty text counts as
    // empty, but a stored False does not, because False is a meaningful answer.
    e.NInteiro = 0;
    EXPECT_TRUE(IsNullableEmpty(PropDaEntidade(u"NInteiro"_s), e)) << "0 counts as empty";
    e.NLogico = false;
    EXPECT_FALSE(IsNullableEmpty(PropDaEntidade(u"NLogico"_s), e));
    e.NTexto = QString();
    EXPECT_TRUE(IsNullableEmpty(PropDaEntidade(u"NTexto"_s), e));
    // A new entity has zero in its price and date, and both count as empty, while its boolean does
    // not.
    EXPECT_TRUE(IsEmptyValue(PropDaEntidade(u"Preco"_s), e));
    EXPECT_TRUE(IsEmptyValue(PropDaEntidade(u"Emissao"_s), e));
    EXPECT_FALSE(IsEmptyValue(PropDaEntidade(u"Ativo"_s), e));
    EXPECT_FALSE(IsNullableEmpty(PropDaEntidade(u"Codigo"_s), e)) << "not a Nullable";
}

// ---- writing from fields ----

TEST(CampoParaPropriedade, LogicoPeloTexto)
{
    // The first four texts read as False, with case ignored for the word itself. The others,
    // including "S", read as True.
    struct { QString texto; bool esperado; } casos[] = {
        {QString(), false}, {u"0"_s, false}, {u"false"_s, false}, {u"FALSE"_s, false},
        {u"1"_s, true}, {u"S"_s, true}, {u"true"_s, true}};
    for (const auto &c : casos) {
        TEntidadeTeste e;
        // Starts from the opposite value, so a call that sets nothing fails the check.
        e.Ativo = !c.esperado;
        SetValueFromField(PropDaEntidade(u"Ativo"_s), true, TqxCampoValor(u"ativo"_s, TTipoCampo::String, c.texto), e);
        EXPECT_EQ(e.Ativo, c.esperado) << c.texto.toStdString();
    }
    TEntidadeTeste e;
    e.Ativo = true;
    SetValueFromField(PropDaEntidade(u"Ativo"_s), true,
                      TqxCampoValor(u"ativo"_s, TTipoCampo::Boolean, TVariant::Null()), e);
    EXPECT_FALSE(e.Ativo) << "NULL reads as False";
}

TEST(CampoParaPropriedade, NuloMantemInteiroEEsvaziaTexto)
{
    TEntidadeTeste e;
    e.Codigo = 9;
    e.Nome = u"x"_s;
    e.Valor = 1.5;
    // One null field serves three property types. Integer and float members keep what they had and
    // text is cleared, so filling an entity that is already in use can leave old numbers in place.
    const TqxCampoValor nulo(u"c"_s, TTipoCampo::Integer, TVariant::Null());
    SetValueFromField(PropDaEntidade(u"Codigo"_s), true, nulo, e);
    SetValueFromField(PropDaEntidade(u"Nome"_s), true, nulo, e);
    SetValueFromField(PropDaEntidade(u"Valor"_s), true, nulo, e);
    EXPECT_EQ(e.Codigo, 9);
    EXPECT_EQ(e.Nome, QString());
    EXPECT_EQ(e.Valor, 1.5);
}

TEST(CampoParaPropriedade, InteiroDeTexto)
{
    TEntidadeTeste e;
    // Surrounding blanks are trimmed before conversion. The 42 stored here also makes the next
    // step visible, where "abc" overwrites it with 0.
    SetValueFromField(PropDaEntidade(u"Codigo"_s), true, TqxCampoValor(u"c"_s, TTipoCampo::String, u" 42 "_s), e);
    EXPECT_EQ(e.Codigo, 42);
    SetValueFromField(PropDaEntidade(u"Codigo"_s), true, TqxCampoValor(u"c"_s, TTipoCampo::String, u"abc"_s), e);
    EXPECT_EQ(e.Codigo, 0) << "text that is no integer gives 0";
    e.Codigo = 3;
    SetValueFromField(PropDaEntidade(u"Codigo"_s), true, TqxCampoValor(u"c"_s, TTipoCampo::String, u"  "_s), e);
    EXPECT_EQ(e.Codigo, 3) << "blank text is not set";
}

TEST(CampoParaPropriedade, DatasNumerosEBytes)
{
    TEntidadeTeste e;
    const TDateTime quando = TDateTime::Encode(2024, 1, 15, 10, 20, 30);
    SetValueFromField(PropDaEntidade(u"Emissao"_s), true,
                      TqxCampoValor(u"e"_s, TTipoCampo::TimeStamp, TVariant(quando)), e);
    EXPECT_EQ(e.Emissao, quando);
    SetValueFromField(PropDaEntidade(u"Vencimento"_s), true,
                      TqxCampoValor(u"v"_s, TTipoCampo::Date, TVariant(quando.DateOnly())), e);
    EXPECT_EQ(e.Vencimento, quando.DateOnly());
    // Currency keeps four decimal places as a scaled integer: 12.5 x 10000 = 125000.
    SetValueFromField(PropDaEntidade(u"Preco"_s), true, TqxCampoValor(u"p"_s, TTipoCampo::BCD, 12.5), e);
    EXPECT_EQ(e.Preco, Currency::FromRaw(125000));
    // Bad text for a float raises an error, unlike an integer, which falls back to 0.
    EXPECT_FALSE(mensagemDe<EVariantConversao>([&] {
        SetValueFromField(PropDaEntidade(u"Valor"_s), true, TqxCampoValor(u"v"_s, TTipoCampo::String, u"abc"_s), e);
    }).isEmpty());
}

TEST(CampoParaPropriedade, FotoByteaEPfx)
{
    TEntidadeTeste e;
    // The length is given because the data starts with a zero byte, and without it QByteArray
    // would stop there and be empty.
    const QByteArray bytes("\x00\x01\xFFpng", 6);
    // The photo is stored as Base64 text, whereas the certificate becomes one Latin-1 character
    // for each byte. The same six bytes go to both to show the difference.
    SetValueFromField(PropDaEntidade(u"Foto"_s), true, TqxCampoValor(u"foto"_s, TTipoCampo::Blob, bytes), e);
    EXPECT_EQ(e.Foto, QString::fromLatin1(bytes.toBase64()));
    SetValueFromField(PropDaEntidade(u"Certificado"_s), true, TqxCampoValor(u"c"_s, TTipoCampo::Blob, bytes), e);
    EXPECT_EQ(e.Certificado.toLatin1(), bytes) << "kept byte for byte";
    e.Certificado = u"antes"_s;
    // On MySQL the text is copied as it stands, replacing the earlier value.
    SetValueFromField(PropDaEntidade(u"Certificado"_s), false,
                      TqxCampoValor(u"c"_s, TTipoCampo::String, u"texto"_s), e);
    EXPECT_EQ(e.Certificado, u"texto"_s) << "PfxPg is not consulted on MySQL";
}

TEST(CampoParaPropriedade, Nullables)
{
    TEntidadeTeste e;
    e.NInteiro = 4;
    // NULL clears a Nullable, while the plain integer in the earlier test kept its value.
    SetValueFromField(PropDaEntidade(u"NInteiro"_s), true,
                      TqxCampoValor(u"n"_s, TTipoCampo::Integer, TVariant::Null()), e);
    EXPECT_FALSE(e.NInteiro.HasValue());
    SetValueFromField(PropDaEntidade(u"NDouble"_s), true, TqxCampoValor(u"n"_s, TTipoCampo::Float, 2.5), e);
    EXPECT_EQ(e.NDouble, 2.5);
    // The trailing Z causes no shift to local time: hour 10 in the text stays hour 10.
    SetValueFromField(PropDaEntidade(u"NDataHora"_s), true,
                      TqxCampoValor(u"n"_s, TTipoCampo::String, u"2024-01-15T10:20:30Z"_s), e);
    EXPECT_EQ(e.NDataHora, TDateTime::Encode(2024, 1, 15, 10, 20, 30));
    // Stores a known value so that the failed conversion below can be seen to leave it alone and
    // not clear it.
    e.NDouble = 1.0;
    EXPECT_FALSE(mensagemDe<EVariantConversao>([&] {
        SetValueFromField(PropDaEntidade(u"NDouble"_s), true, TqxCampoValor(u"n"_s, TTipoCampo::String, u"x"_s), e);
    }).isEmpty());
    EXPECT_EQ(e.NDouble, 1.0);
}

// ---- writing from variants ----

TEST(VariantParaPropriedade, EmptyPorTipo)
{
    TEntidadeTeste e;
    e.Valor = 3.0;
    e.Nome = u"x"_s;
    e.Codigo = 8;
    // An empty variant sets a float to 0 and clears text but leaves an integer at 8. A NULL field
    // behaves differently for floats, which keep their value.
    SetValueFromVariant(PropDaEntidade(u"Valor"_s), TVariant(), e);
    SetValueFromVariant(PropDaEntidade(u"Nome"_s), TVariant(), e);
    SetValueFromVariant(PropDaEntidade(u"Codigo"_s), TVariant(), e);
    EXPECT_EQ(e.Valor, 0.0);
    EXPECT_EQ(e.Nome, QString());
    EXPECT_EQ(e.Codigo, 8);
}

TEST(VariantParaPropriedade, DatasBlobENullables)
{
    TEntidadeTeste e;
    // Text dates are read day first, so 15/01 is 15 January. Text that fits no layout gives the
    // zero date without an error, so bad input replaces the date set here.
    SetValueFromVariant(PropDaEntidade(u"Emissao"_s), u"15/01/2024 10:20:30"_s, e);
    EXPECT_EQ(e.Emissao, TDateTime::Encode(2024, 1, 15, 10, 20, 30));
    SetValueFromVariant(PropDaEntidade(u"Emissao"_s), u"texto"_s, e);
    EXPECT_EQ(e.Emissao, TDateTime()) << "no layout fits: 0";
    // Text given to a blob is decoded from Base64, so these four characters become three bytes.
    SetValueFromVariant(PropDaEntidade(u"Arquivo"_s), u"AAEC"_s, e);
    EXPECT_EQ(e.Arquivo.ToBytes(), QByteArray("\x00\x01\x02", 3));
    SetValueFromVariant(PropDaEntidade(u"NData"_s), TVariant(TDateTime::Encode(2024, 2, 1)), e);
    EXPECT_EQ(e.NData, TDateTime::Encode(2024, 2, 1));
    // A date is set first so that clearing it with Null can be observed.
    SetValueFromVariant(PropDaEntidade(u"NData"_s), TVariant::Null(), e);
    EXPECT_FALSE(e.NData.HasValue());
    SetValueFromVariant(PropDaEntidade(u"Ativo"_s), u"true"_s, e);
    EXPECT_TRUE(e.Ativo);
}

TEST(VariantParaPropriedade, ErroNomeiaAPropriedade)
{
    TEntidadeTeste e;
    // The prefix tells the caller which property failed when many are set in a row. Only the start
    // is compared, which leaves the wording of the conversion error free to change.
    const QString msg = mensagemDe([&] { SetValueFromVariant(PropDaEntidade(u"Codigo"_s), u"doze"_s, e); });
    EXPECT_TRUE(msg.startsWith(u"Erro no SetValue() da propriedade [Codigo]\r\n"_s)) << msg.toStdString();
}

TEST(Descritor, CopiaValoresMasNaoObjetos)
{
    TEntidadeTeste origem, destino;
    origem.Nome = u"Ana"_s;
    // Zero is used on purpose: the copy must still hold a value of 0, and treating 0 as empty
    // would lose it.
    origem.NInteiro = 0;
    origem.Arquivo.SetBytes("abc");
    origem.Principal = std::make_unique<TItemTeste>();
    // The loop passes over every property, nested objects and lists included, so CopiaValor itself
    // has to leave those out.
    for (const TqxPropriedade *p : TEntidadeTeste::ClasseEstatica().Propriedades())
        p->CopiaValor(origem, destino);
    EXPECT_EQ(destino.Nome, u"Ana"_s);
    EXPECT_TRUE(destino.NInteiro == 0);
    EXPECT_EQ(destino.Arquivo.ToString(), origem.Arquivo.ToString());
    // The source owns this object through a unique_ptr. Copying the bare pointer would give it two
    // owners and free it twice, so the destination stays null.
    EXPECT_EQ(destino.Principal, nullptr);
}
