/*
 * Runs ValidaCampoCnpjCpf on a real dataset field, in browse and in edit state. The fixture stores
 * one row with a valid CPF and opens a dataset on it; a test then validates the field and looks at
 * the return value, the text left in it, the dataset state and the alerts recorded by the
 * responder.
 */
#include "BancoAtualizado.h"

#include "uFuncoesDocumentos.h"

#include "RespondedorTeste.h"

#include "db/DataSet.h"

using namespace Qt::StringLiterals;

namespace {

class ValidaCampoCnpjCpfTeste : public BancoAtualizado
{
protected:
    void SetUp() override
    {
        BancoAtualizado::SetUp();
        // A skip or fatal failure in the base does not end this override, so it has to return by
        // itself.
        if (IsSkipped() || HasFatalFailure())
            return;
        Executa(u"INSERT INTO contratante (razaosocialnome, cnpjcpf) VALUES ('C', '52998224725')"_s);
        m_tabela = std::make_unique<DataSet>(&Conexao());
        m_tabela->SetSQL(u"select codcontratante, cnpjcpf from contratante"_s);
        m_tabela->Open();
    }

    TField &Campo() { return m_tabela->FieldByName(u"cnpjcpf"_s); }

    std::unique_ptr<DataSet> m_tabela;
    RespondedorTeste m_respondedor;
};

TEST_F(ValidaCampoCnpjCpfTeste, ValidoEmNavegacaoNaoMudaNada)
{
    EXPECT_TRUE(ValidaCampoCnpjCpf(Campo()));
    EXPECT_EQ(Campo().AsString(), u"52998224725"_s);
    EXPECT_EQ(m_tabela->State(), TDataSetState::Browse);
    EXPECT_TRUE(m_respondedor.Alertas().isEmpty());
}

TEST_F(ValidaCampoCnpjCpfTeste, ValidoEmEdicaoGanhaAMascara)
{
    // The mask is expected only here, in edit state: in browse the same call leaves the bare
    // digits.
    m_tabela->Edit();
    Campo().SetAsString(u"11222333000181"_s);
    EXPECT_TRUE(ValidaCampoCnpjCpf(Campo()));
    EXPECT_EQ(Campo().AsString(), u"11.222.333/0001-81"_s);
}

TEST_F(ValidaCampoCnpjCpfTeste, InvalidoMostraAMensagemEFicaComoDigitado)
{
    m_tabela->Edit();
    Campo().SetAsString(u"529.982.247-24"_s);
    EXPECT_FALSE(ValidaCampoCnpjCpf(Campo()));
    ASSERT_EQ(m_respondedor.Alertas().size(), 1);
    EXPECT_EQ(m_respondedor.Alertas().front().texto, u"CPF inválido."_s);
    EXPECT_EQ(m_respondedor.Alertas().front().tipo, TTipoAlerta::TAPressioneESC);
    EXPECT_EQ(m_tabela->State(), TDataSetState::Edit);
    EXPECT_EQ(Campo().AsString(), u"529.982.247-24"_s);
}

} // namespace
