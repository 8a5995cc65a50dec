/*
 * Stores the answer of a CIOT request on its database row and words, in Portuguese, what the clerk
 * is told when something on the way went wrong. GravarResposta is the core: it checks the row's
 * lock, runs the caller's write, and after a lost session judges the row again before a second
 * try. The Texto... methods turn the outcome of a request and of the follow-up query into
 * messages, naming ANTT or the provider according to RotaDaAgencia(). Members gather what left,
 * which copies were lost and what the connection reported during one action; a pending recovery
 * report is closed by ConcluirRetomada or DescartarRetomada.
 */
#include "qxCiotBase.h"

#include "Controller.Ciot.h"
#include "db/Connection.h"
#include "http/HttpCliente.h"
#include "qxCiotOperacaoUnica.h"
#include "uDM1.h"
#include "util/FiltroTexto.h"
#include "util/FusoHorario.h"
#include "util/uLogErro.h"

#include <QScopeGuard>

#include <algorithm>
#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

// Builds one sentence from two fragments, so feito must come without a final period. Its first
// letter is raised unless sessaoEncerrada is set: "a ANTT emitiu o CIOT nº 5" becomes "A ANTT
// emitiu o CIOT nº 5; isso ainda não está gravado...". The fragments are also kept apart in the
// members.
ERespostaNaoGravada::ERespostaNaoGravada(const QString &feito, const QString &porque, bool semRegistro,
                                         const QString &aviso, bool sessaoEncerrada)
    : Exception(u"%1%2; isso ainda não está gravado neste registro, porque %3."_s.arg(
        sessaoEncerrada ? feito.left(1) : feito.left(1).toUpper(), feito.mid(1), porque)),
      m_feito(feito), m_porque(porque), m_semRegistro(semRegistro), m_aviso(aviso), m_sessaoEncerrada(sessaoEncerrada)
{ }

namespace {
// How an action that took its lock again after its session ended got on.
enum class TDesfechoRetomada {
    Concluida,   // the answer is stored
    LinhaMudou,  // the row had moved meanwhile: the answer is not stored on it
    Interrompida // the storing did not get that far
};

// What the connection reported meanwhile is logged as recovered (the lock had again), without a
// screen capture, with how the action got on; interrupted, only what the connection reported.
void LogaSessaoRetomada(QStringList relatos, TDesfechoRetomada desfecho = TDesfechoRetomada::Concluida)
{
    // No report means the connection said nothing about a lost session, so there is no recovery to
    // log.
    if (relatos.isEmpty())
        return;
    const QString retomada = u"A conexão com o banco de dados foi encerrada pelo servidor (tempo ocioso esgotado ou "
                             u"servidor reiniciado) e refeita; a operação em andamento retomou a reserva do registro"_s;
    // The sentence in retomada already tells of the lost session, so the connection's own line
    // would say it twice. An interrupted action gets no such sentence and keeps that line.
    if (desfecho != TDesfechoRetomada::Interrompida)
        relatos.removeAll(Connection::kSessaoPerdida);
    if (desfecho == TDesfechoRetomada::Concluida)
        relatos << retomada + u" e foi concluída."_s;
    else if (desfecho == TDesfechoRetomada::LinhaMudou)
        relatos << retomada
                + u", que outra estação tinha alterado ou excluído enquanto isso: a resposta não foi gravada nele."_s;
    GravaLogErro(u"CIOT"_s, u"ciot"_s, u"GravarResposta"_s, relatos.join(u"\r\n"_s), false, false);
}
} // namespace

// Pairs a fragment for what left with a full sentence for what settles it. OQueSaiu follows "Saiu
// deste computador", so it starts in lower case and has no period. ComOperacaoGravadaPorOutra
// looks for the generation's OQueResolve word for word inside finished messages, so that sentence
// must reach them unaltered.
TPedidoSaido TqxCiotBase::PedidoQueAltera(int codigo, const QString &numero) const
{
    const QString ao = RotaDaAgencia() ? u"à ANTT"_s : u"ao provedor"_s;
    const QString quem = RotaDaAgencia() ? u"a ANTT"_s : u"o provedor"_s;
    switch (codigo) {
    case opGeracao:
        return {u"a declaração da operação de transporte %1"_s.arg(ao),
                u"A próxima geração reserva o registro outra vez e pergunta %1 por essa operação antes de declarar "
                "de novo."_s.arg(ao)};
    case opRetificacao:
        return {u"o pedido de retificação do CIOT nº %1 %2"_s.arg(numero.trimmed(), ao),
                u"Retificar este CIOT de novo reserva o registro outra vez e grava a retificação que %1 aceitar."_s.arg(
                    quem)};
    // Cancelling and ending share this text; a code other than opCancelamento is worded as
    // "encerramento".
    default:
        return {u"o pedido de %1 do CIOT nº %2 %3"_s.arg(
                    codigo == opCancelamento ? u"cancelamento"_s : u"encerramento"_s, numero.trimmed(), ao),
                u"A próxima ação de cancelar ou encerrar este CIOT reserva o registro outra vez e envia o pedido de "
                "novo; se %1 já o tiver cancelado ou encerrado, grava a situação em que %1 o tem."_s.arg(quem)};
    }
}

