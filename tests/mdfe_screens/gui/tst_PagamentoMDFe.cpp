/*
 * Drives the payment-group register of a manifest and its two embedded child lists through real
 * widgets, then checks the outcome in the database. The fixture shows the group list on a panel
 * for one manifest, and the tests seed rows by SQL. NoModalFilho is given a callback before the
 * register is opened; the callback edits fields, presses buttons and checks the screen while it is
 * open, and a flag proves afterwards that it ran. Screen and tests share the module's Tab, the row
 * being edited, and m_respondedor, which collects the messages shown.
 */
#include "FilhosMDFeTeste.h"

#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloContratante.h"
#include "cFuncoesModuloInstituicaoPagamento_MDFE.h"
#include "cFuncoesModulomdfe_comp.h"
#include "cFuncoesModulomdfe_infPag.h"
#include "cFuncoesModulomdfe_infPrazo.h"

#include "DBComboBoxC.h"
#include "DBGridC.h"
#include "DBLookupComboBoxC.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace {
class PagamentoMDFeTest : public FilhosMDFeTest
{
protected:
    void SetUp() override
    {
        FilhosMDFeTest::SetUp();
        // A fatal failure or a skip in the base SetUp returns from that function alone, so it has
        // to be tested here before the modules and the panel are touched.
        if (HasFatalFailure() || IsSkipped())
            return;
        Usa(cFuncoesModulomdfe_infPag::Modulo());
        Usa(cFuncoesModulomdfe_comp::Modulo());
        Usa(cFuncoesModulomdfe_infPrazo::Modulo());
        m_painel = std::make_unique<QWidget>();
        m_painel->show();
        Grupos().ChamaLista(*m_painel, CodMDFe, nullptr);
    }
    // The list goes before the panel it was placed on, and the data modules of the two lookups go
    // before the base fixture is taken down. GoogleTest calls this even when SetUp returned early,
    // in which case m_painel is still null and reset does nothing.
    void TearDown() override
    {
        Grupos().LiberaLista();
        m_painel.reset();
        cFuncoesModuloContratante::Modulo().LiberaDM();
        cFuncoesModuloInstituicaoPagamento_MDFE::Modulo().LiberaDM();
        FilhosMDFeTest::TearDown();
    }
    static TModuloFilho &Grupos() { return cFuncoesModulomdfe_infPag::Modulo(); }
    DataSet &Tab() { return Grupos().DM().Tab; }
    DataSource *Lista() { return &Grupos().DM().DSLista; }
    // Inserts a group by SQL and returns its key. A null QString becomes the bare SQL word null,
    // while other text is quoted: Grupo(u"À Vista"_s) stores 'À Vista' and Grupo(QString()) leaves
    // indpag null.
    int Grupo(const QString &indpag)
    {
        return Inteiro(u"insert into mdfe_infpag (codmdfe, indpag) values (%1, %2) returning codmdfe_infpag"_s.arg(
            QString::number(CodMDFe), indpag.isNull() ? u"null"_s : u"'%1'"_s.arg(indpag)));
    }
    // Gives the group two instalments and one component. They are written by SQL, not through the
    // child lists, so later counts of 2 and 1 show what the register did to rows that it did not
    // create itself.
    void Filhos(int grupo)
    {
        Empresa().Executa(u"insert into mdfe_infprazo (codmdfe_infpag, nparcela) values (%1, 1), (%1, 2)"_s.arg(grupo));
        Empresa().Executa(
            u"insert into mdfe_comp (codmdfe_infpag, tpcomp, vcomp) values (%1, 'Vale Pedágio', 5)"_s.arg(grupo));
    }
    int Contagem(const QString &tabela) { return Inteiro(u"select count(*) from %1"_s.arg(tabela)); }
    // Opens the group the list shows in its register and runs `acao` on it.
    void AlteraGrupo(int grupo, const std::function<void(TFCadastromdfe_infPag &)> &acao)
    {
        // The list was opened in SetUp, before the test inserted its group by SQL, so it is
        // started again before Locate looks for the key.
        Grupos().Lista()->IniciaLista();
        // A fatal assertion leaves this helper but not the test that called it, so the checks
        // after AlteraGrupo still run.
        ASSERT_TRUE(Grupos().DM().QLista.Locate(u"codmdfe_infpag"_s, grupo));
        bool rodou = false;
        NoModalFilho(
            u"FCadastromdfe_infPag"_s, [&](QWidget &t) { acao(static_cast<TFCadastromdfe_infPag &>(t)); }, &rodou);
        Grupos().Alterar(Lista(), CodMDFe);
        ASSERT_TRUE(rodou);
    }

