/*
 * Runs the TmCIOT actions (delete, generate, cancel, close, query) as the list screens would and
 * checks what the clerk reads and what is left behind. A test inserts ciot rows, opens the list,
 * queues the answers to the coming prompts and calls the action with the list's data source. It
 * then compares the texts shown with the database rows, the provider's recorded calls or the fake
 * agency's requests. Answers must be queued before the action, because the prompts are answered
 * while it runs.
 */
#include "CiotTelas.h"

#include "screens/uConfirmaGeracaoCiot.h"
#include "screens/uJanelasCIOT.h"
#include "service/cFuncoesModuloCIOT.h"

#include "AgenciaFalsa.h"
#include "PkiTeste.h"
#include "UCarregando.h"
#include "dbDMListaBancos.h"
#include "db/DataSet.h"
#include "db/DataSource.h"
#include "ssl/RepositorioCertificados.h"
#include "util/uLogErro.h"

#include <QFile>

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Adds to the shared fixture an empty ciot table, the CIOT windows installed in TmCIOT, and a list
// that a test opens with AbreLista once its rows are in place.
class AcoesCIOT : public CiotTelasTeste
{
protected:
    void SetUp() override
    {
        CiotTelasTeste::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The tests compare row counts of the whole table, so they have to start from zero.
        Executa(u"DELETE FROM ciot"_s);
        TmCIOT::DefineJanelas(JanelasCIOT());
    }
    void TearDown() override
    {
        TmCIOT::DefineJanelas({});
        CiotTelasTeste::TearDown();
    }
    // The CIOT list as the list screens hold it.
    void AbreLista()
    {
        m_lista = std::make_unique<DataSet>(&Empresa().Conexao());
        // Ordering by key makes list order equal insertion order, which the tests rely on when
        // they pick a row with Last or SetRecNo.
        m_lista->SetSQL(u"select * from ciot order by codciot"_s);
        m_lista->Open();
        m_fonte.SetDataSet(m_lista.get());
    }
    int CodAtual() const { return m_lista->FieldByName(u"codciot"_s).AsInteger(); }

    // Declared before m_fonte, so the data source is destroyed first and does not outlive the data
    // set it points to.
    std::unique_ptr<DataSet> m_lista;
    DataSource m_fonte;
};

TEST_F(AcoesCIOT, ExcluirPorStatusERota)
{
    const QString recusa = u"Não é permitido excluir um CIOT com status \"%1\".\r\nApenas CIOTs em \"Erro\" / "
                           u"\"Pendente\" ou registrados como Externo podem ser removidos.\r\nPara CIOTs já gerados na "
                           u"IPEF/ANTT, use Cancelar ou Encerrar."_s;
    const QString simples = u"Deseja excluir o registro selecionado?"_s;
    const QString externo = u"Este CIOT foi registrado como EXTERNO (gerado em outro sistema).\r\nExcluí-lo aqui apenas "
                            u"remove a vinculação com o MDF-e neste sistema. O CIOT continuará válido na IPEF/ANTT onde "
                            u"foi gerado — para invalidá-lo de verdade, cancele no portal externo.\r\n\r\nDeseja "
                            u"prosseguir com a exclusão local?"_s;
    struct Caso
    {
        QString status, rota, texto;
        TTipoAlerta tipo;
    };
    // Status and route decide together. "Gerado" is refused on ANTT but only asks on Externo,
    // where the longer text explains that the CIOT stays valid elsewhere. "Cancelado" is likewise
    // refused on ANTT, yet on Externo it gets the plain question. A refusal is a notice closed
    // with ESC; the rest are yes/no questions.
    const QList<Caso> casos = {
        {u"Cancelado"_s, u"ANTT"_s, recusa.arg(u"Cancelado"_s), TTipoAlerta::TAPressioneESC},
        {u"Encerrado"_s, u"IPEF"_s, recusa.arg(u"Encerrado"_s), TTipoAlerta::TAPressioneESC},
        {u"Gerado"_s, u"ANTT"_s, recusa.arg(u"Gerado"_s), TTipoAlerta::TAPressioneESC},
        {u"Retificado"_s, u"IPEF"_s, recusa.arg(u"Retificado"_s), TTipoAlerta::TAPressioneESC},
        {u"Erro"_s, u"IPEF"_s, simples, TTipoAlerta::TASimNao},
        {u"Pendente"_s, u"ANTT"_s, simples, TTipoAlerta::TASimNao},
        {u"Gerado"_s, u"Externo"_s, externo, TTipoAlerta::TASimNao},
        {u"Cancelado"_s, u"Externo"_s, simples, TTipoAlerta::TASimNao},
    };
    for (const Caso &c : casos) {
        Executa(u"DELETE FROM ciot"_s);
        InsereCiot(c.status, c.rota, u"1"_s);
        AbreLista();
        // A new responder for each case keeps its alert list at one entry; the fixture's own would
        // add up over the loop.
        RespondedorTeste respondedor; // answers "Não"
        TmCIOT::Excluir(&m_fonte);
        ASSERT_EQ(respondedor.Alertas().size(), 1) << c.status.toStdString();
        EXPECT_EQ(respondedor.Alertas()[0].texto, c.texto) << c.status.toStdString() << "/" << c.rota.toStdString();
        EXPECT_EQ(respondedor.Alertas()[0].tipo, c.tipo);
        // The row survives in all cases: either the deletion was refused or the question was
        // answered "Não".
        EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"1"_s);
    }
}

