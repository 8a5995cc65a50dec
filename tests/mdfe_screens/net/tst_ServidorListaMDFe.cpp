#include "../../entities/db/BancoAtualizado.h"

#include "UListaMDFe.h"
#include "cFuncoesModuloMDFe.h"
#include "qxMDFe.h"
#include "uMotorMDFe.h"

#include "ManifestoRodoviarioBanco.h"
#include "PkiTeste.h"
#include "RespondedorTeste.h"
#include "SefazMDFeFalsa.h"
#include "TestSupport.h"

#include "ROZaZEDo.Conversao.h"
#include "ROZaZEDoWebServices.h"
#include "ssl/RepositorioCertificados.h"

#include <QFile>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {
// "Servidor" of the list through the program's engine, against the fake authority.
class ServidorListaMDFe : public ConexaoPrincipalTeste
{
protected:
    void SetUp() override
    {
        ConexaoPrincipalTeste::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Conecta();
        RegistrarConversoesMDFe();
        m_sefaz = std::make_unique<TSefazMDFeFalsa>();
        GravaManifestoRodoviario(Db());
        const QString base = PastaBaseTeste();
        m_lista = base + u"/servicos-falsos.ini"_s;
        m_sefaz->EscreverListaServicos(m_lista);
        const TDadosCertificado dados =
            TRepositorioCertificados().Importar(TPkiTeste::Instancia().ClientePfx, TPkiTeste::kSenha);
        QFile ini(base + u"/configmdfe.ini"_s);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[CertificadoMDFe]\n" + QByteArray(TPkiTeste::kCnpjCliente) + '=' + dados.NumeroSerie.toUtf8()
                  + '\n');
        ini.close();
        // The program's engine, told only what the program's own setup cannot know.
        DefineFabricaMotorMDFe([this](bool exibe) {
            auto motor = std::make_unique<TMotorMDFePrograma>(exibe);
            auto &c = motor->Motor().Componente().Configuracoes();
            c.Arquivos().SetIniServicos(m_lista);
            c.Arquivos().SetPathSchemas(PastaSchemasMDFe());
            c.WebServices().SetTimeOut(30000);
            motor->Motor().Componente().SSL().ArquivoCA = TPkiTeste::Instancia().ArquivoCA;
            motor->Motor().Componente().SSL().TimeOut = 30000;
            return motor;
        });
    }
    void TearDown() override
    {
        DefineFabricaMotorMDFe({});
        cFuncoesModuloMDFe::LiberaDM();
        m_sefaz.reset();
        ConexaoPrincipalTeste::TearDown();
    }

    std::unique_ptr<TSefazMDFeFalsa> m_sefaz;
    QString m_lista;
};

TEST_F(ServidorListaMDFe, ServidorMostraOCodigoEOMotivo)
{
    RespondedorTeste respondedor;
    TFListaMDFe lista;
    lista.BitBtn12->click();
    m_sefaz->cStatStatus = 108;
    lista.BitBtn12->click();
    ASSERT_EQ(respondedor.Alertas().size(), 2) << respondedor.Textos().join(u'|').toStdString();
    EXPECT_EQ(respondedor.Alertas().at(0).texto, u"107 - Serviço em Operação"_s);
    EXPECT_EQ(respondedor.Alertas().at(0).tipo, TTipoAlerta::TAPressioneESC);
    EXPECT_TRUE(respondedor.Alertas().at(1).texto.startsWith(u"108 - "_s));
}
} // namespace
