#pragma once

#include "RespondedorTeste.h"

#include "db/TravaSessao.h"

#include <QStringList>

#include <functional>

// For RespondedorTeste::AoPerguntar: answers questions with Sim and, while each message
// (TAPressioneESC) shows, tries the lock (classe, id) from the session of `outra`, another
// workstation; the messages shown while it could be had go to `livres`. One missing there showed
// while the program held the lock: that workstation waited on the clerk.
inline std::function<bool(const PerguntaAlerta &)> TentaTravaNasMensagens(Connection &outra, int classe, int id,
                                                                          QStringList &livres)
{
    return [&outra, classe, id, &livres](const PerguntaAlerta &p) {
        if (p.tipo != TTipoAlerta::TAPressioneESC)
            return true;
        TravaSessao trava(outra, classe, id);
        if (trava.Tentar())
            livres << p.texto;
        return false;
    };
}
