#pragma once

#include "PkiTeste.h"
#include "service/qxCiot.h"
#include "service/qxCiotAntt.h"
#include "service/qxCiotZoro.h"

#include <memory>

// The real providers of both routes in the CIOT facade, talking to the fake peers over TLS with
// the test CA, within these bounds. `zoro`, when given, holds the payment-provider route's
// provider while its facade lives.
inline void RegistraProvedoresReaisCiot(int esperaConexaoMs, int esperaPedidoMs, TqxCiotZoro **zoro = nullptr)
{
    RegistraProvedorCiot(TCiotRota::crIPEF, [zoro, esperaPedidoMs](qint32 empresa) {
        auto p = std::make_unique<TqxCiotZoro>(empresa);
        TRORuVUVO &comp = *p->DM().RORuVUVO1;
        comp.SSL().ArquivoCA = TPkiTeste::Instancia().ArquivoCA;
        comp.Configuracoes().WebServices().SetTimeOut(esperaPedidoMs);
        if (zoro)
            *zoro = p.get();
        return std::unique_ptr<TqxCiotBase>(std::move(p));
    });
    RegistraProvedorCiot(TCiotRota::crANTT, [esperaConexaoMs, esperaPedidoMs](qint32 empresa) {
        auto p = std::make_unique<TqxCiotAntt>(empresa);
        p->Transporte().Enderecos.ArquivoCA = TPkiTeste::Instancia().ArquivoCA;
        p->Transporte().TimeOutConexaoMs = esperaConexaoMs;
        p->Transporte().TimeOutMs = esperaPedidoMs;
        return std::unique_ptr<TqxCiotBase>(std::move(p));
    });
}
