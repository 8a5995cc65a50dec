#include "CadastrosTeste.h"
#include "TestSupport.h"

#include "cFuncoesModuloCampos_Ordenacao.h"
#include "cFuncoesModuloOrdenacao.h"
#include "uCadastroCampos_Ordenacao.h"
#include "uCadastroOrdenacao.h"
#include "db/Query.h"
#include "util/uLogErro.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// A register row that another row uses, so the server refuses its deletion.
struct CasoEmUso
{
    const char *nome;
    QString tabela;
    QString campoCodigo;
    // Makes the row and one that uses it, straight in the database; returns the row's code.
    std::function<int(EmpresaLogada &)> cria;
    // The register's Excluir (as its list's F3 calls it) over a list on the code.
    std::function<void(int codigo)> exclui;
    QString pergunta;
    QString falha;
    QString funcao = u"Excluir"_s; // the routine the log names
};

void PrintTo(const CasoEmUso &caso, std::ostream *saida)
{
    *saida << caso.nome;
}

// Runs the insert and returns the new row's key.
int InsereRetornando(EmpresaLogada &e, const QString &sql, const QString &chave)
{
    return e.Valor(sql + u" returning "_s + chave).toInt();
}

// Excluir of a register module with its own list opened on the code.
std::function<void(int)> ExcluiNoModulo(TModuloRegistro &(*modulo)())
{
    return [modulo](int codigo) {
        TModuloRegistro &m = modulo();
        DataSet &lista = m.DM().QLista;
        lista.Open();
        ASSERT_TRUE(lista.Locate(m.Descritor().CampoCodigo, codigo));
        m.Excluir(&m.DM().DSLista);
    };
}

const QString kPerguntaB = u"Deseja Excluir O Registro Selecionado?"_s;
const QString kFalhaB = u"Não Foi Possível Excluir o Registro Selecionado!"_s;

