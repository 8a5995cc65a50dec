/*
 * Writes the closing groups of the manifest: insurance, predominant product, totals, authorised
 * readers, additional information, technical contact and the authorisation protocol. GerarSeg and
 * GerarAutXML append to the node they receive, while the others return a detached group that the
 * caller has to append, two of them an empty pointer when there is nothing to write. Values come
 * from m_mdfe, and the hash in the technical contact also depends on m_chave, which must be set
 * beforehand. The protocol is built straight from nodes, without the field checks the other groups
 * go through.
 */
#include "documento/ROZaZEDo.XmlWriter.h"

#include "REZaVOvUtil.h"
#include "documento/ROZaZEDo.XmlWriter.Textos.h"
#include "util/FiltroTexto.h"

using namespace Qt::StringLiterals;
using namespace TextosXmlWriter;

namespace {

// Nothing left once blanks and control characters are cut from both ends.
bool EmBranco(const QString &texto)
{
    // Everything up to 0x20 counts as blank. A no-break space is above that and counts as content,
    // while an empty text is blank.
    for (const QChar c : texto)
        if (c.unicode() > 0x20)
            return false;
    return true;
}

// The insurer's CNPJ as the document carries it: a CPF or nothing leave it empty.
bool TemCNPJSeguradora(const QString &cnpj)
{
    // Punctuation is removed before counting. A formatted CPF shrinks to 11 characters and answers
    // false, a CNPJ to 14 and answers true. Letters are kept, so a CNPJ containing them is counted
    // in full.
    return SomenteLetrasENumeros(cnpj).size() > 11;
}

// One usable value is enough for a place: a postcode of at least 1, or either coordinate that is
// not zero at six decimals. A place with latitude 0 and longitude -50 is therefore not empty.
bool LocalVazio(const TinfLocal &local)
{
    return local.CEP < 1 && EscritoComoZero(local.latitude, 6) && EscritoComoZero(local.longitude, 6);
}
} // namespace

// Writes one group per insurance entry, with the responsible party first and the insurer second.
// The policy number and the endorsements follow even when the insurer is left out.
void TMDFeXmlWriter::GerarSeg(TZORoXmlNode &infMDFe)
{
    const TTpEmitenteMDFe tpEmit = m_mdfe.Ide.tpEmit;
    for (const auto &item : m_mdfe.seg) {
        const No seg = Grupo(infMDFe, u"seg"_s);
        seg->AppendChild(GerarInfResp(item));
        // An own-cargo issuer writes the insurer only with its name and CNPJ, so that what
        // is written reads back the same.
        if (tpEmit != TTpEmitenteMDFe::teTranspCargaPropria || (!item.xSeg.isEmpty() && TemCNPJSeguradora(item.CNPJ)))
            seg->AppendChild(GerarInfSeg(item));
        else if (!item.xSeg.isEmpty() && !SomenteLetrasENumeros(item.CNPJ).isEmpty())
            wAlerta(u"#131"_s, u"CNPJ"_s, u"CNPJ da Seguradora"_s, u"CPF não permitido, informe o CNPJ"_s);
        Campo(*seg, tcStr, u"#126"_s, u"nApol"_s, 1, 20, 0, item.nApol, u"Número da Apólice"_s);
        for (const auto &averbacao : item.aver)
            Campo(*seg, tcStr, u"#127"_s, u"nAver"_s, 1, 40, 0, averbacao.nAver, u"Número da Averbação"_s);
        // Counted per insurance entry, so each may hold up to 990 endorsements.
        LimiteOcorrencias(item.aver.Count(), 990, u"#"_s, u"nAver"_s);
    }
    LimiteOcorrencias(m_mdfe.seg.Count(), 990, u"#118"_s, u"seg"_s);
}

