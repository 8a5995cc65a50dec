#pragma once

#include "qxCiotBase.h"
#include "qxCiotTipos.h"

#include <functional>
#include <memory>

class TCiotConfiguracao;
class TravaSessao;

// Makes the provider of one route for a company. The provider layers register theirs at
// start-up (tests register stand-ins). Main thread only.
using TFabricaProvedorCiot = std::function<std::unique_ptr<TqxCiotBase>(qint32 empresaId)>;
// Replaces the factory of the route; an empty one removes it.
void RegistraProvedorCiot(TCiotRota rota, TFabricaProvedorCiot fabrica);

// The route of a configuration: its Rota when one is loaded and not blank, else "IPEF",
// through StrToCiotRota.
TCiotRota EscolherRotaCiot(const TCiotConfiguracao *configuracao);

// The one object screens and module routines use for every CIOT operation. It reads the
// configuration when created, chooses the route and creates that route's provider; each
// operation resets the result and is handed to the provider unchanged; a retification,
// cancellation, closure or query goes to the route its stored row was issued on, and so does
// a generation sent again whose declaration may have left. Creation throws when
// the configuration cannot be read or the route has no provider ("Rota de CIOT ... não
// disponível"); the operations let through what the provider throws. A generation for a
// manifest runs under the manifest's session lock (waited for up to EsperaTravaMs) from the
// check for the contractor's operation until its answer is stored. That check is the pre-check's
// question (ImpedimentoDoContratanteCiot): a cancelled or closed manifest, a contractor not on it,
// or a contractor with a CIOT in force, its own or one recorded as external, gets no operation
// (the result says so in the pre-check's words), and an attempt of that contractor that may have
// been declared is the one sent again, whatever row the request names. A refusal by the
// database's rule of one operation per contractor ends any operation with the rule's message in
// the result (false), never as an exception. When the session holding the lock ends after a
// request that changes the provider's state left, the provider's answer is stored under the lock
// taken again on the new session while the row is still as the action was asked from; otherwise
// the result (false) says what left, what the provider did, that it is not stored and what stores
// it. A CIOT the provider issued whose row was deleted meanwhile goes on a new row of the document
// and contractor, so the next generation is refused with its number; where even that cannot be
// written, the result names the number, that it stands at the provider and that a new generation
// would declare a second. A generation another workstation stored meanwhile is its success.
// A database failure under the lock never opens the connection's error window: the result
// tells it, or the exception that reaches the caller; the connection's handler logs it, once.
class TqxCiot
{
public:
    explicit TqxCiot(qint32 EmpresaID);
    ~TqxCiot();
    TqxCiot(const TqxCiot &) = delete;
    TqxCiot &operator=(const TqxCiot &) = delete;

    bool Gerar(const TCiotDadosViagem &Dados, TCiotResultado &Resultado);
    // The operations on a CIOT by its number act on the rows of one document (the trip data's
    // for a retification) holding it: the program's own before an external record. A
    // retification without a row of the program there sends nothing (the result says so), nor does
    // any of the three for a CIOT its row holds cancelled or closed under the lock: the result names
    // its number and state, and that another workstation ended it while this one waited, when so.
    // Retificar, Cancelar, Encerrar and ConsultarTentativa run under the manifest's session lock
    // as a generation does, and write their answer on the rows as they are under it. An accepted
    // cancellation or closure whose answer carries no text says "CIOT <número> cancelado." /
    // "encerrado.".
    bool Retificar(const TCiotDadosViagem &Dados, const QString &NumeroCiot, TCiotResultado &Resultado);
    bool Cancelar(const QString &TpDocumento, qint32 CodDocumento, const QString &NumeroCiot,
                  const QString &Justificativa, TCiotResultado &Resultado);
    bool Encerrar(const QString &TpDocumento, qint32 CodDocumento, const QString &NumeroCiot,
                  TCiotResultado &Resultado);
    bool Consultar(const QString &TpDocumento, qint32 CodDocumento, const QString &NumeroCiot,
                   TCiotResultado &Resultado);
    // Asks the route of the row CodCiot, an attempt without a number whose declaration may have
    // left, whether it holds its operation, and writes the answer to the row; declares nothing.
    bool ConsultarTentativa(qint32 CodCiot, TCiotResultado &Resultado);
    // The key of the ciot row the provider's last generation or retification wrote; 0 when none.
    qint32 UltimoCodCiot() const;
    // What the provider of the row's route holds of the operation of a "Pendente"/"Erro" row
    // that may have been declared (TqxCiotBase::ConferirTentativa). The caller holds the
    // manifest's lock (trava, none for a row of no manifest): the answer is written under it, taken
    // again when its session ended since the question left. A CIOT the provider holds that could
    // not be written on a row: SemResposta, RespostaNaoGravada, and the result says what became of it.
    TqxCiotBase::TSituacaoTentativa ConferirTentativa(qint32 codCiot, TCiotResultado &Resultado,
                                                      TravaSessao *trava = nullptr);

