/*
 * Holds what the MDF-e services share, plus the service status query. The text functions cut a
 * result out of the SOAP answer, undo its escaping and check the authority's signature.
 * TMDFeWebService resolves the URL and version from the component's parameters, either by layout
 * or from the first manifest, and mirrors the running service in the component's status. A service
 * then builds its message with that version, and its answer passes from RetornoWS through
 * Resultado into RetWS, where the parser and the signature check read it.
 */
#include "servicos/ROZaZEDoWebServices.h"
#include "servicos/ROZaZEDoWebServices.Comum.h"

#include "REZaVOvUtil.h"
#include "ZORoXmlReader.h"
#include "servicos/REZaVOvComum.ConsReciDFe.h"
#include "servicos/REZaVOvComum.ConsStatServ.h"
#include "servicos/REZaVOvComum.DistDFeInt.h"
#include "servicos/REZaVOvComum.RetConsStatServ.h"
#include "servicos/ROZaZEDo.ConsNaoEnc.h"
#include "servicos/ROZaZEDo.ConsSit.h"
#include "servicos/ROZaZEDo.Manifestos.h"
#include "servicos/ROZaZEDo.h"
#include "ssl/AssinaturaXml.h"
#include "util/FiltroTexto.h"
#include "util/FusoHorario.h"
#include "zcnConversao.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <zlib.h>

using namespace Qt::StringLiterals;

// ---- text rules ----

QString ConteudoElemento(const QString &texto, const QString &nome, bool manterTags)
{
    // Finds the first element with exactly this name, ignoring case, and returns nullopt when the
    // start tag or its closing tag is missing. That keeps an absent element apart from one that is
    // present but empty, which must not trigger the prefix search below.
    const auto busca = [&texto, manterTags](const QString &n) -> std::optional<QString> {
        const QString inicio = u'<' + n;
        qsizetype i = 0;
        while ((i = texto.indexOf(inicio, i, Qt::CaseInsensitive)) >= 0) {
            const qsizetype depois = i + inicio.size();
            // The name must be followed by a space or the end of the tag; otherwise a search for
            // infMDFe would stop at a longer name such as infMDFeTot.
            if (depois < texto.size() && (texto[depois] == u' ' || texto[depois] == u'>'))
                break;
            i = depois;
        }
        if (i < 0)
            return std::nullopt;
        const qsizetype fimInicio = texto.indexOf(u'>', i);
        if (fimInicio < 0)
            return std::nullopt;
        const QString fimTag = u"</"_s + n + u'>';
        const qsizetype f = texto.indexOf(fimTag, fimInicio, Qt::CaseInsensitive);
        if (f < 0)
            return std::nullopt;
        // With manterTags the text runs from the start tag through the closing tag; without it,
        // only what lies between them is returned, so attributes are dropped.
        if (manterTags)
            return texto.mid(i, f + fimTag.size() - i);
        return texto.mid(fimInicio + 1, f - fimInicio - 1);
    };
    if (auto r = busca(nome))
        return *r;
    // Second attempt, for a name written with a namespace prefix the caller does not know. If the
    // text has ns2:Result, a search for Result finds the colon, takes ns2 from between it and the
    // preceding angle bracket, and searches again for ns2:Result.
    const qsizetype dois = texto.indexOf(u':' + nome, 0, Qt::CaseInsensitive);
    if (dois < 0)
        return {};
    const qsizetype abre = texto.lastIndexOf(u'<', dois);
    if (abre < 0)
        return {};
    QString prefixo = texto.mid(abre + 1, dois - abre - 1);
    // The first hit may be a closing tag, whose slash is not part of the prefix.
    if (prefixo.startsWith(u'/'))
        prefixo.remove(0, 1);
    // A space means that the colon was found among the attributes or in text, not in a tag name.
    if (prefixo.isEmpty() || prefixo.contains(u' '))
        return {};
    return busca(prefixo + u':' + nome).value_or(QString());
}