// Follows the list through three deletions, from the last row, the middle row and a list of one,
// because the position after a deletion decides which CIOT the next action would hit.
TEST_F(AcoesCIOT, ExcluirGravaAuditoriaLevaTrechosEReposiciona)
{
    const int a = InsereCiot(u"Erro"_s, u"ANTT"_s);
    const int b = InsereCiot(u"Pendente"_s, u"ANTT"_s);
    const int c = InsereCiot(u"Erro"_s, u"IPEF"_s);
    // Two legs hang on the row to be deleted; they must go with it, which the count of 0 below
    // checks.
    Executa(u"INSERT INTO ciot_origemdestino (codciot, ordem, distancia_km) VALUES (%1, 1, 10), (%1, 2, 20)"_s.arg(c));
    AbreLista();
    m_lista->Last();
    m_respondedor.Responde({true});
    TmCIOT::Excluir(&m_fonte);
    EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Deseja excluir o registro selecionado?"_s});
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot WHERE codciot = %1"_s.arg(c)), u"0"_s);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot_origemdestino"_s), u"0"_s);
    // Joined into one string so that a single comparison covers the kind of change, module, table
    // and key of the audit entry.
    EXPECT_EQ(Valor(u"SELECT tipoalteracao || ' ' || modulo || ' ' || tabelabanco || ' ' || codregistro FROM "
                    u"historicoregistro"_s),
              u"Exclusão CIOT ciot %1"_s.arg(c));
    EXPECT_EQ(m_lista->RecordCount(), 2);
    // No other row is taken for the deleted one: the next action asks for a choice.
    EXPECT_TRUE(m_lista->SemEscolha());
    // No answer is queued here: the missing choice has to stop the action before it asks anything,
    // so the count stays at 2.
    TmCIOT::Excluir(&m_fonte);
    EXPECT_EQ(m_respondedor.Textos().last(), u"Selecione um CIOT na lista."_s);
    EXPECT_EQ(m_lista->RecordCount(), 2);
    EXPECT_TRUE(m_lista->Locate(u"codciot"_s, b));
    // The deleted key, the last one drawn, is not handed out again.
    EXPECT_GT(InsereCiot(u"Erro"_s, u"ANTT"_s), c);

    // The middle row: no row is chosen after it either; the clerk's choice is the next target.
    AbreLista();
    // The list now holds a, b and the row just inserted, so record 2 is b.
    m_lista->SetRecNo(2);
    m_respondedor.Responde({true});
    TmCIOT::Excluir(&m_fonte);
    EXPECT_TRUE(m_lista->SemEscolha());
    EXPECT_EQ(m_lista->RecordCount(), 2);
    // Locating a row counts as choosing it, which ends the state left by the deletion.
    m_lista->Locate(u"codciot"_s, a);
    EXPECT_FALSE(m_lista->SemEscolha());
    EXPECT_EQ(CodAtual(), a);

    // The last rows: the list ends empty, and then there is nothing to delete.
    Executa(u"DELETE FROM ciot WHERE codciot <> %1"_s.arg(a));
    AbreLista();
    m_respondedor.Responde({true});
    TmCIOT::Excluir(&m_fonte);
    EXPECT_TRUE(m_lista->IsEmpty());
    // An empty list gets its own text, different from the "Selecione um CIOT na lista." shown when
    // rows exist but none is chosen.
    TmCIOT::Excluir(&m_fonte);
    EXPECT_EQ(m_respondedor.Textos().last(), u"Não existe informação a ser excluída!"_s);
}

