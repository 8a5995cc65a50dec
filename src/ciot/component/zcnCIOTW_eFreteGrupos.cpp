/*
 * Writes the parts that eFrete requests have in common, from addresses and phones to trips,
 * invoices, payments and taxes. The caller passes a usage value, which is handed down: Viagens
 * runs Viagem for each trip, which calls Valores, Banco and Notas, while Pagamentos runs Pagamento
 * for each payment, which calls Banco. All output goes through Grupo, Campo and Texto into the
 * shared generator, so the order of statements is the order of elements. The methods only read the
 * collections, and the tests at their start decide whether a group appears at all.
 */
#include "zcnCIOTW_eFrete.h"
#include "zcnCIOTW_eFretePrefixos.h"

using namespace Qt::StringLiterals;
using namespace eFretePrefixos;

// The groups several eFrete requests share; each use differs in prefixes, identifiers,
// occurrences and wrappers only.

namespace {

// Both ends are included: Ids(12, 17) gives six identifiers, one for each address field, and
// Ids(19, 27) gives nine for the phones. The list is empty when primeiro is above ultimo.
QStringList Ids(int primeiro, int ultimo)
{
    QStringList ids;
    for (int n = primeiro; n <= ultimo; ++n)
        ids << IdAP(n);
    return ids;
}

// Text made only of spaces counts as empty, so blank bank data does not open a group.
bool Preenchido(const QString &texto)
{
    return !texto.trimmed().isEmpty();
}

// These texts are passed as the descricao argument of payment and bank fields, not as field
// values.
const QString kDescDataLiberacao = u"Data em que o pagamento será liberado para saque."_s;
const QString kDescValor = u"Valor do pagamento."_s;
const QString kDescTipoPagamento = u"Tipo de pagamento que será usado pelo contratante. Restrito aos itens da enum: "
                                   "-TransferenciaBancaria -eFRETE"_s;
const QString kDescCategoria = u"Categoria relacionada ao pagamento realizado. Restrita aos membros da ENUM: "
                               "-Adiantamento, -Estadia, -Quitacao, -SemCategoria, -Frota "_s;
const QString kDescDocumento = u"Documento relacionado a viagem."_s;
const QString kDescIndicador = u"Indicador de parcelamento."_s;
const QString kDescCpfCnpj = u"CPF ou CNPJ do recebedor do pagamento."_s;
const QString kDescParcela = u"Número da parcela."_s;
const QString kDescCodigoPagamento = u"Campo em validação pela ANTT."_s;
const QString kDescInstituicao = u"Código de compensação da instituição bancária que será realizado o pagamento. "_s;
const QString kDescAgencia = u"Agência na qual o contratado possui conta com dígito (se houver)."_s;
const QString kDescConta = u"Conta do contratado com dígito. "_s;
} // namespace

void TCIOTW_eFrete::Endereco(const TEndereco &e, TUsoEndereco uso, const QString &grupoId, const QStringList &ids)
{
    // The municipality code alone decides: an address with a street but code 0 writes nothing and
    // gives no alert.
    if (e.CodigoMunicipio <= 0)
        return;
    const bool registro = uso == ueRegistro;
    const QString grupo = registro ? kObj : kAdic;
    const QString campo = registro ? kObj1 : kObj;
    // Registers use the fixed identifiers 12 to 17; other uses depend on the caller's list, which
    // must follow the order of the six fields below. QStringList::value gives an empty string past
    // the end, so a short list loses identifiers but no fields.
    const QStringList id = registro ? Ids(12, 17) : ids;
    // Registers and ueDestinatario need a CEP of exactly 8 characters. The other uses accept 1 to
    // 9, which leaves room for a hyphen.
    const bool cepFixo = registro || uso == ueDestinatario;
    // Both bounds are 7 for the municipality code, except for ueParte, where a shorter code is
    // also within bounds.
    const bool municipioFixo = uso != ueParte;
    Grupo(grupo, u"Endereco"_s, registro ? IdAP(11) : grupoId, [&] {
        Texto(campo, id.value(0), u"Bairro"_s, 1, 1, 0, e.Bairro);
        Texto(campo, id.value(1), u"Rua"_s, 1, 1, 0, e.Rua);
        Texto(campo, id.value(2), u"Numero"_s, 1, 1, 0, e.Numero);
        Texto(campo, id.value(3), u"Complemento"_s, 1, 1, 0, e.Complemento);
        Texto(campo, id.value(4), u"CEP"_s, cepFixo ? 8 : 1, cepFixo ? 8 : 9, 0, e.CEP);
        Campo(campo, tcInt, id.value(5), u"CodigoMunicipio"_s, municipioFixo ? 7 : 1, 7, 1, e.CodigoMunicipio);
    });
}