TMDFeXmlWriter::No TMDFeXmlWriter::GerarInfResp(const TSegCollectionItem &seguro)
{
    auto no = CreateElement(u"infResp"_s);
    Campo(*no, tcStr, u"#120"_s, u"respSeg"_s, 1, 1, 1, RspSegMDFeToStr(seguro.respSeg), u"Responsável pelo Seguro"_s);
    // The party's document is written only when the service taker is responsible. For other values
    // a filled CNPJCPF stays out of the XML.
    if (seguro.respSeg == TRspSegMDFe::rsTomadorServico)
        CNPJCPF(*no, u"#121"_s, u"#122"_s, seguro.CNPJCPF, false);
    return no;
}

TMDFeXmlWriter::No TMDFeXmlWriter::GerarInfSeg(const TSegCollectionItem &seguro)
{
    auto no = CreateElement(u"infSeg"_s);
    Campo(*no, tcStr, u"#130"_s, u"xSeg"_s, 1, 30, 1, seguro.xSeg, u"Nome da Seguradora"_s);
    // The insurer is identified by CNPJ only: a CPF leaves the tag empty, with the alert. An
    // empty CNPJ, which the schema allows, stays empty so that it reads back the same.
    auto documento = SomenteLetrasENumeros(seguro.CNPJ).isEmpty()
        ? GerarCampo(tcStr, u"#131"_s, u"CNPJ"_s, 14, 14, 1, QString(), u"CNPJ da Seguradora"_s)
        : GerarCNPJCPF(u"#131"_s, u"#132"_s, seguro.CNPJ, true);
    // GerarCNPJCPF picks the tag from the document it is given, so the name of the result reveals
    // a CPF. That element is thrown away and an empty CNPJ takes its place, which keeps the digits
    // of a CPF from appearing under the CNPJ tag.
    if (documento && documento->Name() == u"CPF"_s) {
        wAlerta(u"#131"_s, u"CNPJ"_s, u"CNPJ da Seguradora"_s, u"CPF não permitido, informe o CNPJ"_s);
        documento = CreateElement(u"CNPJ"_s);
    }
    no->AppendChild(std::move(documento));
    return no;
}

TMDFeXmlWriter::No TMDFeXmlWriter::GerarProdPred()
{
    const TprodPred &produto = m_mdfe.prodPred;
    auto no = CreateElement(u"prodPred"_s);
    TZORoXmlNode &e = *no;
    Campo(e, tcStr, u"#136"_s, u"tpCarga"_s, 2, 2, 1, CargaToStr(produto.tpCarga), u"Tipo de Carga"_s);
    Campo(e, tcStr, u"#137"_s, u"xProd"_s, 1, 120, 1, produto.xProd, u"Descrição do Produto ou Serviço"_s);
    Campo(e, tcStr, u"#138"_s, u"cEAN"_s, 0, 14, 0, produto.cEAN, u"Código de Barra do Item"_s);
    Campo(e, tcStr, u"#139"_s, u"NCM"_s, 2, 8, 0, produto.NCM, u"Código NCM"_s);
    // Both places are examined before anything is written. With both filled the group is written,
    // with one the alert names the other, and with none the group is left out silently.
    const bool carrega = !LocalVazio(produto.infLocalCarrega);
    const bool descarrega = !LocalVazio(produto.infLocalDescarrega);
    if (carrega && descarrega) {
        e.AppendChild(GerarInfLotacao());
    } else if (carrega || descarrega) {
        // The layout needs both places; a lone one cannot be written.
        const QString tag = carrega ? u"infLocalDescarrega"_s : u"infLocalCarrega"_s;
        wAlerta(u"#140"_s, tag, u"Informações da carga lotação"_s, kNenhumValor);
    }
    return no;
}

// Expects both places to be filled, which GerarProdPred checks before calling. The loading place
// goes before the unloading place.
TMDFeXmlWriter::No TMDFeXmlWriter::GerarInfLotacao()
{
    auto no = CreateElement(u"infLotacao"_s);
    no->AppendChild(GerarInfLocal(u"infLocalCarrega"_s, m_mdfe.prodPred.infLocalCarrega));
    no->AppendChild(GerarInfLocal(u"infLocalDescarrega"_s, m_mdfe.prodPred.infLocalDescarrega));
    return no;
}

