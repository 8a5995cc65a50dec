/*
 * Builds one complete trip request in which the caller picks the manifest, the two city keys and
 * the contractor, and the rest is fixed.
 */
#pragma once

#include "service/qxCiotTipos.h"

// The request as the confirmation screen sends it for a stored road manifest (its loading and
// unloading cities), for the contractor given.
inline TCiotDadosViagem DadosViagemTeste(qint32 codmdfe, qint32 cidadeCarrega, qint32 cidadeDescarga,
                                         const QString &contratante = QStringLiteral("33444555000166"))
{
    TCiotDadosViagem d;
    // Comes before the assignments: it resets the whole record, so fields not set below keep their
    // cleared values.
    LimparDadosViagem(d);
    d.TpDocumento = QStringLiteral("MDFe");
    d.CodDocumento = codmdfe;
    d.DadosConfirmados = true;
    d.CpfCnpjContratado = QStringLiteral("11222333000181");
    d.RNTRCContratado = QStringLiteral("12345678");
    d.CpfCnpjContratante = contratante;
    d.CpfMotorista = QStringLiteral("12345678909");
    d.CnhMotorista = QStringLiteral("01234567890");
    d.Placa = QStringLiteral("ABC1D23");
    d.RNTRCVeiculo = QStringLiteral("12345678");
    d.CodCidadeOrigem = cidadeCarrega;
    d.CodCidadeDestino = cidadeDescarga;
    // City keys of the test database; the IBGE codes and postal codes below stay the same
    // whichever keys are passed.
    d.CodMunOrigem = 3550308;
    d.CodMunDestino = 3304557;
    d.CepOrigem = QStringLiteral("01001000");
    d.CepDestino = QStringLiteral("20010000");
    d.DistanciaKm = 430;
    d.CodNaturezaCarga = QStringLiteral("87089990");
    d.PesoCargaKg = 1250.5;
    d.ValorFrete = 3000;
    d.TipoPagamento = 1;
    return d;
}