void TCIOTW_eFrete::Telefones(const TTelefones &t, TUsoEndereco uso, const QString &grupoId, const QStringList &ids)
{
    // One number above zero is enough to open the group; an area code without a number does not
    // count.
    if (t.Celular->Numero <= 0 && t.Fixo->Numero <= 0 && t.Fax->Numero <= 0)
        return;
    const bool registro = uso == ueRegistro;
    const QString grupo = registro ? kObj : kAdic;
    const QString campo = registro ? kObj1 : kObj;
    const QStringList id = registro ? Ids(19, 27) : ids;
    // For ueContratante the area code and number are optional fields; in the other uses they are
    // required once the phone is written.
    const int ocorrencia = uso == ueContratante ? 0 : 1;
    Grupo(grupo, u"Telefones"_s, registro ? IdAP(18) : grupoId, [&] {
        // The index i points to the phone's own identifier, and DDD and Numero take the next two.
        // Fixo starts at 3, so in a register its identifiers are 22, 23 and 24.
        const auto telefone = [&](const QString &tag, const TTelefone &f, int i) {
            if (f.Numero <= 0)
                return;
            Grupo(campo, tag, id.value(i), [&] {
                Campo(campo, tcInt, id.value(i + 1), u"DDD"_s, 1, 2, ocorrencia, f.DDD);
                Campo(campo, tcInt, id.value(i + 2), u"Numero"_s, 8, 9, ocorrencia, f.Numero);
            });
        };
        telefone(u"Celular"_s, *t.Celular, 0);
        telefone(u"Fixo"_s, *t.Fixo, 3);
        telefone(u"Fax"_s, *t.Fax, 6);
    });
}

void TCIOTW_eFrete::Banco(const TInformacoesBancarias &b, TUsoBanco uso)
{
    // Any one of the three texts opens the group. TipoConta is not tested, since an enum has a
    // value even when no account was given.
    if (!Preenchido(b.InstituicaoBancaria) && !Preenchido(b.Agencia) && !Preenchido(b.Conta))
        return;
    const bool adicionar = uso == ubPagamentoAdicionar;
    const bool viagem = uso == ubViagemAdicionarViagem || uso == ubViagemEncerrar;
    const QString p = adicionar ? kObj2 : kObj;
    // Number of the group's identifier, with the four fields right after it: 78 and then 79 to 82
    // for a payment of a new operation, 32 and 33 to 36 for a trip, 75 and 76 to 79 for the other
    // payments.
    const int grupo = adicionar ? 78 : viagem ? 32 : 75;
    // Bank data of a trip is written without descriptions; that of a payment has them.
    const auto desc = [&](const QString &d) { return viagem ? QString() : d; };
    Grupo(p, u"InformacoesBancarias"_s, IdAP(grupo), [&] {
        Texto(p, IdAP(grupo + 1), u"InstituicaoBancaria"_s, 1, 1, 0, b.InstituicaoBancaria, desc(kDescInstituicao));
        Texto(p, IdAP(grupo + 2), u"Agencia"_s, 1, 1, 0, b.Agencia, desc(kDescAgencia));
        Texto(p, IdAP(grupo + 3), u"Conta"_s, 1, 1, 0, b.Conta, desc(kDescConta));
        Texto(p, IdAP(grupo + 4), u"TipoConta"_s, 1, 15, adicionar ? 0 : 1, tpTipoContaToStr(b.TipoConta));
    });
}

