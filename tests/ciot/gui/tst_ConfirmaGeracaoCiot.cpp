#include "ChaveAcessoTeste.h"
#include "CiotTelas.h"
#include "TelaLegivel.h"
#include "TestSupport.h"

#include "screens/uConfirmaGeracaoCiot.h"
#include "screens/uEditarTrechoCiot.h"

#include "EsperaNaFrente.h"
#include "UCarregando.h"
#include "db/Connection.h"
#include "db/TravaSessao.h"
#include "motor/qxMDFe.h"
#include "service/qxCiotRespostaGuardada.h"
#include "uComportamentoTelas.h"
#include "uDM1.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace {

class ConfirmaGeracaoCiot : public CiotTelasTeste
{
protected:
    void SetUp() override
    {
        CiotTelasTeste::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Executa(u"DELETE FROM ciot"_s);
    }
    void TearDown() override
    {
        m_tela.reset();
        CiotTelasTeste::TearDown();
    }
    // The screen for the support manifest, shown (not modal) as its caller would.
    TFConfirmaGeracaoCiot &Abre(qint32 contratante = 0, qint32 reenvio = 0)
    {
        m_tela = std::make_unique<TFConfirmaGeracaoCiot>();
        m_tela->SetDocumento(u"MDFe"_s, m_k.codmdfe);
        if (contratante > 0)
            m_tela->SetContratante(contratante);
        m_tela->SetCiotReenvio(reenvio);
        m_tela->show();
        return *m_tela;
    }
    int NovoContratante(const QString &nome, const QString &cnpj, bool liga = true)
    {
        const int cod = Valor(u"INSERT INTO contratante (razaosocialnome, cnpjcpf) VALUES ('%1', '%2') RETURNING "
                              u"codcontratante"_s.arg(nome, cnpj))
                            .toInt();
        if (liga)
            Executa(
                u"INSERT INTO mdfecontratante (codmdfe, codcontratante) VALUES (%1, %2)"_s.arg(m_k.codmdfe).arg(cod));
        return cod;
    }
    QColor CorMemo() const { return m_tela->memValidacao->palette().color(QPalette::Text); }
    // The row a kept answer holds: the CIOT 432143214321 in force for the contractor, declared on
    // the payment-provider route under the operation MDFe-<manifest>-<n>.
    TCiot LinhaGuardada(const QString &contratante, int n) const
    {
        TCiot linha;
        linha.Tipo_documento = u"MDFe"_s;
        linha.Cod_documento = m_k.codmdfe;
        linha.Rota_usada = u"IPEF"_s;
        linha.Id_operacao = u"MDFe-%1-%2"_s.arg(m_k.codmdfe).arg(n);
        linha.Numero_ciot = u"432143214321"_s;
        linha.Status = u"Gerado"_s;
        linha.Cnpjcpf_contratante = contratante;
        return linha;
    }

    std::unique_ptr<TFConfirmaGeracaoCiot> m_tela;
};

// Scrolling the form over "Tipo de carga" turned "5 - Carga geral" into "7 - Perigosa (granel
// sólido)" without a sign.
TEST_F(ConfirmaGeracaoCiot, RodaSobreOTipoDeCargaRolaAFormaSemMudarOValor)
{
    InstalaComportamentoTelas();
    TFConfirmaGeracaoCiot &t = Abre();
    QApplication::setActiveWindow(&t);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t));
    t.edtPlaca->setFocus();
    auto *rolagem = t.findChild<QScrollArea *>();
    ASSERT_NE(rolagem, nullptr);
    QScrollBar *barra = rolagem->verticalScrollBar();
    ASSERT_GT(barra->maximum(), 0) << "a forma rola";
    rolagem->ensureWidgetVisible(t.cbTipoCarga);
    QApplication::processEvents();
    ASSERT_EQ(t.cbTipoCarga->currentText(), u"5 - Carga geral"_s);

    // Up and down: the form moves each time it has room to.
    int rolou = 0;
    for (const int oitavos : {120, -120, -120}) {
        const int antes = barra->value();
        const bool temEspaco = oitavos > 0 ? antes > barra->minimum() : antes < barra->maximum();
        RodaDoMouse(*t.cbTipoCarga, oitavos);
        EXPECT_EQ(t.cbTipoCarga->currentText(), u"5 - Carga geral"_s);
        EXPECT_FALSE(t.cbTipoCarga->hasFocus()) << "a roda não dá o foco";
        EXPECT_EQ(barra->value() != antes, temEspaco) << oitavos;
        rolou += barra->value() != antes;
    }
    EXPECT_GE(rolou, 2);
    EXPECT_TRUE(t.edtPlaca->hasFocus());

    // Chosen in the box, the wheel goes through the list.
    t.cbTipoCarga->setFocus();
    RodaDoMouse(*t.cbTipoCarga, -120);
    EXPECT_EQ(t.cbTipoCarga->currentText(), u"6 - Neogranel"_s);
}

TEST_F(ConfirmaGeracaoCiot, PreencheDoManifesto)
{
    TFConfirmaGeracaoCiot &t = Abre();
    EXPECT_EQ(t.lblTitulo->text(), u"Confirmação da geração do CIOT  -  MDF-e 1"_s);
    EXPECT_EQ(t.cbTipoOperacao->currentText(), u"1 - Carga lotação"_s);
    EXPECT_EQ(t.edtCpfCnpjContratado->text(), u"11222333000181"_s);
    EXPECT_EQ(t.edtRntrcContratado->text(), u"12345678"_s);
    EXPECT_EQ(t.edtCpfCnpjContratante->text(), u"11222333000181"_s);
    EXPECT_EQ(t.edtRntrcContratante->text(), QString());
    EXPECT_EQ(t.edtCpfMotorista->text(), u"12345678909"_s);
    EXPECT_EQ(t.edtPlaca->text(), u"ABC1D23"_s);
    EXPECT_EQ(t.edtRntrcVeiculo->text(), u"12345678"_s);
    EXPECT_EQ(t.edtNumEixos->text(), u"2"_s);
    EXPECT_EQ(t.edtCodNaturezaCarga->text(), u"87089990"_s);
    EXPECT_EQ(t.edtPesoCargaKg->text(), u"1.250,500"_s);
    EXPECT_EQ(t.cbTipoCarga->currentText(), u"5 - Carga geral"_s);
    EXPECT_EQ(t.edtValorFrete->text(), u"3.000,00"_s);
    EXPECT_EQ(t.edtValorAdiantamento->text(), u"1.000,00"_s);
    EXPECT_EQ(t.edtValorPedagio->text(), u"85,40"_s);
    EXPECT_EQ(t.cbTipoPagamento->currentText(), u"1 - À Prazo"_s);
}

