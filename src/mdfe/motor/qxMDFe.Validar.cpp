/*
 * Decides whether an MDF-e may be transmitted, by re-reading its stored records through the
 * controllers and collecting messages in Portuguese for the user. ValidarMDFeAntesTransmissao
 * drives the run: it checks header, vehicle, drivers, documents and toll vouchers itself, then
 * asks ExigeCIOT whether a CIOT is needed and, if so, CiotPronto whether one is usable. Payments
 * come last, first their structure and then their sums. Errors block transmission, while warnings
 * are only reported. The methods hand results over through their output parameters, some of which
 * are cleared on entry and some only appended to.
 */
#include "motor/qxMDFe.h"
#include "motor/qxMDFe.Texto.h"

#include "Controller.Ciot.h"
#include "Controller.EmitenteDFe.h"
#include "Controller.Mdfe.h"
#include "Controller.MdfeComp.h"
#include "Controller.MdfeCondutor.h"
#include "Controller.MdfeCondutorRel.h"
#include "Controller.MdfeContratanteRel.h"
#include "Controller.MdfeCte.h"
#include "Controller.MdfeInfPag.h"
#include "Controller.MdfeInfPrazo.h"
#include "Controller.MdfeInstituicaoPagamento.h"
#include "Controller.MdfeMunCarrega.h"
#include "Controller.MdfeNfe.h"
#include "Controller.MdfePedagio.h"
#include "Controller.MdfeVeiculo.h"
#include "zcnConversao.h"

using namespace Qt::StringLiterals;
using qxTexto::AlfaNum;
using qxTexto::Contem;
using qxTexto::Digitos;
using qxTexto::IgualSemCaixa;

namespace {

// Amounts as ten-thousandths, summed without binary drift.
qint64 CentavosQx(double valor)
{
    // Despite the name, the unit is 1/10000 and not a cent: 12.34 becomes 123400. Sums,
    // differences and kToleranciaQx all have to stay on this scale, and ValorQx is the way back to
    // text.
    return qRound64(valor * 10000.0);
}

constexpr qint64 kToleranciaQx = 200;   // 0.02

// The driver's name in the MDF-e (xNome of condutor); the driver register takes 80.
constexpr int kMaxNomeCondutor = 60;

// "%.2f" with a decimal comma, whatever the process locale.
QString ValorQx(qint64 decimos)
{
    // No thousands separator is added, and digits past the cents are rounded for display only:
    // 1234567 shows as "123,46".
    return QString::asprintf("%.2f", double(decimos) / 10000.0).replace(u'.', u',');
}

bool DiferenteQx(qint64 a, qint64 b)
{
    // A gap equal to the tolerance still passes: 100.00 against 99.98 gives 200 and is accepted,
    // 99.97 gives 300 and is not.
    return qAbs(a - b) > kToleranciaQx;
}

} // namespace

