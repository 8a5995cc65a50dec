/*
 * Reads a distribution answer: takes its status fields, unpacks the docZip entries, parses the
 * document inside each and keeps its data with a path and name for saving. LerXml drives this
 * through DescompactarDocZip, LerDocumento and the two Gerar methods, in that order, because path
 * and name are made from the fields LerDocumento fills. A document that fails is reported in
 * Falhas and moves the resume point that DefinirRetomada computes, while a passed size or count
 * limit refuses the whole answer. LerXMLFromFile runs the same reading on a file and saves the
 * documents when the configuration asks for it.
 */
#include "servicos/REZaVOvComum.RetDistDFeInt.h"

#include "servicos/REZaVOvComum.DistDFeInt.h"

#include "REZaVOv.h"
#include "REZaVOvException.h"
#include "REZaVOvUtil.h"
#include "servicos/ROZaZEDo.LeituraRetorno.h"
#include "util/FiltroTexto.h"
#include "util/LimitesEntrada.h"
#include "zip/Descompactacao.h"
#include "zip/ZipArquivo.h"
#include "TextoExcecao.h"

#include <QFile>

#include <libxml/tree.h>

using namespace Qt::StringLiterals;

namespace {
const QString kDeclaracaoDistribuicao = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s;

// Accepts "0" and "1" alone. Empty text throws too, so callers must check first where the element
// is optional.
TTipoNFe StrToTipoNFeDistribuicao(const QString &s)
{
    if (s == u"0"_s)
        return tnEntrada;
    if (s == u"1"_s)
        return tnSaida;
    throw EZORoException(u"Valor string inválido para TTipoNFe: %1"_s.arg(s));
}

TSituacaoDFe StrToSituacaoDFeDistribuicao(const QString &s)
{
    // The position in this list becomes the enum value, so "1" gives 0 and "4" gives 3. The list
    // must stay in step with the order in which TSituacaoDFe is declared.
    static const QStringList codigos = {u"1"_s, u"2"_s, u"3"_s, u"4"_s};
    const qsizetype i = codigos.indexOf(s);
    if (i < 0)
        throw EZORoException(u"Valor string inválido para TSituacaoDFe: %1"_s.arg(s));
    return TSituacaoDFe(i);
}

QString DocumentoDistribuicao(const TZORoXmlNode *no)
{
    // CNPJ is preferred, and CPF is read when the CNPJ text comes back empty.
    const QString cnpj = LeituraRetorno::Texto(no, u"CNPJ"_s);
    return cnpj.isEmpty() ? LeituraRetorno::Texto(no, u"CPF"_s) : cnpj;
}

// The detail's one child element, whatever text (indentation) stands around it; nullptr when
// it has none or more than one.
const TZORoXmlNode *UnicoElementoDoDetalhe(const TZORoXmlNode *detalhe)
{
    const TZORoXmlNode *unico = nullptr;
    for (const auto &filho : detalhe->Childrens()) {
        if (filho->NodeType() != TZORoXmlNodeType::ntElement)
            continue;
        if (unico)
            return nullptr;
        unico = filho.get();
    }
    return unico;
}

// The batch's docZip entries, counted on the parsed tree: an answer refused for their number
// gets no wrapper nor name text per entry.
qsizetype ContaDocZip(const TZORoXmlNode &lote)
{
    qsizetype quantos = 0;
    // Only the direct children count, and their name is compared without its namespace prefix, in
    // line with the FindAllAnyNs search that LerXml does afterwards.
    for (const xmlNode *no = lote.Handle()->children; no; no = no->next)
        quantos += no->type == XML_ELEMENT_NODE && xmlStrEqual(no->name, BAD_CAST "docZip");
    return quantos;
}

// A name part taken from an answer: digits only, else nothing is named.
QString SoDigitosOuVazio(const QString &texto)
{
    return !texto.isEmpty() && SoDigitos(texto) ? texto : QString();
}
} // namespace

