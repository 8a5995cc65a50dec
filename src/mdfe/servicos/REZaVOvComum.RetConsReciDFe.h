#pragma once

#include "REZaVOv.Conversao.h"
#include "documento/ZORoObjectList.h"
#include "util/DateTime.h"

#include <QString>

// One protocol of a processed document.
class TProtDFeCollectionItem
{
public:
    QString Id;
    TZORoTipoAmbiente tpAmb = taHomologacao;
    QString verAplic;
    QString chDFe;
    TDateTime dhRecbto;
    QString nProt;
    QString digVal;
    qint32 cStat = 0;
    QString xMotivo;
    QString XMLprotDFe; // the whole protocol element
    qint32 cMSg = 0;
    QString xMsg;
};

class TProtDFeCollection : public TZORoObjectList<TProtDFeCollectionItem>
{ };

// Reads the answer to a receipt query: the batch status and one protocol per document
// ("prot" + group suffix, e.g. protMDFe). Never throws: LerXML is false when a value cannot
// be converted; what was read before stays, and the protocol list is emptied only after the
// root's fields were read.
class TRetConsReciDFe
{
public:
    explicit TRetConsReciDFe(const QString &tagGrupoMsg) : m_tagGrupoMsg(tagGrupoMsg) { }

    [[nodiscard]] bool LerXML();

    TProtDFeCollection &ProtDFe() { return m_protDFe; }
    const TProtDFeCollection &ProtDFe() const { return m_protDFe; }
    // Copies the given list's items into this one.
    void SetProtDFe(const TProtDFeCollection &origem);

    QString versao;
    TZORoTipoAmbiente tpAmb = taHomologacao;
    QString verAplic;
    QString nRec;
    qint32 cStat = 0;
    QString xMotivo;
    qint32 cUF = 0;
    qint32 cMsg = 0;
    QString xMsg;
    QString XmlRetorno;

private:
    TProtDFeCollection m_protDFe;
    QString m_tagGrupoMsg;
};
