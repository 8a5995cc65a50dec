/*
 * Checks the rules for attaching trailers to a manifest: at most three, none equal to the traction
 * vehicle, and no repeats within the same manifest. The fixture creates five vehicles and shows
 * the trailer list on a panel. Novo and Altera both go through Confirma, which opens the register,
 * chooses a vehicle, presses Confirmar and reports whether the screen closed, leaving the last
 * message in Mensagem. The traction rule depends on the manifest data module, which Tracao opens
 * and TearDown releases. Rows inserted by SQL need a refresh of the list before the rules or the
 * buttons are exercised.
 */
#include "FilhosMDFeTeste.h"

#include "cFuncoesModuloMDFe.h"
#include "cFuncoesModuloVeiculoNoMDFE.h"
#include "dbDMMDFe.h"

#include "DBEditC.h"
#include "DBLookupComboBoxC.h"
#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloVeiculoMDFe.h"

using namespace Qt::StringLiterals;

namespace {
// Compared as a whole, so the line break has to match as well.
const QString kMsgTracaoReboque = u"Este veículo já está cadastrado como veículo de TRAÇÃO do MDF-e.\r\n"
                                  "Selecione um veículo diferente para o reboque."_s;
const QString kMsgReboqueRepetido = u"Este veículo já está cadastrado como reboque deste MDF-e."_s;

class ReboqueMDFeTest : public FilhosMDFeTest
{
protected:
    void SetUp() override
    {
        FilhosMDFeTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        Usa(Reboques());
        // Both placeholders take the plate, so each Renavam can be told from it: AAA1A11 gets
        // R-AAA1A11. The keys are kept in this order, which makes Veiculos[0] the AAA vehicle.
        for (const QString &placa : {u"AAA1A11"_s, u"BBB2B22"_s, u"CCC3C33"_s, u"DDD4D44"_s, u"EEE5E55"_s})
            Veiculos << Inteiro(u"insert into veiculomdfe (placa, renanvan) values ('%1', 'R-%1') "
                                "returning codveiculomdfe"_s.arg(placa));
        m_painel = std::make_unique<QWidget>();
        m_painel->show();
        Reboques().ChamaLista(*m_painel, CodMDFe, nullptr);
    }
    void TearDown() override
    {
        // The list goes before its panel, and the data modules go before the base fixture is taken
        // down.
        Reboques().LiberaLista();
        m_painel.reset();
        cFuncoesModuloVeiculoMDFe::Modulo().LiberaDM();
        cFuncoesModuloMDFe::LiberaDM();
        FilhosMDFeTest::TearDown();
    }
    static TModuloFilho &Reboques() { return cFuncoesModuloVeiculoNoMDFE::Modulo(); }
    DataSet &Lista() { return Reboques().DM().QLista; }
    // Writes the row behind the list's back, so callers refresh the list afterwards.
    void Reboque(int veiculo)
    {
        Empresa().Executa(
            u"insert into veiculonomdfe (codmdfe, codveiculomdfe) values (%1, %2)"_s.arg(CodMDFe).arg(veiculo));
    }
    // The manifest open in the manifest data module, with its traction vehicle (0: none).
    void Tracao(int veiculo)
    {
        Empresa().Executa(u"update mdfe set codveiculomdfe = %1 where codmdfe = %2"_s
                              .arg(veiculo ? QString::number(veiculo) : u"null"_s)
                              .arg(CodMDFe));
        DataSet &tab = cFuncoesModuloMDFe::DM().TabMDFe;
        // Closed and opened again so that the dataset reads the row just updated, under this
        // manifest's key.
        tab.Close();
        tab.ParamByName(u"codmdfe"_s).SetAsInteger(CodMDFe);
        tab.Open();
    }
    // The trailer register opened by `abre`, the vehicle chosen and Confirmar pressed; whether
    // it closed.
    bool Confirma(const std::function<void()> &abre, int veiculo)
    {
        bool rodou = false;
        bool fechou = false;
        NoModalFilho(
            u"FCadastroVeiculoNoMDFE"_s,
            [&](QWidget &t) {
                auto &tela = static_cast<TFCadastroVeiculoNoMDFE &>(t);
                tela.dblVeiculo->SetKeyValue(veiculo);
                // The field is set along with the lookup, so the saved vehicle does not depend on
                // the lookup passing on a key set from code.
                Reboques().DM().Tab.FieldByName(u"codveiculomdfe"_s).SetAsInteger(veiculo);
                ClicaFilho(tela, u"BtnConfirmar"_s);
                fechou = !tela.isVisible();
                // Read before Cancelar can add a message of its own. value() returns an empty text
                // for index -1, so having no messages at all is harmless here.
                Mensagem = m_respondedor.Textos().value(m_respondedor.Textos().size() - 1);
                // A refused register is still open and has to be cancelled, or the call that
                // opened it would not return.
                if (!fechou)
                    ClicaFilho(tela, u"BtnCancelar"_s);
            },
            &rodou);
        abre();
        EXPECT_TRUE(rodou);
        return fechou;
    }
    bool Novo(int veiculo)
    {
        return Confirma([&] { Reboques().Lista()->BtnNovo()->click(); }, veiculo);
    }
    // The first argument is the vehicle code of the trailer to change, not a position in the list;
    // the row is located just before the button is pressed.
    bool Altera(int linha, int veiculo)
    {
        return Confirma(
            [&] {
                Lista().Locate(u"codveiculomdfe"_s, linha);
                Reboques().Lista()->BtnAlterar()->click();
            },
            veiculo);
    }
    int Linhas() { return Inteiro(u"select count(*) from veiculonomdfe where codmdfe = %1"_s.arg(CodMDFe)); }

