/*
 * Checks the shared form routines against a live PostgreSQL table: saving with an audit row,
 * duplicate lookup, required controls, sequence rollback, stored grid layouts and in-memory
 * search. The fixture creates the table and a one-record dataset, and the tests open it on a code,
 * change fields and call the routine under test. Results are then read back by plain SQL, so that
 * they don't depend on what the dataset holds in memory. A responder object collects the messages
 * shown, and the tests compare its texts with the wording and number expected, or with none at
 * all.
 */
#include "DBGridC.h"
#include "FormularioTeste.h"
#include "ModulosTeste.h"
#include "RespondedorTeste.h"
#include "TestSupport.h"
#include "UFuncoesFormulariosPadrao.h"
#include "uCadastro.h"

#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// A table with text, memo, bytea, a password, a group and a real number.
class CofreTest : public TesteComEmpresaLogada
{
protected:
    // Rows get codes 1 to 3 from the serial: Alfa in group 1 with 12.5, O'Brien in group 2 with 3,
    // Beta in group 2 with 7. The duplicate, sequence and search tests below rely on these codes
    // and groups.
    void SetUp() override
    {
        // The base can skip or fail, for which GoogleTest does not leave this function by itself.
        // The check that follows stops the setup before it uses a company that may not be there.
        TesteComEmpresaLogada::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The check on valor gives the tests a change that the server refuses, while the text,
        // bytea and senha columns exercise the special cases of the audit report.
        Empresa().Executa(
            u"create table cofre (codcofre serial primary key, nome varchar(40), observacao text, "
            u"foto bytea, senha varchar(30), codgrupo integer, valor double precision check (valor >= 0))"_s);
        Empresa().Executa(u"insert into cofre (nome, codgrupo, valor) values ('Alfa', 1, 12.5), ('O''Brien', 2, 3), "
                          u"('Beta', 2, 7)"_s);
        m_tab = std::make_unique<DataSet>(&Empresa().Conexao());
        // The dataset holds at most one record, picked by its key, in the way a register screen
        // edits it.
        m_tab->SetSQL(
            u"select codcofre, nome, observacao, foto, senha, codgrupo, valor from cofre where codcofre = :codcofre"_s);
        // With this default an appended record already has its key before it is saved, and the
        // audit test reads it right after Append.
        m_tab->FieldOptions(u"codcofre"_s).defaultExpression = u"nextval('cofre_codcofre_seq'::regclass)"_s;
        // These captions, not the column names, are what the reports and the duplicate messages
        // print, as in "Nome ALFA já Informado no Código 1".
        const QList<std::pair<QString, QString>> rotulos{
            {u"codcofre"_s, u"Código"_s}, {u"nome"_s, u"Nome"_s},   {u"observacao"_s, u"Observação"_s},
            {u"foto"_s, u"Foto"_s},       {u"senha"_s, u"Senha"_s}, {u"codgrupo"_s, u"Grupo"_s},
            {u"valor"_s, u"Valor"_s}};
        for (const auto &[campo, rotulo] : rotulos)
            m_tab->FieldOptions(campo).displayLabel = rotulo;
    }
    void TearDown() override
    {
        // The dataset was built on the base's connection, so it is destroyed before the base tears
        // that connection down.
        m_tab.reset();
        TesteComEmpresaLogada::TearDown();
    }

    DataSet &Tab() { return *m_tab; }
    // Opens the dataset on one record. Codes start at 1, so AbreNa(0) yields an empty dataset
    // ready for Append.
    void AbreNa(int codigo)
    {
        // The dataset is closed first so that Open runs the query again with the new parameter
        // instead of keeping the earlier record.
        Tab().Close();
        Tab().ParamByName(u"codcofre"_s).SetAsInteger(codigo);
        Tab().Open();
    }
    QString Valor(const QString &sql) { return Empresa().Valor(sql); }
    // The last audit row's report with its date line blanked.
    QString UltimoRelatorio()
    {
        // The newest row is found by its descending key, not by its time, since two saves in one
        // test can fall within the same second.
        QString texto =
            Valor(u"select informacoes from historicoregistro order by codhistoricoregistro desc limit 1"_s);
        static const QRegularExpression data(u"Alteração\\.\\.: \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d"_s);
        // Without this check a report lacking the date would only show up as a confusing text
        // difference in the caller.
        EXPECT_TRUE(data.match(texto).hasMatch()) << texto.toStdString();
        return texto.replace(data, u"Alteração..: <data>"_s);
    }
    // Expected opening of each report, with the same <data> mark that UltimoRelatorio puts in
    // place of the time. The sequence is 0 in all the reports checked here.
    QString Cabecalho(int codigo)
    {
        return u"Nome Funcionario.......: Ana Souza\r\nData / Hora Alteração..: <data>\r\n"
               u"Modulo.................: Cofre\r\nTabela Banco...........: cofre\r\n"
               u"Codigo.................: %1\r\nsequência..............: 0\r\n\r\n"_s.arg(codigo);
    }