// Before, a manifest without payment groups opened with its cargo value as the freight.
TEST_F(ConfirmaGeracaoCiot, FreteSoDosPagamentosEPesoPelaUnidade)
{
    Executa(u"DELETE FROM mdfe_comp; DELETE FROM mdfe_infprazo; DELETE FROM mdfe_infpag"_s);
    Executa(u"UPDATE mdfe SET pesobruto = 12.5, undpesobruto = 't ', valormercadoria = 1500"_s);
    TFConfirmaGeracaoCiot *t = &Abre();
    EXPECT_EQ(t->edtValorFrete->text(), QString());
    EXPECT_EQ(t->edtValorAdiantamento->text(), u"0,00"_s);
    EXPECT_EQ(t->cbTipoPagamento->currentText(), u"0 - À Vista"_s);
    EXPECT_EQ(t->edtPesoCargaKg->text(), u"12.500,000"_s);

    // Without the manifest's weight, the NF-e weights (already in kg) are not multiplied.
    Executa(u"UPDATE mdfe SET pesobruto = 0, undpesobruto = 'TON'"_s);
    t = &Abre();
    EXPECT_EQ(t->edtPesoCargaKg->text(), u"800,000"_s);
    // Then the CT-e cargo weights.
    Executa(u"DELETE FROM nfemdfe"_s);
    Executa(u"INSERT INTO ctenf (codcte, pesototal) VALUES (%1, 2.5), (%1, 1)"_s.arg(m_k.codcte));
    t = &Abre();
    EXPECT_EQ(t->edtPesoCargaKg->text(), u"3,500"_s);
}

TEST_F(ConfirmaGeracaoCiot, ContratantePreferidoOuPrimeiroOuEmitente)
{
    const int segundo = NovoContratante(u"Segundo"_s, u"44.444.444/0001-44"_s);
    EXPECT_EQ(Abre(segundo).edtCpfCnpjContratante->text(), u"44444444000144"_s);
    const int fora = NovoContratante(u"Fora"_s, u"55555555000155"_s, false);
    EXPECT_EQ(Abre(fora).edtCpfCnpjContratante->text(), u"11222333000181"_s);

    Executa(u"DELETE FROM mdfecontratante"_s);
    TFConfirmaGeracaoCiot &t = Abre();
    EXPECT_EQ(t.edtCpfCnpjContratante->text(), u"11222333000181"_s);
    EXPECT_EQ(t.edtRntrcContratante->text(), u"12345678"_s);
}

TEST_F(ConfirmaGeracaoCiot, VerificacoesNaOrdemDosTrechos)
{
    Executa(u"INSERT INTO localcarregamento (codcidade, codmdfe, sequencia) VALUES (%1, %2, 2)"_s.arg(Cidade(3106200))
                .arg(m_k.codmdfe));
    TFConfirmaGeracaoCiot &t = Abre();
    ASSERT_EQ(t.Trechos().size(), 2);
    t.edtPlaca->setText(u" - "_s);
    t.edtNumEixos->setText(u"0"_s);
    t.edtValorFrete->clear();
    t.btnConfirmar->click();
    EXPECT_EQ(
        m_respondedor.Textos(),
        QStringList{u"Antes de transmitir o CIOT para a ANTT, corrija:\r\n\r\n- Placa do veículo é obrigatória.\r\n- "
                    u"Número de eixos deve ser maior que zero.\r\n- Trecho 1: distancia em km deve ser maior que "
                    u"zero.\r\n- Trecho 2: distancia em km deve ser maior que zero.\r\n- Valor do frete deve ser "
                    u"maior que zero."_s});
    EXPECT_TRUE(t.isVisible());
    EXPECT_TRUE(TProvedorRoteiroCiot::s_gerados.isEmpty());
}

TEST_F(ConfirmaGeracaoCiot, FalhaReenviaALinhaEscritaESucessoFecha)
{
    TFConfirmaGeracaoCiot &t = Abre();
    ComDistancias(t);
    t.edtPlaca->setText(u"abc-1d23"_s);
    t.edtNumEixos->setText(u"x"_s);
    TProvedorRoteiroCiot::s_resposta.Mensagem = u"Recusado: RNTRC"_s;
    m_respondedor.Responde({});
    t.btnConfirmar->click();
    ASSERT_EQ(TProvedorRoteiroCiot::s_gerados.size(), 1);
    const TCiotDadosViagem primeiro = TProvedorRoteiroCiot::s_gerados[0];
    EXPECT_EQ(primeiro.Placa, u"abc1d23"_s);
    EXPECT_EQ(primeiro.NumeroEixos, 2);
    EXPECT_EQ(primeiro.CodCiotReenvio, 0);
    EXPECT_DOUBLE_EQ(primeiro.ValorFrete, 3000.0);
    EXPECT_DOUBLE_EQ(primeiro.PesoCargaKg, 1250.5);
    EXPECT_EQ(primeiro.TipoPagamento, 1);
    EXPECT_EQ(primeiro.OrigensDestinos.size(), 1);
    EXPECT_EQ(primeiro.DistanciaKm, 400);
    const int linha = Valor(u"SELECT codciot FROM ciot WHERE status = 'Erro'"_s).toInt();
    ASSERT_GT(linha, 0);
    EXPECT_EQ(t.CodCiotReenvio(), linha);
    EXPECT_TRUE(t.isVisible());
    EXPECT_EQ(CorMemo(), QColor(Qt::red));
    EXPECT_TRUE(t.memValidacao->toPlainText().startsWith(u"Falha na geração do CIOT:\nRecusado: RNTRC\n\nCorrija"_s));
    EXPECT_EQ(m_respondedor.Textos().last(),
              u"Falha na geração do CIOT:\r\nRecusado: RNTRC\r\n\r\nCorrija os dados nesta "
              u"tela e clique em Confirmar para reenviar."_s);

    TProvedorRoteiroCiot::s_resposta = {true, u"999888777666"_s, {}, {}, u"ok"_s, 0, {}, {}};
    t.btnConfirmar->click();
    ASSERT_EQ(TProvedorRoteiroCiot::s_gerados.size(), 2);
    EXPECT_EQ(TProvedorRoteiroCiot::s_gerados[1].CodCiotReenvio, linha);
    EXPECT_EQ(Valor(u"SELECT count(*) || ' ' || max(status) FROM ciot"_s), u"1 Gerado"_s);
    EXPECT_EQ(m_respondedor.Textos().last(), u"CIOT gerado: 999888777666\r\nok"_s);
    EXPECT_FALSE(t.isVisible());
    EXPECT_EQ(t.result(), QDialog::Accepted);
}

TEST_F(ConfirmaGeracaoCiot, TentativaRecarregadaOuApagada)
{
    const int tentativa = InsereCiot(u"Erro"_s, u"ANTT"_s);
    Executa(
        u"UPDATE ciot SET tipo_operacao = 3, codigo_tipo_carga = 12, codigo_natureza_carga = ' 1234 ', peso_carga_kg "
        u"= 99.5, valor_frete = 10, mensagem_retorno = ' antes deu erro '"_s);
    Executa(
        u"INSERT INTO ciot_origemdestino (codciot, ordem, cep_origem, lat_destino, lon_destino, distancia_km) VALUES "
        u"(%1, 2, ' 2 ', NULL, NULL, 0), (%1, 1, '01001000', -22.5, -43.25, 7)"_s.arg(tentativa));
    TFConfirmaGeracaoCiot *t = &Abre(0, tentativa);
    EXPECT_EQ(t->CodCiotReenvio(), tentativa);
    EXPECT_EQ(t->cbTipoOperacao->currentIndex(), 2);
    EXPECT_EQ(t->cbTipoCarga->currentIndex(), 11);
    EXPECT_EQ(t->edtCodNaturezaCarga->text(), u"1234"_s);
    EXPECT_EQ(t->edtPesoCargaKg->text(), u"99,500"_s);
    EXPECT_EQ(t->edtValorFrete->text(), u"10,00"_s);
    EXPECT_EQ(t->edtValorAdiantamento->text(), u"1.000,00"_s);
    ASSERT_EQ(t->Trechos().size(), 2);
    EXPECT_EQ(t->Trechos()[0].CepOrigem, u"01001000"_s);
    EXPECT_EQ(t->Trechos()[1].CepOrigem, u"2"_s);
    EXPECT_EQ(t->sgTrechos->item(0, 3)->text(), u"(-22,5000, -43,2500)"_s);
    EXPECT_EQ(t->sgTrechos->item(1, 5)->text(), u"-"_s);
    EXPECT_TRUE(
        t->memValidacao->toPlainText().startsWith(u"Retorno da última tentativa de geração:\nantes deu erro\n"_s));

    // The attempt was deleted meanwhile: a new request, the heading keeps its suffix.
    Executa(u"DELETE FROM ciot"_s);
    t = &Abre(0, tentativa);
    EXPECT_EQ(t->CodCiotReenvio(), 0);
    EXPECT_TRUE(t->lblTitulo->text().endsWith(u"  -  correção do CIOT com erro"_s));
    EXPECT_EQ(t->Trechos().size(), 1);
}

