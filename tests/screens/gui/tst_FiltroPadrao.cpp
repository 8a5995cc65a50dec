/*
 * Tests the filter dialogs and the functions that put their conditions into a dataset's query. The
 * first part opens each kind of dialog directly, fills in an operator and a value, and checks the
 * SQL condition, the readable memo line and whether a bad value keeps the dialog open. The second
 * part runs the whole path on a real table: AplicaFiltro opens the dialog for a field type, joins
 * the new condition to the WHERE text collected so far and reopens the dataset, and LimpaFiltro
 * undoes it. Those database tests run once per SQL dialect.
 */
#include "DBDateEditC.h"
#include "FiltroTeste.h"
#include "FormularioTeste.h"
#include "PeloDisplay.h"
#include "RespondedorTeste.h"
#include "uFiltroPadrao.h"
#include "uFuncoesModuloFiltro.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Lets the case table name a dialog by value; CriaFiltro turns it into an object when the test
// runs, so no widget is created while the parameters are being built.
enum class TipoDialogoFiltro { Texto, Inteiro, Decimal, Data, Booleano };

std::unique_ptr<TFFiltroPadrao> CriaFiltro(TipoDialogoFiltro tipo)
{
    switch (tipo) {
    case TipoDialogoFiltro::Texto: return std::make_unique<TFFiltroString>();
    case TipoDialogoFiltro::Inteiro: return std::make_unique<TFFiltroInteger>();
    case TipoDialogoFiltro::Decimal: return std::make_unique<TFFiltroDouble>();
    case TipoDialogoFiltro::Data: return std::make_unique<TFFiltroDate>();
    case TipoDialogoFiltro::Booleano: return std::make_unique<TFFiltroBoolean>();
    }
    // The switch returns for each enumerator, so this is reached only by a value outside the enum.
    return nullptr;
}

// One dialog run: what is entered and what must come out. An ignored entry and a refused one both
// leave retorno and linha empty; recusado tells them apart.
struct CasoDialogoFiltro
{
    const char *nome;
    TipoDialogoFiltro tipo;
    QString operador;
    QString valor;
    QString retorno;   // empty: nothing added
    QString linha;     // the memo line; empty: none
    bool recusado;     // a message refused the value and the dialog stays open
};

// The responder is a member, so it is in place before the test body opens a dialog and remains
// until after the dialog is gone. Its list of alerts tells whether a value was refused.
class FiltroDialogoTest : public ::testing::TestWithParam<CasoDialogoFiltro>
{
protected:
    RespondedorTeste m_respondedor;
};

TEST_P(FiltroDialogoTest, RetornoELinhaDoMemo)
{
    const CasoDialogoFiltro &c = GetParam();
    // Declared before the dialog, which holds a plain pointer to it, so the memo is destroyed
    // after the dialog.
    QPlainTextEdit memo;
    auto dialogo = CriaFiltro(c.tipo);
    dialogo->Coluna = u"p.campo"_s;
    dialogo->Caption = u"Campo"_s;
    dialogo->mFiltro = &memo;
    // Only the date dialog asks for today's date; a fixed day keeps the result independent of the
    // clock.
    if (auto *d = qobject_cast<TFFiltroDate *>(dialogo.get()))
        d->Hoje = [] { return QDate(2026, 3, 5); };
    dialogo->show();
    PreencheFiltro(*dialogo, c.operador, c.valor);
    dialogo->BtnConfirmar()->click();

    EXPECT_EQ(dialogo->Retorno, c.retorno);
    EXPECT_EQ(memo.toPlainText(), c.linha);
    // A refused value leaves the dialog open for correction; an accepted or ignored one closes it.
    EXPECT_EQ(dialogo->isVisible(), c.recusado);
    EXPECT_EQ(m_respondedor.Alertas().size(), c.recusado ? 1 : 0);
    // A dialog that has not been finished still has result 0, which is QDialog::Rejected, so the
    // refused cases expect that value while the window is open.
    EXPECT_EQ(dialogo->result(), c.recusado ? QDialog::Rejected : QDialog::Accepted);
}