// A deletion the database refuses (another table holds the row): the log gets it once and the clerk
// reads only the module's text. The main connection's error window used to come first.
TEST_F(AcoesCIOT, ExclusaoRecusadaSoMostraOTextoDoModuloEUmaEntradaNoLog)
{
    // "Erro" on Externo gets the plain question; the long external text does not apply to this
    // status.
    const int cod = InsereCiot(u"Erro"_s, u"Externo"_s);
    // A foreign key without ON DELETE makes PostgreSQL refuse to delete a referenced row, with
    // SQLSTATE 23503, the code looked for in the log below.
    Executa(u"CREATE TABLE teste_usa_ciot (codciot integer REFERENCES ciot (codciot))"_s);
    Executa(u"INSERT INTO teste_usa_ciot VALUES (%1)"_s.arg(cod));
    // Reads the whole log again on each call. A log that cannot be opened reads as empty and so
    // counts as zero entries.
    const auto log = [] {
        QFile f(CaminhoLogErro());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const auto entradas = [&] { return log().count(u"Data / Hora"_s); };
    // The log may already hold entries from before, so the test compares the increase and not the
    // total.
    const int antes = entradas();
    AbreLista();
    m_respondedor.Responde({true});
    TmCIOT::Excluir(&m_fonte);
    EXPECT_EQ(m_respondedor.Textos(), (QStringList{u"Deseja excluir o registro selecionado?"_s,
                                                   u"Não foi possível excluir o registro selecionado!"_s}));
    EXPECT_EQ(entradas(), antes + 1);
    EXPECT_TRUE(log().contains(u"23503"_s)) << log().toStdString();
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"1"_s);
    // A deletion that did not happen must leave no audit entry either.
    EXPECT_EQ(Valor(u"SELECT count(*) FROM historicoregistro"_s), u"0"_s);
    EXPECT_EQ(m_lista->RecordCount(), 1);
}

// Three ways to stop before the screen: all contractors served, a warning answered "Não", and no
// manifest given.
TEST_F(AcoesCIOT, GerarBloqueadoOuNaoNuncaAbreATela)
{
    // The support manifest's only contractor already holds a generated CIOT.
    InsereCiot(u"Gerado"_s, u"ANTT"_s, u"123"_s);
    // InsereCiot leaves this column out; filling it ties the generated CIOT to the contractor.
    Executa(u"UPDATE ciot SET cnpjcpf_responsavel = '11222333000181'"_s);
    // Starts as true, so the false expected below can only come from the action's return value.
    bool resultado = true;
    // The screen should not open here. If it did, this closes it, and the test fails on the count
    // instead of hanging in the modal loop.
    const auto cancela = [](TFConfirmaGeracaoCiot &tela) { tela.btnCancelar->click(); };
    int aberturas = AoAbrir<TFConfirmaGeracaoCiot>(cancela, [&] { resultado = TmCIOT::GerarParaMDFe(m_k.codmdfe); });
    EXPECT_FALSE(resultado);
    EXPECT_EQ(aberturas, 0);
    ASSERT_EQ(m_respondedor.Textos().size(), 1);
    EXPECT_TRUE(m_respondedor.Textos()[0].startsWith(u"Todos os 1 contratante(s)"_s));

    // A second contractor waits: the warning, answered "Não".
    const int outro = Valor(u"INSERT INTO contratante (razaosocialnome, cnpjcpf) VALUES ('Outro', '44444444000144') "
                            u"RETURNING codcontratante"_s)
                          .toInt();
    // Now one of two contractors is served, so the block turns into a yes/no question. Nothing was
    // queued for it, and the responder's default is "Não".
    Executa(u"INSERT INTO mdfecontratante (codmdfe, codcontratante) VALUES (%1, %2)"_s.arg(m_k.codmdfe).arg(outro));
    aberturas = AoAbrir<TFConfirmaGeracaoCiot>(cancela, [&] { resultado = TmCIOT::GerarParaMDFe(m_k.codmdfe); });
    EXPECT_FALSE(resultado);
    EXPECT_EQ(aberturas, 0);
    EXPECT_TRUE(m_respondedor.Alertas().last().texto.endsWith(u"\r\n\r\nDeseja prosseguir?"_s));
    EXPECT_EQ(m_respondedor.Alertas().last().tipo, TTipoAlerta::TASimNao);

    EXPECT_FALSE(TmCIOT::GerarParaMDFe(0));
    EXPECT_EQ(m_respondedor.Textos().last(), u"Selecione um MDF-e."_s);
}

