/*
 * Runs one set of tests over every register module in a table of cases: insert, change, delete,
 * search, navigation, lookup and list screen. CasosModulo says how to fill and block a record of
 * each module and which texts to expect, while the table, key and titles come from the module's
 * own descriptor. A test opens the list, makes records through the real screen with NovoRegistro,
 * places the list on one and calls the module's routine. Answers and modal handlers are set before
 * that call, because the routine asks and opens screens while it runs. Results are compared in the
 * list, the table, the audit rows and the message texts.
 */
#include "CadastrosTeste.h"
#include "TestSupport.h"

#include "DBLookupComboBoxC.h"
#include "uCadastroPadrao.h"
#include "util/uLogErro.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// One register module: how to fill a valid record (unique by n) and how to make a record
// undeletable, with the texts of its message set.
struct CasoModulo
{
    // Becomes the last part of the test's name, so it must be unique and hold nothing but ASCII
    // letters, digits and underscores.
    const char *nome;
    // A function and not a reference, so building the table of cases fetches no module; M() does
    // it when a test runs.
    std::function<TModuloRegistro &()> modulo;
    QString tela;
    // Must give a record that the screen accepts, and a different one for each n used within a
    // test. It leaves the data set unposted, since saving is the screen's part.
    std::function<void(DataSet &tab, int n)> preenche;
    // Makes the record referenced by another table so that it cannot be deleted; empty for a
    // module without deletion or one whose records are never held by others.
    std::function<void(EmpresaLogada &empresa, int codigo)> referencia;
    // These four texts are compared whole, so capitals and final punctuation count.
    QString nadaAlterar;
    QString nadaExcluir;
    QString pergunta;
    QString falhaExcluir;
    // A required field of the register query; empty: the lookup's list field.
    QString obrigatorio = {};
    // Deletes although no reference can stop it.
    bool excluiSemReferencia = false;
    // The register's navigation buttons are the plain ones: they neither save nor move.
    bool navegaSemGravar = false;
};

const QString kSucessoModulo = u"Operação realizada com sucesso!"_s;