// The text cases cover quoting: the apostrophe in O'Brien is doubled, and a\b becomes E'a\\b' with
// its backslash doubled. Decimals take a comma for the fraction and points for thousands, so
// 1.234,56 becomes 1234.56, while 12.5 is refused. Dates are read day first, so 01/12/2025 becomes
// 2025-12-01, and 31/02/2026 is refused because that day does not exist. A missing operator or an
// empty value adds nothing and raises no message, yet the dialog is accepted. The booleans need no
// operator.
INSTANTIATE_TEST_SUITE_P(
    Casos, FiltroDialogoTest,
    ::testing::Values(
        CasoDialogoFiltro{"ContemComAspas", TipoDialogoFiltro::Texto, u"Contém"_s, u"O'Brien"_s,
                   u" p.campo ilike '%O''Brien%' escape '!' "_s, u"Campo Contém O'Brien"_s, false},
        CasoDialogoFiltro{"IgualIgnoraCaixa", TipoDialogoFiltro::Texto, u"Igual"_s, u"abc"_s,
                   u" upper (p.campo) = upper('abc')"_s, u"Campo Igual abc"_s, false},
        CasoDialogoFiltro{"Diferente", TipoDialogoFiltro::Texto, u"Diferente"_s, u"a\\b"_s,
                   u" upper (p.campo) <> upper(E'a\\\\b')"_s, u"Campo Diferente a\\b"_s, false},
        CasoDialogoFiltro{"TextoVazio", TipoDialogoFiltro::Texto, u"Igual"_s, QString(), QString(), QString(), false},
        CasoDialogoFiltro{"TextoSemOperador", TipoDialogoFiltro::Texto, QString(), u"abc"_s, QString(), QString(), false},
        CasoDialogoFiltro{"InteiroMaiorOuIgual", TipoDialogoFiltro::Inteiro, u"Maior ou Igual"_s, u"10"_s, u" p.campo >= 10 "_s,
                   u"Campo Maior ou Igual 10"_s, false},
        CasoDialogoFiltro{"InteiroNegativoDiferente", TipoDialogoFiltro::Inteiro, u"Diferente"_s, u"-3"_s, u" p.campo <> -3 "_s,
                   u"Campo Diferente -3"_s, false},
        CasoDialogoFiltro{"InteiroComVirgula", TipoDialogoFiltro::Inteiro, u"Igual"_s, u"1,5"_s, QString(), QString(), true},
        CasoDialogoFiltro{"InteiroColadoComLetras", TipoDialogoFiltro::Inteiro, u"Menor"_s, u"1 or 1=1"_s, QString(), QString(),
                   true},
        CasoDialogoFiltro{"InteiroSemOperador", TipoDialogoFiltro::Inteiro, QString(), u"7"_s, QString(), QString(), false},
        CasoDialogoFiltro{"DecimalComVirgula", TipoDialogoFiltro::Decimal, u"Igual"_s, u"12,5"_s, u" p.campo = 12.5 "_s,
                   u"Campo Igual 12,5"_s, false},
        CasoDialogoFiltro{"DecimalComMilhar", TipoDialogoFiltro::Decimal, u"Menor ou Igual"_s, u"1.234,56"_s,
                   u" p.campo <= 1234.56 "_s, u"Campo Menor ou Igual 1.234,56"_s, false},
        CasoDialogoFiltro{"DecimalColadoComLetras", TipoDialogoFiltro::Decimal, u"Maior"_s, u"abc"_s, QString(), QString(), true},
        CasoDialogoFiltro{"DecimalComPontoSo", TipoDialogoFiltro::Decimal, u"Maior"_s, u"12.5"_s, QString(), QString(), true},
        CasoDialogoFiltro{"DataMaior", TipoDialogoFiltro::Data, u"Maior"_s, u"05/03/2026"_s, u" p.campo > '2026-03-05' "_s,
                   u"Campo Maior 05/03/2026"_s, false},
        CasoDialogoFiltro{"DataDoDiaComMenorOuIgual", TipoDialogoFiltro::Data, u"Menor ou Igual"_s, u"01/12/2025"_s,
                   u" p.campo <= '2025-12-01' "_s, u"Campo Menor ou Igual 01/12/2025"_s, false},
        CasoDialogoFiltro{"DataVazia", TipoDialogoFiltro::Data, u"Igual"_s, QString(), QString(), QString(), false},
        CasoDialogoFiltro{"DataInvalida", TipoDialogoFiltro::Data, u"Igual"_s, u"31/02/2026"_s, QString(), QString(), true},
        CasoDialogoFiltro{"DataSemOperador", TipoDialogoFiltro::Data, QString(), u"05/03/2026"_s, QString(), QString(), false},
        CasoDialogoFiltro{"BooleanoMarcado", TipoDialogoFiltro::Booleano, QString(), u"S"_s, u" p.campo is true "_s,
                   u"Campo Sim"_s, false},
        CasoDialogoFiltro{"BooleanoDesmarcado", TipoDialogoFiltro::Booleano, QString(), u"N"_s, u" p.campo is false "_s,
                   u"Campo Não"_s, false}),
    [](const ::testing::TestParamInfo<CasoDialogoFiltro> &info) { return std::string(info.param.nome); });