// Five attempts exist, and only two qualify: the own "Erro" and the newer own "Pendente". The
// external one, the cancelled one and the other contractor's are passed over although their keys
// are higher, so the screen must open on `pendente`.
TEST_F(AcoesCIOT, GerarReenviaAUltimaTentativaPropria)
{
    const int erro = InsereCiot(u"Erro"_s, u"ANTT"_s);
    const int pendente = InsereCiot(u"Pendente"_s, u"IPEF"_s);
    InsereCiot(u"Erro"_s, u"Externo"_s);
    InsereCiot(u"Cancelado"_s, u"ANTT"_s);
    // A later attempt of another contractor is that contractor's operation, never this one's.
    const int outro = InsereCiot(u"Erro"_s, u"IPEF"_s);
    // The other rows keep this column as InsereCiot leaves it, unset, and still count as this
    // contractor's attempts.
    Executa(u"UPDATE ciot SET cnpjcpf_contratante = '99888777000166' WHERE codciot = %1"_s.arg(outro));
    // Guards the setup: if the keys did not rise, picking the latest attempt could not be told
    // from picking the first.
    ASSERT_LT(erro, pendente);
    qint32 reenvio = -1;
    QString titulo;
    m_respondedor.Responde({true}); // the warning of the external and cancelled history
    const int aberturas = AoAbrir<TFConfirmaGeracaoCiot>(
        [&](TFConfirmaGeracaoCiot &tela) {
            // Copied out here because the screen can be relied on only while it is open; the
            // checks come after it has closed.
            reenvio = tela.CodCiotReenvio();
            titulo = tela.lblTitulo->text();
            tela.btnCancelar->click();
        },
        [&] { EXPECT_FALSE(TmCIOT::GerarParaMDFe(m_k.codmdfe)); });
    EXPECT_EQ(aberturas, 1);
    EXPECT_EQ(reenvio, pendente);
    EXPECT_EQ(titulo, u"Confirmação da geração do CIOT  -  MDF-e 1  -  correção do CIOT com erro"_s);
}