TEST_F(ConfirmaGeracaoCiot, SoFechaPelosBotoesEFalhasFicamNoMemo)
{
    TFConfirmaGeracaoCiot &t = Abre();
    const QString aviso = u"Use os botoes \"Confirmar\" ou \"Cancelar\" para fechar esta janela."_s;
    t.close();
    EXPECT_TRUE(t.isVisible());
    t.reject();
    EXPECT_TRUE(t.isVisible());
    EXPECT_EQ(m_respondedor.Textos(), (QStringList{aviso, aviso}));

    ComDistancias(t);
    TProvedorRoteiroCiot::s_lanca = true;
    t.btnConfirmar->click();
    EXPECT_TRUE(t.isVisible());
    EXPECT_EQ(CorMemo(), QColor(Qt::red));
    EXPECT_TRUE(t.memValidacao->toPlainText().contains(u"Exception: provedor caiu"_s));
    EXPECT_EQ(JanelaCarregando(), nullptr);

    t.btnCancelar->click();
    EXPECT_FALSE(t.isVisible());
    EXPECT_EQ(t.result(), QDialog::Rejected);
}

TEST_F(ConfirmaGeracaoCiot, ChecagemDeValoresColorida)
{
    // The support manifest's toll voucher has no payment component.
    TFConfirmaGeracaoCiot *t = &Abre();
    EXPECT_EQ(CorMemo(), QColor(Qt::red));
    const QString texto = t->memValidacao->toPlainText();
    EXPECT_TRUE(texto.startsWith(u"Inconsistências encontradas nos valores:\n"_s)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"Vale-Pedagio inconsistente"_s));
    EXPECT_TRUE(texto.contains(u"\n\nVocê ainda pode confirmar, mas a IPEF/ANTT poderá rejeitar.\n\n"_s));

    Executa(u"DELETE FROM pedagio"_s);
    t = &Abre();
    ComDistancias(*t);
    EXPECT_EQ(CorMemo(), QColor(Qt::darkGreen));
    EXPECT_EQ(t->memValidacao->toPlainText(),
              u"Valores do MDF-e consistentes (ER59 / regras CIOT).\n\nCIOT não exigido para este MDF-e (Dispensa: "
              u"frota própria (veículo do emitente), 1 condutor(es) CLT). Gerá-lo é opcional."_s);

    // The check failing outright shows the same way and the screen goes on.
    Executa(u"ALTER TABLE mdfe_comp RENAME TO mdfe_comp_fora"_s);
    t = &Abre();
    EXPECT_EQ(CorMemo(), QColor(Qt::red));
    EXPECT_TRUE(t->memValidacao->toPlainText().startsWith(u"Inconsistências encontradas nos valores:\n"_s));
    EXPECT_TRUE(t->isVisible());

    m_tela = std::make_unique<TFConfirmaGeracaoCiot>();
    m_tela->SetDocumento(u"CTe"_s, 5);
    m_tela->show();
    EXPECT_EQ(m_tela->lblTitulo->text(), u"Confirmação da geração do CIOT  -  CT-e 5"_s);
    EXPECT_TRUE(m_tela->memValidacao->toPlainText().startsWith(
        u"Validação automática disponível apenas para MDF-e.\n\nAntes de transmitir o CIOT, corrija:\n- "_s));
}
// Before, the panel said "consistentes" while "Confirmar" refused the request: it now names
// what "Confirmar" would refuse, and follows what the user types.
TEST_F(ConfirmaGeracaoCiot, PainelMostraOQueConfirmarRecusa)
{
    Executa(u"DELETE FROM pedagio"_s);
    TFConfirmaGeracaoCiot &t = Abre();
    EXPECT_EQ(CorMemo(), QColor(Qt::red));
    EXPECT_TRUE(t.memValidacao->toPlainText().startsWith(
        u"Valores do MDF-e consistentes (ER59 / regras CIOT).\n\nAntes de transmitir o CIOT, corrija:\n- Trecho 1: "
        u"distancia em km deve ser maior que zero.\n\nCIOT não exigido"_s))
        << t.memValidacao->toPlainText().toStdString();
    ComDistancias(t);
    EXPECT_EQ(CorMemo(), QColor(Qt::darkGreen));
    t.edtValorFrete->setFocus();
    t.edtValorFrete->selectAll();
    QTest::keyClick(t.edtValorFrete, Qt::Key_Delete);
    EXPECT_EQ(CorMemo(), QColor(Qt::red));
    EXPECT_TRUE(t.memValidacao->toPlainText().contains(
        u"Antes de transmitir o CIOT, corrija:\n- Valor do frete deve ser maior que zero."_s));
}

// Before, the hired party was always the issuer, though the vehicle was an owner's.
TEST_F(ConfirmaGeracaoCiot, VeiculoDeTerceiroContrataOProprietario)
{
    Executa(u"UPDATE veiculomdfe SET emitenteproprietario = 'Terceiro', nome = 'DONO', cpfcnpj = '98.765.432/0001-10', "
            u"rntrcproprietario = '55667788' WHERE codveiculomdfe = %1"_s.arg(m_k.codveiculo));
    TFConfirmaGeracaoCiot &t = Abre();
    EXPECT_EQ(t.edtCpfCnpjContratado->text(), u"98765432000110"_s);
    EXPECT_EQ(t.edtRntrcContratado->text(), u"55667788"_s);
    EXPECT_EQ(t.edtRntrcVeiculo->text(), u"12345678"_s);
}

// Before, "CEP Dest." stayed empty though the manifest holds its unloading CEP.
TEST_F(ConfirmaGeracaoCiot, CepDeDestinoDoManifesto)
{
    Executa(u"UPDATE cliente SET cep = NULL, entrega_cep = NULL"_s);
    Executa(u"UPDATE participante SET cep = NULL"_s);
    Executa(u"UPDATE mdfe SET cepdescarregamento = '20010-000'"_s);
    TFConfirmaGeracaoCiot &t = Abre();
    ASSERT_EQ(t.Trechos().size(), 1);
    EXPECT_EQ(t.Trechos()[0].CepDestino, u"20010000"_s);
    EXPECT_EQ(t.sgTrechos->item(0, 4)->text(), u"20010000"_s);
}

