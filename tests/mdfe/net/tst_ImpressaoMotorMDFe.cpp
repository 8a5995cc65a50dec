#include "MotorMDFeFixture.h"

#include "DTO.MdfeXml.h"
#include "Exception.h"
#include "motor/qxMDFe.h"
#include "report/SaidaRelatorio.h"
#include "servicos/ROZaZEDo.Manifestos.h"
#include "servicos/ROZaZEDoWebServices.h"
#include "ssl/RepositorioCertificados.h"
#include "util/FusoHorario.h"

#include "DAMDFeGravador.h"
#include "ManifestoRodoviarioBanco.h"
#include "MotorSefazFalsa.h"
#include "PkiTeste.h"
#include "SefazMDFeFalsa.h"
#include "ServidorSmtpFalso.h"
#include "TestSupport.h"
#include "ValidacaoXsd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Printing, mail and closure files of a manifest the engine authorised at the fake authority.
class ImpressaoMotorMDFe : public MotorMDFeTeste
{
protected:
    void SetUp() override
    {
        MotorMDFeTeste::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        LimpaSaidasGuardadas();
        DefinePastaSaidaRelatorio(PastaBaseTeste() + u"/saidas"_s);
        QString msg;
        ASSERT_TRUE(Motor()->Transmitir(k.codmdfe, msg)) << msg.toStdString();
        chave = Valor(u"SELECT idmdfe FROM xmlmdfe WHERE codmdfe = %1"_s.arg(k.codmdfe));
        impressao.Chamadas.clear();
    }
    void TearDown() override
    {
        DefinePastaSaidaRelatorio({});
        LimpaSaidasGuardadas();
        MotorMDFeTeste::TearDown();
    }

    // With the recording print, unless the engine's own is asked for.
    std::unique_ptr<TqxMDFe> Motor(bool impressaoPropria = false)
    {
        auto m = std::make_unique<TqxMDFe>(0, false);
        ApontaMotorParaSefazFalsa(*m, lista);
        if (!impressaoPropria)
            m->Componente().SetDAMDFE(&impressao);
        return m;
    }
    QString ArquivoMdfe() const { return MotorMDFeTeste::ArquivoMdfe(chave); }
    QString ArquivoEncerramento() const { return PastaMdfe() + u"110112"_s + chave + u"01-procEventoMDFe.xml"_s; }
    void Encerra()
    {
        QString msg;
        ASSERT_TRUE(Motor()->Encerrar(k.codmdfe, QDateTime(QDate(2024, 3, 6), QTime(9, 0)), msg)) << msg.toStdString();
        ASSERT_TRUE(QFile::exists(ArquivoEncerramento()));
    }

    QString chave;
};

TEST_F(ImpressaoMotorMDFe, ImprimirMarcaPeloStatus)
{
    struct Caso
    {
        QString status;
        bool encerrado;
        bool cancelada;
    };
    for (const Caso &c : {Caso{u"Autorizado"_s, false, false}, Caso{u"  encerrado "_s, true, false},
                          Caso{u"CANCELADO"_s, false, true}}) {
        Executa(u"UPDATE xmlmdfe SET status = '%1' WHERE codmdfe = %2"_s.arg(c.status).arg(k.codmdfe));
        impressao.Encerrado = !c.encerrado;
        impressao.Cancelada = !c.cancelada;
        impressao.Chamadas.clear();
        QString msg;
        EXPECT_TRUE(Motor()->Imprimir(k.codmdfe, msg)) << msg.toStdString();
        EXPECT_TRUE(msg.isEmpty());
        EXPECT_EQ(impressao.Chamadas, QStringList{u"DAMDFe "_s + chave});
        EXPECT_EQ(impressao.Encerrado, c.encerrado) << c.status.toStdString();
        EXPECT_EQ(impressao.Cancelada, c.cancelada) << c.status.toStdString();
    }

    // The engine's own print: the DAMDFE of the saved file through the report output.
    QString msg;
    EXPECT_TRUE(Motor(true)->Imprimir(k.codmdfe, msg)) << msg.toStdString();
    ASSERT_EQ(SaidasGuardadas().size(), 1u);
    EXPECT_TRUE(SaidasGuardadas().back().lista.paginas[0].Textos().join(u' ').contains(u"MDF-e CANCELADO"_s));

    ASSERT_TRUE(QFile::remove(ArquivoMdfe()));
    EXPECT_FALSE(Motor()->Imprimir(k.codmdfe, msg));
    EXPECT_EQ(msg, u"XML do MDFe não encontrado em \"%1\"."_s.arg(ArquivoMdfe()));

    Executa(u"UPDATE xmlmdfe SET idmdfe = '  ' WHERE codmdfe = %1"_s.arg(k.codmdfe));
    EXPECT_FALSE(Motor()->Imprimir(k.codmdfe, msg));
    EXPECT_EQ(msg, u"MDFe ainda não foi transmitido."_s);
}