    // The row whose operation the last ConferirTentativa found the attempt to be (DeOutraLinha);
    // 0 when none.
    qint32 LinhaDaOperacao() const { return m_linhaDaOperacao; }
    // What the last ConferirTentativa tells of the new row it recorded the operation on, the
    // attempt's row gone (TqxCiotBase::AvisoDaOperacaoAchada); empty when none.
    const QString &AvisoDaOperacao() const { return m_avisoDaOperacao; }
    // The last ConferirTentativa learned of a CIOT the provider holds and could not write it on a
    // row: its result tells what became of it.
    bool RespostaNaoGravada() const { return m_respostaNaoGravada; }
    // The lines the last action added to its message for the answers it read whose file could not
    // be kept; empty when none.
    const QString &CopiasDaAcao() const { return m_copiasDaAcao; }
    // After Gerar: whether it stopped at the answers kept on this workstation (its text says what
    // to do, the screen adds nothing), and the kept answer only the clerk can say is this
    // database's, with the question naming it (TqxCiotBase::RespostaGuardadaIncerta).
    bool ParouNasRespostasGuardadas() const { return m_impl->ParouNasRespostasGuardadas(); }
    const TqxCiotBase::TRespostaIncerta &RespostaGuardadaIncerta() const { return m_impl->RespostaGuardadaIncerta(); }
    // After Gerar: the contractor's CIOT another workstation stored and cancelled or closed, at which
    // it stopped declaring nothing, with the question asking the clerk for a new operation in its
    // place (a Gerar whose trip data name it in NoLugarDoCiot, whose text then names it); empty
    // when none.
    const TqxCiotBase::TNovaNoLugar &NovaNoLugar() const { return m_novaNoLugar; }

    // How long an action waits for another workstation working on the manifest.
    int EsperaTravaMs = 120000;
    // Called between tries while it waits.
    std::function<void()> AoAguardarTrava;

