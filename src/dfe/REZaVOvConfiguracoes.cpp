#include "REZaVOvConfiguracoes.h"

#include "REZaVOv.h"
#include "util/FiltroTexto.h"
#include "util/PastaBase.h"
#include "util/TextoArquivo.h"
#include "zcnConversao.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
// Reversible byte-wise scrambling: it only keeps the password from standing in memory as
// plain text, it is no encryption.
QByteArray Embaralhar(const QByteArray &dados, const QByteArray &chave)
{
    if (chave.isEmpty())
        return dados;
    QByteArray r = dados;
    for (qsizetype i = 0; i < r.size(); ++i)
        r[i] = char(r[i] ^ chave[i % chave.size()]);
    return r;
}

QString ComSeparador(QString caminho)
{
    caminho = caminho.trimmed();
    if (!caminho.isEmpty() && !caminho.endsWith(u'/'))
        caminho += u'/';
    return caminho;
}

void Junta(QString &caminho, const QString &parte)
{
    if (!caminho.endsWith(u'/'))
        caminho += u'/';
    caminho += parte;
}

QString CriaPasta(const QString &caminho)
{
    if (!QDir().mkpath(caminho))
        throw EREZaVOvException(u"Não foi possível criar a pasta: %1"_s.arg(caminho));
    return caminho;
}
} // namespace

// --- time zone ---------------------------------------------------------------------------

TConfigFusoHorario TTimeZoneConf::ComoConfigFuso() const
{
    if (ModoDeteccao == TModoFusoHorario::tmManual)
        return {ModoDeteccao, TimeZoneStr.trimmed()};
    return {ModoDeteccao, QString()};
}

QString TTimeZoneConf::OffsetTexto(const QString &uf, const QDateTime &momento) const
{
    return OffsetFusoHorario(ComoConfigFuso(), uf, TDateTime::FromDateTime(momento));
}

void AplicaFusoHorario(const TTimeZoneConf &conf)
{
    DefinirFusoHorario(conf.ComoConfigFuso());
}

QString OrdenacaoPathToStr(TTagOrdenacaoPath item)
{
    switch (item) {
    case opCNPJ: return u"CNPJ"_s;
    case opModelo: return u"Modelo"_s;
    case opData: return u"Data"_s;
    case opLiteral: return u"Literal"_s;
    case opIE: return u"IE"_s;
    default: return u"(nenhum)"_s;
    }
}

// --- groups ------------------------------------------------------------------------------

TREZaVOv *TGrupoConf::Componente() const
{
    return m_configuracoes ? m_configuracoes->Owner() : nullptr;
}

TDFeSSL *TGrupoConf::SSL() const
{
    TREZaVOv *c = Componente();
    return c ? &c->SSL() : nullptr;
}

QString TGeralConf::FormatoAlertaPadrao()
{
    return u"TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%."_s;
}

QString TGeralConf::FormatoAlerta() const
{
    for (const char16_t *marca : {u"%TAGNIVEL%", u"%TAG%", u"%ID%", u"%MSG%", u"%DESCRICAO%"})
        if (m_formatoAlerta.contains(QStringView(marca)))
            return m_formatoAlerta;
    return FormatoAlertaPadrao();
}

void TGeralConf::SetSSLLib(TSSLLib valor)
{
    struct Preset { TSSLCryptLib c; TSSLHttpLib h; TSSLXmlSignLib x; };
    static const Preset presets[] = {
        {cryNone, httpNone, xsNone}, {cryOpenSSL, httpOpenSSL, xsLibXml2}, {cryCapicom, httpWinINet, xsMsXmlCapicom},
        {cryCapicom, httpIndy, xsMsXmlCapicom}, {cryWinCrypt, httpWinHttp, xsLibXml2}};
    m_recalcular = false;
    struct Religa { bool &f; ~Religa() { f = true; } } religa{m_recalcular};
    if (valor != libCustom) {
        const Preset &p = presets[valor];
        SetSSLCryptLib(p.c);
        SetSSLHttpLib(p.h);
        SetSSLXmlSignLib(p.x);
    }
    m_sslLib = valor;
}

