/*
 * Writes the fields and groups of one add-operation request, taking the values from
 * CIOT->AdicionarOperacao and passing them to the Texto, Campo, Flag and Grupo writers.
 * AdicionarOperacao drives everything: the order of its calls is the order in which elements are
 * handed over, and the trip kind decides which calls are skipped. The people and companies of the
 * operation share one routine, Parte, which gets its identifiers from a TIdsParte built by
 * IdsParte or IdsDestinatario. Contratado, Motorista, Veiculos and Mensagens each write a group
 * with fixed or passed identifiers.
 */
#include "zcnCIOTW_eFrete.h"
#include "zcnCIOTW_eFretePrefixos.h"

using namespace Qt::StringLiterals;
using namespace eFretePrefixos;

// The body of AdicionarOperacaoTransporte: which parts the trip kind lets through, and the
// groups only this request has.

namespace {

using TIdsParte = TCIOTW_eFrete::TIdsParte;

// Builds the identifiers of a part whose numbers run on from its group number. For 113 the group
// is AP113, name, document and address group are AP114 to AP116, the six address fields AP117 to
// AP122, e-mail AP123, phone group AP124, the nine phone fields AP125 to AP133 and the payment
// flag AP134.
TIdsParte IdsParte(int grupo)
{
    // The initialiser is positional, so the two empty braces hold the places of the lists filled
    // by the loops below; reordering the members of TIdsParte would shift identifiers silently.
    TIdsParte ids{IdAP(grupo), IdAP(grupo + 1), IdAP(grupo + 2), IdAP(grupo + 3), {}, IdAP(grupo + 10), IdAP(grupo + 11),
                  {},        IdAP(grupo + 21)};
    for (int i = 4; i <= 9; ++i)
        ids.CamposEndereco << IdAP(grupo + i);
    for (int i = 12; i <= 20; ++i)
        ids.CamposTelefones << IdAP(grupo + i);
    return ids;
}

// The receiver's identifiers do not follow the others' run.
TIdsParte IdsDestinatario()
{
    TIdsParte ids{IdAP(94), IdAP(95), IdAP(96), IdAP(97), {}, IdAP(101), IdAP(102), {}, IdAP(115)};
    // Written out as literals because IdAP does not pad with zeros: IdAP(95) gives AP95, not
    // AP095.
    ids.CamposEndereco = {u"AP095"_s, u"AP096"_s, u"AP097"_s, u"AP098"_s, u"AP099"_s, u"AP100"_s};
    for (int n = 103; n <= 111; ++n)
        ids.CamposTelefones << IdAP(n);
    return ids;
}
} // namespace

