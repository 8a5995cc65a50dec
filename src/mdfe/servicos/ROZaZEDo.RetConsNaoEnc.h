#pragma once

#include "REZaVOv.Conversao.h"
#include "documento/ZORoObjectList.h"

#include <QString>

#include <memory>

struct TRetInfMDFeCollectionItem
{
    QString chMDFe;
    QString nProt;
};
using TRetInfMDFeCollection = TZORoObjectList<TRetInfMDFeCollectionItem>;

// Reads the answer to the query of manifests not yet closed (`retConsMDFeNaoEnc`). Never throws:
// LerXml is false for an empty text or a read that failed; what was read before stays. Only
// `infMDFe` children written without a prefix are listed.
class TRetConsMDFeNaoEnc
{
public:
    QString versao;
    TZORoTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QString XmlRetorno;

    // Absent until a read of a document with a root element.
    TRetInfMDFeCollection *InfMDFe() const { return m_infMDFe.get(); }

    [[nodiscard]] bool LerXml();

private:
    std::unique_ptr<TRetInfMDFeCollection> m_infMDFe;
};
