/*
 * Checks how report definitions are created, changed, deleted, listed, searched and printed,
 * comparing the screens' effects with the rows in relatorio and its field, filter and sort-key
 * tables. CriaRelatorio stores a definition of known shape, the list is placed on it, and a
 * ModuloRelatorio call acts on the row under the cursor. Where that call opens a window, a
 * prepared answer works the screen while the call is blocked, and what it saw is kept in local
 * variables that are checked after the window has closed. Several tests delete rows by SQL behind
 * the open lists, as another workstation would.
 */
#include "RelatorioTeste.h"
#include "TestSupport.h"

#include "dbDMRelatorio.h"
#include "uCadastroRelatorio.h"
#include "uControlesRelatorio.h"
#include "uListaRelatorio.h"
#include "uPesquisaRelatorio.h"

#include "DBEditC.h"
#include "DBGridC.h"

#include <QAction>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

class DefinicoesRelatorioTest : public TesteRelatorio
{
protected:
    void SetUp() override
    {
        TesteRelatorio::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The list is opened for the module "Cidade", so a report created for another module does
        // not count in it. This needs the guard above, since without a company there is no
        // database to open it on.
        TDMRelatorio &dm = ModuloRelatorio::CriarDM();
        dm.QListaRelatorio.ParamByName(u"modulo"_s).SetValue(u"Cidade"_s);
        dm.QListaRelatorio.Open();
    }

    // Calls CriarDM() each time and relies on getting the same module back, with the list that
    // SetUp() opened and the position the test gave it.
    TDMRelatorio &DM() { return ModuloRelatorio::CriarDM(); }

    // Stores a report with three fields, one filter and one sort key, and reloads the list so that
    // it can be located there. `numero` goes into the SQL without quotes, so the default is a real
    // null, and "3" a number that makes the report protected. The middle field is the hidden one:
    // positions 0 and 2 are printed and position 1 is not, which several tests build on.
    int CriaRelatorio(const QString &nome, const QString &numero = u"null"_s, const QString &modulo = u"Cidade"_s)
    {
        const int codigo = Numero(u"insert into relatorio (nomerelatorio, modulo, numerorelatorio) values ('%1', '%2', %3) "
                                  "returning codrelatorio"_s.arg(nome, modulo, numero));
        Empresa().Executa(u"insert into relatoriocampo (codrelatorio, campo, caption, posicao, visivel, tipocampo) values "
                          "(%1, 'nomecidade', 'Cidade', 0, true, 'TStringField'), "
                          "(%1, 'codigomunicipio', 'Código IBGE', 1, false, 'TIntegerField'), "
                          "(%1, '', 'Calc', 2, true, 'Calculado')"_s.arg(codigo));
        Empresa().Executa(u"insert into relatoriofiltro (codrelatorio, filtro, campo, caption) values (%1, 'Igual', 'uf', 'UF')"_s.arg(codigo));
        Empresa().Executa(u"insert into relatorioordenacao (codrelatorio, campo, caption, posicao) values (%1, 'uf', 'UF', 0)"_s.arg(codigo));
        DM().QListaRelatorio.Refresh();
        return codigo;
    }

    // field, filter and sort-key rows of the report
    QString Filhos(int codigo)
    {
        // Gives the three counts as one text, so a single comparison covers all the child tables:
        // "3/1/1" is a report as CriaRelatorio made it and "0/0/0" one with no child rows left.
        return Empresa().Valor(u"select (select count(*) from relatoriocampo where codrelatorio = %1) || '/' || "
                               "(select count(*) from relatoriofiltro where codrelatorio = %1) || '/' || "
                               "(select count(*) from relatorioordenacao where codrelatorio = %1)"_s.arg(codigo));
    }

    // Answers the register screen: `acao` runs on it, then the button of that name is clicked.
    std::unique_ptr<RespostaModalRelatorio> NoCadastro(std::function<void(TFCadastroRelatorio &)> acao,
                                                       const QString &botao)
    {
        // The answer is returned through a pointer because its QTimer member can be neither copied
        // nor moved. The caller has to hold it until the call that opens the screen has returned;
        // `acao` and the button's name are captured by value because they are used long after this
        // function has ended.
        return std::make_unique<RespostaModalRelatorio>(u"FCadastroRelatorio"_s, [acao, botao](QWidget &janela) {
            auto &tela = static_cast<TFCadastroRelatorio &>(janela);
            acao(tela);
            tela.findChild<QPushButton *>(botao)->click();
            // A screen that stayed (a refused save) is cancelled, so the test goes on.
            if (tela.isVisible()) {
                ADD_FAILURE() << "a tela ficou aberta";
                tela.BtnCancelar()->click();
            }
        });
    }
};