// A failure the screen cannot mend sends the user where it can be mended.
TEST_F(ConfirmaGeracaoCiot, FalhaApontaOndeCorrigir)
{
    TFConfirmaGeracaoCiot &t = Abre();
    ComDistancias(t);
    const struct
    {
        QString mensagem;
        QString conselho;
    } casos[] = {
        {u"Configuração CIOT não encontrada para o emitente. Acesse: Configurações › Gerais › CIOT."_s,
         u"Corrija a configuração em Configurações › Gerais › CIOT e clique em Confirmar para reenviar."_s},
        {u"Falha no login: senha invalida"_s,
         u"Corrija a configuração em Configurações › Gerais › CIOT e clique em Confirmar para reenviar."_s},
        {u"Dados insuficientes para o contrato: A Pamcard exige nome e endereço completo de cada favorecido, e o "
         u"cadastro não os tem."_s,
         u"Complete o cadastro indicado e clique em Confirmar para reenviar."_s},
        {u"Recusado: RNTRC"_s, u"Corrija os dados nesta tela e clique em Confirmar para reenviar."_s},
        // Nothing was sent: the data is not what failed, and the message says what to do.
        {u"Nada foi enviado: a declaração da operação de transporte ao provedor não saiu deste computador, porque a "
         u"conexão com o provedor não se completou; nada foi feito no provedor. Tente de novo quando a conexão "
         u"voltar.\r\nDetalhe: AdicionarOperacao: Erro na comunicação HTTP"_s,
         QString()},
    };
    for (const auto &c : casos) {
        TProvedorRoteiroCiot::s_resposta = {};
        TProvedorRoteiroCiot::s_resposta.Mensagem = c.mensagem;
        t.btnConfirmar->click();
        EXPECT_EQ(m_respondedor.Textos().last(),
                  u"Falha na geração do CIOT:\r\n"_s + c.mensagem
                      + (c.conselho.isEmpty() ? QString() : u"\r\n\r\n"_s + c.conselho));
    }
}

struct TCasoRespostaAnterior
{
    const char *nome;
    bool chaveDeAcesso; // the manifest was sent after the register was corrected
    bool confirma;      // the clerk says the register had the former CNPJ
};

class ConfirmaGeracaoRespostaAnterior : public ConfirmaGeracaoCiot,
                                        public ::testing::WithParamInterface<TCasoRespostaAnterior>
{ };

// An answer the earlier version kept (by the database's name) for the company the register held
// before it was corrected, followed step by step on the screen, the manifest with and without an
// access key: the stop names both companies and adds no advice of the screen's; the clerk is asked
// whether the register had the former CNPJ; Sim records the answer (the generation runs again and
// declares nothing new); Não leaves it as it was, the clerk told whom to ask. Before, the last line
// said "Complete o cadastro indicado e clique em Confirmar para reenviar.", and Confirmar stopped
// the same way; the panel, like the message, adds no advice of the screen's.
TEST_P(ConfirmaGeracaoRespostaAnterior, ConselhoLevaAResposta)
{
    const TCasoRespostaAnterior &c = GetParam();
    const QString anterior = u"99888777000166"_s;
    if (c.chaveDeAcesso) {
        const QString cnpj = Valor(u"SELECT regexp_replace(cnpjcpf, '\\D', '', 'g') FROM emitente"_s);
        Executa(u"UPDATE xmlmdfe SET idmdfe = '%1' WHERE codmdfe = %2"_s
                    .arg(ChaveComDigito(u"352403"_s + cnpj + u"58001000000001100045678"_s))
                    .arg(m_k.codmdfe));
    }
    TFConfirmaGeracaoCiot &t = Abre();
    ComDistancias(t);
    const QString contratante = t.edtCpfCnpjContratante->text();
    ASSERT_FALSE(contratante.isEmpty());
    // The earlier version's file: the row as the answer left it, no database identity.
    const TCiot linha = LinhaGuardada(contratante, 1);
    TChaveRespostaGuardadaCiot chave;
    chave.Banco = TDM1::GetConn()->Database();
    chave.Empresa = anterior;
    chave.TipoDocumento = u"MDFe"_s;
    chave.CodDocumento = m_k.codmdfe;
    chave.Contratante = contratante;
    chave.BancoId = u"x"_s;
    chave.Servidor = u"y"_s;
    QString erro;
    ASSERT_TRUE(GuardarRespostaCiot(chave, linha, {}, erro)) << erro.toStdString();
    const QString pasta = PastaBaseTeste() + u"/CIOT_PENDENTE/"_s;
    const QString feito = QDir(pasta).entryList(QDir::Files).value(0);
    QJsonObject conteudo = QJsonDocument::fromJson(LeArquivo(pasta + feito)).object();
    for (const QString &campo : {u"banco_id"_s, u"servidor"_s, u"endereco"_s})
        conteudo.remove(campo);
    const QString arquivo =
        pasta
        + QString::fromLatin1(
            QCryptographicHash::hash(
                QStringList{chave.Banco, u"MDFe"_s, QString::number(m_k.codmdfe), contratante}.join(u'\n').toUtf8(),
                QCryptographicHash::Sha256)
                .toHex()
                .left(24))
        + feito.mid(feito.indexOf(u'-'));
    ASSERT_TRUE(QFile::remove(pasta + feito));
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(conteudo).toJson());
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // The provider, asked of the attempt, holds it in force.
    TProvedorRoteiroCiot::s_resposta = {};
    TProvedorRoteiroCiot::s_resposta.Sucesso = true;
    TProvedorRoteiroCiot::s_resposta.Numero = linha.Numero_ciot;
    m_respondedor.Responde({false, c.confirma});
    const qsizetype antes = m_respondedor.Textos().size();
    t.btnConfirmar->click();
    const QStringList textos = m_respondedor.Textos().mid(antes);
    ASSERT_GE(textos.size(), 2) << textos.join(u"\n").toStdString();
    EXPECT_TRUE(textos[0].startsWith(u"Falha na geração do CIOT:\r\nUma resposta de CIOT guardada nesta estação pela "
                                     u"versão anterior do programa"_s))
        << textos[0].toStdString();
    EXPECT_TRUE(textos[0].contains(anterior));
    EXPECT_TRUE(textos[0].endsWith(u"pergunte a quem administra esta estação qual é esse banco."_s))
        << textos[0].toStdString();
    EXPECT_EQ(textos[1],
              u"O cadastro da empresa tinha o CNPJ/CPF %1 quando a resposta foi guardada, ou seja, ela é "
              u"deste documento? Uma resposta de outra empresa responde Não."_s.arg(anterior));
    EXPECT_EQ(m_respondedor.Alertas()[antes + 1].tipo, TTipoAlerta::TANaoSim);
    if (c.confirma) {
        ASSERT_EQ(textos.size(), 3) << textos.join(u"\n").toStdString();
        EXPECT_TRUE(textos[2].startsWith(u"CIOT gerado: 432143214321"_s)) << textos[2].toStdString();
        EXPECT_EQ(Valor(u"SELECT string_agg(status || '|' || numero_ciot, ',') FROM ciot"_s), u"Gerado|432143214321"_s);
        EXPECT_EQ(QDir(pasta).entryList(QDir::Files), QStringList());
        EXPECT_FALSE(t.isVisible());
    } else {
        EXPECT_EQ(textos.size(), 2);
        EXPECT_TRUE(TProvedorRoteiroCiot::s_gerados.isEmpty());
        EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"0"_s);
        EXPECT_TRUE(QFileInfo::exists(arquivo));
        EXPECT_TRUE(t.isVisible());
        // The panel leads where the message does: no advice of the screen's after the stop's own.
        const QString painel = t.memValidacao->toPlainText();
        EXPECT_TRUE(painel.startsWith(u"Falha na geração do CIOT:\nUma resposta de CIOT guardada"_s))
            << painel.toStdString();
        EXPECT_TRUE(painel.contains(u"qual é esse banco."_s)) << painel.toStdString();
        EXPECT_FALSE(painel.contains(u"Complete o cadastro indicado"_s) || painel.contains(u"Corrija os dados"_s))
            << painel.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, ConfirmaGeracaoRespostaAnterior,
                         ::testing::Values(TCasoRespostaAnterior{"sem_chave_confirmada", false, true},
                                           TCasoRespostaAnterior{"sem_chave_negada", false, false},
                                           TCasoRespostaAnterior{"com_chave_confirmada", true, true},
                                           TCasoRespostaAnterior{"com_chave_negada", true, false}),
                         [](const auto &info) { return std::string(info.param.nome); });

