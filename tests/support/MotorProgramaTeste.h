#pragma once

// Header only: for the test programs of the manifest screens and the layers above them.

#include "MotorSefazFalsa.h"
#include "uMotorMDFe.h"

#include <memory>

// The screens get the program's own engine, pointed at the fake tax authority; with
// SchemasDoMotor the engine keeps the schema folder it chose. Undone by
// DefineFabricaMotorMDFe({}).
inline void UsaMotorProgramaTeste(const QString &ListaServicos, bool SchemasDoMotor = false)
{
    DefineFabricaMotorMDFe([ListaServicos, SchemasDoMotor](bool exibe) {
        auto motor = std::make_unique<TMotorMDFePrograma>(exibe);
        ApontaMotorParaSefazFalsa(motor->Motor(), ListaServicos, TPkiTeste::Instancia().ArquivoCA, SchemasDoMotor);
        return motor;
    });
}