// Tests run from strongest ground to weakest and the first match returns, so driver ties outrank
// vehicle ownership. Motivo is filled for an exemption too, except for a non-road MDF-e, which
// returns false with it empty. One driver tied as "tac" and one with a blank tie give tac = 1 and
// clt = 1, hence true with "1 condutor(es) TAC dirigindo".
bool TqxMDFe::ExigeCIOT(const TMdfe &Mdfe, QString &Motivo)
{
    Motivo.clear();
    if (!Contem(Mdfe.Modalidade, u"Rodovi"_s))
        return false;
    const auto v = ControllerMdfeVeiculo::Obter(Mdfe.Codveiculomdfe);
    // A lookup can yield no object or one without a valid code; either way owner data is not read.
    const bool existe = v && v->Codveiculomdfe > 0;
    const bool frotaPropria = existe && IgualSemCaixa(v->Emitenteproprietario, u"Emitente"_s);
    const QString docDono = existe ? Digitos(v->Cpfcnpj) : QString();
    // Eleven digits is a CPF, so the owner is a person; a CNPJ has fourteen. The issuer's own
    // fleet is excluded even when its document is a CPF.
    const bool veiculoPF = !frotaPropria && docDono.size() == 11;

    int tac = 0, equiparado = 0, clt = 0;
    bool condutorDono = false;
    const auto linhas = ControllerMdfeCondutorRel::Listar(Mdfe.Codmdfe);
    for (const auto &l : *linhas) {
        const auto c = ControllerMdfeCondutor::Obter(l->Codcondutor);
        // A link whose driver record is not found counts in none of the three totals.
        if (!c || c->Codcondutor <= 0)
            continue;
        // Trimming and upper-casing let " tac " match. Any other text, blank included, falls into
        // the clt count.
        const QString vinculo = c->Tipo_vinculo.trimmed().toUpper();
        if (vinculo == u"TAC"_s)
            ++tac;
        else if (vinculo == u"EQUIPARADO"_s)
            ++equiparado;
        else
            ++clt;
        const QString cpf = Digitos(c->Cpfcondutor);
        // Both documents must be present, otherwise two blanks would compare equal and make the
        // driver the owner.
        if (!cpf.isEmpty() && !docDono.isEmpty() && cpf == docDono)
            condutorDono = true;
    }

    // The mixed case has to be tested before the single ones, which would otherwise return first
    // and mention just one kind of driver.
    if (tac > 0 && equiparado > 0) {
        Motivo = u"%1 condutor(es) TAC + %2 Equiparado dirigindo (Res. ANTT 6.078/2026)"_s.arg(tac).arg(equiparado);
        return true;
    }
    if (equiparado > 0) {
        Motivo = u"%1 condutor(es) Equiparado dirigindo (Res. ANTT 6.078/2026)"_s.arg(equiparado);
        return true;
    }
    if (tac > 0) {
        Motivo = u"%1 condutor(es) TAC dirigindo (Res. ANTT 6.078/2026)"_s.arg(tac);
        return true;
    }
    if (condutorDono) {
        Motivo = u"Condutor é o próprio proprietário do veículo (TAC)"_s;
        return true;
    }
    if (veiculoPF) {
        Motivo = u"Veículo pertence a TAC (CPF de terceiro)"_s;
        return true;
    }
    // By this point tac and equiparado are both zero, so clt is the number of drivers found.
    if (frotaPropria)
        Motivo = u"Dispensa: frota própria (veículo do emitente), %1 condutor(es) CLT"_s.arg(clt);
    else
        Motivo = u"Dispensa: subcontrato PJ-PJ (veículo de outra PJ), %1 condutor(es) CLT"_s.arg(clt);
    return false;
}

// "Gerado", or "Retificado": the provider still holds a retified operation.
static bool CiotEmVigor(const QString &status)
{
    return IgualSemCaixa(status, u"Gerado"_s) || IgualSemCaixa(status, u"Retificado"_s);
}

// Works in two passes: the first looks for one row meeting the three conditions, the second uses
// the current row only to explain a refusal. Motivo stays empty on success.
bool TqxMDFe::CiotPronto(int CodMdfe, QString &Motivo)
{
    Motivo.clear();
    // Ready when a row that reaches the document is usable, whatever older rows say.
    const auto linhas = ControllerCiot::ListarPorDocumento(u"MDFe"_s, CodMdfe);
    for (const auto &l : *linhas)
        if (CiotEmVigor(l->Status) && Digitos(l->Numero_ciot).size() == 12
            && !Digitos(l->Cnpjcpf_responsavel).isEmpty())
            return true;

    const auto atual = ControllerCiot::ObterAtualPorDocumento(u"MDFe"_s, CodMdfe);
    if (!atual) {
        Motivo = u"Nenhum CIOT gerado para este MDF-e."_s;
        return false;
    }
    // The checks from here follow the order of the conditions in the loop above, so Motivo names
    // the first one the current row fails.
    if (!CiotEmVigor(atual->Status)) {
        Motivo = u"CIOT em status \"%1\" (esperado \"Gerado\")."_s.arg(atual->Status);
        return false;
    }
    if (Digitos(atual->Numero_ciot).size() != 12) {
        Motivo = u"Número CIOT inválido (deve ter 12 dígitos)."_s;
        return false;
    }
    // Status and number have passed by now, which leaves the missing responsible party as the
    // remaining condition.
    Motivo = u"CNPJ/CPF do responsável pela geração do CIOT está vazio."_s;
    return false;
}