TEST(FiltroDialogo, FormShowEOperadores)
{
    TFFiltroDate data;
    data.Caption = u"Emissão"_s;
    data.Hoje = [] { return QDate(2026, 1, 31); };
    data.show();
    EXPECT_EQ(data.windowTitle(), u"Filtro Data"_s);
    EXPECT_EQ(data.lbCampo()->text(), u"Emissão"_s);
    // Showing the dialog fills the date from Hoje, so the function has to be set before show().
    EXPECT_EQ(data.dtData()->Date(), QDate(2026, 1, 31));
    // No operator is chosen at first, which is why confirming without picking one is a case of its
    // own.
    EXPECT_EQ(data.cbOperador()->currentIndex(), -1);
    QStringList operadores;
    for (int i = 0; i < data.cbOperador()->count(); ++i)
        operadores << data.cbOperador()->itemText(i);
    // Dates offer five operators, without "Diferente"; the integer dialog below has six.
    EXPECT_EQ(operadores, (QStringList{u"Igual"_s, u"Menor ou Igual"_s, u"Menor"_s, u"Maior"_s, u"Maior ou Igual"_s}));

    TFFiltroInteger inteiro;
    inteiro.show();
    EXPECT_EQ(inteiro.windowTitle(), u"Filtrar Valor"_s);
    EXPECT_EQ(inteiro.cbOperador()->count(), 6);
    // Typing takes only a number's characters.
    QTest::keyClicks(inteiro.edtCampo(), u"1a2-"_s);
    // The letter is dropped, and so is a minus sign after digits. A leading minus belongs to a
    // number, as the case with -3 shows.
    EXPECT_EQ(inteiro.edtCampo()->text(), u"12"_s);

    TFFiltroBoolean booleano;
    booleano.Caption = u"Ativo"_s;
    booleano.show();
    EXPECT_EQ(booleano.chCampo()->text(), u"Ativo"_s);
    // A checkbox alone decides the condition, so the operator box and its label stay hidden.
    EXPECT_FALSE(booleano.cbOperador()->isVisible());
    EXPECT_FALSE(booleano.Label1()->isVisible());
}

TEST(FiltroDialogo, MemoAcumulaLinhasComBarra)
{
    QPlainTextEdit memo;
    // Each round uses a new dialog, so only the shared memo carries the text along. The first line
    // has no separator; each later one is preceded by a line break and a bar.
    for (const QString &valor : {u"a"_s, u"b"_s, u"c"_s}) {
        TFFiltroString dialogo;
        dialogo.Coluna = u"nome"_s;
        dialogo.Caption = u"Nome"_s;
        dialogo.mFiltro = &memo;
        dialogo.show();
        PreencheFiltro(dialogo, u"Igual"_s, valor);
        dialogo.BtnConfirmar()->click();
    }
    EXPECT_EQ(memo.toPlainText(), u"Nome Igual a\n | Nome Igual b\n | Nome Igual c"_s);
}

// Runs the key test with both EntregaTecla values, because the shortcuts must work whichever way
// Tecla delivers the key.
class TeclasFiltroTest : public ::testing::TestWithParam<EntregaTecla>
{ };

