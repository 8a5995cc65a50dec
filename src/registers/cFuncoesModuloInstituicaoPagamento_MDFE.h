#pragma once

class TModuloRegistro;

// The payment institution register ("InstituicaoPagamentoMDFE", table instituicao_pagamento,
// key codinstituicaopagamento); no history.
namespace cFuncoesModuloInstituicaoPagamento_MDFE {
TModuloRegistro &Modulo();
} // namespace cFuncoesModuloInstituicaoPagamento_MDFE
