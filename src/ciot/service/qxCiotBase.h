#pragma once

#include "qxCiotRespostaGuardada.h"
#include "qxCiotTipos.h"

#include "DTO.Ciot.h"
#include "DTO.CiotConfiguracao.h"
#include "DTO.EmitenteDFe.h"

#include "Exception.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

struct TPedidoSaido;

// The provider did what a request asked (feito, in the clerk's words: "o CIOT nº 123 consta
// cancelado no provedor"), and its answer could not be written on the row: the session holding
// the manifest's lock ended and the lock could not be had again, or the row moved meanwhile
// (porque says which), or a CIOT the provider issued found its row gone and could not be written
// on a new one either. Nothing of the answer was written. The message: "<feito>; isso ainda não
// está gravado neste registro, porque <porque>.", starting with a capital when the session did not
// end (it then stands alone).
class ERespostaNaoGravada : public Exception
{
public:
    ERespostaNaoGravada(const QString &feito, const QString &porque, bool semRegistro = false,
                        const QString &aviso = {}, bool sessaoEncerrada = true);
    const QString &Feito() const { return m_feito; }
    const QString &Porque() const { return m_porque; }
    // The row the answer was for is gone: no later action on it stores it.
    bool SemRegistro() const { return m_semRegistro; }
    // What the clerk must know besides, in place of what the next action does; empty when none.
    const QString &Aviso() const { return m_aviso; }
    // The session holding the manifest's lock ended after the request left.
    bool SessaoEncerrada() const { return m_sessaoEncerrada; }

private:
    QString m_feito;
    QString m_porque;
    bool m_semRegistro = false;
    QString m_aviso;
    bool m_sessaoEncerrada = true;
};

// Something stands in the way of a declaration when the check under the manifest's lock is read
// again right before it (TqxCiotBase::AntesDaDeclaracao): nothing was recorded or sent; the
// message says what and what to do.
class EDeclaracaoImpedida : public Exception
{
public:
    using Exception::Exception;
};

// The abstract provider of CIOT operations. It loads the CIOT configuration and the issuing
// company once, at creation, and owns the rules by which an operation's outcome reaches the
// ciot and ciot_origemdestino tables. Database failures are thrown to the caller.
class TqxCiotBase
{
public:
    // Operation codes of the persistence routines.
    enum TCodigoOperacao { opGeracao = 0, opRetificacao = 1, opCancelamento = 2, opEncerramento = 3 };

    // Reads the configuration (none when the table is empty) and the issuing company.
    explicit TqxCiotBase(qint32 empresaId);
    virtual ~TqxCiotBase();
    TqxCiotBase(const TqxCiotBase &) = delete;
    TqxCiotBase &operator=(const TqxCiotBase &) = delete;

    // How the manifest's lock of the action stands when the answer to a request that changed the
    // provider's state is to be written: held, taken again on a new session after its own ended,
    // or not had (with the reason, in the clerk's words).
    enum class TTravaDaResposta { Mantida, Retomada, Perdida };
    // Set by the facade: asks the server whether the action's lock is still held and, when its
    // session ended, takes it again on the new one, once, without waiting. Empty: the action
    // holds no lock.
    std::function<TTravaDaResposta(QString &porque)> TravaDaResposta;

    // Set by the facade: the check under the manifest's lock, read again (the rows and the answers
    // kept on this workstation) right before RegistrarDeclaracao records a declaration. False, with
    // what the clerk reads in motivo, when anything stands in the way now: RegistrarDeclaracao then
    // records nothing and throws EDeclaracaoImpedida. Empty: nothing is checked again.
    std::function<bool(const TCiotDadosViagem &Dados, QString &motivo)> AntesDaDeclaracao;

