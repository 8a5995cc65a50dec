/*
 * Keeps the settings of a document-issuing component in five groups (general, web services,
 * certificates, folders and technical contact) and moves them between memory, an INI file and the
 * component's SSL object. Setters that concern the connection store the value and also pass it to
 * the SSL object when the configuration has an owner. Keys shared by several uses go to fixed INI
 * sections, and the remaining ones go to the section named by SessaoIni, which may be empty.
 * Passwords travel separately: the INI holds only an id, and the password file keeps the values
 * under it. The folder group also builds and creates the paths where documents are saved.
 * CriarGrupos has to run before any group is used.
 */
#include "REZaVOvConfiguracoes.h"

#include "REZaVOv.h"
#include "ini/IniFile.h"
#include "ssl/RepositorioCertificados.h"
#include "util/FiltroTexto.h"
#include "util/GravacaoArquivo.h"
#include "util/PastaBase.h"
#include "util/TextoArquivo.h"
#include "zcnConversao.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {
// Reversible byte-wise scrambling: it only keeps the password from standing in memory as
// plain text, it is no encryption.
QByteArray Embaralhar(const QByteArray &dados, const QByteArray &chave)
{
    // Without a key there is nothing to combine with, and the remainder below would divide by
    // zero.
    if (chave.isEmpty())
        return dados;
    QByteArray r = dados;
    // The key repeats along the data, and XOR undoes itself, so one function serves both
    // directions: 0x41 ^ 0x30 gives 0x71, and 0x71 ^ 0x30 gives 0x41 again.
    for (qsizetype i = 0; i < r.size(); ++i)
        r[i] = char(r[i] ^ chave[i % chave.size()]);
    return r;
}

// A blank path stays empty instead of becoming "/", so callers can still tell that no folder was
// set.
QString ComSeparador(QString caminho)
{
    caminho = caminho.trimmed();
    if (!caminho.isEmpty() && !caminho.endsWith(u'/'))
        caminho += u'/';
    return caminho;
}

// Adds a separator only when one is missing, so "a" and "a/" joined with "b" both give "a/b".
void Junta(QString &caminho, const QString &parte)
{
    if (!caminho.endsWith(u'/'))
        caminho += u'/';
    caminho += parte;
}

QString CriaPasta(const QString &caminho)
{
    // An empty reason means the folder is ready to use; a non-empty one becomes part of the
    // exception's message.
    if (const QString motivo = CriaPastaGravacao(caminho, PapelDaPasta::DeDocumentos); !motivo.isEmpty())
        throw EREZaVOvException(MensagemPastaNaoCriada(caminho, motivo));
    return caminho;
}

// This section is shared by the general, web service and certificate groups, so a new key in one
// of them must not reuse a name already taken by another.
const QString kSecaoDFe = u"DFe"_s;
const QString kSecaoProxy = u"Proxy"_s;
const QString kChaveIdSenhas = u"IdSenhas"_s;

// The id under which the password file keeps this INI's passwords; an id that is not one we
// made (it would name another section of that file) counts as none.
QString IdSenhasDoIni(const IniFile &ini)
{
    // Static, so the expression is compiled once. It describes the form GravarSenha generates: a
    // UUID without braces.
    static const QRegularExpression formato(u"^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$"_s);
    // Trimming and lowering the case let an id retyped in capitals still match, and make it lead
    // to the same section name.
    const QString id = ini.ReadString(kSecaoDFe, kChaveIdSenhas).trimmed().toLower();
    return formato.match(id).hasMatch() ? id : QString();
}

QString SecaoSenhas(const QString &id)
{
    return u"Configuracao "_s + id;
}

// The ordinal read back when it names a value of the enumeration (0 to ultimo); otherwise
// the current one.
template<typename E>
E LerOrdinal(const IniFile &ini, const QString &secao, const QString &chave, E atual, int ultimo)
{
    // The current value is the default for a missing key. With ultimo 3, a stored 7 or -1 is
    // ignored and atual is returned, so the cast cannot produce a value outside the accepted
    // range.
    const int lido = ini.ReadInteger(secao, chave, int(atual));
    return lido >= 0 && lido <= ultimo ? E(lido) : atual;
}

quint32 LerSemSinal(const IniFile &ini, const QString &secao, const QString &chave, quint32 atual)
{
    bool ok = false;
    // Empty text, "-5" and 4294967296 all fail the conversion, and the current value is kept.
    // Going through text lets the whole unsigned 32-bit range be read.
    const quint32 lido = ini.ReadString(secao, chave).trimmed().toUInt(&ok);
    return ok ? lido : atual;
}
} // namespace

// --- time zone ---------------------------------------------------------------------------