TEST_F(AcoesCIOT, AcoesSobreOCiotSelecionado)
{
    // The trailing blank is deliberate data: the texts show the number trimmed as "555", while the
    // provider receives "555 " as stored.
    InsereCiot(u"Gerado"_s, u"ANTT"_s, u"555 "_s);
    AbreLista();
    TProvedorRoteiroCiot::s_resposta.Sucesso = true;
    TProvedorRoteiroCiot::s_resposta.Mensagem = u"feito"_s;

    // A cancelled prompt calls nothing; the prompt itself holds the 5 to 255 characters.
    m_respondedor.RespondeCampo(std::nullopt);
    EXPECT_FALSE(TmCIOT::CancelarCiotSelecionado(&m_fonte));
    ASSERT_EQ(m_respondedor.PedidosCampo().size(), 1);
    const TPedidoCampo pedido = m_respondedor.PedidosCampo()[0];
    EXPECT_EQ(pedido.tituloJanela, u"Cancelar CIOT"_s);
    EXPECT_EQ(pedido.titulo, u"Justificativa do cancelamento do CIOT 555 (ANTT):"_s);
    EXPECT_EQ(pedido.tamanhoMinimo, 5);
    EXPECT_EQ(pedido.tamanhoMaximo, 255);
    EXPECT_TRUE(TProvedorRoteiroCiot::s_chamadas.isEmpty());

    m_respondedor.RespondeCampo(u"  motivo certo  "_s);
    EXPECT_TRUE(TmCIOT::CancelarCiotSelecionado(&m_fonte));
    EXPECT_TRUE(TmCIOT::EncerrarCiotSelecionado(&m_fonte));
    // The provider reads the script at the moment of the call, so changing it here affects only
    // the query that follows. The query shows the provider's message alone, without the heading
    // that the other two actions put before theirs.
    TProvedorRoteiroCiot::s_resposta.Sucesso = false;
    TProvedorRoteiroCiot::s_resposta.Mensagem = u"não achei"_s;
    EXPECT_FALSE(TmCIOT::ConsultarCiotSelecionado(&m_fonte));
    // Two blanks follow 555 in the first entry: one belongs to the stored number, the other to the
    // record's format. The justification itself arrives trimmed.
    EXPECT_EQ(TProvedorRoteiroCiot::s_chamadas,
              (QStringList{u"Cancelar 555  motivo certo"_s, u"Encerrar 555 "_s, u"Consultar 555 "_s}));
    EXPECT_EQ(m_respondedor.Textos(), (QStringList{u"Cancelamento do CIOT 555 (ANTT):\r\nfeito"_s,
                                                   u"Encerramento do CIOT 555 (ANTT):\r\nfeito"_s, u"não achei"_s}));

    Executa(u"UPDATE ciot SET numero_ciot = '  '"_s);
    // The list still holds the old number until it is refreshed. A number made of blanks then
    // counts as none.
    m_lista->Refresh();
    EXPECT_FALSE(TmCIOT::EncerrarCiotSelecionado(&m_fonte));
    EXPECT_EQ(m_respondedor.Textos().last(), u"CIOT selecionado não tem número."_s);
    // A null data source is treated like a list without a choice.
    EXPECT_FALSE(TmCIOT::ConsultarCiotSelecionado(nullptr));
    EXPECT_EQ(m_respondedor.Textos().last(), u"Selecione um CIOT na lista."_s);
    // Still the three calls from above: neither refusal reached the provider.
    EXPECT_EQ(TProvedorRoteiroCiot::s_chamadas.size(), 3);
}