    // The CIOT of the contractor that another workstation stored and cancelled or closed, at which
    // the last generation stopped without declaring: its number and the question asking the clerk
    // for a new operation in its place (TCiotDadosViagem::NoLugarDoCiot); empty when none.
    struct TNovaNoLugar
    {
        QString Numero;
        QString Pergunta;
        // The contractor's rows as read when it was asked (TCiotDadosViagem::LinhasNaPergunta).
        QStringList Linhas;
    };
    const TNovaNoLugar &NovaNoLugar() const { return m_novaNoLugar; }
    // What a generation's message says, when it says what the next generation does and the row its
    // declaration was recorded on as an attempt now holds a CIOT another workstation stored
    // meanwhile (in force, cancelled or closed): the number and state in its place; the message as
    // it is otherwise. Reads the row; a failure to read it leaves the message as it is.
    QString ComOperacaoGravadaPorOutra(const QString &mensagem, const QString &contratante);
    // What the clerk reads of a row a generation names (the screen's attempt, the one it sends
    // again), read under the lock, when it holds a CIOT of the contractor (CPF/CNPJ digits) that
    // another workstation stored and cancelled or closed, and the trip data do not name it as the
    // one a new operation goes in place of (NoLugarDoCiot), nor as the clerk was asked about it
    // (LinhasNaPergunta): its number and state, that nothing was
    // declared, and the question NovaNoLugar asks. Empty for any other row (in force, an attempt,
    // another document's or contractor's).
    QString CiotEncerradoNaLinha(const TCiot &linha, const TCiotDadosViagem &Dados, const QString &contratante);
    // The same for a CIOT of the contractor on another row of the document, stored, cancelled or
    // closed since the clerk was asked for a new operation (a row not as in LinhasNaPergunta); empty
    // for a row as it was then, one in force or without a number, another document's or contractor's.
    QString CiotEncerradoDesdeAPergunta(const TCiot &linha, const TCiotDadosViagem &Dados, const QString &contratante);
    // The contractor's (CPF/CNPJ digits) CIOT rows of the document as they stand, one
    // "<codciot>|<number>|<status>" each in key order; a row naming no contractor counts as its.
    // Every CIOT row of the document as it stands (RetratoDaLinha).
    static QStringList RetratoDoDocumento(const QString &TipoDocumento, qint32 CodDocumento);
    static QStringList RetratoDoContratante(const QString &TipoDocumento, qint32 CodDocumento,
                                            const QString &contratante);
    // One row of it.
    static QString RetratoDaLinha(const TCiot &linha);
    // Whether an action by number (codigo: opRetificacao, opCancelamento, opEncerramento) may be
    // sent for the CIOT, by the row standing for it in the operation's document, read under the
    // manifest's lock: a CIOT cancelled or closed is never retified, cancelled or closed again.
    // False, with what the clerk reads in the result (its number and state; estadoAntes, the row's
    // state read before the lock was waited for, in force, tells another workstation ended it
    // meanwhile), Sucesso when the row already is as the action asks. Nothing is sent or written.
    bool AcaoPermitidaNoEstado(const QString &NumeroCiot, int codigo, int estadoAntes, TCiotResultado &Resultado) const;
    // The ended CIOT the running generation found for its attempt itself and declares a new
    // operation in place of, telling it (ReenvioDaOperacaoAchada); empty when none.
    const QString &EncerradoAchadoNaGeracao() const { return m_encerradoAchado; }

    // The document whose CIOT the operations by number act on; the facade names it before each
    // one. A number is looked up among that document's rows only (LinhasDaOperacaoCiot).
    void DocumentoDaOperacao(const QString &TipoDocumento, qint32 CodDocumento);

    // Each returns true when the operation was accepted and fills the result.
    virtual bool Gerar(const TCiotDadosViagem &Dados, TCiotResultado &Resultado) = 0;
    virtual bool Retificar(const TCiotDadosViagem &Dados, const QString &NumeroCiot, TCiotResultado &Resultado) = 0;
    virtual bool Cancelar(const QString &NumeroCiot, const QString &Justificativa, TCiotResultado &Resultado) = 0;
    virtual bool Encerrar(const QString &NumeroCiot, TCiotResultado &Resultado) = 0;
    virtual bool Consultar(const QString &NumeroCiot, TCiotResultado &Resultado) = 0;
    // Asks the provider whether it holds the operation of an attempt without a number (the row
    // CodCiot, see TentativaSemNumero) and writes what it holds: the number and "Gerado" when
    // it does; nothing is ever declared. False, with the reason, when it does not or did not say.
    bool ConsultarTentativa(qint32 CodCiot, TCiotResultado &Resultado);

    // What the provider holds of an attempt that may have been declared. DeOutraLinha: held as
    // the operation of another row of the same document (LinhaDaOperacao), so not a second one;
    // the attempt's row is not given its number.
    enum class TSituacaoTentativa { Mantida, Ausente, SemResposta, DeOutraLinha };
    // Asks the provider, with the route and access data the row went with, about the operation
    // of a "Pendente" or "Erro" row that may have been declared. Held: the row takes the
    // provider's number and state (Mantida). Ausente only on the provider's own answer that it
    // holds nothing; anything else is SemResposta, with the reason in Resultado.Mensagem. The
    // caller holds the manifest's lock. This base has no provider to ask: SemResposta.
    virtual TSituacaoTentativa ConferirTentativa(const TCiot &ciot, TCiotResultado &Resultado);
    // ConferirTentativa, telling DeOutraLinha apart from Mantida.
    TSituacaoTentativa ConferirTentativaDaLinha(const TCiot &ciot, TCiotResultado &Resultado);
    // The row whose operation the last lookup of an attempt found it to be; 0 when none.
    qint32 LinhaDaOperacao() const { return m_linhaDaOperacao; }
    // What the clerk reads of the row the last lookup of an attempt recorded the operation on
    // when the attempt's row was gone (another workstation deleted it meanwhile); empty when none.
    const QString &AvisoDaOperacaoAchada() const { return m_avisoAchada; }

    // Reads, before anything is asked of a provider, the company the document is of, whatever the
    // register holds now: a manifest's is the issuer of its access key, as its events' author;
    // none for a document without one. Kept for the answers this provider keeps on the
    // workstation (ChaveDaResposta), which read nothing: an answer is kept when the database may
    // not be read.
    void LerEmpresaDoDocumento(const QString &TipoDocumento, qint32 CodDocumento);

    // The CPF/CNPJ digits of the contractor a generation declares for, the one its row is
    // recorded under: the trip data's, else the manifest's first contractor's, else the issuing
    // company's.
    virtual QString DocumentoContratante(const TCiotDadosViagem &Dados) const;