TConfigFusoHorario TTimeZoneConf::ComoConfigFuso() const
{
    // The typed offset counts only in manual mode. In the other modes it is left out of the result
    // but stays in TimeZoneStr, ready for a return to manual.
    if (ModoDeteccao == TModoFusoHorario::tmManual)
        return {ModoDeteccao, TimeZoneStr.trimmed()};
    return {ModoDeteccao, QString()};
}

QString TTimeZoneConf::OffsetTexto(const QString &uf, const QDateTime &momento) const
{
    return OffsetFusoHorario(ComoConfigFuso(), uf, TDateTime::FromDateTime(momento));
}

// Neither LerIni nor Assign of the web service group calls this, so reading or copying a time zone
// only changes the fields until someone applies them.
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
    // Null both for a group without a configuration and for a configuration without an owner;
    // callers use that to run on stored values alone.
    return m_configuracoes ? m_configuracoes->Owner() : nullptr;
}

TDFeSSL *TGrupoConf::SSL() const
{
    // A null result tells the setters to keep the value in memory only.
    TREZaVOv *c = Componente();
    return c ? &c->SSL() : nullptr;
}

const QString &TGrupoConf::SessaoIni() const
{
    // Unlike Componente(), this needs the group to be attached to a configuration. An empty name
    // makes the groups skip the keys that belong to that section.
    return m_configuracoes->SessaoIni;
}

void TGrupoConf::GravarSenha(IniFile &ini, const QString &secao, const QString &chave, const QByteArray &senha) const
{
    // The key is removed from the INI first, on every path, so a password once kept there as text
    // does not remain beside the one in the password file.
    ini.DeleteKey(secao, chave);
    QString id = IdSenhasDoIni(ini);
    if (id.isEmpty()) {
        // With no id and no password there is nothing to record, so no id is created. When an id
        // exists, an empty password is still written, so that it replaces the earlier one.
        if (senha.isEmpty())
            return;
        // The id is written to the INI at once, so the next password saved to the same INI finds
        // it and shares the section. The entries stay apart by name, such as "Proxy.Senha" and
        // "DFe.Senha".
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        ini.WriteString(kSecaoDFe, kChaveIdSenhas, id);
    }
    m_configuracoes->ArquivoSenhas().Gravar(SecaoSenhas(id), secao + u'.' + chave, senha);
}

std::optional<QByteArray> TGrupoConf::LerSenha(const IniFile &ini, const QString &secao, const QString &chave) const
{
    const QString id = IdSenhasDoIni(ini);
    // No value is different from an empty password: callers then keep the password they already
    // hold.
    if (id.isEmpty())
        return std::nullopt;
    return m_configuracoes->ArquivoSenhas().Ler(SecaoSenhas(id), secao + u'.' + chave);
}

QString TGeralConf::FormatoAlertaPadrao()
{
    return u"TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%."_s;
}

QString TGeralConf::FormatoAlerta() const
{
    // A format is used only if it contains at least one of the marks; fixed text alone would give
    // the same alert for every error. "Erro: %MSG%" is accepted, while "Erro" gives the default.
    // The stored text itself is not changed.
    for (const char16_t *marca : {u"%TAGNIVEL%", u"%TAG%", u"%ID%", u"%MSG%", u"%DESCRICAO%"})
        if (m_formatoAlerta.contains(QStringView(marca)))
            return m_formatoAlerta;
    return FormatoAlertaPadrao();
}

void TGeralConf::SetSSLLib(TSSLLib valor)
{
    struct Preset { TSSLCryptLib c; TSSLHttpLib h; TSSLXmlSignLib x; };
    // Indexed by the ordinal of TSSLLib, so the rows must follow the order of that enumeration,
    // and the combinations must match those tested in RecalcularSSLLib. libCustom has no row.
    static const Preset presets[] = {
        {cryNone, httpNone, xsNone}, {cryOpenSSL, httpOpenSSL, xsLibXml2}, {cryCapicom, httpWinINet, xsMsXmlCapicom},
        {cryCapicom, httpIndy, xsMsXmlCapicom}, {cryWinCrypt, httpWinHttp, xsLibXml2}};
    // Turned off while the three libraries change one after another; otherwise each setter would
    // derive a library from a half-applied combination.
    m_recalcular = false;
    // The destructor turns recalculation back on however the function ends, including when one of
    // the setters throws.
    struct Religa { bool &f; ~Religa() { f = true; } } religa{m_recalcular};
    // libCustom leaves the three libraries as they are and changes only the recorded choice.
    if (valor != libCustom) {
        const Preset &p = presets[valor];
        SetSSLCryptLib(p.c);
        SetSSLHttpLib(p.h);
        SetSSLXmlSignLib(p.x);
    }
    m_sslLib = valor;
}