    // Hosts the group list, so it must outlive it; TearDown keeps that order.
    std::unique_ptr<QWidget> m_painel;
};

// Novo stores the group at once, so Cancelar has to remove a row that already exists, together
// with its children. The second half checks the opposite: Cancelar on a group that was there
// before must delete nothing.
TEST_F(PagamentoMDFeTest, GrupoNovoGravadoNaHoraESaiComCancelarJuntoComOsFilhos)
{
    int criado = 0;
    bool rodou = false;
    NoModalFilho(
        u"FCadastromdfe_infPag"_s,
        [&](QWidget &t) {
            auto &tela = static_cast<TFCadastromdfe_infPag &>(t);
            // Copied out so that the key can still be checked after the register has closed.
            criado = tela.CodigoCriado;
            EXPECT_TRUE(tela.RegistroNovo);
            EXPECT_EQ(
                Inteiro(
                    u"select count(*) from mdfe_infpag where codmdfe_infpag = %1 and codmdfe = %2"_s.arg(criado).arg(
                        CodMDFe)),
                1)
                << "o grupo é gravado ao pressionar Novo";
            // The row is already in the table, so the screen edits it rather than holding a
            // pending insert.
            EXPECT_EQ(Tab().State(), TDataSetState::Edit);
            ASSERT_NE(cFuncoesModulomdfe_comp::Modulo().Lista(), nullptr);
            // The embedded component list must hang on the new key, or components added here would
            // belong to another group.
            EXPECT_EQ(cFuncoesModulomdfe_comp::Modulo().Lista()->CodigoPai, criado);
            EXPECT_EQ(tela.PageControl1->currentWidget(), tela.TabComponentes);
            EXPECT_FALSE(tela.PageControl1->isTabVisible(tela.PageControl1->indexOf(tela.TabPrazo)));
            // Without children in the tables, the zero counts after Cancelar would prove nothing
            // about them.
            Filhos(criado);
            ClicaFilho(t, u"BtnCancelar"_s);
        },
        &rodou);
    Grupos().Novo(Lista(), CodMDFe);
    ASSERT_TRUE(rodou);
    EXPECT_GT(criado, 0);
    EXPECT_TRUE(m_respondedor.Textos().contains(u"Operação Cancelada Com Sucesso!"_s));
    EXPECT_EQ(Contagem(u"mdfe_infpag"_s), 0);
    EXPECT_EQ(Contagem(u"mdfe_infprazo"_s), 0);
    EXPECT_EQ(Contagem(u"mdfe_comp"_s), 0);
    // The list itself must have dropped the group too, not just the table.
    EXPECT_EQ(Grupos().DM().QLista.RecordCount(), 0);
    EXPECT_EQ(cFuncoesModulomdfe_comp::Modulo().Lista(), nullptr) << "as listas embutidas são liberadas";
    EXPECT_EQ(cFuncoesModulomdfe_infPrazo::Modulo().Lista(), nullptr);

    // An existing group left with Cancelar keeps its state.
    const int existente = Grupo(u"À Prazo"_s);
    Filhos(existente);
    AlteraGrupo(existente, [&](TFCadastromdfe_infPag &tela) { ClicaFilho(tela, u"BtnCancelar"_s); });
    // The counts cover the whole table: the first group is gone, so what remains is this group
    // with its two instalments.
    EXPECT_EQ(Contagem(u"mdfe_infpag"_s), 1);
    EXPECT_EQ(Contagem(u"mdfe_infprazo"_s), 2);
}