// For the route where the operation is declared first and its code is asked for separately: the
// advice differs from opGeracao's because the declaration is not repeated.
// ComOperacaoGravadaPorOutra searches for this advice too.
TPedidoSaido TqxCiotBase::PedidoDoCodigo() const
{
    return {u"o pedido do código do CIOT ao provedor"_s,
            u"A próxima geração reserva o registro outra vez e só pede ao provedor o código do CIOT dessa operação; "
            "nenhuma nova declaração é feita."_s};
}

// Silence does not prove that nothing happened, so the text says the request may have been met and
// gives the pedido's own way out. The detail line is left out when blank.
QString TqxCiotBase::TextoSemResposta(const TPedidoSaido &pedido, const QString &detalhe) const
{
    QString texto = u"Saiu deste computador %1, e a resposta não chegou: %2 pode ter atendido o pedido. %3"_s.arg(
        pedido.OQueSaiu, RotaDaAgencia() ? u"a ANTT"_s : u"o provedor"_s, pedido.OQueResolve);
    if (const QString mais = detalhe.trimmed(); !mais.isEmpty())
        texto += u"\r\nDetalhe: "_s + mais;
    return texto;
}

// Returns a fragment in lower case with no final period, because the callers set it after a
// semicolon or capitalise it as a sentence. It is empty for NaoFeita, which callers take as
// nothing to add.
QString TqxCiotBase::TextoConsultaSeguinte(TConsultaSeguinte consulta, int codigo, const QString &numero,
                                           const QString &motivo) const
{
    const QString quem = RotaDaAgencia() ? u"a ANTT"_s : u"o provedor"_s;
    const QString ao = RotaDaAgencia() ? u"à ANTT"_s : u"ao provedor"_s;
    switch (consulta) {
    case TConsultaSeguinte::NaoFeita: break;
    case TConsultaSeguinte::SemResposta: return u"a consulta feita em seguida %1 ficou sem resposta"_s.arg(ao);
    // A generation has no number to name yet, so it speaks of "dessa operação"; the other requests
    // name the CIOT they were about.
    case TConsultaSeguinte::NadaAchado:
        return codigo == opGeracao ? u"consultado em seguida, %1 não informou nenhum CIOT dessa operação"_s.arg(quem)
                                   : u"consultado em seguida, %1 não informou o CIOT nº %2"_s.arg(quem, numero.trimmed());
    case TConsultaSeguinte::EmVigor:
        // In force says nothing of whether a retification was applied.
        if (codigo == opRetificacao)
            return u"consultado em seguida, %1 tem o CIOT nº %2 em vigor, o que não diz se a retificação foi aplicada: "
                   u"ela pode ter sido"_s.arg(quem, numero.trimmed());
        return u"consultado em seguida, %1 tem o CIOT nº %2 sem cancelamento nem encerramento"_s.arg(quem,
                                                                                                    numero.trimmed());
    case TConsultaSeguinte::Falhou: {
        const QString sobre = codigo == opGeracao ? u"dessa operação"_s : u"do CIOT nº %1"_s.arg(numero.trimmed());
        // The reason goes inside parentheses in the middle of a sentence, so line breaks become
        // spaces and the final periods are dropped: "Tempo esgotado.\r\n" ends up as "(Tempo
        // esgotado)".
        QString porque = QString(motivo).replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ').trimmed();
        while (porque.endsWith(u'.'))
            porque.chop(1);
        return porque.isEmpty() ? u"a consulta %1 feita em seguida %2 falhou sem dizer por quê"_s.arg(sobre, ao)
                                : u"a consulta %1 feita em seguida %2 falhou (%3)"_s.arg(sobre, ao, porque);
    }
    }
    return {};
}

// Keeps the refusal first and adds the query's finding as a sentence on the next line. With no
// query made the refusal comes back untouched; with a blank refusal the finding stands alone.
QString TqxCiotBase::TextoRecusaConsultada(const QString &recusa, TConsultaSeguinte consulta, int codigo,
                                           const QString &numero, const QString &motivo) const
{
    QString achado = TextoConsultaSeguinte(consulta, codigo, numero, motivo);
    if (achado.isEmpty())
        return recusa;
    // Indexing the first character is valid because the empty case has returned above.
    achado[0] = achado[0].toUpper();
    return recusa.trimmed().isEmpty() ? achado + u'.' : recusa.trimmed() + u"\r\n"_s + achado + u'.';
}

