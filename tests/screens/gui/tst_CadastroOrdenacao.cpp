/*
 * Drives the ordering register screen against the logged-in company's database and checks what
 * reaches the tables, the audit history and the messages shown. The fixture seeds one ordering in
 * each of two modules and opens the list for Cidade, which the insertions and deletions then act
 * on. New orderings go through a helper that builds the screen inside the module's callback,
 * confirms a name if one is given and hands the screen to the test. Deletions call the module
 * directly, with the answer to its question queued beforehand.
 */
#include "DBEditC.h"
#include "EmpresaLogada.h"
#include "FormularioTeste.h"
#include "RespondedorTeste.h"
#include "TestSupport.h"
#include "uCadastroOrdenacao.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class CadastroOrdenacaoTest : public TesteComEmpresaLogada
{
protected:
    void SetUp() override
    {
        TesteComEmpresaLogada::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // tested here before the company is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // 'Por nome' belongs to Produto, so it stays out of the Cidade list and serves as the
        // foreign name in the duplicate test.
        Empresa().Executa(u"insert into ordenacao (modulo, nomeordenacao) values ('Produto', 'Por nome'),"
                          " ('Cidade', 'Por UF')"_s);
        m_dm = std::make_unique<TDMOrdenacao>(Empresa().Conexao());
        m_dm->QListaOrdenacao.ParamByName(u"modulo"_s).SetValue(u"Cidade"_s);
        m_dm->QListaOrdenacao.Open();
    }
    void TearDown() override
    {
        // Released before the base class tears down, because the data module was built on the
        // company's connection.
        m_dm.reset();
        TesteComEmpresaLogada::TearDown();
    }

    QString Valor(const QString &sql) { return Empresa().Valor(sql); }
    int Codigo(const QString &nome)
    {
        return Valor(u"select codordenacao from ordenacao where nomeordenacao = '%1'"_s.arg(nome)).toInt();
    }

    // A new ordering of Cidade named `nome`, confirmed; the body then sees the open screen.
    void NovaOrdenacao(const QString &nome, const std::function<void(TFCadastroOrdenacao &)> &depois)
    {
        // An ASSERT inside the callback leaves only the callback. The flag is set on its last
        // line, so a callback that was never called or stopped early still fails the test.
        bool chamou = false;
        ModuloOrdenacao::OrdenacaoNovo(*m_dm, &m_dm->DSListaOrdenacao, u"Cidade"_s, [&](DataSource *lista) {
            TFCadastroOrdenacao tela(*m_dm);
            tela.ListaChamada = lista;
            ASSERT_TRUE(MostraAtiva(tela));
            EXPECT_FALSE(tela.Panel1()->isEnabled());
            // With an empty name nothing is typed or confirmed, and the body gets a record still
            // being inserted.
            if (!nome.isEmpty()) {
                tela.DBEditC2()->setFocus();
                QTest::keyClicks(tela.DBEditC2(), nome);
                tela.BtnConfirmar()->click();
            }
            depois(tela);
            chamou = true;
        });
        ASSERT_TRUE(chamou);
    }

    RespondedorTeste m_respondedor;
    std::unique_ptr<TDMOrdenacao> m_dm;
};

TEST_F(CadastroOrdenacaoTest, NovaGravaNoModuloEFicaAbertaComAsColunasLiberadas)
{
    NovaOrdenacao(u"POR NOME E UF"_s, [&](TFCadastroOrdenacao &tela) {
        EXPECT_TRUE(tela.isVisible());
        EXPECT_TRUE(tela.Panel1()->isEnabled());
        EXPECT_TRUE(tela.BtnPrimeiro()->isHidden() || !tela.BtnPrimeiro()->isEnabled());
        // Confirmar was already clicked by the helper and left the screen open; the single message
        // expected below shows that leaving asks nothing more.
        tela.BtnSair()->click();
    });
    EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Operação realizada com sucesso!"_s});
    const int codigo = Codigo(u"POR NOME E UF"_s);
    ASSERT_GT(codigo, 0);
    EXPECT_EQ(Valor(u"select modulo from ordenacao where codordenacao = %1"_s.arg(codigo)), u"Cidade"_s);
    EXPECT_EQ(Valor(u"select count(*) from historicoregistro where modulo = 'Ordenacao' and codregistro = %1"
                    " and tipoalteracao = 'Inserção'"_s.arg(codigo)),
              u"1"_s);
    // The list has to stand on the new record after the screen closes, not merely contain it.
    EXPECT_EQ(m_dm->QListaOrdenacao.FieldByName(u"codordenacao"_s).AsInteger(), codigo);
}