// Compares sums and does not look at bank data. For a contract of 1000.00 with an advance of
// 300.00, components must add up to 1000.00 and, when paid in instalments, the instalments to
// 700.00, each within 0.02. Erros is cleared here and receives one line per mismatch.
bool TqxMDFe::ValidarValoresMDFe(int CodMdfe, QString &Erros)
{
    Erros.clear();
    const auto grupos = ControllerMdfeInfPag::Listar(CodMdfe);
    // Without payment groups there is nothing to compare, so even registered toll vouchers raise
    // no mismatch here.
    if (grupos->Count() == 0)
        return true;
    QStringList linhas;
    qint64 somaVales = 0;
    const auto vales = ControllerMdfePedagio::Listar(CodMdfe);
    for (const auto &v : *vales)
        somaVales += CentavosQx(v->Valorvalepedagio);

    // Declared outside the loop because toll components are totalled over the whole MDF-e, while
    // V, A, C and P restart with each payment.
    qint64 compPedagio = 0;
    for (const auto &g : *grupos) {
        const qint64 V = CentavosQx(g->Valortotal);
        const qint64 A = CentavosQx(g->Vadiant);
        qint64 C = 0;
        const auto comps = ControllerMdfeComp::ListarPorInfPag(g->Codmdfe_infpag);
        for (const auto &c : *comps) {
            C += CentavosQx(c->Vcomp);
            // A toll component counts twice on purpose: in C towards its own contract value, and
            // in compPedagio towards the vouchers.
            if (Contem(c->Tpcomp, u"Vale Ped"_s))
                compPedagio += CentavosQx(c->Vcomp);
        }
        if (DiferenteQx(C, V))
            linhas << u"Pagamento %1: Soma dos componentes (R$ %2) <> Valor do contrato (R$ %3)."_s
                          .arg(g->Codmdfe_infpag).arg(ValorQx(C), ValorQx(V));
        // One-sided check: an advance equal to the contract value is valid, and only an excess
        // beyond the tolerance is reported.
        if (A > V + kToleranciaQx)
            linhas << u"Pagamento %1: Adiantamento (R$ %2) > Valor do contrato (R$ %3)."_s
                          .arg(g->Codmdfe_infpag).arg(ValorQx(A), ValorQx(V));
        if (Contem(g->Indpag, u"Prazo"_s)) {
            qint64 P = 0;
            const auto parcelas = ControllerMdfeInfPrazo::ListarPorInfPag(g->Codmdfe_infpag);
            for (const auto &p : *parcelas)
                P += CentavosQx(p->Vparcela);
            // Instalments cover what the advance leaves open, so the comparison is with V - A and
            // not with V.
            if (DiferenteQx(P, V - A))
                linhas << u"Pagamento %1: Soma das parcelas (R$ %2) <> Valor do contrato - Adiantamento (R$ %3)."_s
                              .arg(g->Codmdfe_infpag).arg(ValorQx(P), ValorQx(V - A));
        }
    }
    // Runs once after the loop, in both directions: vouchers of 150.00 without a toll component
    // fail, and so does a toll component without vouchers. Zero on both sides passes.
    if (DiferenteQx(compPedagio, somaVales))
        linhas << u"Vale-Pedagio inconsistente: Componente \"Vale Pedagio\" (R$ %1) <> Soma dos pedagios "
                  "cadastrados (R$ %2). Cadastre um componente do tipo \"Vale Pedagio\" no infPag com o valor "
                  "total dos pedagios."_s.arg(ValorQx(compPedagio), ValorQx(somaVales));
    for (const QString &l : linhas) {
        if (!Erros.isEmpty())
            Erros += u"\r\n"_s;
        Erros += u" - "_s + l;
    }
    return Erros.isEmpty();
}