QString TqxCiotBase::TextoRespostaIlegivel(const TPedidoSaido &pedido, const QString &detalhe,
                                           TConsultaSeguinte consulta, int codigo, const QString &numero,
                                           const QString &motivo) const
{
    // Whoever answered (a front, a gateway), the request may have reached the provider.
    const QString talvez = u": o pedido pode ter chegado %1 e ter sido atendido"_s.arg(
        RotaDaAgencia() ? u"à ANTT"_s : u"ao provedor"_s);
    // These two outcomes settled nothing, so the warning that the request may have been met stays
    // after the finding. NadaAchado and EmVigor are reported without it.
    const bool incerta = consulta == TConsultaSeguinte::SemResposta || consulta == TConsultaSeguinte::Falhou;
    const QString achado = consulta == TConsultaSeguinte::NaoFeita
        ? talvez
        : u"; "_s + TextoConsultaSeguinte(consulta, codigo, numero, motivo) + (incerta ? talvez : QString());
    QString texto = u"Saiu deste computador %1, e a resposta chegou, mas não pôde ser lida%2. %3"_s.arg(
        pedido.OQueSaiu, achado, pedido.OQueResolve);
    if (const QString mais = detalhe.trimmed(); !mais.isEmpty())
        texto += u"\r\nDetalhe: "_s + mais;
    return texto;
}

// Wording for a refused request whose CIOT turned out to be already cancelled or ended. The row
// takes the state found, not the one asked for, and the refusal follows on its own line when there
// is one.
QString TqxCiotBase::TextoRecusaResolvida(const QString &recusa, int codigo, int estado, const QString &numero) const
{
    const QString quem = RotaDaAgencia() ? u"a ANTT"_s : u"o provedor"_s;
    const QString no = RotaDaAgencia() ? u"na ANTT"_s : u"no provedor"_s;
    const QString comoEsta = estado == opCancelamento ? u"cancelado"_s : u"encerrado"_s;
    QString texto = u"O CIOT nº %1 ja consta %2 %3: consultado em seguida, %4 o tem %2, e assim ele foi gravado"_s.arg(
        numero.trimmed(), comoEsta, no, quem);
    // The state found may differ from the one requested. A cancellation that finds the CIOT ended
    // reads "ja consta encerrado ...; ele não foi cancelado", so the clerk does not take the
    // request as done.
    if (estado != codigo)
        texto += u"; ele não foi %1"_s.arg(codigo == opRetificacao        ? u"retificado"_s
                                               : codigo == opCancelamento ? u"cancelado"_s
                                                                          : u"encerrado"_s);
    texto += u'.';
    return recusa.trimmed().isEmpty() ? texto : texto + u"\r\n"_s + recusa.trimmed();
}

// Counterpart of TextoRecusaResolvida for an unreadable answer. Here the state may also be in
// force, so a code that is neither cancelled nor ended is worded "gerado".
QString TqxCiotBase::TextoIlegivelResolvido(const TPedidoSaido &pedido, int estado, const QString &numero) const
{
    return u"Saiu deste computador %1, e a resposta chegou, mas não pôde ser lida; consultado em seguida, %2 tem o "
           u"CIOT nº %3 %4, e assim ele foi gravado."_s.arg(
               pedido.OQueSaiu, RotaDaAgencia() ? u"a ANTT"_s : u"o provedor"_s, numero.trimmed(),
               estado == opCancelamento       ? u"cancelado"_s
                   : estado == opEncerramento ? u"encerrado"_s
                                              : u"gerado"_s);
}

QString TqxCiotBase::ConselhoNadaEnviado()
{
    return u"Tente de novo quando a conexão voltar."_s;
}

// Notes what has left in this action, in order and without repeats. TextoNadaEnviado takes its own
// request out by comparing text, so the same wording must be used in both places.
void TqxCiotBase::Saiu(const QString &oQue)
{
    if (!oQue.trimmed().isEmpty() && !m_saidosDaAcao.contains(oQue))
        m_saidosDaAcao << oQue;
}

// Says that the request did not leave because the connection was not completed. "Nada foi enviado"
// is used just when nothing else left before it in the action; otherwise the earlier sends are
// named.
QString TqxCiotBase::TextoNadaEnviado(const QString &pedido, const QString &detalhe) const
{
    const bool agencia = RotaDaAgencia();
    const QString com = agencia ? u"a ANTT"_s : u"o provedor"_s;
    const QString no = agencia ? u"na ANTT"_s : u"no provedor"_s;
    QStringList antes = m_saidosDaAcao;
    // The request reported here may be on the list itself, and it must not be named as something
    // that left before it.
    antes.removeAll(pedido);
    QString texto;
    if (antes.isEmpty()) {
        texto = u"Nada foi enviado: %1 não saiu deste computador, porque a conexão com %2 não se completou; "
                u"nada foi feito %3. %4"_s.arg(pedido, com, no, ConselhoNadaEnviado());
    } else {
        // What left before it changed nothing there: a login or a query, whose answer was read.
        const QString saidos =
            antes.size() == 1 ? antes.first() : antes.mid(0, antes.size() - 1).join(u", "_s) + u" e "_s + antes.last();
        // The earlier sends are joined as a spoken list: three items a, b and c read "a, b e c",
        // while a single one stands alone.
        texto =
            u"%1 não saiu deste computador, porque a conexão com %2 não se completou; antes saiu %3, e nada "
            u"foi feito %4. %5"_s.arg(pedido.left(1).toUpper() + pedido.mid(1), com, saidos, no, ConselhoNadaEnviado());
    }
    if (const QString mais = detalhe.trimmed(); !mais.isEmpty())
        texto += u"\r\nDetalhe: "_s + mais;
    return texto;
}

