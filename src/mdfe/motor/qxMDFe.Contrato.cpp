/*
 * Fills the contract and payment parts of a manifest's road data from stored records: contractors,
 * CIOT codes, toll vouchers and payments. The Preencher methods read rows through the controllers
 * and append entries to the collection they receive without emptying it, so a second call on the
 * same target would duplicate them. The Converter methods turn stored codes or descriptions into
 * enum values and fall back to a default instead of failing. Those defaults matter further on,
 * since the payment code decides from them which fields to write.
 */
#include "motor/qxMDFe.h"
#include "motor/qxMDFe.Texto.h"

#include "Controller.Ciot.h"
#include "Controller.MdfeComp.h"
#include "Controller.MdfeContratante.h"
#include "Controller.MdfeContratanteRel.h"
#include "Controller.MdfeInfPag.h"
#include "Controller.MdfeInfPrazo.h"
#include "Controller.MdfeInstituicaoPagamento.h"
#include "Controller.MdfePedagio.h"
#include "DTO.Mdfe.h"
#include "DTO.EmitenteDFe.h"

using namespace Qt::StringLiterals;
using qxTexto::AlfaNum;
using qxTexto::Digitos;

// A document of 14 or 11 zeros counts as not informed and comes back empty. Other lengths pass
// through unchanged, so a caller that needs a complete document must check the size itself.
QString TqxMDFe::DocumentoValido(const QString &texto)
{
    const QString r = AlfaNum(texto);
    if (r == QString(14, u'0') || r == QString(11, u'0'))
        return {};
    return r;
}

// The CNPJ field is tried first and the CPF field only when the first gives no 14 or 11
// characters. Either field may hold either length. With 14 zeros in the first and an 11-character
// document in the second, the second is returned.
QString TqxMDFe::ResponsavelPagamentoPedagio(const TMdfePedagio &vale)
{
    QString r = DocumentoValido(vale.Cnpjresponsavelpagamento);
    if (r.size() != 14 && r.size() != 11)
        r = DocumentoValido(vale.Cpfresponsavelpagamento);
    if (r.size() != 14 && r.size() != 11)
        return {};
    return r;
}

// Keeps the first 12 characters that Digitos yields: 16 lose the last four. A shorter code is
// neither padded nor refused; PreencherCIOT only rejects an empty one.
QString TqxMDFe::CodigoCiot(const QString &texto)
{
    return Digitos(texto).left(12);
}

// Exact codes are tried before descriptions, so "02" and "Impostos e taxas" both give tcImpostos.
// Unrecognised text ends as tcOutros, for which PreencherPagamentos also copies the description.
TComp TqxMDFe::ConverterTpComp(const QString &texto)
{
    if (texto == u"01"_s)
        return TComp::tcValePedagio;
    if (texto == u"02"_s)
        return TComp::tcImpostos;
    if (texto == u"03"_s)
        return TComp::tcDespesas;
    if (texto == u"99"_s)
        return TComp::tcOutros;
    if (qxTexto::IgualSemCaixa(texto, u"Vale Pedagio"_s) || qxTexto::IgualSemCaixa(texto, u"Vale Pedágio"_s))
        return TComp::tcValePedagio;
    if (texto.contains(u"Impostos"_s))
        return TComp::tcImpostos;
    if (texto.contains(u"Despesas"_s))
        return TComp::tcDespesas;
    return TComp::tcOutros;
}

