#pragma once

#include "REZaVOv.Conversao.h"
#include "util/DateTime.h"

#include <QString>

#include <memory>

// The receipt of a batch accepted for later processing.
class TInfRec
{
public:
    QString nRec;
    TDateTime dhRecbto;
    qint32 tMed = 0;
};

// Reads the answer to a submitted batch. Never throws: LerXml is false for an empty or
// unreadable answer; the fields read before the failure keep their values.
class TretEnvDFe
{
public:
    TretEnvDFe() : m_infRec(std::make_unique<TInfRec>()) { }

    [[nodiscard]] bool LerXml();

    TInfRec &infRec() const { return *m_infRec; }

    QString versao;
    TZORoTipoAmbiente tpAmb = taHomologacao;
    qint32 cStat = 0;
    qint32 cUF = 0;
    QString verAplic;
    QString xMotivo;
    QString XmlRetorno;

private:
    std::unique_ptr<TInfRec> m_infRec;
};