// Three sets of texts are in use, differing in capitals and in the final mark: b and a end their
// statements with an exclamation mark, c with a full stop. A module whose wording departs from its
// set gives its own text in place, as ApoliceSeguro does.
std::vector<CasoModulo> CasosModulo()
{
    const QString b1 = u"Não Existe Informação A Ser Alterada!"_s, b2 = u"Não Existe Informação A Ser Excluída!"_s,
                  b3 = u"Deseja Excluir O Registro Selecionado?"_s,
                  b4 = u"Não Foi Possível Excluir o Registro Selecionado!"_s;
    const QString a1 = u"Não existe informação a ser alterada!"_s, a2 = u"Não existe informação a ser excluída!"_s,
                  a3 = u"Deseja excluir o registro selecionado?"_s,
                  a4 = u"Não foi possível excluir o registro selecionado!"_s;
    const QString c1 = u"Não existe informação a ser alterada."_s, c2 = u"Não existe informação a ser excluída."_s,
                  c3 = u"Deseja excluir o registro selecionado?"_s,
                  c4 = u"Não foi possível excluir o registro selecionado."_s;
    return {
        {"Cidade", &cFuncoesModuloCidade::Modulo, u"FCadastroCidade"_s,
         [](DataSet &t, int n) {
             t.FieldByName(u"nomecidade"_s).SetAsString(u"Cidade Teste %1"_s.arg(n));
             t.FieldByName(u"uf"_s).SetAsString(u"SP"_s);
             // Keeps seven digits for the numbers used here: n = 1 gives 9900001.
             t.FieldByName(u"codigomunicipio"_s).SetAsInteger(9900000 + n);
         },
         [](EmpresaLogada &e, int codigo) {
             // An aggregate without grouping returns one row, so exactly one emitente is inserted,
             // with the lowest regime code there is.
             e.Executa(u"insert into emitente (codregime, codcidade, razaosocial) "
                       u"select min(codregime), %1, 'Usa a cidade' from regimetributario"_s.arg(codigo));
         },
         b1, b2, b3, b4},
        {"Veiculo", &cFuncoesModuloVeiculoMDFe::Modulo, u"FCadastroVeiculoMDFe"_s,
         [](DataSet &t, int n) {
             // Padded to four digits, so n = 7 gives TST0007 and the plates keep the order of n as
             // text.
             t.FieldByName(u"placa"_s).SetAsString(u"TST%1"_s.arg(n, 4, 10, QLatin1Char('0')));
             t.FieldByName(u"tipocarroceria"_s).SetAsString(u"Aberta"_s);
             t.FieldByName(u"tarakg"_s).SetAsInteger(1000 + n);
             t.FieldByName(u"ufplaca"_s).SetAsString(u"SP"_s);
             t.FieldByName(u"tiporodado"_s).SetAsString(u"Truck"_s);
             t.FieldByName(u"emitenteproprietario"_s).SetAsString(u"Emitente"_s);
             t.FieldByName(u"tipoveiculo"_s).SetAsString(u"Tração"_s);
         },
         [](EmpresaLogada &e, int codigo) {
             e.Executa(u"insert into mdfe (codveiculomdfe) values (%1)"_s.arg(codigo));
         },
         b1, b2, b3, b4},
        {"Condutor", &cFuncoesModuloCondutorMDFE::Modulo, u"FCadastroCondutorMDFE"_s,
         [](DataSet &t, int n) {
             t.FieldByName(u"nomecondutor"_s).SetAsString(u"Condutor %1"_s.arg(n));
             t.FieldByName(u"cpfcondutor"_s).SetAsString(u"000.000.%1-00"_s.arg(n, 3, 10, QLatin1Char('0')));
         },
         [](EmpresaLogada &e, int codigo) {
             e.Executa(u"insert into condutornomdfe (codcondutor) values (%1)"_s.arg(codigo));
         },
         b1, b2, b3, b4},
        {"Modelo_Serie", &cFuncoesModuloModelo_Serie::Modulo, u"FCadastroModelo_Serie"_s,
         [](DataSet &t, int n) {
             // Both parts change with n: n = 7 gives model 07 and series 007. With more than 99
             // records the model would grow to three digits.
             t.FieldByName(u"modelo"_s).SetAsString(u"%1"_s.arg(n, 2, 10, QLatin1Char('0')));
             t.FieldByName(u"serie"_s).SetAsString(u"%1"_s.arg(n, 3, 10, QLatin1Char('0')));
         },
         [](EmpresaLogada &e, int codigo) {
             e.Executa(u"insert into mdfe (codmodeloserie) values (%1)"_s.arg(codigo));
         },
         b1, b2, b3, b4, u"modelo"_s},
        {"InstituicaoPagamento", &cFuncoesModuloInstituicaoPagamento_MDFE::Modulo,
         u"FCadastroInstituicaoPagamento_MDFE"_s,
         [](DataSet &t, int n) { t.FieldByName(u"nome"_s).SetAsString(u"Instituição %1"_s.arg(n)); },
         [](EmpresaLogada &e, int codigo) {
             e.Executa(u"insert into mdfe_infpag (codinstituicaopagamento) values (%1)"_s.arg(codigo));
         },
         a1, a2, a3, a4, {}, false, true},
        {"TagPedagio", &cFuncoesModuloTagPedagio::Modulo, u"FCadastroTagPedagio"_s,
         [](DataSet &t, int n) {
             t.FieldByName(u"numero_tag"_s).SetAsString(u"TAG%1"_s.arg(n, 4, 10, QLatin1Char('0')));
             t.FieldByName(u"cnpj_fornecedor"_s).SetAsString(u"11.222.333/0001-81"_s);
         },
         {}, c1, c2, c3, c4, u"numero_tag"_s, true},
        {"Seguradora", &cFuncoesModuloSeguradora::Modulo, u"FCadastroSeguradora"_s,
         [](DataSet &t, int n) {
             t.FieldByName(u"razaosocialnome"_s).SetAsString(u"Seguradora %1"_s.arg(n));
             // The same CNPJ for every n; it is the name that sets the records apart.
             t.FieldByName(u"cnpj"_s).SetAsString(u"11.222.333/0001-81"_s);
         },
         [](EmpresaLogada &e, int codigo) {
             e.Executa(u"insert into seguromdfe (codseguradora) values (%1)"_s.arg(codigo));
         },
         b1, b2, b3, b4},
        {"ApoliceSeguro", &cFuncoesModuloApoliceSeguro::Modulo, u"FCadastroApoliceSeguro"_s,
         [](DataSet &t, int n) {
             t.FieldByName(u"numero_apolice"_s).SetAsString(u"AP%1"_s.arg(n, 4, 10, QLatin1Char('0')));
             t.FieldByName(u"responsavel"_s).SetAsString(u"Emitente"_s);
         },
         {}, c1, c2, c3,
         u"Não foi possível excluir o registro selecionado. Verifique se ele está em uso em algum MDF-e."_s,
         u"numero_apolice"_s, true},
        {"Contratante", &cFuncoesModuloContratante::Modulo, u"FCadastroContratante"_s,
         [](DataSet &t, int n) {
             t.FieldByName(u"razaosocialnome"_s).SetAsString(u"Contratante %1"_s.arg(n));
             t.FieldByName(u"cnpjcpf"_s).SetAsString(u"529.982.247-25"_s);
         },
         [](EmpresaLogada &e, int codigo) {
             e.Executa(u"insert into mdfe_infpag (codcontratante) values (%1)"_s.arg(codigo));
         },
         b1, b2, b3, b4},
        {"Regime",
         &cFuncoesModuloRegime_Tributario::Modulo,
         u"FCadastroRegime_Tributario"_s,
         [](DataSet &t, int n) { t.FieldByName(u"nomeregime"_s).SetAsString(u"Regime Teste %1"_s.arg(n)); },
         {},
         b1,
         b2,
         b3,
         b4},
    };
}