// The SSL object is told first, so if it refuses the value with an exception, the stored one stays
// as it was. The two setters below work the same way.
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
    // During SetSSLLib the final value is assigned by that method itself.
    if (!m_recalcular)
        return;
    const auto e = [this](TSSLCryptLib c, TSSLHttpLib h, TSSLXmlSignLib x) {
        return m_cryptLib == c && m_httpLib == h && m_xmlSignLib == x;
    };
    // Any mix that is not one of these five becomes libCustom. For example, cryOpenSSL with
    // httpWinHttp and xsLibXml2 matches none of them.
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
    // The individual libraries are copied after the preset because libCustom brings none with it.
    // Each of these setters recalculates, so the recorded library ends up agreeing with the three
    // values.
    SetSSLCryptLib(o.SSLCryptLib());
    SetSSLHttpLib(o.SSLHttpLib());
    SetSSLXmlSignLib(o.SSLXmlSignLib());
    FormaEmissao = o.FormaEmissao;
    Salvar = o.Salvar;
    ExibirErroSchema = o.ExibirErroSchema;
    // The getter is used, so a source whose format has no mark passes on the default text and not
    // its own.
    SetFormatoAlerta(o.FormatoAlerta());
    RetirarAcentos = o.RetirarAcentos;
    RetirarEspacos = o.RetirarEspacos;
    IdentarXML = o.IdentarXML;
    ValidarDigest = o.ValidarDigest;
}

void TGeralConf::GravarIni(IniFile &ini) const
{
    // Only the three parts are saved, not the combined choice; LerIni gets that back through the
    // setters.
    ini.WriteInteger(kSecaoDFe, u"SSLCryptLib"_s, int(m_cryptLib));
    ini.WriteInteger(kSecaoDFe, u"SSLHttpLib"_s, int(m_httpLib));
    ini.WriteInteger(kSecaoDFe, u"SSLXmlSignLib"_s, int(m_xmlSignLib));
    const QString &s = SessaoIni();
    if (s.isEmpty())
        return;
    ini.WriteInteger(s, u"FormaEmissao"_s, int(FormaEmissao));
    ini.WriteBool(s, u"SalvarGer"_s, Salvar);
    ini.WriteBool(s, u"ExibirErroSchema"_s, ExibirErroSchema);
    ini.WriteString(s, u"FormatoAlerta"_s, FormatoAlerta());
    ini.WriteBool(s, u"RetirarAcentos"_s, RetirarAcentos);
    ini.WriteBool(s, u"RetirarEspacos"_s, RetirarEspacos);
    ini.WriteBool(s, u"IdentarXML"_s, IdentarXML);
    ini.WriteBool(s, u"ValidarDigest"_s, ValidarDigest);
}

void TGeralConf::LerIni(const IniFile &ini)
{
    // The last argument is the highest ordinal accepted. If an enumeration grows past it, the new
    // value is ignored on reading until this limit is raised too.
    SetSSLCryptLib(LerOrdinal(ini, kSecaoDFe, u"SSLCryptLib"_s, m_cryptLib, cryCNGCrypt));
    SetSSLHttpLib(LerOrdinal(ini, kSecaoDFe, u"SSLHttpLib"_s, m_httpLib, httpIndy));
    SetSSLXmlSignLib(LerOrdinal(ini, kSecaoDFe, u"SSLXmlSignLib"_s, m_xmlSignLib, xsLibXml2));
    const QString &s = SessaoIni();
    if (s.isEmpty())
        return;
    FormaEmissao = LerOrdinal(ini, s, u"FormaEmissao"_s, FormaEmissao, teOffLine);
    Salvar = ini.ReadBool(s, u"SalvarGer"_s, Salvar);
    ExibirErroSchema = ini.ReadBool(s, u"ExibirErroSchema"_s, ExibirErroSchema);
    // The raw field is the default here, so a missing key does not turn an unset format into a
    // stored copy of the standard one.
    SetFormatoAlerta(ini.ReadString(s, u"FormatoAlerta"_s, m_formatoAlerta));
    RetirarAcentos = ini.ReadBool(s, u"RetirarAcentos"_s, RetirarAcentos);
    RetirarEspacos = ini.ReadBool(s, u"RetirarEspacos"_s, RetirarEspacos);
    IdentarXML = ini.ReadBool(s, u"IdentarXML"_s, IdentarXML);
    ValidarDigest = ini.ReadBool(s, u"ValidarDigest"_s, ValidarDigest);
}