// The answer this workstation kept of the contractor's CIOT, which another workstation stored and
// cancelled meanwhile: Confirmar names the CIOT and its state, says the kept file was removed and
// declares nothing; the clerk is asked for a new CIOT in its place, and Sim generates it, its text
// naming the cancelled one. Não leaves the screen open, nothing declared. Before, Confirmar removed
// the file without a word and declared a second operation at once.
TEST_F(ConfirmaGeracaoCiot, CanceladoPorOutraEstacaoPerguntaPorNovo)
{
    for (const bool pede : {false, true}) {
        SCOPED_TRACE(pede ? "pede um novo" : "não pede");
        Executa(u"DELETE FROM ciot"_s);
        TProvedorRoteiroCiot::Limpa();
        TFConfirmaGeracaoCiot &t = Abre();
        ComDistancias(t);
        const QString contratante = t.edtCpfCnpjContratante->text();
        ASSERT_FALSE(contratante.isEmpty());
        const TCiot linha = LinhaGuardada(contratante, 7);
        TChaveRespostaGuardadaCiot chave = TqxCiotBase::IdentidadeDoBanco();
        chave.Empresa = Valor(u"SELECT regexp_replace(cnpjcpf, '\\D', '', 'g') FROM emitente"_s);
        chave.TipoDocumento = u"MDFe"_s;
        chave.CodDocumento = m_k.codmdfe;
        chave.Contratante = contratante;
        QString erro;
        ASSERT_TRUE(GuardarRespostaCiot(chave, linha, {}, erro)) << erro.toStdString();
        // Stored and cancelled by the other workstation.
        Executa(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, status, numero_ciot, id_operacao,"
                u" cnpjcpf_contratante) VALUES ('MDFe', %1, 'IPEF', 'Cancelado', '432143214321', 'MDFe-%1-7', '%2')"_s
                    .arg(m_k.codmdfe)
                    .arg(contratante));
        TProvedorRoteiroCiot::s_resposta.Sucesso = true;
        TProvedorRoteiroCiot::s_resposta.Numero = u"567856785678"_s;
        m_respondedor.Responde({false, pede});
        const qsizetype antes = m_respondedor.Textos().size();
        t.btnConfirmar->click();
        const QStringList textos = m_respondedor.Textos().mid(antes);
        ASSERT_GE(textos.size(), 2) << textos.join(u"\n").toStdString();
        EXPECT_EQ(textos[0],
                  u"Falha na geração do CIOT:\r\nO CIOT nº 432143214321, que o provedor emitiu para a operação "
                  u"MDFe-%1-7 e cuja resposta esta estação guardou, já está gravado neste documento: outra estação o "
                  u"gravou e o cancelou enquanto isso; ele consta cancelado. A resposta guardada nesta estação foi "
                  u"removida. Nenhuma nova operação foi declarada; para declarar uma para o contratante %2 no lugar "
                  u"do CIOT nº 432143214321, cancelado, gere o CIOT de novo."_s.arg(m_k.codmdfe)
                      .arg(contratante));
        EXPECT_EQ(textos[1],
                  u"Outra estação gravou o CIOT nº 432143214321 do contratante %1 e o cancelou. Gerar um "
                  u"novo CIOT para o contratante %1, no lugar do CIOT nº 432143214321, cancelado?"_s.arg(contratante));
        EXPECT_EQ(m_respondedor.Alertas()[antes + 1].tipo, TTipoAlerta::TANaoSim);
        EXPECT_EQ(QDir(PastaBaseTeste() + u"/CIOT_PENDENTE"_s).entryList(QDir::Files), QStringList());
        if (!pede) {
            EXPECT_EQ(textos.size(), 2);
            EXPECT_TRUE(TProvedorRoteiroCiot::s_gerados.isEmpty());
            EXPECT_TRUE(t.isVisible());
            continue;
        }
        ASSERT_EQ(textos.size(), 3) << textos.join(u"\n").toStdString();
        ASSERT_EQ(TProvedorRoteiroCiot::s_gerados.size(), 1);
        EXPECT_EQ(TProvedorRoteiroCiot::s_gerados[0].NoLugarDoCiot, u"432143214321"_s);
        EXPECT_TRUE(
            textos[2].startsWith(u"CIOT gerado: 567856785678\r\nUma nova operação foi declarada para o "
                                 u"contratante %1 no lugar do CIOT nº 432143214321, cancelado."_s.arg(contratante)))
            << textos[2].toStdString();
        EXPECT_FALSE(t.isVisible());
    }
}