// The grid's columns, hidden ones too, become the report's fields at the widths shown: one wider
// than the page at the page's width (a new report prints in portrait), one narrower than a
// character of the report's font at the narrowest that shows one.
TEST_F(DefinicoesRelatorioTest, NovoCopiaAGradeEGrava)
{
    // The header would not go below its minimum section size, so that is lowered first to let a
    // column be 3 wide. The assertion after the resizing makes sure the narrow width was really
    // taken.
    m_grid->horizontalHeader()->setMinimumSectionSize(1);
    m_grid->horizontalHeader()->resizeSection(2, 2000);
    m_grid->horizontalHeader()->resizeSection(3, 3);
    ASSERT_EQ(m_grid->columnWidth(3), 3);
    int colunas = 0;
    auto resposta = NoCadastro(
        [&](TFCadastroRelatorio &tela) {
            // The field rows are counted while the screen is still open and unsaved: the grid's
            // seven columns are already there when the user starts to type the name.
            colunas = DM().TabCampo.RecordCount();
            QTest::keyClicks(tela.edtNome(), u"Cidades"_s);
        },
        u"BtnConfirmar"_s);
    ModuloRelatorio::RelatorioNovo(&DM().DSListaRelatorio, u"Cidade"_s, m_grid.get());
    ASSERT_TRUE(resposta->Atendeu());
    EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Operação realizada com sucesso!"_s});
    EXPECT_EQ(colunas, 7);
    const int codigo = Numero(u"select max(codrelatorio) from relatorio"_s);
    EXPECT_EQ(Empresa().Valor(u"select nomerelatorio || '/' || modulo from relatorio where codrelatorio = %1"_s.arg(codigo)),
              u"Cidades/Cidade"_s);
    // Each column is written as field, position, printed or not, type and format. "regiao" is
    // hidden in the grid and comes through as false, and "valor" alone gets the money format
    // because it is marked as currency in the fixture.
    EXPECT_EQ(Empresa().Valor(u"select string_agg(campo || ':' || posicao || ':' || visivel || ':' || tipocampo || ':' || "
                              "formato, ',' order by posicao) from relatoriocampo where codrelatorio = %1"_s.arg(codigo)),
              u"codcidade:0:true:TIntegerField:Nenhuma,nomecidade:1:true:TStringField:Nenhuma,"
              "uf:2:true:TStringField:Nenhuma,codigomunicipio:3:true:TIntegerField:Nenhuma,"
              "exterior:4:true:TBooleanField:Nenhuma,regiao:5:false:TStringField:Nenhuma,"
              "valor:6:true:TFloatField:R$ 2 Casas Decimais"_s);
    EXPECT_EQ(Numero(u"select count(*) from relatoriocampo where codrelatorio = %1 and largura <= 0"_s.arg(codigo)), 0);
    // This column was not resized and fits the page, so its width must arrive unchanged.
    EXPECT_EQ(Numero(u"select min(largura) from relatoriocampo where codrelatorio = %1 and campo = 'nomecidade'"_s.arg(codigo)),
              m_grid->columnWidth(1));
    EXPECT_EQ(Empresa().Valor(u"select orientacao || '/' || tamanhofonte from relatorio where codrelatorio = %1"_s.arg(codigo)),
              u"Retrato/10"_s);
    // Positions 2 and 3 are the two columns resized above: 2000 is brought down to 751, the page's
    // width in portrait, and 3 is raised to 15, the least for font size 10.
    EXPECT_EQ(Empresa().Valor(u"select string_agg(campo || ':' || largura, ',' order by posicao) from relatoriocampo "
                              "where codrelatorio = %1 and posicao in (2, 3)"_s.arg(codigo)),
              u"uf:751,codigomunicipio:15"_s);
    EXPECT_EQ(DM().QListaRelatorio.FieldByName(u"codrelatorio"_s).AsInteger(), codigo);
    EXPECT_EQ(Numero(u"select count(*) from historicoregistro where tabelabanco = 'relatorio' and codregistro = %1"_s.arg(codigo)), 1);
}

// A new report has its code while the screen is open, so the code is noted there. After the cancel
// no row may remain in any of the tables, and the sequence must hand out the same code again.
TEST_F(DefinicoesRelatorioTest, CancelarNovoNaoDeixaLinhasEDevolveOCodigo)
{
    int codigo = 0;
    auto resposta = NoCadastro([&](TFCadastroRelatorio &) { codigo = DM().TabRelatorio.FieldByName(u"codrelatorio"_s).AsInteger(); },
                               u"BtnCancelar"_s);
    ModuloRelatorio::RelatorioNovo(&DM().DSListaRelatorio, u"Cidade"_s, m_grid.get());
    ASSERT_TRUE(resposta->Atendeu());
    ASSERT_GT(codigo, 0);
    EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Operação Cancelada Com Sucesso!"_s});
    EXPECT_EQ(Filhos(codigo), u"0/0/0"_s);
    EXPECT_EQ(Numero(u"select count(*) from relatorio"_s), 0);
    // nextval() itself draws a number, so this check comes last.
    EXPECT_EQ(Numero(u"select nextval('relatorio_codrelatorio_seq')"_s), codigo);
}

TEST_F(DefinicoesRelatorioTest, CancelarAlteracaoDevolveAsLinhas)
{
    const int codigo = CriaRelatorio(u"Cidades"_s);
    // The captions and marks are kept as text, "Cidadetrue,Código IBGEfalse,Calctrue", because the
    // row counts alone would not show that a hidden field came back marked.
    const QString antes = Empresa().Valor(
        u"select string_agg(caption || visivel, ',' order by posicao) from relatoriocampo where codrelatorio = %1"_s.arg(codigo));
    auto resposta = NoCadastro(
        [&](TFCadastroRelatorio &tela) {
            tela.findChild<QAction *>(u"MarcarTodos1"_s)->trigger();
            tela.findChild<QAction *>(u"ExcluirNaoMarcados1"_s)->trigger();
            // The filters are deleted through the module and not through a control of the screen;
            // the cancel must bring them back all the same, which is the middle 1 in "3/1/1".
            ModuloRelatorio::ExcluirFiltros(codigo);
        },
        u"BtnCancelar"_s);
    DM().QListaRelatorio.Locate(u"codrelatorio"_s, codigo);
    ModuloRelatorio::RelatorioAlterar(&DM().DSListaRelatorio, m_grid.get());
    ASSERT_TRUE(resposta->Atendeu());
    EXPECT_EQ(Filhos(codigo), u"3/1/1"_s);
    EXPECT_EQ(Empresa().Valor(u"select string_agg(caption || visivel, ',' order by posicao) from relatoriocampo "
                              "where codrelatorio = %1"_s.arg(codigo)),
              antes);
}

