/*
 * Sends manifests for authorisation and records the protocols that come back. With Sincrono set,
 * the message is one compressed manifest and the answer already holds its protocol; otherwise it
 * is a batch answered by a receipt number, which TMDFeRetRecepcao asks about until processing
 * ends. Both ways hand an authorised manifest to AplicarProtocolo, which wraps the signed XML as
 * mdfeProc and saves it. TWebServices::Envia clears both clients, runs them in order and gathers
 * the result in m_retorno. The clients hold the manifest list by reference, so results appear
 * directly in the caller's manifests.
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
#include "util/FiltroTexto.h"
#include "util/FusoHorario.h"
#include "zcnConversao.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <zlib.h>

using namespace Qt::StringLiterals;

namespace {
// gzip (RFC 1952) with modification time 0 and operating system 255.
QByteArray Gzip(const QByteArray &dados)
{
    // The zeroed structure matters: null allocator fields make zlib use its default memory
    // functions.
    z_stream z{};
    // Adding 16 to the window bits asks zlib for a gzip header and trailer in place of its own
    // format; deflateSetHeader works only with that.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EROZaZEDoException(u"Falha ao compactar o XML"_s);
    gz_header cabecalho{};
    cabecalho.os = 255;
    deflateSetHeader(&z, &cabecalho);
    // deflateBound has to come after the header is set, as the header counts in the bound. With
    // this much room a single call with Z_FINISH completes the stream, so any result but
    // Z_STREAM_END is a failure.
    QByteArray saida(qsizetype(deflateBound(&z, uLong(dados.size()))) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(dados.constData()));
    z.avail_in = uInt(dados.size());
    z.next_out = reinterpret_cast<Bytef *>(saida.data());
    z.avail_out = uInt(saida.size());
    const int r = deflate(&z, Z_FINISH);
    saida.resize(qsizetype(z.total_out));
    // Freed before the result is tested, so the throw below does not leak the stream.
    deflateEnd(&z);
    if (r != Z_STREAM_END)
        throw EROZaZEDoException(u"Falha ao compactar o XML"_s);
    return saida;
}
} // namespace

// ---- applying a protocol ----

void SalvarManifestoProcessado(TROZaZEDo &componente, TManifesto &manifesto)
{
    const TArquivosConfMDFe &a = componente.Configuracoes().Arquivos();
    if (!a.Salvar || (a.SalvarApenasMDFeProcessados && !manifesto.Processado()))
        return;
    // A manifest that came from a file gets that file updated in place. If its name differs from
    // the calculated one, GravarXML saves it too, so a manifest loaded from another folder is
    // written twice. A new manifest with an empty NomeArq is written only by GravarXML.
    if (!manifesto.NomeArq.isEmpty() && QFile::exists(manifesto.NomeArq))
        componente.Gravar(manifesto.NomeArq, manifesto.XMLOriginal(), {}, true);
    if (manifesto.NomeArq != manifesto.CalcularNomeArquivoCompleto())
        manifesto.GravarXML();
}

// Makes the signed manifest an authorised one: checks the digest, copies the protocol, builds
// mdfeProc and saves it. The digest test comes first, so a mismatch throws with the manifest still
// unchanged.
void AplicarProtocolo(TROZaZEDo &componente, TManifesto &manifesto, const TProcDFe &protocolo,
                      const QString &xmlProtocolo, const QString &versaoServico, bool digestSemCaixa)
{
    const QString digest = manifesto.MDFe().signature.DigestValue;
    // An answer without a digest is not compared. With digestSemCaixa, case is ignored and a
    // manifest without a digest is accepted; otherwise the texts must be equal, so an empty digest
    // in the manifest fails against a filled one.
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
    TProcDFe proc(versaoServico, ClientesMDFe::kAtributoNamespace, u"mdfeProc"_s, u"MDFe"_s);
    // Starts from the XML as signed, because the signature holds only for that exact text.
    proc.XML_DFe = ClientesMDFe::SemDeclaracao(manifesto.XMLAssinado());
    proc.XML_prot = xmlProtocolo;
    manifesto.SetXMLOriginal(proc.GerarXML());
    SalvarManifestoProcessado(componente, manifesto);
}

// ---- TMDFeRecepcao ----

TMDFeRecepcao::TMDFeRecepcao(TROZaZEDo &owner, TManifestos &manifestos)
    : TMDFeWebService(owner), m_manifestos(manifestos)
{ }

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
    // Both answer objects are made whichever mode follows, so GerarMsgLog can read the one it
    // picks before any answer came.
    m_retornoSincrono = std::make_unique<TRetConsSitMDFe>(VersaoServico);
    m_retorno = std::make_unique<TretEnvDFe>();
}

void TMDFeRecepcao::InicializarServico()
{
    // Replaces the value Envia has stored. Address layout, service name, message format and the
    // reading of the answer all branch on this flag, so it must not change during a send.
    Sincrono = true;
    m_versaoDF = VersaoDosManifestos(m_manifestos);
    TMDFeWebService::InicializarServico();
}

void TMDFeRecepcao::DefinirURL()
{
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
    // Cuts the manifest out of its text, which drops a declaration or an outer mdfeProc. The
    // search respects case, so mdfeProc is not mistaken for MDFe. Without a start or end tag the
    // result is empty.
    const auto trecho = [](const QString &xml) {
        const qsizetype i = xml.indexOf(u"<MDFe"_s);
        const qsizetype f = i < 0 ? -1 : xml.indexOf(u"</MDFe>"_s, i);
        return i < 0 || f < 0 ? QString() : xml.mid(i, f - i) + u"</MDFe>"_s;
    };
    if (Sincrono) {
        if (m_manifestos.Count() > 1)
            GerarException(u"ERRO: Conjunto de MDF-e transmitidos (máximo de 1 MDF-e) excedido. Quantidade atual: "_s
                           + QString::number(m_manifestos.Count()));
        DadosMsg = m_manifestos.Count() == 1 ? trecho(m_manifestos.Items(0).XMLAssinado()) : QString();
        // Keeps the readable XML before DadosMsg is replaced by its compressed form.
        MsgUnZip = DadosMsg;
        // gzip gives binary data, which XML cannot carry, hence the base64 text: every 3 bytes
        // become 4 characters.
        DadosMsg = QString::fromLatin1(Gzip(DadosMsg.toUtf8()).toBase64());
    } else {
        QString documentos;
        for (int i = 0; i < m_manifestos.Count(); ++i)
            documentos += trecho(m_manifestos.Items(i).XMLAssinado());
        DadosMsg = u"<enviMDFe "_s + ClientesMDFe::kAtributoNamespace + u" versao=\""_s + VersaoServico
            + u"\"><idLote>"_s + m_lote + u"</idLote>"_s + documentos + u"</enviMDFe>"_s;
    }
    // Measures the message as sent, so in synchronous mode the compressed text counts and not the
    // XML. The division drops the remainder: 3000000 characters are reported as 2929 Kbytes.
    if (DadosMsg.size() > kTamanhoMaximo)
        GerarException(u"Tamanho do XML de Dados superior a 2048 Kbytes. Tamanho atual: "_s
                       + QString::number(DadosMsg.size() / 1024) + u" Kbytes"_s);
    m_recibo.clear();
}

bool TMDFeRecepcao::TratarResposta()
{
    RetWS = Resultado(u"mdfeRecepcaoLoteResult"_s).trimmed();
    // The two services name their result element differently, so the second name is tried when the
    // first yields nothing.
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
        // Only 103 counts as success here; it is the answer whose receipt number can be asked
        // about later.
        return cStat == 103;
    }
    static const QRegularExpression retMDFe(u"retMDFe"_s, QRegularExpression::CaseInsensitiveOption);
    // The synchronous answer has another root name, but TRetConsSitMDFe can read its content once
    // the root is renamed. RetWS keeps the changed name from here on.
    if (RetWS.contains(retMDFe))
        RetWS.replace(retMDFe, u"retConsSitMDFe"_s);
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
    // The protocol speaks of the manifest and the root of the message, so the protocol wins when
    // it is filled. With 100 in the root and 204 in the protocol, cStat becomes 204; without a
    // protocol it is the root's status.
    cStat = prot.cStat > 0 ? prot.cStat : r.cStat;
    xMotivo = !prot.xMotivo.isEmpty() ? prot.xMotivo : r.xMotivo;
    Msg = xMotivo;
    // Both levels have to accept: a root of 100 alone may still carry a protocol that rejects the
    // manifest.
    const bool ok = r.cStat == 100 && TROZaZEDo::cStatProcessado(prot.cStat);
    if (ok) {
        ConferirAssinaturaSefaz(TRespostaSefaz::Protocolo);
        Protocolo = prot.nProt;
        dhRecbto = prot.dhRecbto;
        // An authorised key that is not in the list still returns true, but no manifest is updated
        // or saved.
        if (TManifesto *m = ClientesMDFe::ManifestoDaChave(m_manifestos, prot.chDFe)) {
            TProcDFe p(VersaoServico, ClientesMDFe::kAtributoNamespace, u"mdfeProc"_s, u"MDFe"_s);
            p.Assign(prot);
            // Environment and application version are taken from the root of the answer, after
            // Assign, so they replace the protocol's values.
            p.tpAmb = r.tpAmb;
            p.verAplic = r.verAplic;
            AplicarProtocolo(Componente(), *m, p, r.XMLprotMDFe, VersaoServico, false);
        }
    }
    return ok;
}

QString TMDFeRecepcao::GerarMsgLog() const
{
    if (Sincrono) {
        const TRetConsSitMDFe &r = *m_retornoSincrono;
        return u"Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 \r\nStatus "
               "Descrição: %5 \r\nUF: %6 \r\ndhRecbto: %7 \r\nchMDFe: %8 \r\n"_s.arg(
                   r.versao, TipoAmbienteToStr(r.tpAmb), r.verAplic, QString::number(r.cStat), r.xMotivo,
                   CodigoIBGEToSiglaUF(r.cUF), ClientesMDFe::DataHoraTexto(r.protMDFe().dhRecbto), r.chMDFe);
    }
    const TretEnvDFe &r = *m_retorno;
    return u"Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 \r\nStatus "
           "Descrição: %5 \r\nUF: %6 \r\nRecibo: %7 \r\nRecebimento: %8 \r\nTempo Médio: %9 \r\n"_s.arg(
               r.versao, TipoAmbienteToStr(r.tpAmb), r.verAplic, QString::number(r.cStat), r.xMotivo,
               CodigoIBGEToSiglaUF(r.cUF), r.infRec().nRec, ClientesMDFe::DataHoraTexto(r.infRec().dhRecbto),
               QString::number(r.infRec().tMed));
}

// In synchronous mode this also sets ArqResp, through the const_cast: "pro-rec" with a receipt,
// "pro-lot" without. Code that reads ArqResp before this call still sees the "rec" from Clear.
QString TMDFeRecepcao::GerarPrefixoArquivo() const
{
    if (!Sincrono)
        return Lote();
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
    // Blocks the calling thread. Executar makes all its pauses through this member, so replacing
    // it changes them together.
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
    // Takes back what the previous answer wrote into the manifests, so an old status cannot pass
    // for a new one. It must run before m_retorno is replaced below, since only the old answer
    // tells which manifests were touched.
    if (m_retorno) {
        for (const TProtDFeCollectionItem &prot : m_retorno->ProtDFe()) {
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
    m_retorno = std::make_unique<TRetConsReciDFe>(u"MDFe"_s);
}

void TMDFeRetRecepcao::InicializarServico()
{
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
    TConsReciDFe c(VersaoServico, ClientesMDFe::kAtributoNamespace, u"MDFe"_s);
    c.tpAmb = ConfiguracoesMDFe().WebServices().Ambiente;
    c.nRec = m_recibo;
    DadosMsg = c.GerarXML();
}

// The result means "ask again" and not success: true for 105, which makes Executar repeat the
// query.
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
    // Only an answer with 104 goes on to TratarRespostaFinal, so its protocols are checked here
    // first.
    if (cStat == 104)
        ConferirAssinaturaSefaz(TRespostaSefaz::Protocolo);
    return cStat == 105;
}

// Waits, asks, and repeats while the answer is 105. The first query is not counted as a retry:
// with Tentativas at 5 there are up to 6 requests. If the last one still gives 105, the result is
// false and no manifest is changed.
bool TMDFeRetRecepcao::Executar()
{
    const TWebServicesConf &ws = ConfiguracoesMDFe().WebServices();
    Componente().SetStatus(TStatusROZaZEDo::stMDFeRetRecepcao);
    try {
        Aguardar(ws.AguardarConsultaRet);
        // A pause shorter than 1000 is raised to it: 300 becomes 1000, while 2500 stays.
        const quint32 intervalo = ws.IntervaloTentativas() > 1000 ? ws.IntervaloTentativas() : 1000;
        int tentativas = 0;
        // The qualified name runs one request of the base class; a plain call to Executar would
        // come back to this method.
        bool outra = TDFeWebService::Executar();
        while (outra && tentativas < ws.Tentativas()) {
            Aguardar(intervalo);
            ++tentativas;
            outra = TDFeWebService::Executar();
        }
    } catch (...) {
        // The component must not stay in the busy status when a request fails; the exception then
        // goes on unchanged.
        Componente().SetStatus(TStatusROZaZEDo::stMDFeIdle);
        throw;
    }
    Componente().SetStatus(TStatusROZaZEDo::stMDFeIdle);
    return m_retorno->cStat == 104 ? TratarRespostaFinal() : false;
}

// Spreads the protocols over the loaded manifests and returns true if at least one manifest in the
// list is confirmed, even when others were rejected.
bool TMDFeRetRecepcao::TratarRespostaFinal()
{
    const TProtDFeCollection &prots = m_retorno->ProtDFe();
    if (prots.Count() > 0) {
        Msg = prots.GetItem(0).xMotivo;
        xMotivo = Msg;
    }
    for (const TProtDFeCollectionItem &prot : prots) {
        TManifesto *m = ClientesMDFe::ManifestoDaChave(m_manifestos, prot.chDFe);
        if (!m)
            continue;
        TProcDFe p(VersaoServico, ClientesMDFe::kAtributoNamespace, u"mdfeProc"_s, u"MDFe"_s);
        p.tpAmb = prot.tpAmb;
        p.verAplic = prot.verAplic;
        p.chDFe = prot.chDFe;
        p.dhRecbto = prot.dhRecbto;
        p.nProt = prot.nProt;
        p.digVal = prot.digVal;
        p.cStat = prot.cStat;
        p.xMotivo = prot.xMotivo;
        // Only 100 gives an mdfeProc and a file. For any other status the protocol is noted in the
        // manifest, and its XML stays as it was.
        if (prot.cStat == 100) {
            AplicarProtocolo(Componente(), *m, p, prot.XMLprotDFe, VersaoServico, false);
        } else {
            const QString digest = m->MDFe().signature.DigestValue;
            if (ConfiguracoesMDFe().Geral().ValidarDigest && !p.digVal.isEmpty() && p.digVal != digest)
                throw EROZaZEDoException(u"DigestValue do documento "_s + m->NumID() + u" não confere."_s);
            m->MDFe().procMDFe.Assign(p);
        }
    }
    bool algum = false;
    QString naoConfirmados;
    // Goes through the whole list and not the answer, so a manifest the answer does not mention is
    // listed too. Number 12 with status 204 gives "12->204-" and its message.
    for (int i = 0; i < m_manifestos.Count(); ++i) {
        TManifesto &m = m_manifestos.Items(i);
        if (m.Confirmado())
            algum = true;
        else
            naoConfirmados += QString::number(m.MDFe().Ide.nMDF) + u"->"_s + QString::number(m.cStat()) + u'-' + m.Msg()
                + ClientesMDFe::kCRLF;
    }
    if (!naoConfirmados.isEmpty())
        Msg = u"Manifesto(s) não confirmado(s):"_s + ClientesMDFe::kCRLF + naoConfirmados;
    // The fields now describe the first protocol, while m_retorno keeps the status of the query
    // itself, which is what GerarMsgLog prints.
    if (prots.Count() > 0) {
        ChaveMDFe = prots.GetItem(0).chDFe;
        Protocolo = prots.GetItem(0).nProt;
        cStat = prots.GetItem(0).cStat;
    }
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

bool TWebServices::Envia(qint64 lote, bool sincrono)
{
    return Envia(QString::number(lote), sincrono);
}

// Clears both clients first, so nothing of an earlier send is left to read. A client that fails
// has its message raised through the owner; the only value returned is true.
bool TWebServices::Envia(const QString &lote, bool sincrono)
{
    m_enviar->Clear();
    m_retorno->Clear();
    m_enviar->SetLote(lote);
    m_enviar->Sincrono = sincrono;
    // Mirrors the send in m_retorno, so callers find the outcome there whichever way it came.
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
        // Copied before raising, so status and reason can still be read from m_retorno after the
        // exception.
        copiar();
        m_owner.GerarException(m_enviar->Msg);
    }
    // Asking for the result needs a receipt number. In a call made as synchronous the status must
    // also be 103, since other answers are already final.
    if (!m_enviar->Recibo().isEmpty() && (!sincrono || m_enviar->cStat == 103)) {
        m_retorno->SetRecibo(m_enviar->Recibo());
        if (!m_retorno->Executar())
            m_owner.GerarException(m_retorno->Msg);
    }
    // Tests the client's flag and not the parameter, because InicializarServico may have changed
    // it.
    if (m_enviar->Sincrono)
        copiar();
    return true;
}