QString DecodificarEntidades(const QString &texto)
{
    // Only text that begins with an escaped angle bracket is taken as escaped XML. Real XML is
    // returned untouched, because decoding the entities inside its values could break its
    // structure.
    if (!texto.trimmed().startsWith(u"&lt;"_s))
        return texto;
    // Built once, on the first call that needs it, and shared by later calls.
    static const QList<std::pair<QString, QString>> entidades = [] {
        QList<std::pair<QString, QString>> l = {{u"&lt;"_s, u"<"_s},
                                                {u"&gt;"_s, u">"_s},
                                                {u"&quot;"_s, u"\""_s},
                                                {u"&#39;"_s, u"'"_s},
                                                {u"&#45;"_s, u"-"_s}};
        const std::pair<const char *, const char16_t *> letras[] = {
            {"aacute", u"á"}, {"acirc", u"â"},  {"atilde", u"ã"}, {"agrave", u"à"}, {"eacute", u"é"},
            {"ecirc", u"ê"},  {"iacute", u"í"}, {"oacute", u"ó"}, {"otilde", u"õ"}, {"ocirc", u"ô"},
            {"uacute", u"ú"}, {"uuml", u"ü"},   {"ccedil", u"ç"}};
        for (const auto &[nome, letra] : letras) {
            const QString n = QString::fromLatin1(nome);
            const QString c = QString::fromUtf16(letra);
            l.append({u'&' + n + u';', c});
            // Entity names are case-sensitive, so the capital form gets its own entry: aacute also
            // yields Aacute with the capital letter.
            l.append({u'&' + n.left(1).toUpper() + n.mid(1) + u';', c.toUpper()});
        }
        return l;
    }();
    // One pass, so what a replacement produces is never decoded again.
    QString r;
    r.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size();) {
        if (texto[i] == u'&') {
            bool trocou = false;
            for (const auto &[entidade, caractere] : entidades) {
                if (QStringView(texto).mid(i).startsWith(entidade)) {
                    r += caractere;
                    i += entidade.size();
                    trocou = true;
                    break;
                }
            }
            // The index moves past all five characters, so an escaped ampersand followed by lt;
            // comes out as the entity for the angle bracket and is not decoded further.
            if (!trocou && QStringView(texto).mid(i).startsWith(u"&amp;")) {
                r += u'&';
                i += 5;
                trocou = true;
            }
            if (trocou)
                continue;
        }
        r += texto[i++];
    }
    return r;
}

// Prepares a reason for use inside a sentence: runs of whitespace and line breaks become single
// spaces and final full stops go, so "falhou.." becomes "falhou".
QString MotivoEntreParenteses(QString motivo)
{
    motivo = motivo.simplified();
    while (motivo.endsWith(u'.'))
        motivo.chop(1);
    return motivo;
}

// Returns the reason for a mismatch, or an empty text for every other outcome of the check. Empty
// therefore means that no mismatch was reported, not that a signature was confirmed.
QString MotivoAssinaturaSefaz(const QString &xml, TRespostaSefaz tipo, const QString &arquivoCA)
{
    static const TAssinaturaDeResposta evento{u"retEventoMDFe"_s, u"infEvento"_s, u"dhRegEvento"_s};
    static const TAssinaturaDeResposta protocolo{u"protMDFe"_s, u"infProt"_s, u"dhRecbto"_s};
    QString motivo;
    if (ConferirAssinaturaDeResposta(xml.toUtf8(), tipo == TRespostaSefaz::Evento ? evento : protocolo, arquivoCA,
                                     motivo)
        != TConferenciaAssinatura::NaoConfere)
        return {};
    motivo = MotivoEntreParenteses(motivo);
    // Callers take an empty text as no objection, so a mismatch without a reason needs this
    // default to remain a mismatch.
    return motivo.isEmpty() ? u"a assinatura não pôde ser verificada"_s : motivo;
}

// ---- TMDFeWebService ----

TMDFeWebService::TMDFeWebService(TROZaZEDo &owner) : TDFeWebService(owner), m_componente(owner)
{
    HeaderElement = u"mdfeCabecMsg"_s;
    BodyElement = u"mdfeDadosMsg"_s;
}

TConfiguracoesMDFe &TMDFeWebService::ConfiguracoesMDFe() const
{
    return m_componente.Configuracoes();
}

