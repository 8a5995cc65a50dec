#pragma once

#include "zcnCIOTW.h"

#include <QVariant>

class TObjectBase;
class TPessoa;
class TRota;

// Pamcard's transactional request: an "arg0" holding the operation's "context" and one
// "fields" (key and value) per datum, into Gerador().ArquivoFormatoXML. Missing or over-long
// values become alerts; the body is complete all the same. An operation Pamcard has no
// request for writes no body and gives an alert. Raises nothing.
class TCIOTW_Pamcard : public TCIOTWClass
{
public:
    using TCIOTWClass::TCIOTWClass;
    TVersaoCIOT VersaoDF = ve500; // not read

    // True when no alert was raised.
    bool GerarXml() override;

protected:
    QString NomeClasse() const override;

    // One pair: nothing when the value is empty by its kind and the pair is optional (an
    // integer or decimal 0, an empty date, a text without characters); else "fields" with the
    // key and the value as the generator writes it, the key naming the value in alerts.
    void GerarChaveValor(TZORoTipoCampo tipo, const QString &id, const QString &chave, int minimo, int maximo,
                         int ocorrencias, const QVariant &valor, const QString &descricao = {},
                         bool parseTextoXML = true, const QString &atributo = {});
    // The head-office document, and the branch's when it has letters or digits.
    void GerarIdentificacao(const TObjectBase &base);

private:
    void GerarInsertFreightContract();
    void GerarFavorecido(int tipo, const TPessoa &pessoa);
    void GerarVeiculos();
    void GerarDocumentos();
    void GerarPessoaFiscal(int documento, int tipo, const TPessoa &pessoa);
    void GerarRota();
    void GerarPedagio();
    void GerarFrete();
    void GerarParcelas();
    void GerarQuitacao();

    void GerarBlocoRota(const TRota &rota);
    void GerarInsertRoute();
    void GerarRouter();
    void GerarInsertCardFreight();
    void GerarPayToll();

    void GerarIdentificadores(const QString &idIntegradora, const QString &idCliente, const QString &ciot,
                              bool clientePrimeiro = false);
    void GerarFindFreightContract();
    void GerarCancelTrip();
    void GerarCloseFreightContract();
    void GerarPayParcel();

    int m_indiceFavorecido = 0;   // payee groups written in this freight contract
    int m_indicePessoaFiscal = 0; // fiscal persons written for the current trip document
};