void TGeralConf::SetSSLCryptLib(TSSLCryptLib valor)
{
    if (TDFeSSL *ssl = SSL())
        ssl->SSLCryptLib = valor;
    m_cryptLib = valor;
    RecalcularSSLLib();
}

void TGeralConf::SetSSLHttpLib(TSSLHttpLib valor)
{
    if (TDFeSSL *ssl = SSL())
        ssl->SSLHttpLib = valor;
    m_httpLib = valor;
    RecalcularSSLLib();
}

void TGeralConf::SetSSLXmlSignLib(TSSLXmlSignLib valor)
{
    if (TDFeSSL *ssl = SSL())
        ssl->SSLXmlSignLib = valor;
    m_xmlSignLib = valor;
    RecalcularSSLLib();
}

void TGeralConf::RecalcularSSLLib()
{
    if (!m_recalcular)
        return;
    const auto e = [this](TSSLCryptLib c, TSSLHttpLib h, TSSLXmlSignLib x) {
        return m_cryptLib == c && m_httpLib == h && m_xmlSignLib == x;
    };
    if (e(cryOpenSSL, httpOpenSSL, xsLibXml2))
        m_sslLib = libOpenSSL;
    else if (e(cryNone, httpNone, xsNone))
        m_sslLib = libNone;
    else if (e(cryCapicom, httpWinINet, xsMsXmlCapicom))
        m_sslLib = libCapicom;
    else if (e(cryCapicom, httpIndy, xsMsXmlCapicom))
        m_sslLib = libCapicomSoap;
    else if (e(cryWinCrypt, httpWinHttp, xsLibXml2))
        m_sslLib = libWinCrypt;
    else
        m_sslLib = libCustom;
}

void TGeralConf::Assign(const TGeralConf &o)
{
    SetSSLLib(o.SSLLib());
    SetSSLCryptLib(o.SSLCryptLib());
    SetSSLHttpLib(o.SSLHttpLib());
    SetSSLXmlSignLib(o.SSLXmlSignLib());
    FormaEmissao = o.FormaEmissao;
    Salvar = o.Salvar;
    ExibirErroSchema = o.ExibirErroSchema;
    SetFormatoAlerta(o.FormatoAlerta());
    RetirarAcentos = o.RetirarAcentos;
    RetirarEspacos = o.RetirarEspacos;
    IdentarXML = o.IdentarXML;
    ValidarDigest = o.ValidarDigest;
}

void TWebServicesConf::SetUF(const QString &valor)
{
    const int codigo = SiglaUFToCodigoIBGE(valor);
    if (codigo < 0)
        throw EREZaVOvException(u"UF inválida: \"%1\""_s.arg(valor));
    m_uf = valor;
    m_ufCodigo = codigo;
}

#define PROXY_SETTER(Nome, membro)                         \
    void TWebServicesConf::Set##Nome(const QString &v)     \
    {                                                      \
        if (v == membro)                                   \
            return;                                        \
        membro = v;                                        \
        if (TDFeSSL *ssl = SSL())                          \
            ssl->Nome = v;                                 \
    }
PROXY_SETTER(ProxyHost, m_proxyHost)
PROXY_SETTER(ProxyPort, m_proxyPort)
PROXY_SETTER(ProxyUser, m_proxyUser)
PROXY_SETTER(ProxyPass, m_proxyPass)
#undef PROXY_SETTER

void TWebServicesConf::SetTimeOut(int valor)
{
    if (valor == m_timeOut)
        return;
    m_timeOut = valor;
    if (TDFeSSL *ssl = SSL())
        ssl->TimeOut = valor;
}

void TWebServicesConf::SetTimeOutPorThread(bool valor)
{
    if (valor == m_timeOutPorThread)
        return;
    m_timeOutPorThread = valor;
    if (TDFeSSL *ssl = SSL())
        ssl->TimeOutPorThread = valor;
}

