#pragma once

#include "util/FusoHorario.h"

#include "REZaVOv.Conversao.h"
#include "REZaVOvException.h"
#include "ssl/ArquivoSenhas.h"
#include "ssl/DFeSSL.h"
#include "util/DateTime.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

class IniFile;
class TREZaVOv;
class TConfiguracoes;

// How date-times sent to the tax authority get their offset: by default the issuer state's
// legal zone; the machine's zone or a fixed text such as "-03:00" when chosen.
struct TTimeZoneConf
{
    TModoFusoHorario ModoDeteccao = TModoFusoHorario::tmPorUF;
    QString TimeZoneStr;   // tmManual: "-03:00" and the like

    // The offset text ("-03:00") at that wall-clock moment by the mode.
    QString OffsetTexto(const QString &uf, const QDateTime &momento = QDateTime::currentDateTime()) const;
    TConfigFusoHorario ComoConfigFuso() const;
    friend bool operator==(const TTimeZoneConf &, const TTimeZoneConf &) = default;
};
// Makes this setting the process-wide one the XML writers read (main thread only).
// Throws Exception for a manual offset that is not like "-03:00".
void AplicaFusoHorario(const TTimeZoneConf &conf);

enum TTagOrdenacaoPath { opNenhum, opCNPJ, opModelo, opData, opLiteral, opIE };
QString OrdenacaoPathToStr(TTagOrdenacaoPath item);   // "(nenhum)", "CNPJ", ... "IE"

// Base of the five groups: the back reference to the configuration and, through its owner,
// to the component's facade.
class TGrupoConf
{
public:
    explicit TGrupoConf(TConfiguracoes *configuracoes) : m_configuracoes(configuracoes) {}
    virtual ~TGrupoConf() = default;
    TGrupoConf(const TGrupoConf &) = delete;
    TGrupoConf &operator=(const TGrupoConf &) = delete;
    TConfiguracoes *Configuracoes() const { return m_configuracoes; }

protected:
    TREZaVOv *Componente() const;
    TDFeSSL *SSL() const;   // null without an owner component

    // Passwords never go into the INI: they are kept in the owner-only password file of the
    // certificate store, under an id the INI holds ("IdSenhas" of "DFe"), by section and key.
    // Writing drops that key from the INI, should an older file hold one; an empty password
    // with no id yet writes nothing.
    void GravarSenha(IniFile &ini, const QString &secao, const QString &chave, const QByteArray &senha) const;
    // Nothing when the INI has no id or the password file has no such entry.
    std::optional<QByteArray> LerSenha(const IniFile &ini, const QString &secao, const QString &chave) const;
    // The configuration's own INI section; empty skips its keys.
    const QString &SessaoIni() const;

private:
    TConfiguracoes *m_configuracoes;
};

class TGeralConf : public TGrupoConf
{
public:
    using TGrupoConf::TGrupoConf;
    virtual void Assign(const TGeralConf &origem);
    // Reading takes each current value as the default of its key; a number that is no value
    // of its enumeration keeps the current one.
    virtual void GravarIni(IniFile &ini) const;
    virtual void LerIni(const IniFile &ini);

    TSSLLib SSLLib() const { return m_sslLib; }
    void SetSSLLib(TSSLLib valor);
    TSSLCryptLib SSLCryptLib() const { return m_cryptLib; }
    void SetSSLCryptLib(TSSLCryptLib valor);
    TSSLHttpLib SSLHttpLib() const { return m_httpLib; }
    void SetSSLHttpLib(TSSLHttpLib valor);
    TSSLXmlSignLib SSLXmlSignLib() const { return m_xmlSignLib; }
    void SetSSLXmlSignLib(TSSLXmlSignLib valor);

    TZORoTipoEmissao FormaEmissao = teNormal;
    int FormaEmissaoCodigo() const { return int(FormaEmissao) + 1; }
    bool Salvar = true;
    bool ExibirErroSchema = true;
    // The stored format, or the default when it holds none of the placeholders.
    QString FormatoAlerta() const;
    void SetFormatoAlerta(const QString &valor) { m_formatoAlerta = valor; }
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    bool ValidarDigest = true;

    static QString FormatoAlertaPadrao();

private:
    void RecalcularSSLLib();
    TSSLLib m_sslLib = libNone;
    TSSLCryptLib m_cryptLib = cryNone;
    TSSLHttpLib m_httpLib = httpNone;
    TSSLXmlSignLib m_xmlSignLib = xsNone;
    bool m_recalcular = true;
    QString m_formatoAlerta = FormatoAlertaPadrao();
};

class TWebServicesConf : public TGrupoConf
{
public:
    using TGrupoConf::TGrupoConf;
    virtual void Assign(const TWebServicesConf &origem);
    virtual void GravarIni(IniFile &ini) const;
    // With validarAmbiente, an "Ambiente" other than 0 or 1 throws
    // EZORoConversaoEnumeradoException and the keys after it are not read; without, it
    // keeps the current environment.
    virtual void LerIni(const IniFile &ini, bool validarAmbiente = true);

