/*
 * Points the program's engine at a fake tax authority, clicks the list's status button twice and
 * reads the alerts caught by RespondedorTeste. The fixture builds the fake server, then a base
 * folder prepared for it, then the engine that uses that folder.
 */
#include "../../entities/db/BancoAtualizado.h"

#include "UListaMDFe.h"
#include "cFuncoesModuloMDFe.h"
#include "motor/qxMDFe.h"
#include "uMotorMDFe.h"

#include "ManifestoRodoviarioBanco.h"
#include "MotorProgramaTeste.h"
#include "PkiTeste.h"
#include "RespondedorTeste.h"
#include "SefazMDFeFalsa.h"
#include "TestSupport.h"

#include "documento/ROZaZEDo.Conversao.h"
#include "servicos/ROZaZEDoWebServices.h"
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
        // A skip or fatal failure in the base SetUp returns only from that call, so it is checked
        // here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        Conecta();
        RegistrarConversoesMDFe();
        m_sefaz = std::make_unique<TSefazMDFeFalsa>();
        GravaManifestoRodoviario(Db());
        const QString base = PastaBaseTeste();
        UsaMotorProgramaTeste(m_sefaz->PreparaPastaBase(base));
    }
    void TearDown() override
    {
        // The factory is emptied and LiberaDM called while the fake server still exists; the base
        // fixture is torn down last.
        DefineFabricaMotorMDFe({});
        cFuncoesModuloMDFe::LiberaDM();
        m_sefaz.reset();
        ConexaoPrincipalTeste::TearDown();
    }

    std::unique_ptr<TSefazMDFeFalsa> m_sefaz;
};

TEST_F(ServidorListaMDFe, ServidorMostraOCodigoEOMotivo)
{
    RespondedorTeste respondedor;
    TFListaMDFe lista;
    lista.BitBtn12->click();
    // The first click met the fake's initial status, 107; from here it answers 108.
    m_sefaz->cStatStatus = 108;
    lista.BitBtn12->click();
    ASSERT_EQ(respondedor.Alertas().size(), 2) << respondedor.Textos().join(u'|').toStdString();
    EXPECT_EQ(respondedor.Alertas().at(0).texto, u"107 - Serviço em Operação"_s);
    EXPECT_EQ(respondedor.Alertas().at(0).tipo, TTipoAlerta::TAPressioneESC);
    EXPECT_TRUE(respondedor.Alertas().at(1).texto.startsWith(u"108 - "_s));
}
} // namespace