void TWebServicesConf::SetSSLType(TSSLType valor)
{
    if (valor == m_sslType)
        return;
    m_sslType = valor;
    if (TDFeSSL *ssl = SSL())
        ssl->SSLType = valor;
}

void TWebServicesConf::Assign(const TWebServicesConf &o)
{
    ResourceName = o.ResourceName;
    Visualizar = o.Visualizar;
    SetUF(o.UF());
    Ambiente = o.Ambiente;
    SetProxyHost(o.ProxyHost());
    SetProxyPort(o.ProxyPort());
    SetProxyUser(o.ProxyUser());
    SetProxyPass(o.ProxyPass());
    AguardarConsultaRet = o.AguardarConsultaRet;
    SetTentativas(o.Tentativas());
    SetIntervaloTentativas(o.IntervaloTentativas());
    AjustaAguardaConsultaRet = o.AjustaAguardaConsultaRet;
    Salvar = o.Salvar;
    QuebradeLinha = o.QuebradeLinha;
    SetSSLType(o.SSLType());
    SetTimeOut(o.TimeOut());
    SetTimeOutPorThread(o.TimeOutPorThread());
    Params = o.Params;
    TimeZoneConf = o.TimeZoneConf;
}

QByteArray TWebServicesConf::LerParamsIniServicos() const
{
    const QString nome = Configuracoes()->Arquivos().IniServicos().trimmed();
    if (nome.isEmpty())
        return {};
    QFile arquivo(nome);
    if (!arquivo.exists() || !arquivo.open(QIODevice::ReadOnly))
        return {};
    return arquivo.readAll();
}

QByteArray TWebServicesConf::LerParamsInterno() const
{
    Q_INIT_RESOURCE(servicos);
    QFile recurso(u":/servicos/"_s + ResourceName + u".ini"_s);
    if (!recurso.open(QIODevice::ReadOnly))
        throw Exception(u"Recurso não encontrado: %1"_s.arg(ResourceName));
    return recurso.readAll();
}

void TWebServicesConf::LerParams()
{
    QByteArray bytes = LerParamsIniServicos();
    if (bytes.isEmpty())
        bytes = LerParamsInterno();
    Params = DecodificaTextoArquivo(bytes).split(QRegularExpression(u"\r\n|\n|\r"_s));
}

#define CERT_SETTER(Nome, Tipo, membro)                  \
    void TCertificadosConf::Set##Nome(const Tipo &v)     \
    {                                                    \
        if (v == membro)                                 \
            return;                                      \
        membro = v;                                      \
        if (TDFeSSL *ssl = SSL())                        \
            ssl->Set##Nome(v);                           \
    }
CERT_SETTER(URLPFX, QString, m_urlPFX)
CERT_SETTER(ArquivoPFX, QString, m_arquivoPFX)
CERT_SETTER(DadosPFX, QByteArray, m_dadosPFX)
#undef CERT_SETTER

void TCertificadosConf::SetNumeroSerie(const QString &v)
{
    QString serie = v;
    serie.remove(u' ');
    serie = serie.trimmed().toUpper();
    if (serie == m_numeroSerie)
        return;
    m_numeroSerie = serie;
    if (TDFeSSL *ssl = SSL())
        ssl->SetNumeroSerie(serie);
}

QByteArray TCertificadosConf::Senha() const
{
    return Embaralhar(m_senhaEmbaralhada, m_chave);
}

void TCertificadosConf::SetSenha(const QByteArray &v)
{
    if (Embaralhar(v, m_chave) == m_senhaEmbaralhada)
        return;
    m_chave = QTime::currentTime().toString(u"hhmmsszzz"_s).toLatin1();
    m_senhaEmbaralhada = Embaralhar(v, m_chave);
    if (TDFeSSL *ssl = SSL())
        ssl->SetSenha(v);
}

void TCertificadosConf::Assign(const TCertificadosConf &o)
{
    SetDadosPFX(o.DadosPFX());
    SetSenha(o.Senha());
    SetNumeroSerie(o.NumeroSerie());
    SetArquivoPFX(o.ArquivoPFX());
    SetURLPFX(o.URLPFX());
    VerificarValidade = o.VerificarValidade;
}