// The postcode wins: when there is one, the coordinates are not written even if filled. An empty
// place would give a tag without children.
TMDFeXmlWriter::No TMDFeXmlWriter::GerarInfLocal(const QString &tag, const TinfLocal &local)
{
    auto no = CreateElement(tag);
    if (local.CEP >= 1) {
        Campo(*no, tcInt, u"#141"_s, u"CEP"_s, 8, 8, 1, local.CEP, u"CEP"_s);
    } else if (!LocalVazio(local)) {
        // Both coordinates are required once this branch is taken, so a zero in one of them is
        // written next to the other. The sizes fit the widest values, -90.000000 with 10
        // characters and -180.000000 with 11.
        Campo(*no, tcDe6, u"#142"_s, u"latitude"_s, 1, 10, 1, local.latitude, u"Latitude"_s);
        Campo(*no, tcDe6, u"#143"_s, u"longitude"_s, 1, 11, 1, local.longitude, u"Longitude"_s);
    }
    return no;
}

TMDFeXmlWriter::No TMDFeXmlWriter::GerarTot()
{
    const Ttot &tot = m_mdfe.tot;
    auto no = CreateElement(u"tot"_s);
    TZORoXmlNode &e = *no;
    Campo(e, tcInt, u"#069"_s, u"qCTe"_s, 1, 4, 0, tot.qCTe, u"Quantidade total de CTe relacionados no Manifesto"_s);
    // The paper documents' counts do not exist in 3.00.
    auto qCT = GerarCampo(tcInt, u"#070"_s, u"qCT"_s, 1, 4, 0, tot.qCT,
                          u"Quantidade total de CT relacionados no Manifesto"_s);
    if (!ForaDoLeiaute300(qCT != nullptr, u"#070"_s, u"qCT"_s))
        e.AppendChild(std::move(qCT));
    Campo(e, tcInt, u"#071"_s, u"qNFe"_s, 1, 4, 0, tot.qNFe, u"Quantidade total de NFe relacionados no Manifesto"_s);
    auto qNF = GerarCampo(tcInt, u"#072"_s, u"qNF"_s, 1, 4, 0, tot.qNF,
                          u"Quantidade total de NF relacionados no Manifesto"_s);
    if (!ForaDoLeiaute300(qNF != nullptr, u"#072"_s, u"qNF"_s))
        e.AppendChild(std::move(qNF));
    Campo(e, tcInt, u"#073"_s, u"qMDFe"_s, 1, 4, 0, tot.qMDFe, u"Quantidade total de MDF-e relacionados no Manifesto"_s);
    // Value, unit and weight are required, unlike the counts above, so a zero value is written as
    // 0.00.
    Campo(e, tcDe2, u"#074"_s, u"vCarga"_s, 1, 15, 1, tot.vCarga, u"Valor do documento"_s);
    Campo(e, tcStr, u"#075"_s, u"cUnid"_s, 2, 2, 1, UnidMedToStr(tot.cUnid), u"Código da unidade de medida"_s);
    Campo(e, tcDe4, u"#076"_s, u"qCarga"_s, 1, 15, 1, tot.qCarga,
          u"Peso Bruto Total da Carga / Mercadoria Transportada"_s);
    return no;
}

// Each entry gets its own group with either a CNPJ or a CPF. Entries beyond the tenth are still
// written, and the check after the loop deals with the excess.
void TMDFeXmlWriter::GerarAutXML(TZORoXmlNode &infMDFe)
{
    for (const auto &item : m_mdfe.autXML) {
        const No aut = Grupo(infMDFe, u"autXML"_s);
        CNPJCPF(*aut, u"#305"_s, u"#306"_s, item.CNPJCPF);
    }
    LimiteOcorrencias(m_mdfe.autXML.Count(), 10, u"#304"_s, u"autXML"_s);
}