// A column whose caption equals its field name is taken as having no title. The names are
// collected so that a failure lists the columns at fault.
TEST_F(PagamentoMDFeTest, ColunasDaListaTemTitulos)
{
    Grupo(u"À Vista"_s);
    Grupos().Lista()->IniciaLista();
    QStringList semTitulo;
    QStringList titulos;
    for (const TColumn &c : Grupos().Lista()->DGLista()->Columns()) {
        // Hidden columns are skipped, since their captions are not seen by the user.
        if (!c.Visible)
            continue;
        titulos << c.Caption;
        if (c.Caption == c.FieldName)
            semTitulo << c.FieldName;
    }
    EXPECT_TRUE(semTitulo.isEmpty()) << semTitulo.join(u',').toStdString();
    EXPECT_TRUE(titulos.contains(u"Código Banco"_s) && titulos.contains(u"Agência"_s)) << titulos.join(u',').toStdString();
}

// Starts from 'À Prazo' with two instalments and switches to 'À Vista': the tab must vanish at
// once, but the instalments are deleted when Confirmar saves. The second half confirms a group
// with a null indpag, which hides the tab as well yet must not delete anything.
TEST_F(PagamentoMDFeTest, AVistaEscondeAsParcelasEConfirmarApagaAsParcelas)
{
    const int grupo = Grupo(u"À Prazo"_s);
    Filhos(grupo);
    AlteraGrupo(grupo, [&](TFCadastromdfe_infPag &tela) {
        // A hidden tab keeps its place in a QTabWidget, so this index stays valid for the check
        // after the tab is hidden.
        const int aba = tela.PageControl1->indexOf(tela.TabPrazo);
        EXPECT_TRUE(tela.PageControl1->isTabVisible(aba));
        ASSERT_NE(cFuncoesModulomdfe_infPrazo::Modulo().Lista(), nullptr);
        tela.PageControl1->setCurrentWidget(tela.TabPrazo);
        EXPECT_EQ(cFuncoesModulomdfe_infPrazo::Modulo().DM().QLista.RecordCount(), 2);
        tela.dbcIndPag->setCurrentIndex(tela.dbcIndPag->findText(u"À Vista"_s));
        EXPECT_FALSE(tela.PageControl1->isTabVisible(aba)) << "escondida na hora";
        // The field is written directly as well, so the saved value does not depend on the combo
        // passing on an index set from code.
        Tab().FieldByName(u"indpag"_s).SetAsString(u"À Vista"_s);
        ClicaFilho(tela, u"BtnConfirmar"_s);
        EXPECT_FALSE(tela.isVisible());
    });
    EXPECT_EQ(Valor(u"select indpag from mdfe_infpag where codmdfe_infpag = %1"_s.arg(grupo)), u"À Vista"_s);
    EXPECT_EQ(Contagem(u"mdfe_infprazo"_s), 0);
    // Filhos added one component beside the two instalments, and it must survive the switch.
    EXPECT_EQ(Contagem(u"mdfe_comp"_s), 1) << "só as parcelas saem";
    EXPECT_TRUE(m_respondedor.Textos().contains(u"Operação realizada com sucesso!"_s));

    // An empty Ind. Pag shows no Parcelas tab and keeps the instalments.
    const int vazio = Grupo(QString());
    Filhos(vazio);
    AlteraGrupo(vazio, [&](TFCadastromdfe_infPag &tela) {
        EXPECT_FALSE(tela.PageControl1->isTabVisible(tela.PageControl1->indexOf(tela.TabPrazo)));
        // Gives Confirmar a change whose arrival in the table can be checked, so the surviving
        // instalments are not explained by a save that never ran.
        Tab().FieldByName(u"valortotal"_s).SetAsFloat(100);
        ClicaFilho(tela, u"BtnConfirmar"_s);
    });
    EXPECT_EQ(Inteiro(u"select count(*) from mdfe_infprazo where codmdfe_infpag = %1"_s.arg(vazio)), 2);
    EXPECT_EQ(Valor(u"select valortotal::text from mdfe_infpag where codmdfe_infpag = %1"_s.arg(vazio)), u"100.00"_s);
}