// Checks that each payment is complete enough for the layout. It appends to Erros without clearing
// it, so the messages already gathered by the caller survive.
void TqxMDFe::ValidarPagamentos(int CodMdfe, QStringList &Erros, QStringList &)
{
    const auto grupos = ControllerMdfeInfPag::Listar(CodMdfe);
    int n = 0;
    int brancos = 0;
    for (const auto &g : *grupos) {
        // Counted before the blank test, so the number in a message is the position in the list
        // with blank payments included. ValidarValoresMDFe quotes the record code instead.
        ++n;
        QString ipef, banco, agencia, pix;
        // A linked institution replaces the payment's own bank fields entirely. If its record is
        // not found, the four values stay empty and the payment is reported as lacking bank data.
        const bool temInstituicao = g->Codinstituicaopagamento.HasValue();
        if (temInstituicao) {
            const auto inst = ControllerMdfeInstituicaoPagamento::Obter(g->Codinstituicaopagamento.Value());
            if (inst && inst->Codinstituicaopagamento > 0) {
                ipef = Digitos(inst->Cnpjipef);
                banco = inst->Codbanco.trimmed();
                agencia = inst->Codagencia.trimmed();
                pix = inst->Chavepix.trimmed();
            }
        } else {
            ipef = Digitos(g->Cnpjipef);
            banco = g->Codbanco.trimmed();
            agencia = g->Codagencia.trimmed();
            pix = g->Chavepix.trimmed();
        }
        const bool temComp = ControllerMdfeComp::ListarPorInfPag(g->Codmdfe_infpag)->Count() > 0;
        const bool temParcela = ControllerMdfeInfPrazo::ListarPorInfPag(g->Codmdfe_infpag)->Count() > 0;
        // A payment is blank only if nothing at all was entered; a single component or a linked
        // institution is enough to have it checked as a real one.
        if (g->Codcontratante <= 0 && g->Indpag.trimmed().isEmpty() && g->Valortotal == 0 && !temInstituicao
            && ipef.isEmpty() && banco.isEmpty() && agencia.isEmpty() && pix.isEmpty() && !temComp && !temParcela) {
            ++brancos;
            // Skips the remaining checks, which would otherwise add several messages for a row the
            // user probably just needs to remove.
            continue;
        }
        if (!temComp)
            Erros << u"Pagamento #%1: nenhum componente (Comp) informado. O leiaute exige ao menos 1 componente "
                     "(Vale-Pedágio, Impostos, Despesas ou Outros)."_s.arg(n);
        if (Contem(g->Indpag, u"Prazo"_s) && !temParcela)
            Erros << u"Pagamento #%1 (À Prazo): nenhuma parcela cadastrada (infPrazo)."_s.arg(n);
        // The institution's CNPJ is sufficient identification, so bank, branch and PIX are not
        // examined once it is present, even if its length is wrong.
        if (!ipef.isEmpty()) {
            if (ipef.size() != 14)
                Erros << u"Pagamento #%1: CNPJ da Instituição de Pagamento (IPEF) inválido - deve ter 14 dígitos."_s
                             .arg(n);
            continue;
        }
        if (banco.isEmpty() && pix.isEmpty())
            Erros << u"Pagamento #%1: informe CNPJ IPEF, Código do Banco ou Chave PIX no grupo de informações "
                     "bancárias."_s.arg(n);
        // A PIX key waives the branch: bank plus PIX passes, bank alone does not.
        if (!banco.isEmpty() && agencia.isEmpty() && pix.isEmpty())
            Erros << u"Pagamento #%1: Código da Agência obrigatório quando o Código do Banco está preenchido."_s.arg(n);
        // PIX gives no waiver here. A branch with neither bank nor PIX gets this message as well
        // as the one asking for bank data.
        if (!agencia.isEmpty() && banco.isEmpty())
            Erros << u"Pagamento #%1: Código do Banco obrigatório quando a Agência está preenchida."_s.arg(n);
    }
    const QString cauda = u" (sem contratante, valor, forma de pagamento, banco ou componentes). "_s;
    if (brancos == 1)
        Erros << u"Existe 1 pagamento cadastrado em branco"_s + cauda
                     + u"Remova-o ou preencha-o na aba Valores -> Informações de Pagamento."_s;
    else if (brancos > 1)
        Erros << u"Existem %1 pagamentos cadastrados em branco"_s.arg(brancos) + cauda
                     + u"Remova-os ou preencha-os na aba Valores -> Informações de Pagamento."_s;
}

