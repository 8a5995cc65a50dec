/*
 * Chooses the request writer for a provider and passes GerarXml on to it. SetIntegradora has to
 * come first: until then, and for a provider without a case in CriarWriter, the held writer is the
 * plain base, whose GerarXml throws.
 */
#include "zcnCIOTW.h"

#include "REZaVOvException.h"
#include "zcnCIOTW_ANTT.h"
#include "zcnCIOTW_Pamcard.h"
#include "zcnCIOTW_REPOM.h"
#include "zcnCIOTW_eFrete.h"

using namespace Qt::StringLiterals;

TCIOTWClass::TCIOTWClass(TCIOTW &dono) : m_dono(dono)
{ }
TCIOTWClass::~TCIOTWClass() = default;

QString TCIOTWClass::NomeClasse() const
{
    return u"TCIOTWClass"_s;
}

QString TCIOTWClass::ObterNomeArquivo()
{
    throw EREZaVOvException(NomeClasse() + u".ObterNomeArquivo, não implementado"_s);
}

bool TCIOTWClass::GerarXml()
{
    throw EREZaVOvException(NomeClasse() + u".GerarXml, não implementado"_s);
}

TCIOTW::TCIOTW(TCIOT *ciot) : m_ciot(ciot)
{
    Clear();
}

TCIOTW::~TCIOTW() = default;

void TCIOTW::Clear()
{
    m_integradora = iNone;
    m_writer = std::make_unique<TCIOTWClass>(*this);
}

std::unique_ptr<TCIOTWClass> TCIOTW::CriarWriter(TCIOTIntegradora integradora)
{
    switch (integradora) {
    case iRepom: return std::make_unique<TCIOTW_REPOM>(*this);
    case iANTT: return std::make_unique<TCIOTW_ANTT>(*this);
    case ieFrete: return std::make_unique<TCIOTW_eFrete>(*this);
    case iPamcard: return std::make_unique<TCIOTW_Pamcard>(*this);
    default: return std::make_unique<TCIOTWClass>(*this);
    }
}

void TCIOTW::SetIntegradora(TCIOTIntegradora integradora)
{
    if (integradora == m_integradora)
        return;
    // Built before m_integradora changes, so a constructor that throws leaves the old provider and
    // writer paired.
    m_writer = CriarWriter(integradora);
    // The writers' constructor takes only the dispatcher, so the model has to be handed over here.
    m_writer->CIOT = m_ciot;
    m_integradora = integradora;
}

bool TCIOTW::GerarXml()
{
    return m_writer->GerarXml();
}