// Shortcuts over the module of the current case. The module's list data set is shared by the
// helpers and by the routines under test, so where it stands when a routine is called decides
// which record is acted on.
class ModuloCadastroTest : public CadastrosTest, public ::testing::WithParamInterface<CasoModulo>
{
protected:
    TModuloRegistro &M() { return GetParam().modulo(); }
    const TDescritorCadastro &D() { return M().Descritor(); }
    DataSet &ListaDM() { return M().DM().QLista; }
    DataSource *Fonte() { return &M().DM().DSLista; }
    // Counts in the table itself, so it also sees what the list has not read yet.
    int Linhas() { return Inteiro(u"select count(*) from %1"_s.arg(D().Tabela)); }
    // The code of the row the list stands on, which is how the tests see whether the list moved.
    int Codigo() { return ListaDM().FieldByName(D().CampoCodigo).AsInteger(); }

    // The register screen: `acao` runs on it; false when it did not open.
    bool NaTelaCadastro(const std::function<void(TFCadastroPadrao &)> &acao, const std::function<void()> &abre)
    {
        bool rodou = false;
        QuandoModal(
            GetParam().tela, [&](QWidget &w) { acao(*qobject_cast<TFCadastroPadrao *>(&w)); }, &rodou);
        // The handler is already waiting at this point. The call comes back after the screen has
        // closed, so rodou is settled when it is returned.
        abre();
        return rodou;
    }
    // Novo, filled with record n, confirmed; the new code (0 when not saved).
    int NovoRegistro(int n)
    {
        int codigo = 0;
        EXPECT_TRUE(NaTelaCadastro(
            [&](TFCadastroPadrao &tela) {
                DataSet &tab = *tela.DSTabela()->GetDataSet();
                GetParam().preenche(tab, n);
                // Read before confirming, as the new record has its code while still being
                // inserted, and a successful save closes the screen.
                codigo = tab.FieldByName(D().CampoCodigo).AsInteger();
                tela.BtnConfirmar()->click();
                // A screen still visible after confirming means the save was refused, so the code
                // read above belongs to no stored row.
                if (tela.isVisible())
                    codigo = 0;
            },
            [&] { M().Novo(Fonte()); }));
        return codigo;
    }
    void AbreLista() { ListaDM().Open(); }
    // False for Regime alone, which has neither a reference nor the flag; the deletion tests skip
    // it.
    bool Exclui() { return GetParam().referencia || GetParam().excluiSemReferencia; }
    // Falls back on the lookup's list field. Modelo_Serie, TagPedagio and ApoliceSeguro name a
    // field of their own.
    QString Obrigatorio() { return GetParam().obrigatorio.isEmpty() ? D().CampoLookup : GetParam().obrigatorio; }
};

TEST_P(ModuloCadastroTest, NovoConfirmadoGravaComAuditoriaDeInsercao)
{
    AbreLista();
    const int antes = Linhas();
    const int codigo = NovoRegistro(1);
    ASSERT_GT(codigo, 0);
    EXPECT_EQ(Linhas(), antes + 1);
    // Exactly one audit row for this code, so a save that audits twice fails as well.
    EXPECT_EQ(Auditorias(D().Modulo, u"Inserção"_s, codigo), 1);
    EXPECT_TRUE(m_respondedor.Textos().contains(kSucessoModulo));
    // The list follows the saved record.
    EXPECT_EQ(Codigo(), codigo);
}