TMDFeXmlWriter::No TMDFeXmlWriter::GerarInfAdic()
{
    const TinfAdic &adic = m_mdfe.infAdic;
    // With both texts blank an empty pointer is returned, which avoids an infAdic without
    // children. One filled text is enough for the group, and the other is optional.
    if (EmBranco(adic.infAdFisco) && EmBranco(adic.infCpl))
        return {};
    auto no = CreateElement(u"infAdic"_s);
    Campo(*no, tcStr, u"#308"_s, u"infAdFisco"_s, 1, 2000, 0, adic.infAdFisco,
          u"Informações adicionais de interesse do Fisco"_s);
    Campo(*no, tcStr, u"#309"_s, u"infCpl"_s, 1, 5000, 0, adic.infCpl,
          u"Informações complementares de interesse do Contribuinte"_s);
    return no;
}

TMDFeXmlWriter::No TMDFeXmlWriter::GerarInfRespTec()
{
    const TinfRespTec &resp = m_mdfe.infRespTec;
    // The CNPJ decides for the whole group: without it an empty pointer is returned and a filled
    // contact, e-mail or phone is not written.
    if (resp.CNPJ.isEmpty())
        return {};
    auto no = CreateElement(u"infRespTec"_s);
    TZORoXmlNode &e = *no;
    e.AppendChild(GerarCNPJ(u"#311"_s, resp.CNPJ, 1058, true));
    Campo(e, tcStr, u"#312"_s, u"xContato"_s, 2, 60, 1, resp.xContato, u"Nome da pessoa a ser contatada"_s);
    Campo(e, tcStr, u"#313"_s, u"email"_s, 6, 60, 1, resp.email, u"Endereço de E-mail"_s);
    // Reduced to digits first, so parentheses, blanks and hyphens do not count towards the size of
    // 7 to 12.
    Campo(e, tcStr, u"#314"_s, u"fone"_s, 7, 12, 1, SomenteNumeros(resp.fone), u"Telefone"_s);
    // The id and the hash go in together or not at all. The hash is calculated from the token and
    // the access key in m_chave, so this has to run after the key is known; the token itself is
    // not written.
    if (IdCSRT != 0 && !CSRT.isEmpty()) {
        Campo(e, tcInt, u"#315"_s, u"idCSRT"_s, 3, 3, 1, IdCSRT,
              u"Identificador do código de segurança do responsável técnico"_s);
        Campo(e, tcStr, u"#316"_s, u"hashCSRT"_s, 28, 28, 1, CalcularHashCSRT(CSRT, m_chave),
              u"Hash do token do código de segurança do responsável técnico"_s);
    }
    return no;
}

TMDFeXmlWriter::No TMDFeXmlWriter::GerarProtMDFe()
{
    const TProcDFe &proc = m_mdfe.procMDFe;
    auto no = CreateElement(u"protMDFe"_s);
    // Fixed to two decimals, so a version of 3 is written as "3.00".
    no->SetAttribute(u"versao"_s, QString::number(m_mdfe.infMDFe.versao, 'f', 2));
    TZORoXmlNode *infProt = no->AddChild(u"infProt"_s);
    // Adds each tag directly, with the Latin-1 filter as the only treatment: no size check, no
    // alert and no field record. The schema check later finds these elements without a record and
    // falls back on the description in the rule. Tags appear in the order of the calls below.
    const auto filho = [infProt](const QString &tag, const QString &conteudo) {
        infProt->AddChild(tag)->SetContent(FiltrarLatin1(conteudo));
    };
    filho(u"tpAmb"_s, TipoAmbienteToStr(proc.tpAmb));
    filho(u"verAplic"_s, proc.verAplic);
    filho(u"chMDFe"_s, proc.chDFe);
    // The time is written together with the offset stored beside it, so both have to come from the
    // same receipt.
    filho(u"dhRecbto"_s, DataHoraComFuso(proc.dhRecbto, proc.offsetDhRecbto));
    filho(u"nProt"_s, proc.nProt);
    filho(u"digVal"_s, proc.digVal);
    filho(u"cStat"_s, QString::number(proc.cStat));
    filho(u"xMotivo"_s, proc.xMotivo);
    return no;
}