// Leaves the status idle, so a derived Clear has to call this first and set its own status
// afterwards. UseCertificateHTTP belongs to the component's SSL settings, so switching it back on
// affects more than this object.
void TMDFeWebService::Clear()
{
    TDFeWebService::Clear();
    m_status = TStatusROZaZEDo::stMDFeIdle;
    m_componente.SSL().UseCertificateHTTP = true;
}

void TMDFeWebService::InicializarServico()
{
    TDFeWebService::InicializarServico();
    // Publishes the status chosen in Clear; FinalizarServico puts the component back to idle.
    m_componente.SetStatus(m_status);
}

void TMDFeWebService::DefinirURL()
{
    VersaoServico.clear();
    URL.clear();
    double versao = 0;
    // Fills versao and URL for the current layout, so m_layout must be set beforehand. The version
    // is then written with two decimals and a point: 3 becomes 3.00.
    m_componente.LerServicoDeParams(m_layout, versao, URL);
    VersaoServico = QString::number(versao, 'f', 2);
}

// Only the first manifest is looked at, so a list is expected to hold a single version. Exactly
// 3.0 gives ve300 and any other value ve100; an empty list falls back to the configured version.
TVersaoMDFe TMDFeWebService::VersaoDosManifestos(const TManifestos &manifestos) const
{
    if (manifestos.Count() == 0)
        return ConfiguracoesMDFe().Geral().VersaoDF;
    return manifestos.Items(0).MDFe().infMDFe.versao == 3.0 ? TVersaoMDFe::ve300 : TVersaoMDFe::ve100;
}

void TMDFeWebService::DefinirURLDosManifestos(const TManifestos &manifestos, TVersaoMDFe versaoDF, int &cUF,
                                              TZORoTipoAmbiente &tpAmb)
{
    const TWebServicesConf &ws = ConfiguracoesMDFe().WebServices();
    if (manifestos.Count() == 0) {
        cUF = ws.UFCodigo();
    } else {
        const TMDFe &m = manifestos.Items(0).MDFe();
        cUF = m.Ide.cUF;
        // Checked before the URL lookup, so a manifest of one environment is not sent to the
        // address of the other. On the exception cUF has already changed, while tpAmb and URL keep
        // their old values.
        if (ws.Ambiente != m.Ide.tpAmb)
            throw EROZaZEDoException(u"Ambiente do XML (tpAmb) é diferente do configurado no Componente "
                                     "(Configuracoes.WebServices.Ambiente)"_s);
    }
    tpAmb = ws.Ambiente;
    double versao = VersaoMDFeToDbl(versaoDF);
    URL.clear();
    // The qualified name picks the TREZaVOv overload, which is given the model, UF and environment
    // explicitly; the call by layout in DefinirURL has no way to pass the manifest's UF.
    Componente().TREZaVOv::LerServicoDeParams(u"MDFe"_s, CodigoIBGEToSiglaUF(cUF), tpAmb, LayOutMDFeToServico(m_layout),
                                              versao, URL);
    VersaoServico = QString::number(versao, 'f', 2);
}

void TMDFeWebService::FinalizarServico()
{
    m_componente.SetStatus(TStatusROZaZEDo::stMDFeIdle);
}

QString TMDFeWebService::GerarVersaoDadosSoap()
{
    // Covers services whose version was not resolved with the URL. The value found is kept, so
    // later calls reuse it.
    if (VersaoServico.isEmpty())
        VersaoServico = m_componente.LerVersaoDeParams(m_layout);
    return u"<versaoDados>"_s + VersaoServico + u"</versaoDados>"_s;
}

// Works whether the service returns its XML directly or as escaped text, and gives an empty text
// when the element is absent.
QString TMDFeWebService::Resultado(const QString &elemento) const
{
    return DecodificarEntidades(ConteudoElemento(RetornoWS, elemento));
}