TEST_P(ModuloCadastroTest, AlteracaoSemMudancaNaoGravaAuditoria)
{
    AbreLista();
    const int codigo = NovoRegistro(2);
    ASSERT_TRUE(ListaDM().Locate(D().CampoCodigo, codigo));
    EXPECT_TRUE(NaTelaCadastro(
        [&](TFCadastroPadrao &tela) {
            // Alterar must open the record already in edit; confirming without a change then
            // closes the screen as usual but leaves no audit row.
            EXPECT_EQ(tela.DSTabela()->State(), TDataSetState::Edit);
            tela.BtnConfirmar()->click();
            EXPECT_FALSE(tela.isVisible());
        },
        [&] { M().Alterar(Fonte()); }));
    EXPECT_EQ(Auditorias(D().Modulo, u"Alteração"_s, codigo), 0);
}

TEST_P(ModuloCadastroTest, ExcluirOMaiorENovoDaCodigoNovo)
{
    if (!Exclui())
        GTEST_SKIP() << "o módulo não exclui";
    AbreLista();
    NovoRegistro(3);
    // The highest code is the one to delete: a code worked out as the highest in the table plus
    // one would then be given out again. If the two records get 3 and 4 and 4 is deleted, the next
    // one must be above 4.
    const int maior = NovoRegistro(4);
    ASSERT_TRUE(ListaDM().Locate(D().CampoCodigo, maior));
    // Queued beforehand because the question is asked inside Excluir.
    m_respondedor.Responde({true});
    M().Excluir(Fonte());
    EXPECT_EQ(Inteiro(u"select count(*) from %1 where %2 = %3"_s.arg(D().Tabela, D().CampoCodigo).arg(maior)), 0);
    // Whether a deletion is audited depends on the module, so the expected count comes from its
    // descriptor.
    EXPECT_EQ(Auditorias(D().Modulo, u"Exclusão"_s, maior), D().AuditaExclusao ? 1 : 0);
    const int novo = NovoRegistro(5);
    EXPECT_GT(novo, maior);
}

TEST_P(ModuloCadastroTest, ExclusaoRecusadaSoMostraAMensagemENaoAudita)
{
    if (!GetParam().referencia)
        GTEST_SKIP() << "nada impede a exclusão";
    AbreLista();
    const int codigo = NovoRegistro(6);
    // The reference is made after the save, since it needs the code, and before Excluir, so the
    // database has something to refuse.
    GetParam().referencia(Empresa(), codigo);
    ASSERT_TRUE(ListaDM().Locate(D().CampoCodigo, codigo));
    // Texts from NovoRegistro are already there. Their number is where the new ones begin, and
    // mid(antes) below takes those.
    const int antes = m_respondedor.Alertas().size();
    m_respondedor.Responde({true});
    M().Excluir(Fonte());
    EXPECT_EQ(Inteiro(u"select count(*) from %1 where %2 = %3"_s.arg(D().Tabela, D().CampoCodigo).arg(codigo)), 1);
    // Counted without a code: no deletion at all may have been audited.
    EXPECT_EQ(Auditorias(D().Modulo, u"Exclusão"_s), 0);
    // The question, then the set's text: the refusal itself is only logged.
    EXPECT_EQ(m_respondedor.Textos().mid(antes), (QStringList{GetParam().pergunta, GetParam().falhaExcluir}));
    const QString log = QString::fromUtf8(LeArquivo(CaminhoLogErro()));
    EXPECT_TRUE(log.contains(u"Excluir"_s)) << log.toStdString();
}

TEST_P(ModuloCadastroTest, ExcluirNoMeioFicaNoRegistroAnterior)
{
    if (!Exclui())
        GTEST_SKIP() << "o módulo não exclui";
    AbreLista();
    // 7, 8 and 9 have one digit each, so they sort alike as text and as numbers and primeiro
    // stands right before meio. With 9, 10 and 11 a name ending in 10 would come before one ending
    // in 9.
    const int primeiro = NovoRegistro(7);
    const int meio = NovoRegistro(8);
    NovoRegistro(9);
    ASSERT_TRUE(ListaDM().Locate(D().CampoCodigo, meio));
    m_respondedor.Responde({true});
    M().Excluir(Fonte());
    EXPECT_EQ(Codigo(), primeiro);
}