// Collects the reasons why an answer could not be kept in a file, once per distinct reason, until
// CopiasPerdidas takes them.
void TqxCiotBase::CopiaPerdida(const QString &motivo)
{
    if (!motivo.trimmed().isEmpty() && !m_copiasPerdidas.contains(motivo))
        m_copiasPerdidas << motivo;
}

// Hands over the collected reasons and empties the list, so a second call with nothing new returns
// an empty string. A reason's final period is removed because the sentence adds its own.
QString TqxCiotBase::CopiasPerdidas()
{
    QStringList linhas;
    for (const QString &motivo : std::as_const(m_copiasPerdidas))
        linhas << u"%1 respondeu, mas a resposta não foi guardada em arquivo neste computador: %2."_s.arg(
            RotaDaAgencia() ? u"A ANTT"_s : u"O provedor"_s, motivo.endsWith(u'.') ? motivo.chopped(1) : motivo);
    m_copiasPerdidas.clear();
    return linhas.join(u"\r\n"_s);
}

// Gives the fragment GravarResposta uses when the caller passes no feito of its own. It starts in
// lower case and has no period; ERespostaNaoGravada and TextoJaGravado raise the first letter. A
// state outside the three named cases is worded as ended.
QString TqxCiotBase::TextoFeitoNoProvedor(int estado, const QString &numero) const
{
    const QString quem = RotaDaAgencia() ? u"a ANTT"_s : u"o provedor"_s;
    const QString no = RotaDaAgencia() ? u"na ANTT"_s : u"no provedor"_s;
    switch (estado) {
    case opGeracao: return u"%1 emitiu o CIOT nº %2"_s.arg(quem, numero.trimmed());
    case opRetificacao: return u"%1 retificou o CIOT nº %2"_s.arg(quem, numero.trimmed());
    case opCancelamento: return u"o CIOT nº %1 consta cancelado %2"_s.arg(numero.trimmed(), no);
    default: return u"o CIOT nº %1 consta encerrado %2"_s.arg(numero.trimmed(), no);
    }
}

// A null row stands for a deleted one. Otherwise the current status is quoted, so the clerk sees
// what the other workstation left there.
QString TqxCiotBase::TextoLinhaMudou(const TCiot *linha)
{
    if (!linha)
        return u"outra estação excluiu o registro enquanto isso"_s;
    return u"outra estação alterou o registro enquanto isso (agora \"%1\")"_s.arg(linha->Status.trimmed());
}

// Judges the row again after the lock was regained, finding it by CIOT number, where
// TentativaRetomada goes by the row's code. porque is filled for Mudou and Excluida alone;
// estadoDaLinha is optional and gets -1 when no row is found.
TqxCiotBase::TLinhaRetomada TqxCiotBase::LinhaDoNumeroRetomada(const QString &NumeroCiot, int estado, QString &porque,
                                                               int *estadoDaLinha) const
{
    const std::unique_ptr<TCiot> linha = LinhaDoNumero(NumeroCiot);
    if (estadoDaLinha)
        *estadoDaLinha = linha ? EstadoDaLinha(*linha) : -1;
    if (linha && ComoNoPedido(*linha))
        return TLinhaRetomada::ComoNoPedido;
    // A retification is compared with opGeracao, since a retified CIOT is still one in force on
    // the row.
    if (linha && EstadoDaLinha(*linha) == (estado == opRetificacao ? opGeracao : estado))
        return TLinhaRetomada::ComoNoProvedor;
    porque = TextoLinhaMudou(linha.get());
    return linha ? TLinhaRetomada::Mudou : TLinhaRetomada::Excluida;
}

// Judges an attempt's row by its code, as it may hold no CIOT number to search by. An unchanged
// status and number mean it is still as the action saw it; failing that, it may already carry this
// same CIOT.
TqxCiotBase::TLinhaRetomada TqxCiotBase::TentativaRetomada(const TCiot &linha, const QString &numero, int estado,
                                                           QString &porque)
{
    const std::unique_ptr<TCiot> agora = ControllerCiot::Obter(linha.Codciot);
    if (agora && agora->Codciot > 0) {
        if (agora->Status.trimmed() == linha.Status.trimmed()
            && agora->Numero_ciot.trimmed() == linha.Numero_ciot.trimmed())
            return TLinhaRetomada::ComoNoPedido;
        if (LinhaJaTemOCiot(*agora, numero, estado))
            return TLinhaRetomada::ComoNoProvedor;
    }
    // A returned object without a positive Codciot counts as no row, just like null, and leads to
    // Excluida.
    const bool existe = agora && agora->Codciot > 0;
    porque = TextoLinhaMudou(existe ? agora.get() : nullptr);
    return existe ? TLinhaRetomada::Mudou : TLinhaRetomada::Excluida;
}

