/*
 * Writes the part of the manifest that lists, for each unloading municipality, the fiscal
 * documents to be delivered there. GerarInfDoc opens the group, GerarInfMunDescarga walks the
 * municipalities, and the issuer type and the modal in Ide decide which document lists follow. The
 * document writers share the transport unit, cargo unit, seal and dangerous goods writers further
 * down, each of which appends to the node it is handed. Data is read from m_mdfe and nothing in it
 * is changed. Children are appended in the order of the calls, so moving a call moves its tag in
 * the XML.
 */
#include "documento/ROZaZEDo.XmlWriter.h"

#include "REZaVOvUtil.h"
#include "documento/ROZaZEDo.XmlWriter.Textos.h"

using namespace Qt::StringLiterals;
using namespace TextosXmlWriter;

namespace {
// Descriptions used by more than one writer below, kept once so that alerts about the same kind of
// field read alike.
const QString kSegCodBarra = u"Segundo código de barras"_s;
const QString kReentrega = u"Indicador de reentrega"_s;
const QString kSerie = u"Série do Documento Fiscal"_s;
const QString kDEmi = u"Data de emissão"_s;
const QString kValorDocumento = u"Valor do documento"_s;
const QString kQtdRat = u"Quantidade Rateada"_s;
} // namespace

void TMDFeXmlWriter::GerarInfDoc(TZORoXmlNode &infMDFe)
{
    GerarInfMunDescarga(*Grupo(infMDFe, u"infDoc"_s));
}

// Opens one group per municipality and fills it with the documents unloaded there. A carrier
// (teTransportadora) lists CT-e and CT, any other issuer type lists NF-e and NF, so filled lists
// of the other kind are passed over without an alert from here.
void TMDFeXmlWriter::GerarInfMunDescarga(TZORoXmlNode &infDoc)
{
    const TIde &ide = m_mdfe.Ide;
    const auto &lista = m_mdfe.infDoc.infMunDescarga;
    for (const auto &item : lista) {
        const No municipio = Grupo(infDoc, u"infMunDescarga"_s);
        Campo(*municipio, tcInt, u"#046"_s, u"cMunDescarga"_s, 7, 7, 1, item.cMunDescarga,
              u"Código IBGE do município"_s);
        Campo(*municipio, tcStr, u"#046"_s, u"xMunDescarga"_s, 2, 60, 1, item.xMunDescarga, u"Nome do município"_s);
        // The code has already been written at this point. A code that fails the check stays in
        // the document and only raises an alert, which wAlerta also ties to the field last
        // recorded under this tag.
        if (!ConferirCodigoMunicipio(item.cMunDescarga))
            wAlerta(u"#045"_s, u"cMunDescarga"_s, u"Código IBGE do município"_s, kConteudoInvalido);
        // With later loading indicated, the municipality goes out without its CT-e, CT, NF-e or NF
        // groups.
        if (ide.indCarregaPosterior == tiNao) {
            if (ide.tpEmit == TTpEmitenteMDFe::teTransportadora) {
                GerarInfCTe(*municipio, item);
                GerarInfCT(*municipio, item);
            } else {
                GerarInfNFe(*municipio, item);
                GerarInfNF(*municipio, item);
            }
        }
        // Outside the test above on purpose of the data: a waterway manifest lists the manifests
        // it transports whatever the issuer type and the later loading indicator are.
        if (ide.modal == TModalMDFe::moAquaviario)
            GerarInfMDFeTransp(*municipio, item);
    }
    // Limits in these writers are checked after the loop. Items above the limit are therefore
    // still written, and the check gets the size of the whole list.
    LimiteOcorrencias(lista.Count(), 1000, u"#045"_s, u"infMunDescarga"_s);
}

// Writes the 44 characters that ExtrairChaveAcesso takes from the given key, while the validation
// looks at the key as it was given. An empty extraction skips the validation, so a missing key
// does not also get the invalid content alert. The field has to come before the alert, because
// wAlerta marks the field last recorded under the tag.
void TMDFeXmlWriter::CampoChave(TZORoXmlNode &pai, const QString &tag, const QString &chave,
                                const QString &descricao)
{
    const QString extraida = ExtrairChaveAcesso(chave);
    Campo(pai, tcStr, u"#049"_s, tag, 44, 44, 1, extraida, descricao);
    if (!extraida.isEmpty() && !ValidarChaveDFe(chave))
        wAlerta(u"#049"_s, tag, descricao, kConteudoInvalido);
}