TEST_P(ModuloCadastroTest, NaoAPerguntaNadaMuda)
{
    if (!Exclui())
        GTEST_SKIP() << "o módulo não exclui";
    AbreLista();
    const int codigo = NovoRegistro(10);
    ASSERT_TRUE(ListaDM().Locate(D().CampoCodigo, codigo));
    // The clerk answers no: the row, the audit and the position of the list must all stay as they
    // were.
    m_respondedor.Responde({false});
    M().Excluir(Fonte());
    EXPECT_EQ(Inteiro(u"select count(*) from %1 where %2 = %3"_s.arg(D().Tabela, D().CampoCodigo).arg(codigo)), 1);
    EXPECT_EQ(Auditorias(D().Modulo, u"Exclusão"_s), 0);
    EXPECT_EQ(Codigo(), codigo);
}

// The chosen record kept across a reload; gone (another workstation deleted it), no other one is
// taken for it: Alterar and Excluir ask for a choice and open or delete nothing.
TEST_P(ModuloCadastroTest, RegistroEscolhidoSegueORecarregamento)
{
    AbreLista();
    const int primeiro = NovoRegistro(11);
    const int escolhido = NovoRegistro(12);
    NovoRegistro(13);
    ASSERT_TRUE(ListaDM().Locate(D().CampoCodigo, escolhido));
    // The record still exists here, so reading the list again must come back to it and not to the
    // first row.
    ListaDM().Refresh();
    EXPECT_FALSE(ListaDM().SemEscolha());
    EXPECT_EQ(Codigo(), escolhido);

    // Deleted by SQL behind the module's back, so the list learns of it at the next Refresh.
    Empresa().Executa(u"delete from %1 where %2 = %3"_s.arg(D().Tabela, D().CampoCodigo).arg(escolhido));
    ListaDM().Refresh();
    EXPECT_TRUE(ListaDM().SemEscolha());
    const int linhas = Linhas();
    bool abriu = false;
    QuandoModal(
        GetParam().tela, [](QWidget &) {}, &abriu);
    const qsizetype antes = m_respondedor.Alertas().size();
    // With a yes at hand, an Excluir that wrongly went ahead would really delete a row, and the
    // count of rows below would show it.
    m_respondedor.Responde({true});
    M().Alterar(Fonte());
    M().Excluir(Fonte());
    EXPECT_FALSE(abriu);
    EXPECT_EQ(Linhas(), linhas);
    // One text from Alterar and one from Excluir. The question about deleting is not among them,
    // so it was never asked.
    EXPECT_EQ(m_respondedor.Textos().mid(antes), QStringList(2, u"Selecione um registro na lista."_s));

    // The clerk's choice is the target again.
    ASSERT_TRUE(ListaDM().Locate(D().CampoCodigo, primeiro));
    EXPECT_FALSE(ListaDM().SemEscolha());
}