std::vector<CasoEmUso> CasosEmUso()
{
    return {
        {"Cidade", u"cidade"_s, u"codcidade"_s,
         [](EmpresaLogada &e) {
             const int codigo = InsereRetornando(
                 e, u"insert into cidade (nomecidade, uf, codigomunicipio) values ('Cidade Em Uso', 'SP', 9912345)"_s,
                 u"codcidade"_s);
             e.Executa(u"insert into emitente (codregime, codcidade, razaosocial) "
                       u"select min(codregime), %1, 'Usa a cidade' from regimetributario"_s.arg(codigo));
             return codigo;
         },
         ExcluiNoModulo(&cFuncoesModuloCidade::Modulo), kPerguntaB, kFalhaB},
        {"Ordenacao", u"ordenacao"_s, u"codordenacao"_s,
         [](EmpresaLogada &e) {
             const int codigo = InsereRetornando(
                 e, u"insert into ordenacao (modulo, nomeordenacao) values ('Cidade', 'Por UF')"_s, u"codordenacao"_s);
             e.Executa(u"insert into ordenacaocampo (codordenacao, campo, posicao) values (%1, 'uf', 1)"_s.arg(codigo));
             return codigo;
         },
         [](int codigo) {
             TDMOrdenacao dm(DMConexao->DBPostgres);
             dm.QListaOrdenacao.ParamByName(u"modulo"_s).SetValue(u"Cidade"_s);
             dm.QListaOrdenacao.Open();
             ASSERT_TRUE(dm.QListaOrdenacao.Locate(u"codordenacao"_s, codigo));
             ModuloOrdenacao::OrdenacaoExcluir(&dm.DSListaOrdenacao);
         },
         kPerguntaB, kFalhaB, u"OrdenacaoExcluir"_s},
        {"Campos_Ordenacao", u"ordenacaocampo"_s, u"codordenacaocampo"_s,
         [](EmpresaLogada &e) {
             const int ordenacao = InsereRetornando(
                 e, u"insert into ordenacao (modulo, nomeordenacao) values ('Cidade', 'Por nome')"_s, u"codordenacao"_s);
             const int codigo = InsereRetornando(
                 e, u"insert into ordenacaocampo (codordenacao, campo, posicao) values (%1, 'nomecidade', 1)"_s.arg(ordenacao),
                 u"codordenacaocampo"_s);
             e.Executa(u"create table uso_campo (codordenacaocampo integer references ordenacaocampo (codordenacaocampo))"_s);
             e.Executa(u"insert into uso_campo (codordenacaocampo) values (%1)"_s.arg(codigo));
             return codigo;
         },
         [](int codigo) {
             TDMCampos_Ordenacao dm(DMConexao->DBPostgres);
             Query pai(&DMConexao->DBPostgres);
             pai.SetSQL(u"select codordenacao from ordenacaocampo where codordenacaocampo = %1"_s.arg(codigo));
             pai.Open();
             const int ordenacao = pai.FieldByName(u"codordenacao"_s).AsInteger();
             dm.QListaCampos_Ordenacao.ParamByName(u"codordenacao"_s).SetValue(ordenacao);
             dm.QListaCampos_Ordenacao.Open();
             ASSERT_TRUE(dm.QListaCampos_Ordenacao.Locate(u"codordenacaocampo"_s, codigo));
             ModuloCampos_Ordenacao::Campos_OrdenacaoExcluir(&dm.DSListaCampos_Ordenacao, ordenacao);
         },
         kPerguntaB, u"Não Foi Possível Excluir O Registro Selecionado!"_s, u"Campos_OrdenacaoExcluir"_s},
        {"Veiculo", u"veiculomdfe"_s, u"codveiculomdfe"_s,
         [](EmpresaLogada &e) {
             const int codigo = InsereRetornando(
                 e,
                 u"insert into veiculomdfe (placa, tipocarroceria, tarakg, ufplaca, tiporodado, "
                 u"emitenteproprietario, tipoveiculo) values ('EMU0001', 'Aberta', 1000, 'SP', 'Truck', "
                 u"'Emitente', 'Tração')"_s,
                 u"codveiculomdfe"_s);
             e.Executa(u"insert into mdfe (codveiculomdfe) values (%1)"_s.arg(codigo));
             return codigo;
         },
         ExcluiNoModulo(&cFuncoesModuloVeiculoMDFe::Modulo), kPerguntaB, kFalhaB},
        {"Condutor", u"condutormdfe"_s, u"codcondutor"_s,
         [](EmpresaLogada &e) {
             const int codigo =
                 InsereRetornando(e,
                                  u"insert into condutormdfe (nomecondutor, cpfcondutor) values ('Condutor Em Uso', "
                                  u"'000.000.001-91')"_s,
                                  u"codcondutor"_s);
             e.Executa(u"insert into condutornomdfe (codcondutor) values (%1)"_s.arg(codigo));
             return codigo;
         },
         ExcluiNoModulo(&cFuncoesModuloCondutorMDFE::Modulo), kPerguntaB, kFalhaB},
        {"Modelo_Serie", u"modeloserie"_s, u"codmodeloserie"_s,
         [](EmpresaLogada &e) {
             const int codigo = InsereRetornando(e, u"insert into modeloserie (modelo, serie) values ('58', '901')"_s,
                                                 u"codmodeloserie"_s);
             e.Executa(u"insert into mdfe (codmodeloserie) values (%1)"_s.arg(codigo));
             return codigo;
         },
         ExcluiNoModulo(&cFuncoesModuloModelo_Serie::Modulo), kPerguntaB, kFalhaB},
        // A manifest's insurance row lets go of the policy when it is deleted; here a table of
        // another program of the same database holds it.
        {"ApoliceSeguro", u"apolice_seguro"_s, u"codapolice"_s,
         [](EmpresaLogada &e) {
             const int codigo = InsereRetornando(
                 e, u"insert into apolice_seguro (numero_apolice, responsavel) values ('AP-EM-USO', 'Emitente')"_s,
                 u"codapolice"_s);
             e.Executa(u"create table uso_apolice (codapolice integer references apolice_seguro (codapolice))"_s);
             e.Executa(u"insert into uso_apolice (codapolice) values (%1)"_s.arg(codigo));
             return codigo;
         },
         ExcluiNoModulo(&cFuncoesModuloApoliceSeguro::Modulo), u"Deseja excluir o registro selecionado?"_s,
         u"Não foi possível excluir o registro selecionado. Verifique se ele está em uso em algum MDF-e."_s},
    };
}

