#include "qxCiot.h"

#include "Controller.Ciot.h"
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

namespace {
std::unique_ptr<TqxCiotBase> CriaProvedorCiot(TCiotRota rota, qint32 empresaId)
{
    const TFabricaProvedorCiot fabrica = Fabricas().value(rota);
    std::unique_ptr<TqxCiotBase> provedor;
    if (fabrica)
        provedor = fabrica(empresaId);
    if (!provedor)
        throw Exception(u"Rota de CIOT %1 não disponível nesta instalação."_s.arg(
            rota == TCiotRota::crANTT ? u"ANTT"_s : u"IPEF"_s));
    return provedor;
}
} // namespace

TqxCiot::TqxCiot(qint32 EmpresaID) : m_empresaId(EmpresaID)
{
    m_rotaEscolhida = EscolherRotaCiot(ControllerCiotConfiguracao::Obter(EmpresaID).get());
    m_impl = CriaProvedorCiot(m_rotaEscolhida, EmpresaID);
}

TqxCiotBase &TqxCiot::ProvedorDaRota(const QString &rotaUsada)
{
    const QString rota = rotaUsada.trimmed();
    const bool rotaPropria =
        rota.compare(u"ANTT"_s, Qt::CaseInsensitive) == 0 || rota.compare(u"IPEF"_s, Qt::CaseInsensitive) == 0;
    if (!rotaPropria || StrToCiotRota(rota) == m_rotaEscolhida)
        return *m_impl;
    if (!m_daLinha)
        m_daLinha = CriaProvedorCiot(StrToCiotRota(rota), m_empresaId);
    return *m_daLinha;
}

TqxCiotBase &TqxCiot::ProvedorDoCiot(const QString &NumeroCiot)
{
    // A CIOT goes back to the route that issued it, whatever the configuration names today.
    const std::unique_ptr<TCiot> linha =
        NumeroCiot.trimmed().isEmpty() ? nullptr : ControllerCiot::ObterPorNumero(NumeroCiot);
    return ProvedorDaRota(linha ? QString(linha->Rota_usada) : QString());
}

TqxCiot::~TqxCiot() = default;

bool TqxCiot::Gerar(const TCiotDadosViagem &Dados, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    // An attempt whose declaration may have left is settled on the route it went to.
    const std::unique_ptr<TCiot> tentativa = TqxCiotBase::TentativaDeclarada(Dados);
    m_ultimo = tentativa ? &ProvedorDaRota(tentativa->Rota_usada) : m_impl.get();
    return m_ultimo->Gerar(Dados, Resultado);
}

bool TqxCiot::Retificar(const TCiotDadosViagem &Dados, const QString &NumeroCiot, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    m_ultimo = &ProvedorDoCiot(NumeroCiot);
    return m_ultimo->Retificar(Dados, NumeroCiot, Resultado);
}

bool TqxCiot::Cancelar(const QString &NumeroCiot, const QString &Justificativa, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    return ProvedorDoCiot(NumeroCiot).Cancelar(NumeroCiot, Justificativa, Resultado);
}

bool TqxCiot::Encerrar(const QString &NumeroCiot, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    return ProvedorDoCiot(NumeroCiot).Encerrar(NumeroCiot, Resultado);
}

bool TqxCiot::Consultar(const QString &NumeroCiot, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    return ProvedorDoCiot(NumeroCiot).Consultar(NumeroCiot, Resultado);
}

bool TqxCiot::ConsultarTentativa(qint32 CodCiot, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    const std::unique_ptr<TCiot> linha = CodCiot > 0 ? ControllerCiot::Obter(CodCiot) : nullptr;
    return ProvedorDaRota(linha && linha->Codciot > 0 ? QString(linha->Rota_usada) : QString())
        .ConsultarTentativa(CodCiot, Resultado);
}

qint32 TqxCiot::UltimoCodCiot() const
{
    return m_ultimo ? m_ultimo->UltimoCodCiot() : m_impl->UltimoCodCiot();
}