void TWebServicesConf::SetUF(const QString &valor)
{
    // The check comes before any assignment, so a rejected UF leaves both the old text and its
    // code in place, and the two keep describing the same state.
    const int codigo = SiglaUFToCodigoIBGE(valor);
    if (codigo < 0)
        throw EREZaVOvException(u"UF inválida: \"%1\""_s.arg(valor));
    m_uf = valor;
    m_ufCodigo = codigo;
}

// An equal value returns early and is not passed on again, so these setters cannot be used to
// refresh an SSL object that was changed by other means. The macro relies on the SSL object having
// a member with the same name as the setting.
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
    // This one can throw, in which case the settings after it are not copied.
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

void TWebServicesConf::GravarIni(IniFile &ini) const
{
    ini.WriteString(kSecaoDFe, u"UF"_s, m_uf);
    ini.WriteInteger(kSecaoDFe, u"TimeZone.Modo"_s, int(TimeZoneConf.ModoDeteccao));
    ini.WriteString(kSecaoDFe, u"TimeZone.Str"_s, TimeZoneConf.TimeZoneStr);
    ini.WriteString(kSecaoProxy, u"Servidor"_s, m_proxyHost);
    ini.WriteString(kSecaoProxy, u"Porta"_s, m_proxyPort);
    ini.WriteString(kSecaoProxy, u"Usuario"_s, m_proxyUser);
    // Goes to the password file; the INI receives at most the id that leads to it.
    GravarSenha(ini, kSecaoProxy, u"Senha"_s, m_proxyPass.toUtf8());
    const QString &s = SessaoIni();
    if (s.isEmpty())
        return;
    ini.WriteInteger(s, u"Ambiente"_s, int(Ambiente));
    ini.WriteBool(s, u"SalvarWS"_s, Salvar);
    ini.WriteInteger(s, u"Timeout"_s, m_timeOut);
    ini.WriteBool(s, u"TimeoutPorThread"_s, m_timeOutPorThread);
    ini.WriteBool(s, u"Visualizar"_s, Visualizar);
    ini.WriteBool(s, u"AjustaAguardaConsultaRet"_s, AjustaAguardaConsultaRet);
    // Written as text because it is read back as an unsigned 32-bit number, and a value such as
    // 3000000000 does not fit a signed 32-bit integer.
    ini.WriteString(s, u"AguardarConsultaRet"_s, QString::number(AguardarConsultaRet));
    ini.WriteString(s, u"IntervaloTentativas"_s, QString::number(m_intervalo));
    ini.WriteInteger(s, u"Tentativas"_s, m_tentativas);
    ini.WriteInteger(s, u"SSLType"_s, int(m_sslType));
    ini.WriteString(s, u"QuebradeLinha"_s, QuebradeLinha);
}

void TWebServicesConf::LerIni(const IniFile &ini, bool validarAmbiente)
{
    // Read first, so an invalid UF stops the method before any other setting of this group
    // changes.
    SetUF(ini.ReadString(kSecaoDFe, u"UF"_s, m_uf).trimmed());
    TimeZoneConf.ModoDeteccao =
        LerOrdinal(ini, kSecaoDFe, u"TimeZone.Modo"_s, TimeZoneConf.ModoDeteccao, int(TModoFusoHorario::tmManual));
    TimeZoneConf.TimeZoneStr = ini.ReadString(kSecaoDFe, u"TimeZone.Str"_s, TimeZoneConf.TimeZoneStr);
    // The proxy keys before its password, as they are written.
    SetProxyHost(ini.ReadString(kSecaoProxy, u"Servidor"_s, m_proxyHost));
    SetProxyPort(ini.ReadString(kSecaoProxy, u"Porta"_s, m_proxyPort));
    SetProxyUser(ini.ReadString(kSecaoProxy, u"Usuario"_s, m_proxyUser));
    if (const auto senha = LerSenha(ini, kSecaoProxy, u"Senha"_s))
        SetProxyPass(QString::fromUtf8(*senha));
    const QString &s = SessaoIni();
    if (s.isEmpty())
        return;
    // Read as text so that the exception can quote exactly what was found. A missing key yields
    // the current environment's number.
    const QString ambiente = ini.ReadString(s, u"Ambiente"_s, QString::number(int(Ambiente))).trimmed();
    bool numero = false;
    const int codigo = ambiente.toInt(&numero);
    // Only the two known environments are accepted. Anything else throws if validarAmbiente is set
    // and otherwise leaves the current one; when it throws, the UF, time zone and proxy read above
    // have already taken effect.
    if (numero && (codigo == taProducao || codigo == taHomologacao))
        Ambiente = TZORoTipoAmbiente(codigo);
    else if (validarAmbiente)
        throw EZORoConversaoEnumeradoException(ambiente + u" não é valor válido para TZORoTipoAmbiente"_s);
    Salvar = ini.ReadBool(s, u"SalvarWS"_s, Salvar);
    SetTimeOut(ini.ReadInteger(s, u"Timeout"_s, m_timeOut));
    SetTimeOutPorThread(ini.ReadBool(s, u"TimeoutPorThread"_s, m_timeOutPorThread));
    Visualizar = ini.ReadBool(s, u"Visualizar"_s, Visualizar);
    AjustaAguardaConsultaRet = ini.ReadBool(s, u"AjustaAguardaConsultaRet"_s, AjustaAguardaConsultaRet);
    AguardarConsultaRet = LerSemSinal(ini, s, u"AguardarConsultaRet"_s, AguardarConsultaRet);
    SetIntervaloTentativas(LerSemSinal(ini, s, u"IntervaloTentativas"_s, m_intervalo));
    SetTentativas(ini.ReadInteger(s, u"Tentativas"_s, m_tentativas));
    SetSSLType(LerOrdinal(ini, s, u"SSLType"_s, m_sslType, LT_SSHv2));
    QuebradeLinha = ini.ReadString(s, u"QuebradeLinha"_s, QuebradeLinha);
}

