/*
 * Exercises the MDF-e vehicle register through its screen, mainly the rules tied to who owns the
 * vehicle. NoCadastro opens the screen on a new or an existing record and runs the test's steps
 * while the opening call is blocked; the helpers fill the vehicle and owner data, partly through
 * the dataset and partly through combos driven as a user would. Rows that the screen itself would
 * refuse are inserted by SQL. The stored row is then compared after the screen has closed,
 * together with the messages m_respondedor collected.
 */
#include "CadastrosTeste.h"
#include "TestSupport.h"

#include "DBComboBoxC.h"
#include "DBEditC.h"
#include "UCadastroVeiculoMDFe.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// Dataset fields that describe an owner other than the issuer. PreencheDono gives each of them a
// value first, so finding them blank after a change to "Emitente" means they were cleared.
const QStringList kCamposDono{
    u"tipoproprietario"_s, u"uf"_s, u"rntrcproprietario"_s, u"nome"_s, u"cpfcnpj"_s, u"ie"_s, u"taf"_s,
    u"nroregestadual"_s};

class VeiculoTest : public CadastrosTest
{
protected:
    TModuloRegistro &M() { return cFuncoesModuloVeiculoMDFe::Modulo(); }
    DataSource *Fonte() { return &M().DM().DSLista; }

    // With `novo` false the record edited is the one the list stands on, so the caller opens
    // QLista and locates the row beforehand. `acao` must end with the screen closed, because
    // Novo() or Alterar() waits for it.
    void NoCadastro(bool novo, const std::function<void(TFCadastroVeiculoMDFe &, DataSet &)> &acao)
    {
        bool abriu = false;
        QuandoModal(
            u"FCadastroVeiculoMDFe"_s,
            [&](QWidget &w) {
                auto &tela = *qobject_cast<TFCadastroVeiculoMDFe *>(&w);
                acao(tela, *tela.DSTabela()->GetDataSet());
            },
            &abriu);
        M().DM().QLista.Open();
        if (novo)
            M().Novo(Fonte());
        else
            M().Alterar(Fonte());
        EXPECT_TRUE(abriu);
    }
    // Fills the vehicle's own data and leaves out who owns it. The values go straight into the
    // dataset, so nothing tied to typing in the controls takes part.
    static void PreencheVeiculo(DataSet &t)
    {
        t.FieldByName(u"placa"_s).SetAsString(u"ABC1D23"_s);
        t.FieldByName(u"tipocarroceria"_s).SetAsString(u"Sider"_s);
        t.FieldByName(u"tarakg"_s).SetAsInteger(8000);
        t.FieldByName(u"ufplaca"_s).SetAsString(u"MG"_s);
        t.FieldByName(u"tiporodado"_s).SetAsString(u"Cavalo Mecânico"_s);
        t.FieldByName(u"tipoveiculo"_s).SetAsString(u"Tração"_s);
    }
    // As the user picks an item.
    static void Escolhe(QComboBox *combo, const QString &texto)
    {
        // findText() gives -1 for a text that is not in the list; stopping there keeps the test
        // from choosing "no item" unnoticed.
        const int indice = combo->findText(texto);
        ASSERT_GE(indice, 0) << texto.toStdString();
        combo->setCurrentIndex(indice);
        // setCurrentIndex() does not emit activated(), which Qt reserves for a choice made by the
        // user, so it is emitted by hand to run what the screen does on a pick.
        Q_EMIT combo->activated(indice);
    }
    // "Outros" is chosen before the rest, since the owner's controls are enabled for that choice
    // and are cleared and disabled for "Emitente".
    static void PreencheDono(TFCadastroVeiculoMDFe &tela, DataSet &t)
    {
        Escolhe(tela.cbProprietario, u"Outros"_s);
        Escolhe(tela.cbTipoProprietario, u"TAC Independente"_s);
        Escolhe(tela.cbUFProprietario, u"SP"_s);
        t.FieldByName(u"rntrcproprietario"_s).SetAsString(u"12345678"_s);
        t.FieldByName(u"nome"_s).SetAsString(u"Bruno Transportes"_s);
        // Written with its mask because a value set on the field does not pass through the edit
        // that would format it.
        t.FieldByName(u"cpfcnpj"_s).SetAsString(u"11.222.333/0001-81"_s);
        t.FieldByName(u"ie"_s).SetAsString(u"ISENTO"_s);
        t.FieldByName(u"taf"_s).SetAsString(u"123"_s);
        t.FieldByName(u"nroregestadual"_s).SetAsString(u"456"_s);
    }
    // `sql` is the part after the table name, the column list and the values. Going past the
    // screen allows rows that break its rules, which is what the tests on old data need.
    int Veiculo(const QString &sql)
    {
        return Inteiro(u"insert into veiculomdfe %1 returning codveiculomdfe"_s.arg(sql));
    }
};

