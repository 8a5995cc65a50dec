/*
 * The tests build small .xlsx files, have PlanilhaXlsx::LePrimeiraPlanilha read them, and compare
 * either the cells it returns or the text of the error it raises. Most inputs start as an
 * XlsxTeste holding raw worksheet XML, which GravaXlsx turns into a file, while the error cases
 * also write plain bytes, a bare ZIP or an empty file of a chosen size. Writing and reading meet
 * only through the path from ArquivoTeste, so both sides of a test must use the same file name and
 * the write must be finished before the read. Parameterized suites cover sparse sheets, the limits
 * of date serials and the error messages.
 */
#include "util/LimitesEntrada.h"
#include "xlsx/PlanilhaXlsx.h"

#include "TestSupport.h"
#include "ZipTeste.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {
// Styles: 1 built-in date (14), 2 custom time, 3 custom date and time with a locale tag,
// 4 a number format whose quoted text holds date letters.
XlsxTeste Exemplo()
{
    XlsxTeste p;
    // Cells with t="s" hold a zero-based index into this list, so its order matters: A2 holds 4
    // and must read as "Caminhão". The spaces around "Nome" are deliberate, since the reader is
    // expected to keep them.
    p.textos = {u"  Nome "_s, u"Quantidade"_s, u"Data"_s, u"Hora"_s, u"Caminhão"_s};
    // A cell reaches its format in two steps: s picks an entry of cellXfs, whose numFmtId picks
    // the format here. F3 has s="4", which leads to 166, and its 1234 must stay a number although
    // "dias" contains a d and an s.
    p.numFmts = uR"(<numFmt numFmtId="164" formatCode="hh:mm"/>)"
                uR"(<numFmt numFmtId="165" formatCode="[$-416]dd/mm/yyyy\ hh:mm;@"/>)"
                uR"(<numFmt numFmtId="166" formatCode="0 &quot;dias&quot;"/>)"_s;
    // The position in this list is the value of s, so a new entry belongs at the end; inserting
    // one earlier would restyle the cells below.
    p.cellXfs = uR"(<xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="166"/>)"_s;
    p.linhas =
        uR"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>)"
        uR"(<c r="C1" t="inlineStr"><is><t>Ativo</t></is></c><c r="D1" t="s"><v>2</v></c>)"
        uR"(<c r="E1" t="s"><v>3</v></c><c r="F1" t="str"><f>A1</f><v>Nome</v></c></row>)"
        uR"(<row r="2"><c r="A2" t="s"><v>4</v></c><c r="B2"><v>12</v></c><c r="C2" t="b"><v>1</v></c>)"
        uR"(<c r="D2" s="1"><v>45993</v></c><c r="E2" s="2"><v>0.75</v></c><c r="F2" t="e"><v>#N/A</v></c>)"
        uR"(<c r="H2" t="inlineStr"><is><r><t>Linha_x000D_</t></r><r><rPr><b/></rPr><t xml:space="preserve"> dois</t></r>)"
        uR"(<rPh><t>fonética</t></rPh></is></c></row>)"
        // Cells without references follow one another from column A.
        uR"(<row r="3"><c t="inlineStr"><is><t>a &amp; b</t></is></c><c><v>12.5</v></c><c t="b"><v>0</v></c>)"
        uR"(<c s="3"><v>46023.5</v></c><c s="2"/><c s="4"><v>1234</v></c><c s="1"><v>1</v></c></row>)"
        // A styled empty cell still belongs to the used range.
        uR"(<row r="5"><c r="J5" s="1"/></row>)"_s;
    // This text would show up in A1 if the reader picked the wrong sheet.
    p.linhasSegundaAba = uR"(<row r="1"><c r="A1" t="inlineStr"><is><t>aba errada</t></is></c></row>)"_s;
    return p;
}