QByteArray TWebServicesConf::LerParamsIniServicos() const
{
    // A blank name, a missing file and one that cannot be opened all give empty bytes, which
    // LerParams takes as the signal to use the built-in table.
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
    // Registers the embedded resources explicitly. When they are linked from a static library, Qt
    // does not do so by itself and the file would not be found.
    Q_INIT_RESOURCE(servicos);
    QFile recurso(u":/servicos/"_s + ResourceName + u".ini"_s);
    if (!recurso.open(QIODevice::ReadOnly))
        throw Exception(u"Recurso não encontrado: %1"_s.arg(ResourceName));
    return recurso.readAll();
}

void TWebServicesConf::LerParams()
{
    // An external file, when it has content, replaces the built-in table entirely; the two are not
    // merged.
    QByteArray bytes = LerParamsIniServicos();
    if (bytes.isEmpty())
        bytes = LerParamsInterno();
    // The two-character ending comes first in the expression, so "a\r\nb" gives two lines and not
    // three with an empty one between them.
    Params = DecodificaTextoArquivo(bytes).split(QRegularExpression(u"\r\n|\n|\r"_s));
}

// Differs from the proxy macro in calling the SSL object's own setter. Here too an unchanged value
// is not passed on.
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
    // Normalised before the comparison, so the same serial number in another spacing or case is
    // not a change: "12 ab 3f" becomes "12AB3F". The trim that follows removes other blanks, such
    // as tabs, from the ends.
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
    // Returns a plain copy, so it should live no longer than the caller needs it.
    return Embaralhar(m_senhaEmbaralhada, m_chave);
}

void TCertificadosConf::SetSenha(const QByteArray &v)
{
    // The new password is scrambled with the current key for the comparison, so the stored one
    // need not be unscrambled.
    if (Embaralhar(v, m_chave) == m_senhaEmbaralhada)
        return;
    // Nine digits from the time of day, for example 14:05:09.037 gives "140509037". The key must
    // be replaced before the next line uses it; changing either field alone would make Senha()
    // return garbage.
    m_chave = QTime::currentTime().toString(u"hhmmsszzz"_s).toLatin1();
    m_senhaEmbaralhada = Embaralhar(v, m_chave);
    if (TDFeSSL *ssl = SSL())
        ssl->SetSenha(v);
}

void TCertificadosConf::Assign(const TCertificadosConf &o)
{
    SetDadosPFX(o.DadosPFX());
    // Passed on as plain text because this object scrambles it with a key of its own.
    SetSenha(o.Senha());
    SetNumeroSerie(o.NumeroSerie());
    SetArquivoPFX(o.ArquivoPFX());
    SetURLPFX(o.URLPFX());
    VerificarValidade = o.VerificarValidade;
}

void TCertificadosConf::GravarIni(IniFile &ini) const
{
    ini.WriteString(kSecaoDFe, u"URLPFX"_s, m_urlPFX);
    ini.WriteString(kSecaoDFe, u"ArquivoPFX"_s, m_arquivoPFX);
    // Base64 turns the certificate's binary bytes into plain ASCII that fits on one INI line.
    ini.WriteString(kSecaoDFe, u"DadosPFX"_s, QString::fromLatin1(m_dadosPFX.toBase64()));
    GravarSenha(ini, kSecaoDFe, u"Senha"_s, Senha());
    ini.WriteString(kSecaoDFe, u"NumeroSerie"_s, m_numeroSerie);
    ini.WriteBool(kSecaoDFe, u"VerificarValidade"_s, VerificarValidade);
}

