/*
 * Drives two child registers of an MDF-e, the states of the route and the loading cities, through
 * their list and edit windows and checks the result in the database. A test first shows a module
 * with Mostra; Grava then clicks the list's button, fills one field inside the modal window and
 * reports whether Confirmar closed it. Refusals are checked by the message left in Mensagem and by
 * the rows that remain. The route checks also read the manifest open in cFuncoesModuloMDFe, so
 * AbreManifesto has to run before a UF call that depends on the origin or unloading state.
 */
#include "FilhosMDFeTeste.h"

#include "cFuncoesModuloLocalCarregamentoMDFe.h"
#include "cFuncoesModuloMDFe.h"
#include "cFuncoesModuloUFsPercurso.h"
#include "dbDMMDFe.h"

#include "DBComboBoxC.h"
#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloCidade.h"

using namespace Qt::StringLiterals;

namespace {
// Fixture state: m_membro is the module shown last by Mostra and the one Grava works on, so Mostra
// has to come first. m_mostrados keeps the shown modules so that TearDown can release their lists.
class RotaMDFeTest : public FilhosMDFeTest
{
protected:
    void SetUp() override
    {
        FilhosMDFeTest::SetUp();
        // A fatal failure or a skip in the base SetUp only leaves that function, so this one has
        // to stop by itself.
        if (HasFatalFailure() || IsSkipped())
            return;
        m_painel = std::make_unique<QWidget>();
        m_painel->show();
    }
    void TearDown() override
    {
        // The lists are released while the panel they were shown in still exists, and the data
        // modules before the base class tears down.
        for (TModuloFilho *m : m_mostrados)
            m->LiberaLista();
        m_painel.reset();
        cFuncoesModuloCidade::Modulo().LiberaDM();
        cFuncoesModuloMDFe::LiberaDM();
        FilhosMDFeTest::TearDown();
    }
    void Mostra(TModuloFilho &membro)
    {
        Usa(membro);
        m_membro = &membro;
        m_mostrados << &membro;
        membro.ChamaLista(*m_painel, CodMDFe, nullptr);
    }
    // The manifest open in the manifest data module with its origin and unloading states.
    void AbreManifesto(const QString &origem, const QString &descarregamento)
    {
        Empresa().Executa(u"update mdfe set uf = '%1', localdedescarregamento = '%2' where codmdfe = %3"_s.arg(origem)
                              .arg(descarregamento)
                              .arg(CodMDFe));
        DataSet &tab = cFuncoesModuloMDFe::DM().TabMDFe;
        // Closed and opened again so that the query runs with the states just written; a dataset
        // left open would still hold the earlier ones.
        tab.Close();
        tab.ParamByName(u"codmdfe"_s).SetAsInteger(CodMDFe);
        tab.Open();
    }
    // Novo (chave 0) or Alterar on the list row of `chave`: `campo` set, Confirmar; whether it
    // closed. The message shown then goes to `Mensagem`.
    bool Grava(const QString &tela, int chave, const QString &campo, const QVariant &valor)
    {
        bool rodou = false;
        bool fechou = false;
        // The number of messages before the click tells a message of this save from an older one.
        // Without a new one, Mensagem ends up empty.
        const qsizetype antes = m_respondedor.Textos().size();
        // Set up before the button is clicked, because the window opens inside that click and the
        // callback has to run there.
        NoModalFilho(
            tela,
            [&](QWidget &t) {
                m_membro->DM().Tab.FieldByName(campo).SetValue(valor);
                ClicaFilho(t, u"BtnConfirmar"_s);
                // Read before Cancelar is clicked, otherwise a refused save would look like a
                // closed window.
                fechou = !t.isVisible();
                Mensagem = m_respondedor.Textos().size() > antes ? m_respondedor.Textos().last() : QString();
                // A refused window is still open and modal, so it is cancelled to let the click
                // that opened it return.
                if (!fechou)
                    ClicaFilho(t, u"BtnCancelar"_s);
            },
            &rodou);
        DataSet &lista = m_membro->DM().QLista;
        if (chave == 0) {
            m_membro->Lista()->BtnNovo()->click();
        } else {
            // Alterar acts on the list's current row, so the list is first moved to the wanted
            // key.
            EXPECT_TRUE(lista.Locate(m_membro->CampoCodigo(), chave));
            m_membro->Lista()->BtnAlterar()->click();
        }
        // Without this check a window that did not open would give false, just like a refused
        // save.
        EXPECT_TRUE(rodou);
        return fechou;
    }
    bool UF(int chave, const QString &uf) { return Grava(u"FCadastroUFsPercurso"_s, chave, u"uf"_s, uf); }
    // The states in the order their rows were inserted, joined by commas, such as "go,EX,MG".
    QString Percurso()
    {
        return Valor(
            u"select string_agg(uf, ',' order by codufspercurso) from ufspercurso where codmdfe = %1"_s.arg(CodMDFe));
    }

