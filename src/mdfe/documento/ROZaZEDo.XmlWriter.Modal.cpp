/*
 * Builds the infModal group of the MDF-e, which holds the data of the one transport modal the
 * manifest names: road, air, water or rail. GerarInfModal picks the branch, and the branch methods
 * return a node that their caller attaches, while the helpers for repeated groups take the parent
 * and append to it directly. The data comes from m_mdfe, and Versao300() decides along the way
 * between layout 3.00 and the older one. The order of the calls is the order of the elements in
 * the XML, so moving a call moves its element. Data that breaks a rule leads to an alert through
 * wAlerta, and the writing goes on.
 */
#include "documento/ROZaZEDo.XmlWriter.h"

#include "REZaVOvUtil.h"
#include "documento/ROZaZEDo.XmlWriter.Textos.h"
#include "util/FiltroTexto.h"

using namespace Qt::StringLiterals;
using namespace TextosXmlWriter;

namespace {
const QString kXNome = u"Razão social ou Nome"_s;
const QString kRNTRC = u"Registro Nacional de Transportadores Rodoviários de Carga"_s;
const QString kCIOT = u"Código Identificador da Operação de Transporte"_s;
const QString kSiglaUF = u"Sigla da UF"_s;
const QString kCNPJPg = u"CNPJ do responsável pelo pagamento do Vale-Pedágio"_s;

// The two values that each item of a list writes.
template<typename Lista, typename F>
QList<std::pair<QString, QString>> Pares(const Lista &lista, F valores)
{
    QList<std::pair<QString, QString>> pares;
    // An empty list gives an empty result, for which GerarListaDePares writes no group.
    pares.reserve(lista.Count());
    // The order of the list is kept. The pairs hold their own strings, so the result does not
    // depend on the list afterwards.
    for (const auto &item : lista)
        pares.append(valores(item));
    return pares;
}
} // namespace

TMDFeXmlWriter::No TMDFeXmlWriter::GerarInfModal()
{
    auto infModal = CreateElement(u"infModal"_s);
    // The modal has a layout version of its own, derived from the document version in m_versaoDF
    // and the modal together. GerarXml must therefore have set m_versaoDF before this runs.
    infModal->SetAttribute(u"versaoModal"_s, VersaoModalMDFeToStr(m_versaoDF, m_mdfe.Ide.modal));
    // The branch follows the layout code read as a number, so "1" leads to GerarRodo. toInt gives
    // 0 for text that is no number, which falls to the default and leaves infModal with its
    // attribute only.
    switch (ModalMDFeToStr(m_mdfe.Ide.modal).toInt()) {
    case 1: infModal->AppendChild(GerarRodo()); break;
    case 2: infModal->AppendChild(GerarAereo()); break;
    case 3: infModal->AppendChild(GerarAquav()); break;
    case 4: infModal->AppendChild(GerarFerrov()); break;
    default: break;
    }
    return infModal;
}

// ---- road ----

bool TMDFeXmlWriter::TemValePed() const
{
    // Toll data can sit in two places of the model: rodo.valePed, which GerarDispRodo writes, and
    // rodo.infANTT.valePed, which GerarDisp writes. Both are asked whatever the version, so true
    // does not mean that the current layout can write what was found. GerarInfANTT asks again for
    // this reason.
    const Trodo &rodo = m_mdfe.rodo;
    return !rodo.valePed.disp.IsEmpty() || !rodo.infANTT.valePed.disp.IsEmpty()
        || rodo.infANTT.valePed.categCombVeic != TcategCombVeic::tcNenhum;
}

TMDFeXmlWriter::No TMDFeXmlWriter::GerarRodo()
{
    const Trodo &rodo = m_mdfe.rodo;
    const TinfANTT &antt = rodo.infANTT;
    auto no = CreateElement(u"rodo"_s);
    if (Versao300()) {
        // One filled part is enough to create infANTT. With all of these empty the group is left
        // out, so a road manifest without such data gets no empty element.
        if (!antt.RNTRC.isEmpty() || !antt.infCIOT.IsEmpty() || !antt.valePed.disp.IsEmpty()
            || !antt.infContratante.IsEmpty() || !antt.infPag.IsEmpty())
            no->AppendChild(GerarInfANTT());
    } else {
        // The older layout has no infANTT, so RNTRC and CIOT are direct children of rodo.
        // SomenteNumeros runs before the size is judged: 12.345.678 counts as its 8 digits, not as
        // 10 characters.
        Campo(*no, tcStr, u"#02"_s, u"RNTRC"_s, 8, 8, 0, SomenteNumeros(rodo.RNTRC), kRNTRC);
        Campo(*no, tcStr, u"#03"_s, u"CIOT"_s, 12, 12, 0, rodo.CIOT, kCIOT);
    }
    // The traction vehicle is written without a condition, while trailers appear only if their
    // list has items. That is why one method returns a node and the other takes the parent.
    no->AppendChild(GerarVeicTracao());
    GerarVeicReboque(*no);
    // Before 3.00 valePed stands here, after the vehicles. In 3.00 the same group belongs to
    // infANTT and GerarInfANTT writes it, so without the version test it would appear twice.
    if (!Versao300() && TemValePed())
        no->AppendChild(GerarValePed());
    Campo(*no, tcStr, u"#45"_s, u"codAgPorto"_s, 1, 16, 0, rodo.codAgPorto, u"Código de Agendamento no Porto"_s);
    // Only 3.00 has seals inside the road modal. GerarLacres also writes the seals of the whole
    // document, called from GerarInfMDFe with another tag and other alert ids.
    if (Versao300())
        GerarLacres(*no, rodo.lacRodo, u"lacRodo"_s, u"#58"_s, u"#57"_s);
    return no;
}