    QString ResourceName = QStringLiteral("ZORoServicos");
    bool Visualizar = false;
    const QString &UF() const { return m_uf; }
    int UFCodigo() const { return m_ufCodigo; }
    // One of the 27 state abbreviations, exact and upper case. Throws EREZaVOvException
    // "UF inválida: <value>" for anything else; the current state stays.
    void SetUF(const QString &valor);
    TZORoTipoAmbiente Ambiente = taHomologacao;
    int AmbienteCodigo() const { return Ambiente == taProducao ? 1 : 2; }

    const QString &ProxyHost() const { return m_proxyHost; }
    const QString &ProxyPort() const { return m_proxyPort; }
    const QString &ProxyUser() const { return m_proxyUser; }
    const QString &ProxyPass() const { return m_proxyPass; }
    void SetProxyHost(const QString &v);
    void SetProxyPort(const QString &v);
    void SetProxyUser(const QString &v);
    void SetProxyPass(const QString &v);

    quint32 AguardarConsultaRet = 0;
    int Tentativas() const { return m_tentativas; }
    void SetTentativas(int valor) { m_tentativas = valor <= 0 ? 5 : valor; }
    quint32 IntervaloTentativas() const { return m_intervalo; }
    void SetIntervaloTentativas(quint32 valor) { m_intervalo = valor < 1000 ? 1000 : valor; }
    bool AjustaAguardaConsultaRet = false;
    bool Salvar = false;
    QStringList Params;
    int TimeOut() const { return m_timeOut; }
    void SetTimeOut(int valor);
    bool TimeOutPorThread() const { return m_timeOutPorThread; }
    void SetTimeOutPorThread(bool valor);
    QString QuebradeLinha = QStringLiteral("|");
    TTimeZoneConf TimeZoneConf;
    TSSLType SSLType() const { return m_sslType; }
    void SetSSLType(TSSLType valor);

    // The service-address list: the IniServicos file when it holds anything, else the
    // program's resource ResourceName. Throws Exception when the resource is missing.
    virtual void LerParams();
    virtual QByteArray LerParamsIniServicos() const;
    virtual QByteArray LerParamsInterno() const;

private:
    QString m_uf = QStringLiteral("SP");
    int m_ufCodigo = 35;
    QString m_proxyHost, m_proxyPort, m_proxyUser, m_proxyPass;
    int m_tentativas = 5;
    quint32 m_intervalo = 1000;
    int m_timeOut = 5000;
    bool m_timeOutPorThread = false;
    TSSLType m_sslType = LT_TLSv1_2;
};

class TCertificadosConf : public TGrupoConf
{
public:
    using TGrupoConf::TGrupoConf;
    virtual void Assign(const TCertificadosConf &origem);
    virtual void GravarIni(IniFile &ini) const;
    virtual void LerIni(const IniFile &ini);

    const QString &URLPFX() const { return m_urlPFX; }
    void SetURLPFX(const QString &v);
    const QString &ArquivoPFX() const { return m_arquivoPFX; }
    void SetArquivoPFX(const QString &v);
    const QByteArray &DadosPFX() const { return m_dadosPFX; }
    void SetDadosPFX(const QByteArray &v);
    // Stored without blanks, trimmed and upper-cased.
    const QString &NumeroSerie() const { return m_numeroSerie; }
    void SetNumeroSerie(const QString &v);
    // The password is kept scrambled with a key taken when it is set; the getter returns it
    // in plain. Setting the same password again changes nothing.
    QByteArray Senha() const;
    void SetSenha(const QByteArray &v);
    const QByteArray &ChaveSenha() const { return m_chave; }
    bool VerificarValidade = true;

private:
    QString m_urlPFX, m_arquivoPFX, m_numeroSerie;
    QByteArray m_dadosPFX, m_senhaEmbaralhada, m_chave;
};

struct TDownloadConf
{
    QString PathDownload;
    bool SepararPorNome = false;
    friend bool operator==(const TDownloadConf &, const TDownloadConf &) = default;
};

class TArquivosConf : public TGrupoConf
{
public:
    using TGrupoConf::TGrupoConf;
    virtual void Assign(const TArquivosConf &origem);
    virtual void GravarIni(IniFile &ini) const;
    virtual void LerIni(const IniFile &ini);

    // Empty values become the base folder + "Docs" / "Schemas" (with an owner); the result
    // is trimmed and ends with a separator unless empty.
    QString PathSalvar() const;
    void SetPathSalvar(const QString &v) { m_pathSalvar = v; }
    QString PathSchemas() const;
    void SetPathSchemas(const QString &v) { m_pathSchemas = v; }
    // Empty becomes the base folder + ResourceName + ".ini" (with an owner).
    QString IniServicos() const;
    void SetIniServicos(const QString &v) { m_iniServicos = v; }