void TCertificadosConf::LerIni(const IniFile &ini)
{
    SetURLPFX(ini.ReadString(kSecaoDFe, u"URLPFX"_s, m_urlPFX));
    SetArquivoPFX(ini.ReadString(kSecaoDFe, u"ArquivoPFX"_s, m_arquivoPFX));
    // A missing key keeps the certificate already in memory, whereas a key that is present but
    // empty clears it.
    if (ini.ValueExists(kSecaoDFe, u"DadosPFX"_s))
        SetDadosPFX(QByteArray::fromBase64(ini.ReadString(kSecaoDFe, u"DadosPFX"_s).toLatin1()));
    if (const auto senha = LerSenha(ini, kSecaoDFe, u"Senha"_s))
        SetSenha(*senha);
    SetNumeroSerie(ini.ReadString(kSecaoDFe, u"NumeroSerie"_s, m_numeroSerie));
    VerificarValidade = ini.ReadBool(kSecaoDFe, u"VerificarValidade"_s, VerificarValidade);
}

QString TArquivosConf::PathSalvar() const
{
    // This getter stores what it resolves: a blank folder becomes the default one on the first
    // call that has a component. Without a component it stays blank.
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
    // The default name is fixed the first time it is needed, so a later change of ResourceName
    // does not alter it while the field is filled.
    if (m_iniServicos.isEmpty() && Componente())
        m_iniServicos = CaminhoBase(Configuracoes()->WebServices().ResourceName + u".ini"_s);
    return m_iniServicos;
}

