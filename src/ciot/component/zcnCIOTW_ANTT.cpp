/*
 * Turns the operation selected in the CIOT model into the JSON body for the ANTT. GerarXml
 * switches on the operation, copies the model's fields into an ordered object and leaves the text
 * in the generator, while the local helpers normalise digits and dates and build the nested trip
 * and payment objects. The keys have a fixed order, so moving an Add call changes the text. Alerts
 * gathered on the way decide the result, which means a body can be present although the call
 * returns false.
 */
#include "zcnCIOTW_ANTT.h"

#include "util/JsonOrdenado.h"
#include "zcnCIOT.h"
#include "util/FiltroTexto.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
// Digits, padded on the left to nine, longer cut to nine; empty stays empty.
QString Rntrc(const QString &texto)
{
    const QString d = SomenteNumeros(texto);
    // The cut keeps the leftmost digits: "12345" gives "000012345", "1234567890" gives
    // "123456789". Empty is not padded, so SeTexto can still drop the key.
    return d.isEmpty() ? d : d.rightJustified(9, u'0', true);
}

bool Definida(TDateTime data)
{
    return data.Value() > 0 && !data.IsDateZero();
}

// An unset date gives an empty string, not a zero date; callers that must omit the key test
// Definida themselves.
QString Dia(TDateTime data)
{
    return Definida(data) ? data.Date().toString(u"yyyy-MM-dd"_s) : QString();
}

// Local date and time with no zone suffix, such as "2024-03-05T14:07:09". Unlike Dia it does not
// test for an unset date.
QString Declaracao(TDateTime data)
{
    return data.Date().toString(u"yyyy-MM-dd"_s) + u'T' + data.Time().toString(u"HH:mm:ss"_s);
}

// Goes through the enumeration's text code; a code that is not a number becomes 0, which SeNumero
// then leaves out.
int TipoCargaNumero(tpTipoCarga tipo)
{
    bool ok = false;
    const int n = tpTipoCargaToStr(tipo).toInt(&ok);
    return ok ? n : 0;
}

// Optional text: an empty value leaves the key out altogether. Fields that must appear even when
// empty use Add directly.
void SeTexto(TJsonObjeto &o, const QString &chave, const QString &valor)
{
    if (!valor.isEmpty())
        o.Add(chave, valor);
}
void SeNumero(TJsonObjeto &o, const QString &chave, int valor)
{
    if (valor != 0)
        o.Add(chave, valor);
}
// Zero stands for "not given". The test is for inequality, so negative values such as a latitude
// of -23.5 are written.
void SeNumero(TJsonObjeto &o, const QString &chave, double valor)
{
    if (valor != 0)
        o.Add(chave, valor);
}

// One leg of a route. Origem and Destino are added even when none of their fields is filled, so
// both keys are present in each leg; comQtd adds the number of trips, which only the closing
// operation asks for.
TJsonObjeto Trecho(const TViagemCollectionItem &l, bool comQtd)
{
    TJsonObjeto origem, destino, trecho;
    SeNumero(origem, u"CodigoMunicipioOrigem"_s, l.CodigoMunicipioOrigem);
    SeTexto(origem, u"CepOrigem"_s, SomenteNumeros(l.CepOrigem));
    SeNumero(origem, u"LatitudeOrigem"_s, l.LatitudeOrigem);
    SeNumero(origem, u"LongitudeOrigem"_s, l.LongitudeOrigem);
    SeNumero(destino, u"CodigoMunicipioDestino"_s, l.CodigoMunicipioDestino);
    SeTexto(destino, u"CepDestino"_s, SomenteNumeros(l.CepDestino));
    SeNumero(destino, u"LatitudeDestino"_s, l.LatitudeDestino);
    SeNumero(destino, u"LongitudeDestino"_s, l.LongitudeDestino);
    trecho.Add(u"Origem"_s, origem).Add(u"Destino"_s, destino);
    SeNumero(trecho, u"DistanciaPercorrida"_s, l.DistanciaPercorrida);
    if (comQtd)
        SeNumero(trecho, u"QtdViagens"_s, l.QtdViagens);
    return trecho;
}