TEST_P(TeclasFiltroTest, F9F10EEnter)
{
    // Shared by both dialogs below, so the final check also proves that the cancelled one left no
    // line behind.
    QPlainTextEdit memo;
    {
        TFFiltroString dialogo;
        dialogo.Coluna = u"nome"_s;
        dialogo.Caption = u"Nome"_s;
        dialogo.mFiltro = &memo;
        ASSERT_TRUE(MostraAtiva(dialogo));
        EXPECT_EQ(QApplication::focusWidget(), dialogo.cbOperador());
        dialogo.cbOperador()->setCurrentIndex(0);
        // Enter on the operator box moves on to the value and does not confirm the dialog.
        Tecla(GetParam(), *dialogo.cbOperador(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), dialogo.edtcampo());
        QTest::keyClicks(dialogo.edtcampo(), u"x"_s);
        // F10 closes the dialog although an operator and a value are filled in, and drops both.
        Tecla(GetParam(), *dialogo.edtcampo(), Qt::Key_F10);
        EXPECT_FALSE(dialogo.isVisible());
        EXPECT_TRUE(dialogo.Retorno.isEmpty());
        EXPECT_TRUE(memo.toPlainText().isEmpty());
    }
    TFFiltroString dialogo;
    dialogo.Coluna = u"nome"_s;
    dialogo.Caption = u"Nome"_s;
    dialogo.mFiltro = &memo;
    ASSERT_TRUE(MostraAtiva(dialogo));
    dialogo.cbOperador()->setCurrentIndex(0);
    dialogo.edtcampo()->setFocus();
    QTest::keyClicks(dialogo.edtcampo(), u"x"_s);
    // The same entry confirmed with F9 gives the condition and the memo line; the operator at
    // index 0 is "Igual".
    Tecla(GetParam(), *dialogo.edtcampo(), Qt::Key_F9);
    EXPECT_FALSE(dialogo.isVisible());
    EXPECT_EQ(dialogo.Retorno, u" upper (nome) = upper('x')"_s);
    EXPECT_EQ(memo.toPlainText(), u"Nome Igual x"_s);
}

INSTANTIATE_TEST_SUITE_P(Entregas, TeclasFiltroTest, ::testing::Values(EntregaTecla::Controle, EntregaTecla::Janela),
                         [](const auto &info) { return std::string(NomeEntrega(info.param)); });

// Gives each test a fresh table of five people, on the database chosen by the test parameter. The
// responder inherited by all these tests takes care of messages while the dialogs run.
class AplicaFiltroTest : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        // The base class may have skipped the test or failed, and the statements below need its
        // connection.
        if (IsSkipped() || HasFatalFailure())
            return;
        Banco().Executa(u"DROP TABLE IF EXISTS filtro_pessoa"_s);
        Banco().Executa(u"CREATE TABLE filtro_pessoa (cod INTEGER PRIMARY KEY, nome VARCHAR(40), valor NUMERIC(10,2),"
                        " qtd INTEGER, nascimento DATE, ativo BOOLEAN, obs TEXT)"_s);
        // The rows are picked to tell conditions apart: O'Brien and Obrist differ only from the
        // apostrophe on, two people share the value 12.50, and row 5 is inactive but has a qtd
        // above 100.
        Banco().Executa(u"INSERT INTO filtro_pessoa VALUES"
                        " (1, 'Ana', 10.50, 1, '2000-01-10', true, 'x'),"
                        " (2, 'O''Brien', 12.50, 5, '1990-06-01', true, 'y'),"
                        " (3, 'Bruno', 99.00, 7, '1985-03-05', false, 'z'),"
                        " (4, 'Obrist', 12.50, 9, '2001-12-31', true, 'w'),"
                        " (5, 'Carla', 300.00, 200, '1970-07-07', false, 'v')"_s);
    }

    // Walks the whole dataset and returns the codes in the order it delivers them, so an ORDER BY
    // can be checked too. It leaves the dataset at its end.
    QList<int> Codigos(DataSet &ds)
    {
        QList<int> codigos;
        for (ds.First(); !ds.Eof(); ds.Next())
            codigos << ds.FieldByName(u"cod"_s).AsInteger();
        return codigos;
    }

    RespondedorTeste m_respondedor;
};