    // The key of the last ciot row GravarResultado wrote; 0 until then.
    qint32 UltimoCodCiot() const { return m_ultimoCodCiot; }
    qint32 EmpresaID() const { return m_empresaId; }
    // Borrowed. The configuration is null when the table is empty; the company is a blank
    // entity when there is none.
    const TCiotConfiguracao *Config() const { return m_config.get(); }
    const TEmitenteDFe *Emit() const { return m_emit.get(); }

    // What the clerk reads of the outcome of a cancellation or closure (codigo) of the CIOT: the
    // provider's message, or, for an accepted one whose answer carries no text, "CIOT <número>
    // cancelado." / "encerrado.".
    static QString TextoDoResultado(const QString &NumeroCiot, const TCiotResultado &Resultado, int codigo);
    // What the clerk is told to do when nothing of a request left (TextoNadaEnviado ends with it).
    static QString ConselhoNadaEnviado();
    // The state of a row as an operation code: opGeracao for "Gerado" and "Retificado",
    // opCancelamento, opEncerramento; -1 for any other (in force is
    // opGeracao: the pre-check and every answer written on a row judge by it).
    static int EstadoDaLinha(const TCiot &ciot);
    // The cargo weight in kg of a CIOT: its row's weight, else its manifest's gross weight
    // (tonnes made kg); 0 when neither is known.
    static double PesoCargaKg(const TCiot &ciot);
    // The freight of a CIOT: its row's value, else the payment totals of its manifest.
    static double ValorFrete(const TCiot &ciot);
    // The row a generation sends again when its declaration may already have left (it holds
    // an operation identifier or a CIOT number, or was declared before identifiers were kept);
    // none otherwise. Its route is the one to use. An agency row from before identifiers were
    // kept takes, at once, the one its stored declaration holds (RecuperarIdentificador).
    static std::unique_ptr<TCiot> TentativaDeclarada(const TCiotDadosViagem &Dados);
    // The year the CIOT of the row was declared in: its data_declaracao, else the DataDeclaracao
    // of the declaration it stores (not a later request's), else its generation or creation
    // date, else the current year.
    static int AnoDeclaracao(const TCiot &ciot);
    // An attempt in "Pendente" or "Erro" without a number whose declaration may be at its
    // provider: it holds an operation identifier, or was declared before identifiers were kept
    // (eFrete and Pamcard under "MDFe-<manifest>", the agency under the identifier of the
    // declaration it stores).
    static bool TentativaSemNumero(const TCiot &ciot);
    // The identifier the attempt's operation was declared under: its own, else the one the
    // older code used ("MDFe-<manifest>" for eFrete and Pamcard, the stored declaration's for
    // the agency).
    static QString IdentificadorDaTentativa(const TCiot &ciot);
    // Whether the row was written before the operation identifiers were kept and may have been
    // declared with the identifier the older code used.
    static bool DeclaradaAntesDosIdentificadores(const TCiot &ciot);
    // An agency row from before identifiers were kept takes the identifier (and the moment) of
    // the declaration it stores, written to the row at once; true when it did.
    static bool RecuperarIdentificador(TCiot &ciot);
    // The contracting document (CNPJ digits) the row's declaration was filed under: its own;
    // for a row from before it was kept, the one its stored request names, else the CNPJ
    // responsible for its CIOT. Empty when none: the company register stands.
    static QString DocumentoDeclarado(const TCiot &ciot);
    // Writes the answers this workstation kept for the document and contractor (CPF/CNPJ digits)
    // because no row could take them (qxCiotRespostaGuardada): the row of the answer's operation,
    // else a new row of what it was declared with, becomes the attempt holding its number
    // ("Erro") and the moment of the provider's answer, which a generation asks the provider
    // about before it declares anything. A kept answer is dropped once a row holds its number, or
    // its operation with a number. Called by a generation under the manifest's lock, before
    // anything is declared; mensagem is what the clerk is told of them (empty: nothing was kept).
    // False when the generation must declare nothing: a file under the key's name could not be
    // taken as a kept answer, or a kept answer's row could not be written (its file stays).
    bool GravarRespostasGuardadas(const QString &TipoDocumento, qint32 CodDocumento, const QString &contratante,
                                  QString &mensagem);
    // The kept answer the last GravarRespostasGuardadas stopped at because only the clerk can tell
    // whether it is this database's (kept for a database of this one's identity elsewhere, or by the
    // earlier version under the database's name alone): the file and the question; empty when none.
    struct TRespostaIncerta
    {
        QString Arquivo;
        QString Pergunta;
        TChaveRespostaGuardadaCiot Chave;
    };
    // Its Chave is this database's: AdotarRespostaGuardadaCiot files the answer under it when the
    // clerk says the answer is this database's, and the next generation records it.
    const TRespostaIncerta &RespostaGuardadaIncerta() const { return m_respostaIncerta; }
    // Whether the last GravarRespostasGuardadas stopped the generation: its text says what to do.
    bool ParouNasRespostasGuardadas() const { return m_paradaGuardadas; }
    // The database the main connection is on, as kept answers are filed: its name, the identity it
    // holds (made by the upgrade), the server's identity and address. Throws when it cannot be read.
    static TChaveRespostaGuardadaCiot IdentidadeDoBanco();