// Writes the 3.00 group in the order RNTRC, infCIOT, valePed, infContratante, infPag. The repeated
// groups are appended by their helpers straight to this node, even though it has no parent until
// GerarRodo attaches it.
TMDFeXmlWriter::No TMDFeXmlWriter::GerarInfANTT()
{
    const TinfANTT &antt = m_mdfe.rodo.infANTT;
    auto no = CreateElement(u"infANTT"_s);
    Campo(*no, tcStr, u"#02"_s, u"RNTRC"_s, 8, 8, 0, SomenteNumeros(antt.RNTRC), kRNTRC);
    GerarInfCIOT(*no);
    if (TemValePed()) {
        // 3.00 takes no valePed without disp: vouchers kept only in the 1.00 place, or a
        // category alone, cannot be written.
        if (!antt.valePed.disp.IsEmpty())
            no->AppendChild(GerarValePed());
        else
            wAlerta(u"#24"_s, u"disp"_s, u"Informações dos dispositivos do Vale Pedágio"_s, kNenhumValor);
    }
    GerarInfContratante(*no);
    GerarInfPag(*no);
    return no;
}

void TMDFeXmlWriter::GerarInfCIOT(TZORoXmlNode &pai)
{
    const auto &lista = m_mdfe.rodo.infANTT.infCIOT;
    for (const auto &item : lista) {
        const No ciot = Grupo(pai, u"infCIOT"_s);
        Campo(*ciot, tcStr, u"#05"_s, u"CIOT"_s, 12, 12, 0, item.CIOT, kCIOT);
        // The model keeps CNPJ and CPF in one field, so the alert ids of both are passed on.
        CNPJCPF(*ciot, u"#06"_s, u"#07"_s, item.CNPJCPF);
    }
    // The limit cuts nothing. With 991 items all 991 are already in the XML, and one alert names
    // 990 as the maximum. The other list writers here work the same way with their own limits.
    LimiteOcorrencias(lista.Count(), 990, u"#04"_s, u"infCIOT"_s);
}

// Called from GerarInfANTT in 3.00 and from GerarRodo before it. The version also decides the
// source: infANTT.valePed for 3.00, rodo.valePed for the older layout.
TMDFeXmlWriter::No TMDFeXmlWriter::GerarValePed()
{
    auto no = CreateElement(u"valePed"_s);
    if (Versao300()) {
        GerarDisp(*no);
        // The category holds for the whole group, so it is written once, after the vouchers, and
        // not inside their loop.
        Campo(*no, tcStr, u"#02"_s, u"categCombVeic"_s, 1, 2, 0,
              CategCombVeicToStr(m_mdfe.rodo.infANTT.valePed.categCombVeic), u"Categoria de Combinação Veicular"_s);
    } else {
        GerarDispRodo(*no);
    }
    return no;
}

void TMDFeXmlWriter::GerarDisp(TZORoXmlNode &valePed)
{
    const auto &lista = m_mdfe.rodo.infANTT.valePed.disp;
    for (const auto &item : lista) {
        const No disp = Grupo(valePed, u"disp"_s);
        Campo(*disp, tcStr, u"#25"_s, u"CNPJForn"_s, 14, 14, 1, item.CNPJForn,
              u"CNPJ da empresa fornecedora do Vale-Pedágio"_s);
        // One model field holds the payer's document, and its length picks the tag: 14 characters
        // give CNPJPg, and any other length gives CPFPg, with 11 as the required size. An empty
        // value also takes the CPFPg path, where occurrence 0 makes it optional. The characters
        // are counted as stored, so the field is expected without punctuation.
        if (item.CNPJPg.size() == 14)
            Campo(*disp, tcStr, u"#26"_s, u"CNPJPg"_s, 14, 14, 0, item.CNPJPg, kCNPJPg);
        else
            Campo(*disp, tcStr, u"#26"_s, u"CPFPg"_s, 11, 11, 0, item.CNPJPg, kCNPJPg);
        Campo(*disp, tcStr, u"#27"_s, u"nCompra"_s, 1, 20, 0, item.nCompra, u"Número do comprovante de compra"_s);
        Campo(*disp, tcDe2, u"#28"_s, u"vValePed"_s, 1, 15, 1, item.vValePed, u"Valor do Vale-Pedagio"_s);
        // The element is built before the type is judged and moved into disp only if the layout
        // has that type. For the two refused types it is dropped at the end of this pass and an
        // alert stands in its place, while the rest of the voucher stays.
        auto tipo = GerarCampo(tcStr, u"#27"_s, u"tpValePed"_s, 1, 2, 0, TpValePedToStr(item.tpValePed),
                               u"Tipo de Vale Pedágio"_s);
        // The layout knows only TAG (01) and plate reading (04).
        if (item.tpValePed == TtpValePed::tvpCupom || item.tpValePed == TtpValePed::tvpCartao)
            wAlerta(u"#27"_s, u"tpValePed"_s, u"Tipo de Vale Pedágio"_s, kConteudoInvalido);
        else
            disp->AppendChild(std::move(tipo));
    }
    LimiteOcorrencias(lista.Count(), 990, u"#24"_s, u"disp"_s);
}