QByteArray DescompactarDocZip(const QString &base64)
{
    static const QString documento = u"O documento compactado"_s;
    // fromBase64 skips characters outside its alphabet without reporting them, so damaged text
    // shows, if at all, when the bytes fail to unpack.
    const QByteArray dados = QByteArray::fromBase64(base64.trimmed().toLatin1());
    if (dados.startsWith("PK\x03\x04")) {
        // A zip container: its first entry, read in memory.
        try {
            const ZipArquivo zip(dados, documento);
            const QStringList entradas = zip.Entradas();
            // An archive without entries and one whose first entry gives no content both fall
            // through to the exception after the handlers.
            if (const auto conteudo = entradas.isEmpty() ? std::nullopt : zip.Le(entradas.first()))
                return *conteudo;
        } catch (const LimitesEntrada::EEntradaExcedida &) {
            // The limit has its own handler ahead of the general one, which swallows other errors
            // so that they end in the common message below. The size passed on is that of the
            // packed bytes.
            LimitesEntrada::RecusaDescompactado(documento, dados.size());
        } catch (const std::exception &) { }
        throw EZORoException(u"Documento compactado inválido"_s);
    }
    // Data without the zip signature is inflated as a compressed stream, and no result means it
    // could not be read.
    if (auto conteudo = InflaComLimite(dados, documento))
        return std::move(*conteudo);
    throw EZORoException(u"Documento compactado inválido"_s);
}

TRetDistDFeInt::TRetDistDFeInt(TREZaVOv &owner, const QString &tpDFe) : m_owner(owner), m_tpDFe(tpDFe) { }

// Works out where the next query should resume, from the ultNSU just read and the lowest NSU that
// failed. With ultNSU 120 and no failure, NSURetomada is 120; with a failure at 118 it is 117 and
// NSUPendente is 118, both written with 15 digits. The caller can hand NSUPendente back as
// NSUPendenteAnterior, so that a document failing twice does not hold the queries at the same
// place.
void TRetDistDFeInt::DefinirRetomada(const std::optional<qulonglong> &menorFalha, bool falhaSemNumero)
{
    NSURetomada.clear();
    NSUPendente.clear();
    const std::optional<qulonglong> ultimo = NumeroNSU(ultNSU);
    // A failure without a number cannot be placed in the sequence, and without a numeric ultNSU
    // there is no upper bound, so both fields stay empty instead of naming a point that might skip
    // a document.
    if (falhaSemNumero || !ultimo)
        return;
    if (!menorFalha) {
        NSURetomada = TextoNSU(*ultimo);
        return;
    }
    // The type is unsigned, so 0 minus 1 would wrap round to its largest value.
    const qulonglong antes = *menorFalha == 0 ? 0 : *menorFalha - 1;
    // Never resumes beyond ultNSU: a failure at 125 with ultNSU 120 gives 120, not 124.
    NSURetomada = TextoNSU(std::min(antes, *ultimo));
    NSUPendente = TextoNSU(*menorFalha);
}

