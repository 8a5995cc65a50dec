#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What every piece of the CIOT service layer shares: the route, the trip data a screen hands
// to the service, the result of every operation and one trip leg. Plain values.

// How CIOT operations travel: through a payment provider (IPEF) by the CIOT component, or
// straight to the transport agency's REST service.
enum class TCiotRota { crIPEF, crANTT };

// One trip leg. A city key of 0 means none; the IBGE code serves then.
struct TCiotOrigemDestinoItem
{
    qint32 CodCidadeOrigem = 0;
    qint32 CodMunOrigem = 0;
    QString CepOrigem;
    double LatOrigem = 0.0; // 0 = none, as for the other coordinates
    double LonOrigem = 0.0;
    qint32 CodCidadeDestino = 0;
    qint32 CodMunDestino = 0;
    QString CepDestino;
    double LatDestino = 0.0;
    double LonDestino = 0.0;
    qint32 DistanciaKm = 0;
};

// The trip data of one CIOT request. Use LimparDadosViagem for the starting values.
struct TCiotDadosViagem
{
    QString TpDocumento;       // "MDFe" is the only type handled
    qint32 CodDocumento = 0;   // the manifest's codmdfe
    qint32 CodCiotReenvio = 0; // the ciot row sent again after a failure; 0 for a new one
    // The CIOT of the contractor another workstation stored and cancelled or closed, which the clerk
    // asked a new operation in place of (TqxCiot::NovaNoLugar); empty otherwise.
    QString NoLugarDoCiot;
    // The document's CIOT rows as they stood when the clerk was shown the screen (TqxCiotBase::
    // RetratoDoDocumento), or the contractor's when a CIOT in place of another was asked
    // (RetratoDoContratante): a CIOT stored, cancelled or closed since is asked about. Taken when
    // LinhasLidas; a caller without a screen reads only the rows it names.
    QStringList LinhasNaPergunta;
    bool LinhasLidas = false;
    bool DadosConfirmados = false;
    qint32 TipoOperacao = 0;
    QString CpfCnpjContratado;
    QString RNTRCContratado;
    QString CpfCnpjContratante;
    QString RNTRCContratante;
    QString CpfCnpjDestinatario;
    QString CpfMotorista;
    QString CnhMotorista;
    QString Placa;
    QString RNTRCVeiculo;
    qint32 NumeroEixos = 0;
    QList<TCiotOrigemDestinoItem> OrigensDestinos; // empty: the single leg of the fields below
    qint32 CodCidadeOrigem = 0;
    qint32 CodCidadeDestino = 0;
    qint32 CodMunOrigem = 0;
    QString CepOrigem;
    qint32 CodMunDestino = 0;
    QString CepDestino;
    qint32 DistanciaKm = 0;
    double LatOrigem = 0.0;
    double LonOrigem = 0.0;
    double LatDestino = 0.0;
    double LonDestino = 0.0;
    QString CodNaturezaCarga;
    double PesoCargaKg = 0.0;
    qint32 CodTipoCarga = 0;
    double ValorFrete = 0.0;
    double ValorAdiantamento = 0.0;
    double ValorPedagio = 0.0;
    qint32 TipoPagamento = 0;
};

// The outcome of one CIOT operation.
struct TCiotResultado
{
    bool Sucesso = false;
    QString Numero; // the CIOT number obtained or acted on
    QString Protocolo;
    QString CnpjCpfResp; // digits of the CPF/CNPJ responsible for the CIOT
    QString Mensagem;    // for the user
    qint32 CodigoRetorno = 0;
    QString RawRequest;
    QString RawResponse;
};

// crANTT when the trimmed text is "ANTT" in any letter case; crIPEF for anything else.
TCiotRota StrToCiotRota(const QString &texto);

void LimparResultado(TCiotResultado &resultado);
// Everything empty or 0, but TipoOperacao 1, NumeroEixos 2 and CodTipoCarga 5.
void LimparDadosViagem(TCiotDadosViagem &dados);
void LimparTrecho(TCiotOrigemDestinoItem &trecho);
