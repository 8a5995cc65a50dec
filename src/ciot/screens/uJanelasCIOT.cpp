#include "uJanelasCIOT.h"

#include "screens/uConfigCiot.h"
#include "screens/uListaCIOT.h"
#include "screens/uListaCiotMdfe.h"
#include "service/cFuncoesModuloCIOT.h"
#include "service/uGeocodeCEPRede.h"

using namespace Qt::StringLiterals;

void RegistraTelasCIOT()
{
    TmCIOT::DefineJanelas({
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
    });
    TmCIOT::RegistraRotinas();
    InstalaGeocodificadorRede();
}