TcategCombVeic TqxMDFe::ConverterCategCombVeic(const QString &texto)
{
    const QString t = texto.trimmed();
    struct Codigo { const char16_t *texto; TcategCombVeic valor; };
    static const Codigo codigos[] = {
        {u"02", TcategCombVeic::tcVeicCom2Eixos},  {u"04", TcategCombVeic::tcVeicCom3Eixos},
        {u"06", TcategCombVeic::tcVeicCom4Eixos},  {u"07", TcategCombVeic::tcVeicCom5Eixos},
        {u"08", TcategCombVeic::tcVeicCom6Eixos},  {u"10", TcategCombVeic::tcVeicCom7Eixos},
        {u"11", TcategCombVeic::tcVeicCom8Eixos},  {u"12", TcategCombVeic::tcVeicCom9Eixos},
        {u"13", TcategCombVeic::tcVeicCom10Eixos}, {u"14", TcategCombVeic::tcVeicComAcima10Eixos},
    };
    // The whole trimmed text must equal a code. The codes are not consecutive and do not follow
    // the axle count: "07" is five axles, while "09" is absent and ends as tcNenhum.
    for (const Codigo &c : codigos)
        if (t == QStringView(c.texto))
            return c.valor;
    // Must come before the "10 eixos" test, because "Acima de 10 eixos" contains that text too.
    if (qxTexto::Contem(t, u"Acima"_s))
        return TcategCombVeic::tcVeicComAcima10Eixos;
    if (qxTexto::Contem(t, u"10 eixos"_s))
        return TcategCombVeic::tcVeicCom10Eixos;
    static const TcategCombVeic porEixos[] = {
        TcategCombVeic::tcVeicCom2Eixos, TcategCombVeic::tcVeicCom3Eixos, TcategCombVeic::tcVeicCom4Eixos,
        TcategCombVeic::tcVeicCom5Eixos, TcategCombVeic::tcVeicCom6Eixos, TcategCombVeic::tcVeicCom7Eixos,
        TcategCombVeic::tcVeicCom8Eixos, TcategCombVeic::tcVeicCom9Eixos,
    };
    // The table starts at two axles, hence the offset: "5 eixos" reads index 3, and 9 reads index
    // 7, the last. Changing the loop's limits means changing the table.
    for (int eixos = 9; eixos >= 2; --eixos)
        if (qxTexto::Contem(t, u"%1 eixos"_s.arg(eixos)))
            return porEixos[eixos - 2];
    return TcategCombVeic::tcNenhum;
}

// Everything not recognised as deferred, empty text included, is cash; PreencherPagamentos then
// writes no advance and no instalments.
TIndPag TqxMDFe::ConverterIndPag(const QString &texto)
{
    if (texto == u"1"_s || qxTexto::IgualSemCaixa(texto, u"A Prazo"_s) || qxTexto::IgualSemCaixa(texto, u"À Prazo"_s)
        || qxTexto::IgualSemCaixa(texto, u"Prazo"_s))
        return TIndPag::ipPrazo;
    return TIndPag::ipVista;
}

void TqxMDFe::PreencherContratantes(int CodMdfe, TinfContratanteCollection &infContratante)
{
    const auto linhas = ControllerMdfeContratanteRel::Listar(CodMdfe);
    for (const auto &linha : *linhas) {
        const auto contratante = ControllerMdfeContratante::Obter(linha->Codcontratante);
        // A link whose contractor cannot be found is skipped before New, so it leaves no blank
        // entry.
        if (!contratante || contratante->Codcontratante <= 0)
            continue;
        auto &item = infContratante.New();
        item.CNPJCPF = Digitos(contratante->Cnpjcpf);
        item.xNome = contratante->Razaosocialnome;
    }
}

void TqxMDFe::PreencherCIOT(const TMdfe &Mdfe, Trodo &rodo)
{
    const auto linhas = ControllerCiot::ListarPorDocumento(u"MDFe"_s, Mdfe.Codmdfe);
    bool algum = false;
    for (const auto &linha : *linhas) {
        // A retified CIOT is still the one in force.
        if (!qxTexto::IgualSemCaixa(linha->Status, u"Gerado"_s) && !qxTexto::IgualSemCaixa(linha->Status, u"Retificado"_s))
            continue;
        const QString codigo = CodigoCiot(linha->Numero_ciot);
        const QString parte = Digitos(linha->Cnpjcpf_responsavel);
        // A CIOT needs both its code and its responsible party. An incomplete row does not set
        // algum, so the manifest's own fields can still supply the entry.
        if (codigo.isEmpty() || parte.isEmpty())
            continue;
        auto &item = rodo.infANTT.infCIOT.New();
        item.CIOT = codigo;
        item.CNPJCPF = parte;
        algum = true;
    }
    // The manifest's own CIOT is a fallback, used when no row produced an entry, for example when
    // the sole row has another status. It is not added beside the rows' codes.
    if (algum)
        return;
    const QString codigo = CodigoCiot(Mdfe.Ciot);
    const QString parte = Digitos(Mdfe.Ciot_cnpjcpf);
    if (!codigo.isEmpty() && !parte.isEmpty()) {
        auto &item = rodo.infANTT.infCIOT.New();
        item.CIOT = codigo;
        item.CNPJCPF = parte;
    }
}