// An outside owner without a name is refused and the screen stays. Changing the same record to
// "Emitente" lifts the requirement, so the second confirm saves it with no name.
TEST_F(VeiculoTest, OutrosSemNomeRecusadoEmitenteGrava)
{
    NoCadastro(true, [&](TFCadastroVeiculoMDFe &tela, DataSet &t) {
        PreencheVeiculo(t);
        PreencheDono(tela, t);
        t.FieldByName(u"nome"_s).SetAsString(QString());
        tela.BtnConfirmar()->click();
        EXPECT_TRUE(tela.isVisible());
        EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Nome Não Informado"_s});
        Escolhe(tela.cbProprietario, u"Emitente"_s);
        tela.BtnConfirmar()->click();
        EXPECT_FALSE(tela.isVisible());
    });
    // coalesce() is needed because a null name would make the whole concatenation null; null and
    // empty both give "Emitente|".
    EXPECT_EQ(Valor(u"select emitenteproprietario || '|' || coalesce(nome, '') from veiculomdfe"_s), u"Emitente|"_s);
}

TEST_F(VeiculoTest, EmitenteLimpaEDesabilitaOsOitoCamposDoDono)
{
    NoCadastro(true, [&](TFCadastroVeiculoMDFe &tela, DataSet &t) {
        PreencheVeiculo(t);
        PreencheDono(tela, t);
        // Checked as enabled first, so that the disabled state found later is known to come from
        // the change of owner.
        for (QWidget *w : tela.ControlesProprietario())
            EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        Escolhe(tela.cbProprietario, u"Emitente"_s);
        for (const QString &campo : kCamposDono)
            EXPECT_EQ(t.FieldByName(campo).AsString(), QString()) << campo.toStdString();
        for (QWidget *w : tela.ControlesProprietario()) {
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
            // The list holds plain widgets, and the required flag belongs to TDBControleC, so a
            // control of another kind is tested for being disabled and nothing more.
            if (auto *c = dynamic_cast<TDBControleC *>(w)) {
                EXPECT_FALSE(c->_01Obrigatorio()) << w->objectName().toStdString();
            }
        }
        tela.BtnCancelar()->click();
    });
}

TEST_F(VeiculoTest, TacIndependenteGravadoInteiro)
{
    NoCadastro(true, [&](TFCadastroVeiculoMDFe &tela, DataSet &t) {
        PreencheVeiculo(t);
        PreencheDono(tela, t);
        tela.BtnConfirmar()->click();
        EXPECT_FALSE(tela.isVisible()) << m_respondedor.Textos().join(u" | "_s).toStdString();
    });
    EXPECT_EQ(Valor(u"select tipoproprietario from veiculomdfe"_s), u"TAC Independente"_s);
    EXPECT_EQ(Valor(u"select taf || '|' || nroregestadual from veiculomdfe"_s), u"123|456"_s);
}