    QList<int> Veiculos;
    // The last message when Confirmar was pressed.
    QString Mensagem;
    std::unique_ptr<QWidget> m_painel;
};

// The limit of three applies to adding: with three trailers BtnNovo is refused, while changing one
// or deleting one still works. After a deletion two remain, so a new trailer fits again.
TEST_F(ReboqueMDFeTest, QuartoReboqueRecusadoAlterarEExcluirSeguem)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Novo(Veiculos[i])) << i;
    EXPECT_EQ(Linhas(), 3);
    bool abriu = false;
    // The callback is empty because the register must not open; the flag staying false is the
    // check.
    NoModalFilho(
        u"FCadastroVeiculoNoMDFE"_s, [](QWidget &) {}, &abriu, 20);
    Reboques().Lista()->BtnNovo()->click();
    EXPECT_FALSE(abriu);
    EXPECT_EQ(m_respondedor.Textos().last(), u"Limite de Veículo Excedido!"_s);
    EXPECT_TRUE(Altera(Veiculos[2], Veiculos[3]));
    EXPECT_EQ(Inteiro(u"select count(*) from veiculonomdfe where codveiculomdfe = %1"_s.arg(Veiculos[3])), 1);
    m_respondedor.Responde({true});
    Reboques().Lista()->BtnApagar()->click();
    EXPECT_EQ(Linhas(), 2);
    EXPECT_TRUE(Novo(Veiculos[4]));
}

