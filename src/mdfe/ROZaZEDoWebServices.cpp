/*
 * Talks to the MDF-e web services: each service class supplies the address, SOAP action, request
 * message and reading of the answer, while the base class runs the exchange. Answers are cut out
 * by text search with ConteudoElemento, unescaped where needed and given to a reader whose fields
 * are copied into the service. An accepted protocol goes through AplicarProtocolo, which checks
 * the digest, wraps the signed manifest in mdfeProc and saves it. TWebServices owns one object per
 * service; several share the component's manifest list, and Envia chains the sending with the
 * receipt query.
 */
#include "ROZaZEDoWebServices.h"

#include "REZaVOvComum.ConsReciDFe.h"
#include "REZaVOvComum.ConsStatServ.h"
#include "REZaVOvComum.DistDFeInt.h"
#include "REZaVOvComum.RetConsStatServ.h"
#include "REZaVOvUtil.h"
#include "ROZaZEDo.ConsNaoEnc.h"
#include "ROZaZEDo.ConsSit.h"
#include "ROZaZEDo.Manifestos.h"
#include "ROZaZEDo.h"
#include "ZORoXmlReader.h"
#include "zcnConversao.h"
#include "util/FiltroTexto.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <zlib.h>

using namespace Qt::StringLiterals;

namespace {
const QString kNamespace = kNamespaceMDFe.toString();
const QString kAtributoNamespace = u"xmlns=\""_s + kNamespace + u'"';
const QString kCRLF = u"\r\n"_s;

// A zero date gives an empty text, so logs show a blank instead of a made-up day.
QString DataHoraTexto(TDateTime dh)
{
    return dh.IsZero() ? QString() : dh.ToDateTime().toString(u"dd/MM/yyyy HH:mm:ss"_s);
}

// gzip (RFC 1952) with modification time 0 and operating system 255.
QByteArray Gzip(const QByteArray &dados)
{
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // format.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EROZaZEDoException(u"Falha ao compactar o XML"_s);
    gz_header cabecalho{};
    // Without a header of our own zlib would write the code of the platform it was built for. The
    // other fields stay zero, so no time of compression enters the output.
    cabecalho.os = 255;
    // zlib keeps the pointer, so the header must be set before the first deflate call and must
    // live until the data is compressed.
    deflateSetHeader(&z, &cabecalho);
    // Sized for the worst case, because the data is compressed in a single call and the buffer is
    // not enlarged later.
    QByteArray saida(qsizetype(deflateBound(&z, uLong(dados.size()))) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(dados.constData()));
    z.avail_in = uInt(dados.size());
    z.next_out = reinterpret_cast<Bytef *>(saida.data());
    z.avail_out = uInt(saida.size());
    const int r = deflate(&z, Z_FINISH);
    // The count has to be read before deflateEnd, and deflateEnd runs before the result is tested,
    // so the zlib state is released on failure too.
    saida.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    if (r != Z_STREAM_END)
        throw EROZaZEDoException(u"Falha ao compactar o XML"_s);
    return saida;
}

// Removes every XML declaration in the text, since one may stand only at the start of a document
// and these texts are placed inside another element.
QString SemDeclaracao(QString xml)
{
    static const QRegularExpression declaracao(u"<\\?xml[^>]*\\?>"_s);
    return xml.remove(declaracao);
}

// Returns the first manifest with this key, or null when the list has none. The pointer refers to
// the list's own item, so changes made through it reach the manifest itself.
TManifesto *ManifestoDaChave(TManifestos &lista, const QString &chave)
{
    for (int i = 0; i < lista.Count(); ++i)
        if (lista.Items(i).NumID() == chave)
            return &lista.Items(i);
    return nullptr;
}

// Copies field by field. The items of retEvento are appended, so the destination should be new or
// its old results remain in front.
void CopiarRetEvento(const TRetEventoMDFe &origem, TRetEventoMDFe &destino)
{
    destino.idLote = origem.idLote;
    destino.versao = origem.versao;
    destino.tpAmb = origem.tpAmb;
    destino.verAplic = origem.verAplic;
    destino.cOrgao = origem.cOrgao;
    destino.cStat = origem.cStat;
    destino.xMotivo = origem.xMotivo;
    destino.XML = origem.XML;
    CopiarInfEvento(origem.InfEvento, destino.InfEvento);
    destino.signature = origem.signature;
    for (const TRetInfeventoCollectionItem &r : origem.retEvento)
        destino.retEvento.New().RetInfEvento = r.RetInfEvento;
}

} // namespace

// ---- text rules ----

QString ConteudoElemento(const QString &texto, const QString &nome, bool manterTags)
{
    // Finds an element by plain text search, ignoring letter case, and returns no value when the
    // start tag, its end or the closing tag is missing. That differs from an empty element, which
    // gives an empty string.
    const auto busca = [&texto, manterTags](const QString &n) -> std::optional<QString> {
        const QString inicio = u'<' + n;
        qsizetype i = 0;
        while ((i = texto.indexOf(inicio, i, Qt::CaseInsensitive)) >= 0) {
            const qsizetype depois = i + inicio.size();
            // The name must end here: a search for "MDFe" passes over "<mdfeProc", where a P
            // follows, and goes on behind it.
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
        // The first closing tag of that name after the start tag ends the element.
        const qsizetype f = texto.indexOf(fimTag, fimInicio, Qt::CaseInsensitive);
        if (f < 0)
            return std::nullopt;
        // For "<nProt>123</nProt>" the start tag ends at 6 and the closing tag begins at 10: with
        // manterTags the whole text is returned, otherwise the three characters from 7, "123".
        if (manterTags)
            return texto.mid(i, f + fimTag.size() - i);
        return texto.mid(fimInicio + 1, f - fimInicio - 1);
    };
    if (auto r = busca(nome))
        return *r;
    // Second attempt, for a name with a namespace prefix. In "<ns2:xMotivo>" the text between "<"
    // and ":" is "ns2", and the search is repeated for "ns2:xMotivo".
    const qsizetype dois = texto.indexOf(u':' + nome, 0, Qt::CaseInsensitive);
    if (dois < 0)
        return {};
    const qsizetype abre = texto.lastIndexOf(u'<', dois);
    if (abre < 0)
        return {};
    QString prefixo = texto.mid(abre + 1, dois - abre - 1);
    // The match may have been in a closing tag, whose slash is not part of the prefix.
    if (prefixo.startsWith(u'/'))
        prefixo.remove(0, 1);
    // A space means the colon lies beyond the element's name, for example in an attribute, so
    // there is no prefix to use.
    if (prefixo.isEmpty() || prefixo.contains(u' '))
        return {};
    return busca(prefixo + u':' + nome).value_or(QString());
}

QString DecodificarEntidades(const QString &texto)
{
    // Only a text that as a whole is escaped XML is decoded. XML that already begins with "<"
    // keeps its entities, which its reader still needs.
    if (!texto.trimmed().startsWith(u"&lt;"_s))
        return texto;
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
            // Adds the capital form as well: "aacute" yields both "&aacute;" for á and "&Aacute;"
            // for Á.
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
            // "&amp;lt;" becomes "&lt;" and not "<": the index jumps five characters past "&amp;",
            // and the remaining "lt;" is copied as it is.
            if (!trocou && QStringView(texto).mid(i).startsWith(u"&amp;")) {
                r += u'&';
                i += 5;
                trocou = true;
            }
            if (trocou)
                continue;
        }
        // An ampersand that begins no known entity is copied unchanged.
        r += texto[i++];
    }
    return r;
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

// Leaves the idle status behind; a derived Clear must call this first and then set its own
// m_status and m_layout.
void TMDFeWebService::Clear()
{
    TDFeWebService::Clear();
    m_status = TStatusROZaZEDo::stMDFeIdle;
    m_componente.SSL().UseCertificateHTTP = true;
}

void TMDFeWebService::InicializarServico()
{
    TDFeWebService::InicializarServico();
    // Announces the status that the service's Clear chose; FinalizarServico sets the component
    // back to idle.
    m_componente.SetStatus(m_status);
}

void TMDFeWebService::DefinirURL()
{
    VersaoServico.clear();
    URL.clear();
    double versao = 0;
    // Fills both the version and the address for the current m_layout, so the layout must be set
    // before this call.
    m_componente.LerServicoDeParams(m_layout, versao, URL);
    // Two fixed places: 3.0 is written as "3.00".
    VersaoServico = QString::number(versao, 'f', 2);
}

// The first manifest decides for the whole list: exactly 3.0 gives ve300, another number ve100. An
// empty list falls back to the configured version.
TVersaoMDFe TMDFeWebService::VersaoDosManifestos(const TManifestos &manifestos) const
{
    if (manifestos.Count() == 0)
        return ConfiguracoesMDFe().Geral().VersaoDF;
    return manifestos.Items(0).MDFe().infMDFe.versao == 3.0 ? TVersaoMDFe::ve300 : TVersaoMDFe::ve100;
}

// Looks up address and version for the state and environment of the first manifest, or of the
// configuration when the list is empty. The results go to URL, VersaoServico and the two reference
// parameters; m_layout must already be right.
void TMDFeWebService::DefinirURLDosManifestos(const TManifestos &manifestos, TVersaoMDFe versaoDF, int &cUF,
                                              TZORoTipoAmbiente &tpAmb)
{
    const TWebServicesConf &ws = ConfiguracoesMDFe().WebServices();
    if (manifestos.Count() == 0) {
        cUF = ws.UFCodigo();
    } else {
        const TMDFe &m = manifestos.Items(0).MDFe();
        cUF = m.Ide.cUF;
        // A manifest made for one environment must not go to the other's address, so a mismatch
        // stops the call before the lookup.
        if (ws.Ambiente != m.Ide.tpAmb)
            throw EROZaZEDoException(u"Ambiente do XML (tpAmb) é diferente do configurado no Componente "
                                     "(Configuracoes.WebServices.Ambiente)"_s);
    }
    tpAmb = ws.Ambiente;
    double versao = VersaoMDFeToDbl(versaoDF);
    URL.clear();
    // The qualified name selects the component's base version, which takes state and environment
    // as arguments. It may change versao, so the text is made from it afterwards.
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
    // Covers a call made before a version has been looked up; otherwise the version found with the
    // URL is kept.
    if (VersaoServico.isEmpty())
        VersaoServico = m_componente.LerVersaoDeParams(m_layout);
    return u"<versaoDados>"_s + VersaoServico + u"</versaoDados>"_s;
}

