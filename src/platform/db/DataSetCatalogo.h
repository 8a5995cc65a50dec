#pragma once

#include "DataSet.h"

#include <QStringList>

#include <vector>

// The columns of the updating table as the server's catalogue describes them.
struct DataSet::Catalogo
{
    struct Coluna
    {
        QString nome;
        QString padrao;       // default expression; empty when none
        bool automatica = false;  // identity or auto-increment: the server fills it
        bool gerada = false;      // computed by the server: never written
    };

    QString tabela;           // as the dataset names it
    QString nomeCompleto;     // schema-qualified when a schema was given, as the server knows it
    std::vector<Coluna> colunas;
    QStringList chave;

    const Coluna *Busca(const QString &nome) const
    {
        for (const Coluna &c : colunas) {
            if (c.nome.compare(nome, Qt::CaseInsensitive) == 0)
                return &c;
        }
        return nullptr;
    }
};