// Another workstation deletes the chosen record while the list still shows it: each action reads
// it again, the list is reloaded, the clerk reads which one went, none is chosen and nothing opens
// or changes.
TEST_P(ModuloCadastroTest, RegistroExcluidoPorOutraEstacaoPedeEscolha)
{
    // Each action comes with the screen it would open, so the loop can check that this screen
    // stays shut.
    const struct
    {
        const char *acao;
        std::function<void()> executa;
        QString tela;
    } acoes[] = {
        {"Alterar", [&] { M().Alterar(Fonte()); }, GetParam().tela},
        {"Excluir",
         [&] {
             m_respondedor.Responde({true});
             M().Excluir(Fonte());
         },
         GetParam().tela},
        {"Histórico", [&] { M().ChamaHistorico(Fonte()); }, u"FHistorico"_s + D().Sufixo},
    };
    AbreLista();
    // Each round takes three fresh numbers, 30 to 32, then 33 to 35, then 36 to 38, so no record
    // repeats one left by an earlier round.
    int n = 30;
    for (const auto &a : acoes) {
        SCOPED_TRACE(a.acao);
        // A module without a history field has no history to open, so this action is left out for
        // it.
        if (QString::fromUtf8(a.acao) == u"Histórico"_s && D().CampoHistorico.isEmpty())
            continue;
        NovoRegistro(n++);
        const int escolhido = NovoRegistro(n++);
        // Makes a row after the chosen one as well: the list then has neighbours it could wrongly
        // fall on once the chosen row is gone.
        NovoRegistro(n++);
        ASSERT_TRUE(ListaDM().Locate(D().CampoCodigo, escolhido));
        ASSERT_FALSE(ListaDM().SemEscolha());
        // No Refresh follows, unlike in the test above: the list still shows the row, and the
        // action has to find out by itself.
        Empresa().Executa(u"delete from %1 where %2 = %3"_s.arg(D().Tabela, D().CampoCodigo).arg(escolhido));
        const int linhas = Linhas();
        const int auditorias = Auditorias(D().Modulo, u"Exclusão"_s);
        bool abriu = false;
        QuandoModal(
            a.tela, [](QWidget &) {}, &abriu);
        const qsizetype antes = m_respondedor.Alertas().size();
        a.executa();
        // Lets pending events run, so a screen opened late would still be noticed.
        QTest::qWait(20);
        EXPECT_FALSE(abriu);
        EXPECT_EQ(Linhas(), linhas);
        EXPECT_EQ(Auditorias(D().Modulo, u"Exclusão"_s), auditorias);
        EXPECT_EQ(m_respondedor.Textos().mid(antes),
                  QStringList{u"O registro código %1 não está mais na lista: outra estação o excluiu ou o alterou. "
                              u"A lista foi lida de novo.\r\nSelecione um registro na lista."_s.arg(escolhido)});
        EXPECT_TRUE(ListaDM().SemEscolha());
        EXPECT_FALSE(ListaDM().Locate(D().CampoCodigo, escolhido));
    }
}

TEST_P(ModuloCadastroTest, ListaVaziaMostraOTextoDoConjunto)
{
    DataSet vazia(&Empresa().Conexao());
    // Gives the table's columns and no row, whatever the table holds, so modules with rows from
    // the start can be tested too.
    vazia.SetSQL(u"select * from %1 where false"_s.arg(D().Tabela));
    vazia.Open();
    DataSource fonte;
    fonte.SetDataSet(&vazia);
    bool abriu = false;
    QuandoModal(
        GetParam().tela, [](QWidget &) {}, &abriu);
    M().Alterar(&fonte);
    M().Excluir(&fonte);
    EXPECT_FALSE(abriu);
    // The whole list of texts is compared: one per routine, and no question before the one about
    // deleting.
    EXPECT_EQ(m_respondedor.Textos(), (QStringList{GetParam().nadaAlterar, GetParam().nadaExcluir}));
    fonte.SetDataSet(nullptr);
}

TEST_P(ModuloCadastroTest, ListaDuasVezesMostraORegistroNovo)
{
    TDBLookupComboBoxC combo;
    M().Lista(combo);
    const int antes = combo.count();
    // The combo has one item per row of the table and no blank one.
    EXPECT_EQ(antes, Linhas());
    AbreLista();
    NovoRegistro(11);
    // Filled a second time on the same combo, which must read the table again and not reuse the
    // first result.
    M().Lista(combo);
    EXPECT_EQ(combo.count(), antes + 1);
    EXPECT_TRUE(combo.isEnabled());
}

TEST_P(ModuloCadastroTest, NavegacaoSemGravarNaoMudaNada)
{
    if (!GetParam().navegaSemGravar)
        GTEST_SKIP() << "a navegação grava antes";
    AbreLista();
    const int primeiro = NovoRegistro(18);
    NovoRegistro(19);
    ASSERT_TRUE(ListaDM().Locate(D().CampoCodigo, primeiro));
    EXPECT_TRUE(NaTelaCadastro(
        [&](TFCadastroPadrao &tela) {
            DataSet &tab = *tela.DSTabela()->GetDataSet();
            // Leaves changes pending, so a button that saved would add an audit row and one that
            // moved would change the code.
            GetParam().preenche(tab, 20);
            // All four are clicked in turn. The checks come after the last, which is enough
            // because the first move or save would already leave its mark.
            for (QPushButton *botao : {tela.BtnProximo(), tela.BtnUltimo(), tela.BtnAnterior(), tela.BtnPrimeiro()})
                botao->click();
            EXPECT_TRUE(tela.isVisible());
            EXPECT_EQ(tab.State(), TDataSetState::Edit);
            EXPECT_EQ(Codigo(), primeiro);
            EXPECT_EQ(tab.FieldByName(D().CampoCodigo).AsInteger(), primeiro);
            tela.BtnCancelar()->click();
        },
        [&] { M().Alterar(Fonte()); }));
    EXPECT_EQ(Auditorias(D().Modulo, u"Alteração"_s, primeiro), 0);
}