void TCIOTW_eFrete::AdicionarOperacao()
{
    const TAdicionarOperacao &a = *CIOT->AdicionarOperacao;
    const TpTipoViagem tipo = a.TipoViagem;
    const bool tac = tipo == TAC_Agregado;
    const bool frota = tipo == Frota;

    Texto(kObj1, u"AP01"_s, u"TipoViagem"_s, 1, 1, 1, TpTipoViagemToStr(tipo));
    Texto(kObj1, u"AP02"_s, u"TipoPagamento"_s, 1, 20, 1, TpTipoPagamentoToStr(a.TipoPagamento));
    Texto(kAdic, u"AP04"_s, u"MatrizCNPJ"_s, 14, 14, 1, a.MatrizCNPJ);
    Texto(kAdic, u"AP05"_s, u"FilialCNPJ"_s, 14, 14, 0, a.FilialCNPJ);
    Texto(kAdic, u"AP06"_s, u"IdOperacaoCliente"_s, 1, 1, 0, a.IdOperacaoCliente,
          u"Id / Chave primária da operação de transporte no sistema do Cliente."_s);
    // An aggregated-driver trip (TAC_Agregado) sends no start date, while the end date below goes
    // out for every trip kind.
    if (!tac)
        Campo(kAdic, tcDatHor, u"AP07"_s, u"DataInicioViagem"_s, 10, 10, 1, QVariant::fromValue(a.DataInicioViagem));
    Campo(kAdic, tcDatHor, u"AP08"_s, u"DataFimViagem"_s, 10, 10, 1, QVariant::fromValue(a.DataFimViagem),
          u"Data prevista para o fim de viagem."_s);
    if (!tac) {
        Campo(kAdic, tcInt, u"AP09"_s, u"CodigoNCMNaturezaCarga"_s, 1, 4, 1, a.CodigoNCMNaturezaCarga);
        Campo(kAdic, tcDe5, u"AP10"_s, u"PesoCarga"_s, 1, 1, 1, a.PesoCarga);
        // Packaging is left out for Fracionado as well as for TAC_Agregado, so only the remaining
        // kinds send it.
        if (tipo != Fracionado)
            Texto(kAdic, u"AP11"_s, u"TipoEmbalagem"_s, 1, 1, 1, tpTipoEmbalagemToStr(a.TipoEmbalagem));
    }

    // Trips are written only for these two kinds; Frota and TAC_Agregado skip them even when the
    // collection has items.
    if (tipo == Padrao || tipo == Fracionado)
        Viagens(*a.Viagens, ulAdicionar);
    if (!frota)
        Impostos(*a.Impostos, true);
    Pagamentos(*a.Pagamentos, ulAdicionar);
    if (!a.Contratado->CpfOuCnpj.isEmpty())
        Contratado(*a.Contratado);
    if (!a.Motorista->CpfOuCnpj.isEmpty())
        Motorista(*a.Motorista);

    // A part goes out only if the trip kind permits it and its document has something other than
    // blanks. The document is thus the switch for the whole group: a name or address without it is
    // not sent.
    const auto parte = [&](const QString &nome, const TPessoa &p, const TIdsParte &ids, bool permitida) {
        if (permitida && !p.CpfOuCnpj.trimmed().isEmpty())
            Parte(nome, p, ids);
    };
    // Frota keeps only Contratante, Remetente and ProprietarioCarga of these seven parts. The
    // names passed here are also compared inside Parte, so the spelling of Destinatario and
    // Contratante must match there.
    parte(u"Destinatario"_s, *a.Destinatario, IdsDestinatario(), !frota);
    parte(u"Contratante"_s, *a.Contratante, IdsParte(113), true);
    parte(u"Subcontratante"_s, *a.Subcontratante, IdsParte(136), !frota);
    parte(u"Consignatario"_s, *a.Consignatario, IdsParte(158), !frota);
    parte(u"TomadorServico"_s, *a.TomadorServico, IdsParte(180), !frota);
    parte(u"Remetente"_s, *a.Remetente, IdsParte(202), true);
    parte(u"ProprietarioCarga"_s, *a.ProprietarioCarga, IdsParte(224), true);

    Veiculos(kAdic, *a.Veiculos);
    Texto(kAdic, u"AP207"_s, u"CodigoIdentificacaoOperacaoPrincipal"_s, 1, 1, 0,
          a.CodigoIdentificacaoOperacaoPrincipal);
    Mensagens(u"ObservacoesAoTransportador"_s, u"AP208"_s, u"AP250"_s, *a.ObservacoesAoTransportador);
    Mensagens(u"ObservacoesAoCredenciado"_s, u"AP251"_s, u"AP252"_s, *a.ObservacoesAoCredenciado);
    // edNenhum stands for no choice and leaves the element out.
    if (a.EntregaDocumentacao != edNenhum)
        Texto(kAdic, u"AP253"_s, u"EntregaDocumentacao"_s, 1, 1, 1, TpEntregaDocumentacaoToStr(a.EntregaDocumentacao));
    Campo(kAdic, tcInt, u"AP254"_s, u"QuantidadeSaques"_s, 1, 1, 1, a.QuantidadeSaques);
    Campo(kAdic, tcInt, u"AP255"_s, u"QuantidadeTransferencias"_s, 1, 1, 1, a.QuantidadeTransferencias);
    Campo(kAdic, tcDe2, u"AP256"_s, u"ValorSaques"_s, 1, 1, 1, a.ValorSaques);
    Campo(kAdic, tcDe2, u"AP257"_s, u"ValorTransferencias"_s, 1, 1, 1, a.ValorTransferencias);
    // What follows is not sent for TAC_Agregado, so a field needed by every trip kind has to be
    // added above this return.
    if (tac)
        return;
    Texto(kAdic, u"AP258"_s, u"CodigoTipoCarga"_s, 1, 1, 1, tpTipoCargaToStr(a.CodigoTipoCarga));
    Flag(kAdic, u"AP259"_s, u"AltoDesempenho"_s, a.AltoDesempenho);
    // The count is tested first so that an empty list does not produce an empty group.
    if (a.ContratantesCargaFracionada->Count() > 0)
        Grupo(kAdic, u"ContratantesCargaFracionada"_s, u"AP216"_s, [&] {
            for (const TPessoa &p : *a.ContratantesCargaFracionada)
                Texto(kAdic, u"AP216"_s, u"string"_s, 1, 14, 1, p.CpfOuCnpj);
        });
    Flag(kAdic, u"AP259"_s, u"ComposicaoVeicular"_s, a.ComposicaoVeicular);
    Flag(kAdic, u"AP259"_s, u"RetornoVazio"_s, a.RetornoVazio);
}

