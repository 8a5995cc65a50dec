/*
 * Tests the traffic between entities and rows. TqxRTTILinhas copies an entity into a
 * TqxLinhaEdicao, which turns its assigned columns into an INSERT or its changed ones into an
 * UPDATE. In the other direction it fills entities from a spreadsheet, directly or through
 * TqxDAO::LoadFromExcel. The sheets are written to test files first and opened by path, so each
 * test has to write its file before it creates the reader.
 */
#include "TestSupport.h"
#include "tst_SQLEntidades.h"

#include "ZipTeste.h"
#include "qxCampoBanco.h"
#include "qxDAO.h"
#include "qxExcelReader.h"
#include "qxRTTILinhas.h"

#include "db/Connection.h"

namespace {
// The insert columns of TProdutoSql as a new row of a dataset: all NULL and unassigned.
TqxLinhaEdicao LinhaDeProduto()
{
    std::vector<TqxCampoBanco> campos;
    const auto coluna = [&](const char *nome, FieldType tipo) { campos.emplace_back(QString::fromLatin1(nome), tipo); };
    // In capitals on purpose: the tests look the column up as codproduto, so FindField has to
    // ignore case.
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
    // The last argument marks the row as new; a row built with false produces an UPDATE instead.
    return TqxLinhaEdicao(std::move(campos), true);
}

// True only for a column that was assigned NULL. Untouched columns are NULL as well, so without
// the Atribuido check a mapper that skipped them would pass. A missing column gives false.
bool Nulo(const TqxLinhaEdicao &linha, const char *nome)
{
    const TqxCampoBanco *c = linha.FindField(QString::fromLatin1(nome));
    return c && c->Atribuido() && c->Valor().IsNull();
}

TEST(TqxRTTILinhas, EntidadeNaLinhaTransformaVaziosEmNulo)
{
    TProdutoSql vazio;   // every value empty, zero or false
    TqxLinhaEdicao linha = LinhaDeProduto();
    // With false as the last argument the key is written too, which is why codproduto is checked
    // below.
    TqxRTTILinhas(TProdutoSql::ClasseEstatica(), true).EntityToDataSet(linha, vazio, false);
    // False in ativo counts as empty and becomes NULL. The key and preco are left out of this list
    // because they keep their zero.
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
    // Starts from a fresh row, so nothing left by the empty entity can satisfy the checks that
    // follow.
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
    // The flag chooses the dialect, true for PostgreSQL and false for MySQL; skipping the key must
    // not depend on it.
    for (bool pg : {true, false}) {
        TqxLinhaEdicao linha = LinhaDeProduto();
        TqxRTTILinhas(TProdutoSql::ClasseEstatica(), pg).EntityToDataSet(linha, p, true);
        EXPECT_FALSE(linha.FindField(u"codproduto"_s)->Atribuido()) << pg;
    }
    // On MySQL a PostgreSQL-only foreign key is an ordinary integer: 0 stays 0.
    TqxLinhaEdicao linha = LinhaDeProduto();
    // The same zero codgrupo became NULL in the test above, where the flag was true.
    TqxRTTILinhas(TProdutoSql::ClasseEstatica(), false).EntityToDataSet(linha, p, false);
    EXPECT_EQ(linha.FindField(u"codgrupo"_s)->Valor(), TVariant(qint32(0)));
}

// Follows one INSERT and one UPDATE from assignment to SQL text. Values travel as parameters
// numbered from :p_0 and never appear in the statement itself.
TEST(TqxLinhaEdicao, InsereOsAtribuidosEAlteraOsMudadosPelaChave)
{
    TqxLinhaEdicao nova({TqxCampoBanco(u"id"_s, FieldType::Integer), TqxCampoBanco(u"nome"_s, FieldType::String),
                         TqxCampoBanco(u"obs"_s, FieldType::Memo)},
                        true);
    nova.FindField(u"nome"_s)->SetValor(u"x"_s);
    // Clear counts as an assignment: obs enters the INSERT with a NULL parameter, while id, never
    // touched, is left out.
    nova.FindField(u"obs"_s)->Clear();
    TqxParams params;
    EXPECT_EQ(nova.Comando(u"t"_s, {u"id"_s}, params), u"INSERT INTO t (nome, obs) VALUES (:p_0, :p_1)"_s);
    ASSERT_EQ(params.size(), 2);
    EXPECT_TRUE(params[1].Valor.IsNull());

    TqxLinhaEdicao existente({TqxCampoBanco(u"id"_s, FieldType::Integer, TVariant(qint32(4))),
                              TqxCampoBanco(u"nome"_s, FieldType::String, TVariant(u"x"_s)),
                              TqxCampoBanco(u"obs"_s, FieldType::Memo, TVariant(u"y"_s))},
                             false);
    // Assigning an equal value is no change. Both id and nome are set to what they already hold,
    // so Comando returns empty text and there is nothing to run.
    existente.FindField(u"id"_s)->SetValor(TVariant(qint32(4)));
    existente.FindField(u"nome"_s)->SetValor(u"x"_s);
    params.clear();
    EXPECT_TRUE(existente.Comando(u"t"_s, {u"id"_s}, params).isEmpty()) << "nothing changed";
    existente.FindField(u"obs"_s)->SetValor(u"z"_s);
    // Only obs differs, so it alone is in SET as :p_0; the key value 4 follows as :p_1 in WHERE.
    EXPECT_EQ(existente.Comando(u"t"_s, {u"id"_s}, params), u"UPDATE t SET obs = :p_0 WHERE id = :p_1"_s);
    EXPECT_EQ(params[1].Valor, TVariant(qint32(4)));
    params.clear();
    // An UPDATE with no key columns would reach every row of the table, so it has to be refused.
    EXPECT_FALSE(mensagemDe([&] { existente.Comando(u"t"_s, {}, params); }).isEmpty());
}
} // namespace