    RespondedorTeste m_respondedor;
    std::unique_ptr<DataSet> m_tab;
};

const QString kTracos = u"-----------------------------\r\n"_s;

// Follows one record through insertion, change and deletion, comparing the exact text of the first
// two reports. Line ends and dotted padding are part of that text, so a change of format in the
// routine has to be repeated here.
TEST_F(CofreTest, AuditoriaDeInsercaoAlteracaoEExclusao)
{
    AbreNa(0);
    Tab().Append();
    const int codigo = Tab().FieldByName(u"codcofre"_s).AsInteger();
    Tab().FieldByName(u"nome"_s).SetAsString(u"Gama"_s);
    Tab().FieldByName(u"observacao"_s).SetAsString(u"linha 1\nlinha 2"_s);
    // The bytes are set on purpose although the expected report has no Foto entry: binary content
    // is left out of the audit.
    Tab().FieldByName(u"foto"_s).SetAsBytes(QByteArray("\x89PNG", 4));
    Tab().FieldByName(u"senha"_s).SetAsString(u"abc123"_s);
    Tab().FieldByName(u"codgrupo"_s).SetAsInteger(1);
    Tab().FieldByName(u"valor"_s).SetAsFloat(2.5);
    ASSERT_TRUE(TCadastro::GravaCadastro(nullptr, u"Cofre"_s, u"cofre"_s, Tab(), u"codcofre"_s, nullptr, false));
    // Fields come in query order. The memo keeps its own bare line feed while report lines end in
    // CR LF, the password becomes eight asterisks, and 2.5 is printed with a decimal comma.
    EXPECT_EQ(UltimoRelatorio(),
              Cabecalho(codigo) + u"********** Registro Inserido **********\r\n"_s
                  + u"Campo..: Código\r\n.......: %1\r\n"_s.arg(codigo) + kTracos
                  + u"Campo..: Nome\r\n.......: Gama\r\n"_s + kTracos
                  + u"Campo..: Observação\r\n.......: linha 1\nlinha 2\r\n"_s + kTracos
                  + u"Campo..: Senha\r\n.......: ********\r\n"_s + kTracos + u"Campo..: Grupo\r\n.......: 1\r\n"_s
                  + kTracos + u"Campo..: Valor\r\n.......: 2,5\r\n"_s + kTracos);
    // There is no where clause, so this also relies on the insertion having written the table's
    // single row. The columns are glued together without separators, then compared in one go.
    EXPECT_EQ(
        Valor(u"select tipoalteracao || codregistro || modulo || tabelabanco || sequenciaregistro || codfuncionario "
              u"from historicoregistro"_s),
        u"Inserção%1Cofrecofre0%2"_s.arg(codigo).arg(Empresa().CodFuncionario));

    AbreNa(codigo);
    Tab().Edit();
    Tab().FieldByName(u"nome"_s).SetAsString(u"Gama II"_s);
    Tab().FieldByName(u"senha"_s).SetAsString(u"outra"_s);
    ASSERT_TRUE(TCadastro::GravaCadastro(nullptr, u"Cofre"_s, u"cofre"_s, Tab(), u"codcofre"_s, nullptr, false));
    // Only the two edited fields appear. The password entry shows that it changed, but both its
    // old and new values are masked.
    EXPECT_EQ(UltimoRelatorio(),
              Cabecalho(codigo) + u"---------- Informações Alteradas ----------\r\n\r\n"_s
                  + u"Campo......: Nome\r\n-Anterior..: Gama\r\n-Novo......: Gama II\r\n"_s + kTracos
                  + u"Campo......: Senha\r\n-Anterior..: ********\r\n-Novo......: ********\r\n"_s + kTracos);

    // An unchanged edit writes nothing.
    Tab().Edit();
    // The save still returns true when there is nothing to write, so a caller can't take true as
    // proof of a new audit row.
    ASSERT_TRUE(TCadastro::GravaCadastro(nullptr, u"Cofre"_s, u"cofre"_s, Tab(), u"codcofre"_s, nullptr, false));
    EXPECT_EQ(Valor(u"select count(*) from historicoregistro"_s), u"2"_s);

    // The routine is called directly and the record itself stays in the table; only the text for a
    // deletion is under test. It reads the field values from the open dataset.
    GravaHistoricoRegistro(Tab(), u"Cofre"_s, u"cofre"_s, codigo, 0, TTipoAlteracao::Exclusao);
    EXPECT_TRUE(UltimoRelatorio().startsWith(Cabecalho(codigo) + u"********** REGISTRO EXCLUÍDO **********\r\n"_s
                                             + u"Campo..: Código\r\n.......: %1\r\n"_s.arg(codigo)));
    // Joins all the reports, because the first password was the new value in the insertion and the
    // old value in the change.
    EXPECT_FALSE(Valor(u"select string_agg(informacoes, '') from historicoregistro"_s).contains(u"abc123"_s));
    EXPECT_TRUE(m_respondedor.Textos().isEmpty());
}

