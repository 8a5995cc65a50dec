#include "CiotRotasOperacao.h"

#include "screens/uInformarCiotExterno.h"
#include "service/cFuncoesModuloCIOT.h"
#include "service/qxCiotOperacaoUnica.h"

#include "Controller.MdfeXml.h"
#include "db/TravaSessao.h"
#include "motor/qxMDFe.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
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
    // The server's refusal, empty when the statement ran.
    QString Tenta(const QString &sql)
    {
        QSqlQuery q(Db());
        return q.exec(sql) ? QString() : q.lastError().databaseText();
    }
    // A CIOT recorded as external, in force, for the contractor, written straight to the table.
    QString InsereExterno(const QString &contratante, const QString &numero = kNumeroExterno)
    {
        return Tenta(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, status, numero_ciot,"
                     u" cnpjcpf_responsavel, cnpjcpf_contratante) VALUES ('MDFe', %1, 'Externo', 'Gerado', '%2', '%3',"
                     u" '%3')"_s.arg(m_mdfe.codmdfe)
                         .arg(numero, contratante));
    }
    static QString Recusa(const QString &contratante)
    {
        return u"já tem uma operação de CIOT em vigor ou pendente para o contratante %1; uma segunda não é "
               u"registrada."_s.arg(contratante);
    }
    // The declaration's answer of the route is lost once.
    void PerderDeclaracao(TRotaOperacao rota)
    {
        if (rota == TRotaOperacao::Agencia)
            m_agencia.PerderResposta("DeclaracaoOperacaoTransporte");
        else
            m_efrete.PerderResposta("AdicionarOperacaoTransporte");
    }
    // Another workstation (a child process) records the external CIOT kNumeroExterno for contractor
    // A; what it printed.
    QString RegistraExternoNoutraEstacao()
    {
        QProcess filho;
        QProcessEnvironment mais;
        mais.insert(u"PANDRIVEL_CIOT_UNICA_NUMERO"_s, kNumeroExterno);
        IniciaProcessoFilho(filho, u"CiotExternoFilho.Registra"_s, mais);
        EXPECT_TRUE(EsperaProcesso(filho, 60000));
        return QString::fromUtf8(filho.readAll());
    }
    // What the route's peer received, and the operations it holds.
    qsizetype RecebidasNoPar(TRotaOperacao rota) const
    {
        return rota == TRotaOperacao::Agencia ? m_agencia.Requisicoes().size() : m_efrete.Requisicoes().size();
    }
    qsizetype OperacoesNoPar(TRotaOperacao rota) const
    {
        return rota == TRotaOperacao::Agencia ? m_agencia.Operacoes().size() : m_efrete.Operacoes().size();
    }
};

std::string NomeRota(const ::testing::TestParamInfo<TRotaOperacao> &info)
{
    return NomeRotaOperacao(info.param);
}

class CiotExternoTentativa : public CiotExternoSobTrava, public ::testing::WithParamInterface<TRotaOperacao>
{ };

// Contractor A's declaration reached the peer and its answer was lost: A's row is an attempt that
// may have been declared. Another workstation's clerk records an external CIOT for A: refused,
// naming the attempt; the database refuses the pair too. A's generation then settles the attempt:
// the peer holds one operation for A.
TEST_P(CiotExternoTentativa, ExternoRecusadoEnquantoATentativaVive)
{
    const TRotaOperacao rota = GetParam();
    ConfiguraRotaOperacao(rota);
    PerderDeclaracao(rota);
    int tentativa = 0;
    {
        TqxCiot ciot(0);
        TCiotResultado r;
        EXPECT_FALSE(ciot.Gerar(DadosOperacao(), r));
        tentativa = ciot.UltimoCodCiot();
    }
    ASSERT_GT(tentativa, 0);
    const QString id = Valor(u"SELECT id_operacao FROM ciot WHERE codciot = %1 AND status = 'Erro'"_s.arg(tentativa));
    ASSERT_NE(id, u"NULL"_s);
    ASSERT_EQ(OperacoesNoPar(rota), 1);
    const TCiotValidacaoGeracao v = ValidarGeracaoCiot(m_mdfe.codmdfe);
    ASSERT_TRUE(v.PodeGerar) << v.MotivoBloqueio.toStdString();

    const QString saida = RegistraExternoNoutraEstacao();
    EXPECT_TRUE(saida.contains(
        u"EXTERNO 0 O contratante 33444555000166 tem a tentativa de CIOT do registro %1 (operação %2) que pode ter "
        u"chegado ao provedor; o CIOT %3 não foi registrado.\r\nUse Consultar na lista de CIOTs para saber se o "
        u"provedor recebeu a operação; se recebeu, cancele-a ou registre o CIOT dela.\n"_s.arg(tentativa)
            .arg(id, kNumeroExterno)))
        << saida.toStdString();
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot WHERE rota_usada = 'Externo'"_s), u"0"_s);
    EXPECT_TRUE(InsereExterno(u"33444555000166"_s).contains(Recusa(u"33444555000166"_s)));

    TqxCiot ciot(0);
    TCiotResultado r;
    ASSERT_TRUE(ciot.Gerar(DadosOperacao(), r)) << r.Mensagem.toStdString();
    EXPECT_EQ(ciot.UltimoCodCiot(), tentativa);
    EXPECT_EQ(Valor(u"SELECT string_agg(codciot || '|' || status || '|' || numero_ciot, ',') FROM ciot"_s),
              u"%1|Gerado|%2"_s.arg(tentativa).arg(r.Numero));
    EXPECT_EQ(OperacoesNoPar(rota), 1);
}