// The screen stands open on its attempt, whose operation another workstation stored as the CIOT
// the provider issued and then cancelled: every Confirmar names that CIOT and its state, declares
// nothing and asks for a new one in its place; after Não the next Confirmar asks again, and Sim
// generates it, its text naming the cancelled one. Before, Confirmar declared a new operation at
// once and the clerk read only "CIOT gerado: <número>".
TEST_F(ConfirmaGeracaoCiot, TentativaDaTelaCanceladaPorOutraEstacaoPerguntaACadaConfirmar)
{
    const QString contratante = Abre().edtCpfCnpjContratante->text();
    ASSERT_FALSE(contratante.isEmpty());
    const int tentativa =
        Valor(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status, id_operacao,"
              u" cnpjcpf_contratante) VALUES ('MDFe', %1, 'IPEF', 'EFRETE', 'Erro', 'MDFe-%1-7', '%2')"
              u" RETURNING codciot"_s.arg(m_k.codmdfe)
                  .arg(contratante))
            .toInt();
    TFConfirmaGeracaoCiot &t = Abre(0, tentativa);
    ComDistancias(t);
    ASSERT_EQ(t.CodCiotReenvio(), tentativa);
    // The other workstation, on its own connection.
    Executa(u"UPDATE ciot SET status = 'Cancelado', numero_ciot = '432143214321', data_geracao = now(),"
            u" data_cancelamento = now(), justificativa = 'Cancelado na outra estacao' WHERE codciot = %1"_s.arg(
                tentativa));
    TProvedorRoteiroCiot::s_resposta.Sucesso = true;
    TProvedorRoteiroCiot::s_resposta.Numero = u"567856785678"_s;
    const QString pergunta = u"Outra estação gravou o CIOT nº 432143214321 do contratante %1 e o cancelou. Gerar um "
                             u"novo CIOT para o contratante %1, no lugar do CIOT nº 432143214321, cancelado?"_s.arg(
                                 contratante);
    for (const bool pede : {false, false, true}) {
        const qsizetype antes = m_respondedor.Textos().size();
        m_respondedor.Responde({false, pede});
        t.btnConfirmar->click();
        const QStringList textos = m_respondedor.Textos().mid(antes);
        ASSERT_EQ(textos.size(), pede ? 3 : 2) << textos.join(u"\n").toStdString();
        EXPECT_EQ(textos[0],
                  u"Falha na geração do CIOT:\r\nOutra estação já gravou neste registro, enquanto isso, o CIOT nº "
                  u"432143214321 que o provedor emitiu para esta operação, e o cancelou: ele consta cancelado. "
                  u"Nenhuma nova operação foi declarada; para declarar uma para o contratante %1 no lugar do CIOT nº "
                  u"432143214321, cancelado, gere o CIOT de novo."_s.arg(contratante));
        EXPECT_EQ(textos[1], pergunta);
        EXPECT_EQ(m_respondedor.Alertas()[antes + 1].tipo, TTipoAlerta::TANaoSim);
        if (!pede) {
            EXPECT_TRUE(TProvedorRoteiroCiot::s_gerados.isEmpty());
            EXPECT_TRUE(t.isVisible());
            continue;
        }
        ASSERT_EQ(TProvedorRoteiroCiot::s_gerados.size(), 1);
        EXPECT_EQ(TProvedorRoteiroCiot::s_gerados[0].NoLugarDoCiot, u"432143214321"_s);
        EXPECT_TRUE(
            textos[2].startsWith(u"CIOT gerado: 567856785678\r\nUma nova operação foi declarada para o "
                                 u"contratante %1 no lugar do CIOT nº 432143214321, cancelado."_s.arg(contratante)))
            << textos[2].toStdString();
        EXPECT_FALSE(t.isVisible());
    }
    EXPECT_EQ(Valor(u"SELECT string_agg(status || ' ' || numero_ciot, ', ' ORDER BY codciot) FROM ciot"_s),
              u"Cancelado 432143214321, Gerado 567856785678"_s);
}

// While the question for a new CIOT in place of the cancelled one is open, another workstation
// generates one for the contractor and cancels it: Sim names that one and its state, declares
// nothing and asks again about it; Sim then generates the new one in its place. A cancelled CIOT the
// contractor had before the question stops nothing. Before, Sim declared a third operation and the
// clerk read only "no lugar do CIOT nº 432143214321".
TEST_F(ConfirmaGeracaoCiot, OutroCiotEncerradoComAPerguntaAbertaEPerguntadoDeNovo)
{
    const QString contratante = Abre().edtCpfCnpjContratante->text();
    ASSERT_FALSE(contratante.isEmpty());
    const QString insere = u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status, "
                           u"numero_ciot, id_operacao, cnpjcpf_contratante) VALUES ('MDFe', %1, 'IPEF', 'EFRETE', "
                           u"'%2', %3, 'MDFe-%1-%4', '%5') RETURNING codciot"_s;
    const auto linha = [&](const QString &status, const QString &numero, int n) {
        return Valor(insere.arg(m_k.codmdfe)
                         .arg(status, numero.isEmpty() ? u"NULL"_s : u"'%1'"_s.arg(numero))
                         .arg(n)
                         .arg(contratante))
            .toInt();
    };
    linha(u"Cancelado"_s, u"111122223333"_s, 3);
    const int tentativa = linha(u"Erro"_s, {}, 7);
    TFConfirmaGeracaoCiot &t = Abre(0, tentativa);
    ComDistancias(t);
    Executa(u"UPDATE ciot SET status = 'Cancelado', numero_ciot = '432143214321' WHERE codciot = %1"_s.arg(tentativa));
    TProvedorRoteiroCiot::s_resposta.Sucesso = true;
    TProvedorRoteiroCiot::s_resposta.Numero = u"567856785678"_s;
    const auto pergunta = [&](const QString &numero) {
        return u"Outra estação gravou o CIOT nº %2 do contratante %1 e o cancelou. Gerar um novo CIOT para o "
               u"contratante %1, no lugar do CIOT nº %2, cancelado?"_s.arg(contratante, numero);
    };
    // The other workstation, on its own connection, while the first question is open.
    int perguntas = 0;
    m_respondedor.AoPerguntar([&](const PerguntaAlerta &p) {
        if (p.tipo != TTipoAlerta::TANaoSim)
            return true;
        if (++perguntas == 1)
            linha(u"Cancelado"_s, u"765476547654"_s, 9);
        return perguntas <= 2;
    });
    const qsizetype antes = m_respondedor.Textos().size();
    t.btnConfirmar->click();
    m_respondedor.AoPerguntar({});
    const QStringList textos = m_respondedor.Textos().mid(antes);
    ASSERT_EQ(textos.size(), 5) << textos.join(u"\n").toStdString();
    EXPECT_EQ(textos[1], pergunta(u"432143214321"_s));
    EXPECT_EQ(textos[2],
              u"Falha na geração do CIOT:\r\nOutra estação gravou o CIOT nº 765476547654 do contratante %1 neste "
              u"documento e o cancelou enquanto a pergunta estava aberta: ele consta cancelado. Nenhuma nova operação "
              u"foi declarada; para declarar uma para o contratante %1 no lugar do CIOT nº 765476547654, cancelado, "
              u"gere o CIOT de novo."_s.arg(contratante));
    EXPECT_EQ(textos[3], pergunta(u"765476547654"_s));
    ASSERT_EQ(TProvedorRoteiroCiot::s_gerados.size(), 1);
    EXPECT_EQ(TProvedorRoteiroCiot::s_gerados[0].NoLugarDoCiot, u"765476547654"_s);
    EXPECT_TRUE(textos[4].startsWith(u"CIOT gerado: 567856785678\r\nUma nova operação foi declarada para o "
                                     u"contratante %1 no lugar do CIOT nº 765476547654, cancelado."_s.arg(contratante)))
        << textos[4].toStdString();
    EXPECT_FALSE(t.isVisible());
}