// A save the server refuses must leave neither the changed row nor an audit row, and must keep the
// user's edit pending so that it can be corrected.
TEST_F(CofreTest, AlteracaoRecusadaNaoDeixaAuditoria)
{
    AbreNa(1);
    Tab().Edit();
    // -1 breaks the column's check (valor >= 0), so the refusal comes from the server and not from
    // a test on the screen.
    Tab().FieldByName(u"valor"_s).SetAsFloat(-1);
    EXPECT_FALSE(TCadastro::GravaCadastro(nullptr, u"Cofre"_s, u"cofre"_s, Tab(), u"codcofre"_s, nullptr, true));
    EXPECT_EQ(Valor(u"select count(*) from historicoregistro"_s), u"0"_s);
    EXPECT_TRUE(Tab().UpdatesPending());
    EXPECT_EQ(Valor(u"select valor from cofre where codcofre = 1"_s), u"12.5"_s);
    ASSERT_FALSE(m_respondedor.Textos().isEmpty());
    EXPECT_FALSE(m_respondedor.Textos().contains(u"Operação realizada com sucesso!"_s));
    // The connection takes the next change as usual.
    Tab().CancelUpdates();
    Tab().Edit();
    Tab().FieldByName(u"valor"_s).SetAsFloat(1);
    // PostgreSQL rejects further commands in an aborted transaction until it is rolled back, so
    // this save succeeds only if the failed one was properly ended.
    EXPECT_TRUE(TCadastro::GravaCadastro(nullptr, u"Cofre"_s, u"cofre"_s, Tab(), u"codcofre"_s, nullptr, false));
    EXPECT_EQ(Valor(u"select count(*) from historicoregistro"_s), u"1"_s);
}

// The record and its audit row must survive when the list behind the screen can't be reloaded
// afterwards.
TEST_F(CofreTest, ListaQueNaoAcompanhaNaoDesfazOGravado)
{
    Empresa().Executa(u"create view cofre_vista as select codcofre, nome from cofre"_s);
    DataSet lista(&Empresa().Conexao());
    lista.SetSQL(u"select codcofre, nome from cofre_vista order by codcofre"_s);
    lista.Open();
    DataSource fonte;
    fonte.SetDataSet(&lista);
    // The list is already open on the view, so dropping it now makes any later reload of that
    // query fail while the table cofre stays usable.
    Empresa().Executa(u"drop view cofre_vista"_s);
    AbreNa(0);
    Tab().Append();
    Tab().FieldByName(u"nome"_s).SetAsString(u"Delta"_s);
    EXPECT_TRUE(TCadastro::GravaCadastro(&fonte, u"Cofre"_s, u"cofre"_s, Tab(), u"codcofre"_s, nullptr, false));
    EXPECT_EQ(Valor(u"select count(*) from cofre where nome = 'Delta'"_s), u"1"_s);
    EXPECT_EQ(Valor(u"select count(*) from historicoregistro"_s), u"1"_s);
    EXPECT_FALSE(Tab().UpdatesPending());
}