TEST_P(AplicaFiltroTest, DoisFiltrosEstreitamConsultaSimplesEComWhereEOrderBy)
{
    const QString simples = u"SELECT cod, nome, valor, nascimento FROM filtro_pessoa"_s;
    // The OR shows whether the query's own condition stays grouped. If the filters were appended
    // without parentheses, AND would bind first and ativo alone would keep row 2, born in 1990,
    // after the second filter; the expected result is 4 and 1.
    const QString composta =
        u"SELECT cod, nome, valor, nascimento FROM filtro_pessoa WHERE ativo OR qtd > 100 ORDER BY cod DESC"_s;
    struct Caso { QString sql; QList<int> depoisDoPrimeiro, depoisDoSegundo, semFiltro; };
    for (const Caso &caso : {Caso{simples, {1, 2, 3, 4}, {1, 4}, {1, 2, 3, 4, 5}},
                             Caso{composta, {4, 2, 1}, {4, 1}, {5, 4, 2, 1}}}) {
        SCOPED_TRACE(caso.sql.toStdString());
        DadosTeste dados(Banco(), caso.sql);
        dados.Abre();
        QPlainTextEdit memo;
        QString where;
        bool aberto = false;
        // The answer is prepared before the call, since AplicaFiltro does not return until its
        // dialog is done. The flag reports that a dialog really opened.
        RespondeFiltro(u"Menor"_s, u"100"_s, &aberto);
        FuncoesModuloFiltro::AplicaFiltro(u"valor"_s, u"Valor"_s, u"TBCDField"_s, *dados.ds, caso.sql, &memo, where);
        ASSERT_TRUE(aberto);
        EXPECT_EQ(where, u" valor < 100 "_s);
        QList<int> codigos = Codigos(*dados.ds);
        // The simple query has no ORDER BY, so the server may return its rows in any order and
        // they are sorted for the comparison. The other query is compared as delivered, which
        // proves that its descending order survives the filter.
        if (caso.sql == simples)
            std::sort(codigos.begin(), codigos.end());
        EXPECT_EQ(codigos, caso.depoisDoPrimeiro);

        RespondeFiltro(u"Maior"_s, u"01/01/1995"_s);
        FuncoesModuloFiltro::AplicaFiltro(u"nascimento"_s, u"Nascimento"_s, u"TDateField"_s, *dados.ds, caso.sql, &memo,
                                          where);
        // Each condition keeps its own surrounding spaces and they are joined by " and ", hence
        // the double spaces. The where string is both input and output and has to be passed on
        // from one call to the next.
        EXPECT_EQ(where, u" valor < 100  and  nascimento > '1995-01-01' "_s);
        codigos = Codigos(*dados.ds);
        if (caso.sql == simples)
            std::sort(codigos.begin(), codigos.end());
        EXPECT_EQ(codigos, caso.depoisDoSegundo);
        EXPECT_EQ(memo.toPlainText(), u"Valor Menor 100\n | Nascimento Maior 01/01/1995"_s);

        // Clearing empties the WHERE text and the memo and restores the base SQL, so the rows of
        // the unfiltered query come back: 5, 4, 2, 1 for the one with the OR.
        FuncoesModuloFiltro::LimpaFiltro(*dados.ds, caso.sql, &memo, where);
        EXPECT_TRUE(where.isEmpty());
        EXPECT_TRUE(memo.toPlainText().isEmpty());
        EXPECT_EQ(dados.ds->SQLText().trimmed(), caso.sql);
        codigos = Codigos(*dados.ds);
        if (caso.sql == simples)
            std::sort(codigos.begin(), codigos.end());
        EXPECT_EQ(codigos, caso.semFiltro);
    }
}

