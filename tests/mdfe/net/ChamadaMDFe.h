#pragma once

#include "DFeWebService.h"
#include "servicos/ROZaZEDo.h"

#include <QString>

// One MDF-e service call through the common call frame, for the fake authority's tests: the
// URL and version come from the component's service list, the header carries cUF (the
// configured one unless given) and versaoDados; the answer's result element becomes RetWS,
// unescaped when the peer sent it as text.
class TChamadaMDFe : public TDFeWebService
{
public:
    TChamadaMDFe(TROZaZEDo &componente, TLayOutMDFe layout, const QString &servico, const QString &operacao,
                 const QString &resultado)
        : TDFeWebService(componente), m_componente(componente), m_layout(layout), m_servico(servico),
          m_operacao(operacao), m_resultado(resultado)
    {
        HeaderElement = QStringLiteral("mdfeCabecMsg");
        BodyElement = QStringLiteral("mdfeDadosMsg");
        ArqEnv = QStringLiteral("ped");
        ArqResp = QStringLiteral("ret");
    }

    QString Dados;
    int cUF = 0; // 0: the configured one

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override { DadosMsg = Dados; }
    QString GerarVersaoDadosSoap() override;
    QString GerarUFSoap() override;
    bool TratarResposta() override;
    QString GerarMsgErro(const std::exception &) const override
    {
        return QStringLiteral("WebService ") + m_servico
            + QStringLiteral(":\r\n- Inativo ou Inoperante tente novamente.");
    }

private:
    TROZaZEDo &m_componente;
    TLayOutMDFe m_layout;
    QString m_servico, m_operacao, m_resultado;
};
