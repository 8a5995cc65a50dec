#include "uJanelasCIOT.h"

#include "screens/uListaCIOT.h"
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
        .Configuracao = {},
        .ListaPorDocumento = {},
    });
    TmCIOT::RegistraRotinas();
    InstalaGeocodificadorRede();
}
