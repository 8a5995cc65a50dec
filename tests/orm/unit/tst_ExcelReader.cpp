/*
 * Tests reading a spreadsheet through its title row, and converting a single cell value to text,
 * number, Boolean and date. The reader takes the first row as titles. First, Next and Eof walk the
 * rows below it, and FieldByName gives the field of the current row. The workbooks are built here
 * from raw row XML with XlsxTeste. The conversions are tested apart from any file, with a table
 * that lists the expected result of each one for the same value.
 */
#include "qxExcelReader.h"

#include "TestSupport.h"
#include "ZipTeste.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {
// Titles with blanks and small letters, a title used twice, a column without title, and rows
// with numbers, Booleans, dates and empty cells.
QString GravaFrota()
{
    XlsxTeste x;
    // Cells with t="s" hold a position in this list, counted from 0: A1 shows "  placa " and C1,
    // with 2, shows "tara". Changing the order here changes the titles.
    x.textos = {u"  placa "_s, u"Tara"_s, u"tara"_s, u"Ativo"_s, u"Compra"_s};
    // E2 picks the second style with s="1". Its number format 14 is a built-in date format, and
    // without it 45993 would be a plain number.
    x.cellXfs = uR"(<xf numFmtId="0"/><xf numFmtId="14"/>)"_s;
    x.linhas =
        uR"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c>)"
        uR"(<c r="D1" t="s"><v>3</v></c><c r="E1" t="s"><v>4</v></c></row>)"
        uR"(<row r="2"><c r="A2" t="inlineStr"><is><t>ABC1D23</t></is></c><c r="B2"><v>12</v></c>)"
        uR"(<c r="C2"><v>99</v></c><c r="D2" t="b"><v>1</v></c><c r="E2" s="1"><v>45993</v></c>)"
        uR"(<c r="F2" t="inlineStr"><is><t>sem título</t></is></c></row>)"
        uR"(<row r="3"><c r="A3" t="inlineStr"><is><t>XYZ9A87</t></is></c><c r="B3"><v>12.5</v></c></row>)"_s;
    const QString arquivo = ArquivoTeste(u"frota.xlsx"_s);
    GravaXlsx(arquivo, x);
    return arquivo;
}

TEST(TqxExcelReader, PercorreLinhasPelosTitulos)
{
    TqxExcelReader leitor(GravaFrota());
    // Titles are trimmed and put in capitals. The sixth one is empty because F2 has a value while
    // the title row stops at E1.
    EXPECT_EQ(leitor.Header(), (QStringList{u"PLACA"_s, u"TARA"_s, u"TARA"_s, u"ATIVO"_s, u"COMPRA"_s, QString()}));
    EXPECT_TRUE(leitor.FieldExists(u" Placa"_s));
    EXPECT_FALSE(leitor.FieldExists(u"Modelo"_s));

    QStringList placas;
    QList<int> taras;
    for (leitor.First(); !leitor.Eof(); leitor.Next()) {
        placas.append(leitor.FieldByName(u"placa "_s)->AsString());
        taras.append(leitor.FieldByName(u"TARA"_s)->AsInteger());   // the first of the two columns
    }
    EXPECT_EQ(placas, (QStringList{u"ABC1D23"_s, u"XYZ9A87"_s}));
    // The second weight is 12.5, which is not a whole number, so AsInteger gives 0 instead of
    // rounding it.
    EXPECT_EQ(taras, (QList<int>{12, 0}));

    leitor.First();
    // Day 45993 counted from 30 December 1899 is 2 December 2025.
    EXPECT_EQ(leitor.FieldByName(u"Compra"_s)->AsDateTime().Date(), QDate(2025, 12, 2));
    EXPECT_TRUE(leitor.FieldByName(u"Ativo"_s)->AsBoolean());
    // An unknown title gives a null pointer and no error, so a caller must test the result or ask
    // FieldExists first.
    EXPECT_EQ(leitor.FieldByName(u"Modelo"_s), nullptr);
    leitor.Next();
    // Row 3 ends at column B. The title exists, so there is still a field to ask, but it is null.
    EXPECT_TRUE(leitor.FieldByName(u"Ativo"_s)->IsNull());
}