// The older counterpart of GerarDisp. It reads rodo.valePed, writes the payer under CNPJPg only,
// and has no elements for the value and type of a voucher.
void TMDFeXmlWriter::GerarDispRodo(TZORoXmlNode &valePed)
{
    const auto &lista = m_mdfe.rodo.valePed.disp;
    for (const auto &item : lista) {
        const No disp = Grupo(valePed, u"disp"_s);
        Campo(*disp, tcStr, u"#25"_s, u"CNPJForn"_s, 14, 14, 1, item.CNPJForn,
              u"CNPJ da empresa fornecedora do Vale-Pedágio"_s);
        Campo(*disp, tcStr, u"#26"_s, u"CNPJPg"_s, 14, 14, 0, item.CNPJPg, kCNPJPg);
        Campo(*disp, tcStr, u"#27"_s, u"nCompra"_s, 1, 20, 0, item.nCompra, u"Número do comprovante de compra"_s);
    }
    LimiteOcorrencias(lista.Count(), 990, u"#24"_s, u"disp"_s);
}

// Writes the identification of a contractor or of the party in infPag as a choice: the foreign id
// if it has text, otherwise the CNPJ or CPF. When both are filled the foreign id wins and the
// other is not written. minimoEstrangeiro is the shortest foreign id accepted, 2 for
// infContratante and 5 for infPag.
void TMDFeXmlWriter::GerarIdentificacao(TZORoXmlNode &pai, const QString &idEstrangeiro,
                                        const QString &cnpjCpf, int minimoEstrangeiro)
{
    const QString descricao = u"Identificação do Estrangeiro"_s;
    // The test is for usable text, not for a non-empty string. A value of three blanks fails it,
    // raises the alert below and lets the CNPJ or CPF be written.
    if (TemTextoXml(idEstrangeiro)) {
        Campo(pai, tcStr, u"#26"_s, u"idEstrangeiro"_s, minimoEstrangeiro, 20, 0, idEstrangeiro, descricao);
        return;
    }
    // Blanks identify no one: the CNPJ or CPF goes in its place.
    if (!idEstrangeiro.isEmpty())
        wAlerta(u"#26"_s, u"idEstrangeiro"_s, descricao, kNenhumValor);
    CNPJCPF(pai, u"#26"_s, u"#26a"_s, cnpjCpf);
}

void TMDFeXmlWriter::GerarInfContratante(TZORoXmlNode &pai)
{
    const auto &lista = m_mdfe.rodo.infANTT.infContratante;
    for (const auto &item : lista) {
        const No contratante = Grupo(pai, u"infContratante"_s);
        Campo(*contratante, tcStr, u"#25"_s, u"xNome"_s, 2, 60, 0, item.xNome, kXNome);
        GerarIdentificacao(*contratante, item.idEstrangeiro, item.CNPJCPF, 2);
        const TinfContrato &contrato = item.infContrato;
        // infContrato needs both a number and a value that does not come out as zero with two
        // decimals. A value of 0.004 would be written as 0.00 and so counts as absent, while 0.01
        // is kept. Inside the group both fields are required.
        if (!contrato.NroContrato.isEmpty() && !EscritoComoZero(contrato.vContratoGlobal, 2)) {
            const No infContrato = Grupo(*contratante, u"infContrato"_s);
            Campo(*infContrato, tcStr, u"#23"_s, u"NroContrato"_s, 2, 20, 1, contrato.NroContrato,
                  u"Numero do Contrato do Transportador"_s);
            Campo(*infContrato, tcDe2, u"#24"_s, u"vContratoGlobal"_s, 1, 15, 1, contrato.vContratoGlobal,
                  u"Valor Global do Contrato"_s);
        }
    }
    LimiteOcorrencias(lista.Count(), 990, u"#15"_s, u"infContratante"_s);
}