INSTANTIATE_TEST_SUITE_P(Rotas, CiotExternoTentativa,
                         ::testing::Values(TRotaOperacao::EFrete, TRotaOperacao::Agencia), NomeRota);

// The database counts a CIOT recorded as external as it counts the program's: beside one for the
// contractor, no live row of the program is written, and the other way round; an external record
// that names no contractor stands for nobody.
TEST_F(CiotExternoSobTrava, BancoContaOExternoComoOperacao)
{
    EXPECT_EQ(InsereExterno(kSegundoContratante), QString());
    const QString viva = u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status, id_operacao,"
                         u" cnpjcpf_contratante) VALUES ('MDFe', %1, 'IPEF', 'EFRETE', '%2', 'MDFe-%1-%3', '%4')"_s;
    for (const QString &status : {u"Pendente"_s, u"Gerado"_s})
        EXPECT_TRUE(Tenta(viva.arg(m_mdfe.codmdfe).arg(status, status, kSegundoContratante))
                        .contains(Recusa(kSegundoContratante)))
            << status.toStdString();
    EXPECT_TRUE(InsereExterno(kSegundoContratante, u"223456789012"_s).contains(Recusa(kSegundoContratante)));
    EXPECT_EQ(Tenta(viva.arg(m_mdfe.codmdfe).arg(u"Pendente"_s, u"a"_s, u"33444555000166"_s)), QString());
    EXPECT_TRUE(InsereExterno(u"33444555000166"_s).contains(Recusa(u"33444555000166"_s)));
    for (const QString &numero : {u"323456789012"_s, u"423456789012"_s})
        EXPECT_EQ(InsereExterno(QString(), numero), QString()) << numero.toStdString();
    // Once it is cancelled, the contractor may get another.
    Executa(u"UPDATE ciot SET status = 'Cancelado' WHERE rota_usada = 'Externo' AND cnpjcpf_contratante = '%1'"_s.arg(
        kSegundoContratante));
    EXPECT_EQ(Tenta(viva.arg(m_mdfe.codmdfe).arg(u"Pendente"_s, u"b"_s, kSegundoContratante)), QString());
}

enum class TViaManifestoFechado { Geracao, Externo };

struct TCasoManifestoFechado
{
    TRotaOperacao rota;
    TViaManifestoFechado via;
    const char *status; // what the other workstation writes
};

class CiotManifestoFechadoSobTrava : public CiotExternoSobTrava,
                                     public ::testing::WithParamInterface<TCasoManifestoFechado>
{ };

// The pre-check lets the contractor through; another workstation, holding the manifest, cancels
// or closes it. The generation (or the external CIOT's recording) waits for the manifest, then
// refuses with the pre-check's words: nothing reaches the peer and no row is written.
TEST_P(CiotManifestoFechadoSobTrava, NadaDeclaradoNemRegistrado)
{
    const TCasoManifestoFechado &c = GetParam();
    ConfiguraRotaOperacao(c.rota);
    const TCiotValidacaoGeracao v = ValidarGeracaoCiot(m_mdfe.codmdfe);
    ASSERT_TRUE(v.PodeGerar) << v.MotivoBloqueio.toStdString();

    const QString pasta = QDir(PastaBaseTeste()).filePath(u"fecha_manifesto"_s);
    ASSERT_TRUE(QDir().mkpath(pasta));
    QProcess filho;
    QProcessEnvironment mais;
    mais.insert(u"PANDRIVEL_CIOT_UNICA_STATUS"_s, QString::fromUtf8(c.status));
    mais.insert(u"PANDRIVEL_CIOT_UNICA_PASTA"_s, pasta);
    IniciaProcessoFilho(filho, u"CiotExternoFilho.FechaManifesto"_s, mais);
    EsperaProcesso(filho, 60000, [&] { return QFile::exists(pasta + u"/travado"_s); });
    ASSERT_TRUE(QFile::exists(pasta + u"/travado"_s)) << filho.readAll().toStdString();
    const auto segue = [&pasta] {
        QFile f(pasta + u"/segue"_s);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    };
    QTimer::singleShot(300, segue);

    const QString motivo = u"MDF-e está %1 - não se pode gerar CIOT."_s.arg(QString::fromUtf8(c.status).toUpper());
    if (c.via == TViaManifestoFechado::Geracao) {
        TqxCiot ciot(0);
        ciot.EsperaTravaMs = 60000;
        ciot.AoAguardarTrava = [] { QCoreApplication::processEvents(); };
        TCiotResultado r;
        EXPECT_FALSE(ciot.Gerar(DadosOperacao(), r));
        EXPECT_EQ(r.Mensagem, motivo);
    } else {
        TFInformarCiotExterno tela;
        Preenche(tela);
        const int espera = TmCIOT::EsperaTravaMs;
        TmCIOT::EsperaTravaMs = 60000;
        EXPECT_EQ(Confirma(tela), QStringList{motivo});
        TmCIOT::EsperaTravaMs = espera;
        EXPECT_NE(tela.result(), QDialog::Accepted);
    }
    segue();
    ASSERT_TRUE(EsperaProcesso(filho, 60000));
    const QString saida = QString::fromUtf8(filho.readAll());
    EXPECT_TRUE(saida.contains(u"FECHADO %1\n"_s.arg(QString::fromUtf8(c.status)))) << saida.toStdString();
    EXPECT_EQ(RecebidasNoPar(c.rota), 0);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"0"_s);
    EXPECT_EQ(ValidarGeracaoCiot(m_mdfe.codmdfe).MotivoBloqueio, motivo);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CiotManifestoFechadoSobTrava,
    ::testing::Values(TCasoManifestoFechado{TRotaOperacao::EFrete, TViaManifestoFechado::Geracao, "Cancelado"},
                      TCasoManifestoFechado{TRotaOperacao::Agencia, TViaManifestoFechado::Geracao, "Cancelado"},
                      TCasoManifestoFechado{TRotaOperacao::Agencia, TViaManifestoFechado::Geracao, "Encerrado"},
                      TCasoManifestoFechado{TRotaOperacao::EFrete, TViaManifestoFechado::Externo, "Cancelado"},
                      TCasoManifestoFechado{TRotaOperacao::Agencia, TViaManifestoFechado::Externo, "Encerrado"}),
    [](const auto &info) {
        return std::string(NomeRotaOperacao(info.param.rota))
            + (info.param.via == TViaManifestoFechado::Geracao ? "_geracao_" : "_externo_") + info.param.status;
    });