bool TRetDistDFeInt::LerXml()
{
    // Cleared before the first return, so that no outcome carries over a refusal, failure or
    // resume point from an earlier reading. XML has to start empty as well, because guardaResposta
    // takes an empty XML to mean that no document replaced the answer.
    Recusa.clear();
    Falhas.clear();
    NSURetomada.clear();
    NSUPendente.clear();
    XML.clear();
    if (XmlRetorno.isEmpty())
        return false;
    // The answer's text is kept once read, when no document replaced it; a refused one keeps
    // nothing, and its copy is never made.
    const auto guardaResposta = [this] {
        if (XML.isEmpty())
            XML = XmlRetorno.toUtf8();
    };
    try {
        TZORoXmlDocument doc;
        doc.LoadFromXml(XmlRetorno);
        const TZORoXmlNode *raiz = doc.Root();
        if (!raiz) {
            guardaResposta();
            return true;
        }
        versao = ObterConteudoAtributo(raiz->Attributes().Items(u"versao"_s));
        tpAmb = StrToTipoAmbiente(LeituraRetorno::Texto(raiz, u"tpAmb"_s));
        verAplic = LeituraRetorno::Texto(raiz, u"verAplic"_s);
        cStat = LeituraRetorno::Inteiro(raiz, u"cStat"_s);
        xMotivo = LeituraRetorno::Texto(raiz, u"xMotivo"_s);
        dhResp = LeituraRetorno::Data(raiz, u"dhResp"_s);
        ultNSU = LeituraRetorno::Texto(raiz, u"ultNSU"_s);
        maxNSU = LeituraRetorno::Texto(raiz, u"maxNSU"_s);
        // Sets the resume point from ultNSU alone, so that an answer without a batch, which
        // returns just below, has one too. The call after the loop replaces it once the failures
        // are known.
        DefinirRetomada({}, false);
        const TZORoXmlNode *lote = LeituraRetorno::Filho(raiz, u"loteDistDFeInt"_s);
        if (!lote) {
            guardaResposta();
            return true;
        }
        docZip.Clear();
        if (const qsizetype quantos = ContaDocZip(*lote); quantos > MaximoDocumentos)
            throw LimitesEntrada::EEntradaExcedida(
                u"A resposta da distribuição traz %1 documentos; o serviço envia no máximo %2 por consulta e "
                u"nada dela foi lido."_s.arg(quantos)
                    .arg(MaximoDocumentos));
        const auto documentos = lote->Childrens().FindAllAnyNs(u"docZip"_s);
        // The documents of one answer together stay within the limit of one input.
        qint64 descompactados = 0;
        // The NSU at which an earlier reading stopped, supplied by the caller. When it is empty or
        // not a number, no entry gets the special treatment in the handler below.
        const std::optional<qulonglong> pendenteAnterior = NumeroNSU(NSUPendenteAnterior);
        std::optional<qulonglong> menorFalha;
        bool falhaSemNumero = false;
        for (const TZORoXmlNode *doc : documentos) {
            // The item is built outside docZip and joins it after everything has succeeded, so a
            // failure drops it with its unique_ptr and leaves no half-filled entry in the list.
            auto item = std::make_unique<TdocZipCollectionItem>();
            // NSU and schema text are read ahead of the inner try because its handler needs both
            // to name the document that failed.
            item->NSU = ObterConteudoAtributo(doc->Attributes().Items(u"NSU"_s));
            const QString schema = ObterConteudoAtributo(doc->Attributes().Items(u"schema"_s));
            try {
                item->schema = StrToSchemaDFe(schema);
                item->InfZip = ObterConteudoTag(doc, tcStr).toString();
                QByteArray documento = DescompactarDocZip(item->InfZip);
                // Added before the parsing, so a document that unpacks but then fails still counts
                // towards the sum. It also has to come before the move in the LerDocumento call,
                // after which documento no longer holds the bytes.
                descompactados += documento.size();
                if (descompactados > LimitesEntrada::TamanhoMaximo)
                    LimitesEntrada::RecusaTamanho(u"A soma dos documentos descompactados da resposta"_s);
                LerDocumento(*item, std::move(documento));
                const QString pasta = GerarPathDistribuicao(*item);
                const QString nome = GerarNomeArquivo(*item);
                // An empty name leaves NomeArq empty, rather than a folder with a trailing slash.
                item->NomeArq = nome.isEmpty() ? QString() : pasta + u'/' + nome;
            } catch (const LimitesEntrada::EEntradaExcedida &) {
                // Passed on to the outer handler, because a limit concerns the whole answer. The
                // general handler below would turn it into one more skipped document.
                throw;
            } catch (const std::exception &e) {
                // One document that does not read is left out and named; the others stay. The
                // one the request resumed before, failing again, is passed.
                const std::optional<qulonglong> numero = NumeroNSU(item->NSU);
                // numero is tested first because two empty optionals compare equal, and an entry
                // without a number would then pass as the pending one. A match is reported but
                // kept out of menorFalha, so if 118 fails a second time and nothing else does, the
                // resume point is ultNSU and moves past it.
                if (numero && numero == pendenteAnterior) {
                    Falhas << u"Documento NSU %1 (%2) não lido outra vez; a consulta segue sem ele: %3"_s.arg(
                        item->NSU, schema, TextoDaExcecao(e));
                    continue;
                }
                // Entries need not fail in order, so the lowest number is kept: failures at 120
                // and then 118 leave 118.
                if (!numero)
                    falhaSemNumero = true;
                else if (!menorFalha || *numero < *menorFalha)
                    menorFalha = numero;
                Falhas << u"Documento NSU %1 (%2) não lido: %3"_s.arg(item->NSU, schema, TextoDaExcecao(e));
                continue;
            }
            docZip.New();
            docZip.SetItem(docZip.Count() - 1, std::move(item));
        }
        // Comes after the loop because one late failure can still lower the resume point, or
        // remove it when that entry has no number.
        DefinirRetomada(menorFalha, falhaSemNumero);
        // XML now holds the last document given to LerDocumento, even one that failed to parse
        // there. The answer's own text goes in when there was none.
        guardaResposta();
        return true;
    } catch (const LimitesEntrada::EEntradaExcedida &e) {
        // Nothing of an answer holding a refused document is kept.
        Recusa = e.Message();
        Falhas.clear();
        NSURetomada.clear();
        NSUPendente.clear();
        XML.clear();
        docZip.Clear();
        return false;
    } catch (const std::exception &) {
        // An answer not read to its end offers no resume point, though ultNSU may already have
        // been read. Its text is kept, unlike that of a refused one.
        NSURetomada.clear();
        NSUPendente.clear();
        guardaResposta();
        return false;
    }
}