// Tells whether the row already holds this number in a state at least as advanced as the answer. A
// blank number or a row without a known state gives false, which leaves the row to be judged as
// changed.
bool TqxCiotBase::LinhaJaTemOCiot(const TCiot &linha, const QString &numero, int estado)
{
    const int naLinha = EstadoDaLinha(linha);
    if (numero.trimmed().isEmpty() || linha.Numero_ciot.trimmed() != numero.trimmed() || naLinha < 0)
        return false;
    // With an answer of "in force", a row in force or already ended matches. With an answer of
    // opCancelamento, just a cancelled row does: one still in force lacks the cancellation, and an
    // ended one disagrees with it.
    return naLinha == (EstadoEncerrado(estado) ? estado : opGeracao)
        || (!EstadoEncerrado(estado) && EstadoEncerrado(naLinha));
}

// For an ended CIOT this does more than word a message: SemNovaDeclaracao also reads the rows
// again and may prepare the offer in m_novaNoLugar.
QString TqxCiotBase::TextoJaGravado(const QString &numero, int estado, const TCiotDadosViagem &Dados)
{
    const QString feito = TextoFeitoNoProvedor(opGeracao, numero);
    QString texto = feito.left(1).toUpper() + feito.mid(1);
    if (!EstadoEncerrado(estado))
        return texto + u"; outra estação já o gravou neste registro enquanto isso."_s;
    const bool cancelado = estado == opCancelamento;
    return texto
        + u"; outra estação já o gravou neste registro e o %1 enquanto isso: ele consta %2 %3. "_s.arg(
            cancelado ? u"cancelou"_s : u"encerrou"_s, cancelado ? u"cancelado"_s : u"encerrado"_s,
            RotaDaAgencia() ? u"na ANTT"_s : u"no provedor"_s)
        + SemNovaDeclaracao(Dados.TpDocumento, Dados.CodDocumento, DocumentoContratante(Dados), numero, estado);
}

// Says why no new operation was declared and, when the contractor has no CIOT in force, leaves in
// m_novaNoLugar the question that offers a replacement. That offer holds the old number, the
// question and a snapshot of the contractor's rows.
QString TqxCiotBase::SemNovaDeclaracao(const QString &TipoDocumento, qint32 CodDocumento, const QString &contratante,
                                       const QString &numero, int estado)
{
    // Cleared before the database is read, so an early return or an exception does not leave the
    // offer of an earlier call.
    m_novaNoLugar = {};
    // Read again now: the other workstation may have generated another since.
    const TImpedimentoCiot impedimento = ImpedimentoDoContratanteCiot(TipoDocumento, CodDocumento, contratante);
    // A CIOT in force rules out a replacement, so this path names that CIOT and makes no offer.
    if (impedimento.Tipo == TImpedimentoCiot::TTipo::EmVigor)
        return MensagemContratanteComCiot(contratante, *impedimento.Linha, u"nenhuma nova operação foi declarada"_s,
                                          u"Para gerar outro, cancele ou encerre o existente."_s);
    const QString estadoDele = estado == opCancelamento ? u"cancelado"_s : u"encerrado"_s;
    m_novaNoLugar = {
        numero.trimmed(),
        u"Outra estação gravou o CIOT nº %1 do contratante %2 e o %3. Gerar um novo CIOT para o "
        u"contratante %2, no lugar do CIOT nº %1, %4?"_s.arg(
            numero.trimmed(), contratante, estado == opCancelamento ? u"cancelou"_s : u"encerrou"_s, estadoDele),
        RetratoDoContratante(TipoDocumento, CodDocumento, contratante)};
    return u"Nenhuma nova operação foi declarada; para declarar uma para o contratante %1 no lugar do CIOT nº %2, %3, "
           u"gere o CIOT de novo."_s.arg(contratante, numero.trimmed(), estadoDele);
}

// Corrects a finished message whose advice about the next generation no longer holds because
// another workstation has stored the CIOT on the same row. Only the advice is swapped and the rest
// of the message stays. In doubt the message returns unchanged.
QString TqxCiotBase::ComOperacaoGravadaPorOutra(const QString &mensagem, const QString &contratante)
{
    // What the next generation would do, said of a row recorded as an attempt by this generation,
    // which holds a number now.
    const QStringList promessas{PedidoQueAltera(opGeracao).OQueResolve, PedidoDoCodigo().OQueResolve};
    // Checked first, so a message without either promise costs no database read.
    if (std::none_of(promessas.cbegin(), promessas.cend(), [&](const QString &p) { return mensagem.contains(p); }))
        return mensagem;
    // Applies just to a row this action stored as an attempt: it has a code, no known state (-1)
    // and no CIOT number. Otherwise the number on the row would be no news.
    if (!m_declarada || m_declarada->Codciot <= 0 || EstadoDaLinha(*m_declarada) != -1
        || !m_declarada->Numero_ciot.trimmed().isEmpty())
        return mensagem;
    std::unique_ptr<TCiot> linha;
    try {
        linha = ControllerCiot::Obter(m_declarada->Codciot);
    } catch (const std::exception &) {
        // This step merely improves the wording, so a failed read must not replace the message the
        // clerk is owed.
        return mensagem;
    }
    const QString numero = linha ? linha->Numero_ciot.trimmed() : QString();
    const int estado = linha && linha->Codciot > 0 ? EstadoDaLinha(*linha) : -1;
    // Named already (GravarEmissao's text, a re-send's judgement).
    if (numero.isEmpty() || estado < 0 || mensagem.contains(u"nº "_s + numero))
        return mensagem;
    QString texto;
    if (!EstadoEncerrado(estado)) {
        texto = u"Outra estação já gravou neste registro, enquanto isso, o CIOT nº %1 que %2 emitiu para esta "
                u"operação; ele está em vigor, e nenhuma nova operação é declarada para o contratante %3."_s.arg(
                    numero, RotaDaAgencia() ? u"a ANTT"_s : u"o provedor"_s, contratante);
    } else {
        // Building this text reads the database again through SemNovaDeclaracao, so it can fail
        // just like the read above and then falls back to the original message.
        try {
            texto = TextoEncerradoPorOutra(linha->Tipo_documento, linha->Cod_documento, contratante, numero, estado);
        } catch (const std::exception &) {
            return mensagem;
        }
    }
    // In place of what the next generation would do, which it does not.
    QString trocada = mensagem;
    // The replacement is exact, which is why the promises are rebuilt with the methods that wrote
    // them.
    for (const QString &promessa : promessas)
        trocada.replace(promessa, texto);
    return trocada;
}

