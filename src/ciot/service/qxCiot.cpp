#include "qxCiot.h"

#include "Controller.CiotConfiguracao.h"
#include "Exception.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {
QHash<TCiotRota, TFabricaProvedorCiot> &Fabricas()
{
    static QHash<TCiotRota, TFabricaProvedorCiot> fabricas;
    return fabricas;
}
} // namespace

void RegistraProvedorCiot(TCiotRota rota, TFabricaProvedorCiot fabrica)
{
    if (fabrica)
        Fabricas().insert(rota, std::move(fabrica));
    else
        Fabricas().remove(rota);
}

TCiotRota EscolherRotaCiot(const TCiotConfiguracao *configuracao)
{
    QString rota = u"IPEF"_s;
    if (configuracao && !configuracao->Rota.trimmed().isEmpty())
        rota = configuracao->Rota;
    return StrToCiotRota(rota);
}

TqxCiot::TqxCiot(qint32 EmpresaID)
{
    m_rotaEscolhida = EscolherRotaCiot(ControllerCiotConfiguracao::Obter(EmpresaID).get());
    const TFabricaProvedorCiot fabrica = Fabricas().value(m_rotaEscolhida);
    if (fabrica)
        m_impl = fabrica(EmpresaID);
    if (!m_impl)
        throw Exception(u"Rota de CIOT %1 não disponível nesta instalação."_s.arg(
            m_rotaEscolhida == TCiotRota::crANTT ? u"ANTT"_s : u"IPEF"_s));
}

TqxCiot::~TqxCiot() = default;

bool TqxCiot::Gerar(const TCiotDadosViagem &Dados, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    return m_impl->Gerar(Dados, Resultado);
}

bool TqxCiot::Retificar(const TCiotDadosViagem &Dados, const QString &NumeroCiot, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    return m_impl->Retificar(Dados, NumeroCiot, Resultado);
}

bool TqxCiot::Cancelar(const QString &NumeroCiot, const QString &Justificativa, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    return m_impl->Cancelar(NumeroCiot, Justificativa, Resultado);
}

bool TqxCiot::Encerrar(const QString &NumeroCiot, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    return m_impl->Encerrar(NumeroCiot, Resultado);
}

bool TqxCiot::Consultar(const QString &NumeroCiot, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    return m_impl->Consultar(NumeroCiot, Resultado);
}

qint32 TqxCiot::UltimoCodCiot() const
{
    return m_impl->UltimoCodCiot();
}