void TCIOTW_eFrete::Valores(const TValoresOT &v, bool adicionar)
{
    // Only TotalOperacao is tested, so the other amounts are not sent when it is zero, even if
    // they are filled.
    if (v.TotalOperacao <= 0)
        return;
    const QString p = adicionar ? kObj2 : kObj;
    // Each field adds its position to the group's number: TotalDeQuitacao, the fourth, has 27 when
    // the operation is added and 23 otherwise.
    const int g = adicionar ? 23 : 19;
    // Other credits and debits are optional when the operation is added and required in the other
    // uses.
    const int outros = adicionar ? 0 : 1;
    Grupo(p, u"Valores"_s, IdAP(g), [&] {
        Campo(p, tcDe2, IdAP(g + 1), u"TotalOperacao"_s, 1, 1, 1, v.TotalOperacao);
        Campo(p, tcDe2, IdAP(g + 2), u"TotalViagem"_s, 1, 1, 1, v.TotalViagem);
        Campo(p, tcDe2, IdAP(g + 3), u"TotalDeAdiantamento"_s, 1, 1, 1, v.TotalDeAdiantamento);
        Campo(p, tcDe2, IdAP(g + 4), u"TotalDeQuitacao"_s, 1, 1, 1, v.TotalDeQuitacao);
        Campo(p, tcDe2, IdAP(g + 5), u"Combustivel"_s, 1, 1, 1, v.Combustivel);
        Campo(p, tcDe2, IdAP(g + 6), u"Pedagio"_s, 1, 1, 1, v.Pedagio);
        Campo(p, tcDe2, IdAP(g + 7), u"OutrosCreditos"_s, 1, 1, outros, v.OutrosCreditos);
        Texto(p, IdAP(g + 8), u"JustificativaOutrosCreditos"_s, 1, 1, 0, v.JustificativaOutrosCreditos);
        Campo(p, tcDe2, IdAP(g + 9), u"Seguro"_s, 1, 1, 1, v.Seguro);
        Campo(p, tcDe2, IdAP(g + 10), u"OutrosDebitos"_s, 1, 1, outros, v.OutrosDebitos);
        Texto(p, IdAP(g + 11), u"JustificativaOutrosDebitos"_s, 1, 1, 0, v.JustificativaOutrosDebitos);
    });
}

void TCIOTW_eFrete::Impostos(const TImpostos &i, bool adicionar)
{
    // A new operation sends its taxes even when all are zero. Otherwise one of the five amounts
    // must be above zero; a description alone does not open the group.
    if (!adicionar && i.IRRF <= 0 && i.SestSenat <= 0 && i.INSS <= 0 && i.ISSQN <= 0 && i.OutrosImpostos <= 0)
        return;
    const QString grupo = adicionar ? kObj1 : kObj;
    const QString p = adicionar ? kObj2 : kObj;
    // The fields follow the group's number, so on closing IRRF has 62 and DescricaoOutrosImpostos
    // 67, against 65 and 70 when adding.
    const int g = adicionar ? 64 : 61;
    Grupo(grupo, u"Impostos"_s, IdAP(g), [&] {
        Campo(p, tcDe2, IdAP(g + 1), u"IRRF"_s, 1, 1, 1, i.IRRF, u"Valor destinado ao IRRF"_s);
        Campo(p, tcDe2, IdAP(g + 2), u"SestSenat"_s, 1, 1, 1, i.SestSenat, u"Valor destinado ao SEST / SENAT"_s);
        Campo(p, tcDe2, IdAP(g + 3), u"INSS"_s, 1, 1, 1, i.INSS, u"Valor destinado ao INSS."_s);
        Campo(p, tcDe2, IdAP(g + 4), u"ISSQN"_s, 1, 1, 1, i.ISSQN, u"Valor destinado ao ISSQN."_s);
        Campo(p, tcDe2, IdAP(g + 5), u"OutrosImpostos"_s, 1, 1, adicionar ? 0 : 1, i.OutrosImpostos,
              u"Valor destinado a outros impostos não previstos."_s);
        Texto(p, IdAP(g + 6), u"DescricaoOutrosImpostos"_s, 1, 1, 0, i.DescricaoOutrosImpostos);
    });
}