// The report of another module is there to show that the list counts two and not three. After
// "Segundo" is deleted its child rows are gone, one history row remains, "Primeiro" is untouched
// and the cursor is on it. Unlike a cancelled new report, a deleted one does not give its code
// back.
TEST_F(DefinicoesRelatorioTest, ExcluirApagaOsFilhosEFicaNoAnterior)
{
    CriaRelatorio(u"De outro módulo"_s, u"null"_s, u"Veiculo"_s);
    const int primeiro = CriaRelatorio(u"Primeiro"_s);
    const int segundo = CriaRelatorio(u"Segundo"_s);
    ASSERT_EQ(DM().QListaRelatorio.RecordCount(), 2);
    DM().QListaRelatorio.Locate(u"codrelatorio"_s, segundo);
    // The answer is queued before the call, because the question is asked inside
    // RelatorioExcluir().
    m_respondedor.Responde({true});
    ModuloRelatorio::RelatorioExcluir(&DM().DSListaRelatorio);
    EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Deseja Excluir O Registro Selecionado?"_s});
    EXPECT_EQ(Filhos(segundo), u"0/0/0"_s);
    EXPECT_EQ(Filhos(primeiro), u"3/1/1"_s);
    EXPECT_EQ(Numero(u"select count(*) from relatorio where codrelatorio = %1"_s.arg(segundo)), 0);
    EXPECT_EQ(Numero(u"select count(*) from historicoregistro where tabelabanco = 'relatorio' and codregistro = %1"_s.arg(segundo)), 1);
    EXPECT_EQ(DM().QListaRelatorio.RecordCount(), 1);
    EXPECT_EQ(DM().QListaRelatorio.FieldByName(u"codrelatorio"_s).AsInteger(), primeiro);
    // The deleted code, the last drawn, is not drawn again.
    EXPECT_EQ(Numero(u"select nextval('relatorio_codrelatorio_seq')"_s), segundo + 1);
}

// A deletion the database refuses goes to the error log only: the clerk reads the question and
// the failure, and nothing is deleted.
TEST_F(DefinicoesRelatorioTest, ExclusaoRecusadaSoMostraOTextoDaFalha)
{
    const int codigo = CriaRelatorio(u"Recusado"_s);
    // The trigger raises an exception on any delete from relatorio, which makes the database
    // refuse the deletion after the user has already said yes.
    Empresa().Executa(u"create function recusa_exclusao_relatorio() returns trigger language plpgsql as "
            u"$$ begin raise exception 'exclusao recusada'; end; $$"_s);
    Empresa().Executa(u"create trigger recusa_relatorio before delete on relatorio for each row "
            u"execute function recusa_exclusao_relatorio()"_s);
    DM().QListaRelatorio.Locate(u"codrelatorio"_s, codigo);
    m_respondedor.Responde({true});
    ModuloRelatorio::RelatorioExcluir(&DM().DSListaRelatorio);
    // The trigger goes before its function, since PostgreSQL does not drop a function that a
    // trigger still uses. Both go before the checks, so the reads below run on the normal schema.
    Empresa().Executa(u"drop trigger recusa_relatorio on relatorio"_s);
    Empresa().Executa(u"drop function recusa_exclusao_relatorio()"_s);
    EXPECT_EQ(m_respondedor.Textos(), (QStringList{u"Deseja Excluir O Registro Selecionado?"_s,
                                                   u"Não Foi Possível Excluir o Registro Selecionado!"_s}));
    // The child rows are checked too: a refused deletion must not leave a report that has lost its
    // fields, filter or sort key.
    EXPECT_EQ(Numero(u"select count(*) from relatorio where codrelatorio = %1"_s.arg(codigo)), 1);
    EXPECT_EQ(Filhos(codigo), u"3/1/1"_s);
}

TEST_F(DefinicoesRelatorioTest, RelatorioProtegidoSoImprime)
{
    const QString protegido =
        u"Relatório Elaborado Pela Tarvemo, Caso Seja Necessário Altera-lo Entre em Contato Com o Suporte!"_s;
    const int codigo = CriaRelatorio(u"Do fabricante"_s, u"3"_s);
    DM().QListaRelatorio.Locate(u"codrelatorio"_s, codigo);
    // Neither an answer to a question nor a handler for the screen is prepared. The two refusals
    // must be the whole list of messages, so the deletion is turned down before its question is
    // asked.
    ModuloRelatorio::RelatorioAlterar(&DM().DSListaRelatorio, m_grid.get());
    ModuloRelatorio::RelatorioExcluir(&DM().DSListaRelatorio);
    EXPECT_EQ(m_respondedor.Textos(), (QStringList{protegido, protegido}));
    EXPECT_EQ(Filhos(codigo), u"3/1/1"_s);
    // Empty lists.
    DM().QListaRelatorio.Close();
    // No report belongs to this module, so the list opens empty and both actions must say so;
    // mid(2) skips the two refusals already checked.
    DM().QListaRelatorio.ParamByName(u"modulo"_s).SetValue(u"Nenhum"_s);
    DM().QListaRelatorio.Open();
    ModuloRelatorio::RelatorioAlterar(&DM().DSListaRelatorio, m_grid.get());
    ModuloRelatorio::RelatorioExcluir(&DM().DSListaRelatorio);
    EXPECT_EQ(m_respondedor.Textos().mid(2), (QStringList{u"Não Existe Informação A Ser Alterada!"_s,
                                                          u"Não Existe Informação A Ser Excluída!"_s}));
}

