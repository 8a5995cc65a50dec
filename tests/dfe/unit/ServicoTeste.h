/*
 * Turns the abstract call frame into a service steered by public fields, so a test can shape a
 * call without a subclass of its own. The base class calls the overridden hooks during a run; the
 * Definir hooks copy Endereco, Acao and Dados into the members the frame works with, so a test
 * sets those fields before the call.
 */
#pragma once

#include "DFeWebService.h"

#include <functional>

// A service of the call frame that tests script: fixed address, namespace, action and
// request; the answer's content becomes RetWS.
class TServicoTeste : public TDFeWebService
{
public:
    using TDFeWebService::TDFeWebService;

    QString Endereco = QStringLiteral("https://127.0.0.1:1/ws");
    QString Acao = QStringLiteral("http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico/mdfeStatusServicoMDF");
    QString Dados = QStringLiteral("<consStatServMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
                                   "<tpAmb>2</tpAmb><xServ>STATUS</xServ></consStatServMDFe>");
    // Optional verdict on the answer, called with the service itself; when unset, the answer
    // counts as accepted.
    std::function<bool(TServicoTeste &)> Tratar;
    QString Prefixo;   // the saved files' prefix; empty: the frame's time stamp
    // Counts the FinalizarServico calls, so a test can see whether and how often a run got there.
    int Finalizados = 0;

    using TDFeWebService::DefinirEnvelopeSoap;

protected:
    void DefinirURL() override
    {
        URL = Endereco;
        VersaoServico = QStringLiteral("3.00");
    }
    void DefinirServicoEAction() override
    {
        Servico = QStringLiteral("http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico");
        SoapAction = Acao;
    }
    void DefinirDadosMsg() override { DadosMsg = Dados; }
    QString GerarVersaoDadosSoap() override { return QStringLiteral("<versaoDados>3.00</versaoDados>"); }
    bool TratarResposta() override
    {
        // Filled before Tratar runs, so the handler already finds the answer in RetWS.
        RetWS = RetornoWS;
        return Tratar ? Tratar(*this) : true;
    }
    void FinalizarServico() override { ++Finalizados; }
    QString GerarPrefixoArquivo() const override
    {
        return Prefixo.isEmpty() ? TDFeWebService::GerarPrefixoArquivo() : Prefixo;
    }
    QString GerarMsgLog() const override { return QStringLiteral("resumo da chamada"); }
    QString GerarMsgErro(const std::exception &) const override
    {
        return QStringLiteral("WebService Teste:\r\n- Inativo ou Inoperante tente novamente.");
    }
};