TEST(PlanilhaXlsx, LePrimeiraAbaComTodosOsTiposDeCelula)
{
    GravaXlsx(ArquivoTeste(u"p.xlsx"_s), Exemplo());
    const PlanilhaXlsx p = PlanilhaXlsx::LePrimeiraPlanilha(ArquivoTeste(u"p.xlsx"_s));
    EXPECT_EQ(p.Nome(), u"Dados"_s);
    // Row 4 is absent and row 5 holds only the empty J5, yet both count: the used range ends at
    // row 5 and column 10, which is J.
    EXPECT_EQ(p.Linhas(), 5);
    EXPECT_EQ(p.Colunas(), 10);

    // Rows and columns count from 1, as in cell references, so {2, 8} is H2.
    struct Esperado { int linha, coluna; QVariant valor; };
    // Serial days count from 1899-12-30: 46023.5 is noon on 2026-01-01, and 0.75, a time alone, is
    // 18:00 on the base day itself. Serial 1 is expected one day later than that count gives. H2
    // joins its two rich text runs, turns _x000D_ into a carriage return and leaves out the
    // phonetic text. Gaps, styled empty cells and positions outside the used range, such as {6, 1}
    // and {1, 11}, all give an invalid QVariant.
    const Esperado casos[] = {
        {1, 1, u"  Nome "_s}, {1, 3, u"Ativo"_s}, {1, 6, u"Nome"_s},
        {2, 1, u"Caminhão"_s}, {2, 2, 12.0}, {2, 3, true},
        {2, 4, QDateTime(QDate(2025, 12, 2), QTime(0, 0))},
        {2, 5, QDateTime(QDate(1899, 12, 30), QTime(18, 0))},
        {2, 6, u"#N/A"_s}, {2, 7, QVariant()}, {2, 8, u"Linha\r dois"_s},
        {3, 1, u"a & b"_s}, {3, 2, 12.5}, {3, 3, false},
        {3, 4, QDateTime(QDate(2026, 1, 1), QTime(12, 0))},
        {3, 5, QVariant()}, {3, 6, 1234.0},
        {3, 7, QDateTime(QDate(1900, 1, 1), QTime(0, 0))},   // before the 29 February 1900 that never was
        {4, 1, QVariant()}, {5, 10, QVariant()}, {6, 1, QVariant()}, {1, 11, QVariant()},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(testing::Message() << "linha " << c.linha << " coluna " << c.coluna);
        const QVariant v = p.Valor(c.linha, c.coluna);
        // QVariant's equality converts between numeric types, so true would equal 1.0; comparing
        // the types first tells a boolean cell from a number.
        EXPECT_EQ(v.metaType(), c.valor.metaType());
        EXPECT_EQ(v, c.valor);
    }
}

TEST(PlanilhaXlsx, Datas1904)
{
    // With data1904 set, day 0 is 1904-01-01, which lies 1462 days after 1899-12-30. Serial 45000
    // therefore matches 46462 in the other system, that is 2027-03-16, and 0.5 is noon on the
    // first day.
    XlsxTeste x;
    x.cellXfs = uR"(<xf numFmtId="0"/><xf numFmtId="22"/>)"_s;
    x.linhas = uR"(<row r="1"><c r="A1" s="1"><v>0.5</v></c><c r="B1" s="1"><v>45000</v></c></row>)"_s;
    x.data1904 = true;
    GravaXlsx(ArquivoTeste(u"d.xlsx"_s), x);
    const PlanilhaXlsx p = PlanilhaXlsx::LePrimeiraPlanilha(ArquivoTeste(u"d.xlsx"_s));
    EXPECT_EQ(p.Valor(1, 1), QVariant(QDateTime(QDate(1904, 1, 1), QTime(12, 0))));
    EXPECT_EQ(p.Valor(1, 2), QVariant(QDateTime(QDate(2027, 3, 16), QTime(0, 0))));
}

TEST(PlanilhaXlsx, AbaSoComTitulos)
{
    // A sheet with nothing below its title row is valid input and reads as one row by one column,
    // not as an error.
    XlsxTeste x;
    x.linhas = uR"(<row r="1"><c r="A1" t="inlineStr"><is><t>A</t></is></c></row>)"_s;
    GravaXlsx(ArquivoTeste(u"t.xlsx"_s), x);
    const PlanilhaXlsx p = PlanilhaXlsx::LePrimeiraPlanilha(ArquivoTeste(u"t.xlsx"_s));
    EXPECT_EQ(p.Linhas(), 1);
    EXPECT_EQ(p.Colunas(), 1);
}