// Another workstation deletes the chosen definition, or the chosen field of one, while the list
// still shows it: each action reads it again, the list is reloaded, the clerk reads which one
// went, none is chosen and nothing opens, goes or moves.
TEST_F(DefinicoesRelatorioTest, DefinicaoOuCampoExcluidoPorOutraEstacaoPedeEscolha)
{
    // The first place takes the code that went and the second the closing sentence, which differs
    // between a report and a field.
    const QString foi = u"O registro código %1 não está mais na lista: outra estação o excluiu ou o alterou. A lista "
                        "foi lida de novo.\r\n%2"_s;
    const struct
    {
        const char *acao;
        std::function<void()> executa;
    } definicoes[] = {
        {"RelatorioAlterar", [&] { ModuloRelatorio::RelatorioAlterar(&DM().DSListaRelatorio, m_grid.get()); }},
        {"RelatorioExcluir",
         [&] {
             // A yes is queued, yet the question is missing from the messages expected below: the
             // loss has to be noticed before the user is asked anything.
             m_respondedor.Responde({true});
             ModuloRelatorio::RelatorioExcluir(&DM().DSListaRelatorio);
         }},
    };
    for (const auto &d : definicoes) {
        SCOPED_TRACE(d.acao);
        CriaRelatorio(u"Antes"_s);
        const int escolhido = CriaRelatorio(u"Escolhido"_s);
        CriaRelatorio(u"Depois"_s);
        ASSERT_TRUE(DM().QListaRelatorio.Locate(u"codrelatorio"_s, escolhido));
        // Deleted by SQL without a refresh of the list, so the list still shows the row and the
        // cursor still stands on it.
        Empresa().Executa(u"delete from relatoriocampo where codrelatorio = %1; delete from relatorio where "
                          "codrelatorio = %1"_s.arg(escolhido));
        const int relatorios = Numero(u"select count(*) from relatorio"_s);
        const int historicos = Numero(u"select count(*) from historicoregistro"_s);
        // Prepared although no screen should open. If one did, it would be cancelled instead of
        // blocking the test, and Atendeu() would give it away.
        auto resposta = NoCadastro([](TFCadastroRelatorio &) {}, u"BtnCancelar"_s);
        const qsizetype antes = m_respondedor.Alertas().size();
        d.executa();
        // Leaves the 10 ms poll time for a tick or two, so a modal window opened without blocking
        // would be noticed as well.
        QTest::qWait(20);
        EXPECT_FALSE(resposta->Atendeu());
        EXPECT_EQ(m_respondedor.Textos().mid(antes),
                  QStringList{foi.arg(escolhido).arg(u"Selecione um registro na lista."_s)});
        EXPECT_EQ(Numero(u"select count(*) from relatorio"_s), relatorios);
        EXPECT_EQ(Numero(u"select count(*) from historicoregistro"_s), historicos);
        // The reloaded list may have its cursor on some row, but that row must not count as
        // chosen, or the next action would fall on a report the user did not pick.
        EXPECT_TRUE(DM().QListaRelatorio.SemEscolha());
    }

    const int codigo = CriaRelatorio(u"Campos"_s);
    QStringList ordens;
    QStringList textos;
    auto resposta = NoCadastro(
        [&](TFCadastroRelatorio &tela) {
            DataSet &campos = DM().TabCampo;
            // Both buttons go through the same steps on the field at position 1. That field is
            // deleted by SQL under the open screen, the button is clicked, and at the end of the
            // round a new field is put at position 1 so that the second button finds one there
            // too.
            for (const char *botao : {"BtnSubirCampo", "BtnDescerCampo"}) {
                ASSERT_TRUE(campos.Locate(u"posicao"_s, 1));
                const int campo = campos.FieldByName(u"codrelatoriocampo"_s).AsInteger();
                Empresa().Executa(u"delete from relatoriocampo where codrelatoriocampo = %1"_s.arg(campo));
                const QString ordem =
                    Empresa().Valor(u"select string_agg(caption || ':' || posicao, ',' order by "
                                    "posicao) from relatoriocampo where codrelatorio = %1"_s.arg(codigo));
                const qsizetype antes = m_respondedor.Alertas().size();
                tela.findChild<QPushButton *>(QString::fromLatin1(botao))->click();
                // The deleted field's code is known in here alone, so it is added after the
                // message with a space and cut off again at the last space when the texts are
                // checked.
                textos << m_respondedor.Textos().mid(antes).join(u'|') + u' ' + QString::number(campo);
                // The order before and after the click are joined in one text; equal halves mean
                // that no neighbour was moved in place of the deleted field.
                ordens << ordem + u" -> "_s
                        + Empresa().Valor(u"select string_agg(caption || ':' || posicao, ',' order by posicao) "
                                          "from relatoriocampo where codrelatorio = %1"_s.arg(codigo));
                EXPECT_TRUE(campos.SemEscolha()) << botao;
                Empresa().Executa(u"insert into relatoriocampo (codrelatorio, campo, caption, posicao, visivel, "
                                  "tipocampo) values (%1, 'uf', 'UF', 1, true, 'TStringField')"_s.arg(codigo));
                campos.Refresh();
            }
        },
        u"BtnCancelar"_s);
    DM().QListaRelatorio.Locate(u"codrelatorio"_s, codigo);
    ModuloRelatorio::RelatorioAlterar(&DM().DSListaRelatorio, m_grid.get());
    ASSERT_TRUE(resposta->Atendeu());
    // A failed ASSERT inside the handler leaves just the handler, and the loop below would pass on
    // an empty list, so both entries are required first.
    ASSERT_EQ(textos.size(), 2);
    for (const QString &t : textos) {
        const QString campo = t.section(u' ', -1);
        EXPECT_EQ(t, foi.arg(campo, u"Selecione um campo na lista."_s) + u' ' + campo);
    }
    EXPECT_EQ(ordens, (QStringList{u"Cidade:0,Calc:2 -> Cidade:0,Calc:2"_s, u"Cidade:0,Calc:2 -> Cidade:0,Calc:2"_s}));
}

