/*
 * Builds the eventoMDFe XML of the first event in the list, and supplies the event texts, copies
 * and file names around it. GerarXml opens the document and calls GerarInfEvento, which writes the
 * common fields, sets the event Id and passes on to GerarDetEvento for the group of the event
 * type; payments go through GerarInfPag. Content problems become entries in the alert list and do
 * not stop the generation, so callers must look at the alerts as well as the result. The list must
 * hold an event before GerarXml or ObterNomeArquivo is called.
 */
#include "servicos/ROZaZEDo.EventoMDFe.h"

#include "REZaVOvUtil.h"
#include "ZORoXmlDocument.h"
#include "documento/ROZaZEDo.XmlWriter.Textos.h"
#include "documento/ROZaZEDo.XmlWriter.h"
#include "util/FusoHorario.h"
#include "util/ValidadorDocumento.h"
#include "zcnConversao.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;
using namespace TextosXmlWriter;

namespace {
// The short text is written to the XML as descEvento; the long one is for DescricaoTipoEvento,
// which uses the short one when longa is nullptr.
struct TDescricao
{
    TZORoTipoEvento tipo;
    const char16_t *curta;
    const char16_t *longa;
};

// The short texts become document content, so editing one changes the XML that is sent. A type
// without a row here gets an empty descEvento and the description "Não Definido".
const TDescricao kDescricoes[] = {
    {teCCe, u"Carta de Correcao", u"CARTA DE CORREÇÃO ELETRÔNICA"},
    {teCancelamento, u"Cancelamento", u"CANCELAMENTO DO MDF-e"},
    {teManifDestConfirmacao, u"Confirmacao da Operacao", u"CONFIRMAÇÃO DA OPERAÇÃO"},
    {teManifDestCiencia, u"Ciencia da Operacao", u"CIÊNCIA DA OPERAÇÃO"},
    {teManifDestDesconhecimento, u"Desconhecimento da Operacao", u"DESCONHECIMENTO DA OPERAÇÃO"},
    {teManifDestOperNaoRealizada, u"Operacao nao Realizada", u"OPERAÇÃO NÃO REALIZADA"},
    {teEncerramento, u"Encerramento", u"ENCERRAMENTO"},
    {teEPEC, u"EPEC", u"EPEC"},
    {teEPECNFe, u"EPEC", u"EPEC"},
    {teInclusaoCondutor, u"Inclusao Condutor", u"INCLUSAO CONDUTOR"},
    {teMultiModal, u"Registro Multimodal", u"REGISTRO MULTIMODAL"},
    {teRegistroPassagem, u"Registro de Passagem", u"REGISTRO DE PASSAGEM"},
    {teRegistroPassagemBRId, u"Registro de Passagem BRId", u"REGISTRO DE PASSAGEM BRId"},
    {teRegistroCTe, u"CT-e Autorizado para NF-e", u"CT-e Autorizado para NF-e"},
    {teRegistroPassagemNFeCancelado, u"Registro de Passagem para NF-e Cancelado", nullptr},
    {teRegistroPassagemNFeRFID, u"Registro de Passagem para NF-e RFID", nullptr},
    {teCTeCancelado, u"CT-e Cancelado", nullptr},
    {teMDFeCancelado, u"MDF-e Cancelado", nullptr},
    {teMDFeCancelado2, u"MDF-e Cancelado", nullptr},
    {teVistoriaSuframa, u"Vistoria SUFRAMA", nullptr},
    {teConfInternalizacao, u"Confirmacao de Internalizacao da Mercadoria na SUFRAMA", nullptr},
    {teCTeAutorizado, u"CT-e Autorizado", nullptr},
    {teMDFeAutorizado, u"MDF-e Autorizado", nullptr},
    {teMDFeAutorizado2, u"MDF-e Autorizado", nullptr},
    {teInclusaoDFe, u"Inclusao DF-e", u"INCLUSAO DF-e"},
    {tePagamentoOperacao, u"Pagamento Operacao MDF-e", nullptr},
    {teEncerramentoFisco, u"Encerramento Fisco", u"ENCERRAMENTO FISCO"},
    {teConfirmaServMDFe, u"Confirmacao Servico Transporte", nullptr},
    {teAlteracaoPagtoServMDFe, u"Alteracao Pagamento Servico MDFe", nullptr},
};

// Returns a pointer into the static table, which the caller does not own, or nullptr for a type
// without a row. The first matching row wins.
const TDescricao *Descricao(TZORoTipoEvento tipo)
{
    for (const TDescricao &d : kDescricoes)
        if (d.tipo == tipo)
            return &d;
    return nullptr;
}

// Codes accepted for payment components in events. GerarInfPag still writes a code outside this
// list, but adds an alert.
const QStringList kTiposComponenteEvento = {u"01"_s, u"02"_s, u"03"_s, u"99"_s};

// The limit of 128 is needed because isLetterOrNumber also accepts accented letters and the digits
// of other scripts. "12.abc.345/01de-35" becomes "12ABC34501DE35".
QString SoLetrasEDigitos(const QString &texto)
{
    QString r;
    for (const QChar c : texto)
        if (c.isLetterOrNumber() && c.unicode() < 128)
            r += c;
    return r.toUpper();
}
} // namespace