QString TqxCiotBase::TextoEncerradoPorOutra(const QString &TipoDocumento, qint32 CodDocumento,
                                            const QString &contratante, const QString &numero, int estado)
{
    const bool cancelado = estado == opCancelamento;
    return u"Outra estação já gravou neste registro, enquanto isso, o CIOT nº %1 que %2 emitiu para esta operação, e "
           u"o %3: ele consta %4. "_s.arg(numero, RotaDaAgencia() ? u"a ANTT"_s : u"o provedor"_s,
                                          cancelado ? u"cancelou"_s : u"encerrou"_s,
                                          cancelado ? u"cancelado"_s : u"encerrado"_s)
        + SemNovaDeclaracao(TipoDocumento, CodDocumento, contratante, numero, estado);
}

// Returns the text that stops a generation when this row holds a CIOT cancelled or ended by
// another workstation, or an empty string when the row is no obstacle. contratante must be digits
// only, since it is compared with the stripped document number; a row without a contractor counts
// as a match.
QString TqxCiotBase::CiotEncerradoNaLinha(const TCiot &linha, const TCiotDadosViagem &Dados, const QString &contratante)
{
    const QString numero = linha.Numero_ciot.trimmed();
    const int estado = EstadoDaLinha(linha);
    const QString dono = SomenteNumeros(linha.Cnpjcpf_contratante);
    // Two cases count as already known to the clerk: the CIOT being replaced, and a row unchanged
    // since the snapshot. If the snapshot has "12|345|X" and the row now gives "12|345|Y", it is
    // not in the list and the generation stops, provided document and contractor match.
    if (numero.isEmpty() || !EstadoEncerrado(estado) || numero == Dados.NoLugarDoCiot.trimmed()
        || Dados.LinhasNaPergunta.contains(RetratoDaLinha(linha))
        || linha.Tipo_documento.trimmed().compare(Dados.TpDocumento.trimmed(), Qt::CaseInsensitive) != 0
        || linha.Cod_documento != Dados.CodDocumento || (!dono.isEmpty() && dono != contratante))
        return {};
    return TextoEncerradoPorOutra(linha.Tipo_documento, linha.Cod_documento, contratante, numero, estado);
}

// Unlike CiotEncerradoNaLinha, the CIOT being replaced is not exempt by its number: if its row
// differs from the snapshot, it is reported as well.
QString TqxCiotBase::CiotEncerradoDesdeAPergunta(const TCiot &linha, const TCiotDadosViagem &Dados,
                                                 const QString &contratante)
{
    const QString numero = linha.Numero_ciot.trimmed();
    const int estado = EstadoDaLinha(linha);
    const QString dono = SomenteNumeros(linha.Cnpjcpf_contratante);
    if (numero.isEmpty() || !EstadoEncerrado(estado) || Dados.LinhasNaPergunta.contains(RetratoDaLinha(linha))
        || linha.Tipo_documento.trimmed().compare(Dados.TpDocumento.trimmed(), Qt::CaseInsensitive) != 0
        || linha.Cod_documento != Dados.CodDocumento || (!dono.isEmpty() && dono != contratante))
        return {};
    const bool cancelado = estado == opCancelamento;
    // A blank NoLugarDoCiot means no replacement question was put to the clerk, so the text speaks
    // of the screen being open instead.
    const QString quando = Dados.NoLugarDoCiot.trimmed().isEmpty() ? u"a tela"_s : u"a pergunta"_s;
    return u"Outra estação gravou o CIOT nº %1 do contratante %2 neste documento e o %3 enquanto %4 estava "
           u"aberta: ele consta %5. "_s.arg(numero, contratante, cancelado ? u"cancelou"_s : u"encerrou"_s, quando,
                                            cancelado ? u"cancelado"_s : u"encerrado"_s)
        + SemNovaDeclaracao(linha.Tipo_documento, linha.Cod_documento, contratante, numero, estado);
}