// Parses one unpacked document and fills the part of item that its root name calls for: a summary,
// an event summary, a processed document or a processed event. A root that matches none raises no
// error and leaves item.XML empty, which keeps LerXMLFromFile from saving it. A conversion that
// throws leaves item partly filled, and LerXml then discards it.
void TRetDistDFeInt::LerDocumento(TdocZipCollectionItem &item, QByteArray documento)
{
    XML = std::move(documento);
    TZORoXmlDocument doc;
    doc.LoadFromXml(QString::fromUtf8(XML));
    const TZORoXmlNode *raiz = doc.Root();
    if (!raiz)
        return;
    const QString F = m_tpDFe;
    // Root names use both spellings: for "CTe" the summary is resCTe, but the processed document
    // is cteProc, cteOSProc or cteSimpProc.
    const QString f = F.toLower();
    const QString nome = raiz->Name();
    // The text to be saved is the parsed root written out again behind a fixed declaration, so
    // what stood outside the root in the document is not carried over.
    const QString xml = kDeclaracaoDistribuicao + raiz->OuterXml();
    bool ok = false;
    if (nome == u"res"_s + F) {
        item.XML = xml;
        TresDFe &r = item.resDFe;
        r.chDFe = LeituraRetorno::Texto(raiz, u"ch"_s + F);
        r.CNPJCPF = DocumentoDistribuicao(raiz);
        r.xNome = LeituraRetorno::Texto(raiz, u"xNome"_s);
        r.IE = LeituraRetorno::Texto(raiz, u"IE"_s);
        r.dhEmi = LeituraRetorno::Data(raiz, u"dhEmi"_s);
        r.tpNF = StrToTipoNFeDistribuicao(LeituraRetorno::Texto(raiz, u"tpNF"_s));
        r.vNF = LeituraRetorno::Decimal(raiz, u"vNF"_s);
        r.digVal = LeituraRetorno::Texto(raiz, u"digVal"_s);
        r.dhRecbto = LeituraRetorno::Data(raiz, u"dhRecbto"_s);
        r.nProt = LeituraRetorno::Texto(raiz, u"nProt"_s);
        r.cSitDFe = StrToSituacaoDFeDistribuicao(LeituraRetorno::Texto(raiz, u"cSitNFe"_s));
    } else if (nome == u"resEvento"_s) {
        item.XML = xml;
        TresEvento &r = item.resEvento;
        r.chDFe = LeituraRetorno::Texto(raiz, u"ch"_s + F);
        r.CNPJCPF = DocumentoDistribuicao(raiz);
        r.cOrgao = LeituraRetorno::Inteiro(raiz, u"cOrgao"_s);
        r.dhEvento = LeituraRetorno::Data(raiz, u"dhEvento"_s);
        r.tpEvento = StrToTipoEvento(ok, LeituraRetorno::Texto(raiz, u"tpEvento"_s), F);
        r.nSeqEvento = qint8(LeituraRetorno::Inteiro(raiz, u"nSeqEvento"_s));
        r.xEvento = LeituraRetorno::Texto(raiz, u"xEvento"_s);
        r.dhRecbto = LeituraRetorno::Data(raiz, u"dhRecbto"_s);
        r.nProt = LeituraRetorno::Texto(raiz, u"nProt"_s);
    } else if (nome == f + u"Proc"_s || nome == f + u"OSProc"_s || nome == f + u"SimpProc"_s || nome == u"GTVeProc"_s) {
        item.XML = xml;
        TresDFe &r = item.resDFe;
        const TZORoXmlNode *documento = LeituraRetorno::Filho(raiz, F);
        // A CTe document can sit under three element names. They are tried in turn, and the first
        // one found is used.
        if (F == u"CTe"_s && !documento)
            documento = LeituraRetorno::Filho(raiz, u"CTeOS"_s);
        if (F == u"CTe"_s && !documento)
            documento = LeituraRetorno::Filho(raiz, u"CTeSimp"_s);
        // The element is infCte for CTe, with a small "t", so it cannot be put together from F as
        // infNFe and infMDFe are.
        if (const TZORoXmlNode *inf = LeituraRetorno::Filho(documento, F == u"CTe"_s ? u"infCte"_s : u"inf"_s + F)) {
            // The Id is a prefix followed by the 44-digit access key. For "NFe" plus 44 digits,
            // the last 44 characters drop the three letters.
            r.chDFe = ObterConteudoAtributo(inf->Attributes().Items(u"Id"_s)).right(44);
            const TZORoXmlNode *ide = LeituraRetorno::Filho(inf, u"ide"_s);
            r.dhEmi = LeituraRetorno::Data(ide, u"dhEmi"_s);
            // Falls back to dEmi, a date without a time, when dhEmi gave nothing.
            if (r.dhEmi.IsZero())
                r.dhEmi = LeituraRetorno::Data(ide, u"dEmi"_s, tcDat);
            // Checked for presence because the conversion throws on empty text, and a document
            // type without tpNF would then be lost as unreadable.
            if (LeituraRetorno::Filho(ide, u"tpNF"_s))
                r.tpNF = StrToTipoNFeDistribuicao(LeituraRetorno::Texto(ide, u"tpNF"_s));
            const TZORoXmlNode *emitente = LeituraRetorno::Filho(inf, u"emit"_s);
            r.CNPJCPF = DocumentoDistribuicao(emitente);
            r.xNome = LeituraRetorno::Texto(emitente, u"xNome"_s);
            r.IE = LeituraRetorno::Texto(emitente, u"IE"_s);
            if (const TZORoXmlNode *tot = LeituraRetorno::Filho(LeituraRetorno::Filho(inf, u"total"_s), u"ICMSTot"_s))
                r.vNF = LeituraRetorno::Decimal(tot, u"vNF"_s);
            // The total of a transport service also goes into vNF. Being read last, it replaces
            // the ICMSTot value if a document holds both.
            if (const TZORoXmlNode *prest = LeituraRetorno::Filho(inf, u"vPrest"_s))
                r.vNF = LeituraRetorno::Decimal(prest, u"vTPrest"_s);
        }
        if (const TZORoXmlNode *prot =
                LeituraRetorno::Filho(LeituraRetorno::Filho(raiz, u"prot"_s + F), u"infProt"_s)) {
            r.digVal = LeituraRetorno::Texto(prot, u"digVal"_s);
            r.dhRecbto = LeituraRetorno::Data(prot, u"dhRecbto"_s);
            r.nProt = LeituraRetorno::Texto(prot, u"nProt"_s);
            // The protocol's status code gives the situation. Other codes leave cSitDFe at the
            // value it had when the item was created.
            switch (LeituraRetorno::Inteiro(prot, u"cStat"_s)) {
            case 100: r.cSitDFe = snAutorizado; break;
            case 101: r.cSitDFe = snCancelado; break;
            case 110: r.cSitDFe = snDenegado; break;
            case 132: r.cSitDFe = snEncerrado; break;
            default: break;
            }
        }
    } else if (nome == u"procEvento"_s + F) {
        TprocEvento &p = item.procEvento;
        // The event element is named either plainly or with the document type, for example evento
        // or eventoMDFe.
        const TZORoXmlNode *evento = LeituraRetorno::Filho(raiz, u"evento"_s);
        if (!evento)
            evento = LeituraRetorno::Filho(raiz, u"evento"_s + F);
        if (evento) {
            // Set only when an event element was found; without it the item has no text and
            // LerXMLFromFile does not save it.
            item.XML = xml;
            if (const TZORoXmlNode *inf = LeituraRetorno::Filho(evento, u"infEvento"_s)) {
                p.Id = ObterConteudoAtributo(inf->Attributes().Items(u"Id"_s));
                p.tpAmb = StrToTipoAmbiente(LeituraRetorno::Texto(inf, u"tpAmb"_s));
                p.CNPJ = DocumentoDistribuicao(inf);
                p.chDFe = LeituraRetorno::Texto(inf, u"ch"_s + F);
                p.dhEvento = LeituraRetorno::Data(inf, u"dhEvento"_s);
                p.tpEvento = StrToTipoEvento(ok, LeituraRetorno::Texto(inf, u"tpEvento"_s), F);
                p.nSeqEvento = LeituraRetorno::Inteiro(inf, u"nSeqEvento"_s);
                p.verEvento = LeituraRetorno::Texto(inf, u"verEvento"_s);
                if (const TZORoXmlNode *det = LeituraRetorno::Filho(inf, u"detEvento"_s)) {
                    TprocEvento_DetEvento &d = p.detEvento;
                    d.versao = ObterConteudoAtributo(det->Attributes().Items(u"versao"_s));
                    // The detail's fields sit in it or in its one group element (evEncMDFe, ...).
                    const TZORoXmlNode *unico = UnicoElementoDoDetalhe(det);
                    // A single child counts as the group when its name starts with "ev"; otherwise
                    // grupo is the detail itself, so it is never null and a lone ordinary field is
                    // not taken for a group.
                    const TZORoXmlNode *grupo = unico && unico->LocalName().startsWith(u"ev"_s) ? unico : det;
                    // Looks in the detail first and then in the group, so a direct field wins over
                    // one of the same name inside evEncMDFe, for example.
                    const auto no = [det, grupo](const QString &n) {
                        const TZORoXmlNode *achado = LeituraRetorno::Filho(det, n);
                        return achado ? achado : LeituraRetorno::Filho(grupo, n);
                    };
                    const auto campo = [&no](const QString &n) { return ObterConteudoTag(no(n), tcStr).toString(); };
                    d.nProt = campo(u"nProt"_s);
                    d.xJust = campo(u"xJust"_s);
                    d.xCorrecao = campo(u"xCorrecao"_s);
                    d.descEvento = campo(u"descEvento"_s);
                    // QString::toInt gives 0 for empty or non-numeric text, so a detail without
                    // tpAutor does not fail the document.
                    d.tpAutor = campo(u"tpAutor"_s).toInt();
                    d.verAplic = campo(u"verAplic"_s);
                    if (const TZORoXmlNode *cte = no(u"CTe"_s)) {
                        d.CTe.chCTe = LeituraRetorno::Texto(cte, u"chCTe"_s);
                        d.CTe.modal = StrToModal(LeituraRetorno::Texto(cte, u"modal"_s));
                        d.CTe.dhEmi = LeituraRetorno::Data(cte, u"dhEmi"_s);
                        d.CTe.nProt = LeituraRetorno::Texto(cte, u"nProt"_s);
                        d.CTe.dhRecbto = LeituraRetorno::Data(cte, u"dhRecbto"_s);
                    }
                    if (const TZORoXmlNode *emitente = no(u"emit"_s)) {
                        d.emit_.CNPJ = LeituraRetorno::Texto(emitente, u"CNPJ"_s);
                        d.emit_.IE = LeituraRetorno::Texto(emitente, u"IE"_s);
                        d.emit_.xNome = LeituraRetorno::Texto(emitente, u"xNome"_s);
                    }
                    // The items can repeat, so the parent is chosen first, with the same
                    // preference as above, and then all of them are collected from it.
                    const TZORoXmlNode *pai = LeituraRetorno::Filho(det, u"itensAverbados"_s) ? det : grupo;
                    const auto itens = pai->Childrens().FindAllAnyNs(u"itensAverbados"_s);
                    if (!itens.isEmpty()) {
                        d.itensAverbados.Clear();
                        for (const TZORoXmlNode *i : itens) {
                            TitensAverbadosCollectionItem &a = d.itensAverbados.New();
                            a.dhEmbarque = LeituraRetorno::Data(i, u"dhEmbarque"_s);
                            a.dhAverbacao = LeituraRetorno::Data(i, u"dhAverbacao"_s);
                            a.nDue = LeituraRetorno::Texto(i, u"nDue"_s);
                            a.nItem = LeituraRetorno::Inteiro(i, u"nItem"_s);
                            a.nItemDue = LeituraRetorno::Inteiro(i, u"nItemDue"_s);
                            a.qItem = ObterConteudoTag(LeituraRetorno::Filho(i, u"qItem"_s), tcDe4).toDouble();
                            a.motAlteracao = LeituraRetorno::Inteiro(i, u"motAlteracao"_s);
                        }
                    }
                }
            }
        }
        // The answer to the event also goes by two names, and this runs even when the event
        // element itself was absent. If both names occur, the values of the second replace those
        // of the first.
        for (const QString &grupoRet : {u"retEvento"_s, u"retEvento"_s + F}) {
            const TZORoXmlNode *inf = LeituraRetorno::Filho(LeituraRetorno::Filho(raiz, grupoRet), u"infEvento"_s);
            if (!inf)
                continue;
            TprocEvento_RetInfEvento &r = p.RetinfEvento;
            r.Id = ObterConteudoAtributo(inf->Attributes().Items(u"Id"_s));
            r.tpAmb = StrToTipoAmbiente(LeituraRetorno::Texto(inf, u"tpAmb"_s));
            r.verAplic = LeituraRetorno::Texto(inf, u"verAplic"_s);
            r.cOrgao = LeituraRetorno::Inteiro(inf, u"cOrgao"_s);
            r.cStat = LeituraRetorno::Inteiro(inf, u"cStat"_s);
            r.xMotivo = LeituraRetorno::Texto(inf, u"xMotivo"_s);
            r.chDFe = LeituraRetorno::Texto(inf, u"ch"_s + F);
            r.tpEvento = StrToTipoEvento(ok, LeituraRetorno::Texto(inf, u"tpEvento"_s), F);
            r.xEvento = LeituraRetorno::Texto(inf, u"xEvento"_s);
            r.nSeqEvento = LeituraRetorno::Inteiro(inf, u"nSeqEvento"_s);
            r.CNPJDest = LeituraRetorno::Texto(inf, u"CNPJDest"_s);
            r.dhRegEvento = LeituraRetorno::Data(inf, u"dhRegEvento"_s);
            r.nProt = LeituraRetorno::Texto(inf, u"nProt"_s);
        }
    }
}

