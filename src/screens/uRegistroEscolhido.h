#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class DataSet;
class DataSource;

// How a list tells the clerk it has nothing to act on, asks for a choice and names its rows.
struct TEscolhaNaLista
{
    QString CampoCodigo;  // the key of the list's rows
    QString MsgVazia;     // the list shows no row
    QString MsgSelecione; // no row is chosen
    // A row in the clerk's words, without article ("MDF-e nº 9, série 1"); unset, "registro código N".
    std::function<QString(const DataSet &)> Nome;
};

// The record the clerk chose in a list, read again from the database just before an action:
// the list is reloaded on it by its key, so the current row holds what another workstation gave
// it meanwhile. Null, after telling the clerk, when the list is closed or empty (MsgVazia), when
// no row is chosen (MsgSelecione), or when the chosen record went with the reload: then the clerk
// reads which one went and none is chosen. Throws what the reload throws.
DataSet *RegistroEscolhido(DataSource *Lista, const TEscolhaNaLista &Escolha);
DataSet *RegistroEscolhido(DataSet *Lista, const TEscolhaNaLista &Escolha);

// The record a history opens on: the chosen one read again (as RegistroEscolhido), 0 for an empty
// list (the history of every record may be asked for there); none after asking.
std::optional<int> CodigoParaHistorico(DataSource *Lista, const TEscolhaNaLista &Escolha);

// The current row's name as Escolha gives it.
QString NomeDoRegistro(const DataSet &Lista, const TEscolhaNaLista &Escolha);