TEST_P(ModuloCadastroTest, NavegacaoGravaAntesEParaQuandoUmaVerificacaoFalha)
{
    if (GetParam().navegaSemGravar)
        GTEST_SKIP() << "a navegação não grava";
    AbreLista();
    const int primeiro = NovoRegistro(12);
    const int segundo = NovoRegistro(13);
    ASSERT_TRUE(ListaDM().Locate(D().CampoCodigo, primeiro));
    EXPECT_TRUE(NaTelaCadastro(
        [&](TFCadastroPadrao &tela) {
            DataSet &tab = *tela.DSTabela()->GetDataSet();
            // Below the others, so a list in the order of a text keeps its order.
            GetParam().preenche(tab, 10);
            // The next button saves the pending change first, then moves the list and the register
            // from primeiro to segundo.
            tela.BtnProximo()->click();
            // Saved without closing, then the register follows the list.
            EXPECT_TRUE(tela.isVisible());
            EXPECT_EQ(Auditorias(D().Modulo, u"Alteração"_s, primeiro), 1);
            EXPECT_EQ(Codigo(), segundo);
            EXPECT_EQ(tab.FieldByName(D().CampoCodigo).AsInteger(), segundo);
            // A required field emptied: the record stays in edit and the list does not move.
            tab.Edit();
            // Filled with valid values before the required field is emptied, so the refusal can
            // come from that field alone.
            GetParam().preenche(tab, 15);
            tab.FieldByName(Obrigatorio()).SetAsString(QString());
            tela.BtnAnterior()->click();
            EXPECT_EQ(tab.State(), TDataSetState::Edit);
            EXPECT_EQ(Codigo(), segundo);
            EXPECT_EQ(tab.FieldByName(D().CampoCodigo).AsInteger(), segundo);
            tela.BtnCancelar()->click();
        },
        [&] { M().Alterar(Fonte()); }));
    // The refused save and the cancel must leave no audit of the second record.
    EXPECT_EQ(Auditorias(D().Modulo, u"Alteração"_s, segundo), 0);
}

TEST_P(ModuloCadastroTest, PesquisaFechadaSemEscolhaDeixaListaELookup)
{
    AbreLista();
    const int codigo = NovoRegistro(16);
    NovoRegistro(17);
    ASSERT_TRUE(ListaDM().Locate(D().CampoCodigo, codigo));
    const QString pesquisa = u"FPesquisa"_s + D().Sufixo;
    bool abriu = false;
    QuandoModal(
        pesquisa, [](QWidget &w) { QTest::keyClick(&w, Qt::Key_Escape); }, &abriu);
    M().Pesquisa(Fonte());
    EXPECT_TRUE(abriu);
    EXPECT_EQ(Codigo(), codigo);

    // A combo bound to a record: its field stays as it was.
    DataSet registro(&Empresa().Conexao());
    // A single row with the key under the name codigo, so the combo can be bound in the same way
    // for every module.
    registro.SetSQL(u"select %1 as codigo from %2 where %1 = %3"_s.arg(D().CampoCodigo, D().Tabela).arg(codigo));
    registro.Open();
    DataSource fonte;
    fonte.SetDataSet(&registro);
    TDBLookupComboBoxC combo;
    combo.SetDataSource(&fonte);
    combo.SetDataField(u"codigo"_s);
    M().Lista(combo);
    abriu = false;
    QuandoModal(
        pesquisa, [](QWidget &w) { QTest::keyClick(&w, Qt::Key_Escape); }, &abriu);
    M().Pesquisa(combo);
    EXPECT_TRUE(abriu);
    // Still browsing: a search closed without a choice must not even put the bound record in edit.
    EXPECT_EQ(registro.State(), TDataSetState::Browse);
    EXPECT_EQ(registro.FieldByName(u"codigo"_s).AsInteger(), codigo);
    EXPECT_EQ(combo.KeyValue().toInt(), codigo);

    // Read-only: no search opens, and Lista leaves the combo disabled.
    registro.Close();
    // Set while the data set is closed, then opened again so the field is read-only from the
    // start.
    registro.FieldOptions(u"codigo"_s).readOnly = true;
    registro.Open();
    M().Lista(combo);
    // Lista disables the combo over a read-only field, except in modules whose HabilitaLookup is
    // Nenhuma, where it stays enabled.
    EXPECT_EQ(combo.isEnabled(), D().HabilitaLookup == THabilitaLookup::Nenhuma);
    abriu = false;
    QuandoModal(
        pesquisa, [](QWidget &w) { QTest::keyClick(&w, Qt::Key_Escape); }, &abriu);
    M().Pesquisa(combo);
    // Gives a search opened late time to appear before its absence is checked.
    QTest::qWait(50);
    EXPECT_FALSE(abriu);
    combo.SetDataSource(nullptr);
    fonte.SetDataSet(nullptr);
}