    bool Salvar = true;
    bool AdicionarLiteral = false;
    bool SepararPorCNPJ = false;
    bool SepararPorIE = false;
    bool SepararPorModelo = false;
    bool SepararPorAno = false;
    bool SepararPorMes() const { return m_porMes; }
    void SetSepararPorMes(bool v);      // false also clears SepararPorDia
    bool SepararPorDia() const { return m_porDia; }
    void SetSepararPorDia(bool v);      // true also sets SepararPorMes
    TDownloadConf DownloadDFe;
    QList<TTagOrdenacaoPath> OrdenacaoPath;

    // The folder for saved files (created with its parents). Throws EREZaVOvException when
    // it cannot be created.
    virtual QString GetPath(const QString &aPath, const QString &aLiteral, const QString &cnpj = {},
                            const QString &ie = {}, TDateTime data = {}, const QString &modeloDescr = {});
    QString GetPathDownload(const QString &xNome, const QString &cnpj = {}, const QString &ie = {},
                            TDateTime data = {});
    QString GetPathDownloadEvento(TZORoTipoEvento tipo, const QString &xNome, const QString &cnpj = {},
                                  const QString &ie = {}, TDateTime data = {});

private:
    QString BaseDownload(const QString &xNome);
    mutable QString m_pathSalvar, m_pathSchemas, m_iniServicos;
    bool m_porMes = false;
    bool m_porDia = false;
};

class TRespTecConf : public TGrupoConf
{
public:
    using TGrupoConf::TGrupoConf;
    virtual void Assign(const TRespTecConf &origem);
    virtual void GravarIni(IniFile &ini) const;
    virtual void LerIni(const IniFile &ini);
    int IdCSRT = 0;
    QString CSRT;
};

// The configuration of a fiscal-document component. Made in two steps so the group
// factories of a derived configuration run: construct, then CriarGrupos (Nova does both).
class TConfiguracoes
{
public:
    explicit TConfiguracoes(TREZaVOv *owner);
    virtual ~TConfiguracoes();
    TConfiguracoes(const TConfiguracoes &) = delete;
    TConfiguracoes &operator=(const TConfiguracoes &) = delete;

    template<typename T = TConfiguracoes, typename... A>
    static std::unique_ptr<T> Nova(A &&...args)
    {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        c->CriarGrupos();
        return c;
    }
    template<typename T = TConfiguracoes>
    static std::unique_ptr<T> NovaNomeandoSessao(TREZaVOv *owner, const QString &sessao)
    {
        auto c = Nova<T>(owner);
        c->SessaoIni = sessao;
        return c;
    }
    void CriarGrupos();

    TREZaVOv *Owner() const { return m_owner; }
    TGeralConf &Geral() const { return *m_geral; }
    TWebServicesConf &WebServices() const { return *m_webServices; }
    TCertificadosConf &Certificados() const { return *m_certificados; }
    TArquivosConf &Arquivos() const { return *m_arquivos; }
    TRespTecConf &RespTec() const { return *m_respTec; }

    QString SessaoIni;
    // Carried for callers that set it; no password is written to the INI, scrambled or not.
    QByteArray ChaveCryptINI;

    virtual void Assign(const TConfiguracoes &origem);
    // Every group in the order Geral, WebServices, Certificados, Arquivos, RespTec. The
    // certificate, proxy and other passwords go to the owner-only password file of the
    // certificate store, never to the INI. Throws Exception when a file cannot be saved.
    virtual void GravarIni(IniFile &ini) const;
    // validarAmbiente goes to WebServices.
    virtual void LerIni(const IniFile &ini, bool validarAmbiente = true);
    // The password file GravarIni writes: the certificate store's of the component's facade.
    TArquivoSenhas ArquivoSenhas() const;
    // Raises "Arquivo de Parâmetro não encontrado: <name>" for a missing file; otherwise
    // loads the file's lines into WebServices().Params.
    void LerParams(const QString &arquivo);

protected:
    virtual std::unique_ptr<TGeralConf> CreateGeralConf();
    virtual std::unique_ptr<TWebServicesConf> CreateWebServicesConf();
    virtual std::unique_ptr<TCertificadosConf> CreateCertificadosConf();
    virtual std::unique_ptr<TArquivosConf> CreateArquivosConf();
    virtual std::unique_ptr<TRespTecConf> CreateRespTecConf();

private:
    TREZaVOv *m_owner;
    std::unique_ptr<TGeralConf> m_geral;
    std::unique_ptr<TWebServicesConf> m_webServices;
    std::unique_ptr<TCertificadosConf> m_certificados;
    std::unique_ptr<TArquivosConf> m_arquivos;
    std::unique_ptr<TRespTecConf> m_respTec;
};