// One row of the duplicate check: the record to open, the value to put in it and the message
// expected.
struct CasoDuplicado
{
    // Becomes the suffix of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char *nome;
    int codigo; // the record edited; 0: a new one
    const char *campo;
    QVariant valor;
    // When true, the codgrupo field is handed over as a filter and only rows of the same group
    // count as duplicates.
    bool comFiltro;
    int grupo;
    QString mensagem; // empty: not a duplicate
};

class DuplicadoTest : public CofreTest, public ::testing::WithParamInterface<CasoDuplicado>
{ };

// The value is only set in the dataset and never saved, so the lookup compares a pending value
// with the stored rows. The record's own key is passed along to keep it from matching itself.
TEST_P(DuplicadoTest, ProcuraEmOutrasLinhas)
{
    const CasoDuplicado &c = GetParam();
    AbreNa(c.codigo);
    if (c.codigo == 0)
        Tab().Append();
    else
        Tab().Edit();
    Tab().FieldByName(u"codgrupo"_s).SetAsInteger(c.grupo);
    Tab().FieldByName(QString::fromLatin1(c.campo)).SetValue(c.valor);
    const bool livre =
        TestaCampoDuplicado(u"cofre"_s, c.comFiltro ? &Tab().FieldByName(u"codgrupo"_s) : nullptr,
                            Tab().FieldByName(u"codcofre"_s), Tab().FieldByName(QString::fromLatin1(c.campo)));
    EXPECT_EQ(livre, c.mensagem.isEmpty());
    EXPECT_EQ(m_respondedor.Textos(), c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
}

// Lookup ignores case, yet the message repeats the text as typed. "Alfa" is free in group 2
// because code 1 is in group 1, whereas "beta" meets code 3 in that same group. Renaming record 1
// to "alfa" finds only itself. Real numbers are compared by value: 12.5 meets code 1, 12.25 meets
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Casos, DuplicadoTest,
    ::testing::Values(
        CasoDuplicado{"caixa", 0, "nome", u"ALFA"_s, false, 1, u"Nome ALFA já Informado no Código 1"_s},
        CasoDuplicado{"o_proprio", 1, "nome", u"alfa"_s, false, 1, QString()},
        CasoDuplicado{"filtro_outro_grupo", 0, "nome", u"Alfa"_s, true, 2, QString()},
        CasoDuplicado{"filtro_mesmo_grupo", 0, "nome", u"beta"_s, true, 2, u"Nome beta já Informado no Código 3"_s},
        CasoDuplicado{"aspas", 0, "nome", u"o'brien"_s, false, 1, u"Nome o'brien já Informado no Código 2"_s},
        CasoDuplicado{"real_igual", 0, "valor", 12.5, false, 1, u"Valor 12,5 já Informado no Código 1"_s},
        CasoDuplicado{"real_diferente", 0, "valor", 12.25, false, 1, QString()}),
    [](const auto &info) { return std::string(info.param.nome); });

// A register screen with two required controls.
class TFCadastroCofre : public TFCadastroPadrao
{
public:
    // The name control is created before the memo, and the required-field test depends on that
    // order. The dataset is connected last, once both controls know their fields.
    explicit TFCadastroCofre(DataSet &tab)
    {
        auto *layout = new QVBoxLayout(PainelSuperior());
        lblNome = new QLabel(u"Nome"_s, PainelSuperior());
        edtNome = new TDBEditC(PainelSuperior());
        lblObs = new QLabel(u"Observação"_s, PainelSuperior());
        memo = new TDBMemoC(PainelSuperior());
        edtNome->SetDataSource(DSTabela());
        edtNome->SetDataField(u"nome"_s);
        edtNome->Set_01Obrigatorio(true);
        // The linked label supplies the name used in the message, as in "Nome Não Informado".
        edtNome->Set_02Titulo(lblNome);
        memo->SetDataSource(DSTabela());
        memo->SetDataField(u"observacao"_s);
        memo->Set_01Obrigatorio(true);
        memo->Set_02Titulo(lblObs);
        for (QWidget *w : std::initializer_list<QWidget *>{lblNome, edtNome, lblObs, memo})
            layout->addWidget(w);
        DSTabela()->SetDataSet(&tab);
    }
    // The dataset belongs to the fixture and outlives the screen, so it is released here while the
    // data source still exists.
    ~TFCadastroCofre() override { DSTabela()->SetDataSet(nullptr); }
    QLabel *lblNome, *lblObs;
    TDBEditC *edtNome;
    TDBMemoC *memo;
};

