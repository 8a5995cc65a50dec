#pragma once

// Header only: for the test programs of the MDF-e engine and the layers above it.

#include "PkiTeste.h"
#include "TestSupport.h"
#include "motor/qxMDFe.h"

// What the program's own set-up cannot know of the fake tax authority: its service list, the
// schemas of the tests (unless the engine keeps the folder it chose itself), the CA that signed
// its TLS certificate and the CA of the certificate it signs its answers with (the test PKI's
// unless given).
inline void ApontaMotorParaSefazFalsa(TqxMDFe &Motor, const QString &ListaServicos,
                                      const QString &ArquivoCA = TPkiTeste::Instancia().ArquivoCA,
                                      bool SchemasDoMotor = false,
                                      const QString &ArquivoCASefaz = TPkiTeste::Instancia().ArquivoCASefaz)
{
    auto &c = Motor.Componente().Configuracoes();
    c.Arquivos().SetIniServicos(ListaServicos);
    if (!SchemasDoMotor)
        c.Arquivos().SetPathSchemas(PastaSchemasMDFe());
    c.WebServices().SetTimeOut(30000);
    Motor.Componente().SSL().ArquivoCA = ArquivoCA;
    Motor.Componente().SSL().ArquivoCAAssinaturas = ArquivoCASefaz;
    Motor.Componente().SSL().TimeOut = 30000;
}
