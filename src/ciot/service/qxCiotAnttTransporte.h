#pragma once

#include "component/DesfechoPedidoCiot.h"
#include "util/JsonOrdenado.h"

#include <QString>

#include <memory>

class TCertificado;
class TCiotConfiguracao;

// The transport agency's two built-in service bases and the CA file that verifies them, from
// the section [CIOT] of "arquivo.ini" (UrlProducao, UrlHomologacao, ArquivoCA). Until the
// owner gives the real hosts the defaults are placeholders under ".invalid", which fail as an
// unknown host.
struct TEnderecosAgenciaCiot
{
    QString Producao;
    QString Homologacao;
    QString ArquivoCA; // empty: the system's roots
};
TEnderecosAgenciaCiot LerEnderecosAgenciaCiot();

// How the agency client reaches the service: the address of each operation, one JSON POST
// over mutual TLS with the configured client certificate, the texts of HTTP failures and the
// JSON log files. Nothing here throws.
class TqxCiotAnttTransporte
{
public:
    // The configuration is borrowed (null when none is loaded); the addresses are read now.
    explicit TqxCiotAnttTransporte(const TCiotConfiguracao *config);

    // Url_customizada when not blank; else the production base when Ambiente is "Producao"
    // in any letter case (not trimmed); else the homologation base.
    QString UrlBase() const;
    // The base, "/" unless it ends with one, "api/" and the operation.
    QString UrlOperacao(const QString &operacao) const;
    // POSTs the object's JSON text as UTF-8. True for the agency's answer with a status of 200 to
    // 299. The answer body comes back whatever the status; status is 0 when no answer came. A
    // failure gives the text for the user in erro (empty on success); saida (when given) tells how
    // the request ended (LerTrocaCiot: any status without the agency's answer, 2xx included, is an
    // answer that could not be read, erro then saying why).
    bool EnviarJson(const QString &operacao, const TJsonObjeto &corpo, QString &resposta, int &status, QString &erro,
                    TDesfechoPedidoCiot *saida = nullptr) const;
    // The certificate of the store whose serial number is the configured one (blanks and
    // letter case ignored); null when none is configured or the store has no such one.
    // Throws when the stored file no longer opens.
    std::unique_ptr<TCertificado> SelecionarCertificado() const;
    // Writes PastaCiotLog()/CIOT_<tag>_<yyyymmdd_hhnnss_zzz>.json (UTF-8, no BOM) with its
    // secrets hidden (OcultarSegredosCIOT). A name already taken gets "_2", "_3"... Returns the
    // file written, empty when none; then erro (when given) says why ("Não foi possível gravar
    // o arquivo ...").
    QString GravarLogJson(const QString &tag, const QString &texto, QString *erro = nullptr) const;

    // Settings the tests lower or point elsewhere.
    int TimeOutConexaoMs = 30000;
    int TimeOutMs = 90000;     // the whole exchange: 30 s to connect, 60 s to answer
    QString PastaCertificados; // empty: the store's default folder
    TEnderecosAgenciaCiot Enderecos;

private:
    const TCiotConfiguracao *m_config;
};