TEST(TqxExcelReader, SoOsTitulosJaEstaNoFim)
{
    XlsxTeste x;
    x.linhas = uR"(<row r="1"><c r="A1" t="inlineStr"><is><t>Nome</t></is></c></row>)"_s;
    GravaXlsx(ArquivoTeste(u"vazia.xlsx"_s), x);
    TqxExcelReader leitor(ArquivoTeste(u"vazia.xlsx"_s));
    // Eof is already true after construction, without a call to First.
    EXPECT_TRUE(leitor.Eof());
}

TEST(TqxExcelReader, ArquivoQueNaoEPlanilha)
{
    // No test writes nada.xlsx, and the error comes from the constructor itself.
    EXPECT_EQ(mensagemDe([&] { TqxExcelReader leitor(ArquivoTeste(u"nada.xlsx"_s)); }),
              u"O arquivo \"%1\" não foi encontrado."_s.arg(ArquivoTeste(u"nada.xlsx"_s)));
}

// One cell value with what each conversion must give. dataHora is a day number: the whole part
// counts days from 30 December 1899 and the fraction is the time, so 18:00 adds 0.75.
struct CasoCampo
{
    const char *nome;
    QVariant valor;
    QString texto;
    int inteiro;
    double real;
    bool booleano;
    double dataHora;
};
class TqxExcelFieldConversao : public ::testing::TestWithParam<CasoCampo> {};

TEST_P(TqxExcelFieldConversao, Converte)
{
    const auto &c = GetParam();
    const TqxExcelField campo(c.valor);
    EXPECT_EQ(campo.IsNull(), !c.valor.isValid());
    EXPECT_EQ(campo.AsString(), c.texto);
    EXPECT_EQ(campo.AsInteger(), c.inteiro);
    EXPECT_DOUBLE_EQ(campo.AsFloat(), c.real);
    EXPECT_EQ(campo.AsBoolean(), c.booleano);
    EXPECT_DOUBLE_EQ(campo.AsDateTime().Value(), c.dataHora);
}

// A value that does not fit a conversion gives 0, false or the zero date, not an error. AsInteger
// takes 12.0 but gives 0 for 12.5 and for 1e20. Text is read with a decimal comma, so "3,25" is
// 3.25 while "3.25" gives 0. True comes from 1, a real Boolean or "yes" in either case, but not
// from 12 or "sim". A date written as text is not parsed.
INSTANTIATE_TEST_SUITE_P(Casos, TqxExcelFieldConversao, ::testing::Values(
    CasoCampo{"vazio",          QVariant(),       QString(),           0,  0,     false, 0},
    CasoCampo{"inteiro",        QVariant(12.0),   u"12"_s,             12, 12,    false, 0},
    CasoCampo{"fracao",         QVariant(12.5),   u"12,5"_s,           0,  12.5,  false, 0},
    CasoCampo{"um",             QVariant(1.0),    u"1"_s,              1,  1,     true,  0},
    CasoCampo{"grande",         QVariant(1e20),   u"1E20"_s,           0,  1e20,  false, 0},
    CasoCampo{"verdadeiro",     QVariant(true),   u"True"_s,           0,  0,     true,  0},
    CasoCampo{"yes",            QVariant(u"yes"_s), u"yes"_s,          0,  0,     true,  0},
    CasoCampo{"YES",            QVariant(u"YES"_s), u"YES"_s,          0,  0,     true,  0},
    CasoCampo{"sim",            QVariant(u"sim"_s), u"sim"_s,          0,  0,     false, 0},
    CasoCampo{"texto_virgula",  QVariant(u"3,25"_s), u"3,25"_s,        0,  3.25,  false, 0},
    CasoCampo{"texto_ponto",    QVariant(u"3.25"_s), u"3.25"_s,        0,  0,     false, 0},
    CasoCampo{"data_em_texto",  QVariant(u"02/12/2025"_s), u"02/12/2025"_s, 0, 0, false, 0},
    CasoCampo{"data",           QVariant(QDateTime(QDate(2025, 12, 2), QTime(0, 0))), u"02/12/2025"_s,
              0, 0, false, 45993},
    CasoCampo{"data_hora",      QVariant(QDateTime(QDate(2026, 1, 1), QTime(18, 0))), u"01/01/2026 18:00:00"_s,
              0, 0, false, 46023.75},
    CasoCampo{"so_hora",        QVariant(QDateTime(QDate(1899, 12, 30), QTime(6, 0))), u"06:00:00"_s,
              0, 0, false, 0.25}),
    [](const auto &info) { return std::string(info.param.nome); });
} // namespace
