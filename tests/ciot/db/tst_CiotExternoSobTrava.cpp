#include "CiotRotasOperacao.h"

#include "screens/uInformarCiotExterno.h"
#include "service/cFuncoesModuloCIOT.h"
#include "service/qxCiotOperacaoUnica.h"

#include "db/TravaSessao.h"
#include "motor/qxMDFe.h"

#include <QLineEdit>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString kNumeroExterno = u"123456789012"_s;

// A CIOT made elsewhere, recorded on the external-CIOT screen, and a generation for the same
// contractor, on two workstations: whichever comes second is told of the other's CIOT.
class CiotExternoSobTrava : public BancoCiotRotasOperacao
{
protected:
    // The screen for the manifest with its contractor suggested and the number typed.
    void Preenche(TFInformarCiotExterno &tela)
    {
        tela.SetDocumento(u"MDFe"_s, m_mdfe.codmdfe);
        tela.SetContratanteSugerido(u"33444555000166"_s, u"Alfa Cargas"_s);
        tela.show();
        tela.edtNumero->setText(kNumeroExterno);
    }
    // "Confirmar"; the texts shown.
    QStringList Confirma(TFInformarCiotExterno &tela)
    {
        const qsizetype antes = m_respondedor.Textos().size();
        tela.btnConfirmarClick();
        return m_respondedor.Textos().mid(antes);
    }
};

// The pre-check lets the contractor through; then another workstation records an external CIOT
// for it. The generation's check under the manifest's lock finds it: nothing is sent.
TEST_F(CiotExternoSobTrava, ExternoDeOutraEstacaoDepoisDaPreVerificacao)
{
    ConfiguraRotaOperacao(TRotaOperacao::EFrete);
    const TCiotValidacaoGeracao v = ValidarGeracaoCiot(m_mdfe.codmdfe);
    ASSERT_TRUE(v.PodeGerar) << v.MotivoBloqueio.toStdString();

    QProcess filho;
    QProcessEnvironment mais;
    mais.insert(u"PANDRIVEL_CIOT_UNICA_NUMERO"_s, kNumeroExterno);
    IniciaProcessoFilho(filho, u"CiotExternoFilho.Registra"_s, mais);
    ASSERT_TRUE(filho.waitForFinished(60000));
    const QString saida = QString::fromUtf8(filho.readAll());
    ASSERT_TRUE(saida.contains(u"EXTERNO 1 CIOT externo registrado com sucesso.\n"_s)) << saida.toStdString();

    TqxCiot ciot(0);
    TCiotResultado r;
    EXPECT_FALSE(ciot.Gerar(DadosOperacao(), r));
    EXPECT_EQ(r.Mensagem,
              u"O contratante 33444555000166 já tem o CIOT %1 (Gerado, registrado como externo) neste "
              u"MDF-e; nenhuma nova operação foi declarada.\r\nPara gerar outro, cancele ou encerre o "
              u"existente."_s.arg(kNumeroExterno));
    EXPECT_TRUE(m_efrete.Requisicoes().isEmpty());
    EXPECT_EQ(
        Valor(u"SELECT string_agg(rota_usada || '|' || numero_ciot || '|' || cnpjcpf_contratante, ',') FROM ciot"_s),
        u"Externo|%1|33444555000166"_s.arg(kNumeroExterno));
}

