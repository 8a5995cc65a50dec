#pragma once

#include <QSqlDatabase>

// Keys of the rows GravaManifestoRodoviario wrote.
struct TManifestoGravado
{
    int codmdfe = 0;
    int codemitente = 0;
    int codconfiguracaomdfe = 0;
    int codmodeloserie = 0;
    int codveiculo = 0; // the tractor
    int codreboque = 0; // the trailer
    int codcondutor = 0;
    int codcontratante = 0;
    int codseguradora = 0;
    int codseguromdfe = 0;
    int codapolice = 0; // the insurance policy, responsible "Emitente"
    int codinstituicao = 0;
    int codinfpag = 0;
    int codvenda = 0;
    int codcte = 0;
    int codcidadeCarrega = 0;  // São Paulo (3550308)
    int codcidadeDescarga = 0; // Rio de Janeiro (3304557)
};

// Writes the registers a road manifest of the test company (TPkiTeste::kCnpjCliente) uses,
// without the manifest: the issuing company, the MDF-e configuration ("SP", "Homologação",
// "3.00"), the own tractor and a third party's trailer, a CLT driver, a contractor, an insurer
// with a policy whose responsible is "Emitente", a payment institution, a sale with its NF-e
// and a CT-e. Fails the running test, naming the statement, when one fails.
TManifestoGravado GravaCadastrosRodoviarios(QSqlDatabase db);

// Writes one complete road manifest of the test company (TPkiTeste::kCnpjCliente) into a
// PostgreSQL database with the program's schema, the way the screens store it: the registers
// above, the manifest of model 58 with its tractor and trailer, driver, loading city, route
// state, an NF-e and a CT-e for the unloading city, authorised CNPJ, toll voucher, contractor,
// insurance with an endorsement, a payment group with a component and an instalment from a
// payment institution, its XML status row and a CIOT row. Fails the running test, naming the
// statement, when one fails.
TManifestoGravado GravaManifestoRodoviario(QSqlDatabase db);