// Chooses the folder by item.schema, which comes from the entry's attribute, whereas LerDocumento
// chose the fields by the root name. A schema outside the list gives an empty path.
QString TRetDistDFeInt::GerarPathDistribuicao(const TdocZipCollectionItem &item) const
{
    TArquivosConf &a = m_owner.Configuracoes().Arquivos();
    switch (item.schema) {
    case schresNFe:
    case schprocNFe:
    case schprocCTe:
    case schprocCTeOS:
    case schprocGTVe:
    case schprocCTeSimp:
    case schprocMDFe:
        return a.GetPathDownload(item.resDFe.xNome, item.resDFe.CNPJCPF, item.resDFe.IE, item.resDFe.dhEmi);
    case schresEvento:
        return a.GetPathDownloadEvento(item.resEvento.tpEvento, item.resDFe.xNome, item.resEvento.CNPJCPF,
                                       item.resDFe.IE, item.resEvento.dhEvento);
    case schprocEventoNFe:
    case schprocEventoCTe:
    case schprocEventoMDFe:
        return a.GetPathDownloadEvento(item.procEvento.tpEvento, item.resDFe.xNome, item.procEvento.CNPJ,
                                       item.resDFe.IE, item.procEvento.dhEvento);
    default: return {};
    }
}

QString TRetDistDFeInt::GerarNomeArquivo(const TdocZipCollectionItem &item) const
{
    // An empty base gives an empty name, so no file is called by its suffix alone. Callers take an
    // empty name to mean that there is nothing to save.
    const auto comSufixo = [](const QString &base, const QString &sufixo) {
        return base.isEmpty() ? QString() : base + sufixo;
    };
    const QString chave = SoDigitosOuVazio(item.resDFe.chDFe);
    // The key of a processed event is taken from its Id. If what is extracted is not all digits,
    // the document gets no name.
    const QString chaveEvento = SoDigitosOuVazio(ExtrairChaveAcesso(item.procEvento.Id));
    switch (item.schema) {
    case schresNFe: return comSufixo(chave, u"-resNFe.xml"_s);
    case schresEvento: {
        QString digitos;
        // The sequence is padded to two digits. With type 110111, a 44-digit key and sequence 1
        // the name has 6 + 44 + 2 = 52 digits and ends in 01. Since the sequence adds at least one
        // digit, this name is never empty, unlike the others.
        const QString texto = TipoEventoToStr(item.resEvento.tpEvento) + item.resEvento.chDFe
            + u"%1"_s.arg(int(item.resEvento.nSeqEvento), 2, 10, QChar(u'0'));
        for (const QChar c : texto)
            if (c.isDigit())
                digitos += c;
        return comSufixo(digitos, u"-resEventoNFe.xml"_s);
    }
    case schprocNFe: return comSufixo(chave, u"-nfe.xml"_s);
    case schprocEventoNFe: return comSufixo(chaveEvento, u"-procEventoNFe.xml"_s);
    case schprocCTe:
    case schprocCTeOS:
    case schprocGTVe:
    case schprocCTeSimp: return comSufixo(chave, u"-cte.xml"_s);
    case schprocEventoCTe: return comSufixo(chaveEvento, u"-procEventoCTe.xml"_s);
    case schprocMDFe: return comSufixo(chave, u"-mdfe.xml"_s);
    case schprocEventoMDFe: return comSufixo(chaveEvento, u"-procEventoMDFe.xml"_s);
    default: return {};
    }
}

void TRetDistDFeInt::CarregarArquivo(const QString &caminhoArquivo)
{
    QFile f(caminhoArquivo);
    // A file that is missing and one that cannot be opened give the same exception, and XmlRetorno
    // then keeps its earlier text.
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        throw EREZaVOvException(u"Arquivo: %1 não encontrado."_s.arg(caminhoArquivo));
    XmlRetorno = QString::fromUtf8(f.readAll());
}

bool TRetDistDFeInt::LerXMLFromFile(const QString &caminhoArquivo, const QString &tpDFe)
{
    // Has to be set before LerXml, because LerDocumento builds the element names from it; it stays
    // in force for later readings.
    m_tpDFe = tpDFe;
    CarregarArquivo(caminhoArquivo);
    const bool ok = LerXml();
    if (m_owner.Configuracoes().Arquivos().Salvar)
        for (const TdocZipCollectionItem &item : docZip)
            if (!item.XML.isEmpty() && !GerarNomeArquivo(item).isEmpty())
                m_owner.Gravar(GerarNomeArquivo(item), item.XML, GerarPathDistribuicao(item), true, true);
    return ok;
}