TEST_F(VeiculoTest, OutrosGravadoSemNomeNaoGravaDeNovoAoAbrir)
{
    // A vehicle stored before the rule held: its owner is "Outros" and it has no name.
    const int codigo =
        Veiculo(u"(placa, tipocarroceria, tarakg, ufplaca, tiporodado, emitenteproprietario, tipoproprietario, uf, "
                u"rntrcproprietario, cpfcnpj, ie, tipoveiculo, taf) values ('XYZ9A87', 'Aberta', 1, 'SP', 'Toco', "
                u"'Outros', 'Outros', 'SP', '1', '11.222.333/0001-81', '1', 'Reboque', 'abc')"_s);
    // The row is located before the screen opens, since Alterar() takes the record under the
    // list's cursor.
    M().DM().QLista.Open();
    ASSERT_TRUE(M().DM().QLista.Locate(u"codveiculomdfe"_s, codigo));
    NoCadastro(false, [&](TFCadastroVeiculoMDFe &tela, DataSet &t) {
        EXPECT_TRUE(tela.edtNome->isEnabled());
        EXPECT_TRUE(tela.edtNome->_01Obrigatorio());
        // Opening clears nothing.
        EXPECT_EQ(t.FieldByName(u"taf"_s).AsString(), u"abc"_s);
        // The weight goes from 1 to 2 to have something to save. The name is still missing, so the
        // save is refused, and after the cancel the table must still say 1.
        t.FieldByName(u"tarakg"_s).SetAsInteger(2);
        tela.BtnConfirmar()->click();
        EXPECT_TRUE(tela.isVisible());
        tela.BtnCancelar()->click();
    });
    // value(0) gives an empty string when there are no messages, so a missing message shows up as
    // a plain mismatch.
    EXPECT_EQ(m_respondedor.Textos().value(0), u"Nome Não Informado"_s);
    EXPECT_EQ(Inteiro(u"select tarakg from veiculomdfe"_s), 1);
}

// One run of the selector test: what is stored, what the selector shows for it, which item is
// picked and what must be stored in the end.
struct CasoTipoTransportador
{
    // Becomes the suffix of the test's name, so it has to be unique among the cases and made of
    // letters, digits and underscores.
    const char *nome;
    QString gravado; // stored before opening
    int mostrado;    // the selector's item shown
    int escolhido;   // the item then chosen
    QString final;   // stored after confirming
    bool edita;      // the choice put the browsed record in edit
};

class TipoTransportadorTest : public VeiculoTest, public ::testing::WithParamInterface<CasoTipoTransportador>
{ };

TEST_P(TipoTransportadorTest, SeletorSegueOCampo)
{
    const CasoTipoTransportador &caso = GetParam();
    // The value is quoted in the SQL, so the case with an empty QString stores an empty text and
    // not null.
    const int codigo =
        Veiculo(u"(placa, tipocarroceria, tarakg, ufplaca, tiporodado, emitenteproprietario, tipoveiculo, "
                u"tipotransportador, codagentamentodoporto, ciot, cint) values ('QWE1R23', 'Aberta', 1, 'SP', 'Toco', "
                u"'Emitente', 'Tração', '%1', 'AGEND-0001', 'CIOT1', 'CINT1')"_s.arg(caso.gravado));
    M().DM().QLista.Open();
    ASSERT_TRUE(M().DM().QLista.Locate(u"codveiculomdfe"_s, codigo));
    NoCadastro(false, [&](TFCadastroVeiculoMDFe &tela, DataSet &t) {
        EXPECT_EQ(tela.cbTipoTransportador->currentIndex(), caso.mostrado);
        // Browsing, as after a navigation.
        t.Cancel();
        ASSERT_EQ(t.State(), TDataSetState::Browse);
        // In the case "item_gravado" the index is already 2 and setCurrentIndex() changes nothing;
        // activated() alone arrives, and picking the stored value again must not put the record in
        // edit.
        tela.cbTipoTransportador->setCurrentIndex(caso.escolhido);
        Q_EMIT tela.cbTipoTransportador->activated(caso.escolhido);
        EXPECT_EQ(t.State() == TDataSetState::Edit, caso.edita);
        // A record in edit is saved; one still in browse has nothing to save and is left through
        // BtnSair.
        if (caso.edita)
            tela.BtnConfirmar()->click();
        else
            tela.BtnSair()->click();
        EXPECT_FALSE(tela.isVisible()) << m_respondedor.Textos().join(u" | "_s).toStdString();
    });
    // The "<null>" marker tells a null from an empty text: picking the blank item has to store an
    // empty text.
    EXPECT_EQ(Valor(u"select coalesce(tipotransportador, '<null>') from veiculomdfe"_s), caso.final);
    // Written back unchanged, or not touched.
    EXPECT_EQ(Valor(u"select codagentamentodoporto || ciot || cint from veiculomdfe"_s), u"AGEND-0001CIOT1CINT1"_s);
}