TJsonObjeto Pagamento(const TPagamentoCollectionItem &p)
{
    // 2 is also the result for a payment type that has no case below.
    int tipo = 2;
    // A Pix key outranks TipoPagamento: with one filled in, the type is 6 whatever the model says.
    if (!p.ValorChavePix.isEmpty()) {
        tipo = 6;
    } else {
        switch (p.TipoPagamento) {
        case eFRETE:
        case Parceiro: tipo = 1; break;
        case Outros:
        case DepositoAgendado: tipo = 5; break;
        case TransferenciaBancaria:
            // The account type refines a bank transfer: savings gives 3, a payment account 4,
            // anything else 2.
            tipo = p.InformacoesBancarias->TipoConta == tcContaPoupanca  ? 3
                : p.InformacoesBancarias->TipoConta == tcContaPagamentos ? 4
                                                                         : 2;
            break;
        }
    }
    TJsonObjeto o;
    o.Add(u"TipoPagamento"_s, tipo);
    // Sent as a number, so leading zeros go: "001" becomes 1. An empty or non-numeric bank gives 0
    // and the key is left out.
    SeNumero(o, u"CodigoInstituicaoFinanceira"_s, SomenteNumeros(p.InformacoesBancarias->InstituicaoBancaria).toInt());
    SeTexto(o, u"NumeroAgencia"_s, p.InformacoesBancarias->Agencia);
    SeTexto(o, u"NumeroConta"_s, p.InformacoesBancarias->Conta);
    SeTexto(o, u"ChavePix"_s, p.ValorChavePix);
    o.Add(u"CpfCnpjCreditado"_s, SomenteNumeros(p.CpfCnpjCreditado));
    SeTexto(o, u"CodigoPagamento"_s, p.CodigoPagamento);
    SeTexto(o, u"IdentificadorPix"_s, p.IdentificadorPix);
    const QString ind = p.IndicadorPagamento;
    // Accepts the code "1" or either spelling of the words in any letter case; everything else,
    // empty included, counts as 0.
    const bool aPrazo = ind == u"1"_s || ind.compare(u"APrazo"_s, Qt::CaseInsensitive) == 0
        || ind.compare(u"A Prazo"_s, Qt::CaseInsensitive) == 0;
    o.Add(u"IndPagamento"_s, aPrazo ? 1 : 0);
    // Instalment number, due date and amount belong to deferred payments only; the due date is
    // written as an empty string when DataDeLiberacao is unset.
    if (aPrazo) {
        o.Add(u"NumeroParcela"_s, p.NumeroParcela);
        o.Add(u"DataVencimento"_s, Dia(p.DataDeLiberacao));
        o.Add(u"ValorParcela"_s, p.Valor);
    }
    return o;
}
} // namespace

QString TCIOTW_ANTT::NomeClasse() const
{
    return u"TCIOTW_ANTT"_s;
}