void TMDFeXmlWriter::GerarInfPag(TZORoXmlNode &pai)
{
    const auto &lista = m_mdfe.rodo.infANTT.infPag;
    for (const auto &item : lista) {
        const No pag = Grupo(pai, u"infPag"_s);
        TZORoXmlNode &e = *pag;
        Campo(e, tcStr, u"#25"_s, u"xNome"_s, 2, 60, 0, item.xNome, kXNome);
        // The identification must stand between the name and the components, so the helper takes
        // the parent and appends at this point.
        GerarIdentificacao(e, item.idEstrangeiro, item.CNPJCPF, 5);
        GerarComp(e, item);
        Campo(e, tcDe2, u"#25"_s, u"vContrato"_s, 1, 15, 1, item.vContrato, u"Valor do Contrato"_s);
        Campo(e, tcStr, u"#25"_s, u"indAltoDesemp"_s, 1, 1, 0, IndAltoDesempToStr(item.indAltoDesemp));
        Campo(e, tcStr, u"#25"_s, u"indPag"_s, 1, 1, 1, IndPagToStr(item.indPag),
              u"Indicador da forma de pagamento"_s);
        Campo(e, tcDe2, u"#25"_s, u"vAdiant"_s, 1, 15, 0, item.vAdiant, u"Valor do Adiantamento"_s);
        // Only a yes is written, as the fixed text 1. For a no the tag is absent; it is not
        // written as 0.
        if (item.indAntecipaAdiant == tiSim)
            Campo(e, tcStr, u"#25"_s, u"indAntecipaAdiant"_s, 1, 1, 1, u"1"_s);
        // Instalments belong to payment by term alone. With another indPag, entries in
        // item.infPrazo stay out of the XML and raise no alert.
        if (item.indPag == TIndPag::ipPrazo)
            GerarInfPrazo(e, item);
        Campo(e, tcStr, u"#25"_s, u"tpAntecip"_s, 1, 1, 0, TpAntecipToStr(item.tpAntecip),
              u"Tipo de Permissão de Antecipação das parcelas"_s);
        // The bank group is attached for each payment whatever its data, so an infPag ends with
        // exactly one infBanc.
        e.AppendChild(GerarInfBanc(item.infBanc));
    }
    LimiteOcorrencias(lista.Count(), 990, u"#15"_s, u"infPag"_s);
}

void TMDFeXmlWriter::GerarComp(TZORoXmlNode &infPag, const TinfPagCollectionItem &pagamento)
{
    for (const auto &item : pagamento.Comp) {
        const No comp = Grupo(infPag, u"Comp"_s);
        Campo(*comp, tcStr, u"#25"_s, u"tpComp"_s, 2, 2, 1, TpCompToStr(item.tpComp),
              u"Tipo de Componente de Pagamento do Frete"_s);
        Campo(*comp, tcDe2, u"#25"_s, u"vComp"_s, 1, 15, 1, item.vComp, u"Valor do Componente de Pagamento do Frete"_s);
        Campo(*comp, tcStr, u"#25"_s, u"xComp"_s, 2, 60, 0, item.xComp,
              u"Descrição do Componente de Pagamento do Frete (Outros)"_s);
    }
    // The layout asks for at least one component per payment.
    if (pagamento.Comp.IsEmpty())
        wAlerta(u"#25"_s, u"Comp"_s, u"Componentes do Pagamento do Frete"_s, kNenhumValor);
    // The count starts anew for each payment: two payments with 990 components each raise no
    // alert.
    LimiteOcorrencias(pagamento.Comp.Count(), 990, u"#15"_s, u"Comp"_s);
}

void TMDFeXmlWriter::GerarInfPrazo(TZORoXmlNode &infPag, const TinfPagCollectionItem &pagamento)
{
    // Instalments go out in list order with the numbers the model gives them; nothing here sorts
    // or renumbers them.
    for (const auto &item : pagamento.infPrazo) {
        const No prazo = Grupo(infPag, u"infPrazo"_s);
        // The number is padded with zeros to three places in base 10, so 1 becomes 001 and 12
        // becomes 012. The width is a minimum and arg cuts nothing: 1000 stays at four characters,
        // against the field's maximum of 3.
        Campo(*prazo, tcStr, u"#25"_s, u"nParcela"_s, 3, 3, 1, u"%1"_s.arg(item.nParcela, 3, 10, QChar(u'0')),
              u"Numero da Parcela"_s);
        Campo(*prazo, tcDat, u"#25"_s, u"dVenc"_s, 10, 10, 1, QVariant::fromValue(item.dVenc), u"Data de vencimento"_s);
        Campo(*prazo, tcDe2, u"#25"_s, u"vParcela"_s, 1, 15, 1, item.vParcela, u"Valor da Parcela"_s);
    }
    LimiteOcorrencias(pagamento.infPrazo.Count(), 990, u"#15"_s, u"infPrazo"_s);
}

// Writes one of three ways to receive the payment, taking the first that has text: the PIX key,
// then CNPJIPEF, then bank and agency. Filled fields further down are ignored, which keeps a
// single branch in the XML. If none is filled, the bank branch is taken with both of its fields
// marked as required.
TMDFeXmlWriter::No TMDFeXmlWriter::GerarInfBanc(const TinfBanc &banco)
{
    auto no = CreateElement(u"infBanc"_s);
    if (TemTextoXml(banco.PIX)) {
        Campo(*no, tcStr, u"#"_s, u"PIX"_s, 2, 60, 1, banco.PIX, u"Chave PIX"_s);
    } else if (TemTextoXml(banco.CNPJIPEF)) {
        Campo(*no, tcStr, u"#"_s, u"CNPJIPEF"_s, 14, 14, 1, banco.CNPJIPEF,
              u"CNPJ da Instituição de pagamento Eletrônico do Frete"_s);
    } else {
        Campo(*no, tcStr, u"#"_s, u"codBanco"_s, 3, 5, 1, banco.codBanco, u"Código do Banco"_s);
        Campo(*no, tcStr, u"#"_s, u"codAgencia"_s, 1, 10, 1, banco.codAgencia, u"Código da Agência"_s);
    }
    return no;
}

