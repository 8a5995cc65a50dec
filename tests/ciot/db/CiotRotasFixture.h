#pragma once

#include "AgenciaFalsa.h"
#include "BancoCiot.h"
#include "ManifestoRodoviarioBanco.h"
#include "PkiTeste.h"
#include "ProvedoresCIOTFalsos.h"
#include "ProvedoresCiotReais.h"
#include "TestSupport.h"
#include "service/qxCiot.h"
#include "service/qxCiotAntt.h"
#include "service/qxCiotZoro.h"

#include "dbDMListaBancos.h"
#include "ini/IniFile.h"
#include "ssl/RepositorioCertificados.h"

// What the routes' requests to the fake peers are given, as a bound: a loaded machine (and a
// second workstation's process started meanwhile, on the same core) stays within it.
inline constexpr int kEsperaConexaoCiotMs = 60000;
inline constexpr int kEsperaPedidoCiotMs = 180000;

// A stored road manifest sent through the facade on each route, the real providers talking
// to the fake peers over mutual TLS with the test CA.
class BancoCiotRotas : public BancoCiot
{
protected:
    // The client certificate, the manifest (its contractor "33444555000166"), no ciot row,
    // the services file pointing at the fakes and the operation-identifier bridge `bridge`.
    // `zoro`, when given, holds the payment-provider route's provider while its facade lives.
    void PreparaRotas(const QByteArray &bridge, TqxCiotZoro **zoro = nullptr)
    {
        using namespace Qt::StringLiterals;
        const TPkiTeste &pki = TPkiTeste::Instancia();
        TRepositorioCertificados().Importar(pki.ClientePfx, TPkiTeste::kSenha);
        m_mdfe = GravaManifestoRodoviario(Db());
        Executa(u"DELETE FROM ciot"_s);
        Executa(u"UPDATE contratante SET cnpjcpf = '33444555000166' WHERE codcontratante = %1"_s.arg(
            m_mdfe.codcontratante));
        ASSERT_FALSE(EscreverIniServicosCIOT(PastaBaseTeste(), m_efrete.Url(u"PefV2"_s), m_pamcard.Url()).isEmpty());
        InstalaBridgeCiot(bridge);
        RegistraProvedoresReaisCiot(kEsperaConexaoCiotMs, kEsperaPedidoCiotMs, zoro);
    }
    void TearDown() override
    {
        RegistraProvedorCiot(TCiotRota::crIPEF, {});
        RegistraProvedorCiot(TCiotRota::crANTT, {});
        BancoCiot::TearDown();
    }

    // A contractor of that document added to the stored manifest, after its own.
    void AcrescentaContratante(const QString &documento)
    {
        using namespace Qt::StringLiterals;
        const QString cod = Valor(u"INSERT INTO contratante (razaosocialnome, cnpjcpf) VALUES ('Beta Cargas', '%1')"
                                  u" RETURNING codcontratante"_s.arg(documento));
        Executa(u"INSERT INTO mdfecontratante (codmdfe, codcontratante) VALUES (%1, %2)"_s.arg(m_mdfe.codmdfe).arg(cod));
    }

    // The only configuration: that route and payment provider, with credentials, the client
    // certificate and the fake agency's address.
    void ConfiguraRotaCiot(const QString &rota, const QString &ipef)
    {
        using namespace Qt::StringLiterals;
        Executa(u"DELETE FROM ciot_configuracao"_s);
        Executa(u"INSERT INTO ciot_configuracao (rota, ipef, ambiente, usuario, senha, integrador, token,"
                u" certificado_numserie, url_customizada) VALUES ('%1', '%2', 'Homologacao', 'joao', 's3nh@',"
                u" 'HASH-42', 'tok-fixo', '%3', '%4')"_s.arg(rota, ipef, TPkiTeste::Instancia().SerieCliente,
                                                             m_agencia.Base()));
    }

    // The fake agency's address in the services configuration for homologation: a row declared
    // there keeps sending there when the CIOT settings move to another route or address.
    void GuardaEnderecoDaAgenciaNosServicos()
    {
        using namespace Qt::StringLiterals;
        IniFile(CaminhoArquivoConfiguracao()).WriteString(u"CIOT"_s, u"UrlHomologacao"_s, m_agencia.Base());
    }

    TManifestoGravado m_mdfe;
    TAgenciaFalsa m_agencia{{.ExigirCertificadoCliente = true}};
    TEFreteFalso m_efrete{{.ExigirCertificadoCliente = true}};
    TPamcardFalso m_pamcard{{.ExigirCertificadoCliente = true}};
};