// Takes the element out of the raw SOAP answer and unescapes it when the service returned its XML
// as escaped text.
QString TMDFeWebService::Resultado(const QString &elemento) const
{
    return DecodificarEntidades(ConteudoElemento(RetornoWS, elemento));
}

// ---- TMDFeStatusServico ----

void TMDFeStatusServico::Clear()
{
    // Must come first: the base sets m_status to idle, which the next line replaces.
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

// The action is the service name, built on the WSDL base, plus the operation after a slash; the
// other services with a fixed name follow the same pattern.
void TMDFeStatusServico::DefinirServicoEAction()
{
    Servico = ObterUrlWsdl() + u"MDFeStatusServico"_s;
    SoapAction = Servico + u"/mdfeStatusServicoMDF"_s;
}

void TMDFeStatusServico::DefinirDadosMsg()
{
    TConsStatServ c(VersaoServico, kAtributoNamespace, u"MDFe"_s, false);
    c.tpAmb = ConfiguracoesMDFe().WebServices().Ambiente;
    c.cUF = ConfiguracoesMDFe().WebServices().UFCodigo();
    DadosMsg = c.GerarXML();
}

// Copies the answer into the public fields and reports success only for status 107. The reader's
// own result is ignored; the status decides.
bool TMDFeStatusServico::TratarResposta()
{
    RetWS = Resultado(u"mdfeStatusServicoMDFResult"_s);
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
    // Joins reason and remark, so Msg ends in a line break when there is no remark.
    Msg = xMotivo + kCRLF + xObs;
    TWebServicesConf &ws = ConfiguracoesMDFe().WebServices();
    // Turns the answer's average time into milliseconds, 5 becoming 5000. The value is stored in
    // the shared configuration, where TMDFeRetRecepcao::Executar reads it as its first wait.
    if (ws.AjustaAguardaConsultaRet)
        ws.AguardarConsultaRet = quint32(TMed) * 1000;
    return cStat == 107;
}

QString TMDFeStatusServico::GerarMsgLog() const
{
    // The first arg call fills %1 to %9 and the second the remaining %10.
    return u"Versão Layout: %1 \r\nAmbiente: %2\r\nVersão Aplicativo: %3 \r\nStatus Código: %4\r\nStatus "
           "Descrição: %5\r\nUF: %6\r\nRecebimento: %7\r\nTempo Médio: %8\r\nRetorno: %9\r\nObservação: %10\r\n"_s
               .arg(versao, TipoAmbienteToStr(tpAmb), verAplic, QString::number(cStat), xMotivo,
                    CodigoIBGEToSiglaUF(cUF), DataHoraTexto(dhRecbto), QString::number(TMed), DataHoraTexto(dhRetorno))
               .arg(xObs);
}

// The exception is not used: the text is the same for each failure.
QString TMDFeStatusServico::GerarMsgErro(const std::exception &) const
{
    return u"WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente."_s;
}

// ---- applying a protocol ----

void SalvarManifestoProcessado(TROZaZEDo &componente, TManifesto &manifesto)
{
    // With saving off nothing is written; with SalvarApenasMDFeProcessados, a manifest that is not
    // processed is skipped too.
    const TArquivosConfMDFe &a = componente.Configuracoes().Arquivos();
    if (!a.Salvar || (a.SalvarApenasMDFeProcessados && !manifesto.Processado()))
        return;
    // A file the manifest already has is rewritten with the current XML, so the caller must have
    // set XMLOriginal before.
    if (!manifesto.NomeArq.isEmpty() && QFile::exists(manifesto.NomeArq))
        componente.Gravar(manifesto.NomeArq, manifesto.XMLOriginal(), {}, true);
    // GravarXML is needed only when the calculated full name differs from the present one; with
    // equal names it would write the same file again.
    if (manifesto.NomeArq != manifesto.CalcularNomeArquivoCompleto())
        manifesto.GravarXML();
}

void AplicarProtocolo(TROZaZEDo &componente, TManifesto &manifesto, const TProcDFe &protocolo,
                      const QString &xmlProtocolo, const QString &versaoServico, bool digestSemCaixa)
{
    // The digest is compared before anything is changed, so on a mismatch the manifest keeps its
    // old protocol and XML.
    const QString digest = manifesto.MDFe().signature.DigestValue;
    if (componente.Configuracoes().Geral().ValidarDigest && !protocolo.digVal.isEmpty()
        && (digestSemCaixa ? (!digest.isEmpty() && protocolo.digVal.toUpper() != digest.toUpper())
                           : protocolo.digVal != digest))
        throw EROZaZEDoException(u"DigestValue do documento "_s + manifesto.NumID() + u" não confere."_s);
    TProcDFe &p = manifesto.MDFe().procMDFe;
    p.cStat = protocolo.cStat;
    p.tpAmb = protocolo.tpAmb;
    p.verAplic = protocolo.verAplic;
    p.chDFe = protocolo.chDFe;
    p.dhRecbto = protocolo.dhRecbto;
    p.nProt = protocolo.nProt;
    p.digVal = protocolo.digVal;
    p.xMotivo = protocolo.xMotivo;
    TProcDFe proc(versaoServico, kAtributoNamespace, u"mdfeProc"_s, u"MDFe"_s);
    // The declaration has to go because the manifest becomes a child of mdfeProc.
    proc.XML_DFe = SemDeclaracao(manifesto.XMLAssinado());
    proc.XML_prot = xmlProtocolo;
    // Must precede the saving, which writes XMLOriginal to disk.
    manifesto.SetXMLOriginal(proc.GerarXML());
    SalvarManifestoProcessado(componente, manifesto);
}

// ---- TMDFeRecepcao ----

TMDFeRecepcao::TMDFeRecepcao(TROZaZEDo &owner, TManifestos &manifestos)
    : TMDFeWebService(owner), m_manifestos(manifestos)
{ }

// Empties the results of an earlier sending and renews both readers, since Sincrono decides only
// later which of them is used.
void TMDFeRecepcao::Clear()
{
    TMDFeWebService::Clear();
    m_status = TStatusROZaZEDo::stMDFeRecepcao;
    m_layout = TLayOutMDFe::LayMDFeRecepcao;
    ArqEnv = u"env-lot"_s;
    ArqResp = u"rec"_s;
    versao.clear();
    verAplic.clear();
    xMotivo.clear();
    m_recibo.clear();
    Protocolo.clear();
    TMed = 0;
    cStat = 0;
    dhRecbto = {};
    TpAmb = ConfiguracoesMDFe().WebServices().Ambiente;
    cUF = ConfiguracoesMDFe().WebServices().UFCodigo();
    m_retornoSincrono = std::make_unique<TRetConsSitMDFe>(VersaoServico);
    m_retorno = std::make_unique<TretEnvDFe>();
}

void TMDFeRecepcao::InicializarServico()
{
    // Overwrites whatever value Sincrono had; the layout, action and message that follow are
    // chosen by this flag.
    Sincrono = true;
    // DefinirURL uses this version, so it is settled during initialisation.
    m_versaoDF = VersaoDosManifestos(m_manifestos);
    TMDFeWebService::InicializarServico();
}

void TMDFeRecepcao::DefinirURL()
{
    // The layout depends on the mode and must be chosen before the lookup, which reads m_layout.
    m_layout = Sincrono ? TLayOutMDFe::LayMDFeRecepcaoSinc : TLayOutMDFe::LayMDFeRecepcao;
    DefinirURLDosManifestos(m_manifestos, m_versaoDF, cUF, TpAmb);
}

void TMDFeRecepcao::DefinirServicoEAction()
{
    if (Sincrono) {
        Servico = ObterUrlWsdl() + u"MDFeRecepcaoSinc"_s;
        SoapAction = Servico + u"/mdfeRecepcao"_s;
    } else {
        Servico = ObterUrlWsdl() + u"MDFeRecepcao"_s;
        SoapAction = Servico + u"/mdfeRecepcaoLote"_s;
    }
}

void TMDFeRecepcao::DefinirDadosMsg()
{
    // Cuts out the MDFe element with its tags and leaves behind anything around it, such as a
    // declaration. The search is case-sensitive, so "<mdfeProc" does not match. Without a start or
    // closing tag the result is empty.
    const auto trecho = [](const QString &xml) {
        const qsizetype i = xml.indexOf(u"<MDFe"_s);
        const qsizetype f = i < 0 ? -1 : xml.indexOf(u"</MDFe>"_s, i);
        return i < 0 || f < 0 ? QString() : xml.mid(i, f - i) + u"</MDFe>"_s;
    };
    if (Sincrono) {
        // The synchronous service takes a single document; the lot branch below joins as many as
        // the list holds.
        if (m_manifestos.Count() > 1)
            GerarException(u"ERRO: Conjunto de MDF-e transmitidos (máximo de 1 MDF-e) excedido. Quantidade atual: "_s
                           + QString::number(m_manifestos.Count()));
        DadosMsg = m_manifestos.Count() == 1 ? trecho(m_manifestos.Items(0).XMLAssinado()) : QString();
        // Keeps the readable XML, because DadosMsg is about to become compressed text.
        MsgUnZip = DadosMsg;
        // The XML is encoded as UTF-8, compressed and turned into base64, since raw gzip bytes
        // could not stand inside the SOAP message.
        DadosMsg = QString::fromLatin1(Gzip(DadosMsg.toUtf8()).toBase64());
    } else {
        QString documentos;
        for (int i = 0; i < m_manifestos.Count(); ++i)
            documentos += trecho(m_manifestos.Items(i).XMLAssinado());
        DadosMsg = u"<enviMDFe "_s + kAtributoNamespace + u" versao=\""_s + VersaoServico + u"\"><idLote>"_s + m_lote
            + u"</idLote>"_s + documentos + u"</enviMDFe>"_s;
    }
    // Measured on the text as it will be sent: after base64 in synchronous mode, on the complete
    // enviMDFe otherwise.
    if (DadosMsg.size() > kTamanhoMaximo)
        GerarException(u"Tamanho do XML de Dados superior a 2048 Kbytes. Tamanho atual: "_s
                       + QString::number(DadosMsg.size() / 1024) + u" Kbytes"_s);
    // Forgets the receipt of an earlier sending. TWebServices::Envia starts a receipt query when
    // Recibo is filled, so an old one must not survive.
    m_recibo.clear();
}

bool TMDFeRecepcao::TratarResposta()
{
    // The result element has a different name in the two modes; the lot's name is tried first,
    // then the synchronous one.
    RetWS = Resultado(u"mdfeRecepcaoLoteResult"_s).trimmed();
    if (RetWS.isEmpty())
        RetWS = Resultado(u"mdfeRecepcaoResult"_s).trimmed();
    if (!Sincrono) {
        TretEnvDFe &r = *m_retorno;
        r.XmlRetorno = RetWS;
        (void)r.LerXml();
        versao = r.versao;
        TpAmb = r.tpAmb;
        verAplic = r.verAplic;
        cStat = r.cStat;
        xMotivo = r.xMotivo;
        cUF = r.cUF;
        dhRecbto = r.infRec().dhRecbto;
        TMed = r.infRec().tMed;
        Msg = xMotivo;
        m_recibo = r.infRec().nRec;
        // A lot is only received at this stage: 103 with a receipt number, and the outcome comes
        // through TMDFeRetRecepcao.
        return cStat == 103;
    }
    static const QRegularExpression retMDFe(u"retMDFe"_s, QRegularExpression::CaseInsensitiveOption);
    // Renames the root to the one the query reader expects, in start and closing tags alike and in
    // any letter case, so TRetConsSitMDFe can read this answer too.
    if (RetWS.contains(retMDFe))
        RetWS.replace(retMDFe, u"retConsSitMDFe"_s);
    // A new reader for each answer, so no field of the last one is left where this one is silent.
    m_retornoSincrono = std::make_unique<TRetConsSitMDFe>(VersaoServico);
    TRetConsSitMDFe &r = *m_retornoSincrono;
    r.XmlRetorno = RetWS;
    (void)r.LerXml();
    const TProcDFe &prot = r.protMDFe();
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cUF = r.cUF;
    dhRecbto = prot.dhRecbto;
    // The protocol's status and reason go before those of the answer. With 100 outside and 204 in
    // the protocol, cStat becomes 204; a protocol status of zero leaves the outer one.
    cStat = prot.cStat > 0 ? prot.cStat : r.cStat;
    xMotivo = !prot.xMotivo.isEmpty() ? prot.xMotivo : r.xMotivo;
    Msg = xMotivo;
    // Both levels must agree: the answer has to say 100 and the protocol has to hold a processed
    // status.
    const bool ok = r.cStat == 100 && TROZaZEDo::cStatProcessado(prot.cStat);
    if (ok) {
        Protocolo = prot.nProt;
        dhRecbto = prot.dhRecbto;
        // A key that matches no manifest applies nothing, yet the sending still counts as
        // successful.
        if (TManifesto *m = ManifestoDaChave(m_manifestos, prot.chDFe)) {
            TProcDFe p(VersaoServico, kAtributoNamespace, u"mdfeProc"_s, u"MDFe"_s);
            // Environment and application version are taken from the answer itself, over what the
            // protocol copy brought.
            p.Assign(prot);
            p.tpAmb = r.tpAmb;
            p.verAplic = r.verAplic;
            // Hands on the protocol's XML text as received and asks for an exact digest match; a
            // mismatch throws out of this method.
            AplicarProtocolo(Componente(), *m, p, r.XMLprotMDFe, VersaoServico, false);
        }
    }
    return ok;
}

QString TMDFeRecepcao::GerarMsgLog() const
{
    if (Sincrono) {
        // Reads from the reader that matches the mode; the other one holds nothing from this call.
        const TRetConsSitMDFe &r = *m_retornoSincrono;
        return u"Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 \r\nStatus "
               "Descrição: %5 \r\nUF: %6 \r\ndhRecbto: %7 \r\nchMDFe: %8 \r\n"_s.arg(
                   r.versao, TipoAmbienteToStr(r.tpAmb), r.verAplic, QString::number(r.cStat), r.xMotivo,
                   CodigoIBGEToSiglaUF(r.cUF), DataHoraTexto(r.protMDFe().dhRecbto), r.chMDFe);
    }
    const TretEnvDFe &r = *m_retorno;
    return u"Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 \r\nStatus "
           "Descrição: %5 \r\nUF: %6 \r\nRecibo: %7 \r\nRecebimento: %8 \r\nTempo Médio: %9 \r\n"_s.arg(
               r.versao, TipoAmbienteToStr(r.tpAmb), r.verAplic, QString::number(r.cStat), r.xMotivo,
               CodigoIBGEToSiglaUF(r.cUF), r.infRec().nRec, DataHoraTexto(r.infRec().dhRecbto),
               QString::number(r.infRec().tMed));
}

QString TMDFeRecepcao::GerarPrefixoArquivo() const
{
    if (!Sincrono)
        return Lote();
    // The response suffix has to match the prefix returned, receipt with "pro-rec" and lot with
    // "pro-lot", so this const method also sets ArqResp. A lot sending leaves the suffix from
    // Clear.
    auto *eu = const_cast<TMDFeRecepcao *>(this);
    if (!Recibo().isEmpty()) {
        eu->ArqResp = u"pro-rec"_s;
        return Recibo();
    }
    eu->ArqResp = u"pro-lot"_s;
    return Lote();
}

// ---- TMDFeRetRecepcao ----

TMDFeRetRecepcao::TMDFeRetRecepcao(TROZaZEDo &owner, TManifestos &manifestos)
    : TMDFeWebService(owner), m_manifestos(manifestos)
{
    // The wait is a replaceable function; by default it blocks the calling thread for the given
    // milliseconds.
    Aguardar = [](quint32 ms) { QThread::msleep(ms); };
}

void TMDFeRetRecepcao::Clear()
{
    TMDFeWebService::Clear();
    m_status = TStatusROZaZEDo::stMDFeRetRecepcao;
    m_layout = TLayOutMDFe::LayMDFeRetRecepcao;
    ArqEnv = u"ped-rec"_s;
    ArqResp = u"pro-rec"_s;
    verAplic.clear();
    xMotivo.clear();
    versao.clear();
    xMsg.clear();
    Protocolo.clear();
    ChaveMDFe.clear();
    cStat = 0;
    cMsg = 0;
    TpAmb = ConfiguracoesMDFe().WebServices().Ambiente;
    cUF = ConfiguracoesMDFe().WebServices().UFCodigo();
    // Takes back from the manifests the protocols that the previous answer named. This needs the
    // old reader, so it must run before m_retorno is replaced below.
    if (m_retorno) {
        for (const TProtDFeCollectionItem &prot : m_retorno->ProtDFe()) {
            // The search does not stop at the first match: each manifest with this key is reset.
            for (int i = 0; i < m_manifestos.Count(); ++i) {
                TManifesto &m = m_manifestos.Items(i);
                if (m.NumID() != prot.chDFe)
                    continue;
                TProcDFe &p = m.MDFe().procMDFe;
                p.verAplic.clear();
                p.chDFe.clear();
                p.dhRecbto = {};
                p.nProt.clear();
                p.digVal.clear();
                p.cStat = 0;
                p.xMotivo.clear();
            }
        }
    }
    // Also creates the reader the first time; TratarResposta reads into this object without
    // renewing it.
    m_retorno = std::make_unique<TRetConsReciDFe>(u"MDFe"_s);
}

void TMDFeRetRecepcao::InicializarServico()
{
    // Fixed before DefinirURL, which passes it on to choose the address.
    m_versaoDF = VersaoDosManifestos(m_manifestos);
    TMDFeWebService::InicializarServico();
}

void TMDFeRetRecepcao::DefinirURL()
{
    m_layout = TLayOutMDFe::LayMDFeRetRecepcao;
    DefinirURLDosManifestos(m_manifestos, m_versaoDF, cUF, TpAmb);
}

void TMDFeRetRecepcao::DefinirServicoEAction()
{
    Servico = ObterUrlWsdl() + u"MDFeRetRecepcao"_s;
    SoapAction = Servico + u"/mdfeRetRecepcao"_s;
}

void TMDFeRetRecepcao::DefinirDadosMsg()
{
    TConsReciDFe c(VersaoServico, kAtributoNamespace, u"MDFe"_s);
    c.tpAmb = ConfiguracoesMDFe().WebServices().Ambiente;
    // The receipt must have been given through SetRecibo before the query runs.
    c.nRec = m_recibo;
    DadosMsg = c.GerarXML();
}

bool TMDFeRetRecepcao::TratarResposta()
{
    RetWS = Resultado(u"mdfeRetRecepcaoResult"_s);
    TRetConsReciDFe &r = *m_retorno;
    r.XmlRetorno = RetWS;
    (void)r.LerXML();
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    cUF = r.cUF;
    cMsg = r.cMsg;
    xMsg = r.xMsg;
    Msg = xMotivo;
    // Here true means that the lot is still being processed and must be asked for again, not that
    // the query succeeded. Executar uses it as its loop condition.
    return cStat == 105;
}

// Waits, asks for the result and repeats while the lot is in progress. Only a final status of 104
// leads on to the protocols; if the attempts run out first, the result is false.
bool TMDFeRetRecepcao::Executar()
{
    const TWebServicesConf &ws = ConfiguracoesMDFe().WebServices();
    Componente().SetStatus(TStatusROZaZEDo::stMDFeRetRecepcao);
    try {
        Aguardar(ws.AguardarConsultaRet);
        // The pause between attempts is at least one second: 500 configured gives 1000, and 3000
        // stays 3000.
        const quint32 intervalo = ws.IntervaloTentativas() > 1000 ? ws.IntervaloTentativas() : 1000;
        int tentativas = 0;
        bool outra = TDFeWebService::Executar();
        // The first query is not counted as an attempt, so a setting of 5 allows up to six
        // queries.
        while (outra && tentativas < ws.Tentativas()) {
            Aguardar(intervalo);
            ++tentativas;
            outra = TDFeWebService::Executar();
        }
    } catch (...) {
        // The status must return to idle on this path too, before the exception goes on to the
        // caller.
        Componente().SetStatus(TStatusROZaZEDo::stMDFeIdle);
        throw;
    }
    Componente().SetStatus(TStatusROZaZEDo::stMDFeIdle);
    return m_retorno->cStat == 104 ? TratarRespostaFinal() : false;
}

// Gives each protocol of the lot to its manifest, then sums up the whole list in Msg and the
// result fields. Exceptions from the digest check or the saving end it midway, with the earlier
// manifests already updated.
bool TMDFeRetRecepcao::TratarRespostaFinal()
{
    const TProtDFeCollection &prots = m_retorno->ProtDFe();
    if (prots.Count() > 0) {
        Msg = prots.GetItem(0).xMotivo;
        xMotivo = Msg;
    }
    for (const TProtDFeCollectionItem &prot : prots) {
        TManifesto *m = ManifestoDaChave(m_manifestos, prot.chDFe);
        // Protocols whose key is not in the list are passed over.
        if (!m)
            continue;
        TProcDFe p(VersaoServico, kAtributoNamespace, u"mdfeProc"_s, u"MDFe"_s);
        p.tpAmb = prot.tpAmb;
        p.verAplic = prot.verAplic;
        p.chDFe = prot.chDFe;
        p.dhRecbto = prot.dhRecbto;
        p.nProt = prot.nProt;
        p.digVal = prot.digVal;
        p.cStat = prot.cStat;
        p.xMotivo = prot.xMotivo;
        // Only 100 wraps the manifest with its protocol and saves it. Any other status is stored
        // in procMDFe alone and leaves the XML as it was.
        if (prot.cStat == 100) {
            AplicarProtocolo(Componente(), *m, p, prot.XMLprotDFe, VersaoServico, false);
        } else {
            const QString digest = m->MDFe().signature.DigestValue;
            // Same exact comparison as in AplicarProtocolo, made here because this branch does not
            // go through it.
            if (ConfiguracoesMDFe().Geral().ValidarDigest && !p.digVal.isEmpty() && p.digVal != digest)
                throw EROZaZEDoException(u"DigestValue do documento "_s + m->NumID() + u" não confere."_s);
            m->MDFe().procMDFe.Assign(p);
        }
    }
    bool algum = false;
    QString naoConfirmados;
    // Goes through the list and not the protocols, so a manifest the answer left out is reported
    // as well. Number 12 refused with 204 gives a line starting "12->204-".
    for (int i = 0; i < m_manifestos.Count(); ++i) {
        TManifesto &m = m_manifestos.Items(i);
        if (m.Confirmado())
            algum = true;
        else
            naoConfirmados +=
                QString::number(m.MDFe().Ide.nMDF) + u"->"_s + QString::number(m.cStat()) + u'-' + m.Msg() + kCRLF;
    }
    // Replaces the first protocol's reason set above; that reason stays only when no manifest is
    // left unconfirmed.
    if (!naoConfirmados.isEmpty())
        Msg = u"Manifesto(s) não confirmado(s):"_s + kCRLF + naoConfirmados;
    if (prots.Count() > 0) {
        // The first protocol stands for the lot, and cStat changes from the lot's 104 to that
        // protocol's status.
        ChaveMDFe = prots.GetItem(0).chDFe;
        Protocolo = prots.GetItem(0).nProt;
        cStat = prots.GetItem(0).cStat;
    }
    // One confirmed manifest is enough for true; the others can be found in Msg.
    return algum;
}

QString TMDFeRetRecepcao::GerarMsgLog() const
{
    const TRetConsReciDFe &r = *m_retorno;
    return u"Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nRecibo: %4 \r\nStatus Código: %5 "
           "\r\nStatus Descrição: %6 \r\nUF: %7 \r\ncMsg: %8 \r\nxMsg: %9 \r\n"_s.arg(
               r.versao, TipoAmbienteToStr(r.tpAmb), r.verAplic, r.nRec, QString::number(r.cStat), r.xMotivo,
               CodigoIBGEToSiglaUF(r.cUF), QString::number(r.cMsg), r.xMsg);
}

// ---- TMDFeConsulta ----

TMDFeConsulta::TMDFeConsulta(TROZaZEDo &owner, TManifestos &manifestos)
    : TMDFeWebService(owner), m_manifestos(manifestos)
{ }

void TMDFeConsulta::Clear()
{
    TMDFeWebService::Clear();
    m_status = TStatusROZaZEDo::stMDFeConsulta;
    m_layout = TLayOutMDFe::LayMDFeConsulta;
    ArqEnv = u"ped-sit"_s;
    ArqResp = u"sit"_s;
    verAplic.clear();
    XMotivo.clear();
    Protocolo.clear();
    versao.clear();
    RetMDFeDFe.clear();
    cStat = 0;
    DhRecbto = {};
    TpAmb = ConfiguracoesMDFe().WebServices().Ambiente;
    cUF = ConfiguracoesMDFe().WebServices().UFCodigo();
    // The holder is renewed here, as TratarResposta only assigns into it.
    m_protMDFe = std::make_unique<TProcDFe>(VersaoServico, kAtributoNamespace, u"mdfeProc"_s, u"MDFe"_s);
    m_procEventoMDFe = std::make_unique<TRetEventoMDFeCollection>();
    procInfraSA = {};
}

void TMDFeConsulta::SetMDFeChave(const QString &chave)
{
    // Setting the same key again skips the validation. A different one is reduced to its digits
    // and checked before it is stored, so on an exception the former key remains.
    if (chave == m_chave)
        return;
    const QString digitos = ExtrairChaveAcesso(chave);
    if (!ValidarChaveDFe(digitos))
        throw EROZaZEDoException(u"Chave \"%1\" inválida."_s.arg(chave));
    m_chave = digitos;
}

void TMDFeConsulta::DefinirServicoEAction()
{
    Servico = ObterUrlWsdl() + u"MDFeConsulta"_s;
    SoapAction = Servico + u"/mdfeConsultaMDF"_s;
}

void TMDFeConsulta::DefinirURL()
{
    VersaoServico.clear();
    URL.clear();
    bool ok = false;
    // The state comes from the key and not from the configuration: a key starting with "35" is
    // asked of state 35. A key that does not start with a number gives 0.
    cUF = m_chave.left(2).toInt(&ok);
    if (!ok)
        cUF = 0;
    double versao = VersaoMDFeToDbl(ConfiguracoesMDFe().Geral().VersaoDF);
    // A loaded manifest decides the environment; the configured one is used only when the list is
    // empty.
    TpAmb =
        m_manifestos.Count() > 0 ? m_manifestos.Items(0).MDFe().Ide.tpAmb : ConfiguracoesMDFe().WebServices().Ambiente;
    Componente().TREZaVOv::LerServicoDeParams(u"MDFe"_s, CodigoIBGEToSiglaUF(cUF), TpAmb, u"MDFeConsultaProtocolo"_s,
                                              versao, URL);
    VersaoServico = QString::number(versao, 'f', 2);
}

QString TMDFeConsulta::GerarUFSoap()
{
    // Depends on cUF as DefinirURL took it from the key.
    return u"<cUF>%1</cUF>"_s.arg(cUF);
}

void TMDFeConsulta::DefinirDadosMsg()
{
    TConsSitMDFe c;
    // Uses the environment chosen in DefinirURL, so the message agrees with the address it is sent
    // to.
    c.tpAmb = TpAmb;
    c.chMDFe = m_chave;
    c.Versao = VersaoServico;
    DadosMsg = c.GerarXML();
}

// Reads the situation of one manifest, with its protocol and events, and brings the loaded
// manifest of that key up to date. The reader is local, so what callers need afterwards is copied
// into members first.
bool TMDFeConsulta::TratarResposta()
{
    RetWS = Resultado(u"mdfeConsultaMDFResult"_s);
    TRetConsSitMDFe r(VersaoServico);
    r.XmlRetorno = RetWS;
    (void)r.LerXml();
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    XMotivo = r.xMotivo;
    cUF = r.cUF;
    Msg = XMotivo;
    procInfraSA = r.procInfraSA;
    const TProcDFe &prot = r.protMDFe();
    m_protMDFe->Assign(prot);
    m_protMDFe->PathDFe = prot.PathDFe;
    m_protMDFe->PathRetConsReciDFe = prot.PathRetConsReciDFe;
    m_protMDFe->PathRetConsSitDFe = prot.PathRetConsSitDFe;

    bool encontrou = false;
    // The collection is replaced only when the answer has events; otherwise the one made by Clear
    // stays.
    if (r.procEventoMDFe() && r.procEventoMDFe()->Count() > 0) {
        m_procEventoMDFe = std::make_unique<TRetEventoMDFeCollection>();
        for (const TRetEventoMDFeCollectionItem &item : *r.procEventoMDFe()) {
            CopiarRetEvento(item.RetEventoMDFe, m_procEventoMDFe->New().RetEventoMDFe);
            for (const TRetInfeventoCollectionItem &ret : item.RetEventoMDFe.retEvento) {
                const TRetInfEvento &e = ret.RetInfEvento;
                // For a cancelled or closed manifest the event's protocol is the one reported. The
                // loop goes on, so the last such event in the answer wins.
                if (e.tpEvento == teCancelamento || e.tpEvento == teEncerramento) {
                    Protocolo = e.nProt;
                    DhRecbto = e.dhRegEvento;
                    Msg = e.xMotivo;
                    encontrou = true;
                }
            }
        }
    }
    // The authorisation's protocol is used only when no cancellation or closure was found above.
    if (!encontrou && !prot.nProt.isEmpty()) {
        Protocolo = prot.nProt;
        DhRecbto = prot.dhRecbto;
        Msg = prot.xMotivo;
    }

    // Processed, cancelled and 132 count as an answer about an existing manifest; with any other
    // status neither manifest nor files are touched.
    const bool ok = TROZaZEDo::cStatProcessado(r.cStat) || TROZaZEDo::cStatCancelado(r.cStat) || r.cStat == 132;
    if (!ok)
        return false;

    QString eventos;
    // Keeps the events as raw text, from the first one up to the end of the answer's root, or to
    // the end of the text when that tag is missing. Other elements after the last event come
    // along; SalvarEventos copes with them.
    if (RetWS.contains(u"<procEventoMDFe"_s)) {
        const qsizetype i = RetWS.indexOf(u"<procEventoMDFe"_s);
        const qsizetype f = RetWS.indexOf(u"</retConsSitMDFe"_s, i);
        eventos = f < 0 ? RetWS.mid(i) : RetWS.mid(i, f - i);
    }
    TArquivosConfMDFe &a = ConfiguracoesMDFe().Arquivos();
    if (m_manifestos.Count() > 0) {
        TManifesto *m = ManifestoDaChave(m_manifestos, m_chave);
        // A list that does not hold the consulted key is left alone, and the events are not saved
        // either.
        if (!m)
            return ok;
        // The XML can be rebuilt only if the answer brought a protocol, and a cancelled manifest
        // keeps what it has.
        const bool atualizar = !r.XMLprotMDFe.isEmpty() && !TROZaZEDo::cStatCancelado(cStat);
        const QString digest = m->MDFe().signature.DigestValue;
        // Checked only when both digests are known, without regard to letter case, and before the
        // manifest is changed.
        if (ConfiguracoesMDFe().Geral().ValidarDigest && !prot.digVal.isEmpty() && !digest.isEmpty()
            && prot.digVal.toUpper() != digest.toUpper())
            throw EROZaZEDoException(u"DigestValue do documento "_s + m->NumID() + u" não confere."_s);
        // Stored even if nothing else is updated, so a cancellation still shows in the manifest.
        m->MDFe().procMDFe.cStat = cStat;
        if (!atualizar)
            return ok;
        TProcDFe &p = m->MDFe().procMDFe;
        p.tpAmb = r.tpAmb;
        p.verAplic = r.verAplic;
        p.chDFe = r.chMDFe;
        // The manifest keeps its authorisation, not the protocol of a closure event.
        p.dhRecbto = prot.dhRecbto;
        p.nProt = prot.nProt;
        p.digVal = prot.digVal;
        p.cStat = cStat;
        p.xMotivo = r.xMotivo;
        TProcDFe proc(VersaoServico, kAtributoNamespace, u"mdfeProc"_s, u"MDFe"_s);
        // Starts from XMLOriginal, which may be the bare manifest or one already wrapped with a
        // protocol.
        proc.XML_DFe = SemDeclaracao(m->XMLOriginal());
        // A manifest loaded processed holds mdfeProc: only its MDFe goes in again.
        if (proc.XML_DFe.contains(u"<mdfeProc"_s))
            proc.XML_DFe = ConteudoElemento(proc.XML_DFe, u"MDFe"_s, true);
        proc.XML_prot = r.XMLprotMDFe;
        // Comes before RetMDFeDFe is put together, since that takes the new mdfeProc out of
        // XMLOriginal.
        m->SetXMLOriginal(proc.GerarXML());

        // Stays empty without events, and then the combined file below is not written.
        RetMDFeDFe.clear();
        if (!eventos.isEmpty())
            RetMDFeDFe = u"<MDFeDFe><procMDFe versao=\""_s + versao + u"\">"_s
                + ConteudoElemento(m->XMLOriginal(), u"mdfeProc"_s) + u"</procMDFe><procEventoMDFe versao=\""_s + versao
                + u"\">"_s + eventos + u"</procEventoMDFe></MDFeDFe>"_s;
        if (a.Salvar && (!a.SalvarApenasMDFeProcessados || m->Processado())) {
            // The date chooses the folder: the emission date if so configured, otherwise the
            // present moment.
            const TDateTime data =
                a.EmissaoPathMDFe ? m->MDFe().Ide.dhEmi : TDateTime::FromDateTime(QDateTime::currentDateTime());
            QString pasta = a.GetPathMDFe(data, m->MDFe().emit_.CNPJCPF, m->MDFe().emit_.IE);
            if (!pasta.endsWith(u'/'))
                pasta += u'/';
            if (!RetMDFeDFe.isEmpty())
                Componente().Gravar(m_chave + u"-MDFeDFe.xml"_s, RetMDFeDFe, pasta, true, true);
            SalvarManifestoProcessado(Componente(), *m);
            if (ExtrairEventos)
                SalvarEventos(eventos);
        }
    } else if (ExtrairEventos && a.SalvarEvento && !eventos.isEmpty()) {
        // With no manifest loaded there is nothing to update, but the events can still be stored.
        SalvarEventos(eventos);
    }
    return ok;
}

// Cuts the events off the front of the text one by one and writes each to a file. The text is
// taken by value because the loop consumes it.
void TMDFeConsulta::SalvarEventos(QString texto)
{
    static const QString kFim = u"</procEventoMDFe>"_s;
    TArquivosConfMDFe &a = ConfiguracoesMDFe().Arquivos();
    while (!texto.isEmpty()) {
        const qsizetype inicio = texto.indexOf(u"<procEventoMDFe"_s);
        const qsizetype fim = inicio < 0 ? -1 : texto.indexOf(kFim, inicio);
        // No further event: what is left is not one.
        if (inicio < 0 || fim < 0)
            break;
        // The piece includes its closing tag and the rest begins right after it, so every round
        // shortens the text and the loop ends.
        const QString peca = texto.mid(inicio, fim - inicio + kFim.size());
        texto = texto.mid(fim + kFim.size());

        const QString evento = ConteudoElemento(peca, u"procEventoMDFe"_s);
        // The outer element is written anew, so the saved file carries version and namespace even
        // if the piece in the answer did not.
        const QString documento =
            u"<procEventoMDFe versao=\""_s + versao + u"\" xmlns=\""_s + kNamespace + u"\">"_s + evento + kFim;
        const qsizetype id = documento.indexOf(u"Id="_s);
        // Skips the six characters of Id="ID and takes the 52 after them. Without an Id the
        // present time makes the name.
        const QString nome =
            id >= 0 ? documento.mid(id + 6, 52) : QDateTime::currentDateTime().toString(u"yyyyMMddHHmmss"_s);
        bool ok = false;
        const TZORoTipoEvento tipo = StrToTipoEventoMDFe(ok, ConteudoElemento(peca, u"tpEvento"_s));
        // The first ten characters of the date and time are the day: "2024-05-01T10:00:00" gives
        // 2024-05-01. An unreadable day becomes an empty date in the folder call below.
        const QDate dia = QDate::fromString(ConteudoElemento(peca, u"dhEvento"_s).left(10), u"yyyy-MM-dd"_s);
        QString cnpj = ConteudoElemento(peca, u"CNPJ"_s);
        // The author of an event has either a CNPJ or a CPF.
        if (cnpj.isEmpty())
            cnpj = ConteudoElemento(peca, u"CPF"_s);
        // A name from the answer must be the event code, key and sequence: 52 digits.
        if (a.SalvarEvento && !evento.isEmpty() && (id < 0 || (nome.size() == 52 && SoDigitos(nome)))) {
            // An event code that could not be converted is filed under teNaoMapeado.
            QString pasta = a.GetPathEvento(ok ? tipo : teNaoMapeado, cnpj, {},
                                            dia.isValid() ? TDateTime::FromDate(dia) : TDateTime());
            if (!pasta.endsWith(u'/'))
                pasta += u'/';
            Componente().Gravar(nome + u"-procEventoMDFe.xml"_s, documento, pasta, true, true);
        }
        // This element follows the last event, so the search ends here.
        if (texto.trimmed().startsWith(u"<procInfraSA"_s))
            break;
    }
}

QString TMDFeConsulta::GerarMsgLog() const
{
    // The key is given twice, as identifier and as access key; the second arg call fills %10 and
    // %11.
    return u"Versão Layout: %1 \r\nIdentificador: %2 \r\nAmbiente: %3 \r\nVersão Aplicativo: %4 \r\nStatus Código: "
           "%5 \r\nStatus Descrição: %6 \r\nUF: %7 \r\nChave Acesso: %8 \r\nRecebimento: %9 \r\nProtocolo: %10 "
           "\r\nDigest Value: %11 \r\n"_s
               .arg(versao, m_chave, TipoAmbienteToStr(TpAmb), verAplic, QString::number(cStat), XMotivo,
                    CodigoIBGEToSiglaUF(cUF), m_chave, DataHoraTexto(DhRecbto))
               .arg(Protocolo, m_protMDFe->digVal);
}

// ---- TMDFeEnvEvento ----

namespace {
// Copies one payment into a new item. Components and instalments are appended, so the target must
// start empty.
void CopiarInfPagEvento(const TinfPagCollectionItem &o, TinfPagCollectionItem &n)
{
    n.xNome = o.xNome;
    n.idEstrangeiro = o.idEstrangeiro;
    n.CNPJCPF = o.CNPJCPF;
    for (const TCompCollectionItem &c : o.Comp) {
        TCompCollectionItem &nc = n.Comp.New();
        nc.tpComp = c.tpComp;
        nc.vComp = c.vComp;
        nc.xComp = c.xComp;
    }
    n.vContrato = o.vContrato;
    n.indPag = o.indPag;
    n.vAdiant = o.vAdiant;
    n.indAntecipaAdiant = o.indAntecipaAdiant;
    n.tpAntecip = o.tpAntecip;
    // Instalments belong to payment by instalment only; for the other kinds a list left in the
    // source is not sent.
    if (o.indPag == TIndPag::ipPrazo)
        for (const TInfPrazoCollectionItem &p : o.infPrazo) {
            TInfPrazoCollectionItem &np = n.infPrazo.New();
            np.nParcela = p.nParcela;
            np.dVenc = p.dVenc;
            np.vParcela = p.vParcela;
        }
    n.infBanc.PIX = o.infBanc.PIX;
    n.infBanc.CNPJIPEF = o.infBanc.CNPJIPEF;
    n.infBanc.codBanco = o.infBanc.codBanco;
    n.infBanc.codAgencia = o.infBanc.codAgencia;
}

// Copies the detail fields of the event's type into n; the schema of the detail and its
// element name.
std::pair<TSchemaMDFe, QString> CopiarDetalheEvento(const TInfEvento &evento, TDetEvento &n)
{
    // Fields that do not belong to the event type stay at their defaults in the copy, even if the
    // caller filled them.
    const TDetEvento &o = evento.detEvento;
    switch (evento.tpEvento) {
    case teCancelamento:
        n.nProt = o.nProt;
        n.xJust = o.xJust;
        return {TSchemaMDFe::schevCancMDFe, u"evCancMDFe"_s};
    case teEncerramento:
        n.nProt = o.nProt;
        n.dtEnc = o.dtEnc;
        n.cUF = o.cUF;
        n.cMun = o.cMun;
        n.indEncPorTerceiro = o.indEncPorTerceiro;
        return {TSchemaMDFe::schevEncMDFe, u"evEncMDFe"_s};
    case teInclusaoCondutor:
        n.xNome = o.xNome;
        n.CPF = o.CPF;
        return {TSchemaMDFe::schevIncCondutorMDFe, u"evIncCondutorMDFe"_s};
    case teInclusaoDFe:
        n.nProt = o.nProt;
        n.cMunCarrega = o.cMunCarrega;
        n.xMunCarrega = o.xMunCarrega;
        for (const TInfDocCollectionItem &d : o.infDoc)
            n.infDoc.New() = d;
        return {TSchemaMDFe::schevInclusaoDFeMDFe, u"evIncDFeMDFe"_s};
    case tePagamentoOperacao:
        n.nProt = o.nProt;
        n.infViagens = o.infViagens;
        for (const TinfPagCollectionItem &p : o.infPag)
            CopiarInfPagEvento(p, n.infPag.New());
        return {TSchemaMDFe::schevPagtoOperMDFe, u"evPagtoOperMDFe"_s};
    case teConfirmaServMDFe:
        n.nProt = o.nProt;
        return {TSchemaMDFe::schevConfirmaServMDFe, u"evConfirmaServMDFe"_s};
    case teAlteracaoPagtoServMDFe:
        n.nProt = o.nProt;
        // An alteration carries one payment: the first is copied and further ones are left out.
        if (o.infPag.Count() > 0)
            CopiarInfPagEvento(o.infPag.GetItem(0), n.infPag.New());
        return {TSchemaMDFe::schevAlteracaoPagtoServMDFe, u"evAlteracaoPagtoServMDFe"_s};
    // An unlisted type copies nothing. DefinirDadosMsg recognises schErro and then builds no
    // detail element.
    default: return {TSchemaMDFe::schErro, QString()};
    }
}
} // namespace

// Keeps a reference to the event object: DefinirDadosMsg writes the generated Ids into it and
// TratarResposta the results, so it must outlive this service.
TMDFeEnvEvento::TMDFeEnvEvento(TROZaZEDo &owner, TEventoMDFe &evento) : TMDFeWebService(owner), m_evento(evento)
{ }

void TMDFeEnvEvento::Clear()
{
    TMDFeWebService::Clear();
    m_status = TStatusROZaZEDo::stMDFeEvento;
    m_layout = TLayOutMDFe::LayMDFeEvento;
    ArqEnv = u"ped-eve"_s;
    ArqResp = u"eve"_s;
    cStat = 0;
    xMotivo.clear();
    m_cnpj.clear();
    TpAmb = ConfiguracoesMDFe().WebServices().Ambiente;
    m_eventoRetorno = std::make_unique<TRetEventoMDFe>();
}

void TMDFeEnvEvento::DefinirServicoEAction()
{
    Servico = ObterUrlWsdl() + u"MDFeRecepcaoEvento"_s;
    SoapAction = Servico + u"/mdfeRecepcaoEvento"_s;
}

void TMDFeEnvEvento::DefinirURL()
{
    VersaoServico.clear();
    URL.clear();
    double versao = VersaoMDFeToDbl(ConfiguracoesMDFe().Geral().VersaoDF);
    // The first event speaks for the whole lot, so at least one must be present. Its author,
    // environment and key give m_cnpj, TpAmb and the state.
    const TInfEvento &primeiro = m_evento.Evento().GetItem(0).InfEvento;
    m_cnpj = primeiro.CNPJCPF;
    TpAmb = primeiro.tpAmb;
    bool ok = false;
    // The state is the first two digits of the manifest's key; if they are no number, 0 is looked
    // up.
    const int cUF = primeiro.chMDFe.left(2).toInt(&ok);
    m_layout = TLayOutMDFe::LayMDFeEvento;
    Componente().TREZaVOv::LerServicoDeParams(u"MDFe"_s, CodigoIBGEToSiglaUF(ok ? cUF : 0), TpAmb,
                                              LayOutMDFeToServico(m_layout), versao, URL);
    VersaoServico = QString::number(versao, 'f', 2);
}

// Builds, signs and validates the request, and throws before anything is sent if either check
// fails. It works on a fresh copy of the events, so the caller's object receives only the Ids.
void TMDFeEnvEvento::DefinirDadosMsg()
{
    TEventoMDFe pedido;
    pedido.idLote = idLote;
    TSchemaMDFe schema = TSchemaMDFe::schErro;
    QString elemento;
    for (const TInfEventoCollectionItem &item : m_evento.Evento()) {
        const TInfEvento &o = item.InfEvento;
        TInfEvento &n = pedido.Evento().New().InfEvento;
        n.tpAmb = TpAmb;
        n.CNPJCPF = o.CNPJCPF;
        n.chMDFe = o.chMDFe;
        n.dhEvento = o.dhEvento;
        n.tpEvento = o.tpEvento;
        n.nSeqEvento = o.nSeqEvento;
        n.versaoEvento = o.versaoEvento;
        // Returns the schema and element name for the check of the detail further down.
        std::tie(schema, elemento) = CopiarDetalheEvento(o, n.detEvento);
    }
    pedido.Versao = VersaoServico;
    ConfigurarOpcoesWriter(pedido.Opcoes());
    pedido.GerarXml();

    static const QString kFimEvento = u"</eventoMDFe>"_s;
    const QString xml = pedido.XmlEnvio;
    for (qsizetype f = xml.indexOf(kFimEvento); f >= 0; f = xml.indexOf(kFimEvento, f + kFimEvento.size()))
        AssinarXML(xml.left(f + kFimEvento.size()), u"eventoMDFe"_s, u"infEvento"_s,
                   u"Falha ao assinar o Envio de Evento "_s);
    DadosMsg = SemDeclaracao(DadosMsg);

    QString detalhe;
    if (schema != TSchemaMDFe::schErro) {
        // The detail has a schema of its own and is validated as a separate document. It is cut
        // from the message and given the namespace in its start tag, which it no longer inherits
        // from an outer element.
        const QString det = ConteudoElemento(DadosMsg, u"detEvento"_s);
        const QString abre = u'<' + elemento + u'>';
        const QString fecha = u"</"_s + elemento + u'>';
        const qsizetype i = det.indexOf(abre);
        const qsizetype f = i < 0 ? -1 : det.indexOf(fecha, i);
        // A detail element that was not found gives an empty body, and the validation then judges
        // the empty element.
        const QString dentro = f < 0 ? QString() : det.mid(i + abre.size(), f - i - abre.size()).trimmed();
        detalhe = u'<' + elemento + u' ' + kAtributoNamespace + u'>' + dentro + fecha;
    }
    detalhe = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s + detalhe;

    const double versao = VersaoServico.toDouble();
    TDFeSSL &ssl = Componente().SSL();
    QString mensagem;
    // The whole message is checked first; the detail only if that passed, with the message text
    // cleared in between so that an error text belongs to one check.
    bool valido = ssl.Validar(DadosMsg, Componente().GerarNomeArqSchema(TLayOutMDFe::LayMDFeEvento, versao), mensagem);
    if (valido) {
        mensagem.clear();
        valido = ssl.Validar(detalhe, Componente().GerarNomeArqSchemaEvento(schema, versao), mensagem);
    }
    if (!valido)
        throw EROZaZEDoException(u"Falha na validação dos dados do Evento: "_s + mensagem);

    // The Ids arise when the copy generates its XML. TratarResposta names the saved files by them,
    // so they have to be carried back.
    for (qsizetype i = 0; i < pedido.Evento().Count() && i < m_evento.Evento().Count(); ++i)
        m_evento.Evento().GetItem(i).InfEvento.Id = pedido.Evento().GetItem(i).InfEvento.Id;
}

QString TMDFeEnvEvento::GerarPathEvento(const QString &cnpj, const QString &ie) const
{
    // The folder follows the type of the first event; the date is passed empty.
    return ConfiguracoesMDFe().Arquivos().GetPathEvento(m_evento.Evento().GetItem(0).InfEvento.tpEvento, cnpj, ie,
                                                        TDateTime());
}

bool TMDFeEnvEvento::TratarResposta()
{
    m_evento.idLote = idLote;
    RetWS = Resultado(u"mdfeRecepcaoEventoResult"_s);
    m_eventoRetorno = std::make_unique<TRetEventoMDFe>();
    TRetEventoMDFe &r = *m_eventoRetorno;
    r.XmlRetorno = RetWS;
    (void)r.LerXml();
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    Msg = xMotivo;
    TpAmb = r.tpAmb;
    // Only 135 and 136 count as registered. Otherwise the caller's events keep their former
    // results and no file is written.
    if (cStat != 135 && cStat != 136)
        return false;

    TArquivosConfMDFe &a = ConfiguracoesMDFe().Arquivos();
    for (TInfEventoCollectionItem &ev : m_evento.Evento()) {
        for (TRetInfeventoCollectionItem &item : r.retEvento) {
            TRetInfEvento &ret = item.RetInfEvento;
            // Request and answer are paired by the manifest's key. The break below stops at the
            // first answer for an event, so its results are not overwritten by a later one.
            if (ret.chMDFe != ev.InfEvento.chMDFe)
                continue;
            ev.RetInfEvento.tpAmb = ret.tpAmb;
            ev.RetInfEvento.nProt = ret.nProt;
            ev.RetInfEvento.dhRegEvento = ret.dhRegEvento;
            ev.RetInfEvento.cStat = ret.cStat;
            ev.RetInfEvento.xMotivo = ret.xMotivo;
            const QString versao = Componente().LerVersaoDeParams(TLayOutMDFe::LayMDFeEvento);
            // Joins the signed request and its answer into one document by text. The content of
            // Signature is wrapped again so that its own namespace is declared in the new start
            // tag.
            const QString proc = u"<procEventoMDFe versao=\""_s + versao + u"\" "_s + kAtributoNamespace
                + u"><eventoMDFe versao=\""_s + versao + u"\">"_s + ConteudoElemento(DadosMsg, u"infEvento"_s, true)
                + u"<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"_s
                + ConteudoElemento(DadosMsg, u"Signature"_s) + u"</Signature></eventoMDFe><retEventoMDFe versao=\""_s
                + versao + u"\">"_s + ConteudoElemento(RetWS, u"infEvento"_s, true)
                + u"</retEventoMDFe></procEventoMDFe>"_s;
            if (a.SalvarEvento) {
                const QString nome = ExtrairChaveAcesso(ev.InfEvento.Id) + u"-procEventoMDFe.xml"_s;
                QString pasta = GerarPathEvento(ev.InfEvento.CNPJCPF, {});
                if (!pasta.endsWith(u'/'))
                    pasta += u'/';
                Componente().Gravar(nome, proc, pasta, true);
                // The path goes into both the answer item and the caller's event, and only when
                // the file is really written.
                ret.NomeArquivo = pasta + nome;
                ev.RetInfEvento.NomeArquivo = ret.NomeArquivo;
            }
            // The XML is handed to both objects whether or not it was saved.
            ret.XML = DecodificarEntidades(proc);
            ev.RetInfEvento.XML = ret.XML;
            break;
        }
    }
    return true;
}

QString TMDFeEnvEvento::GerarMsgLog() const
{
    const TRetEventoMDFe &r = *m_eventoRetorno;
    QString log = u"Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 \r\nStatus "
                  "Descrição: %5 \r\n"_s.arg(r.versao, TipoAmbienteToStr(r.tpAmb), r.verAplic,
                                              QString::number(r.cStat), r.xMotivo);
    // A rejected lot may have no event results, so the date line is added only when there is one.
    if (r.retEvento.Count() > 0)
        log += u"Recebimento: %1 \r\n"_s.arg(DataHoraTexto(r.retEvento.GetItem(0).RetInfEvento.dhRegEvento));
    return log;
}

// ---- TMDFeConsultaMDFeNaoEnc ----

void TMDFeConsultaMDFeNaoEnc::Clear()
{
    TMDFeWebService::Clear();
    m_status = TStatusROZaZEDo::stMDFeConsulta;
    m_layout = TLayOutMDFe::LayMDFeConsNaoEnc;
    ArqEnv = u"ped-cons"_s;
    ArqResp = u"cons"_s;
    versao.clear();
    verAplic.clear();
    xMotivo.clear();
    cStat = 0;
    tpAmb = ConfiguracoesMDFe().WebServices().Ambiente;
    cUF = ConfiguracoesMDFe().WebServices().UFCodigo();
    // TratarResposta appends to this collection, so without a new one here a second query would
    // list the former results too.
    m_infMDFe = std::make_unique<TRetInfMDFeCollection>();
    m_retorno = std::make_unique<TRetConsMDFeNaoEnc>();
}

void TMDFeConsultaMDFeNaoEnc::DefinirServicoEAction()
{
    Servico = ObterUrlWsdl() + u"MDFeConsNaoEnc"_s;
    SoapAction = Servico + u"/mdfeConsNaoEnc"_s;
}

void TMDFeConsultaMDFeNaoEnc::DefinirURL()
{
    // Set again because the lookup in the base goes by m_layout.
    m_layout = TLayOutMDFe::LayMDFeConsNaoEnc;
    TMDFeWebService::DefinirURL();
}

void TMDFeConsultaMDFeNaoEnc::DefinirDadosMsg()
{
    TConsMDFeNaoEnc c;
    c.tpAmb = ConfiguracoesMDFe().WebServices().Ambiente;
    QString documento;
    // Drops punctuation and keeps ASCII letters and digits in upper case: "12.abc/01" becomes
    // "12ABC01". Letters are kept on purpose, not only digits.
    for (const QChar ch : CNPJCPF)
        if (ch.isLetterOrNumber() && ch.unicode() < 128)
            documento += ch.toUpper();
    c.CNPJCPF = documento;
    c.Versao = VersaoServico;
    DadosMsg = c.GerarXML();
}

bool TMDFeConsultaMDFeNaoEnc::TratarResposta()
{
    RetWS = Resultado(u"mdfeConsNaoEncResult"_s);
    m_retorno = std::make_unique<TRetConsMDFeNaoEnc>();
    m_retorno->XmlRetorno = RetWS;
    (void)m_retorno->LerXml();
    const TRetConsMDFeNaoEnc &r = *m_retorno;
    versao = r.versao;
    tpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    cUF = r.cUF;
    Msg = xMotivo;
    // The reader may have no list at all, so the pointer is tested before the loop.
    if (r.InfMDFe())
        for (const TRetInfMDFeCollectionItem &item : *r.InfMDFe())
            m_infMDFe->New() = item;
    // Both codes count as a successful query, so a true result does not promise that the list has
    // items.
    return cStat == 111 || cStat == 112;
}

QString TMDFeConsultaMDFeNaoEnc::GerarMsgLog() const
{
    return u"Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 \r\nStatus "
           "Descrição: %5 \r\nUF: %6 \r\n"_s.arg(versao, TipoAmbienteToStr(tpAmb), verAplic, QString::number(cStat),
                                               xMotivo, CodigoIBGEToSiglaUF(cUF));
}

QString TMDFeConsultaMDFeNaoEnc::GerarMsgErro(const std::exception &) const
{
    return u"WebService Consulta MDF-e nao Encerradas:\r\n- Inativo ou Inoperante tente novamente."_s;
}

// ---- TMDFeRecibo ----

TMDFeRecibo::TMDFeRecibo(TROZaZEDo &owner, TManifestos &manifestos) : TMDFeWebService(owner), m_manifestos(manifestos)
{ }

void TMDFeRecibo::Clear()
{
    TMDFeWebService::Clear();
    m_status = TStatusROZaZEDo::stMDFeRecibo;
    m_layout = TLayOutMDFe::LayMDFeRetRecepcao;
    ArqEnv = u"ped-rec"_s;
    ArqResp = u"pro-rec"_s;
    versao.clear();
    xMsg.clear();
    verAplic.clear();
    xMotivo.clear();
    cMsg = 0;
    cStat = 0;
    TpAmb = ConfiguracoesMDFe().WebServices().Ambiente;
    cUF = ConfiguracoesMDFe().WebServices().UFCodigo();
    // Renewed here so that GerarMsgLog has a reader to look at even before the first answer.
    m_retorno = std::make_unique<TRetConsReciDFe>(u"MDFe"_s);
}

void TMDFeRecibo::InicializarServico()
{
    m_versaoDF = VersaoDosManifestos(m_manifestos);
    TMDFeWebService::InicializarServico();
}

void TMDFeRecibo::DefinirURL()
{
    m_layout = TLayOutMDFe::LayMDFeRetRecepcao;
    DefinirURLDosManifestos(m_manifestos, m_versaoDF, cUF, TpAmb);
}

void TMDFeRecibo::DefinirServicoEAction()
{
    Servico = ObterUrlWsdl() + u"MDFeRetRecepcao"_s;
    SoapAction = Servico + u"/mdfeRetRecepcao"_s;
}

void TMDFeRecibo::DefinirDadosMsg()
{
    TConsReciDFe c(VersaoServico, kAtributoNamespace, u"MDFe"_s);
    // Takes the environment that DefinirURLDosManifestos settled, which equals the configured one.
    c.tpAmb = TpAmb;
    c.nRec = Recibo;
    DadosMsg = c.GerarXML();
}

// Asks about a receipt once: unlike TMDFeRetRecepcao it neither waits nor repeats, and it leaves
// the manifests as they are. Success is 104 alone.
bool TMDFeRecibo::TratarResposta()
{
    RetWS = Resultado(u"mdfeRetRecepcaoResult"_s);
    m_retorno = std::make_unique<TRetConsReciDFe>(u"MDFe"_s);
    m_retorno->XmlRetorno = RetWS;
    (void)m_retorno->LerXML();
    const TRetConsReciDFe &r = *m_retorno;
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    cUF = r.cUF;
    xMsg = r.xMsg;
    cMsg = r.cMsg;
    Msg = xMotivo;
    return cStat == 104;
}

QString TMDFeRecibo::GerarMsgLog() const
{
    const TRetConsReciDFe &r = *m_retorno;
    return u"Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nRecibo: %4 \r\nStatus Código: %5 "
           "\r\nStatus Descrição: %6 \r\nUF: %7 \r\n"_s.arg(r.versao, TipoAmbienteToStr(r.tpAmb), r.verAplic, r.nRec,
                                                            QString::number(r.cStat), r.xMotivo,
                                                            CodigoIBGEToSiglaUF(r.cUF));
}

// ---- TMDFeEnvioWebService ----

TMDFeEnvioWebService::TMDFeEnvioWebService(TROZaZEDo &owner) : TMDFeWebService(owner)
{
    m_status = TStatusROZaZEDo::stMDFeEnvioWebService;
}

void TMDFeEnvioWebService::Clear()
{
    TMDFeWebService::Clear();
    m_status = TStatusROZaZEDo::stMDFeEnvioWebService;
    m_versao.clear();
}

void TMDFeEnvioWebService::DefinirURL()
{
    // The caller gives the address directly, so no parameters are looked up and VersaoServico is
    // not set here.
    URL = URLEnvio;
}

void TMDFeEnvioWebService::DefinirServicoEAction()
{
    // The authority's actions are the service namespace + "/" + operation; header and body
    // speak that namespace, which is the action less its last path segment.
    const qsizetype inicioCaminho = SoapAction.indexOf(u"://"_s);
    const qsizetype barra = SoapAction.lastIndexOf(u'/');
    // The last slash counts as a separator only behind the "://" and with text after it. "Svc/op"
    // gives "Svc"; an action without such a slash is used whole.
    const bool temOperacao = barra > (inicioCaminho < 0 ? 0 : inicioCaminho + 2) && barra < SoapAction.size() - 1;
    Servico = temOperacao ? SoapAction.left(barra) : SoapAction;
}

void TMDFeEnvioWebService::DefinirDadosMsg()
{
    // The message goes out exactly as given; the parsing below serves only to find its version.
    DadosMsg = XMLEnvio;
    // versaoDados names the message's version: its root's, or infMDFe's for a lone MDFe.
    m_versao.clear();
    try {
        TZORoXmlDocument doc;
        doc.LoadFromXml(XMLEnvio);
        const TZORoXmlNode *raiz = doc.Root();
        // An MDFe root carries its version one level down. If infMDFe is absent the pointer
        // becomes null and the version stays empty.
        if (raiz && raiz->LocalName() == u"MDFe"_s)
            raiz = raiz->Childrens().FindAnyNs(u"infMDFe"_s);
        if (raiz)
            m_versao = ObterConteudoAtributo(raiz->Attributes().Items(u"versao"_s));
    } catch (const std::exception &) {
        // Not XML (or not ours): sent as given, without a version.
    }
}

QString TMDFeEnvioWebService::GerarVersaoDadosSoap()
{
    // Uses the version found in the message in place of VersaoServico, which this service does not
    // look up.
    return u"<versaoDados>"_s + m_versao + u"</versaoDados>"_s;
}

bool TMDFeEnvioWebService::TratarResposta()
{
    // Hands over the body without reading a status, so every answer counts as success and the
    // caller has to interpret RetWS.
    RetWS = ConteudoElemento(RetornoWS, u"soap:Body"_s);
    return true;
}

QString TMDFeEnvioWebService::GerarMsgErro(const std::exception &) const
{
    return u"WebService: "_s + Servico + u"\r\n- Inativo ou Inoperante tente novamente."_s;
}

// ---- TDistribuicaoDFe ----

void TDistribuicaoDFe::Clear()
{
    TMDFeWebService::Clear();
    m_status = TStatusROZaZEDo::stMDFeDistDFeInt;
    m_layout = TLayOutMDFe::LayMDFeDistDFeInt;
    ArqEnv = u"con-dist-dfe"_s;
    ArqResp = u"dist-dfe"_s;
    m_retorno = std::make_unique<TRetDistDFeInt>(Componente(), u"MDFe"_s);
    // Names gather here across the items of an answer, so they are emptied before a new query.
    m_listaArqs.clear();
}

void TDistribuicaoDFe::DefinirServicoEAction()
{
    Servico = ObterUrlWsdl() + u"MDFeDistribuicaoDFe"_s;
    SoapAction = Servico + u"/mdfeDistDFeInteresse"_s;
}

void TDistribuicaoDFe::DefinirDadosMsg()
{
    // The values the caller set are all handed to the request object, with spaces around the key
    // removed.
    TDistDFeInt pedido(VersaoServico, kAtributoNamespace, {}, u"consChMDFe"_s, u"chMDFe"_s, false);
    pedido.tpAmb = ConfiguracoesMDFe().WebServices().Ambiente;
    pedido.CNPJCPF = CNPJCPF;
    pedido.ultNSU = ultNSU;
    pedido.NSU = NSU;
    pedido.Chave = chMDFe.trimmed();
    DadosMsg = pedido.GerarXML();
}

QString TDistribuicaoDFe::GerarPathDownload(const TdocZipCollectionItem &item) const
{
    TArquivosConfMDFe &a = ConfiguracoesMDFe().Arquivos();
    TDateTime data = TDateTime::FromDateTime(QDateTime::currentDateTime());
    // By emission, the date is the document's own, or the event's when the item has no summary
    // date; otherwise it is today's.
    if (a.EmissaoPathMDFe)
        data = item.resDFe.dhEmi.IsZero() ? item.procEvento.dhEvento : item.resDFe.dhEmi;
    if (item.schema == schprocMDFe)
        return a.GetPathDownload(item.resDFe.xNome, item.resDFe.CNPJCPF, item.resDFe.IE, data);
    if (item.schema == schprocEventoMDFe)
        return a.GetPathDownloadEvento(item.procEvento.tpEvento, item.resDFe.xNome, item.procEvento.CNPJ,
                                       item.resDFe.IE, data);
    // Other schemas have no download folder. TratarResposta does not save them either.
    return {};
}

bool TDistribuicaoDFe::TratarResposta()
{
    // Taken straight from the raw answer, without the unescaping that Resultado adds.
    RetWS = ConteudoElemento(RetornoWS, u"mdfeDistDFeInteresseResult"_s);
    m_retorno->XmlRetorno = RetWS;
    (void)m_retorno->LerXml();
    TArquivosConfMDFe &a = ConfiguracoesMDFe().Arquivos();
    for (TdocZipCollectionItem &item : m_retorno->docZip) {
        // Cleared for each item, so one that gets no name cannot reuse that of the item before.
        m_nomeArq.clear();
        if (item.XML.isEmpty())
            continue;
        // A name from the answer must be digits only: nothing else reaches a path.
        if (item.schema == schprocMDFe) {
            // A full key has 44 digits; with any other content the item stays without a name and
            // is not saved.
            if (item.resDFe.chDFe.size() == 44 && SoDigitos(item.resDFe.chDFe))
                m_nomeArq = item.resDFe.chDFe + u"-mdfe.xml"_s;
        } else if (item.schema == schprocEventoMDFe) {
            const QString digitos = ExtrairChaveAcesso(item.procEvento.Id);
            // The Id must be exactly "ID" and its digits. Comparing with the rebuilt text rejects
            // an Id with anything else in it.
            if (!digitos.isEmpty() && item.procEvento.Id == u"ID"_s + digitos)
                m_nomeArq = digitos + u"-procEventoMDFe.xml"_s;
        }
        if (!m_nomeArq.isEmpty())
            m_listaArqs << m_nomeArq;
        QString pasta = GerarPathDownload(item);
        // The full path is recorded even when the settings below prevent the saving, so it does
        // not prove that the file exists.
        item.NomeArq = m_nomeArq.isEmpty() ? QString() : pasta + u'/' + m_nomeArq;
        // Manifests need only Salvar, while events need SalvarEvento as well.
        if (a.Salvar && !m_nomeArq.isEmpty()
            && (item.schema == schprocMDFe || (item.schema == schprocEventoMDFe && a.SalvarEvento)))
            Componente().Gravar(m_nomeArq, item.XML, pasta, true, true);
    }
    Msg = m_retorno->xMotivo;
    // Both codes count as a proper answer; success alone does not tell whether documents came with
    // it.
    return m_retorno->cStat == 137 || m_retorno->cStat == 138;
}

QString TDistribuicaoDFe::GerarMsgLog() const
{
    const TRetDistDFeInt &r = *m_retorno;
    return u"Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 \r\nStatus "
           "Descrição: %5 \r\nResposta: %6 \r\nÚltimo NSU: %7 \r\nMáximo NSU: %8 \r\n"_s.arg(
               r.versao, TipoAmbienteToStr(r.tpAmb), r.verAplic, QString::number(r.cStat), r.xMotivo,
               DataHoraTexto(r.dhResp), r.ultNSU, r.maxNSU);
}

QString TDistribuicaoDFe::GerarMsgErro(const std::exception &) const
{
    return u"WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente novamente."_s;
}

// ---- TWebServices ----

TWebServices::TWebServices(TROZaZEDo &owner) : m_owner(owner)
{
    m_statusServico = std::make_unique<TMDFeStatusServico>(owner);
    // Sending, receipt and query services get the same list from the owner, so a protocol applied
    // by one is seen by the others.
    m_enviar = std::make_unique<TMDFeRecepcao>(owner, owner.Manifestos());
    m_retorno = std::make_unique<TMDFeRetRecepcao>(owner, owner.Manifestos());
    m_consulta = std::make_unique<TMDFeConsulta>(owner, owner.Manifestos());
    m_statusServico->Inicializar();
    m_enviar->Inicializar();
    m_retorno->Inicializar();
    // Works on the owner's event object, where the caller fills the events and later finds the
    // results.
    m_envEvento = std::make_unique<TMDFeEnvEvento>(owner, owner.EventoMDFe());
    m_consulta->Inicializar();
    m_consMDFeNaoEnc = std::make_unique<TMDFeConsultaMDFeNaoEnc>(owner);
    m_envEvento->Inicializar();
    m_recibo = std::make_unique<TMDFeRecibo>(owner, owner.Manifestos());
    m_envioWebService = std::make_unique<TMDFeEnvioWebService>(owner);
    m_distribuicaoDFe = std::make_unique<TDistribuicaoDFe>(owner);
    m_distribuicaoDFe->Inicializar();
    m_consMDFeNaoEnc->Inicializar();
    m_recibo->Inicializar();
    m_envioWebService->Inicializar();
}

TWebServices::~TWebServices() = default;

bool TWebServices::Envia(qint64 lote, bool sincrono)
{
    return Envia(QString::number(lote), sincrono);
}

// Sends the manifests and, if a receipt comes back, fetches the result. Failures are reported
// through GerarException with the message of the step that failed.
bool TWebServices::Envia(const QString &lote, bool sincrono)
{
    m_enviar->Clear();
    // Clearing the receipt service also wipes, from the manifests in the list, the protocols of
    // its previous answer.
    m_retorno->Clear();
    m_enviar->SetLote(lote);
    m_enviar->Sincrono = sincrono;
    // Puts the outcome of the sending into the receipt service, so callers find it there even when
    // no receipt query took place.
    const auto copiar = [this] {
        TMDFeRetRecepcao &r = *m_retorno;
        const TMDFeRecepcao &e = *m_enviar;
        r.TpAmb = e.TpAmb;
        r.verAplic = e.verAplic;
        r.cStat = e.cStat;
        r.xMotivo = e.xMotivo;
        r.cUF = e.cUF;
        r.Msg = e.Msg;
        r.SetRecibo(e.Recibo());
        r.Protocolo = e.Protocolo;
    };
    if (!m_enviar->Executar()) {
        // Copied before the exception is raised, so status and reason can still be read
        // afterwards.
        copiar();
        m_owner.GerarException(m_enviar->Msg);
    }
    // A query needs a receipt and a reason: either the caller asked for a lot, or the answer said
    // 103 in spite of a synchronous request.
    if (!m_enviar->Recibo().isEmpty() && (!sincrono || m_enviar->cStat == 103)) {
        m_retorno->SetRecibo(m_enviar->Recibo());
        if (!m_retorno->Executar())
            m_owner.GerarException(m_retorno->Msg);
    }
    // Tests the service's flag as it stands after the run, not the parameter, since
    // InicializarServico sets it.
    if (m_enviar->Sincrono)
        copiar();
    return true;
}

// Gives true or reports the failure through the owner; the manifests found are read from the
// service.
bool TWebServices::ConsultaMDFeNaoEnc(const QString &cnpjCpf)
{
    m_consMDFeNaoEnc->CNPJCPF = cnpjCpf;
    if (!m_consMDFeNaoEnc->Executar())
        m_owner.GerarException(m_consMDFeNaoEnc->Msg);
    return true;
}