// The report list's "Relatório" and the search's "Imprimir" after another workstation deleted the
// chosen definition: the clerk reads that it went, then to choose one; the row left under the
// cursor (a neighbour) is never printed.
TEST_F(DefinicoesRelatorioTest, ImprimirDefinicaoExcluidaPorOutraEstacaoPedeEscolha)
{
    const QString foi = u"O registro código %1 não está mais na lista: outra estação o excluiu ou o alterou. A lista "
                        "foi lida de novo.\r\nSelecione um registro na lista."_s;
    Empresa().Executa(u"delete from relatoriofiltro"_s);
    CriaRelatorio(u"Antes"_s);
    const int escolhido = CriaRelatorio(u"Escolhido"_s);
    CriaRelatorio(u"Depois"_s);
    // CriaRelatorio gives each report a filter; they are removed so that the reports here print
    // without one.
    Empresa().Executa(u"delete from relatoriofiltro"_s);
    TFListaRelatorio lista(DM());
    // Set by hand because the list screen is built directly here and not through
    // ChamaListaRelatorio(), which takes the grid as an argument.
    lista.DGListaModulo = m_grid.get();
    ASSERT_TRUE(DM().QListaRelatorio.Locate(u"codrelatorio"_s, escolhido));
    Empresa().Executa(u"delete from relatoriocampo where codrelatorio = %1; delete from relatorio where "
                      "codrelatorio = %1"_s.arg(escolhido));
    const qsizetype antes = m_respondedor.Alertas().size();
    lista.BtnRelatorioClick();
    // Reloaded again, the cursor stands on a neighbour the clerk did not choose.
    DM().QListaRelatorio.Refresh();
    lista.BtnRelatorioClick();
    // The first click names the report that went. The second finds a list with nothing chosen and
    // asks for a choice, even though the refresh left the cursor on a row.
    EXPECT_EQ(m_respondedor.Textos().mid(antes), (QStringList{foi.arg(escolhido), u"Selecione um registro na lista."_s}));
    EXPECT_TRUE(DM().QListaRelatorio.SemEscolha());
    EXPECT_TRUE(SaidasGuardadas().empty());

    // The search's print, its chosen row deleted meanwhile.
    const int pesquisado = CriaRelatorio(u"Pesquisado"_s);
    Empresa().Executa(u"delete from relatoriofiltro"_s);
    QStringList textos;
    // The same loss seen from the search: the row is deleted between being located and being
    // printed. The messages are cut from the moment of the click, and Fecha() ends the window so
    // that PesquisaRelatorio() can return.
    RespostaModalRelatorio resposta(u"FPesquisaRelatorio"_s, [&](QWidget &janela) {
        auto &tela = static_cast<TFPesquisaRelatorio &>(janela);
        DM().QPesquisaRelatorio.Locate(u"codrelatorio"_s, pesquisado);
        Empresa().Executa(u"delete from relatoriocampo where codrelatorio = %1; delete from relatorio where "
                          "codrelatorio = %1"_s.arg(pesquisado));
        const qsizetype agora = m_respondedor.Alertas().size();
        tela.BtnImprimir()->click();
        textos = m_respondedor.Textos().mid(agora);
        tela.Fecha();
    });
    ModuloRelatorio::PesquisaRelatorio(&DM().DSListaRelatorio, u"Cidade"_s, m_grid.get());
    ASSERT_TRUE(resposta.Atendeu());
    EXPECT_EQ(textos, QStringList{foi.arg(pesquisado)});
    EXPECT_TRUE(SaidasGuardadas().empty());

    // A definition chosen prints.
    lista.DGLista()->setCurrentIndex(lista.DGLista()->model()->index(0, 0));
    // Making a cell of the grid current counts as the user's choice and ends the state in which
    // printing is refused. The first row is "Antes", which is the title expected on the one saved
    // output.
    ASSERT_FALSE(DM().QListaRelatorio.SemEscolha());
    lista.BtnRelatorioClick();
    ASSERT_EQ(SaidasGuardadas().size(), 1u) << m_respondedor.Textos().join(u" | "_s).toStdString();
    EXPECT_EQ(SaidasGuardadas().front().lista.titulo, u"Antes"_s);
}