// Settles who signs as author: the given document, or the one inside the access key when none is
// given. With a key that carries a CPF, a 14-character document such as "00012345678909" is cut to
// its last 11, "12345678909".
QString DocumentoAutorEvento(const QString &CNPJCPF, const QString &chMDFe)
{
    const QString documento = SoLetrasEDigitos(CNPJCPF);
    if (documento.isEmpty())
        return ExtrairCNPJCPFChave(chMDFe);
    // A person's document held in a CNPJ-sized field.
    return documento.size() == 14 && ChaveLevaCPF(chMDFe) ? documento.right(11) : documento;
}

// A code set explicitly wins; 0 means not set. The fallback is the first two digits of the key, so
// a key starting with "35" gives 35, and an empty or non-numeric start gives 0.
int TInfEvento::cOrgao() const
{
    if (m_cOrgao != 0)
        return m_cOrgao;
    bool ok = false;
    const int codigo = chMDFe.left(2).toInt(&ok);
    return ok ? codigo : 0;
}

QString TInfEvento::DescEvento() const
{
    const TDescricao *d = Descricao(tpEvento);
    return d ? QString::fromUtf16(d->curta) : QString();
}

// A type with no code gives an empty text instead of an exception. The event Id then comes out six
// characters short, which GerarInfEvento reports as an alert.
QString TInfEvento::TipoEvento() const
{
    try {
        return TipoEventoToStr(tpEvento);
    } catch (const std::exception &) {
        return {};
    }
}

QString TInfEvento::DescricaoTipoEvento(TZORoTipoEvento tipo)
{
    const TDescricao *d = Descricao(tipo);
    if (!d)
        return u"Não Definido"_s;
    return QString::fromUtf16(d->longa ? d->longa : d->curta);
}

// Copies field by field, so a new member of the event must be added here too or it is lost on
// import and in SetEvento. The two arguments must be different objects: the destination lists are
// cleared before the source lists are read.
void CopiarInfEvento(const TInfEvento &origem, TInfEvento &destino)
{
    destino.Id = origem.Id;
    destino.tpAmb = origem.tpAmb;
    destino.CNPJCPF = origem.CNPJCPF;
    // The getter's result is passed on, so a code that the source derives from its key becomes an
    // explicit one in the copy.
    destino.SetcOrgao(origem.cOrgao());
    destino.chMDFe = origem.chMDFe;
    destino.dhEvento = origem.dhEvento;
    destino.offsetDhEvento = origem.offsetDhEvento;
    destino.tpEvento = origem.tpEvento;
    destino.nSeqEvento = origem.nSeqEvento;
    destino.versaoEvento = origem.versaoEvento;
    const TDetEvento &o = origem.detEvento;
    TDetEvento &d = destino.detEvento;
    d.descEvento = o.descEvento;
    d.nProt = o.nProt;
    d.dtEnc = o.dtEnc;
    d.cUF = o.cUF;
    d.cMun = o.cMun;
    d.xJust = o.xJust;
    d.xNome = o.xNome;
    d.CPF = o.CPF;
    d.cMunCarrega = o.cMunCarrega;
    d.xMunCarrega = o.xMunCarrega;
    d.infViagens = o.infViagens;
    d.indEncPorTerceiro = o.indEncPorTerceiro;
    d.infDoc.Clear();
    for (const TInfDocCollectionItem &doc : o.infDoc)
        d.infDoc.New() = doc;
    d.infPag.Clear();
    for (const TinfPagCollectionItem &pag : o.infPag) {
        // The payment is newly created, so its components and installments are appended without
        // clearing first.
        TinfPagCollectionItem &n = d.infPag.New();
        n.xNome = pag.xNome;
        n.CNPJCPF = pag.CNPJCPF;
        n.idEstrangeiro = pag.idEstrangeiro;
        for (const TCompCollectionItem &c : pag.Comp)
            n.Comp.New() = c;
        n.vContrato = pag.vContrato;
        n.indAltoDesemp = pag.indAltoDesemp;
        n.indPag = pag.indPag;
        n.vAdiant = pag.vAdiant;
        n.indAntecipaAdiant = pag.indAntecipaAdiant;
        for (const TInfPrazoCollectionItem &p : pag.infPrazo)
            n.infPrazo.New() = p;
        n.tpAntecip = pag.tpAntecip;
        n.infBanc = pag.infBanc;
    }
}

TEventoMDFe::TEventoMDFe() = default;

std::unique_ptr<TZORoXmlWriterOptions> TEventoMDFe::CreateOptions() const
{
    return std::make_unique<TZORoXmlWriterOptions>();
}

// Adds copies after the events already present; it does not replace them.
void TEventoMDFe::SetEvento(const TInfEventoCollection &origem)
{
    // Passing the object's own list does nothing. Otherwise the loop would append to the very list
    // it is walking.
    if (&origem == &m_evento)
        return;
    for (const TInfEventoCollectionItem &item : origem) {
        TInfEventoCollectionItem &novo = m_evento.New();
        CopiarInfEvento(item.InfEvento, novo.InfEvento);
        novo.signature = item.signature;
        novo.RetInfEvento = item.RetInfEvento;
        novo.XML = item.XML;
    }
}

void TEventoMDFe::Campo(TZORoXmlNode &pai, TZORoTipoCampo tipo, const QString &id, const QString &tag, int minimo,
                        int maximo, int ocorrencia, const QVariant &valor, const QString &descricao)
{
    pai.AppendChild(GerarCampo(tipo, id, tag, minimo, maximo, ocorrencia, valor, descricao));
}

// Only raises an alert, from 991 items on; the callers still write every item.
void TEventoMDFe::LimiteOcorrencias(qsizetype quantidade, const QString &tag)
{
    if (quantidade > 990)
        wAlerta(u"#1"_s, tag, tag, kMaximoOcorrencias.arg(990));
}

// Writes item 0 only; further events in the list are not part of the document. The result is true
// whatever alerts were raised, and the text is left in XmlEnvio.
bool TEventoMDFe::GerarXml()
{
    // Alerts are reset for each generation, so the list afterwards describes this document alone.
    ListaDeAlertas().clear();
    NovoDocumento();
    TInfEventoCollectionItem &item = m_evento.GetItem(0);
    auto raiz = CreateElement(u"eventoMDFe"_s);
    raiz->SetNamespace(kNamespaceMDFe.toString());
    raiz->SetAttribute(u"versao"_s, Versao);
    // The plain pointer is taken before the move, since ownership of the root passes to the
    // document while children still have to be added.
    TZORoXmlNode *evento = raiz.get();
    Document().SetRoot(std::move(raiz));
    evento->AppendChild(GerarInfEvento(item.InfEvento));
    // The URI decides whether the event counts as signed: a signature with an empty URI is left
    // out even when its other values are filled.
    if (!item.signature.URI.isEmpty())
        evento->AppendChild(GerarSignature(item.signature));
    // Line breaks are removed from the serialised text, so XmlEnvio is a single line.
    QString texto = QString::fromUtf8(Document().Xml());
    texto.remove(u'\r');
    texto.remove(u'\n');
    XmlEnvio = texto;
    return true;
}

// Besides building the node it stores the computed Id in the event, which is why the parameter is
// not const. Anything the Id held before is overwritten.
std::unique_ptr<TZORoXmlNode> TEventoMDFe::GerarInfEvento(TInfEvento &evento)
{
    const QString chave = ExtrairChaveAcesso(evento.chMDFe);
    // The Id is "ID", the type, the key and the sequence padded to two digits. A six-character
    // type and a 44-digit key with sequence 1 ending in "01" give 2 + 6 + 44 + 2 = 54 characters.
    evento.Id = u"ID"_s + evento.TipoEvento() + chave + u"%1"_s.arg(evento.nSeqEvento, 2, 10, QChar(u'0'));
    auto inf = CreateElement(u"infEvento"_s);
    inf->SetAttribute(u"Id"_s, evento.Id);
    // Fewer than 54 characters means that the type or the key is missing or too short.
    if (evento.Id.size() < 54)
        wAlerta(u"HP07"_s, u"ID"_s, {}, u"ID de Evento inválido"_s);

    Campo(*inf, tcInt, u"HP08"_s, u"cOrgao"_s, 1, 2, 1, evento.cOrgao());
    Campo(*inf, tcStr, u"HP09"_s, u"tpAmb"_s, 1, 1, 1, TipoAmbienteToStr(evento.tpAmb), u"Identificação do Ambiente"_s);

    const QString documento = DocumentoAutorEvento(evento.CNPJCPF, evento.chMDFe);
    // The length alone picks the element. Whatever does not have 14 characters goes as CPF, so a
    // truncated document shows up there as an invalid CPF.
    if (documento.size() == 14) {
        Campo(*inf, tcStr, u"HP10"_s, u"CNPJ"_s, 14, 14, 1, documento, u"CNPJ(MF)"_s);
        if (!ValidarCNPJ(documento))
            wAlerta(u"HP10"_s, u"CNPJ"_s, u"CNPJ(MF)"_s, kConteudoInvalido);
    } else {
        Campo(*inf, tcStr, u"HP11"_s, u"CPF"_s, 11, 11, 1, documento, u"CPF"_s);
        if (!ValidarCPF(documento))
            wAlerta(u"HP11"_s, u"CPF"_s, u"CPF"_s, kConteudoInvalido);
    }

    Campo(*inf, tcStr, u"HP12"_s, u"chMDFe"_s, 44, 44, 1, evento.chMDFe, u"Chave do DFe"_s);
    if (!ValidarChaveDFe(evento.chMDFe))
        wAlerta(u"HP12"_s, u"chMDFe"_s, {}, u"Chave de MDF-e inválida"_s);

    // The plain form has 19 characters and no offset; it is what versions other than "3.00"
    // receive.
    QString dh = evento.dhEvento.ToDateTime().toString(u"yyyy-MM-ddTHH:mm:ss"_s);
    int maximo = 25;
    // Version "3.00" appends the offset: with "-03:00" the text grows from 19 to 25 characters.
    // The state comes from cOrgao(), so it may be derived from the key when no code was set.
    if (Versao == u"3.00"_s) {
        // A moment read with another offset goes as the same instant in the state's zone.
        const TDataHoraComOffset momento =
            DataHoraNoFusoDaUF(CodigoIBGEToSiglaUF(evento.cOrgao()), evento.dhEvento, evento.offsetDhEvento);
        dh = momento.momento.ToDateTime().toString(u"yyyy-MM-ddTHH:mm:ss"_s) + momento.offset;
        maximo = 50;
    }
    Campo(*inf, tcStr, u"HP13"_s, u"dhEvento"_s, 1, maximo, 1, dh);
    Campo(*inf, tcStr, u"HP14"_s, u"tpEvento"_s, 6, 6, 1, evento.TipoEvento());
    Campo(*inf, tcInt, u"HP15"_s, u"nSeqEvento"_s, 1, 2, 1, evento.nSeqEvento);
    inf->AppendChild(GerarDetEvento(evento));
    return inf;
}

// Works in two passes over the type: the first switch names the group, the second fills it. A new
// event type needs a case in both, or its group is missing or holds only descEvento.
std::unique_ptr<TZORoXmlNode> TEventoMDFe::GerarDetEvento(const TInfEvento &evento)
{
    auto det = CreateElement(u"detEvento"_s);
    det->SetAttribute(u"versaoEvento"_s, Versao);
    const TDetEvento &d = evento.detEvento;
    QString grupo;
    switch (evento.tpEvento) {
    case teCancelamento: grupo = u"evCancMDFe"_s; break;
    case teEncerramento: grupo = u"evEncMDFe"_s; break;
    case teInclusaoCondutor: grupo = u"evIncCondutorMDFe"_s; break;
    case teInclusaoDFe: grupo = u"evIncDFeMDFe"_s; break;
    case tePagamentoOperacao: grupo = u"evPagtoOperMDFe"_s; break;
    case teConfirmaServMDFe: grupo = u"evConfirmaServMDFe"_s; break;
    case teAlteracaoPagtoServMDFe: grupo = u"evAlteracaoPagtoServMDFe"_s; break;
    // A type without a group gives a detEvento that has only its version attribute, and raises no
    // alert here.
    default: return det;
    }
    auto g = CreateElement(grupo);
    Campo(*g, tcStr, u"EP02"_s, u"descEvento"_s, 4, 60, 1, evento.DescEvento());
    // Shared by the groups that carry the protocol number. It captures g by reference, so it may
    // be called only before g is moved into det.
    const auto nProt = [&] { Campo(*g, tcStr, u"EP03"_s, u"nProt"_s, 15, 15, 1, d.nProt); };
    switch (evento.tpEvento) {
    case teCancelamento:
        nProt();
        Campo(*g, tcStr, u"EP04"_s, u"xJust"_s, 15, 255, 1, d.xJust);
        break;
    case teEncerramento:
        nProt();
        Campo(*g, tcDat, u"EP04"_s, u"dtEnc"_s, 10, 10, 1, QVariant::fromValue(d.dtEnc));
        Campo(*g, tcInt, u"EP05"_s, u"cUF"_s, 2, 2, 1, d.cUF);
        Campo(*g, tcInt, u"EP06"_s, u"cMun"_s, 7, 7, 1, d.cMun);
        // Written only when the answer is yes; otherwise the element is absent, not sent as "0".
        if (d.indEncPorTerceiro == tiSim)
            Campo(*g, tcStr, u"EP07"_s, u"indEncPorTerceiro"_s, 1, 1, 1, u"1"_s);
        break;
    // This group carries no protocol number, unlike the others; the driver's data sits in an
    // element of its own.
    case teInclusaoCondutor: {
        auto condutor = CreateElement(u"condutor"_s);
        Campo(*condutor, tcStr, u"EP04"_s, u"xNome"_s, 1, 60, 1, d.xNome);
        Campo(*condutor, tcStr, u"EP05"_s, u"CPF"_s, 11, 11, 1, d.CPF);
        g->AppendChild(std::move(condutor));
        break;
    }
    case teInclusaoDFe:
        nProt();
        Campo(*g, tcInt, u"HP04"_s, u"cMunCarrega"_s, 7, 7, 1, d.cMunCarrega);
        Campo(*g, tcStr, u"HP05"_s, u"xMunCarrega"_s, 2, 60, 1, d.xMunCarrega);
        // Warns about the size once, before the loop, which then writes the whole list.
        LimiteOcorrencias(d.infDoc.Count(), u"infDoc"_s);
        for (const TInfDocCollectionItem &doc : d.infDoc) {
            auto inf = CreateElement(u"infDoc"_s);
            Campo(*inf, tcInt, u"HP07"_s, u"cMunDescarga"_s, 7, 7, 1, doc.cMunDescarga);
            Campo(*inf, tcStr, u"HP08"_s, u"xMunDescarga"_s, 2, 60, 1, doc.xMunDescarga);
            Campo(*inf, tcStr, u"HP09"_s, u"chNFe"_s, 44, 44, 1, doc.chNFe);
            g->AppendChild(std::move(inf));
        }
        break;
    case tePagamentoOperacao: {
        nProt();
        // The trip numbers belong to this event alone; the payment change below writes payments
        // without them.
        auto viagens = CreateElement(u"infViagens"_s);
        Campo(*viagens, tcInt, u"EP04"_s, u"qtdViagens"_s, 5, 5, 1, d.infViagens.qtdViagens);
        Campo(*viagens, tcInt, u"EP04"_s, u"nroViagem"_s, 5, 5, 1, d.infViagens.nroViagem);
        g->AppendChild(std::move(viagens));
        LimiteOcorrencias(d.infPag.Count(), u"infPag"_s);
        for (const TinfPagCollectionItem &pag : d.infPag)
            g->AppendChild(GerarInfPag(pag));
        break;
    }
    case teConfirmaServMDFe: nProt(); break;
    case teAlteracaoPagtoServMDFe:
        nProt();
        LimiteOcorrencias(d.infPag.Count(), u"infPag"_s);
        for (const TinfPagCollectionItem &pag : d.infPag)
            g->AppendChild(GerarInfPag(pag));
        break;
    default: break;
    }
    det->AppendChild(std::move(g));
    return det;
}