// Items 1 to 3 stand for the stored texts "1" to "3" and item 0 for blank. A stored "9" matches no
// item, so item 0 is shown, and picking item 3 replaces it with "3".
INSTANTIATE_TEST_SUITE_P(Casos, TipoTransportadorTest,
                         ::testing::Values(CasoTipoTransportador{"item_vazio", u"2"_s, 2, 0, QString(), true},
                                           CasoTipoTransportador{"item_gravado", u"2"_s, 2, 2, u"2"_s, false},
                                           CasoTipoTransportador{"desconhecido", u"9"_s, 0, 3, u"3"_s, true},
                                           CasoTipoTransportador{"vazio_para_um", QString(), 0, 1, u"1"_s, true}),
                         [](const auto &info) { return std::string(info.param.nome); });

// Each number is typed and then left by moving to the name. A bad one, the empty one included,
// must add one message and bring the focus back; a good one is masked and lets the focus go.
TEST_F(VeiculoTest, CpfCnpjInvalidoAoSairMostraAMensagemEFica)
{
    NoCadastro(true, [&](TFCadastroVeiculoMDFe &tela, DataSet &t) {
        PreencheVeiculo(t);
        Escolhe(tela.cbProprietario, u"Outros"_s);
        ASSERT_TRUE(MostraTelaAtiva(tela));
        struct Caso
        {
            QString digitado;
            bool valido;
            QString gravado;
        };
        // "11222333000100" differs from the valid CNPJ in its last two digits alone, so it is
        // refused for its check digits and not its length. Refused texts still reach the field,
        // without a mask.
        const Caso casos[] = {
            {u""_s, false, u""_s},
            {u"123"_s, false, u"123"_s},
            {u"11222333000100"_s, false, u"11222333000100"_s},
            {u"11144477735"_s, true, u"111.444.777-35"_s},
            {u"11222333000181"_s, true, u"11.222.333/0001-81"_s},
        };
        for (const Caso &c : casos) {
            SCOPED_TRACE(c.digitado.toStdString());
            const qsizetype mensagens = m_respondedor.Textos().size();
            tela.edtCpfCnpj->setFocus();
            tela.edtCpfCnpj->selectAll();
            // For the empty case keyClicks() types nothing, so selecting the old text would not
            // remove it; it is deleted explicitly.
            tela.edtCpfCnpj->del();
            QTest::keyClicks(tela.edtCpfCnpj, c.digitado);
            tela.edtNome->setFocus();
            EXPECT_EQ(m_respondedor.Textos().size(), mensagens + (c.valido ? 0 : 1));
            EXPECT_EQ(QApplication::focusWidget(),
                      c.valido ? static_cast<QWidget *>(tela.edtNome) : static_cast<QWidget *>(tela.edtCpfCnpj));
            EXPECT_EQ(t.FieldByName(u"cpfcnpj"_s).AsString(), c.gravado);
        }
        tela.BtnCancelar()->click();
    });
}
} // namespace