bool TCIOTW_ANTT::GerarXml()
{
    TGerador &g = Gerador();
    // The result is judged by the alert list, so alerts of an earlier run would make this one
    // fail. Clearing the texts keeps an old body from surviving an operation that produces none.
    g.ListaDeAlertas.clear();
    g.ArquivoFormatoXML.clear();
    g.LayoutArquivoTXT.clear();
    g.ArquivoFormatoTXT.clear();

    TJsonObjeto o;
    bool temCorpo = true;
    // CIOT must already be set, which the dispatcher does in SetIntegradora.
    switch (CIOT->Integradora->Operacao) {
    case opAdicionar: {
        const TAdicionarOperacao &a = *CIOT->AdicionarOperacao;
        int tipo = 0;
        switch (a.TipoViagem) {
        case Padrao: tipo = 1; break;
        case Fracionado: tipo = 2; break;
        case TAC_Agregado: tipo = 3; break;
        // tipo stays 0 and the body is still built with TipoOperacao 0; the alert makes the call
        // return false.
        default:
            g.wAlerta(
                {}, u"TipoOperacao"_s, u"Tipo de Operação"_s,
                u"Tipo de viagem inválido para a integradora ANTT. Utilize Padrao, Fracionado ou TAC_Agregado."_s);
            break;
        }
        o.Add(u"IdOperacaoTransporte"_s, a.IdOperacaoCliente);
        o.Add(u"TipoOperacao"_s, tipo);
        o.Add(u"CpfCnpjContratado"_s, SomenteNumeros(a.Contratado->CpfOuCnpj));
        o.Add(u"RNTRCContratado"_s, Rntrc(a.Contratado->RNTRC));
        o.Add(u"CpfCnpjContratante"_s, SomenteNumeros(a.Contratante->CpfOuCnpj));
        SeTexto(o, u"RNTRCContratante"_s, Rntrc(a.Contratante->RNTRC));
        SeTexto(o, u"CpfCnpjDestinatario"_s, SomenteNumeros(a.Destinatario->CpfOuCnpj));
        o.Add(u"ValorFrete"_s, a.ValorFrete);
        o.Add(u"DataDeclaracao"_s, Declaracao(a.DataDeclaracao));
        o.Add(u"IndContingencia"_s, a.IndContingencia);
        SeTexto(o, u"JustificativaContingencia"_s, a.JustificativaContingencia);
        // Type 3 (TAC_Agregado) carries no start date, route or cargo data, whereas the end date
        // is written for any type that has one.
        if (Definida(a.DataInicioViagem) && tipo != 3)
            o.Add(u"DataInicioViagem"_s, Dia(a.DataInicioViagem));
        if (Definida(a.DataFimViagem))
            o.Add(u"DataFimViagem"_s, Dia(a.DataFimViagem));
        TJsonArray veiculos;
        for (const TVeiculoCollectionItem &v : *a.Veiculos) {
            TJsonObjeto ov;
            ov.Add(u"Placa"_s, v.Placa());
            SeTexto(ov, u"RNTRC"_s, Rntrc(v.RNTRC));
            SeNumero(ov, u"NumeroEixos"_s, v.NumeroEixos);
            veiculos.Add(ov);
        }
        o.Add(u"Veiculos"_s, veiculos);
        if (tipo != 3 && !a.Viagens->IsEmpty()) {
            TJsonArray trechos;
            for (const TViagemCollectionItem &l : *a.Viagens)
                trechos.Add(Trecho(l, false));
            o.Add(u"OrigemDestino"_s, trechos);
        }
        // For the other types DadosCarga is present even if all its optional fields are empty.
        if (tipo != 3) {
            TJsonObjeto carga;
            SeNumero(carga, u"CodigoNaturezaCarga"_s, a.CodigoNCMNaturezaCarga);
            SeNumero(carga, u"PesoCarga"_s, a.PesoCarga);
            SeNumero(carga, u"CodigoTipoCarga"_s, TipoCargaNumero(a.CodigoTipoCarga));
            // Only a fractioned load (type 2) lists its contracting parties, as bare document
            // digits.
            if (tipo == 2 && !a.ContratantesCargaFracionada->IsEmpty()) {
                TJsonArray contratantes;
                for (const TPessoa &p : *a.ContratantesCargaFracionada)
                    contratantes.Add(SomenteNumeros(p.CpfOuCnpj));
                carga.Add(u"ContratantesCargaFrac"_s, contratantes);
            }
            o.Add(u"DadosCarga"_s, carga);
        }
        if (!a.Pagamentos->IsEmpty()) {
            TJsonArray pagamentos;
            for (const TPagamentoCollectionItem &p : *a.Pagamentos)
                pagamentos.Add(Pagamento(p));
            o.Add(u"InfPagamento"_s, pagamentos);
        }
        if (tipo == 1) {
            TJsonObjeto ind;
            ind.Add(u"IndAltoDesempenho"_s, a.AltoDesempenho)
                .Add(u"IndRetornoVazio"_s, a.RetornoVazio)
                .Add(u"ComposicaoVeicular"_s, a.ComposicaoVeicular);
            o.Add(u"InfIndicadoresOperacionais"_s, ind);
        }
        break;
    }
    // Both queries send the same body: the operation code and, when not zero, the year.
    case opObterCodigoIOT:
    case opConsultarCIOTGerado: {
        const TObterCodigoOperacaoTransporte &q = *CIOT->ObterCodigoOperacaoTransporte;
        o.Add(u"CodigoIdentificacaoOperacao"_s, q.CodigoIdentificacaoOperacao);
        SeNumero(o, u"AnoDeclaracao"_s, q.AnoDeclaracao);
        break;
    }
    // A correction sends the operation code plus only what is filled in; a freight value of 0 is
    // left out rather than sent as zero.
    case opRetificar: {
        const TRetificarOperacao &r = *CIOT->RetificarOperacao;
        o.Add(u"CodigoIdentificacaoOperacao"_s, r.CodigoIdentificacaoOperacao);
        SeNumero(o, u"ValorFrete"_s, r.ValorFrete);
        if (Definida(r.DataFimViagem))
            o.Add(u"DataFimViagem"_s, Dia(r.DataFimViagem));
        // One municipality or postal code is enough to send the route, with the other end as an
        // empty object. OrigemDestino is an array here too, holding this single leg.
        if (r.CodigoMunicipioOrigem > 0 || !r.CepOrigem.isEmpty() || r.CodigoMunicipioDestino > 0
            || !r.CepDestino.isEmpty()) {
            TJsonObjeto origem, destino, trecho;
            SeNumero(origem, u"CodigoMunicipioOrigem"_s, r.CodigoMunicipioOrigem);
            SeTexto(origem, u"CepOrigem"_s, SomenteNumeros(r.CepOrigem));
            SeNumero(destino, u"CodigoMunicipioDestino"_s, r.CodigoMunicipioDestino);
            SeTexto(destino, u"CepDestino"_s, SomenteNumeros(r.CepDestino));
            trecho.Add(u"Origem"_s, origem).Add(u"Destino"_s, destino);
            o.Add(u"OrigemDestino"_s, TJsonArray().Add(trecho));
        }
        // A cargo type on its own does not open this block; it goes along when the goods code or
        // the weight is above zero.
        if (r.CodigoNCMNaturezaCarga > 0 || r.PesoCarga > 0) {
            TJsonObjeto carga;
            SeNumero(carga, u"CodigoNaturezaCarga"_s, r.CodigoNCMNaturezaCarga);
            SeNumero(carga, u"PesoCarga"_s, r.PesoCarga);
            SeNumero(carga, u"CodigoTipoCarga"_s, TipoCargaNumero(r.CodigoTipoCarga));
            o.Add(u"DadosCarga"_s, carga);
        }
        break;
    }
    case opCancelar:
        o.Add(u"CodigoIdentificacaoOperacao"_s, CIOT->CancelarOperacao->CodigoIdentificacaoOperacao);
        o.Add(u"MotivoCancelamento"_s, CIOT->CancelarOperacao->Motivo);
        break;
    case opEncerrar: {
        const TEncerrarOperacao &e = *CIOT->EncerrarOperacao;
        o.Add(u"CodigoIdentificacaoOperacao"_s, e.CodigoIdentificacaoOperacao);
        if (!e.Viagens->IsEmpty()) {
            TJsonArray trechos;
            for (const TViagemCollectionItem &l : *e.Viagens)
                trechos.Add(Trecho(l, true));
            o.Add(u"OrigemDestino"_s, trechos);
        }
        // The weight key here is PesoTotalCarga, not the PesoCarga of the other operations.
        if (e.PesoCarga > 0)
            o.Add(u"DadosCarga"_s, TJsonObjeto().Add(u"PesoTotalCarga"_s, e.PesoCarga));
        break;
    }
    case opConsultarSituacaoTransportador:
    case opConsultarFrota: {
        const TConsultarTransportador &t = *CIOT->ConsultarTransportador;
        o.Add(u"CpfCnpjInteressado"_s, SomenteNumeros(t.CpfCnpjInteressado));
        o.Add(u"CpfCnpjTransportador"_s, SomenteNumeros(t.CpfCnpjTransportador));
        o.Add(u"RNTRCTransportador"_s, Rntrc(t.RNTRCTransportador));
        // The fleet query differs from the status query only by Placas, which is written even when
        // the list is empty.
        if (CIOT->Integradora->Operacao == opConsultarFrota) {
            TJsonArray placas;
            for (const TVeiculoCollectionItem &v : *t.Placas)
                placas.Add(v.Placa());
            o.Add(u"Placas"_s, placas);
        }
        break;
    }
    case opConsultarExcecao:
        // This key has its prefix in capitals, unlike CpfCnpjTransportador in the queries above.
        o.Add(u"CPFCNPJTransportador"_s, SomenteNumeros(CIOT->ConsultarTransportador->CpfCnpjTransportador));
        break;
    default:
        // Leaves ArquivoFormatoXML empty, where serialising the untouched object would give an
        // empty JSON object.
        temCorpo = false;
        g.wAlerta({}, u"Operacao"_s, u"Operação"_s, u"Operação não disponível para a integradora ANTT."_s);
        break;
    }
    if (temCorpo)
        g.ArquivoFormatoXML = o.ToJson();
    return g.ListaDeAlertas.isEmpty();
}