TEST_F(DefinicoesRelatorioTest, CadastroNaoMostraDicas)
{
    const int codigo = CriaRelatorio(u"Cidades"_s);
    // Starts as true, so the test fails if the handler stops before it has looked for the tip.
    bool dica = true;
    QString textoDica;
    auto resposta = NoCadastro(
        [&](TFCadastroRelatorio &tela) {
            tela.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&tela));
            QPushButton *botao = tela.BtnConfirmar();
            textoDica = botao->toolTip();
            const QPoint meio = botao->rect().center();
            // This is the event Qt sends when the mouse rests on a widget. Sending it directly
            // avoids moving the mouse and waiting; the button does have a tip text, so a tip would
            // appear if the screen did not hold it back.
            QHelpEvent pedido(QEvent::ToolTip, meio, botao->mapToGlobal(meio));
            QApplication::sendEvent(botao, &pedido);
            QApplication::processEvents();
            dica = QToolTip::isVisible();
            // A tip that did appear is taken down so that it does not stay up after this test.
            QToolTip::hideText();
        },
        u"BtnCancelar"_s);
    DM().QListaRelatorio.Locate(u"codrelatorio"_s, codigo);
    ModuloRelatorio::RelatorioAlterar(&DM().DSListaRelatorio, m_grid.get());
    ASSERT_TRUE(resposta->Atendeu());
    EXPECT_FALSE(textoDica.isEmpty());
    EXPECT_FALSE(dica);
}

TEST_F(DefinicoesRelatorioTest, CamposSobemDescemETotalizarSegueOTipo)
{
    const int codigo = CriaRelatorio(u"Cidades"_s);
    // Turns the first field into a decimal number, so that the three rows cover a decimal, an
    // integer and a calculated field. Totals and number format are expected for the first and last
    // and not for the integer.
    Empresa().Executa(u"update relatoriocampo set tipocampo = 'TFloatField' where codrelatorio = %1 and posicao = 0"_s.arg(codigo));
    QStringList estados;
    QString ordem;
    auto resposta = NoCadastro(
        [&](TFCadastroRelatorio &tela) {
            DataSet &campos = DM().TabCampo;
            for (campos.First(); !campos.Eof(); campos.Next())
                estados << u"%1:%2"_s.arg(campos.FieldByName(u"tipocampo"_s).AsString())
                               .arg(tela.cbTotalizar()->isEnabled() && tela.rgFormatacao()->isEnabled());
            // The order starts as Cidade, Código IBGE, Calc. Moving the first one up does nothing,
            // moving it down swaps it with its neighbour, and moving the last one down does
            // nothing, which gives Código IBGE, Cidade, Calc.
            campos.First();
            tela.findChild<QPushButton *>(u"BtnSubirCampo"_s)->click();   // the first: nothing
            tela.findChild<QPushButton *>(u"BtnDescerCampo"_s)->click();
            campos.Last();
            tela.findChild<QPushButton *>(u"BtnDescerCampo"_s)->click();  // the last: nothing
            ordem = Empresa().Valor(u"select string_agg(caption, ',' order by posicao) from relatoriocampo "
                                    "where codrelatorio = %1"_s.arg(codigo));
            // The order has been read by now, because restoring replaces all the fields with the
            // grid's seven columns. The queued yes answers the question asked before that.
            m_respondedor.Responde({true});
            tela.RestaurarCampos();
        },
        u"BtnConfirmar"_s);
    DM().QListaRelatorio.Locate(u"codrelatorio"_s, codigo);
    ModuloRelatorio::RelatorioAlterar(&DM().DSListaRelatorio, m_grid.get());
    ASSERT_TRUE(resposta->Atendeu());
    EXPECT_EQ(estados, (QStringList{u"TFloatField:1"_s, u"TIntegerField:0"_s, u"Calculado:1"_s}));
    EXPECT_EQ(ordem, u"Código IBGE,Cidade,Calc"_s);
    // "Restaurar Campos" put the grid's columns back: no calculated column is left.
    EXPECT_EQ(Numero(u"select count(*) from relatoriocampo where codrelatorio = %1"_s.arg(codigo)), 7);
    EXPECT_EQ(Numero(u"select count(*) from relatoriocampo where codrelatorio = %1 and tipocampo = 'Calculado'"_s.arg(codigo)), 0);
}

