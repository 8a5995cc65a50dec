/*
 * Confirms that the record chosen in a list still exists before a caller uses it.
 * RegistroEscolhido remembers the row's key, refreshes the list and compares keys, alerting the
 * user and returning null when the choice is gone. CodigoParaHistorico builds on it and returns
 * the key itself.
 */
#include "uRegistroEscolhido.h"

#include "db/DataSet.h"
#include "db/DataSource.h"
#include "util/Respondedor.h"

using namespace Qt::StringLiterals;

namespace {
// Compares as text, so a number 5 equals the string "5". A null key matches nothing, not even
// another null.
bool MesmaChave(const QVariant &a, const QVariant &b)
{
    return !a.isNull() && !b.isNull() && a.toString() == b.toString();
}
} // namespace

QString NomeDoRegistro(const DataSet &Lista, const TEscolhaNaLista &Escolha)
{
    if (Escolha.Nome)
        return Escolha.Nome(Lista);
    return u"registro código %1"_s.arg(Lista.FieldByName(Escolha.CampoCodigo).AsString());
}

DataSet *RegistroEscolhido(DataSource *Lista, const TEscolhaNaLista &Escolha)
{
    return RegistroEscolhido(Lista ? Lista->GetDataSet() : nullptr, Escolha);
}

DataSet *RegistroEscolhido(DataSet *Lista, const TEscolhaNaLista &Escolha)
{
    const QString selecione =
        Escolha.MsgSelecione.isEmpty() ? u"Selecione um registro na lista."_s : Escolha.MsgSelecione;
    if (!Lista || !Lista->Active() || Lista->IsEmpty()) {
        ExibeAlerta(Escolha.MsgVazia.isEmpty() ? selecione : Escolha.MsgVazia, TTipoAlerta::TAPressioneESC);
        return nullptr;
    }
    if (Lista->SemEscolha()) {
        ExibeAlerta(selecione, TTipoAlerta::TAPressioneESC);
        return nullptr;
    }
    // Name and key are taken before the refresh, since afterwards the row may be gone and the
    // alert still has to name it.
    const QString nome = NomeDoRegistro(*Lista, Escolha);
    const QVariant chave = Lista->FieldByName(Escolha.CampoCodigo).Value();
    Lista->Refresh();
    // A list that finds its rows by number may stand on another one: that is not the chosen record.
    if (!Lista->SemEscolha()
        && (Lista->IsEmpty() || !MesmaChave(Lista->FieldByName(Escolha.CampoCodigo).Value(), chave)))
        Lista->Desescolhe();
    if (Lista->SemEscolha() || Lista->IsEmpty()) {
        ExibeAlerta(u"O %1 não está mais na lista: outra estação o excluiu ou o alterou. A lista foi lida de "
                    "novo.\r\n%2"_s.arg(nome, selecione),
                    TTipoAlerta::TAPressioneESC);
        return nullptr;
    }
    return Lista;
}

std::optional<int> CodigoParaHistorico(DataSource *Lista, const TEscolhaNaLista &Escolha)
{
    const DataSet *lista = Lista ? Lista->GetDataSet() : nullptr;
    // Having nothing to choose from gives 0 with no alert; nullopt means rows existed but no valid
    // choice remained, and the user was told.
    if (!lista || !lista->Active() || lista->IsEmpty())
        return 0;
    const DataSet *escolhido = RegistroEscolhido(Lista, Escolha);
    if (!escolhido)
        return std::nullopt;
    return escolhido->FieldByName(Escolha.CampoCodigo).AsInteger();
}