// A value at the end of each row, or far below the others, costs one cell: the used range
// reaches at most LinhasAlemDasCelulas rows past the cells the sheet holds.
struct CasoAlcance { const char *nome; int linhas; bool colunaXfd; int ultimaLinha; int ultimaColuna; };
class PlanilhaXlsxAlcance : public ::testing::TestWithParam<CasoAlcance> {};

TEST_P(PlanilhaXlsxAlcance, GuardaSoAsCelulasPresentes)
{
    const CasoAlcance &caso = GetParam();
    XlsxTeste x;
    // Column A holds the row number and XFD its negative, so a value read from the wrong row or
    // column can't pass. XFD is column 24*676 + 6*26 + 4 = 16384.
    for (int linha = 1; linha <= caso.linhas; ++linha) {
        x.linhas += u"<row r=\"%1\"><c r=\"A%1\"><v>%1</v></c>%2</row>"_s.arg(linha).arg(
            caso.colunaXfd ? u"<c r=\"XFD%1\"><v>-%1</v></c>"_s.arg(linha) : QString());
    }
    const int ultima = caso.ultimaLinha;
    // Only a case whose last row lies beyond the filled ones gets this extra cell, which leaves a
    // gap of absent rows above it.
    if (ultima > caso.linhas)
        x.linhas += u"<row r=\"%1\"><c r=\"B%1\"><v>7</v></c></row>"_s.arg(ultima);
    GravaXlsx(ArquivoTeste(u"alcance.xlsx"_s), x);
    const PlanilhaXlsx p = PlanilhaXlsx::LePrimeiraPlanilha(ArquivoTeste(u"alcance.xlsx"_s));
    EXPECT_EQ(p.Linhas(), caso.ultimaLinha);
    EXPECT_EQ(p.Colunas(), caso.ultimaColuna);
    EXPECT_EQ(p.Valor(caso.linhas, 1), QVariant(double(caso.linhas)));
    // Without the XFD cells this column lies outside the used range and must still give an invalid
    // QVariant. Column 16383, checked next, is a hole just before the last value in the first
    // case.
    EXPECT_EQ(p.Valor(caso.linhas, 16384), caso.colunaXfd ? QVariant(-double(caso.linhas)) : QVariant());
    EXPECT_EQ(p.Valor(caso.linhas, 16383), QVariant());
    if (ultima > caso.linhas) {
        EXPECT_EQ(p.Valor(ultima, 2), QVariant(7.0));
    }
}

// The first case spans 2000 * 16384 = 32,768,000 positions but holds only 4000 cells. The second
// holds two cells, A1 and one in column B, so its last row, 2 + LinhasAlemDasCelulas, is the
// furthest one accepted. GoogleTest builds test names from nome, which must be unique and use only
// ASCII letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Casos, PlanilhaXlsxAlcance, ::testing::Values(
    CasoAlcance{"coluna_xfd_em_cada_linha", 2000, true, 2000, 16384},
    CasoAlcance{"linha_no_limite", 1, false, 2 + PlanilhaXlsx::LinhasAlemDasCelulas, 2}),
    [](const auto &info) { return std::string(info.param.nome); });

// Serial days of cells shown as dates, from 0001-01-01 to 9999-12-31; anything else is refused.
struct CasoSerial { const char *nome; QString texto; QDateTime esperado; };
// An invalid esperado marks a serial that must be refused.
class PlanilhaXlsxSerial : public ::testing::TestWithParam<CasoSerial> {};