// Writes the first half of a vehicle, up to its owner. Veiculo is the traction vehicle or a
// trailer, and a type used here must offer these member names. The vehicle is split in two halves
// because the traction vehicle has its drivers and tpRod in between. ocorrenciaCapKG is 0 where
// capKG may be missing and 1 where it is required.
template <typename Veiculo>
void TMDFeXmlWriter::GerarInicioVeiculo(TZORoXmlNode &e, const Veiculo &veiculo, int ocorrenciaCapKG)
{
    Campo(e, tcStr, u"#05"_s, u"cInt"_s, 1, 10, 0, veiculo.cInt, u"Código interno do veículo"_s);
    Campo(e, tcStr, u"#06"_s, u"placa"_s, 1, 7, 1, veiculo.placa, u"Placa do Veículo"_s);
    Campo(e, tcStr, u"#06a"_s, u"RENAVAM"_s, 9, 11, 0, veiculo.RENAVAM, u"RENAVAM"_s);
    Campo(e, tcInt, u"#07"_s, u"tara"_s, 1, 6, 1, veiculo.tara, u"Tara em KG"_s);
    Campo(e, tcInt, u"#08"_s, u"capKG"_s, 1, 6, ocorrenciaCapKG, veiculo.capKG, u"Capacidade em KG"_s);
    Campo(e, tcInt, u"#09"_s, u"capM3"_s, 1, 6, 0, veiculo.capM3, u"Capacidade em m3"_s);
    const Tprop &prop = veiculo.prop;
    // The owner group depends on these three fields alone. An IE or a UF filled by itself does not
    // create it.
    if (!prop.CNPJCPF.isEmpty() || !prop.RNTRC.isEmpty() || !prop.xNome.isEmpty())
        e.AppendChild(GerarProp(prop));
}

template <typename Veiculo> void TMDFeXmlWriter::GerarFimVeiculo(TZORoXmlNode &e, const Veiculo &veiculo)
{
    Campo(e, tcStr, u"#22"_s, u"tpCar"_s, 2, 2, 1, TipoCarroceriaToStr(veiculo.tpCar), u"Tipo de Carroceria"_s);
    Campo(e, tcStr, u"#23"_s, u"UF"_s, 2, 2, 0, veiculo.UF, kSiglaUF);
    // The UF of a vehicle is optional, so an empty one is not judged. In GerarProp it is required,
    // and there the check also sees the empty value.
    if (!veiculo.UF.isEmpty() && !SiglaUFValida(veiculo.UF))
        wAlerta(u"#23"_s, u"UF"_s, kSiglaUF, kConteudoInvalido);
}

TMDFeXmlWriter::No TMDFeXmlWriter::GerarVeicTracao()
{
    const TveicTracao &veiculo = m_mdfe.rodo.veicTracao;
    auto no = CreateElement(u"veicTracao"_s);
    TZORoXmlNode &e = *no;
    GerarInicioVeiculo(e, veiculo, 0);
    // The drivers stand after the owner, which closes the first half, and before tpRod.
    GerarCondutor(e);
    Campo(e, tcStr, u"#21"_s, u"tpRod"_s, 2, 2, 1, TipoRodadoToStr(veiculo.tpRod), u"Tipo de Rodado"_s);
    GerarFimVeiculo(e, veiculo);
    return no;
}

void TMDFeXmlWriter::GerarCondutor(TZORoXmlNode &veicTracao)
{
    const auto &lista = m_mdfe.rodo.veicTracao.condutor;
    for (const auto &item : lista) {
        const No condutor = Grupo(veicTracao, u"condutor"_s);
        Campo(*condutor, tcStr, u"#19"_s, u"xNome"_s, 2, 60, 1, item.xNome, kXNome);
        Campo(*condutor, tcStr, u"#20"_s, u"CPF"_s, 11, 11, 1, item.CPF, u"CPF"_s);
    }
    // Ten drivers pass without an alert; an eleventh is written too and raises it.
    LimiteOcorrencias(lista.Count(), 10, u"#18"_s, u"condutor"_s);
}

