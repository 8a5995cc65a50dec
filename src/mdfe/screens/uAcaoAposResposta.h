#pragma once

#include "DTO.MdfeXml.h"

#include <QString>

#include <functional>
#include <optional>

class DataSource;

namespace cFuncoesModuloMDFe {

// A manifest as its stored rows stand: the register row and its XML-status row.
struct TManifestoLido
{
    int Codigo = 0;
    int Numero = 0;
    int CodModeloSerie = 0;
    QString Serie;
    int Cmdf = 0;
    TMdfeXml Xml; // Codxmlmdfe 0 without one
    QString Nome; // NomeDoManifesto

    QString Status() const { return Xml.Status.trimmed(); }
};

// The manifest read from the database now; none when it is gone.
std::optional<TManifestoLido> LeManifesto(int CodMdfe);

// How long an action after the clerk's answer waits for another workstation's work on the
// manifest, in milliseconds.
inline int EsperaTravaMs = 10000;

// An action that follows the clerk's answer (a question, a dialog, an edit, a search).
struct TAcaoAposResposta
{
    QString Acao; // what the wait for another workstation says it waits to do ("excluir"...)
    // Why the action may not go on as the manifest now stands: the checks the question followed,
    // run again; empty when it may.
    std::function<QString(const TManifestoLido &)> Recusa;
    std::function<void()> Age;
    // The action takes the manifest's lock itself (the engine): it runs once the lock is given
    // back, and reads and checks the manifest again under its own.
    bool TravaPropria = false;
};

// After the clerk answered about Antes: takes the manifest's lock as the transmission does,
// reads the manifest again and runs Recusa again. Gone: told as the list tells it (Lista
// reloaded; without one, that it no longer exists); refused: Recusa's text; another number,
// series, status or key than the answer was about: what it is now. Then nothing acts, Lista is
// read again (LeListaDeNovo) and the result is false. Otherwise Age runs, under the lock unless
// TravaPropria, and the result is true. What is told, Age's messages and failures too, shows once
// the lock is given back.
bool AgeAposResposta(DataSource *Lista, const TManifestoLido &Antes, const TAcaoAposResposta &Acao);

// The manifest list an action was refused on, read again so that it shows what another
// workstation did meanwhile; the clerk's row stays chosen while it is there. Nothing for no list
// or a closed one.
void LeListaDeNovo(DataSource *Lista);

} // namespace cFuncoesModuloMDFe
