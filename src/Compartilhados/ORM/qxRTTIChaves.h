#pragma once

#include "qxRTTI.h"

class TqxLinhaEdicao;

// The entity mapper with the operations on keys, the company and whole objects: which key a
// new row needs, storing generated keys, the MySQL auto-increment key and copying an entity.
class TqxRTTIChaves : public TqxRTTIClasse
{
public:
    using TqxRTTIClasse::TqxRTTIClasse;

    // Copies every value property (texts, numbers, Nullable, TBlob) of Source into Dest. For
    // objects of different classes, only into properties of the same name and the very same
    // type. Object and list properties are never copied.
    static void CopyObject(const TqxObjeto &Source, TqxObjeto &Dest);

    // Sets the property that maps "empresa_id", on any dialect; nothing without one.
    const TqxRTTIChaves &SetEmpresaID(int EmpresaID, TqxObjeto &aEntity) const;
    // The first AutoIncMy property's value; 0 without one.
    int GetAutoIncMy(const TqxObjeto &aEntity) const;
    // Every AutoIncMy property becomes idItem.
    void SetAutoIncMY(int idItem, TqxObjeto &aEntity) const;
    // PostgreSQL only: true when the entity's first integer PKPg key is 0, with the table
    // (without alias) and the key column whose sequence gives the new key.
    bool PKPgParaGerar(const TqxObjeto &aEntity, QString &aTabela, QString &aColuna) const;
    // The first integer PKPg key becomes AId; nothing without one.
    void SetPKPg(TqxObjeto &aEntity, qint64 AId) const;
    // PostgreSQL only: the row's key values that are not NULL into the entity, empresa_id
    // excepted.
    const TqxRTTIChaves &SetPKPgNaEntidade(const TqxLinhaEdicao &aDataSet, TqxObjeto &aEntity) const;
    // The first PKPg property holding a 32- or 64-bit integer; null without one.
    const TqxPropriedade *ChaveInteiraPg() const;
};