void TCIOTW_eFrete::Viagens(const TViagemCollection &viagens, TUsoLista uso)
{
    // A new operation repeats the Viagens element for each trip, with no list around them. Two
    // trips give two Viagens elements here, but one Viagens with two Viagem elements in the uses
    // below.
    if (uso == ulAdicionar) {
        for (const TViagemCollectionItem &v : viagens)
            Grupo(kAdic, u"Viagens"_s, IdAP(16), [&] { Viagem(v, uso); });
        return;
    }
    const QString p = uso == ulEncerrar ? kEnc : kAdic;
    // Only closing leaves out an empty list; a request that adds trips still gets a Viagens
    // element with nothing in it.
    if (uso == ulEncerrar && viagens.Count() == 0)
        return;
    Grupo(p, u"Viagens"_s, IdAP(12), [&] {
        for (const TViagemCollectionItem &v : viagens)
            Grupo(p, u"Viagem"_s, IdAP(12), [&] { Viagem(v, uso); });
    });
}

// In the notes on identifiers, A stands for adding an operation and B for adding a trip to it; C
// is closing in trips and invoices. DocumentoViagem thus has 17 for A and 13 for B and C.
void TCIOTW_eFrete::Viagem(const TViagemCollectionItem &v, TUsoLista uso)
{
    const bool a = uso == ulAdicionar;
    const QString p = uso == ulEncerrar ? kEnc : kAdic;
    const int b = a ? 4 : 0; // A's identifiers run four above those of B and C
    Texto(p, IdAP(13 + b), u"DocumentoViagem"_s, 1, 1, a ? 1 : 0, v.DocumentoViagem);
    Campo(p, tcInt, IdAP(14 + b), u"CodigoMunicipioOrigem"_s, 1, 7, a ? 0 : 1, v.CodigoMunicipioOrigem);
    Campo(p, tcInt, IdAP(15 + b), u"CodigoMunicipioDestino"_s, 1, 7, a ? 0 : 1, v.CodigoMunicipioDestino);
    Texto(p, IdAP(16 + b), u"CepOrigem"_s, 1, 1, 0, v.CepOrigem);
    Texto(p, IdAP(17 + b), u"CepDestino"_s, 1, 1, 0, v.CepDestino);
    if (a)
        Campo(p, tcInt, IdAP(22), u"DistanciaPercorrida"_s, 1, 7, 1, v.DistanciaPercorrida);
    // Coordinates are not sent on closing. All four share one identifier, which is also that of
    // the field before them: 22 with DistanciaPercorrida, or 17 with CepDestino.
    if (uso != ulEncerrar) {
        const QString id = IdAP(a ? 22 : 17);
        Campo(p, tcDe6, id, u"LatitudeOrigem"_s, 1, 1, 0, v.LatitudeOrigem);
        Campo(p, tcDe6, id, u"LongitudeOrigem"_s, 1, 1, 0, v.LongitudeOrigem);
        Campo(p, tcDe6, id, u"LatitudeDestino"_s, 1, 1, 0, v.LatitudeDestino);
        Campo(p, tcDe6, id, u"LongitudeDestino"_s, 1, 1, 0, v.LongitudeDestino);
    }
    Valores(*v.Valores, a);
    Texto(a ? kObj2 : kObj, IdAP(a ? 35 : 31), u"TipoPagamento"_s, 1, 20, 1, TpTipoPagamentoToStr(v.TipoPagamento));
    // A new operation gives a trip no bank data, an added trip has it only for a bank transfer,
    // and closing passes it whatever the type. Banco still drops the group when its three texts
    // are blank.
    if (uso == ulEncerrar || (uso == ulAdicionarViagem && v.TipoPagamento == TransferenciaBancaria))
        Banco(*v.InformacoesBancarias, uso == ulEncerrar ? ubViagemEncerrar : ubViagemAdicionarViagem);
    Notas(*v.NotasFiscais, a ? unAdicionar : uso == ulEncerrar ? unEncerrar : unAdicionarViagem);
    // TipoPagamento was written with another prefix, which the nested groups put back when they
    // ended, so the trip's own prefix is set again here.
    Gerador().Prefixo = p;
}