void TArquivosConf::SetSepararPorMes(bool v)
{
    m_porMes = v;
    // Day folders exist only inside month folders, so turning months off turns days off as well.
    // SetSepararPorDia keeps the same rule from the other side.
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
    // The getters resolve the source's defaults, so the copy receives explicit paths and not blank
    // ones.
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

void TArquivosConf::GravarIni(IniFile &ini) const
{
    const QString &s = SessaoIni();
    if (s.isEmpty())
        return;
    // The resolved path is saved, so a default folder appears in the INI as an explicit one and is
    // read back as such.
    ini.WriteString(s, u"PathSalvar"_s, PathSalvar());
    ini.WriteString(s, u"PathSchemas"_s, PathSchemas());
    ini.WriteString(s, u"IniServicos"_s, IniServicos());
    ini.WriteBool(s, u"SalvarArq"_s, Salvar);
    ini.WriteBool(s, u"AdicionarLiteral"_s, AdicionarLiteral);
    ini.WriteBool(s, u"SepararPorCNPJ"_s, SepararPorCNPJ);
    ini.WriteBool(s, u"SepararPorIE"_s, SepararPorIE);
    ini.WriteBool(s, u"SepararPorModelo"_s, SepararPorModelo);
    ini.WriteBool(s, u"SepararPorAno"_s, SepararPorAno);
    ini.WriteBool(s, u"SepararPorMes"_s, m_porMes);
    ini.WriteBool(s, u"SepararPorDia"_s, m_porDia);
    ini.WriteString(s, u"Download.PathDownload"_s, DownloadDFe.PathDownload);
    ini.WriteBool(s, u"Download.SepararPorNome"_s, DownloadDFe.SepararPorNome);
}

void TArquivosConf::LerIni(const IniFile &ini)
{
    const QString &s = SessaoIni();
    if (s.isEmpty())
        return;
    // The raw fields serve as defaults here, which leaves a blank path blank until its getter is
    // called.
    SetPathSalvar(ini.ReadString(s, u"PathSalvar"_s, m_pathSalvar));
    SetPathSchemas(ini.ReadString(s, u"PathSchemas"_s, m_pathSchemas));
    SetIniServicos(ini.ReadString(s, u"IniServicos"_s, m_iniServicos));
    Salvar = ini.ReadBool(s, u"SalvarArq"_s, Salvar);
    AdicionarLiteral = ini.ReadBool(s, u"AdicionarLiteral"_s, AdicionarLiteral);
    SepararPorCNPJ = ini.ReadBool(s, u"SepararPorCNPJ"_s, SepararPorCNPJ);
    SepararPorIE = ini.ReadBool(s, u"SepararPorIE"_s, SepararPorIE);
    SepararPorModelo = ini.ReadBool(s, u"SepararPorModelo"_s, SepararPorModelo);
    SepararPorAno = ini.ReadBool(s, u"SepararPorAno"_s, SepararPorAno);
    // Month before day, since each setter may change the other flag. Stored values of 0 for month
    // and 1 for day end with both on, because the day is applied last and brings the month with
    // it.
    SetSepararPorMes(ini.ReadBool(s, u"SepararPorMes"_s, m_porMes));
    SetSepararPorDia(ini.ReadBool(s, u"SepararPorDia"_s, m_porDia));
    DownloadDFe.PathDownload = ini.ReadString(s, u"Download.PathDownload"_s, DownloadDFe.PathDownload);
    DownloadDFe.SepararPorNome = ini.ReadBool(s, u"Download.SepararPorNome"_s, DownloadDFe.SepararPorNome);
}

QString TArquivosConf::GetPath(const QString &aPath, const QString &aLiteral, const QString &cnpj,
                               const QString &ie, TDateTime data, const QString &modeloDescr)
{
    // A folder given by the caller takes precedence over the save folder.
    QString caminho = aPath.trimmed().isEmpty() ? PathSalvar() : aPath.trimmed();
    // An order set beforehand is respected; otherwise the switches give CNPJ, IE, model, date and
    // literal, in that order, and the list is kept in the field.
    if (OrdenacaoPath.isEmpty()) {
        if (SepararPorCNPJ) OrdenacaoPath << opCNPJ;
        if (SepararPorIE) OrdenacaoPath << opIE;
        if (SepararPorModelo) OrdenacaoPath << opModelo;
        if (SepararPorAno || SepararPorMes() || SepararPorDia()) OrdenacaoPath << opData;
        if (AdicionarLiteral) OrdenacaoPath << opLiteral;
    }
    // as_const keeps the loop from detaching the shared Qt container, which would copy it.
    for (TTagOrdenacaoPath item : std::as_const(OrdenacaoPath)) {
        switch (item) {
        case opCNPJ: {
            QString doc = SomenteLetrasENumeros(cnpj).toUpper();
            // When the caller gives no CNPJ, the one in the certificate is tried. If that yields
            // nothing either, this level is left out.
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
            // The caller's description wins, and the component's own name fills in for an empty
            // one. The download paths pass an empty description and so rely on the component.
            Junta(caminho, !modeloDescr.isEmpty() || !Componente() ? modeloDescr : Componente()->GetNomeModeloDFe());
            break;
        case opData: {
            // A zero date means today.
            const QDate dia = data.IsZero() ? QDate::currentDate() : data.Date();
            const QString ano = u"%1"_s.arg(dia.year(), 4, 10, QChar(u'0'));
            const QString mes = u"%1"_s.arg(dia.month(), 2, 10, QChar(u'0'));
            if (SepararPorAno)
                Junta(caminho, ano);
            if (SepararPorMes()) {
                // Without a year folder the month carries the year, so equal months of different
                // years stay apart. For day 5 of March 2024 the result is "2024/03/05" with year
                // folders and "202403/05" without them.
                Junta(caminho, SepararPorAno ? mes : ano + mes);
                if (SepararPorDia())
                    Junta(caminho, u"%1"_s.arg(dia.day(), 2, 10, QChar(u'0')));
            }
            break;
        }
        case opLiteral: {
            // A trailing separator (the save folder's getter adds one) does not hide the literal.
            QStringView semBarra(caminho);
            // The loop shortens only the view, not the path. The view points into caminho, so it
            // must not be read after Junta changes that string.
            while (semBarra.endsWith(u'/'))
                semBarra.chop(1);
            // Keeps a folder that already ends in the literal from getting it twice: "/docs/NFe/"
            // with "NFe" stays as it is.
            if (!aLiteral.isEmpty() && !semBarra.endsWith(aLiteral))
                Junta(caminho, aLiteral);
            break;
        }
        case opNenhum:
            break;
        }
    }
    // Asking for a path also creates it, so this may throw when the disk refuses.
    return CriaPasta(caminho);
}

QString TArquivosConf::BaseDownload(const QString &xNome)
{
    // An unset download folder takes the save folder and keeps it, so a later change of the save
    // folder does not move downloads.
    if (DownloadDFe.PathDownload.isEmpty())
        DownloadDFe.PathDownload = PathSalvar();
    QString base = DownloadDFe.PathDownload;
    QString nome;
    // Dropping everything but letters and digits also removes separators, so the name stays a
    // single folder: "Ana & Cia. 2" becomes "AnaCia2". A name with nothing left adds no level.
    for (QChar c : xNome)
        if (c.isLetterOrNumber())
            nome += c;
    if (DownloadDFe.SepararPorNome && !nome.isEmpty())
        Junta(base, nome);
    return base;
}

QString TArquivosConf::GetPathDownload(const QString &xNome, const QString &cnpj, const QString &ie, TDateTime data)
{
    // "Down" becomes a folder only if the path order includes the literal.
    return GetPath(BaseDownload(xNome), u"Down"_s, cnpj, ie, data, {});
}

QString TArquivosConf::GetPathDownloadEvento(TZORoTipoEvento tipo, const QString &xNome, const QString &cnpj,
                                             const QString &ie, TDateTime data)
{
    QString caminho = GetPath(BaseDownload(xNome), u"Evento"_s, cnpj, ie, data, {});
    if (AdicionarLiteral) {
        // The event's own folder goes below the path GetPath has already created, so it needs a
        // second creation step.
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

void TRespTecConf::GravarIni(IniFile &ini) const
{
    // Both keys belong to the component's section, so without a section name this group is neither
    // saved nor read.
    const QString &s = SessaoIni();
    if (s.isEmpty())
        return;
    ini.WriteInteger(s, u"IdCSRT"_s, IdCSRT);
    ini.WriteString(s, u"CSRT"_s, CSRT);
}

void TRespTecConf::LerIni(const IniFile &ini)
{
    const QString &s = SessaoIni();
    if (s.isEmpty())
        return;
    IdCSRT = ini.ReadInteger(s, u"IdCSRT"_s, IdCSRT);
    CSRT = ini.ReadString(s, u"CSRT"_s, CSRT);
}

// --- configuration -------------------------------------------------------------------------

TConfiguracoes::TConfiguracoes(TREZaVOv *owner) : m_owner(owner) {}
TConfiguracoes::~TConfiguracoes() = default;

// The constructor creates no group, so this has to be called after it. Calling it again destroys
// the existing groups, with their values, and leaves references to them dangling.
void TConfiguracoes::CriarGrupos()
{
    m_geral = CreateGeralConf();
    m_webServices = CreateWebServicesConf();
    m_certificados = CreateCertificadosConf();
    m_arquivos = CreateArquivosConf();
    m_respTec = CreateRespTecConf();
}

// Each factory hands over this object, through which the group finds the owner, the section name
// and the password file; the configuration must therefore outlive its groups and stay at the same
// address.
std::unique_ptr<TGeralConf> TConfiguracoes::CreateGeralConf() { return std::make_unique<TGeralConf>(this); }
std::unique_ptr<TWebServicesConf> TConfiguracoes::CreateWebServicesConf() { return std::make_unique<TWebServicesConf>(this); }
std::unique_ptr<TCertificadosConf> TConfiguracoes::CreateCertificadosConf() { return std::make_unique<TCertificadosConf>(this); }
std::unique_ptr<TArquivosConf> TConfiguracoes::CreateArquivosConf() { return std::make_unique<TArquivosConf>(this); }
std::unique_ptr<TRespTecConf> TConfiguracoes::CreateRespTecConf() { return std::make_unique<TRespTecConf>(this); }

// Copies the groups' values only; the owner and SessaoIni remain those of this object.
void TConfiguracoes::Assign(const TConfiguracoes &o)
{
    Geral().Assign(o.Geral());
    WebServices().Assign(o.WebServices());
    Certificados().Assign(o.Certificados());
    Arquivos().Assign(o.Arquivos());
    RespTec().Assign(o.RespTec());
}

void TConfiguracoes::GravarIni(IniFile &ini) const
{
    Geral().GravarIni(ini);
    // Both this group and the certificates save a password, and whichever first needs an id
    // creates it for the other.
    WebServices().GravarIni(ini);
    Certificados().GravarIni(ini);
    Arquivos().GravarIni(ini);
    RespTec().GravarIni(ini);
}

void TConfiguracoes::LerIni(const IniFile &ini, bool validarAmbiente)
{
    Geral().LerIni(ini);
    // An exception from here leaves the general group already read and the remaining three
    // untouched.
    WebServices().LerIni(ini, validarAmbiente);
    Certificados().LerIni(ini);
    Arquivos().LerIni(ini);
    RespTec().LerIni(ini);
}

TArquivoSenhas TConfiguracoes::ArquivoSenhas() const
{
    // Built anew on each call, so a change of the certificate folder takes effect at the next
    // password read or write. Without an owner the repository receives an empty folder name.
    return TRepositorioCertificados(m_owner ? m_owner->SSL().PastaCertificados : QString()).Senhas();
}

void TConfiguracoes::LerParams(const QString &arquivo)
{
    QFile f(arquivo);
    // Unlike the web service group's own LerParams, this has no built-in table to fall back on, so
    // a missing or unreadable file is an error. The existing Params stay as they were in that
    // case.
    if (!f.exists())
        throw EREZaVOvException(u"Arquivo de Parâmetro não encontrado: "_s + arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EREZaVOvException(u"Erro ao ler o arquivo de parâmetro %1: %2"_s.arg(arquivo, f.errorString()));
    WebServices().Params = DecodificaTextoArquivo(f.readAll()).split(QRegularExpression(u"\r\n|\n|\r"_s));
}