// A column width past the page's printable width, or too narrow for a character of the report's
// font, is refused when the row is left (by a click on another row's check mark) or the report
// saved, with a message that gives both widths and the width as typed; the row keeps its stored
// width, the grid stays on it with every mark as it was, and the screen stays until a width that
// fits is typed.
TEST_F(DefinicoesRelatorioTest, LarguraForaDaPaginaOuDaFonteRecusadaNaEntrada)
{
    // Filled with the width typed, the font size, the least width, the orientation and the
    // greatest width, in that order. %3 and %5 appear twice, and one value fills both places.
    const QString mensagem = u"Largura inválida: %1. A menor largura que mostra um caractere da fonte de tamanho %2 é "
                             "%3 e a largura útil da página em %4 é %5: informe uma largura de %3 a %5."_s;
    // Each case has a width to refuse, the message for it and the nearest width that is accepted.
    // The limits are 751 in portrait and 1080 in landscape, and at the low end 15 for font size 10
    // and 42 for size 30. So 1081 and 14 each miss by one. A stored font size of 0 is treated as
    // 10, in the message as well as in the limit.
    const struct
    {
        const char *orientacao;
        int tamanhoFonte;
        QString recusada;
        QString mensagem;
        QString aceita;
    } casos[] = {
        {"Retrato", 10, u"20565200"_s, mensagem.arg(u"20565200"_s, u"10"_s, u"15"_s, u"Retrato"_s, u"751"_s), u"751"_s},
        {"Paisagem", 10, u"1081"_s, mensagem.arg(u"1081"_s, u"10"_s, u"15"_s, u"Paisagem"_s, u"1080"_s), u"1080"_s},
        {"Retrato", 10, u"14"_s, mensagem.arg(u"14"_s, u"10"_s, u"15"_s, u"Retrato"_s, u"751"_s), u"15"_s},
        {"Retrato", 30, u"1"_s, mensagem.arg(u"1"_s, u"30"_s, u"42"_s, u"Retrato"_s, u"751"_s), u"42"_s},
        {"Retrato", 0, u"0"_s, mensagem.arg(u"0"_s, u"10"_s, u"15"_s, u"Retrato"_s, u"751"_s), u"15"_s},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.orientacao + (u" "_s + caso.recusada).toStdString());
        const int codigo = CriaRelatorio(u"Cidades"_s);
        Empresa().Executa(u"update relatorio set orientacao = '%2', tamanhofonte = %3 where codrelatorio = %1"_s.arg(
            QString::number(codigo), QString::fromUtf8(caso.orientacao), QString::number(caso.tamanhoFonte)));
        // 200 fits in all the cases, so the typed width is the one reason for a refusal, and a
        // stored 200 shows that the bad width did not get through.
        Empresa().Executa(u"update relatoriocampo set largura = 200 where codrelatorio = %1"_s.arg(codigo));
        const auto largura = [&] {
            return Empresa().Valor(u"select largura from relatoriocampo where codrelatorio = %1 and posicao = 0"_s.arg(codigo));
        };
        const qsizetype antes = m_respondedor.Textos().size();
        QStringList mensagens;
        QStringList guardadas;
        bool ficou = false;
        int linha = 0;
        int linhaDaGrade = -1;
        QList<int> selecionadas;
        RespostaModalRelatorio resposta(u"FCadastroRelatorio"_s, [&](QWidget &janela) {
            auto &tela = static_cast<TFCadastroRelatorio &>(janela);
            auto *edit = tela.findChild<TDBEditC *>(u"edtLargura"_s);
            DM().TabCampo.First();
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, caso.recusada);
            // Leaving the row by a click on the next one's check mark...
            auto *grade = tela.DGListaCampo();
            int marca = 0;
            // The check mark column is found by its title, so the test does not depend on where
            // the grid places it.
            while (marca < grade->model()->columnCount()
                   && grade->model()->headerData(marca, Qt::Horizontal).toString().trimmed() != u"Imprimir"_s)
                ++marca;
            const QRect proxima = grade->visualRect(grade->model()->index(1, marca));
            // The click lands on the second row's check mark, so it both leaves the first row and
            // would switch a mark; with the width refused, neither may happen.
            QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, proxima.center());
            QCoreApplication::processEvents();
            // RecNo() counts from 1 and the grid from 0, so the 1 and the 0 expected below are the
            // same first row. Dataset, current cell and selection are read apart because each of
            // them could have moved on its own.
            linha = DM().TabCampo.RecNo();
            linhaDaGrade = grade->currentIndex().row();
            for (const QModelIndex &i : grade->selectionModel()->selectedRows())
                selecionadas << i.row();
            mensagens << m_respondedor.Textos().mid(antes);
            guardadas << largura();
            // ... and saving.
            tela.BtnConfirmar()->click();
            ficou = tela.isVisible();
            // `mensagens` holds what the click produced, so adding its size skips that and leaves
            // the messages of the save.
            mensagens << m_respondedor.Textos().mid(antes + mensagens.size());
            guardadas << largura();
            // The screen is still open after two refusals; the fitting width replaces the text in
            // the same edit, and this time the save must go through.
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, caso.aceita);
            tela.BtnConfirmar()->click();
            if (tela.isVisible())
                tela.BtnCancelar()->click();
        });
        DM().QListaRelatorio.Locate(u"codrelatorio"_s, codigo);
        ModuloRelatorio::RelatorioAlterar(&DM().DSListaRelatorio, m_grid.get());
        ASSERT_TRUE(resposta.Atendeu());
        EXPECT_EQ(mensagens, (QStringList{caso.mensagem, caso.mensagem}));
        EXPECT_EQ(guardadas, (QStringList{u"200"_s, u"200"_s}));
        EXPECT_EQ(linha, 1);
        EXPECT_EQ(linhaDaGrade, 0);
        EXPECT_EQ(selecionadas, QList<int>{0});
        EXPECT_TRUE(ficou);
        // The two refusals are skipped, and the success message must be all that is left.
        EXPECT_EQ(m_respondedor.Textos().mid(antes + 2), QStringList{u"Operação realizada com sucesso!"_s});
        EXPECT_EQ(largura(), caso.aceita);
        // The click switched no mark, neither the next row's nor its own.
        EXPECT_EQ(Empresa().Valor(u"select string_agg(visivel::text, ',' order by posicao) from relatoriocampo "
                                  "where codrelatorio = %1"_s.arg(codigo)),
                  u"true,false,true"_s);
    }
}

