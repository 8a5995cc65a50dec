/*
 * Drives the screen that adds a column to a saved ordering, from the choice of field to the stored
 * row. The fixture inserts two orderings and shows a grid whose visible fields are the ones on
 * offer. NovaColuna plays the user by opening the screen, picking a field and confirming, and
 * Colunas reads the result back from the table. Together they check the numbering of positions and
 * the refusal of a repeated field.
 */
#include "DBGridC.h"
#include "DBLookupComboBoxC.h"
#include "EmpresaLogada.h"
#include "FormularioTeste.h"
#include "RespondedorTeste.h"
#include "TestSupport.h"
#include "uCadastroCampos_Ordenacao.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class CadastroCamposOrdenacaoTest : public TesteComEmpresaLogada
{
protected:
    void SetUp() override
    {
        TesteComEmpresaLogada::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Empresa().Executa(u"insert into ordenacao (modulo, nomeordenacao) values ('Cidade', 'A'), ('Cidade', 'B')"_s);
        // The codes are generated by the database, so they are read back by name instead of being
        // assumed.
        m_ordemA = Empresa().Valor(u"select codordenacao from ordenacao where nomeordenacao = 'A'"_s).toInt();
        m_ordemB = Empresa().Valor(u"select codordenacao from ordenacao where nomeordenacao = 'B'"_s).toInt();
        // One constant row is enough, since only the fields, their labels and their visibility
        // matter here.
        m_lista = std::make_unique<DadosTeste>(Empresa().Banco(),
                                               u"select 1 as codigo, cast('x' as varchar(10)) as nome, 2 as oculto"_s);
        // The options are set before Abre opens the dataset. The hidden field is there to prove
        // that it is not offered as a column.
        m_lista->ds->FieldOptions(u"codigo"_s).displayLabel = u"Código"_s;
        m_lista->ds->FieldOptions(u"nome"_s).displayLabel = u"Nome da Cidade"_s;
        m_lista->ds->FieldOptions(u"oculto"_s).visible = false;
        m_lista->Abre();
        m_grid.SetDataSource(&m_lista->fonte);
        m_dm = std::make_unique<TDMCampos_Ordenacao>(Empresa().Conexao());
    }
    void TearDown() override
    {
        // Released before the base TearDown, since it was built on the company's connection; the
        // grid is likewise detached before its dataset goes.
        m_dm.reset();
        m_grid.SetDataSource(nullptr);
        m_lista.reset();
        TesteComEmpresaLogada::TearDown();
    }

    // A new column of the ordering on the chosen field, confirmed; true when the screen closed.
    bool NovaColuna(int ordenacao, const QString &campo)
    {
        // The list is closed and reopened so that it holds the columns of the ordering asked for,
        // whichever one the previous call used.
        m_dm->QListaCampos_Ordenacao.Close();
        m_dm->QListaCampos_Ordenacao.ParamByName(u"codordenacao"_s).SetValue(ordenacao);
        m_dm->QListaCampos_Ordenacao.Open();
        bool fechou = false;
        // The lambda writes to the local fechou by reference and the result is read right after
        // this call, so the screen has to run within it. If the window never becomes active the
        // result is false, the same as for a refusal.
        ModuloCampos_Ordenacao::Campos_OrdenacaoNovo(
            *m_dm, &m_dm->DSListaCampos_Ordenacao, ordenacao, [&](DataSource *lista) {
                ModuloCampos_Ordenacao::PreencheCamposGrid(*m_dm, m_grid);
                TFCadastroCampos_Ordenacao tela(*m_dm);
                tela.ListaChamada = lista;
                tela.CodigoPai = ordenacao;
                if (!MostraAtiva(tela))
                    return;
                // The user's choice in the list.
                TDBLookupComboBoxC *combo = tela.DBLookupComboBoxC1();
                const int indice = combo->findData(campo);
                EXPECT_GE(indice, 0);
                // Qt emits activated only for a user's choice, not when code changes the index, so
                // the signal is raised by hand.
                Q_EMIT combo->activated(indice);
                tela.BtnConfirmar()->click();
                // A successful confirmation hides the screen. If it is still visible, the column
                // was refused and the entry is cancelled.
                fechou = !tela.isVisible();
                if (!fechou)
                    tela.BtnCancelar()->click();
            });
        return fechou;
    }

    QString Colunas(int ordenacao)
    {
        // Gives one field/caption/position group per column in position order, such as "nome/Nome
        // da Cidade/1 codigo/Código/2".
        return Empresa().Valor(u"select string_agg(campo || '/' || caption || '/' || posicao, ' ' order by posicao)"
                               " from ordenacaocampo where codordenacao = %1"_s.arg(ordenacao));
    }

    // Collects the texts of the messages shown, which the tests read through Textos().
    RespondedorTeste m_respondedor;
    std::unique_ptr<DadosTeste> m_lista;
    TDBGridC m_grid;
    std::unique_ptr<TDMCampos_Ordenacao> m_dm;
    int m_ordemA = 0, m_ordemB = 0;
};

TEST_F(CadastroCamposOrdenacaoTest, ColunasDoGridPorTitulo)
{
    ModuloCampos_Ordenacao::PreencheCamposGrid(*m_dm, m_grid);
    QStringList linhas;
    for (m_dm->QCamposGrid.First(); !m_dm->QCamposGrid.Eof(); m_dm->QCamposGrid.Next())
        linhas << m_dm->QCamposGrid.FieldByName(u"campo"_s).AsString() + u'='
                      + m_dm->QCamposGrid.FieldByName(u"caption"_s).AsString();
    // Each row pairs a field name with its label, in grid order; oculto is absent because it is
    // not visible.
    EXPECT_EQ(linhas, (QStringList{u"codigo=Código"_s, u"nome=Nome da Cidade"_s}));
}

TEST_F(CadastroCamposOrdenacaoTest, PosicaoUmDepoisMaiorMaisUmEColunaRepetidaSoEmOutraOrdenacao)
{
    // Ordering B starts with position 7, so A's first column getting 1 shows that positions are
    // counted within each ordering.
    Empresa().Executa(u"insert into ordenacaocampo (codordenacao, campo, caption, posicao) values (%1, 'x', 'X', 7)"_s
                          .arg(m_ordemB));
    EXPECT_TRUE(NovaColuna(m_ordemA, u"nome"_s));
    EXPECT_TRUE(NovaColuna(m_ordemA, u"codigo"_s));
    EXPECT_EQ(Colunas(m_ordemA), u"nome/Nome da Cidade/1 codigo/Código/2"_s);

    // Texts may already be there, so the refusal is the first one added after this count, at index
    // antes.
    const qsizetype antes = m_respondedor.Textos().size();
    EXPECT_FALSE(NovaColuna(m_ordemA, u"nome"_s));
    ASSERT_GT(m_respondedor.Textos().size(), antes);
    const QString recusa = m_respondedor.Textos()[antes];
    // Only one row holds nome at this point, so the subquery finds the very row that the message
    // must name.
    EXPECT_EQ(recusa, u"Campo nome já Informado no Código %1"_s.arg(Empresa().Valor(
                          u"select codordenacaocampo from ordenacaocampo where campo = 'nome'"_s)));
    EXPECT_EQ(Colunas(m_ordemA), u"nome/Nome da Cidade/1 codigo/Código/2"_s);

    // The same field is accepted in another ordering, where the highest position 7 makes the new
    // one 8.
    EXPECT_TRUE(NovaColuna(m_ordemB, u"nome"_s));
    EXPECT_EQ(Colunas(m_ordemB), u"x/X/7 nome/Nome da Cidade/8"_s);
}

} // namespace