// Returns true when Erros ends up empty. Apart from an MDF-e that is not found, a failure does not
// stop the run, so the user sees the problems together. Both lists are cleared first, dropping
// whatever the caller had in them.
bool TqxMDFe::ValidarMDFeAntesTransmissao(int CodMdfe, QStringList &Erros, QStringList &Avisos)
{
    Erros.clear();
    Avisos.clear();
    const auto m = ControllerMdfe::Obter(CodMdfe);
    if (!m || m->Codmdfe <= 0) {
        Erros << u"MDF-e código %1 não encontrado."_s.arg(CodMdfe);
        return false;
    }
    // These fragments stop just before an accented letter, so the match does not depend on how the
    // accent is stored.
    const bool propria = Contem(m->Tipoemitente, u"Carga Pr"_s);
    const bool servico = Contem(m->Tipoemitente, u"Servi"_s);
    // Road as the writer writes it: a blank or unknown modal goes out as road.
    const bool rodo = ConverterModal(m->Modalidade) == TModalMDFe::moRodoviario;

    if (m->Tipoemitente.trimmed().isEmpty())
        Erros << u"Tipo do emitente não definido (Carga Própria ou Serviço de Transporte)."_s;
    if (m->Modalidade.trimmed().isEmpty())
        Erros << u"Modalidade não definida (Rodoviário, Aéreo, Aquaviário ou Ferroviário)."_s;
    if (m->Uf.trimmed().isEmpty())
        Erros << u"UF de origem (carregamento) não definida."_s;
    if (m->Localdedescarregamento.trimmed().isEmpty())
        Erros << u"UF de descarregamento não definida."_s;
    if (m->Formaemissao.trimmed().isEmpty())
        Erros << u"Forma de emissão não definida (Normal ou Contingência)."_s;
    if (m->Numerodfe < 1)
        Erros << u"Número do MDF-e não definido."_s;
    const auto emitente = ControllerEmitenteDFe::Obter(0);
    // The series rule is consulted only once a series exists. RecusaSerie answers with the refusal
    // text, and an empty string means accepted.
    if (m->Codmodeloserie < 1)
        Erros << u"Modelo/Série não definido."_s;
    else if (const QString recusa = RecusaSerie(*m, emitente ? emitente->Cnpjcpf : QString()); !recusa.isEmpty())
        Erros << recusa;

    // Stays null for other modals and for a vehicle not found; later checks rely on non-null
    // meaning a real record.
    std::unique_ptr<TMdfeVeiculo> veiculo;
    if (rodo) {
        if (m->Codveiculomdfe < 1) {
            Erros << u"Veículo de tração não definido (campo \"Veículo Tração\" no alto do Cadastro MDFe)."_s;
        } else {
            veiculo = ControllerMdfeVeiculo::Obter(m->Codveiculomdfe);
            if (!veiculo || veiculo->Codveiculomdfe <= 0) {
                // Drops a record without a valid code, so the checks below do not add complaints
                // about its empty fields.
                veiculo.reset();
                Erros << u"Veículo de tração não encontrado no cadastro."_s;
            }
        }
        if (veiculo) {
            if (AlfaNum(veiculo->Placa).size() != 7)
                Avisos << u"Placa do veículo de tração \"%1\" parece inválida (esperado 7 caracteres alfanuméricos)."_s
                              .arg(veiculo->Placa);
            if (servico && veiculo->Rntrcveiculo.trimmed().isEmpty())
                Erros << u"RNTRC do veículo de tração obrigatório para Prestador de Serviço (cStat 686/687)."_s;
            // The owner's document is demanded only for third-party vehicles; one marked as the
            // issuer's needs none.
            if (!IgualSemCaixa(veiculo->Emitenteproprietario, u"Emitente"_s) && Digitos(veiculo->Cpfcnpj).isEmpty())
                Erros << u"Veículo de tração com proprietário terceiro deve ter CNPJ/CPF informado (F103/cStat 718)."_s;
        }
        const auto rel = ControllerMdfeCondutorRel::Listar(CodMdfe);
        if (rel->Count() == 0)
            Erros << u"Nenhum condutor cadastrado (rodoviário exige pelo menos 1 condutor)."_s;
        for (int i = 0; i < rel->Count(); ++i) {
            const auto c = ControllerMdfeCondutor::Obter((*rel)[i]->Codcondutor);
            if (!c || c->Codcondutor <= 0)
                continue;
            if (Digitos(c->Cpfcondutor).size() != 11)
                Erros << u"Condutor \"%1\": CPF inválido (F100/cStat 645)."_s.arg(c->Nomecondutor);
            if (c->Nomecondutor.trimmed().size() > kMaxNomeCondutor)
                Erros << u"Condutor \"%1\": nome com mais de %2 caracteres, o limite do MDF-e (campo \"Nome "
                         "Condutor\" do Cadastro Condutor MDFE)."_s.arg(c->Nomecondutor,
                                                                        QString::number(kMaxNomeCondutor));
            // Looks only at later rows and stops at the first match, so each pair is not reported
            // from both sides. The same driver linked three times gives two messages.
            for (int j = i + 1; j < rel->Count(); ++j)
                if ((*rel)[j]->Codcondutor == (*rel)[i]->Codcondutor) {
                    Erros << u"Condutor \"%1\" duplicado (F99/cStat 577)."_s.arg(c->Nomecondutor);
                    break;
                }
        }
    }

    if (ControllerMdfeMunCarrega::Listar(CodMdfe)->Count() == 0)
        Erros << u"Nenhum local de carregamento informado (aba Rota)."_s;

    // Both lists are loaded whatever the issuer type, because the cStat 638 and 639 checks further
    // down need the list the type forbids.
    const auto nfes = ControllerMdfeNfe::Listar(CodMdfe);
    const auto ctes = ControllerMdfeCte::Listar(CodMdfe);
    if (propria) {
        if (nfes->Count() == 0)
            Erros << u"Carga Própria: ao menos uma NF-e deve estar vinculada (aba Documentos > NF-e)."_s;
        for (const auto &n : *nfes)
            if (n->Codcidade < 1)
                Erros << u"NF-e #%1 sem cidade de descarga."_s.arg(n->Codnfemdfe);
    } else if (servico) {
        if (ctes->Count() == 0)
            Erros << u"Prestador de Serviço: ao menos um CT-e deve estar vinculado (aba Documentos > CT-e)."_s;
        for (const auto &c : *ctes)
            if (c->Codcidade < 1)
                Erros << u"CT-e #%1 sem cidade de descarga."_s.arg(c->Codctemdfe);
        for (const auto &c : *ctes)
            if (Digitos(c->Chaveacesso).size() != 44)
                Erros << u"CT-e #%1 com chave de acesso inválida (esperado 44 dígitos)."_s.arg(c->Codctemdfe);
    }

    const QString docEmitente = emitente ? AlfaNum(emitente->Cnpjcpf) : QString();
    const auto vales = ControllerMdfePedagio::Listar(CodMdfe);
    if (vales->Count() > 0 && rodo && m->Categcombveic.trimmed().isEmpty())
        Erros << u"Categoria de combinação veicular obrigatória quando há vale-pedágio (F95/cStat 731)."_s;
    for (const auto &v : *vales) {
        if (AlfaNum(v->Cnpjempresafornecedoracnpj).size() != 14)
            Erros << u"CNPJ do fornecedor do vale-pedágio inválido (F96/cStat 732)."_s;
        // With neither document filled in validly the issuer is assumed and a warning suffices.
        // Otherwise ResponsavelPagamentoPedagio settles the payer, and an empty answer is an
        // error.
        if (DocumentoValido(v->Cnpjresponsavelpagamento).isEmpty() && DocumentoValido(v->Cpfresponsavelpagamento).isEmpty()) {
            Avisos << u"Vale-pedágio sem responsável pelo pagamento - assume-se emitente."_s;
        } else {
            const QString pagador = ResponsavelPagamentoPedagio(*v);
            // Testing for empty first also keeps an empty payer from matching docEmitente, which
            // is empty when there is no issuer record.
            if (pagador.isEmpty())
                Erros << u"CNPJ/CPF do responsável pelo pagamento do vale-pedágio inválido (cStat 734)."_s;
            else if (pagador == docEmitente)
                Avisos << u"Responsável pelo pagamento do vale-pedágio é o próprio emitente: pela regra do MOC o "
                          "CNPJ/CPF dele não vai no XML."_s;
        }
        if (v->Valorvalepedagio <= 0)
            Avisos << u"Vale-pedágio com valor zerado."_s;
    }
    if (vales->Count() == 0 && rodo && servico)
        Avisos << u"Nenhum vale-pedágio cadastrado. Verifique se a operação exige vale-pedágio (Lei 10.209/2001)."_s;
    if (servico && ControllerMdfeContratanteRel::Listar(CodMdfe)->Count() == 0)
        Avisos << u"Prestador de Serviço sem contratante cadastrado (aba Contratantes)."_s;
    if (servico && nfes->Count() > 0)
        Erros << u"cStat 638: Prestador de Serviço de Transporte NÃO pode ter NF-e vinculada. Remova as NF-e ou "
                 "troque o tipo de emitente."_s;
    if (propria && ctes->Count() > 0)
        Erros << u"cStat 639: Carga Própria NÃO pode ter CT-e vinculado. Remova os CT-e ou troque o tipo de "
                 "emitente."_s;

    const QString ufIni = m->Uf.trimmed();
    const QString ufFim = m->Localdedescarregamento.trimmed();
    // "EX" is tested separately because equal values are not enough: EX to EX must be refused too.
    // Missing states are skipped here, having been reported above.
    if (Contem(m->Tipoemitente, u"Globalizado"_s) && !ufIni.isEmpty() && !ufFim.isEmpty()
        && (m->Uf != m->Localdedescarregamento || IgualSemCaixa(ufIni, u"EX"_s) || IgualSemCaixa(ufFim, u"EX"_s)))
        Erros << u"cStat 541: Tipo de emitente CT-e Globalizado - inválido para operações interestaduais ou com "
                 "exterior."_s;

    if (emitente && !emitente->Cnpjcpf.trimmed().isEmpty() && emitente->Codigomunicipio > 0
        && !emitente->Uf.trimmed().isEmpty()) {
        const QString mun = QString::number(emitente->Codigomunicipio);
        const QString cUF = QString::number(SiglaUFToCodigoIBGE(emitente->Uf));
        // The first two digits of an IBGE municipality code are the state's code. City 3550308
        // gives "35", which matches SP; with RJ, code 33, it is refused.
        if (mun.size() >= 2 && mun.left(2) != cUF)
            Erros << u"cStat 226: código do município do emitente (%1) não pertence à UF do emitente \"%2\" (cUF %3). "
                     "Corrija o cadastro do emitente."_s.arg(mun, emitente->Uf, cUF);
    }

    // A non-null vehicle also implies road transport. "Nenhum" is treated like a blank field, and
    // the finding is a warning that does not block.
    if (propria && veiculo && IgualSemCaixa(veiculo->Emitenteproprietario, u"Emitente"_s)
        && !veiculo->Tipotransportador.trimmed().isEmpty()
        && !IgualSemCaixa(veiculo->Tipotransportador.trimmed(), u"Nenhum"_s))
        Avisos << u"cStat 458: Tipo de transportador (tpTransp = \""_s + veiculo->Tipotransportador
                      + u"\") não deve ser preenchido em Carga Própria com veículo do próprio emitente. Deixe em "
                        "branco/Nenhum."_s;

    // The largest eight-digit value, 99999999, still passes. An unset cMDF is skipped by both
    // checks, and HasValue must be tested before Value is read.
    if (m->Cmdf.HasValue() && m->Cmdf.Value() > 99999999)
        Erros << u"cStat 897: cMDF (%1) inválido - não cabe em 8 dígitos."_s.arg(m->Cmdf.Value());
    if (m->Cmdf.HasValue() && m->Cmdf.Value() > 0 && m->Cmdf.Value() == m->Numerodfe)
        Erros << u"cStat 897: cMDF não pode ser igual ao número do MDF-e."_s;

    QString motivo;
    // The reason matters only when a CIOT is required; the exemption text ExigeCIOT writes is
    // discarded here. The message joins why it is needed with what CiotPronto found lacking.
    if (ExigeCIOT(*m, motivo)) {
        QString pendencia;
        if (!CiotPronto(CodMdfe, pendencia))
            Erros << u"CIOT obrigatório ("_s + motivo + u"). Pendência: "_s + pendencia
                         + u". Multa de R$ 10.500,00 por descumprimento da Resolução ANTT 6.078/2026."_s;
    }

    ValidarPagamentos(CodMdfe, Erros, Avisos);

    // Needs a buffer of its own, since ValidarValoresMDFe clears its output. Its lines enter Erros
    // as a single multi-line entry.
    QString errosValores;
    if (!ValidarValoresMDFe(CodMdfe, errosValores))
        Erros << u"Valores inconsistentes no infPag:\r\n"_s + errosValores;

    return Erros.isEmpty();
}