// With no question asked, "Confirmar" is about the rows as the screen was shown: a CIOT another
// workstation stored and cancelled meanwhile is named, nothing is declared, and it is asked about
// on each "Confirmar" until Sim; one cancelled before the screen opened stops nothing.
TEST_F(ConfirmaGeracaoCiot, OutroCiotEncerradoComATelaAbertaEPerguntado)
{
    const QString contratante = Abre().edtCpfCnpjContratante->text();
    ASSERT_FALSE(contratante.isEmpty());
    const auto linha = [&](const QString &numero, int n) {
        Executa(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status, numero_ciot, "
                u"id_operacao, cnpjcpf_contratante) VALUES ('MDFe', %1, 'IPEF', 'EFRETE', 'Cancelado', '%2', "
                u"'MDFe-%1-%3', '%4')"_s.arg(m_k.codmdfe)
                    .arg(numero)
                    .arg(n)
                    .arg(contratante));
    };
    linha(u"111122223333"_s, 3);
    TFConfirmaGeracaoCiot &t = Abre();
    ComDistancias(t);
    linha(u"765476547654"_s, 9);
    TProvedorRoteiroCiot::s_resposta.Sucesso = true;
    TProvedorRoteiroCiot::s_resposta.Numero = u"567856785678"_s;
    const QString pergunta = u"Outra estação gravou o CIOT nº 765476547654 do contratante %1 e o cancelou. Gerar um "
                             u"novo CIOT para o contratante %1, no lugar do CIOT nº 765476547654, cancelado?"_s.arg(
                                 contratante);
    const QString falha = u"Falha na geração do CIOT:\r\nOutra estação gravou o CIOT nº 765476547654 do contratante "
                          u"%1 neste documento e o cancelou enquanto a tela estava aberta: ele consta cancelado. "
                          u"Nenhuma nova operação foi declarada; para declarar uma para o contratante %1 no lugar do "
                          u"CIOT nº 765476547654, cancelado, gere o CIOT de novo."_s.arg(contratante);
    for (const bool sim : {false, false, true}) {
        SCOPED_TRACE(sim ? "Sim" : "Não");
        m_respondedor.AoPerguntar([sim](const PerguntaAlerta &p) { return p.tipo != TTipoAlerta::TANaoSim || sim; });
        const qsizetype antes = m_respondedor.Textos().size();
        t.btnConfirmar->click();
        m_respondedor.AoPerguntar({});
        const QStringList textos = m_respondedor.Textos().mid(antes);
        ASSERT_EQ(textos.size(), sim ? 3 : 2) << textos.join(u"\n").toStdString();
        EXPECT_EQ(textos[0], falha);
        EXPECT_EQ(textos[1], pergunta);
        if (!sim) {
            EXPECT_TRUE(TProvedorRoteiroCiot::s_gerados.isEmpty());
            EXPECT_TRUE(t.isVisible());
            continue;
        }
        ASSERT_EQ(TProvedorRoteiroCiot::s_gerados.size(), 1);
        EXPECT_EQ(TProvedorRoteiroCiot::s_gerados[0].NoLugarDoCiot, u"765476547654"_s);
        EXPECT_TRUE(textos.last().startsWith(u"CIOT gerado: 567856785678"_s)) << textos.last().toStdString();
    }
}

// A confirmation opened before another workstation generated for the same contractor: its
// "Confirmar" tells of that CIOT and declares nothing.
TEST_F(ConfirmaGeracaoCiot, ContratanteComCiotNaoGeraOutro)
{
    TFConfirmaGeracaoCiot &t = Abre();
    ComDistancias(t);
    const QString documento = t.edtCpfCnpjContratante->text();
    ASSERT_FALSE(documento.isEmpty());
    Executa(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, status, numero_ciot, id_operacao,"
            u" cnpjcpf_contratante) VALUES ('MDFe', %1, 'IPEF', 'Retificado', '123412341234', 'MDFe-%1-1', '%2')"_s
                .arg(m_k.codmdfe)
                .arg(documento));
    m_respondedor.Responde({});
    t.btnConfirmar->click();
    EXPECT_TRUE(TProvedorRoteiroCiot::s_gerados.isEmpty());
    EXPECT_EQ(m_respondedor.Textos().last(),
              u"Falha na geração do CIOT:\r\nO contratante %1 já tem o CIOT 123412341234 (Retificado) neste MDF-e; "
              u"nenhuma nova operação foi declarada.\r\nPara gerar outro, cancele ou encerre o existente.\r\n\r\n"
              u"Feche esta tela e consulte o CIOT na lista do MDF-e."_s.arg(documento));
    EXPECT_TRUE(t.isVisible());
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"1"_s);
}

// Before, "1500.50" typed in a value was read as 150050, "0.500" and ".500" as 500, "-0.250" as
// -250 and "1.234.5" as 0.
TEST(NumeroCiot, LidoComoDigitado)
{
    const struct
    {
        QString texto;
        int casas;
        bool ok;
        double valor;
    } casos[] = {
        {u"1.250,500"_s, 3, true, 1250.5},
        {u"3.000,00"_s, 2, true, 3000},
        {u"1500,5"_s, 2, true, 1500.5},
        {u"1500.50"_s, 2, true, 1500.5},
        {u"1500.5"_s, 2, true, 1500.5},
        {u"1.500"_s, 2, true, 1500},
        {u"1.234"_s, 3, true, 1234},
        {u"1.234.567"_s, 2, true, 1234567},
        {u"1,500.25"_s, 2, true, 1500.25},
        {u" -12,5 "_s, 2, true, -12.5},
        {u""_s, 2, true, 0},
        {u"0.500"_s, 3, true, 0.5},
        {u"0.500"_s, 2, true, 0.5},
        {u".500"_s, 3, true, 0.5},
        {u"-0.250"_s, 3, true, -0.25},
        {u"1500."_s, 2, true, 1500},
        {u",5"_s, 2, true, 0.5},
        // Grouping and a decimal point mixed, or a mistyped group: which was meant cannot be told.
        {u"1.234.5"_s, 3, false, 0},
        {u"1.23,5"_s, 2, false, 0},
        {u"1..234"_s, 2, false, 0},
        {u"1,234,5.0"_s, 2, false, 0},
        {u"1.500,5.0"_s, 2, false, 0},
        {u"abc"_s, 2, false, 0},
        {u"-"_s, 2, false, 0},
        {u","_s, 2, false, 0},
        {u"1-2"_s, 2, false, 0},
        // Decimals past the field's are not rounded away.
        {u"1500.567"_s, 2, false, 0},
        {u"0.1234"_s, 3, false, 0},
        {u"12,3456"_s, 3, false, 0},
    };
    for (const auto &c : casos) {
        double valor = -1;
        QString motivo;
        EXPECT_EQ(LeNumeroCiot(c.texto, c.casas, valor, &motivo), c.ok) << c.texto.toStdString();
        EXPECT_DOUBLE_EQ(valor, c.valor) << c.texto.toStdString();
        EXPECT_EQ(motivo.isEmpty(), c.ok) << c.texto.toStdString();
    }
}