QStringList TqxCiotBase::RetratoDoDocumento(const QString &TipoDocumento, qint32 CodDocumento)
{
    QStringList retrato;
    const auto linhas = ControllerCiot::ListarPorDocumento(TipoDocumento, CodDocumento);
    for (const auto &linha : *linhas)
        retrato << RetratoDaLinha(*linha);
    return retrato;
}

// Narrows RetratoDoDocumento to one contractor, with rows that name none included, the same rule
// the CiotEncerrado... checks use. contratante must be digits only.
QStringList TqxCiotBase::RetratoDoContratante(const QString &TipoDocumento, qint32 CodDocumento,
                                              const QString &contratante)
{
    QStringList retrato;
    const auto linhas = ControllerCiot::ListarPorDocumento(TipoDocumento, CodDocumento);
    for (const auto &linha : *linhas) {
        const QString dono = SomenteNumeros(linha->Cnpjcpf_contratante);
        if (dono.isEmpty() || dono == contratante)
            retrato << RetratoDaLinha(*linha);
    }
    return retrato;
}

// Row 12 with number 345 and status X gives "12|345|X", so a new number or status makes a
// different string. Snapshots are compared as whole strings, so those taken and those checked must
// share this format.
QString TqxCiotBase::RetratoDaLinha(const TCiot &linha)
{
    return u"%1|%2|%3"_s.arg(linha.Codciot).arg(linha.Numero_ciot.trimmed(), linha.Status.trimmed());
}

// Stores an operation found at the provider on the attempt's row and returns how the row was
// settled. It hands GravarEmitida three steps: judge the row again, write it, or keep the answer
// aside. The result stays Mantida if the writing step does not run.
TqxCiotBase::TSituacaoTentativa TqxCiotBase::JulgarOperacaoAchada(const TCiot &linha, const TCiotResultado &Resultado,
                                                                  int estado, bool concluir)
{
    // These members carry this call's findings to the caller, so values from an earlier search are
    // cleared first.
    m_linhaDaOperacao = 0;
    m_codAchadaRefeita = 0;
    m_avisoAchada.clear();
    m_achadaPorOutra = false;
    m_estadoAchado = EstadoEncerrado(estado) ? estado : opGeracao;
    const QString numero = Resultado.Numero.trimmed();
    // A row already as the provider holds it (written by another action meanwhile) is that operation's.
    TSituacaoTentativa situacao = TSituacaoTentativa::Mantida;
    GravarEmitida(
        linha, m_estadoAchado, numero,
        [&](QString &porque) {
            const TLinhaRetomada retomada = TentativaComoNoPedido(linha, numero, estado, porque);
            // Ended there since by another workstation: what the clerk reads is the row's state.
            if (retomada == TLinhaRetomada::ComoNoProvedor) {
                m_achadaPorOutra = true;
                // The higher state code wins, so a row without a known state (-1) does not lower
                // what the provider reported. A row no longer found leaves it as it was.
                if (const std::unique_ptr<TCiot> agora = ControllerCiot::Obter(linha.Codciot))
                    m_estadoAchado = std::max(m_estadoAchado, EstadoDaLinha(*agora));
            }
            return retomada;
        },
        [&] { situacao = EscreverOperacaoAchada(linha, Resultado, estado); },
        [&](TDateTime momento, QString &erro) {
            return GuardarOperacaoAchada(linha, Resultado, m_estadoAchado, momento, erro);
        },
        concluir);
    return situacao;
}

// To GravarResposta, Excluida means raising ERespostaNaoGravada while ComoNoPedido means writing.
// The mapping below therefore lets a found operation be stored even though its attempt was
// deleted.
TqxCiotBase::TLinhaRetomada TqxCiotBase::TentativaComoNoPedido(const TCiot &linha, const QString &numero, int estado,
                                                               QString &porque)
{
    // A row gone takes the answer on a new row (EscreverOperacaoAchada).
    const TLinhaRetomada retomada = TentativaRetomada(linha, numero, estado, porque);
    return retomada == TLinhaRetomada::Excluida ? TLinhaRetomada::ComoNoPedido : retomada;
}

// Fills a copy of the row as if the answer had been written and keeps that outside the row, under
// the key of document and contractor. The caller's row is not changed; a false result comes with
// the reason in erro.
bool TqxCiotBase::GuardarOperacaoAchada(const TCiot &linha, const TCiotResultado &Resultado, int estado,
                                        TDateTime agora, QString &erro) const
{
    TCiot guardada(linha);
    TCiotResultado achado = Resultado;
    achado.Sucesso = true;
    // The generation is applied first, then the cancellation or ending on top of it, so the copy
    // carries both the CIOT's data and its final state.
    GravarRespostaNaLinha(guardada, achado, opGeracao, TOrigemResposta::EstadoNoProvedor, {}, false, agora);
    if (EstadoEncerrado(estado))
        GravarRespostaNaLinha(guardada, achado, estado, TOrigemResposta::EstadoNoProvedor, {}, false, agora);
    const QString contratante = SomenteNumeros(linha.Cnpjcpf_contratante);
    return GuardarRespostaCiot(ChaveDaResposta(linha.Tipo_documento, linha.Cod_documento, contratante), guardada, {},
                               erro);
}