void TCIOTW_eFrete::Contratado(const TPessoa &p)
{
    Grupo(kAdic, u"Contratado"_s, u"AP85"_s, [&] {
        Texto(kAdic, u"AP86"_s, u"CpfOuCnpj"_s, 1, 1, 1, p.CpfOuCnpj);
        Texto(kAdic, u"AP87"_s, u"RNTRC"_s, 1, 1, 1, p.RNTRC);
    });
}

void TCIOTW_eFrete::Motorista(const TMotorista &m)
{
    Grupo(kAdic, u"Motorista"_s, u"AP88"_s, [&] {
        Texto(kAdic, u"AP89"_s, u"CpfOuCnpj"_s, 1, 11, 1, m.CpfOuCnpj, u"CPF ou CNPJ do Motorista."_s);
        Texto(kAdic, u"AP90"_s, u"CNH"_s, 1, 11, 1, m.CNH);
        // A number of 0 means no mobile phone; the area code alone does not bring the group out.
        if (m.Celular->Numero != 0)
            Grupo(kObj1, u"Celular"_s, u"AP91"_s, [&] {
                Campo(kObj, tcInt, u"AP92"_s, u"DDD"_s, 1, 2, 1, m.Celular->DDD);
                Campo(kObj, tcInt, u"AP38"_s, u"Numero"_s, 8, 9, 1, m.Celular->Numero);
            });
    });
}

void TCIOTW_eFrete::Parte(const QString &nome, const TPessoa &p, const TIdsParte &ids)
{
    const bool destinatario = nome == u"Destinatario"_s;
    const bool contratante = nome == u"Contratante"_s;
    // Recipient and contractor pass 11 and 14 as bounds, the lengths of a CPF and a CNPJ; the
    // other parts pass 1 and 1.
    const int minimoDoc = destinatario || contratante ? 11 : 1;
    const int maximoDoc = destinatario || contratante ? 14 : 1;
    const TUsoEndereco uso = destinatario ? ueDestinatario : contratante ? ueContratante : ueParte;
    Grupo(kObj1, nome, ids.Grupo, [&] {
        Texto(kAdic, ids.Nome, u"NomeOuRazaoSocial"_s, 1, 1, 0, p.NomeOuRazaoSocial);
        Texto(kAdic, ids.Documento, u"CpfOuCnpj"_s, minimoDoc, maximoDoc, 1, p.CpfOuCnpj);
        Endereco(*p.Endereco, uso, ids.Endereco, ids.CamposEndereco);
        Texto(kAdic, ids.EMail, u"EMail"_s, 1, 1, 0, p.EMail);
        Telefones(*p.Telefones, uso, ids.Telefones, ids.CamposTelefones);
        Flag(kAdic, ids.Responsavel, u"ResponsavelPeloPagamento"_s, p.ResponsavelPeloPagamento,
             destinatario ? u"Informar se é o responsável pelo pagamento da Operação de Transporte. True = Sim. "
                            "False = Não"_s
                          : QString());
        // Only the contractor carries an RNTRC. Its AP135 is the number right after the run that
        // IdsParte(113) ends at AP134.
        if (contratante)
            Texto(kObj1, IdAP(135), u"RNTRC"_s, 1, 1, 0, p.RNTRC);
    });
}

void TCIOTW_eFrete::Veiculos(const QString &prefixo, const TVeiculoCollection &veiculos)
{
    // The prefix selects the layout. With adic: each vehicle gets its own Veiculos group holding
    // the plate; with another prefix a single Veiculos group wraps one Veiculo group per vehicle.
    // An empty collection writes nothing in either case.
    if (prefixo == kAdic) {
        for (const TVeiculoCollectionItem &v : veiculos)
            Grupo(kAdic, u"Veiculos"_s, IdAP(246), [&] { Texto(kAdic1, IdAP(247), u"Placa"_s, 1, 7, 1, v.Placa()); });
        return;
    }
    if (veiculos.Count() == 0)
        return;
    Grupo(prefixo, u"Veiculos"_s, IdAP(205), [&] {
        for (const TVeiculoCollectionItem &v : veiculos)
            Grupo(prefixo, u"Veiculo"_s, IdAP(201), [&] { Texto(prefixo, IdAP(202), u"Placa"_s, 1, 7, 1, v.Placa()); });
    });
}

void TCIOTW_eFrete::Mensagens(const QString &tag, const QString &id, const QString &idItem,
                              const TMensagemCollection &mensagens)
{
    // Without messages the surrounding group is omitted too.
    if (mensagens.Count() == 0)
        return;
    Grupo(kAdic, tag, id, [&] {
        for (const TMensagemCollectionItem &m : mensagens)
            Texto(kAdic, idItem, u"string"_s, 1, 1, 1, m.Mensagem);
    });
}
