#pragma once

#include "component/zcnCIOT.h"

#include <QList>
#include <QString>

class TEmitenteDFe;

// The parties of a freight operation as the registers hold them, so that a party sent to a
// provider always pairs its own name, document and address.
struct TParteCiot
{
    QString Documento; // digits
    QString Nome;
    QString RNTRC;
    bool Empresa = false;  // the issuer: its address and telephone go along
    bool Veiculo = false;  // the vehicle's owner, whose register holds no address
};

// The parties a manifest names: the issuer, the vehicle's owner when it is not the issuer, and
// the manifest's contractors, in this order.
QList<TParteCiot> PartesDoMdfeCiot(qint32 codMdfe, const TEmitenteDFe *empresa);

// Puts the party of the document in the person's place: the first known party with that
// document, else the document alone. A person already holding the document keeps what it has.
// The RNTRC given replaces the person's when not empty.
void AplicarParteCiot(TParte<TPessoa> &pessoa, const QString &documento, const QString &rntrc,
                      const QList<TParteCiot> &partes, const TEmitenteDFe *empresa);

// Fills the person with the issuer's name, document, address and telephone.
void PreencherEmpresaCiot(TPessoa &pessoa, const TEmitenteDFe &empresa);

// What Pamcard requires of its payees and the registers did not give, as a message for the
// user; empty when nothing is missing.
QString FaltasCadastroPamcard(const TAdicionarOperacao &op, const QList<TParteCiot> &partes);

// Pamcard's parcels from the operation's payments (one each, to the hired carrier).
void ParcelasDosPagamentosCiot(TAdicionarOperacao &op);

// The freight items of the manifest's payment components, in their order.
void ItensDeFreteDoMdfeCiot(qint32 codMdfe, TFreteItemCollection &itens);

// eFrete's trip kind of the screen's operation type: 2 split cargo, 3 TAC-agregado, else a
// standard trip.
TpTipoViagem TipoViagemDaOperacaoCiot(qint32 tipoOperacao);