QString TArquivosConf::PathSalvar() const
{
    if (m_pathSalvar.trimmed().isEmpty() && Componente())
        m_pathSalvar = CaminhoBase(u"Docs"_s);
    m_pathSalvar = ComSeparador(m_pathSalvar);
    return m_pathSalvar;
}

QString TArquivosConf::PathSchemas() const
{
    if (m_pathSchemas.trimmed().isEmpty() && Componente())
        m_pathSchemas = CaminhoBase(u"Schemas"_s);
    m_pathSchemas = ComSeparador(m_pathSchemas);
    return m_pathSchemas;
}

QString TArquivosConf::IniServicos() const
{
    if (m_iniServicos.isEmpty() && Componente())
        m_iniServicos = CaminhoBase(Configuracoes()->WebServices().ResourceName + u".ini"_s);
    return m_iniServicos;
}

void TArquivosConf::SetSepararPorMes(bool v)
{
    m_porMes = v;
    if (!v)
        m_porDia = false;
}

void TArquivosConf::SetSepararPorDia(bool v)
{
    m_porDia = v;
    if (v)
        m_porMes = true;
}

void TArquivosConf::Assign(const TArquivosConf &o)
{
    SetPathSalvar(o.PathSalvar());
    SetPathSchemas(o.PathSchemas());
    SetIniServicos(o.IniServicos());
    Salvar = o.Salvar;
    AdicionarLiteral = o.AdicionarLiteral;
    SepararPorCNPJ = o.SepararPorCNPJ;
    SepararPorIE = o.SepararPorIE;
    SepararPorModelo = o.SepararPorModelo;
    SetSepararPorMes(o.SepararPorMes());
    SetSepararPorDia(o.SepararPorDia());
    SepararPorAno = o.SepararPorAno;
    DownloadDFe = o.DownloadDFe;
    OrdenacaoPath = o.OrdenacaoPath;
}

QString TArquivosConf::GetPath(const QString &aPath, const QString &aLiteral, const QString &cnpj,
                               const QString &ie, TDateTime data, const QString &modeloDescr)
{
    QString caminho = aPath.trimmed().isEmpty() ? PathSalvar() : aPath.trimmed();
    if (OrdenacaoPath.isEmpty()) {
        if (SepararPorCNPJ) OrdenacaoPath << opCNPJ;
        if (SepararPorIE) OrdenacaoPath << opIE;
        if (SepararPorModelo) OrdenacaoPath << opModelo;
        if (SepararPorAno || SepararPorMes() || SepararPorDia()) OrdenacaoPath << opData;
        if (AdicionarLiteral) OrdenacaoPath << opLiteral;
    }
    for (TTagOrdenacaoPath item : std::as_const(OrdenacaoPath)) {
        switch (item) {
        case opCNPJ: {
            QString doc = SomenteLetrasENumeros(cnpj).toUpper();
            if (doc.isEmpty() && Componente()) {
                try {
                    doc = SomenteLetrasENumeros(SSL()->CertCNPJ()).toUpper();
                } catch (const Exception &) {
                    // no certificate to take it from: no CNPJ folder
                }
            }
            if (!doc.isEmpty())
                Junta(caminho, doc);
            break;
        }
        case opIE:
            if (const QString digitos = SomenteNumeros(ie); !digitos.isEmpty())
                Junta(caminho, digitos);
            break;
        case opModelo:
            Junta(caminho, !modeloDescr.isEmpty() || !Componente() ? modeloDescr : Componente()->GetNomeModeloDFe());
            break;
        case opData: {
            const QDate dia = data.IsZero() ? QDate::currentDate() : data.Date();
            const QString ano = u"%1"_s.arg(dia.year(), 4, 10, QChar(u'0'));
            const QString mes = u"%1"_s.arg(dia.month(), 2, 10, QChar(u'0'));
            if (SepararPorAno)
                Junta(caminho, ano);
            if (SepararPorMes()) {
                Junta(caminho, SepararPorAno ? mes : ano + mes);
                if (SepararPorDia())
                    Junta(caminho, u"%1"_s.arg(dia.day(), 2, 10, QChar(u'0')));
            }
            break;
        }
        case opLiteral: {
            // A trailing separator (the save folder's getter adds one) does not hide the literal.
            QStringView semBarra(caminho);
            while (semBarra.endsWith(u'/'))
                semBarra.chop(1);
            if (!aLiteral.isEmpty() && !semBarra.endsWith(aLiteral))
                Junta(caminho, aLiteral);
            break;
        }
        case opNenhum:
            break;
        }
    }
    return CriaPasta(caminho);
}

