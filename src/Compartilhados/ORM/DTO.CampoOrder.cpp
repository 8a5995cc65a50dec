/*
 * Builds one ordering column, whose name the constructor lower-cases; NovoCampoOrder also chooses
 * whether the alias is added.
 */
#include "DTO.CampoOrder.h"

TCampoOrder::TCampoOrder(const QString &aNome, TCOType aTipo) : m_nome(aNome.toLower()), m_tipo(aTipo)
{
}

TCampoOrder NovoCampoOrder(const QString &aNome, TCOType aTipo, bool aAdicionaAlias)
{
    TCampoOrder campo(aNome, aTipo);
    campo.SetAdicionaAlias(aAdicionaAlias);
    return campo;
}