TEST_P(PlanilhaXlsxSerial, DataForaDoIntervaloEhRecusada)
{
    XlsxTeste x;
    x.cellXfs = uR"(<xf numFmtId="0"/><xf numFmtId="22"/>)"_s;
    // The text goes into the XML unchanged, so a case can hold forms such as inf that a formatted
    // number would not produce.
    x.linhas = uR"(<row r="1"><c r="C1" s="1"><v>%1</v></c></row>)"_s.arg(GetParam().texto);
    const QString arquivo = ArquivoTeste(u"serial.xlsx"_s);
    GravaXlsx(arquivo, x);
    if (GetParam().esperado.isValid()) {
        EXPECT_EQ(PlanilhaXlsx::LePrimeiraPlanilha(arquivo).Valor(1, 3), QVariant(GetParam().esperado));
        return;
    }
    // The message must name the cell and quote the value as the file spells it, so 1e308 appears
    // as "1e308" and not as a reformatted number.
    EXPECT_EQ(mensagemDe([&] { PlanilhaXlsx::LePrimeiraPlanilha(arquivo); }),
              u"A planilha \"%1\" está danificada: a célula C1 tem uma data inválida \"%2\"."_s.arg(
                  arquivo, GetParam().texto));
}

// The limits apply to the day, not the raw serial: 2958465.5 is noon on the last day and is
// accepted, while 2958466 is refused. 1e308 is finite but fits no integer type, so the range has
// to be checked before any conversion to whole days.
INSTANTIATE_TEST_SUITE_P(Casos, PlanilhaXlsxSerial, ::testing::Values(
    CasoSerial{"primeiro_dia", u"-693593"_s, QDateTime(QDate(1, 1, 1), QTime(0, 0))},
    CasoSerial{"ultimo_dia", u"2958465.5"_s, QDateTime(QDate(9999, 12, 31), QTime(12, 0))},
    CasoSerial{"antes_do_primeiro", u"-693594"_s, {}},
    CasoSerial{"depois_do_ultimo", u"2958466"_s, {}},
    CasoSerial{"enorme", u"1e308"_s, {}},
    CasoSerial{"enorme_negativo", u"-1e308"_s, {}},
    CasoSerial{"infinito", u"inf"_s, {}},
    CasoSerial{"nao_numero", u"NaN"_s, {}}),
    [](const auto &info) { return std::string(info.param.nome); });

enum class Conteudo {
    Xls, Lixo, ZipSemWorkbook, XmlQuebrado, TextoInexistente, ReferenciaInvalida, LinhaAlemDasCelulas,
    UltimaLinhaDaPlanilha, NoTamanhoMaximo, GrandeDemais
};
// mensagem keeps %1 for the file path, which is filled in when the test runs.
struct CasoErro { const char *nome; Conteudo conteudo; QString mensagem; };
class PlanilhaXlsxErro : public ::testing::TestWithParam<CasoErro> {};

// ASSERT_TRUE requires a function returning void and leaves only this helper, not the calling
// test. Destroying f on return flushes and closes the file before it is read.
void GravaBytes(const QString &caminho, const QByteArray &bytes)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void GravaComLinhas(const QString &caminho, const QString &linhas)
{
    XlsxTeste x;
    x.linhas = linhas;
    GravaXlsx(caminho, x);
}