    QString Mensagem;
    std::unique_ptr<QWidget> m_painel;
    TModuloFilho *m_membro = nullptr;
    QList<TModuloFilho *> m_mostrados;
};

TEST_F(RotaMDFeTest, UFsDoPercursoRecusamOrigemDescarregamentoERepeticaoNova)
{
    // A row stored in lower case is a repeat too.
    Empresa().Executa(u"insert into ufspercurso (codmdfe, uf) values (%1, 'go')"_s.arg(CodMDFe));
    Mostra(cFuncoesModuloUFsPercurso::Modulo());
    struct Caso
    {
        QString origem, descarregamento, uf;
        QString mensagem; // empty: saved
    };
    const QString origem = u"A UF \"SP\" e a UF de ORIGEM do MDF-e.\r\nNo percurso devem constar apenas as UFs "
                           "INTERMEDIARIAS, sem origem nem destino."_s;
    // The cases run in order on the same table, so a state saved by one is a repeat for a later
    // one: MG is accepted the first time and refused the second. GO is refused because of the
    // lower-case row inserted above.
    const Caso casos[] = {
        {u"SP"_s, u"SP"_s, u"SP"_s, origem}, // origin first
        {u"sp"_s, u"RJ"_s, u"SP"_s, origem},
        {u"MG"_s, u"SP"_s, u"SP"_s,
         u"A UF \"SP\" e a UF de DESCARREGAMENTO do MDF-e.\r\nNo percurso devem constar apenas as UFs "
         "INTERMEDIARIAS."_s},
        {u"SP"_s, u"RJ"_s, u"EX"_s, {}},
        {u"SP"_s, u"RJ"_s, u"MG"_s, {}},
        {u"SP"_s, u"RJ"_s, u"MG"_s, u"A UF \"MG\" já está no percurso deste MDF-e."_s},
        {u"SP"_s, u"RJ"_s, u"GO"_s, u"A UF \"GO\" já está no percurso deste MDF-e."_s},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.uf.toStdString());
        AbreManifesto(c.origem, c.descarregamento);
        EXPECT_EQ(UF(0, c.uf), c.mensagem.isEmpty());
        if (!c.mensagem.isEmpty()) {
            EXPECT_EQ(Mensagem, c.mensagem);
        }
    }
    // The seeded row and the two accepted states; the refused saves left nothing behind.
    EXPECT_EQ(Percurso(), u"go,EX,MG"_s);
    // Altering into a state already on the route is accepted.
    const int ex = Inteiro(u"select codufspercurso from ufspercurso where uf = 'EX'"_s);
    EXPECT_TRUE(UF(ex, u"MG"_s));
    // Ordering by key keeps the altered row in its place, so MG appears where EX was.
    EXPECT_EQ(Percurso(), u"go,MG,MG"_s);
    // Without the manifest data module only the repeat scan applies.
    cFuncoesModuloMDFe::LiberaDM();
    // The last manifest opened had SP as its origin, which would have refused this state.
    EXPECT_TRUE(UF(0, u"SP"_s));
    EXPECT_FALSE(UF(0, u"SP"_s));
    EXPECT_EQ(Mensagem, u"A UF \"SP\" já está no percurso deste MDF-e."_s);
    // The saves must not have created the manifest data module again.
    EXPECT_EQ(cFuncoesModuloMDFe::DMExistente(), nullptr);
}

TEST_F(RotaMDFeTest, ListaDeUFsTemOsVinteENoveItens)
{
    Mostra(cFuncoesModuloUFsPercurso::Modulo());
    bool rodou = false;
    NoModalFilho(
        u"FCadastroUFsPercurso"_s,
        [&](QWidget &t) {
            auto &tela = static_cast<TFCadastroUFsPercurso &>(t);
            // An empty entry comes first, so the 28 codes take the indexes 1 to 28: the 26 states,
            // DF and EX. In alphabetical order EX is the ninth, right after ES.
            ASSERT_EQ(tela.dbcUFPercurso->count(), 29);
            EXPECT_EQ(tela.dbcUFPercurso->itemText(0), QString());
            EXPECT_EQ(tela.dbcUFPercurso->itemText(9), u"EX"_s);
            EXPECT_EQ(tela.dbcUFPercurso->itemText(28), u"TO"_s);
            ClicaFilho(t, u"BtnCancelar"_s);
        },
        &rodou);
    m_membro->Lista()->BtnNovo()->click();
    EXPECT_TRUE(rodou);
}

TEST_F(RotaMDFeTest, LocalDeCarregamentoRepetidoTambemPorAlteracao)
{
    const int campinas =
        Inteiro(u"insert into cidade (nomecidade, uf) values ('Campinas', 'SP') returning codcidade"_s);
    const int santos = Inteiro(u"insert into cidade (nomecidade, uf) values ('Santos', 'SP') returning codcidade"_s);
    Mostra(cFuncoesModuloLocalCarregamentoMDFe::Modulo());
    const QString tela = u"FCadastroLocalCarregamentoMDFe"_s;
    EXPECT_TRUE(Grava(tela, 0, u"codcidade"_s, campinas));
    EXPECT_TRUE(Grava(tela, 0, u"codcidade"_s, santos));
    EXPECT_FALSE(Grava(tela, 0, u"codcidade"_s, santos));
    EXPECT_TRUE(Mensagem.contains(u"já Informado"_s)) << Mensagem.toStdString();
    // The key of the row holding Santos, needed to alter that row into the city of the other one.
    const int linhaSantos =
        Inteiro(u"select codlocalcarregamento from localcarregamento where codcidade = %1"_s.arg(santos));
    EXPECT_FALSE(Grava(tela, linhaSantos, u"codcidade"_s, campinas));
    EXPECT_TRUE(Mensagem.contains(u"já Informado"_s)) << Mensagem.toStdString();
    DataSet &lista = m_membro->DM().QLista;
    // Both refused saves, the new row and the alteration, must have left the two original rows
    // alone.
    ASSERT_EQ(lista.RecordCount(), 2);
    lista.First();
    // Only codcidade was set in the register, so the name and state have to reach the list through
    // the city.
    EXPECT_EQ(lista.FieldByName(u"nomecidade"_s).AsString(), u"Campinas"_s);
    EXPECT_EQ(lista.FieldByName(u"uf"_s).AsString(), u"SP"_s);
}
} // namespace