TEST_F(DefinicoesRelatorioTest, CampoMovidoJuntoAoBuracoDosExcluidosTrocaNaPrimeiraVez)
{
    const int codigo = CriaRelatorio(u"Cidades"_s);
    // Sorted by position and then by code, so the text would stay the same from one read to the
    // next even if two fields shared a position.
    const auto ordem = [&] {
        return Empresa().Valor(u"select string_agg(caption, ',' order by posicao, codrelatoriocampo) "
                               "from relatoriocampo where codrelatorio = %1"_s.arg(codigo));
    };
    QStringList ordens;
    QStringList titulos;
    bool marcasDesenhadas = false;
    auto resposta = NoCadastro(
        [&](TFCadastroRelatorio &tela) {
            DataSet &campos = DM().TabCampo;
            // The printed-or-not column is titled and drawn as check boxes, not "True"/"False".
            auto *grade = tela.findChild<TDBGridC *>(u"DGListaCampo"_s);
            // Looks at all the columns, gathering the titles and noting whether at least one is
            // drawn as a check box; the checks are made after the screen has closed.
            for (int i = 0; i < grade->model()->columnCount(); ++i) {
                titulos << grade->model()->headerData(i, Qt::Horizontal).toString().trimmed();
                marcasDesenhadas = marcasDesenhadas || grade->ColunaMarcador(i);
            }
            // "Código IBGE", hidden, sits between the other two: deleting it leaves a gap.
            tela.findChild<QAction *>(u"ExcluirNaoMarcados1"_s)->trigger();
            ordens << ordem();
            campos.Last();
            // With the middle field gone, positions 0 and 2 may be all that is left. Lowering Calc
            // from 2 to 1 would not change the order, so a single click has to trade places with
            // the neighbour and not just step by one.
            tela.findChild<QPushButton *>(u"BtnSubirCampo"_s)->click();
            ordens << ordem();
            campos.First();
            tela.findChild<QPushButton *>(u"BtnDescerCampo"_s)->click();
            ordens << ordem();
        },
        u"BtnConfirmar"_s);
    DM().QListaRelatorio.Locate(u"codrelatorio"_s, codigo);
    ModuloRelatorio::RelatorioAlterar(&DM().DSListaRelatorio, m_grid.get());
    ASSERT_TRUE(resposta->Atendeu());
    EXPECT_EQ(ordens, (QStringList{u"Cidade,Calc"_s, u"Calc,Cidade"_s, u"Cidade,Calc"_s}));
    EXPECT_TRUE(titulos.contains(u"Imprimir"_s)) << titulos.join(u',').toStdString();
    EXPECT_TRUE(marcasDesenhadas);
    // Two fields are left, so a highest position of 1 means that they end up numbered 0 and 1,
    // with the gap closed.
    EXPECT_EQ(Numero(u"select max(posicao) from relatoriocampo where codrelatorio = %1"_s.arg(codigo)), 1);
}

TEST_F(DefinicoesRelatorioTest, ListaMostraSoOModulo)
{
    CriaRelatorio(u"Cidades"_s);
    CriaRelatorio(u"Veículos"_s, u"null"_s, u"Veiculo"_s);
    // Starts at -1, a count that no list can have, so a handler that did not run cannot pass for
    // an empty list.
    int linhas = -1;
    QString titulo;
    RespostaModalRelatorio resposta(u"FListaRelatorio"_s, [&](QWidget &janela) {
        auto &tela = static_cast<TFListaRelatorio &>(janela);
        linhas = DM().QListaRelatorio.RecordCount();
        titulo = tela.windowTitle();
        tela.BtnSair()->click();
    });
    ModuloRelatorio::ChamaListaRelatorio(u"Cidade"_s, m_grid.get());
    ASSERT_TRUE(resposta.Atendeu());
    EXPECT_EQ(linhas, 1);
    EXPECT_EQ(titulo, u"Lista Relatório"_s);
}

TEST_F(DefinicoesRelatorioTest, PesquisaImprimeEEscolheORelatorio)
{
    const int primeiro = CriaRelatorio(u"Primeiro"_s);
    const int segundo = CriaRelatorio(u"Segundo"_s);
    Empresa().Executa(u"delete from relatoriofiltro"_s);
    // The list is placed on "Primeiro" while the search goes to "Segundo", so the two results
    // below can come from the search's row alone.
    DM().QListaRelatorio.Locate(u"codrelatorio"_s, primeiro);
    int linhas = -1;
    RespostaModalRelatorio resposta(u"FPesquisaRelatorio"_s, [&](QWidget &janela) {
        auto &tela = static_cast<TFPesquisaRelatorio &>(janela);
        linhas = DM().QPesquisaRelatorio.RecordCount();
        DM().QPesquisaRelatorio.Locate(u"codrelatorio"_s, segundo);
        // Printing leaves the search open, and confirming then closes it: the print must use the
        // search's row, and the confirm must carry that row over to the list.
        tela.BtnImprimir()->click();
        tela.BtnConfirma()->click();
    });
    ModuloRelatorio::PesquisaRelatorio(&DM().DSListaRelatorio, u"Cidade"_s, m_grid.get());
    ASSERT_TRUE(resposta.Atendeu());
    EXPECT_EQ(linhas, 2);
    ASSERT_EQ(SaidasGuardadas().size(), 1u) << m_respondedor.Textos().join(u" | "_s).toStdString();
    EXPECT_EQ(SaidasGuardadas().front().lista.titulo, u"Segundo"_s);
    EXPECT_EQ(DM().QListaRelatorio.FieldByName(u"codrelatorio"_s).AsInteger(), segundo);
}

} // namespace