// Fields for every layout come first: key, second bar code and transport units. The redelivery
// indicator sits between them and is written in 3.00 only, as are the dangerous goods, partial
// delivery and partial service groups at the end.
void TMDFeXmlWriter::GerarInfCTe(TZORoXmlNode &pai, const TinfMunDescargaCollectionItem &municipio)
{
    for (const auto &item : municipio.infCTe) {
        const No cte = Grupo(pai, u"infCTe"_s);
        CampoChave(*cte, u"chCTe"_s, item.chCTe, u"Chave de acesso do CT-e referenciado"_s);
        Campo(*cte, tcStr, u"#050"_s, u"SegCodBarra"_s, 36, 36, 0, item.SegCodBarra, kSegCodBarra);
        if (Versao300())
            Campo(*cte, tcStr, u"#050"_s, u"indReentrega"_s, 1, 1, 0, item.indReentrega, kReentrega);
        GerarInfUnidTransp(*cte, item.infUnidTransp);
        // Skips only the rest of this CT-e. The loop goes on with the next one and the limit check
        // after it still runs.
        if (!Versao300())
            continue;
        GerarPeri(*cte, item.peri);
        const TinfEntregaParcial &entrega = item.infEntregaParcial;
        // Partial delivery belongs to the air modal and is judged by what four decimals would
        // show. Quantities of 0.00004 and 0 both print as 0.0000 and leave the group out, whereas
        // 0.00006 prints as 0.0001 and is enough to write both quantities.
        if (m_mdfe.Ide.modal == TModalMDFe::moAereo
            && !(EscritoComoZero(entrega.qtdTotal, 4) && EscritoComoZero(entrega.qtdParcial, 4)))
            cte->AppendChild(GerarInfEntregaParcial(entrega));
        GerarPrestacaoParcial(*cte, item);
    }
    LimiteOcorrencias(municipio.infCTe.Count(), 20000, u"#048"_s, u"infCTe"_s);
}

void TMDFeXmlWriter::GerarPrestacaoParcial(TZORoXmlNode &infCTe, const TinfCTeCollectionItem &cte)
{
    // The indicator and its NF-e list only exist together: half of the pair is left out.
    const bool indicador = cte.indPrestacaoParcial == tieSim;
    const auto &lista = cte.infNFePrestParcial;
    // The alert names the half that is missing: the list here, the indicator in the next test.
    // With both missing nothing is written and no alert is raised.
    if (indicador && lista.IsEmpty()) {
        wAlerta(u"#060"_s, u"infNFePrestParcial"_s, u"Chave do DFe"_s, kNenhumValor);
        return;
    }
    if (!indicador && !lista.IsEmpty()) {
        wAlerta(u"#"_s, u"indPrestacaoParcial"_s, u"Indicador de Prestação Parcial"_s, kNenhumValor);
        return;
    }
    if (!indicador)
        return;
    // The list is known to have items and the indicator to be set from here on, so the constant 1
    // is the only value this tag can take.
    Campo(infCTe, tcStr, u"#"_s, u"indPrestacaoParcial"_s, 1, 1, 0, u"1"_s);
    for (const auto &item : lista) {
        const No nfe = Grupo(infCTe, u"infNFePrestParcial"_s);
        Campo(*nfe, tcStr, u"#060"_s, u"chNFe"_s, 44, 44, 1, item.chNFe, u"Chave do DFe"_s);
    }
    LimiteOcorrencias(lista.Count(), 990, u"#059"_s, u"infNFePrestParcial"_s);
}

// Builds the group detached from the tree. The caller owns the returned node and has to append it,
// and has already decided that the quantities are worth writing.
TMDFeXmlWriter::No TMDFeXmlWriter::GerarInfEntregaParcial(const TinfEntregaParcial &entrega)
{
    auto no = CreateElement(u"infEntregaParcial"_s);
    Campo(*no, tcDe4, u"#97"_s, u"qtdTotal"_s, 1, 15, 1, entrega.qtdTotal, u"Quantidade Total"_s);
    Campo(*no, tcDe4, u"#98"_s, u"qtdParcial"_s, 1, 15, 1, entrega.qtdParcial, u"Quantidade Parcial"_s);
    return no;
}

void TMDFeXmlWriter::GerarInfCT(TZORoXmlNode &pai, const TinfMunDescargaCollectionItem &municipio)
{
    // Asked before any group is opened, with whether the list has items. A true answer leaves the
    // whole list out, including its limit check.
    if (ForaDoLeiaute300(!municipio.infCT.IsEmpty(), u"#048"_s, u"infCT"_s))
        return;
    for (const auto &item : municipio.infCT) {
        const No ct = Grupo(pai, u"infCT"_s);
        Campo(*ct, tcStr, u"#052"_s, u"nCT"_s, 1, 20, 1, item.nCT, u"Número do CT"_s);
        Campo(*ct, tcInt, u"#053"_s, u"serie"_s, 1, 3, 1, item.serie, kSerie);
        Campo(*ct, tcInt, u"#054"_s, u"subser"_s, 1, 2, 1, item.subser, u"Subsérie do CT"_s);
        Campo(*ct, tcDat, u"#055"_s, u"dEmi"_s, 10, 10, 1, QVariant::fromValue(item.dEmi), kDEmi);
        Campo(*ct, tcDe2, u"#056"_s, u"vCarga"_s, 1, 15, 1, item.vCarga, kValorDocumento);
        GerarInfUnidTransp(*ct, item.infUnidTransp);
    }
    LimiteOcorrencias(municipio.infCT.Count(), 10000, u"#048"_s, u"infCT"_s);
}