TMDFeXmlWriter::No TMDFeXmlWriter::GerarProp(const Tprop &prop)
{
    auto no = CreateElement(u"prop"_s);
    TZORoXmlNode &e = *no;
    CNPJCPF(e, u"#11"_s, u"#12"_s, prop.CNPJCPF);
    Campo(e, tcStr, u"#13"_s, u"RNTRC"_s, 8, 8, 1, SomenteNumeros(prop.RNTRC), kRNTRC);
    Campo(e, tcStr, u"#14"_s, u"xNome"_s, 2, 60, 1, prop.xNome, kXNome);
    // Three cases lead to the IE field. The exact word ISENTO goes out as it is, since keeping
    // digits only would erase it. Other text is reduced to its digits, so 12.345-6 becomes 123456.
    // With no IE the required field gets an empty text and a minimum of 0 instead of 2.
    if (prop.IE == u"ISENTO"_s)
        Campo(e, tcStr, u"#15"_s, u"IE"_s, 0, 14, 1, prop.IE, u"Inscrição Estadual"_s);
    else if (!prop.IE.isEmpty())
        Campo(e, tcStr, u"#15"_s, u"IE"_s, 2, 14, 1, SomenteNumeros(prop.IE), u"Inscrição Estadual"_s);
    else
        Campo(e, tcStr, u"#15"_s, u"IE"_s, 0, 14, 1, QString());
    // The check takes the IE as stored, not the reduced digits, together with the owner's own UF.
    // It runs only if ValidarInscricoes is on, which the constructor leaves off.
    if (!prop.IE.isEmpty() && Opcoes().ValidarInscricoes && !ValidarInscricaoEstadual(prop.IE, prop.UF))
        wAlerta(u"#15"_s, u"IE"_s, u"Inscrição Estadual"_s, kConteudoInvalido);
    Campo(e, tcStr, u"#16"_s, u"UF"_s, 2, 2, 1, prop.UF, kSiglaUF);
    if (!SiglaUFValida(prop.UF))
        wAlerta(u"#16"_s, u"UF"_s, kSiglaUF, kConteudoInvalido);
    Campo(e, tcStr, u"#17"_s, u"tpProp"_s, 1, 1, 1, TpPropToStr(prop.tpProp), u"Tipo de Proprietário"_s);
    return no;
}

void TMDFeXmlWriter::GerarVeicReboque(TZORoXmlNode &rodo)
{
    const auto &lista = m_mdfe.rodo.veicReboque;
    for (const auto &item : lista) {
        const No reboque = Grupo(rodo, u"veicReboque"_s);
        // No drivers and no tpRod come between the two halves, as both belong to the traction
        // vehicle alone.
        GerarInicioVeiculo(*reboque, item, 1);   // a trailer's capacity in kg is required
        GerarFimVeiculo(*reboque, item);
    }
    LimiteOcorrencias(lista.Count(), 3, u"#15"_s, u"veicReboque"_s);
}

// ---- air, water and rail ----

TMDFeXmlWriter::No TMDFeXmlWriter::GerarAereo()
{
    const Taereo &aereo = m_mdfe.aereo;
    auto no = CreateElement(u"aereo"_s);
    TZORoXmlNode &e = *no;
    Campo(e, tcStr, u"#02"_s, u"nac"_s, 1, 4, 1, aereo.nac, u"Marca da Nacionalidade da Aeronave"_s);
    Campo(e, tcStr, u"#03"_s, u"matr"_s, 1, 6, 1, aereo.matr, u"Marca da Matricula da Aeronave"_s);
    Campo(e, tcStr, u"#04"_s, u"nVoo"_s, 5, 9, 1, aereo.nVoo, u"Número do Vôo"_s);
    Campo(e, tcStr, u"#05"_s, u"cAerEmb"_s, 3, 4, 1, aereo.cAerEmb, u"Aeródromo de Embarque"_s);
    Campo(e, tcStr, u"#06"_s, u"cAerDes"_s, 3, 4, 1, aereo.cAerDes, u"Aeródromo de Destino"_s);
    // The date is optional for the field itself in both layouts. The stricter rule of 3.00 is
    // applied by the separate test below, so the older layout can leave the date out without an
    // alert.
    Campo(e, tcDat, u"#07"_s, u"dVoo"_s, 10, 10, 0, QVariant::fromValue(aereo.dVoo), u"Data do Vôo"_s);
    // The 3.00 air modal requires the flight date; there is nothing valid to write without it.
    if (Versao300() && aereo.dVoo.IsDateZero())
        wAlerta(u"#07"_s, u"dVoo"_s, u"Data do Vôo"_s, kNenhumValor);
    return no;
}

