#pragma once

// Header only: for the test programs of the manifest screens and the layers above them.

#include "MotorSefazFalsa.h"
#include "uMotorMDFe.h"

#include <memory>

// The screens get the program's own engine, pointed at the fake tax authority. Undone by
// DefineFabricaMotorMDFe({}).
inline void UsaMotorProgramaTeste(const QString &ListaServicos)
{
    DefineFabricaMotorMDFe([ListaServicos](bool exibe) {
        auto motor = std::make_unique<TMotorMDFePrograma>(exibe);
        ApontaMotorParaSefazFalsa(motor->Motor(), ListaServicos);
        return motor;
    });
}
