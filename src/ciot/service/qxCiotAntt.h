#pragma once

#include "qxCiotAnttTransporte.h"
#include "qxCiotBase.h"
#include "qxCiotTipos.h"

#include "util/JsonOrdenado.h"

#include <QString>
#include <QStringList>

class QJsonObject;

// The provider of the route straight to the transport agency's REST service: declaration,
// retification, cancellation and closure of a CIOT, one JSON object posted per operation.
// A declaration's operation identifier comes from the bridge; a bridge failure throws
// std::runtime_error ("Falha ao gerar IdOperacaoTransporte: ...") and writes nothing.
class TqxCiotAntt : public TqxCiotBase
{
public:
    explicit TqxCiotAntt(qint32 empresaId);

    bool Gerar(const TCiotDadosViagem &Dados, TCiotResultado &Resultado) override;
    bool Retificar(const TCiotDadosViagem &Dados, const QString &NumeroCiot, TCiotResultado &Resultado) override;
    bool Cancelar(const QString &NumeroCiot, const QString &Justificativa, TCiotResultado &Resultado) override;
    bool Encerrar(const QString &NumeroCiot, TCiotResultado &Resultado) override;
    bool Consultar(const QString &NumeroCiot, TCiotResultado &Resultado) override;
    // Looks the row's declaration up by its number, else by its identifier (recovered from its
    // stored declaration for a row from before the identifiers were kept), in its year.
    TSituacaoTentativa ConferirTentativa(const TCiot &ciot, TCiotResultado &Resultado) override;
    // The declaration's CpfCnpjContratante: the trip data's, else the contracted carrier's, else
    // the company's.
    QString DocumentoContratante(const TCiotDadosViagem &Dados) const override;
    // A lookup's text names the agency.
    QString ProvedorDaTentativa(const TCiot &) const override { return QStringLiteral("A ANTT"); }

    // Carrier queries: the text to show in Resposta; true when the agency answered 110 or 111.
    bool ConsultarSituacaoTransportador(const QString &CpfCnpj, const QString &Rntrc, QString &Resposta);
    bool ConsultarFrotaTransportador(const QString &CpfCnpj, const QString &Rntrc, const QStringList &Placas,
                                     QString &Resposta);

    // The transport the operations post through; tests point it at a fake agency.
    TqxCiotAnttTransporte &Transporte() { return m_transporte; }

    // False with the text for the user when the configuration or the company does not allow
    // talking to the agency. For the CIOT of a number whose row this route issued, the
    // configured route is not required to be this one.
    bool VerificarPreRequisitos(QString &Mensagem, const QString &NumeroCiot = {}) const;
    // The declaration body; idOperacao goes in first (empty: the pair is left out, for a
    // retification, which appends its own).
    TJsonObjeto MontarDeclaracao(const TCiotDadosViagem &Dados, const QString &idOperacao) const;
    // The closure body for a weight in kg, nature and cargo type.
    TJsonObjeto MontarEncerramento(const QString &NumeroCiot, double pesoKg, int natureza, int tipoCarga) const;
    // The weight in kg of the CIOT: its row's weight, else its manifest's gross weight.
    double ResolverPesoKg(const QString &NumeroCiot) const;
    // The identifier a query sends: the first 12 characters of a 16-character number.
    static QString NumeroConsulta(const QString &NumeroCiot);
    // The year the CIOT was declared in, by its stored row; the current year without one.
    int AnoDeclaracao(const QString &NumeroCiot) const;
    using TqxCiotBase::AnoDeclaracao;

private:
    bool RotaDaAgencia() const override { return true; }
    // Found; not held (the agency's own code for it); refused for another reason; no answer.
    enum class TBusca { Achada, Ausente, Recusada, SemResposta };
    // What a look-up of the state found, as the clerk's texts tell it.
    static TConsultaSeguinte ConsultaSeguinte(TBusca busca, const TCiotResultado &consulta);
    // Asks the agency for the CIOT declared under the identifier (or number) in that year.
    TBusca BuscarDeclaracao(const QString &identificador, int ano, TCiotResultado &Resultado);
    // The attempt sent again whose declaration may be at the agency; none otherwise.
    std::unique_ptr<TCiot> TentativaNaAgencia(const TCiotDadosViagem &Dados);
    // Records the declaration on its row, then posts it.
    void Declarar(TCiotDadosViagem &Dados, const QString &idOperacao, TCiotResultado &Resultado);
    // Settles an attempt whose declaration may have left: looks it up, and declares it again
    // under its identifier only when the agency does not hold it and gave it no number. An
    // operation it holds ended, or as another contractor's, is judged so and a new one is
    // declared under a fresh identifier.
    void RetomarDeclaracao(const TCiot &tentativa, TCiotDadosViagem &Dados, TCiotResultado &Resultado);
    // The configuration takes the access data of the agency's row of the number.
    void AssumirLinha(const QString &NumeroCiot);
    // AssumirDeclaracao, after judging the row's address (RecusaDoEnderecoUsado): one the
    // services configuration or the settings do not hold blocks every request (Enviar) until
    // another row is taken.
    void AssumirDeclaracaoAntt(const TCiot &ciot);
    // The transport's EnviarJson, unless the address taken from a row is refused: then nothing
    // is sent and erro tells why.
    bool Enviar(const QString &operacao, const TJsonObjeto &corpo, QString &resposta, int &status, QString &erro,
                TDesfechoPedidoCiot *saida = nullptr) const;
    // The state the agency holds the CIOT in (an operation code); -1 when it was not found or not
    // answered, which achou (when given) tells apart, with the look-up's own words in motivo when
    // it was not found. Asked in the year given, else the one of the row of the number.
    int EstadoNaAgencia(const QString &NumeroCiot, int ano = 0, TConsultaSeguinte *achou = nullptr,
                        QString *motivo = nullptr);
    // The state the agency holds the operation it found for the attempt in: the one its answer
    // names, else the one a query by its number names; opGeracao when in force.
    int EstadoDaOperacaoAchada(const TCiot &tentativa, const TCiotResultado &achado);
    // The CPF/CNPJ a declaration's identifier is asked for: the contracted carrier's, else the
    // company's.
    QString IdentificacaoDaDeclaracao(const TCiotDadosViagem &Dados) const;
    // A refused cancellation, closure or retification, or one whose answer could not be read: the
    // rows take the state the agency holds, if ended (true). Otherwise false, and the text tells
    // what the look-up found.
    bool AplicarRecusa(const QString &NumeroCiot, int codigo, const QString &Justificativa, TCiotResultado &Resultado);
    QString DigitosEmpresa() const;
    QString ObterIdOperacao(const QString &CpfCnpj) const;
    // Keeps the request's log file (tag operacao); false, with the reason in the result's message,
    // when it cannot be written: the request then does not leave.
    bool GuardarPedido(const QString &operacao, TCiotResultado &Resultado) const;
    // Posts the request the clerk knows as pedido.OQueSaiu, its log kept first (when it cannot be,
    // nothing leaves and the message names the file), and reads the answer (LerRespostaOperacao).
    // A query (!altera) keeps its answer's log too, a copy that could not be kept told
    // (CopiaPerdida); a request that changes what the agency holds is marked so (TPedidoQueAltera),
    // and one that left and got no answer says so (TextoSemResposta), as does one whose answer came
    // and could not be read (TextoRespostaIlegivel). One of which nothing left says so
    // (TextoNadaEnviado). False when it did not leave or the transport failed; lida, when
    // given, takes the answer's body.
    bool Postar(const QString &operacao, const TJsonObjeto &corpo, const TPedidoSaido &pedido, bool altera,
                const QString &numeroPadrao, TCiotResultado &Resultado, QString *lida = nullptr);
    // Postar of a request that changes what the agency holds (codigo: an operation code, opGeracao
    // for the declaration, on the CIOT NumeroCiot).
    bool PostarQueAltera(int codigo, const QString &NumeroCiot, const QString &operacao, const TJsonObjeto &corpo,
                         const QString &numeroPadrao, TCiotResultado &Resultado);
    // Postar of the query of the CIOT declared under identificador (an operation identifier, or a
    // number's first 12 digits) in that year; oQue names it for the clerk.
    bool ConsultarCiotGerado(const QString &identificador, int ano, const QString &oQue, TCiotResultado &Resultado,
                             QString *lida = nullptr);