    TCiotRota RotaEscolhida() const { return m_rotaEscolhida; }

private:
    bool GerarSobATrava(const TCiotDadosViagem &Dados, TCiotResultado &Resultado);
    // The provider's AntesDaDeclaracao: the check under the lock read again right before a
    // declaration (the answers kept here, recorded first, the pre-check's question and the
    // contractor's attempts), false with what the clerk reads when anything stands in the way.
    bool ConferirAntesDaDeclaracao(TqxCiotBase &provedor, const TCiotDadosViagem &dados, QString &motivo);
    // Every row the generation names, read under the lock (the screen's attempt, the attempt sent
    // again, and the row of dados), and, when the clerk asked for a new operation in place of an
    // ended CIOT (NoLugarDoCiot), every row of the contractor on the document: false, with what the
    // clerk reads in motivo and the question in NovaNoLugar, when a named row holds a CIOT of the
    // contractor another workstation stored and cancelled or closed (TqxCiotBase::CiotEncerradoNaLinha),
    // or another was stored, cancelled or closed since the clerk was asked
    // (TqxCiotBase::CiotEncerradoDesdeAPergunta); the ended CIOT this generation found for its
    // attempt itself (achadoNaGeracao) and told is not another's.
    bool SemCiotEncerradoNasLinhas(const TCiotDadosViagem &dados, const QString &contratante,
                                   const QString &achadoNaGeracao, QString &motivo);
    // A generation's text, when its trip data name the ended CIOT it was asked in place of.
    static QString ComNoLugarDoCiot(const TCiotDadosViagem &dados, const QString &contratante, const QString &mensagem);
    // Runs operacao under the session lock of the manifest TpDocumento/CodDocumento (none for
    // another document), waited for up to EsperaTravaMs and saying it waits to do acao; every
    // request it makes leaves only while the lock is confirmed held. False, with the reason in
    // the result, when the lock was not had or a request was held back; a refusal by the
    // database's rule ends it as Gerar's does.
    bool SobATrava(const QString &TpDocumento, qint32 CodDocumento, const QString &acao, TCiotResultado &Resultado,
                   const std::function<bool()> &operacao);
    // The provider of the route that declared the document's CIOT of that number (the chosen
    // one for an external record or no row), told the document it acts on.
    TqxCiotBase &ProvedorDoCiot(const QString &TpDocumento, qint32 CodDocumento, const QString &NumeroCiot);
    // The provider of the CIOT for an action by number (codigo), called under the action's lock right
    // before its request: none, with the result saying why and nothing sent, when the row's state does
    // not let it go (TqxCiotBase::AcaoPermitidaNoEstado; estadoAntes from EstadoAntesDaTrava).
    TqxCiotBase *ProvedorParaAcao(const QString &TpDocumento, qint32 CodDocumento, const QString &NumeroCiot,
                                  int codigo, int estadoAntes, TCiotResultado &Resultado);
    // The state (TqxCiotBase::EstadoDaLinha) of the row standing for the number, read before the
    // action waits for the manifest's lock; -1 when none or it could not be read.
    static int EstadoAntesDaTrava(const QString &TpDocumento, qint32 CodDocumento, const QString &NumeroCiot);
    // The provider of a row's route ("ANTT" or "IPEF"); the chosen one for any other text.
    TqxCiotBase &ProvedorDaRota(const QString &rotaUsada);
    // The route's provider, its answers written under the action's lock (TravaDaResposta).
    std::unique_ptr<TqxCiotBase> NovoProvedor(TCiotRota rota);
    // The provider's TravaDaResposta: the lock of the action running (m_trava), asked of the server
    // and, when its session ended, taken again on the new one, once, without waiting.
    TqxCiotBase::TTravaDaResposta TravaDaResposta(QString &porque);
    // What the providers tell of the answers they read whose file could not be kept
    // (TqxCiotBase::CopiasPerdidas); an action drops those of an earlier one first, and tells its
    // own after its message (ComCopiasPerdidas).
    QString CopiasPerdidas();
    void ComCopiasPerdidas(TCiotResultado &Resultado);

    qint32 m_empresaId = 0;
    std::unique_ptr<TqxCiotBase> m_impl;
    std::unique_ptr<TqxCiotBase> m_daLinha; // the other route, for a row issued on it
    TqxCiotBase *m_ultimo = nullptr;        // the provider of the last generation or retification
    TravaSessao *m_trava = nullptr;         // the manifest's lock while an action holds it
    TCiotRota m_rotaEscolhida = TCiotRota::crIPEF;
    qint32 m_linhaDaOperacao = 0;
    QString m_avisoDaOperacao;
    bool m_respostaNaoGravada = false;
    QString m_copiasDaAcao;
    TqxCiotBase::TNovaNoLugar m_novaNoLugar;
    // The generation running: the row its screen names and the attempt it sends again (0: none).
    qint32 m_linhaDaTela = 0;
    qint32 m_linhaReenviada = 0;
};