TEST_P(AplicaFiltroTest, CadaTipoDeCampoAbreSeuDialogo)
{
    const QString sql = u"SELECT cod, nome, qtd, ativo, obs FROM filtro_pessoa ORDER BY cod"_s;
    struct Caso { QString coluna, tipo, operador, valor; QList<int> codigos; };
    // The text o'b finds O'Brien but not Obrist, and "ana" finds Ana, as both text operators
    // ignore case. For qtd, 7 or more gives the rows with 7, 9 and 200. N leaves the checkbox
    // clear and selects the inactive rows 3 and 5.
    for (const Caso &caso : {Caso{u"nome"_s, u"TStringField"_s, u"Contém"_s, u"o'b"_s, {2}},
                             Caso{u"nome"_s, u"TStringField"_s, u"Igual"_s, u"ana"_s, {1}},
                             Caso{u"qtd"_s, u"TIntegerField"_s, u"Maior ou Igual"_s, u"7"_s, {3, 4, 5}},
                             Caso{u"qtd"_s, u"TLargeintField"_s, u"Diferente"_s, u"5"_s, {1, 3, 4, 5}},
                             Caso{u"ativo"_s, u"TBooleanField"_s, QString(), u"N"_s, {3, 5}}}) {
        SCOPED_TRACE((caso.tipo + u' ' + caso.valor).toStdString());
        DadosTeste dados(Banco(), sql);
        dados.Abre();
        QString where;
        RespondeFiltro(caso.operador, caso.valor);
        // The memo is optional: with a null pointer the filter still applies and just writes no
        // line.
        FuncoesModuloFiltro::AplicaFiltro(caso.coluna, u"Coluna"_s, caso.tipo, *dados.ds, sql, nullptr, where);
        EXPECT_EQ(Codigos(*dados.ds), caso.codigos);
    }
}

TEST_P(AplicaFiltroTest, SemCondicaoAConsultaFicaComoEstava)
{
    const QString sql = u"SELECT cod, nome, nascimento, obs FROM filtro_pessoa ORDER BY cod"_s;
    DadosTeste dados(Banco(), sql);
    dados.Abre();
    QPlainTextEdit memo;
    // This condition is in the string but was never applied to the dataset. If a call without a
    // new condition rebuilt the query anyway, row 1 would vanish from the result below.
    QString where = u" cod > 1 "_s;
    // A memo field opens no dialog; an empty date and a confirm without operator add nothing.
    bool aberto = true;
    RespondeFiltro(u"Igual"_s, u"x"_s, &aberto);
    FuncoesModuloFiltro::AplicaFiltro(u"obs"_s, u"Obs"_s, u"TMemoField"_s, *dados.ds, sql, &memo, where);
    // Runs the pending events before the flag is read, so a dialog that opened late would still be
    // noticed.
    QCoreApplication::processEvents();
    // The flag started as true, so false means that RespondeFiltro reset it and no dialog set it
    // again.
    EXPECT_FALSE(aberto);
    RespondeFiltro(u"Igual"_s, QString());
    FuncoesModuloFiltro::AplicaFiltro(u"nascimento"_s, u"Nascimento"_s, u"TDateField"_s, *dados.ds, sql, &memo, where);
    RespondeFiltro(QString(), u"Ana"_s);
    FuncoesModuloFiltro::AplicaFiltro(u"nome"_s, u"Nome"_s, u"TStringField"_s, *dados.ds, sql, &memo, where);
    EXPECT_EQ(where, u" cod > 1 "_s);
    EXPECT_TRUE(memo.toPlainText().isEmpty());
    EXPECT_EQ(dados.ds->SQLText().trimmed(), sql);
    EXPECT_EQ(Codigos(*dados.ds), (QList<int>{1, 2, 3, 4, 5}));
}