// The vehicle compared is the one in the open manifest data module, not the one in the table,
// which the last part shows by releasing the module.
TEST_F(ReboqueMDFeTest, TracaoRecusadaAoIncluirEAoAlterar)
{
    Reboque(Veiculos[1]);
    Lista().Refresh();
    Tracao(Veiculos[0]);
    EXPECT_FALSE(Novo(Veiculos[0]));
    EXPECT_EQ(Mensagem, kMsgTracaoReboque);
    EXPECT_FALSE(Altera(Veiculos[1], Veiculos[0]));
    EXPECT_EQ(Mensagem, kMsgTracaoReboque);
    // A single key in the result shows that neither refused attempt added or changed a row.
    EXPECT_EQ(Valor(u"select string_agg(codveiculomdfe::text, ',') from veiculonomdfe"_s),
              QString::number(Veiculos[1]));
    // Without a traction vehicle, or with the manifest data module never made, any vehicle goes.
    Tracao(0);
    EXPECT_TRUE(Novo(Veiculos[0]));
    // Removed so that choosing the same vehicle again is not refused as a repeat.
    Empresa().Executa(u"delete from veiculonomdfe where codveiculomdfe = %1"_s.arg(Veiculos[0]));
    Lista().Refresh();
    // The table now names this vehicle as traction, but with the data module released there is
    // nothing to compare with and the trailer is accepted.
    Empresa().Executa(u"update mdfe set codveiculomdfe = %1 where codmdfe = %2"_s.arg(Veiculos[0]).arg(CodMDFe));
    cFuncoesModuloMDFe::LiberaDM();
    EXPECT_TRUE(Novo(Veiculos[0]));
    // The check must not create the data module just to look into it.
    EXPECT_EQ(cFuncoesModuloMDFe::DMExistente(), nullptr);
}

// Adding a repeated vehicle is refused with the trailer message, whereas changing a trailer into a
// repeated one is refused with a different message.
TEST_F(ReboqueMDFeTest, RepeticaoAoIncluirPelaListaAoAlterarPeloPadrao)
{
    Reboque(Veiculos[0]);
    Reboque(Veiculos[1]);
    Lista().Refresh();
    EXPECT_FALSE(Novo(Veiculos[0]));
    EXPECT_EQ(Mensagem, kMsgReboqueRepetido);
    EXPECT_FALSE(Altera(Veiculos[1], Veiculos[0]));
    EXPECT_NE(Mensagem, kMsgReboqueRepetido) << "a alteração cai na verificação padrão";
    EXPECT_NE(Mensagem, kMsgTracaoReboque);
    EXPECT_EQ(Linhas(), 2);
    // Another manifest may carry the same vehicle.
    const int outro = Inteiro(u"insert into mdfe (modelo, serie) values ('58', '1') returning codmdfe"_s);
    // Points the same panel at the other manifest, so the next Novo adds its trailer there.
    Reboques().ChamaLista(*m_painel, outro, nullptr);
    EXPECT_TRUE(Novo(Veiculos[0]));
    EXPECT_EQ(Inteiro(u"select count(*) from veiculonomdfe where codmdfe = %1"_s.arg(outro)), 1);
}

// The trailer row stores just the vehicle's code, so the plate and Renavam in the list must come
// from the vehicle itself. In the register the Renavam is read-only and must follow the lookup as
// soon as another vehicle is chosen.
TEST_F(ReboqueMDFeTest, RenavamDoVeiculoEscolhidoEListaComAPlaca)
{
    Reboque(Veiculos[2]);
    Lista().Refresh();
    EXPECT_EQ(Lista().FieldByName(u"placa"_s).AsString(), u"CCC3C33"_s);
    EXPECT_EQ(Lista().FieldByName(u"renanvan"_s).AsString(), u"R-CCC3C33"_s);
    bool rodou = false;
    NoModalFilho(
        u"FCadastroVeiculoNoMDFE"_s,
        [&](QWidget &t) {
            auto &tela = static_cast<TFCadastroVeiculoNoMDFE &>(t);
            EXPECT_FALSE(tela.edtRenavam->isEnabled());
            EXPECT_EQ(tela.edtRenavam->text(), u"R-CCC3C33"_s);
            // The lookup alone is changed here, without writing the field, so the new text can be
            // owed to nothing else.
            tela.dblVeiculo->SetKeyValue(Veiculos[4]);
            EXPECT_EQ(tela.edtRenavam->text(), u"R-EEE5E55"_s);
            ClicaFilho(tela, u"BtnCancelar"_s);
        },
        &rodou);
    // No Locate is needed, as the list holds a single trailer.
    Reboques().Lista()->BtnAlterar()->click();
    EXPECT_TRUE(rodou);
}
} // namespace