// Closes a recovery left open by GravarResposta with concluir false, once the whole answer is
// stored. The reports are taken out as they are logged, so a repeated call logs nothing.
void TqxCiotBase::ConcluirRetomada()
{
    if (!m_retomadaPendente)
        return;
    m_retomadaPendente = false;
    LogaSessaoRetomada(std::exchange(m_relatosRetomada, {}));
}

// The other way to close a pending recovery, for an action that stopped before the whole answer
// was stored: just the connection's reports are logged, with no claim that it finished.
void TqxCiotBase::DescartarRetomada()
{
    if (!m_retomadaPendente)
        return;
    m_retomadaPendente = false;
    LogaSessaoRetomada(std::exchange(m_relatosRetomada, {}), TDesfechoRetomada::Interrompida);
}

// Writes an answer under the row's lock, with one more try if the session was lost. linha judges
// the row after the lock is regained; gravar may run twice, so it must bear repeating. Example:
// the session drops during gravar and the lock is regained. A row as in the request is written
// again, one already as at the provider counts as done, and a changed one raises
// ERespostaNaoGravada.
void TqxCiotBase::GravarResposta(int estado, const QString &numero,
                                 const std::function<TLinhaRetomada(QString &)> &linha,
                                 const std::function<void()> &gravar, const QString &feito, bool concluir)
{
    // What fails here, the lock taken again included, the action tells in its own message.
    Connection::ErrosDoChamador erros(*TDM1::GetConn());
    // Taken once, so both tries share the same moment; the guard below clears it on exceptions
    // too.
    m_momentoDaResposta = AgoraDoPrograma();
    const auto semMomento = qScopeGuard([this] { m_momentoDaResposta.reset(); });
    // Whether the answer may be written now: the lock held all along, or had again with the row
    // still as the action was asked from (false: already as the provider holds it). incerto: the
    // failed write may have been made, which only the row under the lock tells.
    const auto podeGravar = [&](TTravaDaResposta &trava, const std::exception_ptr &incerto) {
        QString porque;
        // Without a TravaDaResposta callback the lock counts as held throughout, and the row is
        // not judged again.
        trava = TravaDaResposta ? TravaDaResposta(porque) : TTravaDaResposta::Mantida;
        if (trava == TTravaDaResposta::Mantida)
            return true;
        bool excluida = false;
        if (trava == TTravaDaResposta::Retomada) {
            switch (linha(porque)) {
            case TLinhaRetomada::ComoNoPedido: return true;
            case TLinhaRetomada::ComoNoProvedor: return false;
            case TLinhaRetomada::Mudou: break;
            case TLinhaRetomada::Excluida: excluida = true; break;
            }
            // Had again, the row moved: the session's end is logged as recovered, the clerk told the rest.
            m_retomadaPendente = false;
            LogaSessaoRetomada(std::exchange(m_relatosRetomada, {}) + erros.TomaRelatos(),
                               TDesfechoRetomada::LinhaMudou);
        } else if (incerto) {
            // The lock was not regained, so whether the write went through is unknown. The
            // original uncertain failure goes out, because ERespostaNaoGravada would state that
            // nothing was stored.
            std::rethrow_exception(incerto);
        }
        // Reached when the lock could not be had again or when the row had moved; porque comes
        // from whichever check said no.
        throw ERespostaNaoGravada(feito.isEmpty() ? TextoFeitoNoProvedor(estado, numero) : feito, porque, excluida);
    };
    TTravaDaResposta trava = TTravaDaResposta::Mantida;
    // The row holds the answer: a session's end the lock was taken again after is logged as
    // recovered, once the whole answer is stored.
    const auto concluida = [&] {
        // A recovery left pending by an earlier write of the same action counts here as well, even
        // if the lock held during this one.
        if (trava != TTravaDaResposta::Retomada && !m_retomadaPendente)
            return;
        m_relatosRetomada << erros.TomaRelatos();
        m_retomadaPendente = true;
        // With concluir false more of the answer is still to be stored, so the log waits for
        // ConcluirRetomada or DescartarRetomada.
        if (concluir)
            ConcluirRetomada();
    };
    // False means the row already holds the answer, so the action ends as done without writing.
    if (!podeGravar(trava, nullptr))
        return concluida();
    try {
        gravar();
        return concluida();
    } catch (const ERecusaRegraBanco &) {
        // A refusal by a database rule is not a lost session, so it goes out unchanged and without
        // a second try.
        throw;
    } catch (const std::exception &e) {
        // A session that ended under the writing took the lock with it; any other failure stands.
        const bool incerto = dynamic_cast<const EResultadoIncerto *>(&e) != nullptr;
        // The lock is asked for again after the failure. False here can mean that the failed write
        // did reach the row, or that another workstation stored the same answer; either way
        // nothing is left to write.
        if (!podeGravar(trava, incerto ? std::current_exception() : nullptr))
            return concluida();
        // With the lock still held the session did not end, so the write failed for its own reason
        // and the original exception goes on.
        if (trava == TTravaDaResposta::Mantida)
            throw;
    }
    // Second and last try, reached when the lock was regained and the row is still as in the
    // request. A failure here goes straight to the caller.
    gravar();
    concluida();
}