// The carrier query against the fake agency over mutual TLS.
TEST_F(AcoesCIOT, ConsultaTransportadorNaAgencia)
{
    const TPkiTeste &pki = TPkiTeste::Instancia();
    // The configuration row below names the certificate by its serial number, so it has to be in
    // the repository before the query. The fake agency demands a client certificate, so a reply
    // also proves that it was presented.
    TRepositorioCertificados().Importar(pki.ClientePfx, TPkiTeste::kSenha);
    TAgenciaFalsa agencia{{.ExigirCertificadoCliente = true}};
    Executa(u"INSERT INTO ciot_configuracao (rota, ipef, ambiente, certificado_numserie, url_customizada) VALUES "
            u"('ANTT', '', 'Homologacao', '%1', '%2')"_s.arg(pki.SerieCliente, agencia.Base()));
    {
        // The client needs the test CA to accept the fake agency's server certificate. The inner
        // block closes the file, and so writes it out, before the query runs.
        QFile ini(CaminhoArquivoConfiguracao());
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("\r\n[CIOT]\r\nArquivoCA=" + pki.ArquivoCA.toUtf8() + "\r\n");
    }
    agencia.Responder("ConsultarSituacaoTransportador",
                      TAgenciaFalsa::Json(R"({"Codigo":111,"NomeRazaoSocialTransportador":"João"})"));
    // Answers are taken in prompt order: document, RNTRC, plate. The document loses its
    // punctuation, 123.456.789-09 becoming 12345678909, and a plate of blanks counts as none, so
    // the fleet query is skipped.
    m_respondedor.RespondeCampo(u"123.456.789-09"_s);
    m_respondedor.RespondeCampo(u"1234567 "_s);
    m_respondedor.RespondeCampo(u"  "_s);
    TmCIOT::ConsultarTransportadorAntt();
    ASSERT_EQ(m_respondedor.PedidosCampo().size(), 3);
    const QList<TPedidoCampo> pedidos = m_respondedor.PedidosCampo();
    EXPECT_EQ(pedidos[0].tituloJanela, u"Consultar transportador na ANTT"_s);
    EXPECT_EQ(pedidos[0].titulo, u"CPF/CNPJ do transportador (so digitos):"_s);
    // Maximum first, then minimum: 11 digits make a CPF and 14 a CNPJ.
    EXPECT_EQ(std::pair(pedidos[0].tamanhoMaximo, pedidos[0].tamanhoMinimo), std::pair(14, 11));
    EXPECT_EQ(pedidos[1].titulo, u"RNTRC (8 ou 9 digitos):"_s);
    EXPECT_EQ(std::pair(pedidos[1].tamanhoMaximo, pedidos[1].tamanhoMinimo), std::pair(9, 8));
    EXPECT_EQ(pedidos[2].titulo, u"Placa (opcional, em branco pula consulta de frota):"_s);
    EXPECT_EQ(std::pair(pedidos[2].tamanhoMaximo, pedidos[2].tamanhoMinimo), std::pair(8, 0));
    ASSERT_EQ(m_respondedor.Textos().size(), 1);
    const QString texto = m_respondedor.Textos()[0];
    EXPECT_TRUE(texto.startsWith(u"=== SITUAÇÃO DO TRANSPORTADOR ===\r\nCPF/CNPJ: 12345678909\r\n"_s))
        << texto.toStdString();
    EXPECT_FALSE(texto.contains(u"FROTA"_s));
    EXPECT_EQ(agencia.Chamadas("ConsultarSituacaoTransportador"), 1);
    EXPECT_EQ(agencia.Chamadas("ConsultarFrotaTransportador"), 0);
    // The loading window must be gone once the query returns.
    EXPECT_EQ(JanelaCarregando(), nullptr);

    // With a plate, both sections; a cancelled first prompt asks nothing.
    m_respondedor.RespondeCampo(u"12345678909"_s);
    m_respondedor.RespondeCampo(u"12345678"_s);
    // Eight characters with the hyphen, just within the plate prompt's limit.
    m_respondedor.RespondeCampo(u"abc-1d23"_s);
    TmCIOT::ConsultarTransportadorAntt();
    EXPECT_TRUE(m_respondedor.Textos().last().contains(u"\r\n\r\n=== FROTA / PLACA ===\r\n"_s));
    EXPECT_EQ(agencia.Chamadas("ConsultarFrotaTransportador"), 1);
    m_respondedor.RespondeCampo(std::nullopt);
    TmCIOT::ConsultarTransportadorAntt();
    // Three prompts in each full run and one in the cancelled run make 7. The requests are 1
    // without a plate, 2 with one and 0 after cancelling, so 3.
    EXPECT_EQ(m_respondedor.PedidosCampo().size(), 7);
    EXPECT_EQ(agencia.Requisicoes().size(), 3);
    EXPECT_EQ(JanelaCarregando(), nullptr);
}

// A failure while the screen is filled reaches the routine, which logs and names it.
TEST_F(AcoesCIOT, GerarComFalhaAoPreencher)
{
    // Renaming the table makes a query fail while the screen is being filled, before it is shown;
    // hence the count of 0 openings.
    Executa(u"ALTER TABLE mdfe_infpag RENAME TO mdfe_infpag_fora"_s);
    int aberturas = 0;
    bool resultado = true;
    aberturas = AoAbrir<TFConfirmaGeracaoCiot>([](TFConfirmaGeracaoCiot &t) { t.btnCancelar->click(); },
                                               [&] { resultado = TmCIOT::GerarParaMDFe(m_k.codmdfe); });
    EXPECT_FALSE(resultado);
    EXPECT_EQ(aberturas, 0);
    ASSERT_FALSE(m_respondedor.Textos().isEmpty());
    // The text names the exception's class first and gives its message on the next line. Only the
    // last text is compared, as others may come before it.
    EXPECT_TRUE(m_respondedor.Textos().last().startsWith(u"Erro ao gerar CIOT: Exception\r\nErro no banco de dados."_s))
        << m_respondedor.Textos().join(u"|"_s).toStdString();
}
} // namespace