// Runs parallel to the CT-e writer, without the partial delivery and partial service groups. The
// transport units go between the redelivery indicator and the dangerous goods, which are both
// limited to 3.00.
void TMDFeXmlWriter::GerarInfNFe(TZORoXmlNode &pai, const TinfMunDescargaCollectionItem &municipio)
{
    for (const auto &item : municipio.infNFe) {
        const No nfe = Grupo(pai, u"infNFe"_s);
        CampoChave(*nfe, u"chNFe"_s, item.chNFe, u"Chave de acesso das NF-e referenciadas"_s);
        Campo(*nfe, tcStr, u"#050"_s, u"SegCodBarra"_s, 36, 36, 0, item.SegCodBarra, kSegCodBarra);
        if (Versao300())
            Campo(*nfe, tcStr, u"#050"_s, u"indReentrega"_s, 1, 1, 0, item.indReentrega, kReentrega);
        GerarInfUnidTransp(*nfe, item.infUnidTransp);
        if (Versao300())
            GerarPeri(*nfe, item.peri);
    }
    LimiteOcorrencias(municipio.infNFe.Count(), 20000, u"#048"_s, u"infNFe"_s);
}

void TMDFeXmlWriter::GerarInfNF(TZORoXmlNode &pai, const TinfMunDescargaCollectionItem &municipio)
{
    if (ForaDoLeiaute300(!municipio.infNF.IsEmpty(), u"#048"_s, u"infNF"_s))
        return;
    for (const auto &item : municipio.infNF) {
        const No nf = Grupo(pai, u"infNF"_s);
        Campo(*nf, tcStr, u"#061"_s, u"CNPJ"_s, 14, 14, 1, item.CNPJ, u"CNPJ(MF)"_s);
        Campo(*nf, tcStr, u"#062"_s, u"UF"_s, 2, 2, 1, item.UF, u"Sigla da UF"_s);
        // Converted to text first, so the size range of 1 to 20 counts digits and a number 0 goes
        // in as the text "0" instead of as an empty value.
        Campo(*nf, tcStr, u"#063"_s, u"nNF"_s, 1, 20, 1, QString::number(item.nNF), u"Numero do Documento Fiscal"_s);
        Campo(*nf, tcInt, u"#064"_s, u"serie"_s, 1, 3, 1, item.serie, kSerie);
        Campo(*nf, tcDat, u"#065"_s, u"dEmi"_s, 10, 10, 1, QVariant::fromValue(item.dEmi), kDEmi);
        Campo(*nf, tcDe2, u"#066"_s, u"vNF"_s, 1, 15, 1, item.vNF, kValorDocumento);
        Campo(*nf, tcInt, u"#067"_s, u"PIN"_s, 2, 9, 0, item.PIN, u"PIN SUFRAMA"_s);
        GerarInfUnidTransp(*nf, item.infUnidTransp);
    }
    LimiteOcorrencias(municipio.infNF.Count(), 10000, u"#048"_s, u"infNF"_s);
}

// Called for the waterway modal only. The referenced key is that of another manifest, so it goes
// through CampoChave like the keys of the CT-e and NF-e.
void TMDFeXmlWriter::GerarInfMDFeTransp(TZORoXmlNode &pai, const TinfMunDescargaCollectionItem &municipio)
{
    for (const auto &item : municipio.infMDFeTransp) {
        const No mdfe = Grupo(pai, u"infMDFeTransp"_s);
        CampoChave(*mdfe, u"chMDFe"_s, item.chMDFe, u"Chave de acesso do MDF-e transportado"_s);
        if (Versao300())
            Campo(*mdfe, tcStr, u"#050"_s, u"indReentrega"_s, 1, 1, 0, item.indReentrega, kReentrega);
        GerarInfUnidTransp(*mdfe, item.infUnidTransp);
        if (Versao300())
            GerarPeri(*mdfe, item.peri);
    }
    LimiteOcorrencias(municipio.infMDFeTransp.Count(), 20000, u"#048"_s, u"infMDFeTransp"_s);
}