namespace {
// Writes a sheet with a title row and two products and returns its path. The second product ends
// at column B, so it has no cells for Grupo and Ativo.
QString GravaPlanilhaDeProdutos()
{
    XlsxTeste x;
    // Inline strings keep the text inside the cell, with no shared string table needed. Cells
    // without a type are numbers, and type b is a boolean stored as 1.
    x.linhas = uR"(<row r="1"><c r="A1" t="inlineStr"><is><t>Descrição</t></is></c>)"
               uR"(<c r="B1" t="inlineStr"><is><t>Preço</t></is></c><c r="C1" t="inlineStr"><is><t>Grupo</t></is></c>)"
               uR"(<c r="D1" t="inlineStr"><is><t>Ativo</t></is></c></row>)"
               uR"(<row r="2"><c r="A2" t="inlineStr"><is><t>parafuso</t></is></c><c r="B2"><v>12.5</v></c>)"
               uR"(<c r="C2"><v>3</v></c><c r="D2" t="b"><v>1</v></c></row>)"
               uR"(<row r="3"><c r="A3" t="inlineStr"><is><t>porca</t></is></c><c r="B3"><v>0.25</v></c></row>)"_s;
    const QString arquivo = ArquivoTeste(u"produtos.xlsx"_s);
    GravaXlsx(arquivo, x);
    return arquivo;
}

// Maps property name to sheet title. PRECO and preço differ in case from the property and the
// title, so both sides must match without regard to case. The obs entry points to a title the
// sheet lacks, and nada isn't among the columns of LinhaDeProduto; neither may stop the import.
const QMap<QString, QString> kMapaProdutos{{u"descricao"_s, u"Descrição"_s}, {u"PRECO"_s, u"preço"_s},
                                           {u"codgrupo"_s, u"Grupo"_s}, {u"ativo"_s, u"Ativo"_s},
                                           {u"obs"_s, u"Coluna que não existe"_s}, {u"nada"_s, u"Grupo"_s}};

TEST(TqxRTTILinhas, PlanilhaViraUmaEntidadePorLinha)
{
    TqxExcelReader planilha(GravaPlanilhaDeProdutos());
    TObjectList<TProdutoSql> lista;
    // An entity already in the list shows that the import replaces the content: appending would
    // give a count of three, not two.
    lista.Add(std::make_unique<TProdutoSql>());
    TqxRTTILinhas(TProdutoSql::ClasseEstatica(), true).ExcelToEntityList(planilha, kMapaProdutos, lista);
    ASSERT_EQ(lista.Count(), 2);
    EXPECT_EQ(lista[0]->Descricao, u"parafuso"_s);
    EXPECT_EQ(lista[0]->Preco, Currency::FromDouble(12.5));
    EXPECT_EQ(lista[0]->Codgrupo, 3);
    EXPECT_TRUE(lista[0]->Ativo);
    EXPECT_EQ(lista[1]->Preco, Currency::FromDouble(0.25));
    // Cells missing from row 3 leave the new entity at 0 and false.
    EXPECT_EQ(lista[1]->Codgrupo, 0);
    EXPECT_FALSE(lista[1]->Ativo);

    // A column the sheet lacks leaves its property as it was.
    TProdutoSql produto;
    produto.Obs = NullableString(u"mantida"_s);
    // ExcelToEntity reads the reader's current row, so the reader goes back to the first data row
    // after the list import.
    planilha.First();
    TqxRTTILinhas(TProdutoSql::ClasseEstatica(), true).ExcelToEntity(planilha, kMapaProdutos, produto);
    EXPECT_EQ(produto.Obs.Value(), u"mantida"_s);
    EXPECT_EQ(produto.Descricao, u"parafuso"_s);
}

TEST(TqxDAOPlanilha, LoadFromExcelDevolveAListaEFalhaSemArquivo)
{
    Connection conexao;
    conexao.SetProviderName(u"postgreSQL"_s);   // reading a sheet never touches the database
    // The DAO is given the address of conexao, which is declared first and so outlives it.
    auto dao = TqxDAO<TProdutoSql>::New(&conexao);
    auto lista = dao->LoadFromExcel(GravaPlanilhaDeProdutos(), kMapaProdutos);
    ASSERT_EQ(lista->Count(), 2);
    EXPECT_EQ((*lista)[1]->Descricao, u"porca"_s);
    EXPECT_FALSE(mensagemDe([&] { dao->LoadFromExcel(ArquivoTeste(u"nada.xlsx"_s), kMapaProdutos); }).isEmpty());
}

// A number no integer holds is refused by an integer property, never cast.
TEST(TqxRTTILinhas, PlanilhaComNumerosForaDoIntervalo)
{
    XlsxTeste x;
    x.linhas = uR"(<row r="1"><c r="A1" t="inlineStr"><is><t>Grupo</t></is></c>)"
               uR"(<c r="B1" t="inlineStr"><is><t>Descrição</t></is></c></row>)"_s;
    // Two numbers far beyond 32 bits, two that aren't finite, and one valid value kept for last.
    const QStringList numeros{u"1e308"_s, u"-1e308"_s, u"inf"_s, u"NaN"_s, u"7"_s};
    // Data starts in row 2, below the titles, so index i lands in row i + 2. The same text goes to
    // both columns, one bound to an integer and one to a string.
    for (qsizetype i = 0; i < numeros.size(); ++i)
        x.linhas += u"<row r=\"%1\"><c r=\"A%1\"><v>%2</v></c><c r=\"B%1\"><v>%2</v></c></row>"_s.arg(i + 2).arg(
            numeros.at(i));
    const QString arquivo = ArquivoTeste(u"numeros.xlsx"_s);
    GravaXlsx(arquivo, x);
    TqxExcelReader planilha(arquivo);
    const TqxRTTILinhas mapa(TProdutoSql::ClasseEstatica(), true);
    const QMap<QString, QString> campos{{u"codgrupo"_s, u"Grupo"_s}, {u"descricao"_s, u"Descrição"_s}};
    TProdutoSql produto;
    // The five values fill rows 2 to 6. The loop stops after row 5, having tried the four bad
    // ones, and leaves the reader on row 6, which holds the 7.
    for (planilha.First(); planilha.CurrentRow() <= numeros.size(); planilha.Next()) {
        // Row 2 is index 0, so a failure names the value being tried.
        SCOPED_TRACE(numeros.at(planilha.CurrentRow() - 2).toStdString());
        const QString mensagem = mensagemDe([&] { mapa.ExcelToEntity(planilha, campos, produto); });
        EXPECT_TRUE(mensagem.startsWith(u"Erro no SetValue() da propriedade [Codgrupo]"_s)) << mensagem.toStdString();
    }
    // Uses the row the loop stopped at; the same entity takes a valid value after four refusals.
    mapa.ExcelToEntity(planilha, campos, produto);
    EXPECT_EQ(produto.Codgrupo, 7);
    EXPECT_EQ(produto.Descricao, u"7"_s);
}

// Titles in row 1, then one product per row (with its price in the sheet's last column, XFD),
// then optionally a single value far below the rest.
struct CasoImportacao { const char *nome; int linhasDeDados; bool comPreco; int linhaIsolada; QString mensagem; };
class TqxDAOPlanilhaGrande : public ::testing::TestWithParam<CasoImportacao> {};

// Builds the sheet from the case, then expects either an exact message or a full import.
TEST_P(TqxDAOPlanilhaGrande, ImportaAteOLimiteDeLinhas)
{
    const CasoImportacao &caso = GetParam();
    QString linhas = uR"(<row r="1"><c r="A1" t="inlineStr"><is><t>Descrição</t></is></c>)"
                     uR"(<c r="XFD1" t="inlineStr"><is><t>Preço</t></is></c></row>)"_s;
    // The %1 stays open here, to be filled with the row number once the text is joined to the row.
    const QString preco = caso.comPreco ? u"<c r=\"XFD%1\"><v>0.5</v></c>"_s : QString();
    // Column A holds the row's own number, which lets the last product be recognized afterwards.
    for (int linha = 2; linha <= caso.linhasDeDados + 1; ++linha)
        linhas += (u"<row r=\"%1\"><c r=\"A%1\"><v>%1</v></c>"_s + preco + u"</row>"_s).arg(linha);
    if (caso.linhaIsolada > 0)
        linhas += u"<row r=\"%1\"><c r=\"A%1\"><v>1</v></c></row>"_s.arg(caso.linhaIsolada);
    XlsxTeste x;
    x.linhas = linhas;
    const QString arquivo = ArquivoTeste(u"grande.xlsx"_s);
    GravaXlsx(arquivo, x);

    Connection conexao;
    conexao.SetProviderName(u"postgreSQL"_s);
    auto dao = TqxDAO<TProdutoSql>::New(&conexao);
    // The file path fills the %1 of the expected message; a refused sheet has no list to check.
    if (!caso.mensagem.isEmpty()) {
        EXPECT_EQ(mensagemDe([&] { dao->LoadFromExcel(arquivo, kMapaProdutos); }), caso.mensagem.arg(arquivo));
        return;
    }
    const auto lista = dao->LoadFromExcel(arquivo, kMapaProdutos);
    ASSERT_EQ(lista->Count(), caso.linhasDeDados);
    // With 2000 data rows, index 1999 is sheet row 2001, so the description must be 2001.
    EXPECT_EQ((*lista)[caso.linhasDeDados - 1]->Descricao, QString::number(caso.linhasDeDados + 1));
    EXPECT_EQ((*lista)[caso.linhasDeDados - 1]->Preco, Currency::FromDouble(0.5));
}

// The first case spans all columns up to XFD with two cells a row and must load. The second has
// one row over the limit. In the third a lone cell sits in row 1048576, the last an XLSX sheet can
// have; the five cells in its message are two titles, two in row 2 and the lone one.
INSTANTIATE_TEST_SUITE_P(Casos, TqxDAOPlanilhaGrande, ::testing::Values(
    CasoImportacao{"coluna_xfd", 2000, true, 0, {}},
    CasoImportacao{"alem_do_limite", TqxDAOClasse::LinhasMaximasPlanilha + 1, false, 0,
                   u"A planilha \"%1\" tem 100.001 linhas de dados; a importação aceita no máximo 100.000."_s},
    CasoImportacao{"ultima_linha_da_planilha", 1, true, 1048576,
                   u"A planilha \"%1\" está danificada: a aba vai até a linha 1048576, mas o número de células "
                   "que contém é 5."_s}),
    [](const auto &info) { return std::string(info.param.nome); });
} // namespace