// Needs RetWS already set by the caller. It returns quietly when there is no mismatch and
// otherwise throws, naming the saved answer when ArquivoResposta gives a file so that it can be
// examined.
void TMDFeWebService::ConferirAssinaturaSefaz(TRespostaSefaz tipo) const
{
    const QString motivo = MotivoAssinaturaSefaz(RetWS, tipo, m_componente.SSL().ArquivoCAAssinaturas);
    if (motivo.isEmpty())
        return;
    const QString arquivo = ArquivoResposta();
    throw EROZaZEDoException((arquivo.isEmpty()
                                  ? u"A resposta da SEFAZ foi recusada"_s
                                  : u"A resposta da SEFAZ, gravada em \"%1\", foi recusada"_s.arg(arquivo))
                             + u": a assinatura da SEFAZ nela não confere (%1)."_s.arg(motivo));
}

// ---- TMDFeStatusServico ----

void TMDFeStatusServico::Clear()
{
    TMDFeWebService::Clear();
    m_status = TStatusROZaZEDo::stMDFeStatusServico;
    m_layout = TLayOutMDFe::LayMDFeStatusServico;
    ArqEnv = u"ped-sta"_s;
    ArqResp = u"sta"_s;
    versao.clear();
    verAplic.clear();
    xMotivo.clear();
    xObs.clear();
    cStat = 0;
    TMed = 0;
    dhRecbto = {};
    dhRetorno = {};
    tpAmb = ConfiguracoesMDFe().WebServices().Ambiente;
    cUF = ConfiguracoesMDFe().WebServices().UFCodigo();
}

void TMDFeStatusServico::DefinirServicoEAction()
{
    Servico = ObterUrlWsdl() + u"MDFeStatusServico"_s;
    SoapAction = Servico + u"/mdfeStatusServicoMDF"_s;
}

void TMDFeStatusServico::DefinirDadosMsg()
{
    TConsStatServ c(VersaoServico, ClientesMDFe::kAtributoNamespace, u"MDFe"_s, false);
    c.tpAmb = ConfiguracoesMDFe().WebServices().Ambiente;
    c.cUF = ConfiguracoesMDFe().WebServices().UFCodigo();
    DadosMsg = c.GerarXML();
}

bool TMDFeStatusServico::TratarResposta()
{
    RetWS = Resultado(u"mdfeStatusServicoMDFResult"_s);
    // The parser object is local, so the members copied below are all that GerarMsgLog has to work
    // with.
    TRetConsStatServ ret(u"MDFe"_s);
    ret.XmlRetorno = RetWS;
    (void)ret.LerXml();
    versao = ret.versao;
    tpAmb = ret.tpAmb;
    verAplic = ret.verAplic;
    cStat = ret.cStat;
    xMotivo = ret.xMotivo;
    cUF = ret.cUF;
    dhRecbto = ret.dhRecbto;
    TMed = ret.tMed;
    dhRetorno = ret.dhRetorno;
    xObs = ret.xObs;
    Msg = xMotivo + ClientesMDFe::kCRLF + xObs;
    TWebServicesConf &ws = ConfiguracoesMDFe().WebServices();
    // Changes the shared configuration, so the new wait outlasts this query. TMed is multiplied by
    // 1000: a value of 5 gives 5000. This happens before cStat is judged, so an answer that ends
    // in false adjusts it too.
    if (ws.AjustaAguardaConsultaRet)
        ws.AguardarConsultaRet = quint32(TMed) * 1000;
    return cStat == 107;
}

// Ten values go through one arg call, where %10 is read as the tenth placeholder and not as %1
// followed by a zero.
QString TMDFeStatusServico::GerarMsgLog() const
{
    return u"Versão Layout: %1 \r\nAmbiente: %2\r\nVersão Aplicativo: %3 \r\nStatus Código: %4\r\nStatus "
           "Descrição: %5\r\nUF: %6\r\nRecebimento: %7\r\nTempo Médio: %8\r\nRetorno: %9\r\nObservação: %10\r\n"_s
               .arg(versao, TipoAmbienteToStr(tpAmb), verAplic, QString::number(cStat), xMotivo,
                    CodigoIBGEToSiglaUF(cUF), ClientesMDFe::DataHoraTexto(dhRecbto), QString::number(TMed),
                    ClientesMDFe::DataHoraTexto(dhRetorno), xObs);
}

QString TMDFeStatusServico::GerarMsgErro(const std::exception &) const
{
    return u"WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente."_s;
}