// Makes the save fail halfway and checks that it is undone as a whole, then that Cancelar still
// removes the group created by Novo.
TEST_F(PagamentoMDFeTest, GravacaoQueFalhaDepoisCancelarNaoDeixaNada)
{
    // Raises for a valortotal of 13 alone; a null total makes the comparison null, which counts as
    // false, so such a row passes.
    Empresa().Executa(u"create function barra_infpag() returns trigger language plpgsql as "
                      "$$ begin if new.valortotal = 13 then raise exception 'recusado'; end if; return new; end $$"_s);
    // The trigger fires on update and not on insert, so Novo can store its group and the refusal
    // comes when Confirmar saves it.
    Empresa().Executa(u"create trigger barra before update on mdfe_infpag for each row "
                      "execute function barra_infpag()"_s);
    bool rodou = false;
    NoModalFilho(
        u"FCadastromdfe_infPag"_s,
        [&](QWidget &t) {
            auto &tela = static_cast<TFCadastromdfe_infPag &>(t);
            Filhos(tela.CodigoCriado);
            // 'À Vista' makes Confirmar delete the instalments too, which gives the failed save
            // something to restore.
            Tab().FieldByName(u"indpag"_s).SetAsString(u"À Vista"_s);
            Tab().FieldByName(u"valortotal"_s).SetAsFloat(13);
            ClicaFilho(t, u"BtnConfirmar"_s);
            EXPECT_TRUE(t.isVisible()) << "a gravação falhou: a tela fica";
            EXPECT_FALSE(tela.FConfirmou);
            // Still 2 because the deletion and the refused update are undone together; a deletion
            // committed on its own would leave 0.
            EXPECT_EQ(Contagem(u"mdfe_infprazo"_s), 2) << "as parcelas voltam com a gravação desfeita";
            ClicaFilho(t, u"BtnCancelar"_s);
        },
        &rodou);
    Grupos().Novo(Lista(), CodMDFe);
    ASSERT_TRUE(rodou);
    EXPECT_EQ(Contagem(u"mdfe_infpag"_s), 0);
    EXPECT_EQ(Contagem(u"mdfe_infprazo"_s), 0);
    EXPECT_EQ(Contagem(u"mdfe_comp"_s), 0);
}

// Runs the component register on its own, with its list placed directly on a local panel under the
// group's key instead of inside the group register.
TEST_F(PagamentoMDFeTest, ComponenteOutrosPedeDescricaoDeTresCaracteres)
{
    const int grupo = Grupo(u"À Vista"_s);
    TModuloFilho &comp = cFuncoesModulomdfe_comp::Modulo();
    QWidget painel;
    painel.show();
    comp.ChamaLista(painel, grupo, nullptr);
    struct Caso
    {
        QString tipo;
        QString descricao;
        bool aceito;
    };
    // The description is measured without its outer blanks: " ab " has four characters but counts
    // as two and is refused, while "abc" just reaches three. The last case has another type, for
    // which no description is needed.
    const Caso casos[] = {
        {u"Outros"_s, u" ab "_s, false}, {u"Outros"_s, u"abc"_s, true}, {u"Vale Pedágio"_s, QString(), true}};
    for (const Caso &c : casos) {
        SCOPED_TRACE((c.tipo + u" / "_s + c.descricao).toStdString());
        m_respondedor.Responde({});
        const int antes = Contagem(u"mdfe_comp"_s);
        // Messages pile up across the cases, so the size noted here lets mid() pick out those of
        // the current case.
        const qsizetype alertas = m_respondedor.Textos().size();
        bool rodou = false;
        NoModalFilho(
            u"FCadastromdfe_comp"_s,
            [&](QWidget &t) {
                DataSet &tab = comp.DM().Tab;
                tab.FieldByName(u"tpcomp"_s).SetAsString(c.tipo);
                tab.FieldByName(u"vcomp"_s).SetAsFloat(12.5);
                // A null description leaves xcomp untouched instead of writing an empty text to
                // it.
                if (!c.descricao.isNull())
                    tab.FieldByName(u"xcomp"_s).SetAsString(c.descricao);
                ClicaFilho(t, u"BtnConfirmar"_s);
                EXPECT_EQ(t.isVisible(), !c.aceito);
                // A refused register stays open, so it has to be cancelled for Novo to return.
                if (!c.aceito)
                    ClicaFilho(t, u"BtnCancelar"_s);
            },
            &rodou);
        comp.Novo(&comp.DM().DSLista, grupo);
        ASSERT_TRUE(rodou);
        EXPECT_EQ(Contagem(u"mdfe_comp"_s), antes + (c.aceito ? 1 : 0));
        const QStringList novos = m_respondedor.Textos().mid(alertas);
        EXPECT_EQ(novos.contains(u"Para Tipo Componente Outros deve ser Informada a Descrição do Componente!"_s),
                  !c.aceito);
    }
    // The list must be released before the local panel is destroyed at the end of the test;
    // TearDown would come too late.
    comp.LiberaLista();
}