TEST_P(ModuloCadastroTest, PesquisaEscolhidaPosicionaListaELookup)
{
    AbreLista();
    const int primeiro = NovoRegistro(18);
    const int escolhido = NovoRegistro(19);
    ASSERT_TRUE(ListaDM().Locate(D().CampoCodigo, primeiro));
    const QString pesquisa = u"FPesquisa"_s + D().Sufixo;
    // Used for both searches below. The handler is set again before each, as one QuandoModal
    // serves one opening.
    auto escolhe = [&](QWidget &w) {
        auto &tela = *qobject_cast<TFPesquisaPadrao *>(&w);
        ASSERT_TRUE(tela.DSPesquisa()->GetDataSet()->Locate(D().CampoCodigo, escolhido));
        tela.BtnConfirma()->click();
    };
    QuandoModal(pesquisa, escolhe);
    M().Pesquisa(Fonte());
    EXPECT_EQ(Codigo(), escolhido);

    TDBLookupComboBoxC combo;
    M().Lista(combo);
    // The first search moved the list; this one has no list and must put the chosen code in the
    // combo's key.
    QuandoModal(pesquisa, escolhe);
    M().Pesquisa(combo);
    EXPECT_EQ(combo.KeyValue().toInt(), escolhido);
}

TEST_P(ModuloCadastroTest, ChamaListaMostraARegistrosDoModulo)
{
    if (D().TituloLista.isEmpty())
        GTEST_SKIP() << "o módulo não tem lista";
    bool abriu = false;
    QuandoModal(
        u"FLista"_s + D().Sufixo,
        [&](QWidget &w) {
            auto &tela = *qobject_cast<TFListaPadrao *>(&w);
            EXPECT_EQ(tela.windowTitle(), D().TituloLista);
            EXPECT_EQ(tela.Modulo, D().Modulo);
            // The grid must show every row of the table, those present before the test included.
            EXPECT_EQ(DataSetDoGrid(*tela.DGLista())->RecordCount(), Linhas());
            // The buttons reach the module's routines with the grid's rows.
            bool cadastro = false;
            // Set from inside the list's own handler, because the register opens on top of the
            // list while the list is still open.
            QuandoModal(
                GetParam().tela,
                [](QWidget &c) {
                    auto &registro = *qobject_cast<TFCadastroPadrao *>(&c);
                    EXPECT_EQ(registro.DSTabela()->State(), TDataSetState::Insert);
                    // Cancelled, so trying the button adds no row.
                    registro.BtnCancelar()->click();
                },
                &cadastro);
            tela.BtnNovo()->click();
            EXPECT_TRUE(cadastro);
            bool historico = false;
            QuandoModal(
                u"FHistorico"_s + D().Sufixo, [](QWidget &h) { qobject_cast<TTelaPadrao *>(&h)->Fecha(); }, &historico);
            tela.BtnHistorico()->click();
            // Without a history the button does nothing.
            EXPECT_EQ(historico, !D().CampoHistorico.isEmpty());
            // Closes the list screen; until then ChamaLista does not return.
            tela.BtnSair()->click();
        },
        &abriu);
    M().ChamaLista();
    EXPECT_TRUE(abriu);
}

// Every test above runs once per case and takes the case's name, as in
// Membros/ModuloCadastroTest.ListaVaziaMostraOTextoDoConjunto/Cidade, so one module can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(Membros, ModuloCadastroTest, ::testing::ValuesIn(CasosModulo()),
                         [](const auto &info) { return std::string(info.param.nome); });
} // namespace