// An external CIOT that names no contractor, on a cancelled or closed manifest: refused with the
// pre-check's words, nothing recorded.
TEST_F(CiotExternoSobTrava, SemContratanteNoManifestoFechadoNadaRegistrado)
{
    for (const QString &status : {u"Cancelado"_s, u"Encerrado"_s}) {
        SCOPED_TRACE(status.toStdString());
        Executa(u"UPDATE xmlmdfe SET status = '%1' WHERE codmdfe = %2"_s.arg(status).arg(m_mdfe.codmdfe));
        TFInformarCiotExterno tela;
        Preenche(tela);
        tela.edtCnpjCpf->clear();
        EXPECT_EQ(Confirma(tela), QStringList{u"MDF-e está %1 - não se pode gerar CIOT."_s.arg(status.toUpper())});
        EXPECT_NE(tela.result(), QDialog::Accepted);
        EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"0"_s);
    }
}

// The pre-check lets the contractor through; then another workstation records an external CIOT
// for it. The generation's check under the manifest's lock finds it: nothing is sent.
TEST_F(CiotExternoSobTrava, ExternoDeOutraEstacaoDepoisDaPreVerificacao)
{
    ConfiguraRotaOperacao(TRotaOperacao::EFrete);
    const TCiotValidacaoGeracao v = ValidarGeracaoCiot(m_mdfe.codmdfe);
    ASSERT_TRUE(v.PodeGerar) << v.MotivoBloqueio.toStdString();

    const QString saida = RegistraExternoNoutraEstacao();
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
    ASSERT_TRUE(EsperaProcesso(filho, 60000));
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

// The second workstation of CiotManifestoFechadoSobTrava: it takes the manifest, says so
// (travado in the folder it was given), waits for the word (segue there), writes the manifest's
// new state (cancelled or closed) as the engine stores it and lets the manifest go. Nothing in a
// normal run.
TEST(CiotExternoFilho, FechaManifesto)
{
    if (qEnvironmentVariable(kModoEstacaoFilhaCiot).isEmpty())
        GTEST_SKIP() << "só roda como processo filho";
    TDM1 dm1;
    TDMConexao dm;
    ASSERT_TRUE(ConectaEstacaoFilha(dm));
    const int codmdfe = VariavelEstacaoFilha("CODMDFE").toInt();
    const QString pasta = VariavelEstacaoFilha("PASTA");
    TravaSessao trava(*TDM1::GetConn(), TqxMDFe::kClasseTravaMDFe, codmdfe);
    ASSERT_TRUE(trava.Tentar());
    {
        QFile f(pasta + u"/travado"_s);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    for (int i = 0; i < 600 && !QFile::exists(pasta + u"/segue"_s); ++i)
        QThread::msleep(50);
    std::unique_ptr<TMdfeXml> xml = ControllerMdfeXml::Obter(codmdfe);
    ASSERT_TRUE(xml && xml->Codxmlmdfe > 0);
    xml->Status = VariavelEstacaoFilha("STATUS");
    ControllerMdfeXml::Gravar(*xml);
    trava.Liberar();
    std::printf("FECHADO %s\n", xml->Status.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace
