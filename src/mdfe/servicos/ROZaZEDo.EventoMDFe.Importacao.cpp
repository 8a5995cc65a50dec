// Filling the event list from stored XML and from INI text.
#include "Exception.h"
#include "documento/ROZaZEDo.Ini.h"
#include "documento/ROZaZEDo.IniReader.h"
#include "ini/IniFile.h"
#include "servicos/ROZaZEDo.EventoMDFe.h"
#include "servicos/ROZaZEDo.RetEnvEvento.h"
#include "util/TextoArquivo.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

// Copies member by member, so a field left out of this list would not reach the imported event.
void CopiaRetornoImportacao(const TRetInfEvento &o, TRetInfEvento &d)
{
    d.Id = o.Id;
    d.tpAmb = o.tpAmb;
    d.verAplic = o.verAplic;
    d.cOrgao = o.cOrgao;
    d.cStat = o.cStat;
    d.xMotivo = o.xMotivo;
    d.chMDFe = o.chMDFe;
    d.tpEvento = o.tpEvento;
    d.xEvento = o.xEvento;
    d.nSeqEvento = o.nSeqEvento;
    d.CNPJDest = o.CNPJDest;
    d.emailDest = o.emailDest;
    d.dhRegEvento = o.dhRegEvento;
    d.nProt = o.nProt;
    d.XML = o.XML;
}

// Decimals with "." or ",", whatever the process locale; 0 when empty or unreadable.
double DecimalImportacao(const QString &texto)
{
    // Only the comma is swapped, and no thousands separator is accepted: "1234,56" gives 1234.56,
    // while "1.234,56" becomes "1.234.56", does not parse and gives 0.
    bool ok = false;
    const double valor = QString(texto.trimmed()).replace(u',', u'.').toDouble(&ok);
    return ok ? valor : 0;
}

// A missing key and a text that is no integer both end in padrao; for the missing key, the default
// text itself parses back to it.
int InteiroImportacao(const IniFile &ini, const QString &secao, const QString &chave, int padrao)
{
    bool ok = false;
    const int valor = ini.ReadString(secao, chave, QString::number(padrao)).trimmed().toInt(&ok);
    return ok ? valor : padrao;
}

// Stricter than the number readers: a missing key counts as "0", but a text other than "1" or "0"
// throws. LerFromIni lets that exception through, after the old list has been cleared.
TIndicador IndicadorImportacao(const IniFile &ini, const QString &secao, const QString &chave)
{
    const QString texto = ini.ReadString(secao, chave, u"0"_s).trimmed();
    if (texto == u"1"_s)
        return tiSim;
    if (texto == u"0"_s)
        return tiNao;
    throw Exception(u"Valor string inválido para TIndicador: %1"_s.arg(texto));
}

// Pads the number with zeros: prefix "infDoc", number 1 and 4 digits give "infDoc0001". A number
// longer than digitos is kept whole.
QString SecaoImportacao(const QString &prefixo, int numero, int digitos)
{
    return prefixo + QString::number(numero).rightJustified(digitos, u'0');
}

void LerDocumentosIni(const IniFile &ini, TDetEvento &det)
{
    det.infDoc.Clear();
    // Sections are numbered from 1 without gaps. "FIM" is the default that marks a missing key, so
    // when infDoc0002 has no chNFe the loop ends there and infDoc0003 is not read.
    for (int n = 1;; ++n) {
        const QString secao = SecaoImportacao(u"infDoc"_s, n, 4);
        const QString chave = ini.ReadString(secao, u"chNFe"_s, u"FIM"_s);
        if (chave == u"FIM"_s || chave.isEmpty())
            break;
        TInfDocCollectionItem &doc = det.infDoc.New();
        doc.cMunDescarga = InteiroImportacao(ini, secao, u"cMunDescarga"_s, 0);
        doc.xMunDescarga = ini.ReadString(secao, u"xMunDescarga"_s);
        doc.chNFe = chave;
    }
    // Without this section the trip numbers keep the values the event already had.
    if (ini.SectionExists(u"infViagens"_s)) {
        det.infViagens.qtdViagens = InteiroImportacao(ini, u"infViagens"_s, u"qtdViagens"_s, 0);
        det.infViagens.nroViagem = InteiroImportacao(ini, u"infViagens"_s, u"nroViagem"_s, 0);
    }
}

// Fills a payment the caller has just added to the list; n is the payment's number and also
// selects its nested sections.
void LerPagamentoIni(const IniFile &ini, int n, TinfPagCollectionItem &pag)
{
    const QString secao = SecaoImportacao(u"infPag"_s, n, 3);
    pag.xNome = ini.ReadString(secao, u"xNome"_s);
    pag.idEstrangeiro = ini.ReadString(secao, u"idEstrangeiro"_s);
    // A payment carries one identification: CNPJCPF is read only when there is no foreign one, the
    // same precedence GerarInfPag uses when writing.
    if (pag.idEstrangeiro.isEmpty())
        pag.CNPJCPF = ini.ReadString(secao, u"CNPJCPF"_s);
    pag.vContrato = DecimalImportacao(ini.ReadString(secao, u"vContrato"_s));
    bool ok = false;
    // An unknown code falls back to ipVista. The value must be settled here because it decides
    // below whether installments are read at all.
    pag.indPag = StrToIndPag(ok, ini.ReadString(secao, u"indPag"_s, u"0"_s));
    if (!ok)
        pag.indPag = TIndPag::ipVista;
    pag.vAdiant = DecimalImportacao(ini.ReadString(secao, u"vAdiant"_s));
    pag.indAntecipaAdiant = IndicadorImportacao(ini, secao, u"indAntecipaAdiant"_s);
    pag.tpAntecip = StrToTpAntecip(ok, ini.ReadString(secao, u"tpAntecip"_s));
    if (!ok)
        pag.tpAntecip = TtpAntecip::taNenhum;

    // Nested sections join the payment number and the item number, three digits each: the first
    // component of payment 2 is in "Comp002001", its first installment in "infPrazo002001" and its
    // bank data in "infBanc002".
    const QString sufixo = QString::number(n).rightJustified(3, u'0');
    for (int m = 1;; ++m) {
        const QString comp = u"Comp"_s + sufixo + QString::number(m).rightJustified(3, u'0');
        const QString valor = ini.ReadString(comp, u"vComp"_s, u"FIM"_s);
        // Only the missing key ends this list; a vComp that cannot be read still adds a component,
        // with value 0.
        if (valor == u"FIM"_s)
            break;
        TCompCollectionItem &c = pag.Comp.New();
        c.tpComp = StrToTpComp(ok, ini.ReadString(comp, u"tpComp"_s, u"01"_s));
        if (!ok)
            c.tpComp = TComp::tcValePedagio;
        c.vComp = DecimalImportacao(valor);
        c.xComp = ini.ReadString(comp, u"xComp"_s);
    }
    // Installments belong to payments of type ipPrazo only; for the others their sections are
    // ignored.
    if (pag.indPag == TIndPag::ipPrazo)
        for (int m = 1;; ++m) {
            const QString prazo = u"infPrazo"_s + sufixo + QString::number(m).rightJustified(3, u'0');
            const QString valor = ini.ReadString(prazo, u"vParcela"_s, u"FIM"_s);
            if (valor == u"FIM"_s)
                break;
            TInfPrazoCollectionItem &p = pag.infPrazo.New();
            p.nParcela = InteiroImportacao(ini, prazo, u"nParcela"_s, 1);
            p.dVenc = IniMDFe::LerData(ini.ReadString(prazo, u"dVenc"_s, u"0"_s));
            p.vParcela = DecimalImportacao(valor);
        }
    const QString banco = u"infBanc"_s + sufixo;
    // The first filled choice wins, in the order PIX, CNPJIPEF, then bank and agency, and the
    // later ones are not read. GerarInfPag chooses in the same order.
    if (ini.SectionExists(banco)) {
        pag.infBanc.PIX = ini.ReadString(banco, u"PIX"_s);
        if (pag.infBanc.PIX.isEmpty()) {
            pag.infBanc.CNPJIPEF = ini.ReadString(banco, u"CNPJIPEF"_s);
            if (pag.infBanc.CNPJIPEF.isEmpty()) {
                pag.infBanc.codBanco = ini.ReadString(banco, u"codBanco"_s);
                pag.infBanc.codAgencia = ini.ReadString(banco, u"codAgencia"_s);
            }
        }
    }
}

void LerPagamentosIni(const IniFile &ini, TDetEvento &det)
{
    // With no first payment section the existing payment list is left alone, not cleared.
    if (!ini.SectionExists(u"infPag001"_s))
        return;
    det.infPag.Clear();
    for (int n = 1;; ++n) {
        const QString secao = SecaoImportacao(u"infPag"_s, n, 3);
        // The foreign identification serves as the default for CNPJCPF, so the list ends only when
        // both keys are missing. A section with just idEstrangeiro yields that text instead of
        // "FIM" and is read.
        const QString estrangeiro = ini.ReadString(secao, u"idEstrangeiro"_s, u"FIM"_s);
        if (ini.ReadString(secao, u"CNPJCPF"_s, estrangeiro) == u"FIM"_s)
            break;
        LerPagamentoIni(ini, n, det.infPag.New());
    }
}

// Uses the same test that ends the event loop in LerFromIni, so both agree on which events exist.
bool EventoExisteIni(const IniFile &ini, int n)
{
    const QString chave = ini.ReadString(SecaoImportacao(u"EVENTO"_s, n, 3), u"chMDFe"_s, u"FIM"_s);
    return chave != u"FIM"_s && !chave.isEmpty();
}

// The detail sections carry no event number: they can only belong to a text of one event.
void ExigeDetalhesDeUmEventoIni(const IniFile &ini)
{
    // Events are numbered without gaps, so finding the first and the second is enough to know
    // there are several.
    if (!EventoExisteIni(ini, 1) || !EventoExisteIni(ini, 2))
        return;
    // Checking the first section of each list is enough because the readers start at 1. Without
    // this refusal every event would receive the same documents, trips and payments, since
    // LerFromIni runs those readers once per event.
    for (const QString &secao : {u"infDoc0001"_s, u"infViagens"_s, u"infPag001"_s})
        if (ini.SectionExists(secao))
            throw Exception(
                u"O texto INI tem mais de um evento e a seção [%1], que não indica a qual evento "
                u"pertence. Informe os documentos, viagens e pagamentos em um texto INI por evento."_s.arg(secao));
}

} // namespace

bool TEventoMDFe::LerXML(const QString &CaminhoArquivo)
{
    QFile arquivo(CaminhoArquivo);
    if (!arquivo.exists())
        throw Exception(u"Arquivo: %1 não encontrado."_s.arg(CaminhoArquivo));
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Exception(u"Não foi possível ler o arquivo %1: %2"_s.arg(CaminhoArquivo, arquivo.errorString()));
    QString texto = DecodificaTextoArquivo(arquivo.readAll());
    // Line ends become CRLF and one final line end is dropped: "a\nb\n" is handed on as "a\r\nb".
    // That is also the text kept in the event's XML field.
    texto.replace(u"\r\n"_s, u"\n"_s);
    QStringList linhas = texto.split(u'\n');
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return LerXMLFromString(linhas.join(u"\r\n"_s));
}

// Appends one event to the list and leaves the earlier ones in place. The entry is added even when
// the text does not read, holding whatever the reader got; the result tells the two cases apart.
bool TEventoMDFe::LerXMLFromString(const QString &AXML)
{
    TRetEventoMDFe leitor;
    leitor.XmlRetorno = AXML;
    const bool lido = leitor.LerXml();
    TInfEventoCollectionItem &item = Evento().New();
    item.XML = AXML;
    CopiarInfEvento(leitor.InfEvento, item.InfEvento);
    // Installments are kept only for payments of type ipPrazo, the only ones for which GerarInfPag
    // writes them.
    for (TinfPagCollectionItem &pag : item.InfEvento.detEvento.infPag)
        if (pag.indPag != TIndPag::ipPrazo)
            pag.infPrazo.Clear();
    // The signature travels with the event because GerarXml writes it again whenever its URI is
    // filled.
    item.signature.URI = leitor.signature.URI;
    item.signature.DigestValue = leitor.signature.DigestValue;
    item.signature.SignatureValue = leitor.signature.SignatureValue;
    item.signature.X509Certificate = leitor.signature.X509Certificate;
    // Only the first returned result is taken, as each event holds a single RetInfEvento.
    if (leitor.retEvento.Count() > 0)
        CopiaRetornoImportacao(leitor.retEvento.GetItem(0).RetInfEvento, item.RetInfEvento);
    return lido;
}

// Replaces the whole list, unlike the XML reading, which appends. A text without a first event
// leaves the list empty and still returns true.
bool TEventoMDFe::LerFromIni(const QString &AIniString)
{
    const IniFile ini = IniFile::FromText(TextoIniOuArquivoMDFe(AIniString));
    // Must run before the list is cleared, so that a refused text leaves the current events
    // untouched.
    ExigeDetalhesDeUmEventoIni(ini);
    Evento().Clear();
    // The batch number is in the section "EVENTO" without a number, while the events are in
    // "EVENTO001" and up. An unreadable number gives 0.
    idLote = ini.ReadString(u"EVENTO"_s, u"idLote"_s, u"0"_s).trimmed().toLongLong();
    for (int n = 1;; ++n) {
        const QString secao = SecaoImportacao(u"EVENTO"_s, n, 3);
        const QString chave = ini.ReadString(secao, u"chMDFe"_s, u"FIM"_s);
        if (chave == u"FIM"_s || chave.isEmpty())
            break;
        TInfEvento &e = Evento().New().InfEvento;
        e.chMDFe = chave;
        e.SetcOrgao(InteiroImportacao(ini, secao, u"cOrgao"_s, 0));
        e.CNPJCPF = ini.ReadString(secao, u"CNPJCPF"_s);
        e.dhEvento = IniMDFe::LerData(ini.ReadString(secao, u"dhEvento"_s));
        bool ok = false;
        e.tpEvento = StrToTipoEventoMDFe(ok, ini.ReadString(secao, u"tpEvento"_s));
        // A missing or unreadable sequence counts as the first occurrence of the event.
        e.nSeqEvento = InteiroImportacao(ini, secao, u"nSeqEvento"_s, 1);
        TDetEvento &det = e.detEvento;
        det.xJust = ini.ReadString(secao, u"xJust"_s);
        det.nProt = ini.ReadString(secao, u"nProt"_s);
        det.dtEnc = IniMDFe::LerData(ini.ReadString(secao, u"dtEnc"_s));
        det.cUF = InteiroImportacao(ini, secao, u"cUF"_s, 0);
        det.cMun = InteiroImportacao(ini, secao, u"cMun"_s, 0);
        det.xNome = ini.ReadString(secao, u"xNome"_s);
        det.CPF = ini.ReadString(secao, u"CPF"_s);
        det.indEncPorTerceiro = IndicadorImportacao(ini, secao, u"indEncPorTerceiro"_s);
        det.cMunCarrega = InteiroImportacao(ini, secao, u"cMunCarrega"_s, 0);
        det.xMunCarrega = ini.ReadString(secao, u"xMunCarrega"_s);
        // These sections carry no event number; the check at the start guarantees that they serve
        // a single event.
        LerDocumentosIni(ini, det);
        LerPagamentosIni(ini, det);
    }
    return true;
}