// Names are unique across modules: the name seeded for Produto is refused for Cidade, and the
// columns panel stays locked because nothing was stored.
TEST_F(CadastroOrdenacaoTest, NomeDeOrdenacaoDeOutroModuloERecusado)
{
    NovaOrdenacao(u"Por nome"_s, [&](TFCadastroOrdenacao &tela) {
        EXPECT_TRUE(tela.isVisible());
        EXPECT_FALSE(tela.Panel1()->isEnabled());
        tela.BtnCancelar()->click();
    });
    // Only the first text is the refusal; cancelling adds a message of its own.
    EXPECT_EQ(m_respondedor.Textos().first(),
              u"Nome Ordenação Por nome já Informado no Código %1"_s.arg(Codigo(u"Por nome"_s)));
    EXPECT_EQ(Valor(u"select count(*) from ordenacao"_s), u"2"_s);
}

TEST_F(CadastroOrdenacaoTest, NovaCanceladaDevolveOCodigo)
{
    int chave = 0;
    NovaOrdenacao(QString(), [&](TFCadastroOrdenacao &tela) {
        // Read while the record is open. If the screen drew 3, the nextval after the cancel must
        // hand out 3 again.
        chave = m_dm->TabOrdenacao.FieldByName(u"codordenacao"_s).AsInteger();
        tela.BtnCancelar()->click();
        EXPECT_FALSE(tela.isVisible());
    });
    EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Operação Cancelada Com Sucesso!"_s});
    EXPECT_EQ(Valor(u"select nextval('ordenacao_codordenacao_seq')"_s).toInt(), chave);
}

TEST_F(CadastroOrdenacaoTest, ComColunasNaoExcluiSemColunasExcluiEOHistoricoDizExcluido)
{
    const int codigo = Codigo(u"Por UF"_s);
    Empresa().Executa(u"insert into ordenacaocampo (codordenacao, campo, posicao) values (%1, 'uf', 1)"_s.arg(codigo));
    m_respondedor.Responde({true});
    ModuloCadastro::Excluir(m_dm->Modulo, &m_dm->DSListaOrdenacao);
    EXPECT_EQ(m_respondedor.Textos().last(), u"Não Foi Possível Excluir o Registro Selecionado!"_s);
    EXPECT_EQ(Valor(u"select count(*) from ordenacao where codordenacao = %1"_s.arg(codigo)), u"1"_s);
    // A refused deletion leaves no audit row, so the history read at the end can hold only the
    // second attempt.
    EXPECT_EQ(Valor(u"select count(*) from historicoregistro"_s), u"0"_s);

    Empresa().Executa(u"delete from ordenacaocampo"_s);
    m_respondedor.Responde({true});
    ModuloCadastro::Excluir(m_dm->Modulo, &m_dm->DSListaOrdenacao);
    EXPECT_EQ(Valor(u"select count(*) from ordenacao where codordenacao = %1"_s.arg(codigo)), u"0"_s);

    DataSet &h = m_dm->QHistoricoRegistroOrdenacao;
    // A day on either side of now keeps the new audit row inside the period.
    h.ParamByName(u"d1"_s).SetValue(QDateTime::currentDateTime().addDays(-1));
    h.ParamByName(u"d2"_s).SetValue(QDateTime::currentDateTime().addDays(1));
    h.ParamByName(u"modulo"_s).SetValue(u"Ordenacao"_s);
    h.ParamByName(u"tipofuncionario"_s).SetValue(u"Todos"_s);
    h.ParamByName(u"codfuncionario"_s).SetValue(0);
    h.ParamByName(u"tiporegistro"_s).SetValue(u"Selecionado"_s);
    h.ParamByName(u"codigo"_s).SetValue(codigo);
    h.Open();
    ASSERT_EQ(h.RecordCount(), 1);
    // The ordering's row is gone by now, so the history shows this word in place of its name.
    EXPECT_EQ(h.FieldByName(u"nomeordenacao"_s).AsString(), u"Excluído"_s);
    EXPECT_EQ(h.FieldByName(u"tipoalteracao"_s).AsString(), u"Exclusão"_s);
}

} // namespace