void TqxMDFe::PreencherValePedagio(const TMdfe &Mdfe, TvalePed &valePed)
{
    const auto vales = ControllerMdfePedagio::Listar(Mdfe.Codmdfe);
    // Without vouchers valePed stays untouched, vehicle category included.
    if (vales->Count() == 0)
        return;
    valePed.categCombVeic = ConverterCategCombVeic(Mdfe.Categcombveic);
    const QString docEmitente = FEmit ? AlfaNum(FEmit->Cnpjcpf) : QString();
    for (const auto &vale : *vales) {
        auto &disp = valePed.disp.New();
        disp.CNPJForn = AlfaNum(vale->Cnpjempresafornecedoracnpj);
        disp.CNPJPg = ResponsavelPagamentoPedagio(*vale);
        // The payer is left out when it is the issuer itself. Both sides went through AlfaNum, so
        // punctuation cannot make equal documents differ. With no FEmit, docEmitente is empty and
        // matches only a payer that is already empty.
        if (disp.CNPJPg == docEmitente)
            disp.CNPJPg.clear();
        disp.nCompra = vale->Numerocomprovamente;
        disp.vValePed = vale->Valorvalepedagio;
        bool ok = false;
        const TtpValePed tipo = StrToTpValePed(ok, vale->Tpvalepedagio.trimmed());
        // An unknown voucher type becomes tvpNenhum; the voucher itself is kept.
        disp.tpValePed = ok ? tipo : TtpValePed::tvpNenhum;
    }
}

void TqxMDFe::PreencherPagamentos(int CodMdfe, Trodo &rodo)
{
    const auto grupos = ControllerMdfeInfPag::Listar(CodMdfe);
    for (const auto &g : *grupos) {
        auto &pag = rodo.infANTT.infPag.New();
        const auto contratante = ControllerMdfeContratante::Obter(g->Codcontratante);
        // Unlike in PreencherContratantes, the entry already exists here: a payment without a
        // found contractor is kept, just without name and document.
        if (contratante && contratante->Codcontratante > 0) {
            pag.xNome = contratante->Razaosocialnome;
            pag.CNPJCPF = Digitos(contratante->Cnpjcpf);
        }
        pag.indPag = ConverterIndPag(g->Indpag);
        pag.vContrato = g->Valortotal;
        // An advance is written only for a deferred payment and only when above zero.
        if (pag.indPag == TIndPag::ipPrazo && g->Vadiant > 0)
            pag.vAdiant = g->Vadiant;

        const auto comps = ControllerMdfeComp::ListarPorInfPag(g->Codmdfe_infpag);
        for (const auto &c : *comps) {
            auto &comp = pag.Comp.New();
            comp.tpComp = ConverterTpComp(c->Tpcomp);
            comp.vComp = c->Vcomp;
            if (comp.tpComp == TComp::tcOutros)
                comp.xComp = c->Xcomp;
        }
        // Instalments stored for a group that reads as cash are not even queried.
        if (pag.indPag == TIndPag::ipPrazo) {
            const auto parcelas = ControllerMdfeInfPrazo::ListarPorInfPag(g->Codmdfe_infpag);
            for (const auto &p : *parcelas) {
                auto &prazo = pag.infPrazo.New();
                prazo.nParcela = p->Nparcela;
                prazo.dVenc = p->Dvenc;
                prazo.vParcela = p->Vparcela;
            }
        }

        QString ipef, banco, agencia, pix;
        bool temDados = true;
        if (g->Codinstituicaopagamento.HasValue()) {
            const auto inst = ControllerMdfeInstituicaoPagamento::Obter(g->Codinstituicaopagamento.Value());
            if (inst && inst->Codinstituicaopagamento > 0) {
                ipef = inst->Cnpjipef;
                banco = inst->Codbanco;
                agencia = inst->Codagencia;
                pix = inst->Chavepix;
            } else {
                // The group points to an institution that was not found. Its bank data is then
                // left unset, and the group's own bank fields are not used instead.
                temDados = false;
            }
        } else {
            ipef = g->Cnpjipef;
            banco = g->Codbanco;
            agencia = g->Codagencia;
            pix = g->Chavepix;
        }
        if (temDados) {
            // The IPEF document excludes the rest: when it is filled, bank, branch and PIX are not
            // written even if they have values.
            if (!ipef.trimmed().isEmpty()) {
                pag.infBanc.CNPJIPEF = Digitos(ipef);
            } else {
                pag.infBanc.codBanco = banco;
                pag.infBanc.codAgencia = agencia;
                pag.infBanc.PIX = pix;
            }
        }
    }
}
