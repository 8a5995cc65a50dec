/*
 * Builds the CIOT windows on demand through a table of factories, which start-up hands to TmCIOT
 * before registering the module's routines and the network geocoder; each factory gives its caller
 * sole ownership of a new window as a QDialog.
 */
#include "uJanelasCIOT.h"

#include "screens/uConfigCiot.h"
#include "screens/uConfirmaGeracaoCiot.h"
#include "screens/uListaCIOT.h"
#include "screens/uListaCiotMdfe.h"
#include "service/cFuncoesModuloCIOT.h"
#include "service/uGeocodeCEPRede.h"

using namespace Qt::StringLiterals;

TJanelasCIOT JanelasCIOT()
{
    return {
        .CriarDM = {},
        .Lista =
            [](const QString &modulo) {
                auto tela = std::make_unique<TFListaCIOT>();
                tela->Modulo = modulo;
                return std::unique_ptr<QDialog>(std::move(tela));
            },
        .Configuracao = [] { return std::unique_ptr<QDialog>(std::make_unique<TFConfigCiot>()); },
        .ListaPorDocumento =
            [](const QString &tipoDocumento, qint32 codDocumento) {
                auto tela = std::make_unique<TFListaCiotMdfe>();
                tela->SetDocumento(tipoDocumento, codDocumento);
                return std::unique_ptr<QDialog>(std::move(tela));
            },
        .ConfirmaGeracao =
            [](const QString &tipoDocumento, qint32 codDocumento, qint32 codContratante, qint32 codCiotReenvio) {
                auto tela = std::make_unique<TFConfirmaGeracaoCiot>();
                tela->SetDocumento(tipoDocumento, codDocumento);
                // Only a positive code is passed on: 0 leaves the contractor unset, while the
                // resend code below is passed whatever its value.
                if (codContratante > 0)
                    tela->SetContratante(codContratante);
                tela->SetCiotReenvio(codCiotReenvio);
                // Document, contractor and resend code are set by now, so FormShow runs with them
                // in place.
                tela->FormShow();
                return std::unique_ptr<QDialog>(std::move(tela));
            },
    };
}

void RegistraTelasCIOT()
{
    TmCIOT::DefineJanelas(JanelasCIOT());
    TmCIOT::RegistraRotinas();
    InstalaGeocodificadorRede();
}