void TCIOTW_eFrete::Notas(const TNotaFiscalCollection &notas, TUsoNota uso)
{
    if (notas.Count() == 0)
        return;
    // For an added trip each invoice is its own NotasFiscais element, without NotaFiscal inside.
    // The other uses write one NotasFiscais around NotaFiscal items, so the repeating use is not
    // the same one as in Viagens.
    if (uso == unAdicionarViagem) {
        for (const TNotaFiscalCollectionItem &n : notas)
            Grupo(kAdic, u"NotasFiscais"_s, IdAP(38), [&] { Nota(n, uso); });
        return;
    }
    const QString p = uso == unAdicionar ? kAdic : uso == unEncerrar ? kEnc : kReg;
    const bool quitacao = uso == unQuitacao;
    Grupo(p, u"NotasFiscais"_s, quitacao ? u"RPP07"_s : IdAP(37), [&] {
        for (const TNotaFiscalCollectionItem &n : notas)
            Grupo(p, u"NotaFiscal"_s, quitacao ? u"RPP08"_s : IdAP(38), [&] { Nota(n, uso); });
    });
}

void TCIOTW_eFrete::Nota(const TNotaFiscalCollectionItem &n, TUsoNota uso)
{
    // Reporting landed quantities and paying the settlement need three fields per invoice, so
    // these uses return before the full invoice. They differ only in identifiers: the quantity has
    // number 49 or RPP11.
    if (uso == unQuantidade || uso == unQuitacao) {
        const bool q = uso == unQuitacao;
        Texto(kReg, q ? u"RPP09"_s : IdAP(39), u"Numero"_s, 1, 1, 0, n.Numero);
        Texto(kReg, q ? u"RPP10"_s : IdAP(40), u"Serie"_s, 1, 1, 0, n.Serie);
        Campo(kReg, tcDe5, q ? u"RPP11"_s : IdAP(49), u"QuantidadeDaMercadoriaNoDesembarque"_s, 1, 1, 1,
              n.QuantidadeDaMercadoriaNoDesembarque);
        return;
    }
    const bool a = uso == unAdicionar;
    const bool b = uso == unAdicionarViagem;
    const QString p = a ? kAdic1 : b ? kAdic : kEnc;
    const QString codigos = b ? kObj : p; // B writes the two codes with obj:
    const int d = a ? 0 : 1;              // B's and C's identifiers run one above A's
    Texto(p, IdAP(38 + d), u"Numero"_s, 1, 1, a ? 1 : 0, n.Numero);
    Texto(p, IdAP(39 + d), u"Serie"_s, 1, 1, a ? 1 : 0, n.Serie);
    // The issuer is sent only with a new operation and shares identifier 39 with the series above
    // it.
    if (a)
        Texto(p, IdAP(39), u"CnpjEmissor"_s, 1, 14, 0, n.CnpjEmissor);
    Campo(p, tcDatHor, IdAP(40 + d), u"Data"_s, 1, 1, a ? 0 : 1, QVariant::fromValue(n.Data));
    Campo(p, tcDe2, IdAP(41 + d), u"ValorTotal"_s, 1, 1, 1, n.ValorTotal);
    Campo(p, tcDe4, IdAP(42 + d), u"ValorDaMercadoriaPorUnidade"_s, 1, 1, 1, n.ValorDaMercadoriaPorUnidade);
    Campo(p, tcInt, IdAP(43 + d), u"CodigoNCMNaturezaCarga"_s, 1, 4, 1, n.CodigoNCMNaturezaCarga);
    Texto(p, IdAP(44 + d), u"DescricaoDaMercadoria"_s, 1, 1, 0, n.DescricaoDaMercadoria);
    Texto(codigos, IdAP(45 + d), u"UnidadeDeMedidaDaMercadoria"_s, 1, 1, 1,
          TpUnidadeDeMedidaDaMercadoriaToStr(n.UnidadeDeMedidaDaMercadoria));
    Texto(codigos, IdAP(46 + d), u"TipoDeCalculo"_s, 1, 1, 1, TpViagemTipoDeCalculoToStr(n.TipoDeCalculo));
    Campo(p, tcDe4, IdAP(47 + d), u"ValorDoFretePorUnidadeDeMercadoria"_s, 1, 1, a ? 0 : 1,
          n.ValorDoFretePorUnidadeDeMercadoria);
    Campo(p, tcDe5, IdAP(48 + d), u"QuantidadeDaMercadoriaNoEmbarque"_s, 1, 1, 1, n.QuantidadeDaMercadoriaNoEmbarque);
    // The landed quantity belongs to closing and has the same identifier as the loaded quantity
    // before it, since 48 plus 1 is also 49.
    if (uso == unEncerrar)
        Campo(p, tcDe5, IdAP(49), u"QuantidadeDaMercadoriaNoDesembarque"_s, 1, 1, 1,
              n.QuantidadeDaMercadoriaNoDesembarque);
    const TToleranciaDePerdaDeMercadoria &t = *n.ToleranciaDePerdaDeMercadoria;
    // A new operation sends the tolerance even when it is zero; the other uses need a value above
    // zero.
    if (a || t.Valor > 0)
        Grupo(p, u"ToleranciaDePerdaDeMercadoria"_s, IdAP(49 + d), [&] {
            Texto(p, IdAP(50 + d), u"Tipo"_s, 1, 1, 1, TpTipoProporcaoToStr(t.Tipo));
            Campo(p, tcDe2, IdAP(51 + d), u"Valor"_s, 1, 1, 1, t.Valor);
        });
    // The freight difference is part of a new operation only, and there it is written whatever its
    // values are.
    if (!a)
        return;
    const TDiferencaDeFrete &f = *n.DiferencaDeFrete;
    Grupo(kAdic1, u"DiferencaDeFrete"_s, IdAP(52), [&] {
        Texto(kObj2, IdAP(50), u"Tipo"_s, 1, 1, 1, TpDiferencaFreteToStr(f.Tipo));
        Texto(kObj2, IdAP(51), u"Base"_s, 1, 1, 1, TpDiferencaFreteBaseCalculoToStr(f.Base));
        // The margin's group has number g, and its type and value the next two: Tolerancia 52 to
        // 54, MargemGanho 55 to 57, MargemPerda 58 to 60.
        const auto margem = [&](const QString &tag, const TDiferencaFreteMargem &m, int g) {
            Grupo(kObj2, tag, IdAP(g), [&] {
                Texto(kObj2, IdAP(g + 1), u"Tipo"_s, 1, 1, 1, TpTipoProporcaoToStr(m.Tipo));
                Campo(kObj2, tcDe2, IdAP(g + 2), u"Valor"_s, 1, 1, 1, m.Valor);
            });
        };
        margem(u"Tolerancia"_s, *f.Tolerancia, 52);
        margem(u"MargemGanho"_s, *f.MargemGanho, 55);
        margem(u"MargemPerda"_s, *f.MargemPerda, 58);
    });
    Gerador().Prefixo = kAdic;
}