// Another workstation generates for the contractor and holds the manifest while its bridge runs;
// the screen waits for it, then finds the CIOT it generated and records nothing.
TEST_F(CiotExternoSobTrava, TelaEsperaAGeracaoDeOutraEstacao)
{
    ConfiguraRotaOperacao(TRotaOperacao::Agencia);
    const QString pasta = PastaGeradorCiot();
    QProcess filho;
    IniciaEstacaoFilha(filho, pasta);
    ASSERT_TRUE(QFile::exists(pasta + u"/na_ponte"_s)) << filho.readAll().toStdString();
    const auto segue = [&pasta] {
        QFile f(pasta + u"/segue"_s);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    };

    TFInformarCiotExterno tela;
    Preenche(tela);
    const int espera = TmCIOT::EsperaTravaMs;
    TmCIOT::EsperaTravaMs = 60000;
    QTimer::singleShot(300, segue);
    const QStringList ditos = Confirma(tela);
    TmCIOT::EsperaTravaMs = espera;
    segue();
    ASSERT_TRUE(filho.waitForFinished(60000));
    const QString saida = QString::fromUtf8(filho.readAll());
    EXPECT_TRUE(saida.contains(u"RESULTADO 1 "_s)) << saida.toStdString();

    const QString numero = Valor(u"SELECT string_agg(numero_ciot, ',') FROM ciot"_s);
    EXPECT_EQ(ditos,
              QStringList{u"O contratante 33444555000166 já tem o CIOT %1 (Gerado) neste MDF-e; o CIOT %2 não "
                          u"foi registrado.\r\nPara registrar outro, cancele ou encerre o existente."_s.arg(
                              numero, kNumeroExterno)});
    EXPECT_NE(tela.result(), QDialog::Accepted);
    EXPECT_EQ(tela.focusWidget(), tela.edtCnpjCpf);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot WHERE rota_usada = 'Externo'"_s), u"0"_s);
    EXPECT_EQ(m_agencia.Operacoes().size(), 1);
}

// Another workstation keeps the manifest past the wait: nothing is recorded, and the screen
// says why and stays open; once it is free, the CIOT is recorded.
TEST_F(CiotExternoSobTrava, ManifestoOcupadoNadaRegistrado)
{
    TravaSessao outra(*TDM1::GetConn(), TqxMDFe::kClasseTravaMDFe, m_mdfe.codmdfe);
    ASSERT_TRUE(outra.Tentar());
    TFInformarCiotExterno tela;
    Preenche(tela);
    const int espera = TmCIOT::EsperaTravaMs;
    TmCIOT::EsperaTravaMs = 200;
    EXPECT_EQ(Confirma(tela),
              QStringList{u"Outra estação está trabalhando neste MDF-e (gerando ou conferindo um CIOT, "
                          u"ou transmitindo o MDF-e). O CIOT %1 não foi registrado; tente de novo quando "
                          u"ela terminar."_s.arg(kNumeroExterno)});
    TmCIOT::EsperaTravaMs = espera;
    EXPECT_NE(tela.result(), QDialog::Accepted);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"0"_s);
    outra.Liberar();
    EXPECT_EQ(Confirma(tela), QStringList{u"CIOT externo registrado com sucesso."_s});
    EXPECT_EQ(tela.result(), QDialog::Accepted);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"1"_s);
}

// The second workstation of CiotExternoSobTrava.ExternoDeOutraEstacaoDepoisDaPreVerificacao: the
// clerk records the external CIOT for the manifest's suggested contractor. Nothing in a normal
// run.
TEST(CiotExternoFilho, Registra)
{
    if (qEnvironmentVariable(kModoEstacaoFilhaCiot).isEmpty())
        GTEST_SKIP() << "só roda como processo filho";
    TDM1 dm1;
    TDMConexao dm;
    ASSERT_TRUE(ConectaEstacaoFilha(dm));
    RespondedorTeste respondedor;
    TFInformarCiotExterno tela;
    tela.SetDocumento(u"MDFe"_s, VariavelEstacaoFilha("CODMDFE").toInt());
    tela.SetContratanteSugerido(u"33444555000166"_s, u"Alfa Cargas"_s);
    tela.show();
    tela.edtNumero->setText(VariavelEstacaoFilha("NUMERO"));
    tela.btnConfirmarClick();
    std::printf("EXTERNO %d %s\n", tela.result() == QDialog::Accepted ? 1 : 0,
                respondedor.Textos().join(u" / "_s).toUtf8().constData());
    std::fflush(stdout);
}

} // namespace