// The entries of the error log (none before the first).
int EntradasLogErro()
{
    QFile log(CaminhoLogErro());
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromUtf8(log.readAll()).count(u"Data / Hora"_s);
}

class ExclusaoEmUsoTest : public CadastrosTest, public ::testing::WithParamInterface<CasoEmUso>
{ };

// The clerk used to read the main connection's "Erro de Conexão com o Banco de Dados" with the
// server's English text before the register's own, and the log had two entries.
TEST_P(ExclusaoEmUsoTest, SoOTextoDoCadastroEUmaEntradaNoLog)
{
    const CasoEmUso &caso = GetParam();
    const int codigo = caso.cria(Empresa());
    ASSERT_GT(codigo, 0);
    const int entradas = EntradasLogErro();
    m_respondedor.Responde({true});
    caso.exclui(codigo);

    EXPECT_EQ(m_respondedor.Textos(), (QStringList{caso.pergunta, caso.falha}));
    EXPECT_EQ(EntradasLogErro(), entradas + 1);
    const QString log = QString::fromUtf8(LeArquivo(CaminhoLogErro()));
    // The server's refusal is in the log, for whoever looks into it.
    EXPECT_TRUE(log.contains(u"23503"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(QRegularExpression(u"Função *: %1\r"_s.arg(caso.funcao)))) << log.toStdString();
    EXPECT_EQ(Inteiro(u"select count(*) from %1 where %2 = %3"_s.arg(caso.tabela, caso.campoCodigo).arg(codigo)), 1);
    EXPECT_EQ(Inteiro(u"select count(*) from historicoregistro where tipoalteracao = 'Exclusão'"_s), 0);
}

INSTANTIATE_TEST_SUITE_P(Cadastros, ExclusaoEmUsoTest, ::testing::ValuesIn(CasosEmUso()),
                         [](const auto &info) { return std::string(info.param.nome); });

class ExclusaoFeitaTest : public CadastrosTest
{ };

// A list that cannot follow a deletion made used to say that the row was not deleted.
TEST_F(ExclusaoFeitaTest, ListaQueNaoAcompanhaNaoDizQueNaoExcluiu)
{
    const int primeira = InsereRetornando(
        Empresa(), u"insert into cidade (nomecidade, uf, codigomunicipio) values ('Cidade Um', 'SP', 9912346)"_s,
        u"codcidade"_s);
    const int segunda = InsereRetornando(
        Empresa(), u"insert into cidade (nomecidade, uf, codigomunicipio) values ('Cidade Dois', 'SP', 9912347)"_s,
        u"codcidade"_s);
    // Reading the list again divides by zero once the first city is gone.
    DataSet lista(&Empresa().Conexao());
    lista.SetSQL(
        u"select codcidade, nomecidade from cidade where codcidade in (%1, %2) "
        u"and 1 / (select count(*)::integer from cidade where codcidade = %1) = 1 order by codcidade"_s.arg(primeira)
            .arg(segunda));
    lista.Open();
    DataSource fonte;
    fonte.SetDataSet(&lista);
    ASSERT_TRUE(lista.Locate(u"codcidade"_s, primeira));
    m_respondedor.Responde({true});
    cFuncoesModuloCidade::Modulo().Excluir(&fonte);
    fonte.SetDataSet(nullptr);

    EXPECT_EQ(Inteiro(u"select count(*) from cidade where codcidade = %1"_s.arg(primeira)), 0);
    const QStringList textos = m_respondedor.Textos();
    EXPECT_FALSE(textos.contains(kFalhaB)) << textos.join(u" | "_s).toStdString();
    // The list's failure is reported as any other database failure.
    EXPECT_TRUE(textos.join(u"\n"_s).contains(u"division by zero"_s)) << textos.join(u" | "_s).toStdString();
}
} // namespace