// Serves the five document writers above, which is why it takes the parent node and the list
// instead of the item. An empty list adds nothing. The limit of 990 applies to one document's
// units, not to the whole manifest.
void TMDFeXmlWriter::GerarInfUnidTransp(TZORoXmlNode &documento, const TinfUnidTranspCTeCollection &unidades)
{
    for (const auto &item : unidades) {
        const No unidade = Grupo(documento, u"infUnidTransp"_s);
        Campo(*unidade, tcStr, u"#052"_s, u"tpUnidTransp"_s, 1, 1, 1, UnidTranspToStr(item.tpUnidTransp),
              u"Tipo de Unidade de Transporte"_s);
        Campo(*unidade, tcStr, u"#053"_s, u"idUnidTransp"_s, 1, 20, 1, item.idUnidTransp,
              u"Identificação da Unidade de Transporte"_s);
        GerarLacres(*unidade, item.lacUnidTransp, u"lacUnidTransp"_s, u"#055"_s, u"#054"_s);
        GerarInfUnidCarga(*unidade, item.infUnidCarga);
        // The prorated quantity is optional here, but required in the cargo unit below. A value
        // that rounds to zero, such as 0.004, is thus left out of the transport unit and written
        // as 0.00 in the cargo unit.
        Campo(*unidade, tcDe2, u"#062"_s, u"qtdRat"_s, 1, 5, 0, item.qtdRat, kQtdRat);
    }
    LimiteOcorrencias(unidades.Count(), 990, u"#89"_s, u"infUnidTransp"_s);
}

// Nested one level under a transport unit, so its limit counts the cargo units of that transport
// unit alone.
void TMDFeXmlWriter::GerarInfUnidCarga(TZORoXmlNode &unidTransp, const TinfUnidCargaCollection &unidades)
{
    for (const auto &item : unidades) {
        const No unidade = Grupo(unidTransp, u"infUnidCarga"_s);
        Campo(*unidade, tcStr, u"#057"_s, u"tpUnidCarga"_s, 1, 1, 1, UnidCargaToStr(item.tpUnidCarga),
              u"Tipo de Unidade de Carga"_s);
        Campo(*unidade, tcStr, u"#058"_s, u"idUnidCarga"_s, 1, 20, 1, item.idUnidCarga,
              u"Identificação da Unidade de Carga"_s);
        GerarLacres(*unidade, item.lacUnidCarga, u"lacUnidCarga"_s, u"#060"_s, u"#059"_s);
        Campo(*unidade, tcDe2, u"#061"_s, u"qtdRat"_s, 1, 5, 1, item.qtdRat, kQtdRat);
    }
    LimiteOcorrencias(unidades.Count(), 990, u"#056"_s, u"infUnidCarga"_s);
}

// Shared by transport and cargo units, which differ in the tag and in the two ids: idLacre goes
// with each seal number, idLimite with the alert about too many seals.
void TMDFeXmlWriter::GerarLacres(TZORoXmlNode &pai, const TlacresCollection &lacres, const QString &tag,
                                 const QString &idLacre, const QString &idLimite)
{
    for (const auto &item : lacres) {
        const No lacre = Grupo(pai, tag);
        Campo(*lacre, tcStr, idLacre, u"nLacre"_s, 1, 20, 1, item.nLacre, u"Número dos Lacres"_s);
    }
    LimiteOcorrencias(lacres.Count(), 990, idLimite, tag);
}

// Has no version test of its own: its callers invoke it for 3.00 only, and a new caller has to do
// the same. The total quantity is handled as text, so no decimal formatting or rounding to zero
// applies to it.
void TMDFeXmlWriter::GerarPeri(TZORoXmlNode &documento, const TPeriCTeCollection &perigosos)
{
    for (const auto &item : perigosos) {
        const No peri = Grupo(documento, u"peri"_s);
        TZORoXmlNode &e = *peri;
        Campo(e, tcStr, u"#90"_s, u"nONU"_s, 1, 15, 1, item.nONU, u"Número ONU/UN"_s);
        Campo(e, tcStr, u"#91"_s, u"xNomeAE"_s, 1, 150, 0, item.xNomeAE, u"Nome apropriado para embarque do produto"_s);
        Campo(e, tcStr, u"#92"_s, u"xClaRisco"_s, 1, 40, 0, item.xClaRisco, u"Classe e Risco secundário"_s);
        Campo(e, tcStr, u"#93"_s, u"grEmb"_s, 1, 6, 0, item.grEmb, u"Grupo de Embalagem"_s);
        Campo(e, tcStr, u"#94"_s, u"qTotProd"_s, 1, 20, 1, item.qTotProd, u"Quantidade total por produto"_s);
        Campo(e, tcStr, u"#95"_s, u"qVolTipo"_s, 1, 60, 0, item.qVolTipo, u"Quantidade e tipo de volumes"_s);
    }
    LimiteOcorrencias(perigosos.Count(), 990, u"#89"_s, u"peri"_s);
}