void TCIOTW_eFrete::Pagamentos(const TPagamentoCollection &pagamentos, TUsoLista uso)
{
    // As with trips, a new operation repeats Pagamentos for each payment, while the other uses put
    // Pagamento items into one list.
    if (uso == ulAdicionar) {
        for (const TPagamentoCollectionItem &p : pagamentos)
            Grupo(kAdic, u"Pagamentos"_s, IdAP(71), [&] { Pagamento(p, uso); });
        return;
    }
    const QString p = uso == ulEncerrar ? kEnc : kAdic;
    // An empty list is left out on closing only; the uses that add payments still write the
    // Pagamentos element.
    if (uso == ulEncerrar && pagamentos.Count() == 0)
        return;
    Grupo(p, u"Pagamentos"_s, IdAP(68), [&] {
        for (const TPagamentoCollectionItem &item : pagamentos)
            Grupo(p, u"Pagamento"_s, IdAP(68), [&] { Pagamento(item, uso); });
    });
}

void TCIOTW_eFrete::Pagamento(const TPagamentoCollectionItem &p, TUsoLista uso)
{
    const bool a = uso == ulAdicionar;
    const bool d = uso == ulEncerrar;
    const QString pp = d ? kEnc : kAdic;
    // Payment type and category have a prefix of their own when adding, so they cannot use pp like
    // the fields around them. On closing the two prefixes are the same.
    const QString tipos = a ? kObj2 : d ? kEnc : kObj;
    const int s = a ? 3 : 0; // A's identifiers run three above the others'
    Texto(pp, IdAP(69 + s), u"IdPagamentoCliente"_s, 1, 1, a ? 1 : 0, p.IdPagamentoCliente, kDescIdPagamento);
    Campo(pp, tcDatHor, IdAP(70 + s), u"DataDeLiberacao"_s, 1, 1, 1, QVariant::fromValue(p.DataDeLiberacao),
          kDescDataLiberacao);
    Campo(pp, tcDe2, IdAP(71 + s), u"Valor"_s, 1, 1, 1, p.Valor, kDescValor);
    Texto(tipos, IdAP(72 + s), u"TipoPagamento"_s, 1, 1, 1, TpTipoPagamentoToStr(p.TipoPagamento), kDescTipoPagamento);
    // Closing identifies a payment by its id, date, amount and type; category, document, payee and
    // instalment go only with the uses that add one.
    if (!d) {
        Texto(tipos, IdAP(73 + s), u"Categoria"_s, 1, 1, 1, TpTipoCategoriaPagamentoToStr(p.Categoria), kDescCategoria);
        // These fields share one identifier, 77 for a new operation and 74 otherwise, so only the
        // tag tells them apart.
        Texto(pp, IdAP(74 + s), u"Documento"_s, 1, 1, a ? 1 : 0, p.Documento, kDescDocumento);
        Texto(pp, IdAP(74 + s), u"IndicadorPagamento"_s, 1, 1, 1, p.IndicadorPagamento, kDescIndicador);
        Texto(pp, IdAP(74 + s), u"CpfCnpjCreditado"_s, 1, 1, 1, p.CpfCnpjCreditado, kDescCpfCnpj);
        Campo(pp, tcInt, IdAP(74 + s), u"NumeroParcela"_s, 1, 1, 0, p.NumeroParcela, kDescParcela);
        if (a)
            Texto(pp, IdAP(77), u"CodigoPagamento"_s, 1, 1, 0, p.CodigoPagamento, kDescCodigoPagamento);
    }
    // Payments sent with a new operation or an added trip carry bank data only for a bank
    // transfer. A payment added on its own, or one being closed, passes it for any type. The usage
    // value also selects the identifiers, from 78 for a new operation and from 75 for the rest.
    if (a && p.TipoPagamento == TransferenciaBancaria)
        Banco(*p.InformacoesBancarias, ubPagamentoAdicionar);
    else if (uso == ulAdicionarViagem && p.TipoPagamento == TransferenciaBancaria)
        Banco(*p.InformacoesBancarias, ubPagamentoAdicionarViagem);
    else if (uso == ulAdicionarPagamento)
        Banco(*p.InformacoesBancarias, ubPagamentoAdicionarPagamento);
    else if (d)
        Banco(*p.InformacoesBancarias, ubPagamentoEncerrar);
    Texto(pp, IdAP(80 + s), u"InformacaoAdicional"_s, 1, 1, 0, p.InformacaoAdicional);
    if (d)
        return;
    // The Pix fields are not sent on closing. They do not depend on the payment type, and they
    // share the identifier of InformacaoAdicional.
    Texto(pp, IdAP(80 + s), u"TipoChavePix"_s, 1, 1, 0, p.TipoChavePix);
    Texto(pp, IdAP(80 + s), u"ValorChavePix"_s, 1, 77, 0, p.ValorChavePix);
    Texto(pp, IdAP(80 + s), u"IdentificadorPix"_s, 1, 32, 0, p.IdentificadorPix);
    // The fuelling branch is sent only for the fleet category: optional with identifier 84 in a
    // new operation, required with 81 in the other uses that add payments.
    if (p.Categoria == tcpFrota)
        Texto(pp, IdAP(81 + s), u"CnpjFilialAbastecimento"_s, 1, 1, a ? 0 : 1, p.CnpjFilialAbastecimento);
}