// Each failed check shows one message and moves the focus to the first empty control, in component
// order.
TEST_F(CofreTest, ObrigatoriosNaOrdemDosComponentes)
{
    AbreNa(1);
    TFCadastroCofre tela(Tab());
    ASSERT_TRUE(MostraAtiva(tela));
    // Browsing: False without a word.
    EXPECT_FALSE(VerificaCamposObrigatorios(tela));
    EXPECT_TRUE(m_respondedor.Textos().isEmpty());

    AbreNa(0);
    Tab().Append();
    // Focus starts on the second control, so the next check has to move it back to the name for
    // the test to pass.
    tela.memo->setFocus();
    EXPECT_FALSE(VerificaCamposObrigatorios(tela));
    EXPECT_EQ(tela.focusWidget(), tela.edtNome);
    tela.edtNome->setText(u"Delta"_s);
    EXPECT_FALSE(VerificaCamposObrigatorios(tela));
    EXPECT_EQ(tela.focusWidget(), tela.memo);
    // With no label to name the field, the routine falls back on the general message about the
    // fields in bold.
    tela.edtNome->Set_02Titulo(nullptr);
    tela.edtNome->clear();
    EXPECT_FALSE(VerificaCamposObrigatorios(tela));
    // A single space counts as filled in: the check does not trim the text.
    tela.edtNome->setText(u" "_s);
    tela.memo->setPlainText(u"x"_s);
    EXPECT_TRUE(VerificaCamposObrigatorios(tela));
    EXPECT_EQ(
        m_respondedor.Textos(),
        (QStringList{u"Nome Não Informado"_s, u"Observação Não Informado"_s, u"Verifique Os Campos Em Negrito!"_s}));
}

// A key drawn for a record that was never saved may be given back, provided it is the last one
// drawn and no row uses it. Drawing 4 and returning it makes the next draw 4 again.
TEST_F(CofreTest, SequenciaSoVoltaParaAUltimaChaveSorteada)
{
    const int proxima = Valor(u"select nextval('cofre_codcofre_seq')"_s).toInt();
    AtualizaSequencia(u"cofre"_s, u"codcofre"_s, proxima);
    EXPECT_EQ(Valor(u"select nextval('cofre_codcofre_seq')"_s).toInt(), proxima);
    // A key in use is never handed out again, nor one older than the last drawn.
    Empresa().Executa(u"insert into cofre (codcofre, nome) values (%1, 'Zeta')"_s.arg(proxima));
    AtualizaSequencia(u"cofre"_s, u"codcofre"_s, proxima);
    AtualizaSequencia(u"cofre"_s, u"codcofre"_s, 2);
    EXPECT_EQ(Valor(u"select nextval('cofre_codcofre_seq')"_s).toInt(), proxima + 1);
    // A table name that isn't a plain identifier is refused with a message. The count of 4 is the
    // three rows of the setup plus Zeta.
    AtualizaSequencia(u"cofre; drop table cofre"_s, u"codcofre"_s, 1);
    EXPECT_EQ(Valor(u"select count(*) from cofre"_s), u"4"_s);
    ASSERT_EQ(m_respondedor.Textos().size(), 1);
    EXPECT_TRUE(m_respondedor.Textos()[0].startsWith(u"Nome inválido"_s));
}

// A list screen for the layouts.
class TelaLista : public TTelaPadrao
{
public:
    explicit TelaLista(DataSource &fonte)
    {
        // The layout is stored under the object names of the form and the grid, so two instances
        // with equal names share one saved layout.
        setObjectName(u"FListaCofre"_s);
        grid = new TDBGridC(this);
        grid->setObjectName(u"DGLista"_s);
        grid->SetDataSource(&fonte);
        (new QVBoxLayout(this))->addWidget(grid);
    }
    TDBGridC *grid;
};

