#pragma once

#include "DTO.MdfeXml.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

class DataSource;

namespace cFuncoesModuloMDFe {

// A manifest as its stored rows stand: the register row, its status row and what it holds.
struct TManifestoLido
{
    int Codigo = 0;
    int Numero = 0;
    int CodModeloSerie = 0;
    QString Serie;
    int Cmdf = 0;
    // Raised by the database on every write to the manifest, its status rows, its child rows and
    // its CIOT rows: another revision is another manifest than the one the clerk was shown.
    qint64 Revisao = 0;
    // Whether its rows may be written as a draft's: asked of the database, whose guard on the
    // child rows applies the same rule.
    bool Editavel = false;
    TMdfeXml Xml; // Codxmlmdfe 0 without one
    QString Nome; // NomeDoManifesto
    // How many rows of each kind it holds, named as what changed is told ("as NF-e").
    QList<std::pair<QString, int>> Conteudo;

    QString Status() const { return Xml.Status.trimmed(); }
};

// The manifest read from the database now; none when it is gone.
std::optional<TManifestoLido> LeManifesto(int CodMdfe);

// What another writer changed between the manifest the clerk answered about and the one stored
// now (another revision): its number, series, status or key, or else the rows that differ.
QString TextoDaMudanca(const TManifestoLido &Antes, const TManifestoLido &Agora);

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
    // back, and the engine compares the revision again under its own.
    bool TravaPropria = false;
    // When given (not with TravaPropria): the manifest as Age left it, read under the lock, so
    // what the clerk goes on answering about carries the revision of the clerk's own write.
    TManifestoLido *Depois = nullptr;
};

// After the clerk answered about Antes: takes the manifest's lock as the transmission does,
// reads the manifest again and runs Recusa again. Gone: told as the list tells it (Lista
// reloaded; without one, that it no longer exists); refused: Recusa's text; another revision
// than the answer was about: what changed (TextoDaMudanca). Then nothing acts, Lista is read
// again (LeListaDeNovo) and the result is false. Otherwise Age runs, under the lock unless
// TravaPropria (the engine then refuses, under its own lock, a manifest whose revision moved
// meanwhile), and the result is true. What is told, Age's messages and failures too, shows once
// the lock is given back.
bool AgeAposResposta(DataSource *Lista, const TManifestoLido &Antes, const TAcaoAposResposta &Acao);

// The manifest list an action was refused on, read again so that it shows what another
// workstation did meanwhile; the clerk's row stays chosen while it is there. Nothing for no list
// or a closed one.
void LeListaDeNovo(DataSource *Lista);

} // namespace cFuncoesModuloMDFe
