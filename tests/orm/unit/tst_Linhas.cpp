#include "TestSupport.h"
#include "tst_SQLEntidades.h"

#include "qxCampoBanco.h"
#include "qxRTTILinhas.h"

namespace {
// The insert columns of TProdutoSql as a new row of a dataset: all NULL and unassigned.
TqxLinhaEdicao LinhaDeProduto()
{
    std::vector<TqxCampoBanco> campos;
    const auto coluna = [&](const char *nome, FieldType tipo) { campos.emplace_back(QString::fromLatin1(nome), tipo); };
    coluna("CODPRODUTO", FieldType::Integer);
    coluna("descricao", FieldType::String);
    coluna("codgrupo", FieldType::Integer);
    coluna("preco", FieldType::BCD);
    coluna("peso", FieldType::Float);
    coluna("ativo", FieldType::Boolean);
    coluna("cadastro", FieldType::Date);
    coluna("alteracao", FieldType::DateTime);
    coluna("hora", FieldType::Time);
    coluna("obs", FieldType::Memo);
    coluna("estoque", FieldType::Integer);
    return TqxLinhaEdicao(std::move(campos), true);
}

bool Nulo(const TqxLinhaEdicao &linha, const char *nome)
{
    const TqxCampoBanco *c = linha.FindField(QString::fromLatin1(nome));
    return c && c->Atribuido() && c->Valor().IsNull();
}

TEST(TqxRTTILinhas, EntidadeNaLinhaTransformaVaziosEmNulo)
{
    TProdutoSql vazio;   // every value empty, zero or false
    TqxLinhaEdicao linha = LinhaDeProduto();
    TqxRTTILinhas(TProdutoSql::ClasseEstatica(), true).EntityToDataSet(linha, vazio, false);
    for (const char *nome : {"descricao", "codgrupo", "peso", "ativo", "cadastro", "alteracao", "hora", "obs", "estoque"})
        EXPECT_TRUE(Nulo(linha, nome)) << nome;
    EXPECT_EQ(linha.FindField(u"codproduto"_s)->Valor(), TVariant(qint32(0)));
    EXPECT_EQ(linha.FindField(u"preco"_s)->Valor().ToDouble(), 0.0);

    TProdutoSql cheio;
    cheio.Codproduto = 8;
    cheio.Descricao = u"parafuso"_s;
    cheio.Codgrupo = 3;
    cheio.Peso = 1.5;
    cheio.Ativo = true;
    cheio.Cadastro = TDateTime::Encode(2024, 2, 29);
    cheio.Hora = TDateTime::Encode(1899, 12, 30, 13, 14, 15);
    cheio.Estoque = NullableInteger(0);
    linha = LinhaDeProduto();
    TqxRTTILinhas(TProdutoSql::ClasseEstatica(), true).EntityToDataSet(linha, cheio, false);
    EXPECT_EQ(linha.FindField(u"descricao"_s)->Valor(), TVariant(u"parafuso"_s));
    EXPECT_EQ(linha.FindField(u"codgrupo"_s)->Valor(), TVariant(qint32(3)));
    EXPECT_EQ(linha.FindField(u"ativo"_s)->Valor(), TVariant(true));
    EXPECT_EQ(linha.FindField(u"cadastro"_s)->Valor().ToDateTime(), cheio.Cadastro);
    EXPECT_FALSE(linha.FindField(u"hora"_s)->Valor().IsNull());
    // A Nullable keeps a held 0 (only the literal and parameter forms turn it into NULL).
    EXPECT_EQ(linha.FindField(u"estoque"_s)->Valor(), TVariant(qint32(0)));
}

TEST(TqxRTTILinhas, IgnorePKPgDeixaAChaveNosDoisDialetos)
{
    TProdutoSql p;
    p.Codproduto = 8;
    for (bool pg : {true, false}) {
        TqxLinhaEdicao linha = LinhaDeProduto();
        TqxRTTILinhas(TProdutoSql::ClasseEstatica(), pg).EntityToDataSet(linha, p, true);
        EXPECT_FALSE(linha.FindField(u"codproduto"_s)->Atribuido()) << pg;
    }
    // On MySQL a PostgreSQL-only foreign key is an ordinary integer: 0 stays 0.
    TqxLinhaEdicao linha = LinhaDeProduto();
    TqxRTTILinhas(TProdutoSql::ClasseEstatica(), false).EntityToDataSet(linha, p, false);
    EXPECT_EQ(linha.FindField(u"codgrupo"_s)->Valor(), TVariant(qint32(0)));
}

TEST(TqxLinhaEdicao, InsereOsAtribuidosEAlteraOsMudadosPelaChave)
{
    TqxLinhaEdicao nova({TqxCampoBanco(u"id"_s, FieldType::Integer), TqxCampoBanco(u"nome"_s, FieldType::String),
                         TqxCampoBanco(u"obs"_s, FieldType::Memo)},
                        true);
    nova.FindField(u"nome"_s)->SetValor(u"x"_s);
    nova.FindField(u"obs"_s)->Clear();
    TqxParams params;
    EXPECT_EQ(nova.Comando(u"t"_s, {u"id"_s}, params), u"INSERT INTO t (nome, obs) VALUES (:p_0, :p_1)"_s);
    ASSERT_EQ(params.size(), 2);
    EXPECT_TRUE(params[1].Valor.IsNull());

    TqxLinhaEdicao existente({TqxCampoBanco(u"id"_s, FieldType::Integer, TVariant(qint32(4))),
                              TqxCampoBanco(u"nome"_s, FieldType::String, TVariant(u"x"_s)),
                              TqxCampoBanco(u"obs"_s, FieldType::Memo, TVariant(u"y"_s))},
                             false);
    existente.FindField(u"id"_s)->SetValor(TVariant(qint32(4)));
    existente.FindField(u"nome"_s)->SetValor(u"x"_s);
    params.clear();
    EXPECT_TRUE(existente.Comando(u"t"_s, {u"id"_s}, params).isEmpty()) << "nothing changed";
    existente.FindField(u"obs"_s)->SetValor(u"z"_s);
    EXPECT_EQ(existente.Comando(u"t"_s, {u"id"_s}, params), u"UPDATE t SET obs = :p_0 WHERE id = :p_1"_s);
    EXPECT_EQ(params[1].Valor, TVariant(qint32(4)));
    params.clear();
    EXPECT_FALSE(mensagemDe([&] { existente.Comando(u"t"_s, {}, params); }).isEmpty());
}
} // namespace