// Saves a layout twice from one screen, then loads it into a second one with the same names. The
// first save inserts and the second updates the same rows, so the counts stay at 1.
TEST_F(CofreTest, LayoutInsereDepoisAtualiza)
{
    DataSet lista(&Empresa().Conexao());
    lista.SetSQL(u"select codcofre as codigo, nome from cofre order by codcofre"_s);
    lista.Open();
    DataSource fonte;
    fonte.SetDataSet(&lista);
    RegistraRotinasFormulario();
    {
        TelaLista tela(fonte);
        SalvaConfiguracaoTela(tela, 4);
        EXPECT_EQ(Valor(u"select count(*) || ':' || max(codigoultimaordenacao) from configuracaoformulario "
                        u"where formulario = 'FListaCofre'"_s),
                  u"1:4"_s);
        QFont fonte11 = tela.grid->font();
        fonte11.setPointSize(11);
        fonte11.setBold(true);
        tela.grid->setFont(fonte11);
        std::vector<TColumn> colunas = tela.grid->Columns();
        ASSERT_EQ(colunas.size(), 2u);
        colunas[0].Visible = false;
        tela.grid->SetColumns(colunas);
        lista.SetIndexFieldNames(u"codigo DESC"_s);
        SalvaConfiguracaoTela(tela, 5);
    }
    EXPECT_EQ(Valor(u"select count(*) from configuracaoformulario"_s), u"1"_s);
    EXPECT_EQ(Valor(u"select count(*) || ':' || max(tamanhofonte) || ':' || bool_and(negrito) || ':' || max(ordenacao) "
                    u"from configuracaoformulariolistas where nomelista = 'DGLista'"_s),
              u"1:11:true:codigo DESC"_s);

    // The dataset is shared by both screens and would still carry the sort, so it is cleared to
    // show what loading itself does.
    lista.SetIndexFieldNames(QString());
    TelaLista outra(fonte);
    int codigo = 0;
    CarregaConfiguracaoTela(outra, codigo);
    EXPECT_EQ(codigo, 5);
    EXPECT_EQ(outra.grid->font().pointSize(), 11);
    EXPECT_TRUE(outra.grid->font().bold());
    ASSERT_EQ(outra.grid->Columns().size(), 2u);
    EXPECT_FALSE(outra.grid->Columns()[0].Visible);
    // A direction word names no field: the sort is not restored.
    EXPECT_TRUE(lista.IndexFieldNames().isEmpty());

    // A stored sort that is just a field name is restored, in contrast to "codigo DESC" above.
    Empresa().Executa(u"update configuracaoformulariolistas set ordenacao = 'nome'"_s);
    CarregaConfiguracaoTela(outra, codigo);
    EXPECT_EQ(lista.IndexFieldNames(), u"nome"_s);
    EXPECT_TRUE(m_respondedor.Textos().isEmpty());
    fonte.SetDataSet(nullptr);
}

// The last argument picks the search: 0 looks in the column the list is sorted by, 1 looks across
// the columns.
TEST_F(CofreTest, PesquisaFiltraNaMemoria)
{
    DataSet lista(&Empresa().Conexao());
    lista.SetSQL(u"select codcofre, nome from cofre order by codcofre"_s);
    lista.Open();
    DataSource fonte;
    fonte.SetDataSet(&lista);
    TDBGridC grid;
    grid.SetDataSource(&fonte);

    PesquisaFiltrarLista(grid, fonte, u"BRI"_s, 0);
    EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Selecione uma Coluna a ser Pesquisada!"_s});
    EXPECT_EQ(lista.RecordCount(), 3);

    // The direction word doesn't hinder the search here: the column is still recognised, and "BRI"
    // finds O'Brien whatever the case.
    lista.SetIndexFieldNames(u"nome DESC"_s);
    PesquisaFiltrarLista(grid, fonte, u"BRI"_s, 0);
    ASSERT_EQ(lista.RecordCount(), 1);
    EXPECT_EQ(lista.FieldByName(u"nome"_s).AsString(), u"O'Brien"_s);

    // Both terms must be met, but in different columns: o'b in the name and 2 in the code. The
    // doubled space adds no empty term.
    PesquisaFiltrarLista(grid, fonte, u"o'b  2"_s, 1);
    EXPECT_EQ(lista.RecordCount(), 1);
    // An asterisk also combines terms. Alfa has an "a" as well, but its code is 1, so only Beta
    // with code 3 remains.
    PesquisaFiltrarLista(grid, fonte, u"a*3"_s, 1);
    ASSERT_EQ(lista.RecordCount(), 1);
    EXPECT_EQ(lista.FieldByName(u"nome"_s).AsString(), u"Beta"_s);
    // An empty text removes the filter, bringing back all three rows.
    PesquisaFiltrarLista(grid, fonte, QString(), 1);
    EXPECT_EQ(lista.RecordCount(), 3);
    EXPECT_EQ(m_respondedor.Textos().size(), 1);
    fonte.SetDataSet(nullptr);
}
} // namespace