// Setting the code alone copies nothing; leaving the combo copies the institution's data into the
// group's row. The saved row is compared at the end.
TEST_F(PagamentoMDFeTest, InstituicaoCopiadaSoAoSairDoCombo)
{
    const int inst = Inteiro(u"insert into instituicao_pagamento (nome, cnpjipef, codbanco, codagencia, chavepix) "
                             "values ('Banco Um', '11222333000181', '001', '1234', 'pix@um') "
                             "returning codinstituicaopagamento"_s);
    const int grupo = Grupo(u"À Vista"_s);
    AlteraGrupo(grupo, [&](TFCadastromdfe_infPag &tela) {
        // What the search writes: the code only.
        Tab().FieldByName(u"codinstituicaopagamento"_s).SetAsInteger(inst);
        EXPECT_TRUE(Tab().FieldByName(u"cnpjipef"_s).IsNull());
        // The event is sent straight to the combo, so the test does not depend on which window has
        // the focus. sendEvent delivers it before returning and does not take ownership, so the
        // fields can be read on the next line and the same event used twice.
        QFocusEvent sai(QEvent::FocusOut);
        QCoreApplication::sendEvent(tela.dblInstituicaoPagamento, &sai);
        EXPECT_EQ(Tab().FieldByName(u"cnpjipef"_s).AsString(), u"11222333000181"_s);
        EXPECT_EQ(Tab().FieldByName(u"chavepix"_s).AsString(), u"pix@um"_s);
        // An unknown code leaves the copied data.
        Tab().FieldByName(u"codinstituicaopagamento"_s).SetAsInteger(inst + 100);
        QCoreApplication::sendEvent(tela.dblInstituicaoPagamento, &sai);
        EXPECT_EQ(Tab().FieldByName(u"codbanco"_s).AsString(), u"001"_s);
        // Puts the existing code back, so the unknown one is not what Confirmar stores.
        Tab().FieldByName(u"codinstituicaopagamento"_s).SetAsInteger(inst);
        ClicaFilho(tela, u"BtnConfirmar"_s);
    });
    // No filter is needed because the test made a single group. concat_ws skips nulls, so a column
    // that was not copied would shorten the text and fail the comparison.
    EXPECT_EQ(Valor(u"select concat_ws(';', cnpjipef, codbanco, codagencia, chavepix) from mdfe_infpag"_s),
              u"11222333000181;001;1234;pix@um"_s);
}

// The two combos are tied to integer columns, with a blank first item standing for null. A stored
// value with no item of its own shows as blank but must not be overwritten just by being
// displayed.
TEST_F(PagamentoMDFeTest, CombosDeAntecipacaoSeguemALinha)
{
    const int grupo = Grupo(u"À Prazo"_s);
    Empresa().Executa(
        u"update mdfe_infpag set tpantecip = 5, indantecipaadiant = 1 where codmdfe_infpag = %1"_s.arg(grupo));
    AlteraGrupo(grupo, [&](TFCadastromdfe_infPag &tela) {
        EXPECT_EQ(tela.cbTpAntecip->currentIndex(), 0) << "um 5 gravado mostra o item vazio";
        EXPECT_EQ(tela.cbIndAntecipaAdiant->currentText(), u"1 - Sim"_s);
        EXPECT_EQ(Tab().FieldByName(u"tpantecip"_s).AsInteger(), 5) << "e continua 5";
        tela.cbIndAntecipaAdiant->setCurrentIndex(0);
        EXPECT_TRUE(Tab().FieldByName(u"indantecipaadiant"_s).IsNull());
        // The blank item shifts the positions: index 3 stores 2.
        tela.cbTpAntecip->setCurrentIndex(3);
        EXPECT_EQ(Tab().FieldByName(u"tpantecip"_s).AsInteger(), 2);
        ClicaFilho(tela, u"BtnConfirmar"_s);
    });
    // The coalesce makes the null visible as -1; concat_ws would otherwise skip it and return just
    // "2".
    EXPECT_EQ(Valor(u"select concat_ws(';', tpantecip, coalesce(indantecipaadiant, -1)) from mdfe_infpag"_s),
              u"2;-1"_s);
}
} // namespace