QString TArquivosConf::BaseDownload(const QString &xNome)
{
    if (DownloadDFe.PathDownload.isEmpty())
        DownloadDFe.PathDownload = PathSalvar();
    QString base = DownloadDFe.PathDownload;
    QString nome;
    for (QChar c : xNome)
        if (c.isLetterOrNumber())
            nome += c;
    if (DownloadDFe.SepararPorNome && !nome.isEmpty())
        Junta(base, nome);
    return base;
}

QString TArquivosConf::GetPathDownload(const QString &xNome, const QString &cnpj, const QString &ie, TDateTime data)
{
    return GetPath(BaseDownload(xNome), u"Down"_s, cnpj, ie, data, {});
}

QString TArquivosConf::GetPathDownloadEvento(TZORoTipoEvento tipo, const QString &xNome, const QString &cnpj,
                                             const QString &ie, TDateTime data)
{
    QString caminho = GetPath(BaseDownload(xNome), u"Evento"_s, cnpj, ie, data, {});
    if (AdicionarLiteral) {
        Junta(caminho, TipoEventoToNome(tipo));
        CriaPasta(caminho);
    }
    return caminho;
}

void TRespTecConf::Assign(const TRespTecConf &o)
{
    IdCSRT = o.IdCSRT;
    CSRT = o.CSRT;
}

// --- configuration -------------------------------------------------------------------------

TConfiguracoes::TConfiguracoes(TREZaVOv *owner) : m_owner(owner) {}
TConfiguracoes::~TConfiguracoes() = default;

void TConfiguracoes::CriarGrupos()
{
    m_geral = CreateGeralConf();
    m_webServices = CreateWebServicesConf();
    m_certificados = CreateCertificadosConf();
    m_arquivos = CreateArquivosConf();
    m_respTec = CreateRespTecConf();
}

std::unique_ptr<TGeralConf> TConfiguracoes::CreateGeralConf() { return std::make_unique<TGeralConf>(this); }
std::unique_ptr<TWebServicesConf> TConfiguracoes::CreateWebServicesConf() { return std::make_unique<TWebServicesConf>(this); }
std::unique_ptr<TCertificadosConf> TConfiguracoes::CreateCertificadosConf() { return std::make_unique<TCertificadosConf>(this); }
std::unique_ptr<TArquivosConf> TConfiguracoes::CreateArquivosConf() { return std::make_unique<TArquivosConf>(this); }
std::unique_ptr<TRespTecConf> TConfiguracoes::CreateRespTecConf() { return std::make_unique<TRespTecConf>(this); }

void TConfiguracoes::Assign(const TConfiguracoes &o)
{
    Geral().Assign(o.Geral());
    WebServices().Assign(o.WebServices());
    Certificados().Assign(o.Certificados());
    Arquivos().Assign(o.Arquivos());
    RespTec().Assign(o.RespTec());
}

void TConfiguracoes::LerParams(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.exists())
        throw EREZaVOvException(u"Arquivo de Parâmetro não encontrado: "_s + arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EREZaVOvException(u"Erro ao ler o arquivo de parâmetro %1: %2"_s.arg(arquivo, f.errorString()));
    WebServices().Params = DecodificaTextoArquivo(f.readAll()).split(QRegularExpression(u"\r\n|\n|\r"_s));
}