// Numbers as a clerk types them: what the screen shows on leaving the edit, and what
// "Confirmar" takes or names in its refusal (instead of the value being zero or missing).
TEST_F(ConfirmaGeracaoCiot, NumerosDigitadosLidosOuRecusados)
{
    TFConfirmaGeracaoCiot &t = Abre();
    const QString invalido = u"não é um número válido (use vírgula para os decimais, ex.: 1.234,56)."_s;
    const struct
    {
        const char *nome;
        QLineEdit *edit;
        double TCiotDadosViagem::*campo;
        QString digitado;
        QString mostrado;
        double valor;     // taken by "Confirmar" when no refusal is expected
        QString recusa;   // the line of the refusal, empty when the value is taken
        QString semLinha; // a line the refusal leaves out
    } casos[] = {
        {"frete_zero_ponto", t.edtValorFrete, &TCiotDadosViagem::ValorFrete, u"0.500"_s, u"0,50"_s, 0.5, {}, {}},
        {"peso_ponto_inicial", t.edtPesoCargaKg, &TCiotDadosViagem::PesoCargaKg, u".500"_s, u"0,500"_s, 0.5, {}, {}},
        {"peso_milhar", t.edtPesoCargaKg, &TCiotDadosViagem::PesoCargaKg, u"1.234"_s, u"1.234,000"_s, 1234, {}, {}},
        {"frete_milhoes",
         t.edtValorFrete,
         &TCiotDadosViagem::ValorFrete,
         u"1.234.567"_s,
         u"1.234.567,00"_s,
         1234567,
         {},
         {}},
        {"frete_no_limite",
         t.edtValorFrete,
         &TCiotDadosViagem::ValorFrete,
         u"99999999,99"_s,
         u"99.999.999,99"_s,
         99999999.99,
         {},
         {}},
        {"adiantamento_negativo",
         t.edtValorAdiantamento,
         &TCiotDadosViagem::ValorAdiantamento,
         u"-0.250"_s,
         u"-0,25"_s,
         0,
         u"Adiantam. (R$) não pode ser negativo."_s,
         {}},
        {"pedagio_negativo",
         t.edtValorPedagio,
         &TCiotDadosViagem::ValorPedagio,
         u"-5,00"_s,
         u"-5,00"_s,
         0,
         u"Pedágio (R$) não pode ser negativo."_s,
         {}},
        {"peso_misturado", t.edtPesoCargaKg, &TCiotDadosViagem::PesoCargaKg, u"1.234.5"_s, u"1.234.5"_s, 0,
         u"Peso (kg): \"1.234.5\" "_s + invalido, u"Peso da carga deve ser maior que zero."_s},
        {"frete_vinte_digitos", t.edtValorFrete, &TCiotDadosViagem::ValorFrete, u"12345678901234567890"_s,
         u"12345678901234567890"_s, 0, u"Frete (R$) acima do máximo aceito (99.999.999,99)."_s,
         u"Valor do frete deve ser maior que zero."_s},
        {"peso_acima",
         t.edtPesoCargaKg,
         &TCiotDadosViagem::PesoCargaKg,
         u"100.000"_s,
         u"100.000"_s,
         0,
         u"Peso (kg) acima do máximo aceito (99.999,99)."_s,
         {}},
        {"pedagio_tres_casas",
         t.edtValorPedagio,
         &TCiotDadosViagem::ValorPedagio,
         u"1500.567"_s,
         u"1500.567"_s,
         0,
         u"Pedágio (R$): \"1500.567\" tem mais de 2 casas decimais."_s,
         {}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        for (QLineEdit *e : {t.edtPesoCargaKg, t.edtValorFrete, t.edtValorAdiantamento, t.edtValorPedagio})
            e->setText(e == t.edtPesoCargaKg ? u"1.000,000"_s : e == t.edtValorFrete ? u"3.000,00"_s : QString());
        c.edit->setFocus();
        c.edit->clear();
        QTest::keyClicks(c.edit, c.digitado);
        QTest::keyClick(c.edit, Qt::Key_Return);
        EXPECT_EQ(c.edit->text(), c.mostrado);
        const qsizetype avisos = m_respondedor.Textos().size();
        t.btnConfirmar->click();
        EXPECT_TRUE(t.isVisible());
        const QString aviso = m_respondedor.Textos().size() > avisos ? m_respondedor.Textos().last() : QString();
        if (c.recusa.isEmpty()) {
            EXPECT_DOUBLE_EQ(t.Dados().*c.campo, c.valor);
            EXPECT_FALSE(aviso.contains(c.edit == t.edtPesoCargaKg ? u"Peso"_s : u"R$"_s)) << aviso.toStdString();
        } else {
            EXPECT_TRUE(aviso.contains(u"\r\n- "_s + c.recusa)) << aviso.toStdString();
            EXPECT_DOUBLE_EQ(t.Dados().*c.campo, 0);
        }
        if (!c.semLinha.isEmpty()) {
            EXPECT_FALSE(aviso.contains(c.semLinha)) << aviso.toStdString();
        }
    }
}

TEST_F(ConfirmaGeracaoCiot, NumerosComSuasCasasAoSair)
{
    TFConfirmaGeracaoCiot &t = Abre();
    const struct
    {
        QLineEdit *edit;
        QString digitado;
        QString mostrado;
    } casos[] = {
        {t.edtValorFrete, u"1500,567"_s, u"1.500,56"_s}, // a third decimal is not taken
        {t.edtValorAdiantamento, u"250.5"_s, u"250,50"_s},
        {t.edtValorPedagio, QString(), QString()},
        {t.edtPesoCargaKg, u"12,5"_s, u"12,500"_s},
    };
    for (const auto &c : casos) {
        c.edit->setFocus();
        c.edit->clear();
        QTest::keyClicks(c.edit, c.digitado);
        QTest::keyClick(c.edit, Qt::Key_Return);
        EXPECT_EQ(c.edit->text(), c.mostrado) << c.edit->objectName().toStdString();
    }
    t.btnConfirmar->click();
    EXPECT_DOUBLE_EQ(t.Dados().ValorFrete, 1500.56);
    EXPECT_DOUBLE_EQ(t.Dados().ValorAdiantamento, 250.5);
    EXPECT_DOUBLE_EQ(t.Dados().ValorPedagio, 0);
    EXPECT_DOUBLE_EQ(t.Dados().PesoCargaKg, 12.5);
    EXPECT_TRUE(t.isVisible());
}
} // namespace

// "Confirmar" while another workstation works on the manifest: the wait shows at once in front
// of the modal screen, names the manifest and what it waits to do, and "Desistir" ends it with
// nothing sent; the message and the panel give the same advice.
TEST_F(ConfirmaGeracaoCiot, EsperaPorOutraEstacaoNaFrenteEDesistivel)
{
    TFConfirmaGeracaoCiot &t = Abre();
    t.hide();
    t.setWindowModality(Qt::ApplicationModal);
    t.show();
    t.activateWindow();
    ComDistancias(t);
    const std::unique_ptr<Connection> outra = TDM1::GetConn()->Clone();
    outra->Connect();
    TravaSessao trava(*outra, TqxMDFe::kClasseTravaMDFe, m_k.codmdfe);
    ASSERT_TRUE(trava.Tentar());
    const int espera = TFConfirmaGeracaoCiot::EsperaTravaMs;
    TFConfirmaGeracaoCiot::EsperaTravaMs = 20000;
    const TEsperaNaFrente vista = DesisteDaEspera([&] { t.btnConfirmar->click(); });
    TFConfirmaGeracaoCiot::EsperaTravaMs = espera;

    EXPECT_TRUE(vista.naFrente) << vista.frente.toStdString();
    EXPECT_EQ(vista.texto,
              u"O MDF-e nº 1 está em uso em outra estação (transmissão, consulta, evento ou CIOT). "
              u"Aguardando para gerar o CIOT..."_s);
    EXPECT_LT(vista.ms, 10000);
    // One piece of advice: the give-up message's own.
    EXPECT_EQ(m_respondedor.Textos().last(), u"Falha na geração do CIOT:\r\n"_s + TqxMDFe::TextoDesistencia());
    EXPECT_TRUE(TqxMDFe::TextoDesistencia().endsWith(u"Tente de novo quando ela terminar."_s));
    const QString painel = t.memValidacao->toPlainText();
    EXPECT_TRUE(painel.startsWith(u"Falha na geração do CIOT:\n"_s + TqxMDFe::TextoDesistencia()))
        << painel.toStdString();
    EXPECT_EQ(painel.count(u"de novo"_s, Qt::CaseInsensitive), 1) << painel.toStdString();
    EXPECT_FALSE(painel.contains(u"Corrija os dados"_s));
    EXPECT_TRUE(TProvedorRoteiroCiot::s_gerados.isEmpty());
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"0"_s);
    EXPECT_EQ(JanelaCarregando(), nullptr);
    EXPECT_TRUE(t.isVisible());
}