// Builds one payment, for both the payment event and the payment change. The elements appear in
// the order they are appended, so moving a step changes the document's layout.
std::unique_ptr<TZORoXmlNode> TEventoMDFe::GerarInfPag(const TinfPagCollectionItem &pag)
{
    auto inf = CreateElement(u"infPag"_s);
    Campo(*inf, tcStr, u"HP07"_s, u"xNome"_s, 2, 60, 0, pag.xNome, u"Razão social ou Nome"_s);
    const QString descricaoEstrangeiro = u"Identificação do Estrangeiro"_s;
    // Tests for real text, not just for a non-empty string, so a value made of blanks takes the
    // other branch and is reported there.
    if (TemTextoXml(pag.idEstrangeiro)) {
        Campo(*inf, tcStr, u"HP07"_s, u"idEstrangeiro"_s, 2, 20, 0, pag.idEstrangeiro, descricaoEstrangeiro);
    } else {
        // Blanks identify no one: the CNPJ or CPF goes in its place.
        if (!pag.idEstrangeiro.isEmpty())
            wAlerta(u"HP07"_s, u"idEstrangeiro"_s, descricaoEstrangeiro, kNenhumValor);
        inf->AppendChild(GerarCNPJCPF(u"EP11"_s, u"EP12"_s, pag.CNPJCPF, true, true));
    }
    // The limit applies to the components of this payment, not to the sum over all payments.
    LimiteOcorrencias(pag.Comp.Count(), u"Comp"_s);
    for (const TCompCollectionItem &c : pag.Comp) {
        auto comp = CreateElement(u"Comp"_s);
        const QString descricaoTipo = u"Tipo de Componente de Pagamento do Frete"_s;
        const QString tipo = TpCompToStr(c.tpComp);
        Campo(*comp, tcStr, u"HP07"_s, u"tpComp"_s, 2, 2, 1, tipo, descricaoTipo);
        // The events know fewer components than the manifest ("04" is the manifest's only).
        if (!kTiposComponenteEvento.contains(tipo))
            wAlerta(u"HP07"_s, u"tpComp"_s, descricaoTipo, kConteudoInvalido + u" ["_s + tipo + u']');
        Campo(*comp, tcDe2, u"HP08"_s, u"vComp"_s, 1, 15, 1, c.vComp, u"Valor do Componente de Pagamento do Frete"_s);
        Campo(*comp, tcStr, u"HP09"_s, u"xComp"_s, 2, 60, 0, c.xComp,
              u"Descrição do Componente de Pagamento do Frete (Outros)"_s);
        inf->AppendChild(std::move(comp));
    }
    Campo(*inf, tcDe2, u"HP08"_s, u"vContrato"_s, 1, 15, 1, pag.vContrato, u"Valor do Contrato"_s);
    Campo(*inf, tcStr, u"HP09"_s, u"indPag"_s, 1, 1, 1, IndPagToStr(pag.indPag), u"Indicador da forma de pagamento"_s);
    Campo(*inf, tcDe2, u"HP08"_s, u"vAdiant"_s, 1, 15, 0, pag.vAdiant, u"Valor do Adiantamento"_s);
    // As with the other indicators, only a yes is written.
    if (pag.indAntecipaAdiant == tiSim)
        Campo(*inf, tcStr, u"HP08"_s, u"indAntecipaAdiant"_s, 1, 1, 1, u"1"_s);
    // Installments left in a payment of another type are ignored here, so changing indPag is
    // enough to drop them from the XML.
    if (pag.indPag == TIndPag::ipPrazo) {
        LimiteOcorrencias(pag.infPrazo.Count(), u"infPrazo"_s);
        for (const TInfPrazoCollectionItem &p : pag.infPrazo) {
            auto prazo = CreateElement(u"infPrazo"_s);
            // Goes as text because the leading zeros must survive: installment 2 is written as
            // "002", filling the three characters the field asks for.
            Campo(*prazo, tcStr, u"HP07"_s, u"nParcela"_s, 3, 3, 1, u"%1"_s.arg(p.nParcela, 3, 10, QChar(u'0')),
                  u"Numero da Parcela"_s);
            Campo(*prazo, tcDat, u"HP08"_s, u"dVenc"_s, 10, 10, 1, QVariant::fromValue(p.dVenc),
                  u"Data de vencimento"_s);
            Campo(*prazo, tcDe2, u"HP09"_s, u"vParcela"_s, 1, 15, 1, p.vParcela, u"Valor da Parcela"_s);
            inf->AppendChild(std::move(prazo));
        }
    }
    Campo(*inf, tcStr, u"HP08"_s, u"tpAntecip"_s, 1, 1, 0, TpAntecipToStr(pag.tpAntecip),
          u"Tipo de Permissão de Antecipação das parcelas"_s);
    // The bank group is appended in every case. PIX wins over CNPJIPEF, which wins over bank and
    // agency; lower choices are not written even when filled.
    auto banc = CreateElement(u"infBanc"_s);
    const TinfBanc &b = pag.infBanc;
    if (TemTextoXml(b.PIX)) {
        Campo(*banc, tcStr, u"HP19"_s, u"PIX"_s, 2, 60, 1, b.PIX);
    } else if (TemTextoXml(b.CNPJIPEF)) {
        Campo(*banc, tcStr, u"HP19"_s, u"CNPJIPEF"_s, 14, 14, 1, b.CNPJIPEF,
              u"CNPJ da Instituição de pagamento Eletrônico do Frete"_s);
    } else {
        // Also reached when no bank data was given at all, in which case both fields go through
        // the field check with empty values.
        Campo(*banc, tcStr, u"HP19"_s, u"codBanco"_s, 3, 5, 1, b.codBanco, u"Código do Banco"_s);
        Campo(*banc, tcStr, u"HP19"_s, u"codAgencia"_s, 1, 10, 1, b.codAgencia, u"Código da Agência"_s);
    }
    inf->AppendChild(std::move(banc));
    return inf;
}

// The type comes from the caller and the key from the first event; the two are not compared. A
// type without a suffix throws EventoException before the list is touched.
QString TEventoMDFe::ObterNomeArquivo(TZORoTipoEvento tipo) const
{
    QString sufixo;
    switch (tipo) {
    case teCancelamento: sufixo = u"-can-eve.xml"_s; break;
    case teEncerramento: sufixo = u"-ped-eve.xml"_s; break;
    // Both inclusion events share one suffix, so for the same manifest they yield the same file
    // name.
    case teInclusaoCondutor:
    case teInclusaoDFe: sufixo = u"-inc-eve.xml"_s; break;
    case tePagamentoOperacao: sufixo = u"-pag-eve.xml"_s; break;
    case teConfirmaServMDFe: sufixo = u"-ser-eve.xml"_s; break;
    case teAlteracaoPagtoServMDFe: sufixo = u"-alt-eve.xml"_s; break;
    default: throw EventoException(u"Obter nome do arquivo de Evento não Implementado!"_s);
    }
    // The key is used exactly as stored, without the extraction that GerarInfEvento applies for
    // the Id, so a prefix in chMDFe would appear in the name.
    return m_evento.GetItem(0).InfEvento.chMDFe + sufixo;
}