TEST_F(ImpressaoMotorMDFe, EnviarEmailComXmlEPdf)
{
    TServidorSmtpFalso smtp;
    Executa(u"UPDATE configuracaomdfe SET emailservidor = '127.0.0.1', emailporta = %1, emailconseg = true,"
            " emailusuario = 'fiscal@empresa.com.br', emailsenha = 'segredo', emailassunto = 'MDF-e emitido',"
            " emailmensagem = E'Prezado cliente,\\r\\nsegue o MDF-e.'"_s.arg(smtp.PortaTlsImplicito()));
    QString msg;
    for (const QString &complemento : {u"Carga frágil."_s, u"   "_s}) {
        auto motor = Motor(true);
        motor->DM().ZORoMail1.ArquivoCA = smtp.ArquivoCA();
        EXPECT_TRUE(motor->EnviarEmail(k.codmdfe, u"cliente@destino.com.br"_s, complemento, msg)) << msg.toStdString();
        EXPECT_EQ(msg, u"Email enviado com sucesso."_s);
    }
    const QList<TEmailRecebido> recebidos = smtp.Recebidos();
    ASSERT_EQ(recebidos.size(), 2);
    for (const TEmailRecebido &e : recebidos) {
        EXPECT_TRUE(e.tls);
        EXPECT_EQ(e.destinatarios, QStringList{u"cliente@destino.com.br"_s});
        EXPECT_EQ(e.Cabecalho("Subject"), u"MDF-e emitido"_s);
        EXPECT_TRUE(e.Anexo(chave + u"-mdfe.xml"_s).contains("<mdfeProc"));
        EXPECT_TRUE(e.Anexo(chave + u"-mdfe.pdf"_s).startsWith("%PDF-"));
    }
    const QStringList primeiro = recebidos[0].Texto().trimmed().split(QRegularExpression(u"\r?\n"_s));
    const QStringList segundo = recebidos[1].Texto().trimmed().split(QRegularExpression(u"\r?\n"_s));
    EXPECT_EQ(primeiro, (QStringList{u"Prezado cliente,"_s, u"segue o MDF-e."_s, u"Carga frágil."_s}));
    EXPECT_EQ(segundo, (QStringList{u"Prezado cliente,"_s, u"segue o MDF-e."_s}));
    // The PDF is kept in the configured folder.
    EXPECT_TRUE(QFile::exists(pastaXml + u"/"_s + chave + u"-mdfe.pdf"_s));
}