// A condition the database refuses is taken back: before, it stayed in the WHERE text and every
// later filter failed with it until "Limpar".
TEST_P(AplicaFiltroTest, CondicaoRecusadaNaoFica)
{
    const QString sql = u"SELECT cod, nome, qtd FROM filtro_pessoa ORDER BY cod"_s;
    DadosTeste dados(Banco(), sql);
    dados.Abre();
    QPlainTextEdit memo;
    QString where;
    RespondeFiltro(u"Maior"_s, u"1"_s);
    FuncoesModuloFiltro::AplicaFiltro(u"qtd"_s, u"Qtd"_s, u"TIntegerField"_s, *dados.ds, sql, &memo, where);
    // Taken after the first filter, so the comparison below expects the filtered query back and
    // not the base one.
    const QString sqlAntes = dados.ds->SQLText();
    RespondeFiltro(u"Igual"_s, u"Ana"_s);
    // The dialog accepts the entry, as it does not know the columns; the database refuses it when
    // the query is reopened, and the exception reaches the caller.
    EXPECT_ANY_THROW(FuncoesModuloFiltro::AplicaFiltro(u"coluna_que_nao_existe"_s, u"Nome"_s, u"TStringField"_s,
                                                       *dados.ds, sql, &memo, where));
    // The condition, the memo, the SQL and the open dataset must all be as they were before the
    // failed call. Rows 2 to 5 are those with qtd above 1.
    EXPECT_EQ(where, u" qtd > 1 "_s);
    EXPECT_EQ(memo.toPlainText(), u"Qtd Maior 1"_s);
    EXPECT_EQ(dados.ds->SQLText(), sqlAntes);
    EXPECT_TRUE(dados.ds->Active());
    EXPECT_EQ(Codigos(*dados.ds), (QList<int>{2, 3, 4, 5}));
    // The next filter works.
    RespondeFiltro(u"Contém"_s, u"o"_s);
    FuncoesModuloFiltro::AplicaFiltro(u"nome"_s, u"Nome"_s, u"TStringField"_s, *dados.ds, sql, &memo, where);
    // Both conditions apply: of the rows with qtd above 1, O'Brien, Bruno and Obrist contain an
    // "o" in either case, and Carla does not.
    EXPECT_EQ(Codigos(*dados.ds), (QList<int>{2, 3, 4}));
}

// "Contém" finds the typed text as it stands: "%", "_", "!" and "\" are no wildcards nor escapes
// on either server.
TEST_P(AplicaFiltroTest, ContemAchaCuringasComoTexto)
{
    Banco().Executa(u"DROP TABLE IF EXISTS filtro_curinga"_s);
    Banco().Executa(u"CREATE TABLE filtro_curinga (cod INTEGER PRIMARY KEY, nome VARCHAR(40))"_s);
    // The position plus one becomes the code. Several names are near misses: if its sign acted as
    // a wildcard, "10%" would also find 100, and "1_0" would also find 100 and 120.
    const QStringList nomes{u"10%"_s, u"100"_s, u"1_0"_s, u"120"_s, u"a!b"_s, u"ab"_s, u"a\\b"_s, u"a\\%b"_s};
    for (int i = 0; i < nomes.size(); ++i) {
        QSqlQuery q(Banco().Conexao());
        // Bound values store the names exactly as written, whatever rules the server has for
        // backslashes in literals.
        q.prepare(u"INSERT INTO filtro_curinga (cod, nome) VALUES (?, ?)"_s);
        q.addBindValue(i + 1);
        q.addBindValue(nomes[i]);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    const QString sql = u"SELECT cod, nome FROM filtro_curinga ORDER BY cod"_s;
    // A single "%" finds codes 1 and 8, the names that really contain one, and not the whole
    // table. The backslash finds 7 and 8, and a backslash followed by "%" only 8. "AB" finds just
    // code 6, which shows that case is still ignored while the "!" in a!b counts as a character.
    const struct
    {
        QString valor;
        QList<int> codigos;
    } casos[]{
        {u"10%"_s, {1}},  {u"1_0"_s, {3}},   {u"%"_s, {1, 8}}, {u"_"_s, {3}},
        {u"!"_s, {5}},    {u"a!b"_s, {5}},   {u"\\"_s, {7, 8}}, {u"\\%"_s, {8}},
        {u"AB"_s, {6}},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.valor.toStdString());
        DadosTeste dados(Banco(), sql);
        dados.Abre();
        QString where;
        RespondeFiltro(u"Contém"_s, caso.valor);
        FuncoesModuloFiltro::AplicaFiltro(u"nome"_s, u"Nome"_s, u"TStringField"_s, *dados.ds, sql, nullptr, where);
        // On a mismatch the generated condition is printed, which shows how the text was escaped
        // for that dialect.
        EXPECT_EQ(Codigos(*dados.ds), caso.codigos) << where.toStdString();
    }
}

// Repeats each AplicaFiltroTest for the dialects that DialetosDeTeste lists, so an expected result
// has to hold on all of them.
INSTANTIATE_TEST_SUITE_P(Dialetos, AplicaFiltroTest, DialetosDeTeste(), NomeDialeto);

} // namespace