TEST_P(PlanilhaXlsxErro, MensagemClara)
{
    const QString arquivo = ArquivoTeste(u"planilha.xlsx"_s);
    switch (GetParam().conteudo) {
    case Conteudo::Xls:
        // The file is named .xlsx like the others, so the reader can tell the old format only by
        // its content. It must get its own message, unlike the plain text of the next case.
        GravaBytes(arquivo, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
        break;
    case Conteudo::Lixo:
        GravaBytes(arquivo, "nome;valor\n1;2\n");
        break;
    case Conteudo::ZipSemWorkbook:
        // This is a real ZIP without a workbook, and it must get the same message as a file that
        // is no ZIP at all.
        GravaZip(arquivo, {{u"content.xml"_s, "<office:document-content/>"}});
        break;
    case Conteudo::XmlQuebrado:
        GravaComLinhas(arquivo, u"<row><c>"_s);
        break;
    case Conteudo::TextoInexistente:
        GravaComLinhas(arquivo, uR"(<row r="1"><c r="A1" t="s"><v>9</v></c></row>)"_s);
        break;
    case Conteudo::ReferenciaInvalida:
        GravaComLinhas(arquivo, uR"(<row r="1"><c r="1A"><v>1</v></c></row>)"_s);
        break;
    case Conteudo::LinhaAlemDasCelulas:
        // A1 has no value but still counts as a cell, which is why the expected message says 2.
        // Row 1003 is then 1001 rows past that count.
        GravaComLinhas(arquivo, uR"(<row r="1"><c r="A1"/></row><row r="1003"><c r="A1003"><v>1</v></c></row>)"_s);
        break;
    case Conteudo::UltimaLinhaDaPlanilha:
        GravaComLinhas(arquivo, uR"(<row r="1048576"><c r="A1048576"><v>1</v></c></row>)"_s);
        break;
    case Conteudo::NoTamanhoMaximo:
    case Conteudo::GrandeDemais: {
        // Holes, not bytes on disk: the size alone decides.
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The comparison adds 0 or 1 byte. A file of exactly TamanhoMaximo passes the size check
        // and fails later for not being a valid .xlsx, so the limit is inclusive.
        ASSERT_TRUE(f.resize(LimitesEntrada::TamanhoMaximo + (GetParam().conteudo == Conteudo::GrandeDemais)));
        break;
    }
    }
    const QString mensagem = mensagemDe([&] { PlanilhaXlsx::LePrimeiraPlanilha(arquivo); });
    // Only the start is compared, because the broken XML case expects more text after the part
    // name and "não é um XML válido".
    EXPECT_TRUE(mensagem.startsWith(GetParam().mensagem.arg(arquivo))) << mensagem.toStdString();
}

// The broken XML case names sheet2.xml although its rows were set as those of the first sheet, so
// the first sheet can't be found by assuming sheet1.xml.
INSTANTIATE_TEST_SUITE_P(Casos, PlanilhaXlsxErro, ::testing::Values(
    CasoErro{"xls_antigo", Conteudo::Xls,
             u"O arquivo \"%1\" está no formato antigo do Excel (.xls), que não é lido. "
             "Salve a planilha no formato .xlsx e tente novamente."_s},
    CasoErro{"nao_zip", Conteudo::Lixo, u"O arquivo \"%1\" não é uma planilha .xlsx válida."_s},
    CasoErro{"zip_sem_workbook", Conteudo::ZipSemWorkbook, u"O arquivo \"%1\" não é uma planilha .xlsx válida."_s},
    CasoErro{"xml_quebrado", Conteudo::XmlQuebrado,
             u"A planilha \"%1\" está danificada: a parte \"xl/worksheets/sheet2.xml\" não é um XML válido"_s},
    CasoErro{"texto_inexistente", Conteudo::TextoInexistente,
             u"A planilha \"%1\" está danificada: a célula A1 aponta para um texto compartilhado que não existe."_s},
    CasoErro{"referencia_invalida", Conteudo::ReferenciaInvalida,
             u"A planilha \"%1\" está danificada: referência de célula inválida \"1A\"."_s},
    CasoErro{"linha_alem_das_celulas", Conteudo::LinhaAlemDasCelulas,
             u"A planilha \"%1\" está danificada: a aba vai até a linha 1003, mas o número de células que "
             "contém é 2."_s},
    CasoErro{"ultima_linha_da_planilha", Conteudo::UltimaLinhaDaPlanilha,
             u"A planilha \"%1\" está danificada: a aba vai até a linha 1048576, mas o número de células que "
             "contém é 1."_s},
    CasoErro{"no_tamanho_maximo", Conteudo::NoTamanhoMaximo, u"O arquivo \"%1\" não é uma planilha .xlsx válida."_s},
    CasoErro{"grande_demais", Conteudo::GrandeDemais,
             u"O arquivo \"%1\" passa de 50 MB, o tamanho máximo de uma planilha."_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(PlanilhaXlsx, ArquivoInexistente)
{
    // Nothing is written under this name, so the reader must report a missing file rather than an
    // invalid one.
    const QString arquivo = ArquivoTeste(u"nao-existe.xlsx"_s);
    EXPECT_EQ(mensagemDe([&] { PlanilhaXlsx::LePrimeiraPlanilha(arquivo); }),
              u"O arquivo \"%1\" não foi encontrado."_s.arg(arquivo));
}
} // namespace