    // What the clerk reads of the answers this provider read since the last call whose file could
    // not be kept (CopiaPerdida): one line each, naming the file and the reason; empty when none.
    // The list is emptied.
    QString CopiasPerdidas();

protected:
    // What a request that changes the provider's state (codigo: an operation code, opGeracao for
    // the declaration) on the CIOT numero carries for TPedidoQueAltera: what left and what the next
    // action does about it.
    TPedidoSaido PedidoQueAltera(int codigo, const QString &numero = {}) const;
    TPedidoSaido PedidoDoCodigo() const;
    // What the clerk reads when a request that changes the provider's state (pedido) left this
    // computer and no answer came (a time-out, a connection cut after it was sent): that it left,
    // that the provider may have acted, and what settles it; then the transport's own words
    // (detalhe).
    QString TextoSemResposta(const TPedidoSaido &pedido, const QString &detalhe) const;
    // What the look-up of the provider asked right after a change request found.
    enum class TConsultaSeguinte {
        NaoFeita,    // none was asked
        SemResposta, // it went unanswered, or did not leave
        NadaAchado,  // answered, with no CIOT of the operation (nor its number)
        EmVigor,     // the CIOT is there, neither cancelled nor closed
        Falhou,      // answered with a refusal or a fault: its reason is told
    };
    // What that look-up found, as a clause of the clerk's text ("consultado em seguida, o provedor
    // tem o CIOT nº N sem cancelamento nem encerramento"); codigo is the change request's code,
    // motivo the failed look-up's own words.
    QString TextoConsultaSeguinte(TConsultaSeguinte consulta, int codigo, const QString &numero,
                                  const QString &motivo = {}) const;
    // A refusal (or fault) of the change request codigo on the CIOT numero, its own words (recusa),
    // then what the look-up of the state right after found (motivo: why it failed).
    QString TextoRecusaConsultada(const QString &recusa, TConsultaSeguinte consulta, int codigo, const QString &numero,
                                  const QString &motivo = {}) const;
    // The same when the answer came and could not be read (cut, not the service's answer whatever
    // its status): whoever answered, the provider may have acted; what the look-up right after found
    // (codigo and numero name the request, motivo why it failed) and what settles it; then why it
    // was not read (detalhe).
    QString TextoRespostaIlegivel(const TPedidoSaido &pedido, const QString &detalhe,
                                  TConsultaSeguinte consulta = TConsultaSeguinte::NaoFeita, int codigo = opGeracao,
                                  const QString &numero = {}, const QString &motivo = {}) const;
    // What the clerk reads when a cancellation or closure (codigo) of the CIOT numero was refused,
    // or answered by a fault (recusa, its own words), and the look-up right after found it ended
    // (estado), which the row takes: the number, what the look-up found, and whether that is what
    // was asked.
    QString TextoRecusaResolvida(const QString &recusa, int codigo, int estado, const QString &numero) const;
    // What the clerk reads when a request that changes the provider's state on the CIOT numero
    // (pedido) reached the provider, its answer could not be read, and the provider, asked at once,
    // holds the CIOT in the state estado (an operation code: issued, cancelled or closed), which the
    // row takes.
    QString TextoIlegivelResolvido(const TPedidoSaido &pedido, int estado, const QString &numero) const;
    // What the clerk reads when no byte of the request `pedido` ("a declaração da operação de
    // transporte ao provedor") left this computer (the name, the connection or the TLS handshake
    // failed first): that nothing was sent and nothing done at the provider; then the transport's
    // own words (detalhe).
    // When a request of the action left before (Saiu: the login, a query), the text names it in
    // place of saying that nothing was sent.
    QString TextoNadaEnviado(const QString &pedido, const QString &detalhe) const;
    // A new action begins: nothing of it left yet.
    void ComecarAcao() { m_saidosDaAcao.clear(); }
    // A request of the action (oQue, in the clerk's words) left this computer.
    void Saiu(const QString &oQue);
    // An answer this action read, and that stands, whose file could not be kept (motivo: "Não foi
    // possível gravar o arquivo ..."); the action's caller tells it (CopiasPerdidas).
    void CopiaPerdida(const QString &motivo);
    // The agency route names the agency where the texts name the provider.
    virtual bool RotaDaAgencia() const { return false; }
    // How the row an answer goes to stands once the lock was taken again: still as the action was
    // asked from, already as the provider holds the operation, moved, or deleted (porque tells how).
    enum class TLinhaRetomada { ComoNoPedido, ComoNoProvedor, Mudou, Excluida };
    // Writes the answer to a request the provider accepted (gravar) under the action's lock
    // (TravaDaResposta). When the session ended since the request left, the lock is taken again on
    // the new one and, while the row is still as the action was asked from (linha), gravar runs
    // there; a row already as the provider holds it is left as it is. A write the session's end
    // broke runs once more the same way. Otherwise nothing is written and ERespostaNaoGravada
    // says what the provider did (estado: the state the answer gives, an operation code); a
    // write whose outcome nobody knows with the lock not had again throws its EResultadoIncerto.
    // The connection's failures meanwhile are the action's to tell (Connection::ErrosDoChamador),
    // and every time written is the moment the answer came. feito, when given, says what the
    // provider did in place of what estado says. With concluir false, a part of the answer's
    // storing that later calls finish: a session's end the lock was taken again after is logged as
    // recovered by the one that concludes (or by ConcluirRetomada).
    void GravarResposta(int estado, const QString &numero, const std::function<TLinhaRetomada(QString &)> &linha,
                        const std::function<void()> &gravar, const QString &feito = {}, bool concluir = true);
    // Logs as recovered a session's end a part of the answer's storing took the lock again after,
    // when nothing logged it since.
    void ConcluirRetomada();
    // Logs what the connection reported of such a session's end when nothing concluded the storing.
    void DescartarRetomada();
    // Now as the wall time of the company's state (the program's zone, AgoraDoPrograma), for the
    // moments sent and stored; while an answer is stored (GravarResposta), the moment it came.
    TDateTime AgoraDoEmitente() const;
    // The row a result is written to: the document's current row (may be none) when
    // usarAtual, else the row codCiot when it is of this document and in "Erro" or
    // "Pendente" and not another contractor's (contratante: its CPF/CNPJ, empty for any);
    // otherwise a new unsaved row in "Pendente". The caller owns it.
    std::unique_ptr<TCiot> LocalizarOuCriarCiot(const QString &TipoDocumento, qint32 CodDocumento, bool usarAtual,
                                                qint32 CodCiot, const QString &contratante = {});
    // The row a generation sends again (CodCiotReenvio, when it is of the document and in
    // "Erro" or "Pendente"); none otherwise. Its operation may already be at the provider.
    std::unique_ptr<TCiot> LinhaReenvio(const TCiotDadosViagem &Dados);
    // Records a generation before its declaration leaves: the row sent again (else a new one in
    // "Pendente") takes the operation identifier, the route and access data, the trip data
    // and the request, and is saved; Dados then names it. A row that already holds an
    // identifier keeps it. An empty idOperacao gives TpDocumento-CodDocumento-codciot.
    // Returns the identifier the declaration must carry.
    QString RegistrarDeclaracao(TCiotDadosViagem &Dados, const QString &idOperacao, const QString &requisicao);
    // The configuration loaded takes what the row was declared with (route, provider,
    // environment, user, certificate, address); its password and token stay.
    void AssumirDeclaracao(const TCiot &ciot);
    // The outcome of an operation carrying trip data (generation and retification). A
    // retification is written to every row of the program on the trip data's document holding
    // its number (numeroCiot, else the result's Numero), and to nothing when there is none. A
    // failed generation keeps a number the provider gave (the row says "Erro" with it); a
    // failed retification changes only the rows' message. A CIOT the provider issued is written
    // as GravarEmissao says. False only when another workstation had already stored it.
    bool GravarResultado(const TCiotDadosViagem &Dados, TCiotResultado &Resultado, int codigo,
                         const QString &Justificativa, const QString &numeroCiot = {});
    // A generation begins: the attempt it sends again (TentativaDeclarada), kept as the row its
    // declaration was recorded on until RegistrarDeclaracao records another.
    std::unique_ptr<TCiot> TentativaDaGeracao(const TCiotDadosViagem &Dados);
    // The one judgement of an operation a provider says it holds for the row `linha` (its number
    // in Resultado.Numero; estado the state the provider holds it in: opGeracao, opCancelamento
    // or opEncerramento), on every path that finds one: generation's re-send, Excluir and
    // Consultar. When another program row of the document already holds the number, the row's
    // attempt is that row's operation (DeOutraLinha, LinhaDaOperacao names the row): it keeps its
    // status and its message names the row. Otherwise the row takes the number, protocol and
    // "Gerado", then the ended state (Mantida). An ended state reaches every program row of the
    // document holding the number.
    // Recorded as every CIOT the provider issued is (GravarEmitida): on the row as it was asked
    // about, or, the row gone, on a new row of its document and contractor
    // (AvisoDaOperacaoAchada), or kept on this workstation.
    // concluir: as GravarResposta's.
    TSituacaoTentativa JulgarOperacaoAchada(const TCiot &linha, const TCiotResultado &Resultado, int estado,
                                            bool concluir = true);
    // The one recording of a CIOT the provider issued (numero; estado the state it holds it in),
    // whichever path learned of it, for the row `declarada` as the action asked about it: written
    // under the action's lock (GravarResposta) by gravar, on the row while it is as asked (linha
    // tells how it stands when the lock was taken again; a row gone counts as asked: gravar then
    // records the CIOT on a new row of the document and contractor, saying so in
    // m_emissaoSemLinha). When that new row cannot be written either, or the lock was not had again
    // and so no row was read, guardar keeps the answer on this workstation, at the moment given,
    // for the next generation, and ERespostaNaoGravada names the number, that it stands at the
    // provider and what a new generation does. A row that was read and had moved says itself what
    // became of the operation: its ERespostaNaoGravada goes on as it is. concluir: as GravarResposta's.
    void GravarEmitida(const TCiot &declarada, int estado, const QString &numero,
                       const std::function<TLinhaRetomada(QString &)> &linha, const std::function<void()> &gravar,
                       const std::function<bool(TDateTime, QString &)> &guardar, bool concluir = true);
    // The other program row of the row's document holding the number, when the row holds none.
    std::unique_ptr<TCiot> OutraLinhaDaOperacao(const TCiot &ciot, const QString &numero) const;
    // What a generation's re-send does with an operation the provider holds for its attempt.
    enum class TReenvio {
        Atendida,    // the attempt is the contractor's operation in force: Resultado is its success
        JaAtendida,  // another row holds it in force for the contractor: nothing is declared
        NovaOperacao // ended, or another contractor's: a new operation is declared
    };
    // Judges the operation found for the attempt (JulgarOperacaoAchada) for a generation. For
    // NovaOperacao, Dados names the row the new operation goes on (the attempt when it holds no
    // number, else none: a new row), Resultado is cleared and aviso tells the user what became of
    // the attempt. For JaAtendida, Resultado is the refusal.
    TReenvio ReenvioDaOperacaoAchada(const TCiot &tentativa, TCiotDadosViagem &Dados, TCiotResultado &Resultado,
                                     int estado, QString &aviso);
    // The row codCiot takes a fresh operation identifier, written at once: `novo`, else
    // TpDocumento-CodDocumento-codciot, with "-2", "-3"... while a row of the document holds it
    // or it is the one the row went under. Returns it.
    QString RenovarIdentificador(qint32 codCiot, const QString &novo = {});
    // The text of the outcome of a re-send's new operation: what became of the attempt (aviso;
    // empty: the message alone), the identifier it went under, then the declaration's message.
    static QString TextoNovaOperacao(const QString &aviso, const QString &idOperacao, const QString &mensagem);
    static bool EstadoEncerrado(int estado) { return estado == opCancelamento || estado == opEncerramento; }
    // "um CIOT cancelado não é retificado" for an ended state (an operation code).
    static QString TextoNaoRetificado(int estado);
    // The text of a lookup of an attempt: the operation, where it was looked up and the answer.
    // DeOutraLinha names the row outraLinha; an ended state is named.
    static QString TextoTentativa(const QString &provedor, const QString &idOperacao, TSituacaoTentativa situacao,
                                  const QString &numero, const QString &detalhe, qint32 outraLinha = 0,
                                  int estado = opGeracao);
    // Who a lookup's text names: "O provedor <name>".
    virtual QString ProvedorDaTentativa(const TCiot &ciot) const;
    // The row of the attempt CodCiot when it is one (TentativaSemNumero); none, with the reason.
    static std::unique_ptr<TCiot> TentativaParaConsulta(qint32 CodCiot, QString &motivo);
    // A row without data_declaracao takes it from the declaration it stores, else its
    // generation, before a later request replaces what it stores.
    static void ConservarDataDeclaracao(TCiot &ciot);
    // The rows of the operation's document holding the number, and the one standing for it
    // (LinhasDaOperacaoCiot, LinhaDaOperacaoCiot).
    std::unique_ptr<TObjectList<TCiot>> LinhasDoNumero(const QString &NumeroCiot, bool soPrograma = false) const;
    std::unique_ptr<TCiot> LinhaDoNumero(const QString &NumeroCiot) const;
    // Replaces the legs of a CIOT with the items, ordered from 1.
    void SubstituirTrechos(qint32 codCiot, const QList<TCiotOrigemDestinoItem> &trechos);
    // Where an answer about an operation comes from: the accepted answer to this action's own
    // request, or the provider's account of the state it holds the operation in.
    enum class TOrigemResposta { Pedido, EstadoNoProvedor };
    // The outcome of an operation known only by the CIOT number (cancellation, closure),
    // written to every row of the operation's document holding it (LinhasDoNumero); nothing
    // for a blank number or one without a row there. A failure writes the message only. An
    // accepted request whose answer has no text gets "CIOT <número> cancelado." / "encerrado.".
    void AtualizarPorNumero(const QString &NumeroCiot, const TCiotResultado &Resultado, int codigo,
                            const QString &Justificativa, TOrigemResposta origem = TOrigemResposta::Pedido);
    // The state (opGeracao for one in force, opCancelamento, opEncerramento; -1 for an attempt
    // or none) of the row standing for the operation an action by number is made from, kept for
    // the answer: only rows still in that state take it (ComoNoPedido). Read under the manifest's lock.
    void FixarPedido(const TCiot *linha);
    // Whether the row is still in the state FixarPedido kept (any row when it kept none).
    bool ComoNoPedido(const TCiot &ciot) const;
    // The date the provider gives for the state it reports, as DataDoPar takes it (a placeholder
    // is none, a moment still to come is now); none: now.
    void InformarDataNoProvedor(TDateTime data);
    // The one writing of an answer about an operation on one of its rows (ciot, read under the
    // manifest's lock; the caller saves it). The row takes the message and dataalteracao; a
    // refusal (not Sucesso) nothing else. A row never goes from "Cancelado" or "Encerrado" back
    // to a state in force. A row already in the state the answer names keeps its status,
    // dates, justification and payloads. Otherwise it takes the state (estado: an operation
    // code): a generation or retification its number and protocol when given, an ended state
    // the provider's real date when it reported one, else now; the justification when one is
    // given, never a blank one; the answer's response, and its request when comRequisicao.
    // True when the row changed state.
    bool GravarRespostaNaLinha(TCiot &ciot, const TCiotResultado &Resultado, int estado, TOrigemResposta origem,
                               const QString &Justificativa, bool comRequisicao, TDateTime agora) const;

private:
    // Texts longer than their columns are cut, so a long service message never fails the save.
    static void CortaTextos(TCiot &ciot);
    // The route and access data of the configuration, on a row not declared yet.
    void AplicaRota(TCiot &ciot) const;
    // A retification's outcome on the rows of its number (GravarResultado).
    void GravarRetificacao(const TCiotDadosViagem &Dados, const TCiotResultado &Resultado, const QString &numero);
    // A generation's outcome on its row (GravarResultado, LinhaDaGeracao).
    void GravarGeracao(const TCiotDadosViagem &Dados, const TCiotResultado &Resultado, int codigo,
                       const QString &Justificativa);
    // What GravarGeracao puts on the row ciot, its contractor and message given, at the moment
    // agora; true when the row takes the trip's data.
    bool MontarGeracao(TCiot &ciot, const TCiotDadosViagem &Dados, const TCiotResultado &Resultado, int codigo,
                       const QString &Justificativa, const QString &contratante, const QString &mensagem,
                       TDateTime agora) const;
    // Keeps on this workstation the answer naming the CIOT the provider issued (GravarEmissao), as
    // the row its declaration was recorded on would have taken it at the moment agora; false, with
    // the reason, when it could not be kept.
    bool GuardarEmissao(const TCiotDadosViagem &Dados, const TCiotResultado &Resultado, TDateTime agora,
                        QString &erro) const;
    // What a kept answer is filed under: the company database (its identity, read with the
    // document's company by LerEmpresaDoDocumento: without it nothing is kept), the document and
    // the contractor; the document's company (LerEmpresaDoDocumento, else the register's now) is
    // written in it.
    TChaveRespostaGuardadaCiot ChaveDaResposta(const QString &TipoDocumento, qint32 CodDocumento,
                                               const QString &contratante) const;
    // What the clerk must know of a CIOT the provider issued that no row holds: that it is in
    // force there (or ended: estado), and whether this workstation kept its answer (guardada; else
    // erroArquivo says why not) and so what a new generation for the contractor of declarada does.
    // semLinha: its row is known to be gone.
    QString AvisoDaEmissaoNaoGravada(const TCiot &declarada, int estado, const QString &numero, bool guardada,
                                     const QString &erroArquivo, bool semLinha) const;
    // Keeps on this workstation the answer of an operation a lookup found for the row linha
    // (JulgarOperacaoAchada), as that row would have taken it at the moment agora.
    bool GuardarOperacaoAchada(const TCiot &linha, const TCiotResultado &Resultado, int estado, TDateTime agora,
                               QString &erro) const;
    // What the clerk reads of a CIOT the provider issued that was recorded on a new row because
    // the row of its operation (declarada) was gone.
    QString TextoLinhaRefeita(const TCiot &declarada, const QString &numero) const;
    // The answer naming a CIOT the provider issued for a generation (GravarResultado), written
    // under the action's lock (GravarResposta) on the row its declaration was recorded on. When
    // that row is gone, on a new row of the document and contractor holding what it was declared
    // with (route, identifier, access data) and the number; the result's message then says so.
    // When even that cannot be written, or the lock was not had again and so no row was read, the
    // answer is kept on this workstation (GuardarEmissao) for the next generation, and
    // ERespostaNaoGravada names the number, that it stands at the provider and what a new
    // generation does (AvisoDaEmissaoNaoGravada). When the lock was had again and another
    // workstation had stored the CIOT on the row meanwhile, nothing is written: the result is its
    // success, saying so, and it returns false.
    bool GravarEmissao(const TCiotDadosViagem &Dados, TCiotResultado &Resultado);
    // The row a generation's outcome goes to (LocalizarOuCriarCiot): for a CIOT the provider
    // issued whose declared row is gone, a new one made from what that row was recorded with.
    std::unique_ptr<TCiot> LinhaDaGeracao(const TCiotDadosViagem &Dados, const TCiotResultado &Resultado, int codigo);
    // The key of the row a generation's outcome goes to: the one its declared row was recorded
    // anew under, else Dados' CodCiotReenvio.
    qint32 CodLinhaDaGeracao(const TCiotDadosViagem &Dados) const;
    // Keeps the row a generation's declaration is recorded on (none: forgets it).
    void GuardarDeclarada(const TCiot *ciot);
    // The text of a generation's outcome, with what became of a row recorded anew.
    QString ComAvisoDaGeracao(const QString &mensagem) const;
    // JulgarOperacaoAchada's writing, on the row as it is now.
    TSituacaoTentativa EscreverOperacaoAchada(const TCiot &linha, const TCiotResultado &Resultado, int estado);
    // How an attempt's row (linha, as the action read it) stands for the provider's answer that it
    // holds the operation numero in estado, once the lock was taken again (GravarResposta).
    static TLinhaRetomada TentativaRetomada(const TCiot &linha, const QString &numero, int estado, QString &porque);
    // Whether the row (read under the lock) already holds the CIOT numero as an answer giving estado
    // would leave it, or further on: an answer in force is behind a row another workstation cancelled
    // or closed since.
    static bool LinhaJaTemOCiot(const TCiot &linha, const QString &numero, int estado);
    // What the clerk reads of a CIOT the provider issued that another workstation stored on the row
    // meanwhile, in the state the row holds it in (estado, an operation code); an ended one with
    // what follows for the contractor of Dados (SemNovaDeclaracao).
    QString TextoJaGravado(const QString &numero, int estado, const TCiotDadosViagem &Dados);
    // What follows a CIOT of the contractor (CPF/CNPJ digits) on the document that another
    // workstation stored and cancelled or closed (estado): nothing was declared; the contractor's
    // CIOT in force, when it has one now, else that a new generation declares one in its place,
    // which NovaNoLugar asks.
    QString SemNovaDeclaracao(const QString &TipoDocumento, qint32 CodDocumento, const QString &contratante,
                              const QString &numero, int estado);
    // "Outra estação já gravou neste registro ... e o cancelou: ele consta cancelado. " and what follows
    // for the contractor (SemNovaDeclaracao), of the CIOT numero of the document in the ended state estado.
    QString TextoEncerradoPorOutra(const QString &TipoDocumento, qint32 CodDocumento, const QString &contratante,
                                   const QString &numero, int estado);
    // The same for recording the operation: a row gone counts as asked, the operation then going on
    // a new row.
    static TLinhaRetomada TentativaComoNoPedido(const TCiot &linha, const QString &numero, int estado, QString &porque);
    // AtualizarPorNumero's writing.
    void GravarPorNumero(const QString &NumeroCiot, const TCiotResultado &resposta, int codigo,
                         const QString &Justificativa, TOrigemResposta origem);
    // How the row standing for the number stands for an answer giving estado (GravarResposta);
    // estadoDaLinha, when given, takes that row's state (EstadoDaLinha; -1 for none).
    TLinhaRetomada LinhaDoNumeroRetomada(const QString &NumeroCiot, int estado, QString &porque,
                                         int *estadoDaLinha = nullptr) const;
    // Why an answer is not written on a row another workstation changed (none: deleted) meanwhile.
    static QString TextoLinhaMudou(const TCiot *linha);
    // What the provider did, by the state its answer gives (an operation code), to the CIOT.
    QString TextoFeitoNoProvedor(int estado, const QString &numero) const;