TMDFeXmlWriter::No TMDFeXmlWriter::GerarAquav()
{
    const Taquav &aquav = m_mdfe.aquav;
    auto no = CreateElement(u"aquav"_s);
    TZORoXmlNode &e = *no;
    // CNPJAgeNav and irin share the first place of the group: the older layout has only the
    // former, 3.00 only the latter.
    if (!Versao300())
        Campo(e, tcStr, u"#02"_s, u"CNPJAgeNav"_s, 14, 14, 1, aquav.CNPJAgeNav, u"CNPJ da Agência de Navegação"_s);
    if (Versao300())
        Campo(e, tcStr, u"#03"_s, u"irin"_s, 1, 10, 1, aquav.irin, u"Irin do navio sempre deverá ser informado"_s);
    Campo(e, tcStr, u"#04"_s, u"tpEmb"_s, 2, 2, 1, aquav.tpEmb, u"Tipo de Embarcação"_s);
    Campo(e, tcStr, u"#05"_s, u"cEmbar"_s, 1, 10, 1, aquav.cEmbar, u"Código da Embarcação"_s);
    Campo(e, tcStr, u"#06"_s, u"xEmbar"_s, 1, 60, 1, aquav.xEmbar, u"Nome da Embarcação"_s);
    Campo(e, tcStr, u"#07"_s, u"nViag"_s, 1, 10, 1, aquav.nViagem, u"Número da Viagem"_s);
    Campo(e, tcStr, u"#08"_s, u"cPrtEmb"_s, 1, 5, 1, aquav.cPrtEmb, u"Código do Porto de Embarque"_s);
    Campo(e, tcStr, u"#09"_s, u"cPrtDest"_s, 1, 5, 1, aquav.cPrtDest, u"Código do Porto de Destino"_s);
    // These two fields exist only in 3.00 and must stand before the terminal lists.
    if (Versao300()) {
        Campo(e, tcStr, u"#10"_s, u"prtTrans"_s, 1, 60, 0, aquav.prtTrans, u"Porto de Transbordo"_s);
        Campo(e, tcStr, u"#11"_s, u"tpNav"_s, 1, 1, 0, TipoNavegacaoToStr(aquav.tpNav), u"Tipo de Navegação"_s);
    }
    // The lists have to come before MMSI, so this call cannot move to the end of the method.
    GerarListasAquav(e);
    Campo(e, tcStr, u"#11"_s, u"MMSI"_s, 1, 9, 0, aquav.MMSI, u"Maritime Mobile Service Identify"_s);
    return no;
}

// Writes one group named tag for each pair, with two required fields inside. The first value of a
// pair goes with primeiro and the second with segundo, which carry the alert id, tag, sizes and
// description of their field. Above limite an alert is raised with idLimite, but all pairs are
// written.
void TMDFeXmlWriter::GerarListaDePares(TZORoXmlNode &pai, const QString &tag,
                                       const QList<std::pair<QString, QString>> &valores,
                                       const CampoDoPar &primeiro, const CampoDoPar &segundo, int limite,
                                       const QString &idLimite)
{
    for (const auto &[a, b] : valores) {
        const No no = Grupo(pai, tag);
        Campo(*no, tcStr, primeiro.id, primeiro.tag, primeiro.minimo, primeiro.maximo, 1, a, primeiro.descricao);
        Campo(*no, tcStr, segundo.id, segundo.tag, segundo.minimo, segundo.maximo, 1, b, segundo.descricao);
    }
    LimiteOcorrencias(int(valores.size()), limite, idLimite, tag);
}

// Runs the lists of the water modal through one writer. Pares reduces items of different types to
// pairs of strings, so a new list needs only its two values and the description of its two fields.
// The order of the calls is the order of the groups.
void TMDFeXmlWriter::GerarListasAquav(TZORoXmlNode &aquav)
{
    const Taquav &d = m_mdfe.aquav;
    GerarListaDePares(aquav, u"infTermCarreg"_s, Pares(d.infTermCarreg, [](const auto &i) {
                          return std::pair(i.cTermCarreg, i.xTermCarreg);
                      }),
                      {u"#13"_s, u"cTermCarreg"_s, 1, 8, u"Código do Terminal de Carregamento"_s},
                      {u"#14"_s, u"xTermCarreg"_s, 1, 60, u"Nome do Terminal de Carregamento"_s}, 5, u"#12"_s);
    GerarListaDePares(aquav, u"infTermDescarreg"_s, Pares(d.infTermDescarreg, [](const auto &i) {
                          return std::pair(i.cTermDescarreg, i.xTermDescarreg);
                      }),
                      {u"#16"_s, u"cTermDescarreg"_s, 1, 8, u"Código do Terminal de Descarregamento"_s},
                      {u"#17"_s, u"xTermDescarreg"_s, 1, 60, u"Nome do Terminal de Descarregamento"_s}, 5, u"#15"_s);
    GerarListaDePares(aquav, u"infEmbComb"_s,
                      Pares(d.infEmbComb, [](const auto &i) { return std::pair(i.cEmbComb, i.xBalsa); }),
                      {u"#18"_s, u"cEmbComb"_s, 1, 10, u"Código da Embarcação do comboio"_s},
                      {u"#19"_s, u"xBalsa"_s, 1, 60, u"Identificador da Balsa"_s}, 30, u"#18"_s);
    // The type is turned into its layout code here, because GerarListaDePares handles text only.
    GerarListaDePares(aquav, u"infUnidCargaVazia"_s, Pares(d.infUnidCargaVazia, [](const auto &i) {
                          return std::pair(i.idUnidCargaVazia, UnidCargaToStr(i.tpUnidCargaVazia));
                      }),
                      {u"#21"_s, u"idUnidCargaVazia"_s, 1, 20, u"Identificação da Unidade de Carga"_s},
                      {u"#22"_s, u"tpUnidCargaVazia"_s, 1, 1, u"Tipo de Unidade de Carga"_s}, 990, u"#20"_s);
    // The four lists above belong to both layouts, and the one below only to 3.00. A list for both
    // must be added above this return, or the older layout would lose it.
    if (!Versao300())
        return;
    GerarListaDePares(aquav, u"infUnidTranspVazia"_s, Pares(d.infUnidTranspVazia, [](const auto &i) {
                          return std::pair(i.idUnidTranspVazia, UnidTranspToStr(i.tpUnidTranspVazia));
                      }),
                      {u"#24"_s, u"idUnidTranspVazia"_s, 1, 20, u"Identificação da Unidade de Transporte"_s},
                      {u"#25"_s, u"tpUnidTranspVazia"_s, 1, 1, u"Tipo de Unidade de Transporte"_s}, 990, u"#23"_s);
}