TEST_F(ImpressaoMotorMDFe, EncerramentoApagadoVoltaDaSefaz)
{
    Encerra();
    ASSERT_TRUE(QFile::remove(ArquivoEncerramento()));
    const QString destino = PastaBaseTeste() + u"/copias"_s;
    ASSERT_TRUE(QDir().mkpath(destino));
    QString msg;
    ASSERT_TRUE(Motor()->SalvarXmlEncerramento(k.codmdfe, destino, msg)) << msg.toStdString();
    const QString copia = destino + u"/110112"_s + chave + u"01-procEventoMDFe.xml"_s;
    EXPECT_EQ(msg, u"XML do encerramento salvo em \"%1\"."_s.arg(copia));
    const QByteArray xml = LerArquivoMotor(ArquivoEncerramento());
    EXPECT_TRUE(xml.contains("<procEventoMDFe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\">"))
        << xml.left(200).toStdString();
    EXPECT_EQ(ErrosXsd(xml, PastaSchemasMDFe() + u"/procEventoMDFe_v3.00.xsd"_s), QString());
    EXPECT_EQ(LerArquivoMotor(copia), xml);

    // Printed from the file even without the manifest's own XML.
    ASSERT_TRUE(QFile::remove(ArquivoMdfe()));
    impressao.Chamadas.clear();
    ASSERT_TRUE(Motor()->ImprimirEncerramento(k.codmdfe, msg)) << msg.toStdString();
    EXPECT_EQ(impressao.Chamadas, QStringList{u"EVENTO ID110112"_s + chave + u"01"_s});
}

TEST_F(ImpressaoMotorMDFe, SemEncerramentoOuSefazFora)
{
    QString msg;
    EXPECT_FALSE(Motor()->SalvarXmlEncerramento(k.codmdfe, PastaBaseTeste(), msg));
    EXPECT_EQ(msg, u"A SEFAZ não tem evento de encerramento registrado para este MDFe."_s);
    EXPECT_FALSE(Motor()->ImprimirEncerramento(k.codmdfe, msg));
    EXPECT_EQ(msg, u"A SEFAZ não tem evento de encerramento registrado para este MDFe."_s);
    EXPECT_FALSE(QFile::exists(ArquivoEncerramento()));

    sefaz.reset();
    EXPECT_FALSE(Motor()->SalvarXmlEncerramento(k.codmdfe, PastaBaseTeste(), msg));
    EXPECT_TRUE(msg.startsWith(u"Não foi possível obter o XML do encerramento na SEFAZ: "_s)) << msg.toStdString();
}

TEST_F(ImpressaoMotorMDFe, ArquivoDeEncerramentoInvalido)
{
    ASSERT_TRUE(QDir().mkpath(PastaMdfe()));
    QFile f(ArquivoEncerramento());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("não é XML");
    f.close();
    QString msg;
    EXPECT_FALSE(Motor()->ImprimirEncerramento(k.codmdfe, msg));
    EXPECT_EQ(msg, u"XML do encerramento inválido em \"%1\"."_s.arg(ArquivoEncerramento()));
    EXPECT_TRUE(impressao.Chamadas.isEmpty());
}

TEST_F(ImpressaoMotorMDFe, ConsultaNaoEncerradosDevolveAsChaves)
{
    QString msg;
    QStringList chaves{u"antiga"_s};
    ASSERT_TRUE(Motor()->ConsultaNaoEncerrados(u"33.444.555/0001-81"_s, msg, chaves)) << msg.toStdString();
    auto pedidos = sefaz->Requisicoes();
    ASSERT_FALSE(pedidos.isEmpty());
    EXPECT_TRUE(pedidos.back().Xml.contains("<CNPJ>33444555000181</CNPJ>")) << pedidos.back().Xml.toStdString();
    EXPECT_FALSE(chaves.contains(u"antiga"_s));

    ASSERT_TRUE(Motor()->ConsultaNaoEncerrados(QString(), msg, chaves)) << msg.toStdString();
    pedidos = sefaz->Requisicoes();
    // The issuer's document.
    EXPECT_TRUE(pedidos.back().Xml.contains("<CNPJ>11222333000181</CNPJ>")) << pedidos.back().Xml.toStdString();
    EXPECT_TRUE(chaves.contains(chave)) << chaves.join(u',').toStdString() << " / " << msg.toStdString();
}

} // namespace