    bool ConsultarTransportador(const QString &operacao, const QString &CpfCnpj, const QString &Rntrc,
                                const QStringList *Placas, QString &Resposta);

    // Whether the last request posted reached the agency and its answer could not be read.
    bool RespostaNaoLida() const;
    // The last change request was refused by the agency's own answer (whatever its status), or
    // its answer could not be read: the agency's state settles it.
    bool RecusaOuIlegivel(const TCiotResultado &Resultado) const;

    TqxCiotAnttTransporte m_transporte;
    TDesfechoPedidoCiot m_desfechoPostado = TDesfechoPedidoCiot::Recusado; // the last Postar's
    QString m_detalheIlegivel; // why the last Postar's answer could not be read
    QString m_enderecoRecusado; // the refusal of the address of the row taken last
};

// Registers TqxCiotAntt as the provider of the agency route.
void RegistraProvedorCiotAntt();

// The routines the operations share, open to the tests.
namespace CiotAntt {
// The agency's return code for an operation it does not hold.
inline constexpr int kOperacaoNaoLocalizada = kAgenciaNaoLocalizada;
// The digits of the text, left-padded with "0" to the width when there is at least one.
QString DigitosComZeros(const QString &texto, int largura);
// The service's text for a return code; "Codigo <n>" for one it does not list.
QString DescricaoCodigoRetorno(int codigo);
bool RetornoSucesso(int codigo);
// The value of the key as text (arrays joined by " | "); the default when absent.
QString TextoJson(const QString &corpo, const QString &chave, const QString &padrao);
// The same of a key of an object already read.
QString TextoJsonObjeto(const QJsonObject &objeto, const QString &chave, const QString &padrao);
QString MensagemRetorno(int codigo, const QString &mensagem);
// What the agency's answer to a CIOT query holds it as: TqxCiotBase::opCancelamento or
// opEncerramento, -1 for any other state. The situation it names decides; without one, the date
// of a cancellation or closure, only when it is a real date (never a placeholder).
int EstadoDaConsulta(const QString &corpo);
// Reads an operation's answer into the result (number, protocol, code, message, success); false
// when the body is not a JSON object (the message then says so).
bool LerRespostaOperacao(const QString &corpo, const QString &numeroPadrao, TCiotResultado &Resultado);
// The nature code: the digits read as an integer when there are one or two, else 1.
int CodigoNaturezaCarga(const QString &texto);
// The problems of the trip data, as the user reads them; empty when it may be declared.
QString ValidarDadosGeracao(const TCiotDadosViagem &Dados);
} // namespace CiotAntt