TMDFeXmlWriter::No TMDFeXmlWriter::GerarFerrov()
{
    auto no = CreateElement(u"ferrov"_s);
    // The train comes once and before its wagons, so it is attached first and the wagons are then
    // appended to the same parent.
    no->AppendChild(GerarTrem());
    GerarVag(*no);
    return no;
}

TMDFeXmlWriter::No TMDFeXmlWriter::GerarTrem()
{
    const Tferrov &ferrov = m_mdfe.ferrov;
    auto no = CreateElement(u"trem"_s);
    TZORoXmlNode &e = *no;
    const QString descricaoPrefixo = u"Prefixo do Trem"_s;
    if (Versao300()) {
        // The 3.00 rail modal takes at most 10 characters: a longer prefix is cut, with the alert.
        const QString prefixo = ferrov.xPref.trimmed();
        if (prefixo.size() > 10)
            wAlerta(u"#03"_s, u"xPref"_s, descricaoPrefixo,
                    u"Tamanho maior que o máximo permitido [%1]"_s.arg(prefixo));
        // The blanks at both ends go first, so they do not count towards the ten characters. A
        // prefix of 12 characters loses its last two here, while the alert shows it in full.
        // left(10) leaves a shorter text unchanged.
        Campo(e, tcStr, u"#03"_s, u"xPref"_s, 1, 10, 1, prefixo.left(10), descricaoPrefixo);
    } else {
        // The older layout wants exactly 14 characters. The text goes in as stored, neither
        // trimmed nor cut.
        Campo(e, tcStr, u"#03"_s, u"xPref"_s, 14, 14, 1, ferrov.xPref, descricaoPrefixo);
    }
    // Without a release time the element is left out altogether, in both layouts.
    if (!ferrov.dhTrem.IsZero())
        CampoDataHora(e, u"#04"_s, u"dhTrem"_s, 0, ferrov.dhTrem, ferrov.offsetDhTrem,
                      u"Data e Hora de liberação do Trem na origem"_s);
    Campo(e, tcStr, u"#05"_s, u"xOri"_s, 1, 3, 1, ferrov.xOri, u"Origem do Trem"_s);
    Campo(e, tcStr, u"#06"_s, u"xDest"_s, 1, 3, 1, ferrov.xDest, u"Destino do Trem"_s);
    // The number of wagons comes from its own field in the model, not from a count of ferrov.vag,
    // so whoever fills the model must keep the two in step.
    Campo(e, tcInt, u"#07"_s, u"qVag"_s, 1, 3, 1, ferrov.qVag, u"Quantidade de vagões carregados"_s);
    return no;
}

void TMDFeXmlWriter::GerarVag(TZORoXmlNode &ferrov)
{
    const auto &lista = m_mdfe.ferrov.vag;
    // The test uses the version number itself and not Versao300(), as GerarIde does for its last
    // two flags.
    const bool desde300 = m_mdfe.infMDFe.versao >= 3.0;
    for (const auto &item : lista) {
        const No vag = Grupo(ferrov, u"vag"_s);
        TZORoXmlNode &e = *vag;
        // These three fields open the wagon group and must stay ahead of serie, which both layouts
        // have.
        if (desde300) {
            Campo(e, tcDe3, u"#09"_s, u"pesoBC"_s, 1, 7, 1, item.pesoBC, u"****"_s);
            Campo(e, tcDe3, u"#10"_s, u"pesoR"_s, 1, 7, 1, item.pesoR, u"****"_s);
            Campo(e, tcStr, u"#11"_s, u"tpVag"_s, 3, 3, 0, item.tpVag, u"****"_s);
        }
        Campo(e, tcStr, u"#12"_s, u"serie"_s, 3, 3, 1, item.serie, u"Número de série"_s);
        Campo(e, tcInt, u"#13"_s, u"nVag"_s, 1, 8, 1, item.nVag, u"Número de Identificação do vagão"_s);
        Campo(e, tcInt, u"#14"_s, u"nSeq"_s, 1, 3, 0, item.nSeq, u"Sequência do vagão na composição"_s);
        Campo(e, tcDe3, u"#15"_s, u"TU"_s, 1, 7, 1, item.TU, u"Tonelada Útil"_s);
    }
    LimiteOcorrencias(lista.Count(), 990, u"#08"_s, u"vag"_s);
}