    QStringList m_copiasPerdidas; // CopiaPerdida's, until told
    QStringList m_saidosDaAcao;   // what left this computer in the action running (Saiu)
    // LerEmpresaDoDocumento's, by "<type>|<code>"; an empty value: the document names none.
    QHash<QString, QString> m_empresaDoDocumento;
    // The database's identity, read with the document's company, before anything is asked.
    std::optional<TChaveRespostaGuardadaCiot> m_identidadeDoBanco;
    TRespostaIncerta m_respostaIncerta;
    bool m_paradaGuardadas = false;
    TNovaNoLugar m_novaNoLugar;
    // The last lookup of an attempt found, under the lock taken again, that another workstation had
    // stored its operation on the row meanwhile.
    bool m_achadaPorOutra = false;
    qint32 m_empresaId = 0;
    std::unique_ptr<TCiotConfiguracao> m_config;
    std::unique_ptr<TEmitenteDFe> m_emit;
    qint32 m_ultimoCodCiot = 0;
    qint32 m_linhaDaOperacao = 0;
    int m_estadoAchado = opGeracao; // the state of the operation the last lookup found
    // FixarPedido's state; kPedidoSemLinha: none fixed, every row holding the number takes an answer.
    static constexpr int kPedidoSemLinha = -2;
    int m_estadoDoPedido = kPedidoSemLinha;
    TDateTime m_dataNoProvedor;                   // zero: none reported
    std::optional<TDateTime> m_momentoDaResposta; // set while GravarResposta runs
    QString m_tipoDocumento;                      // the document of the operations by number
    qint32 m_codDocumento = 0;
    // The generation running: the row its declaration was recorded on, as it was recorded, and
    // the key of the row it was recorded anew on when it was gone (0: none); whether the write
    // running records it anew, and what the clerk is told of it.
    std::unique_ptr<TCiot> m_declarada;
    qint32 m_codRefeita = 0;
    bool m_emissaoSemLinha = false;
    QString m_avisoGeracao;
    // The last lookup of an attempt whose row was gone: the row it recorded the operation on, and
    // what the clerk is told of it.
    qint32 m_codAchadaRefeita = 0;
    QString m_avisoAchada;
    QString m_encerradoAchado; // EncerradoAchadoNaGeracao's
    // The CIOT a re-send's judgement found already on its attempt's row, stored by another
    // workstation while this one's session was gone; GravarEmissao then writes nothing.
    QString m_numeroJaGravado;
    int m_estadoJaGravado = opGeracao; // the state that row holds it in
    // A session's end a part of an answer's storing took the lock again after, not logged yet, and
    // the connection's failures it reported.
    bool m_retomadaPendente = false;
    QStringList m_relatosRetomada;
};
