#pragma once

#include "documento/REZaVOvComum.Proc.h"
#include "documento/ROZaZEDo.ProcInfraSA.h"
#include "servicos/ROZaZEDo.RetEnvEvento.h"

#include <QString>

#include <memory>

struct TRetEventoMDFeCollectionItem
{
    TRetEventoMDFe RetEventoMDFe;
};
using TRetEventoMDFeCollection = TZORoObjectList<TRetEventoMDFeCollectionItem>;

// Reads the answer to a situation query (`retConsSitMDFe`): status, the key and the
// authorisation protocol (for 100, 101 and 132 only), procInfraSA and every procEventoMDFe.
// Never throws; what was read before a failure stays.
class TRetConsSitMDFe
{
public:
    // versao: the service version the processed-document builder writes.
    explicit TRetConsSitMDFe(const QString &versao);

    [[nodiscard]] bool LerXml();

    QString versao;
    TZORoTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QString chMDFe; // of the protocol; empty when the answer has none
    TProcDFe &protMDFe() { return *m_protMDFe; }
    const TProcDFe &protMDFe() const { return *m_protMDFe; }
    // Null until the first read of a document with a root element.
    TRetEventoMDFeCollection *procEventoMDFe() const { return m_procEventoMDFe.get(); }
    QString XMLprotMDFe;
    TProcInfraSA procInfraSA;
    QString XmlRetorno;

private:
    std::unique_ptr<TProcDFe> m_protMDFe;
    std::unique_ptr<TRetEventoMDFeCollection> m_procEventoMDFe;
};
