#pragma once

#include "report/MotorRelatorio.h"

#include <memory>

// A list report of one column, one row a line ("Linha 1" ...), prepared for showing.
inline TListaExibicao ListaSaidaQtTeste(int linhas)
{
    TRelatorio r;
    r.titulo = QStringLiteral("Relatório de Teste");
    auto dados = std::make_shared<TFonteLista>(QStringList{QStringLiteral("nome")});
    for (int i = 1; i <= linhas; ++i)
        dados->AdicionaLinha({QStringLiteral("Linha %1").arg(i)});
    r.dados = dados;
    TControle celula;
    celula.nome = QStringLiteral("Celula");
    celula.ret = {0, 0, 300, 20};
    celula.campo = QStringLiteral("nome");
    r.AdicionaBanda(TTipoBanda::Detalhe, QStringLiteral("Detalhe"), 20).Adiciona(celula);
    return PreparaRelatorio(r);
}
