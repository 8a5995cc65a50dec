#include "qxCiot.h"

#include "Controller.Ciot.h"
#include "Controller.CiotConfiguracao.h"
#include "Exception.h"
#include "db/Connection.h"
#include "db/TravaSessao.h"
#include "http/HttpCliente.h"
#include "motor/qxMDFe.h"
#include "qxCiotOperacaoUnica.h"
#include "uDM1.h"

#include <QHash>
#include <QScopeGuard>

#include <optional>

using namespace Qt::StringLiterals;

namespace {
QHash<TCiotRota, TFabricaProvedorCiot> &Fabricas()
{
    static QHash<TCiotRota, TFabricaProvedorCiot> fabricas;
    return fabricas;
}
} // namespace

void RegistraProvedorCiot(TCiotRota rota, TFabricaProvedorCiot fabrica)
{
    if (fabrica)
        Fabricas().insert(rota, std::move(fabrica));
    else
        Fabricas().remove(rota);
}

TCiotRota EscolherRotaCiot(const TCiotConfiguracao *configuracao)
{
    QString rota = u"IPEF"_s;
    if (configuracao && !configuracao->Rota.trimmed().isEmpty())
        rota = configuracao->Rota;
    return StrToCiotRota(rota);
}

namespace {
std::unique_ptr<TqxCiotBase> CriaProvedorCiot(TCiotRota rota, qint32 empresaId)
{
    const TFabricaProvedorCiot fabrica = Fabricas().value(rota);
    std::unique_ptr<TqxCiotBase> provedor;
    if (fabrica)
        provedor = fabrica(empresaId);
    if (!provedor)
        throw Exception(u"Rota de CIOT %1 não disponível nesta instalação."_s.arg(
            rota == TCiotRota::crANTT ? u"ANTT"_s : u"IPEF"_s));
    return provedor;
}
} // namespace

namespace {
// A refusal by the database's rule of one operation per contractor ends the operation with the
// rule's own message; it is no connection failure.
template<typename Operacao>
auto ComRecusaDaRegraCiot(TCiotResultado &Resultado, Operacao &&operacao, decltype(operacao()) recusada)
{
    try {
        return operacao();
    } catch (const ERecusaRegraBanco &e) {
        Resultado.Sucesso = false;
        Resultado.Mensagem = e.Message();
        return recusada;
    }
}
} // namespace

namespace {
// What stands in the way of another operation for the contractor on the document (the pre-check's
// question, ImpedimentoDoContratanteCiot): false, with the result saying so, when the manifest's
// state, a contractor not on it or its CIOT in force does; an attempt that may have been declared
// does not (a generation sends it again).
bool ImpedimentoNaGeracaoCiot(const QString &tipoDocumento, qint32 codDocumento, const QString &contratante,
                              TCiotResultado &Resultado)
{
    const TImpedimentoCiot impedimento = ImpedimentoDoContratanteCiot(tipoDocumento, codDocumento, contratante);
    if (impedimento.Tipo != TImpedimentoCiot::TTipo::Documento && impedimento.ForaDoManifesto) {
        Resultado.Mensagem =
            MensagemContratanteForaDoManifestoCiot(contratante, u"nenhuma nova operação foi declarada"_s);
        return false;
    }
    switch (impedimento.Tipo) {
    case TImpedimentoCiot::TTipo::Nenhum:
    case TImpedimentoCiot::TTipo::Tentativa: return true;
    case TImpedimentoCiot::TTipo::Documento: Resultado.Mensagem = impedimento.Motivo; return false;
    case TImpedimentoCiot::TTipo::EmVigor:
        Resultado.Numero = impedimento.Linha->Numero_ciot.trimmed();
        Resultado.Mensagem =
            MensagemContratanteComCiot(contratante, *impedimento.Linha, u"nenhuma nova operação foi declarada"_s,
                                       u"Para gerar outro, cancele ou encerre o existente."_s);
        return false;
    }
    return true;
}
} // namespace

namespace {
// What the clerk reads when a generation's request is held back after its declaration left: with
// the CIOT number the provider issued for it (its row holds it), that number and that the next
// try only asks for its code; otherwise the condition's own message.
QString MensagemRetidaDepoisDaDeclaracaoCiot(qint32 codCiot, const QString &mensagem)
{
    QString numero;
    try {
        if (const std::unique_ptr<TCiot> linha = codCiot > 0 ? ControllerCiot::Obter(codCiot) : nullptr)
            numero = QString(linha->Numero_ciot).trimmed();
    } catch (const std::exception &) {
        return mensagem;
    }
    if (numero.isEmpty())
        return mensagem;
    return TravaSessao::TextoPerdidaDepoisDoEnvio(
        u"gerar o CIOT"_s,
        {u"a declaração da operação de transporte, e o provedor emitiu o CIOT nº %1 (gravado neste registro)"_s.arg(
             numero),
         u"A próxima geração reserva o registro outra vez e só pede ao provedor o código do CIOT nº %1; nenhuma "
         "nova declaração é feita."_s.arg(numero)});
}
} // namespace

namespace {
// The start of what the clerk reads when the session holding the manifest's lock ended after a
// request that changed the provider's state left (the last of saidos).
QString TextoSessaoEncerradaDepoisDoEnvio(const QList<TPedidoSaido> &saidos)
{
    return u"A reserva deste registro para esta estação se perdeu: a conexão com o banco de dados foi encerrada pelo "
           "servidor depois que saiu %1"_s.arg(saidos.isEmpty() ? u"o pedido ao provedor"_s : saidos.last().OQueSaiu);
}

QString ComOQueResolve(const QString &texto, const QList<TPedidoSaido> &saidos)
{
    return saidos.isEmpty() ? texto : texto + u' ' + saidos.last().OQueResolve;
}

// What the clerk reads when the provider accepted and its answer could not be written; what
// stores it only while the row is there, unless the answer tells something else.
QString MensagemRespostaNaoGravadaCiot(const QList<TPedidoSaido> &saidos, const ERespostaNaoGravada &e)
{
    const QString texto =
        e.SessaoEncerrada() ? TextoSessaoEncerradaDepoisDoEnvio(saidos) + u", e "_s + e.Message() : e.Message();
    if (!e.Aviso().isEmpty())
        return texto + u' ' + e.Aviso();
    return e.SemRegistro() ? texto : ComOQueResolve(texto, saidos);
}

// The same when the session's end broke the action after the request's answer, before it was all
// written; incerto: a write was in flight.
QString MensagemRespostaSemGravacaoCiot(const QList<TPedidoSaido> &saidos, bool incerto)
{
    return ComOQueResolve(TextoSessaoEncerradaDepoisDoEnvio(saidos)
                              + (incerto ? u", e não se sabe se a resposta foi gravada neste registro."_s
                                         : u", e a resposta ainda não está gravada neste registro."_s),
                          saidos);
}

// In a catch block of an action under the lock: the outcome when what it does after a request
// that changed the provider's state failed because the lock's session ended (whatever the layer
// that reports it made of the failure), false with the message; anything else is rethrown.
bool RespostaNaoGravadaCiot(const std::optional<TravaSessao> &trava, const std::optional<TCondicaoDoEnvio> &envios,
                            TCiotResultado &Resultado)
{
    const QList<TPedidoSaido> saidos = envios ? envios->Saidos() : QList<TPedidoSaido>();
    try {
        throw;
    } catch (const ERespostaNaoGravada &e) {
        Resultado.Mensagem = MensagemRespostaNaoGravadaCiot(saidos, e);
    } catch (const ERecusaRegraBanco &) {
        throw;
    } catch (const std::exception &e) {
        if (saidos.isEmpty() || !trava || trava->Obtida())
            throw;
        Resultado.Mensagem =
            MensagemRespostaSemGravacaoCiot(saidos, dynamic_cast<const EResultadoIncerto *>(&e) != nullptr);
    }
    Resultado.Sucesso = false;
    return false;
}
} // namespace

namespace {
// Takes the session lock of the manifest TpDocumento/CodDocumento (nothing for another document),
// waiting up to esperaMs and saying it waits to do acao, and binds every request of this thread
// to it: each leaves only while the server confirms the lock held, and one held back says what
// had left before it. False, with the reason in the result, when the lock was not had.
bool TomaTravaCiot(const QString &TpDocumento, qint32 CodDocumento, const QString &acao, int esperaMs,
                   const std::function<void()> &aoAguardar, std::optional<TravaSessao> &trava,
                   std::optional<TCondicaoDoEnvio> &envios, TCiotResultado &Resultado)
{
    if (!DocumentoComTravaCiot(TpDocumento, CodDocumento))
        return true;
    trava.emplace(*TDM1::GetConn(), TqxMDFe::kClasseTravaMDFe, CodDocumento);
    bool desistiu = false;
    if (!AguardarTravaCiot(*trava, esperaMs, acao, aoAguardar, &desistiu)) {
        Resultado.Sucesso = false;
        Resultado.Mensagem = desistiu ? TqxMDFe::TextoDesistencia() : MensagemTravaCiot();
        return false;
    }
    envios.emplace([&trava, &envios, acao](const QString &) {
        QList<TPedidoSaido> saidos = envios->Saidos();
        // Held back after requests that changed nothing left: those are named, not "nothing was sent".
        if (saidos.isEmpty() && envios->Partidos() > 0)
            saidos << TPedidoSaido{u"um pedido que nada altera no provedor (uma consulta ou o acesso)"_s,
                                   u"Nada foi alterado por esta ação; a próxima reserva o registro outra vez e "
                                   u"pergunta de novo antes de enviar."_s};
        trava->ConfirmarParaEnvio(acao, saidos);
    });
    return true;
}
} // namespace

TqxCiot::TqxCiot(qint32 EmpresaID) : m_empresaId(EmpresaID)
{
    m_rotaEscolhida = EscolherRotaCiot(ControllerCiotConfiguracao::Obter(EmpresaID).get());
    m_impl = NovoProvedor(m_rotaEscolhida);
}

std::unique_ptr<TqxCiotBase> TqxCiot::NovoProvedor(TCiotRota rota)
{
    std::unique_ptr<TqxCiotBase> provedor = CriaProvedorCiot(rota, m_empresaId);
    provedor->TravaDaResposta = [this](QString &porque) { return TravaDaResposta(porque); };
    provedor->AntesDaDeclaracao = [this, p = provedor.get()](const TCiotDadosViagem &dados, QString &motivo) {
        return ConferirAntesDaDeclaracao(*p, dados, motivo);
    };
    return provedor;
}

TqxCiotBase::TTravaDaResposta TqxCiot::TravaDaResposta(QString &porque)
{
    if (!m_trava)
        return TqxCiotBase::TTravaDaResposta::Mantida;
    try {
        m_trava->Confirmar();
        return TqxCiotBase::TTravaDaResposta::Mantida;
    } catch (const EDatabaseError &) {
        // Not confirmed: its session ended, and the lock with it.
    }
    try {
        if (m_trava->Tentar())
            return TqxCiotBase::TTravaDaResposta::Retomada;
        porque = u"outra estação está trabalhando neste MDF-e"_s;
    } catch (const EDatabaseError &) {
        porque = u"a conexão com o banco de dados ainda não pôde ser refeita"_s;
    }
    return TqxCiotBase::TTravaDaResposta::Perdida;
}

TqxCiotBase *TqxCiot::ProvedorParaAcao(const QString &TpDocumento, qint32 CodDocumento, const QString &NumeroCiot,
                                       int codigo, int estadoAntes, TCiotResultado &Resultado)
{
    TqxCiotBase &provedor = ProvedorDoCiot(TpDocumento, CodDocumento, NumeroCiot);
    return provedor.AcaoPermitidaNoEstado(NumeroCiot, codigo, estadoAntes, Resultado) ? &provedor : nullptr;
}

int TqxCiot::EstadoAntesDaTrava(const QString &TpDocumento, qint32 CodDocumento, const QString &NumeroCiot)
{
    // Only tells who ended the CIOT: the row is read again under the lock, and a failure is told there.
    const Connection::ErrosDoChamador erros(*TDM1::GetConn());
    try {
        const std::unique_ptr<TCiot> linha = LinhaDaOperacaoCiot(TpDocumento, CodDocumento, NumeroCiot);
        return linha ? TqxCiotBase::EstadoDaLinha(*linha) : -1;
    } catch (const std::exception &) {
        return -1;
    }
}

TqxCiotBase &TqxCiot::ProvedorDaRota(const QString &rotaUsada)
{
    const QString rota = rotaUsada.trimmed();
    const bool rotaPropria =
        rota.compare(u"ANTT"_s, Qt::CaseInsensitive) == 0 || rota.compare(u"IPEF"_s, Qt::CaseInsensitive) == 0;
    if (!rotaPropria || StrToCiotRota(rota) == m_rotaEscolhida)
        return *m_impl;
    if (!m_daLinha)
        m_daLinha = NovoProvedor(StrToCiotRota(rota));
    return *m_daLinha;
}

TqxCiotBase &TqxCiot::ProvedorDoCiot(const QString &TpDocumento, qint32 CodDocumento, const QString &NumeroCiot)
{
    // A CIOT goes back to the route that issued it, whatever the configuration names today.
    const std::unique_ptr<TCiot> linha = LinhaDaOperacaoCiot(TpDocumento, CodDocumento, NumeroCiot);
    // An external record's route is not one of the program's: the chosen one takes it.
    TqxCiotBase &provedor = ProvedorDaRota(linha ? QString(linha->Rota_usada) : QString());
    provedor.DocumentoDaOperacao(TpDocumento, CodDocumento);
    return provedor;
}

TqxCiot::~TqxCiot() = default;

QString TqxCiot::CopiasPerdidas()
{
    QStringList linhas;
    for (TqxCiotBase *provedor : {m_impl.get(), m_daLinha.get()})
        if (provedor)
            if (const QString copias = provedor->CopiasPerdidas(); !copias.isEmpty())
                linhas << copias;
    return linhas.join(u"\r\n"_s);
}

void TqxCiot::ComCopiasPerdidas(TCiotResultado &Resultado)
{
    m_copiasDaAcao = CopiasPerdidas();
    if (!m_copiasDaAcao.isEmpty())
        Resultado.Mensagem =
            Resultado.Mensagem.isEmpty() ? m_copiasDaAcao : Resultado.Mensagem + u"\r\n"_s + m_copiasDaAcao;
}

bool TqxCiot::Gerar(const TCiotDadosViagem &Dados, TCiotResultado &Resultado)
{
    CopiasPerdidas();
    const bool gerado = ComRecusaDaRegraCiot(
        Resultado, [&] { return GerarSobATrava(Dados, Resultado); }, false);
    ComCopiasPerdidas(Resultado);
    return gerado;
}

bool TqxCiot::GerarSobATrava(const TCiotDadosViagem &Dados, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    m_novaNoLugar = {};
    m_linhaDaTela = Dados.CodCiotReenvio;
    m_linhaReenviada = 0;
    m_ultimo = m_impl.get();
    // A database failure is told by the action's own message, or by the caller it reaches.
    const Connection::ErrosDoChamador erros(*TDM1::GetConn());
    // Held from the check below until the answer is stored: another workstation generating for
    // the manifest waits, then finds what this one recorded.
    std::optional<TravaSessao> trava;
    std::optional<TCondicaoDoEnvio> envios;
    if (!TomaTravaCiot(Dados.TpDocumento, Dados.CodDocumento, u"gerar o CIOT"_s, EsperaTravaMs, AoAguardarTrava, trava,
                       envios, Resultado))
        return false;
    m_trava = trava ? &*trava : nullptr;
    const auto semTrava = qScopeGuard([this] { m_trava = nullptr; });
    TCiotDadosViagem dados = Dados;
    const QString contratante = m_impl->DocumentoContratante(dados);
    // A CIOT issued for the contractor whose answer this workstation kept, since no row could
    // take it, gets its row first: it then stands in the way like any other.
    QString guardadas;
    if (!m_impl->GravarRespostasGuardadas(dados.TpDocumento, dados.CodDocumento, contratante, guardadas)) {
        Resultado.Mensagem = guardadas;
        m_novaNoLugar = m_impl->NovaNoLugar();
        return false;
    }
    const auto comGuardadas = qScopeGuard([&] {
        if (!guardadas.isEmpty())
            Resultado.Mensagem = Resultado.Mensagem.isEmpty() ? guardadas : guardadas + u"\r\n"_s + Resultado.Mensagem;
    });
    // The pre-check's question again, now that no other workstation can answer it differently.
    if (!ImpedimentoNaGeracaoCiot(dados.TpDocumento, dados.CodDocumento, contratante, Resultado))
        return false;
    // The contractor's attempt that may have been declared is the one sent again.
    if (const std::unique_ptr<TCiot> viva =
            OperacaoVivaCiot(dados.TpDocumento, dados.CodDocumento, contratante, dados.CodCiotReenvio))
        dados.CodCiotReenvio = viva->Codciot;
    m_linhaReenviada = dados.CodCiotReenvio;
    // A CIOT another workstation stored and ended on a row the generation names is asked about first.
    if (QString motivo; !SemCiotEncerradoNasLinhas(dados, contratante, {}, motivo)) {
        Resultado.Mensagem = motivo;
        return false;
    }
    // An attempt whose declaration may have left is settled on the route it went to.
    const std::unique_ptr<TCiot> tentativa = TqxCiotBase::TentativaDeclarada(dados);
    m_ultimo = tentativa ? &ProvedorDaRota(tentativa->Rota_usada) : m_impl.get();
    m_ultimo->DocumentoDaOperacao(dados.TpDocumento, dados.CodDocumento);
    m_ultimo->LerEmpresaDoDocumento(dados.TpDocumento, dados.CodDocumento);
    // A failure whose declaration another workstation stored meanwhile names its CIOT and state.
    const auto gerado = [&](bool feito) {
        if (const TqxCiotBase::TNovaNoLugar &nova = m_ultimo->NovaNoLugar(); !nova.Numero.isEmpty())
            m_novaNoLugar = nova;
        if (feito)
            Resultado.Mensagem = ComNoLugarDoCiot(dados, contratante, Resultado.Mensagem);
        else
            Resultado.Mensagem = m_ultimo->ComOperacaoGravadaPorOutra(Resultado.Mensagem, contratante);
        if (const TqxCiotBase::TNovaNoLugar &nova = m_ultimo->NovaNoLugar(); !nova.Numero.isEmpty())
            m_novaNoLugar = nova;
        return feito;
    };
    try {
        return gerado(m_ultimo->Gerar(dados, Resultado));
    } catch (const EDeclaracaoImpedida &e) {
        // Read again right before the declaration: nothing was recorded or sent.
        Resultado.Sucesso = false;
        Resultado.Numero.clear();
        Resultado.Mensagem = e.Message();
        return gerado(false);
    } catch (const EPedidoRetido &e) {
        // Held back, nothing written after: the next generation settles the attempt with the
        // provider, under the lock again.
        Resultado.Sucesso = false;
        Resultado.Mensagem = e.Message();
        if (envios && !envios->Saidos().isEmpty())
            Resultado.Mensagem = MensagemRetidaDepoisDaDeclaracaoCiot(m_ultimo->UltimoCodCiot(), Resultado.Mensagem);
        return gerado(false);
    } catch (const std::exception &) {
        return gerado(RespostaNaoGravadaCiot(trava, envios, Resultado));
    }
}

bool TqxCiot::ConferirAntesDaDeclaracao(TqxCiotBase &provedor, const TCiotDadosViagem &dados, QString &motivo)
{
    const QString contratante = provedor.DocumentoContratante(dados);
    TCiotResultado resultado;
    // An answer kept here meanwhile is recorded first: it then stands in the way like any other.
    QString guardadas;
    if (!provedor.GravarRespostasGuardadas(dados.TpDocumento, dados.CodDocumento, contratante, guardadas)) {
        motivo = guardadas;
        return false;
    }
    if (!ImpedimentoNaGeracaoCiot(dados.TpDocumento, dados.CodDocumento, contratante, resultado)) {
        motivo = guardadas.isEmpty() ? resultado.Mensagem : guardadas + u"\r\n"_s + resultado.Mensagem;
        return false;
    }
    // Recorded just now, its row is this workstation's answer, not another's attempt: told as such.
    if (!guardadas.isEmpty()) {
        motivo = guardadas;
        return false;
    }
    if (!SemCiotEncerradoNasLinhas(dados, contratante, provedor.EncerradoAchadoNaGeracao(), motivo))
        return false;
    // Another attempt of the contractor recorded meanwhile may have been declared.
    if (const std::unique_ptr<TCiot> viva = OperacaoVivaCiot(dados.TpDocumento, dados.CodDocumento, contratante, 0);
        viva && viva->Codciot != dados.CodCiotReenvio) {
        motivo = u"Outra estação registrou enquanto isso uma tentativa de CIOT para o contratante %1 neste documento "
                 u"(operação %2), que pode ter sido declarada; nenhuma nova operação foi declarada. A próxima geração "
                 u"pergunta %3 por essa operação antes de declarar de novo."_s.arg(
                     contratante, TqxCiotBase::IdentificadorDaTentativa(*viva),
                     viva->Rota_usada.trimmed().compare(u"ANTT"_s, Qt::CaseInsensitive) == 0 ? u"à ANTT"_s
                                                                                             : u"ao provedor"_s);
        return false;
    }
    return true;
}

bool TqxCiot::SemCiotEncerradoNasLinhas(const TCiotDadosViagem &dados, const QString &contratante,
                                        const QString &achadoNaGeracao, QString &motivo)
{
    for (const qint32 cod : {m_linhaDaTela, m_linhaReenviada, dados.CodCiotReenvio}) {
        const std::unique_ptr<TCiot> linha = cod > 0 ? ControllerCiot::Obter(cod) : nullptr;
        if (!linha || linha->Codciot <= 0
            || (!achadoNaGeracao.isEmpty() && linha->Numero_ciot.trimmed() == achadoNaGeracao))
            continue;
        TqxCiotBase &provedor = ProvedorDaRota(linha->Rota_usada);
        if (const QString texto = provedor.CiotEncerradoNaLinha(*linha, dados, contratante); !texto.isEmpty()) {
            motivo = texto;
            m_novaNoLugar = provedor.NovaNoLugar();
            return false;
        }
    }
    // The clerk's answer was about the rows as they stood when shown or asked.
    if (dados.NoLugarDoCiot.trimmed().isEmpty() && !dados.LinhasLidas)
        return true;
    const auto linhas = ControllerCiot::ListarPorDocumento(dados.TpDocumento, dados.CodDocumento);
    for (const auto &linha : *linhas) {
        if (!achadoNaGeracao.isEmpty() && linha->Numero_ciot.trimmed() == achadoNaGeracao)
            continue;
        TqxCiotBase &provedor = ProvedorDaRota(linha->Rota_usada);
        if (const QString texto = provedor.CiotEncerradoDesdeAPergunta(*linha, dados, contratante); !texto.isEmpty()) {
            motivo = texto;
            m_novaNoLugar = provedor.NovaNoLugar();
            return false;
        }
    }
    return true;
}

QString TqxCiot::ComNoLugarDoCiot(const TCiotDadosViagem &dados, const QString &contratante, const QString &mensagem)
{
    const QString numero = dados.NoLugarDoCiot.trimmed();
    if (numero.isEmpty())
        return mensagem;
    std::unique_ptr<TCiot> linha;
    try {
        linha = LinhaDaOperacaoCiot(dados.TpDocumento, dados.CodDocumento, numero, true);
    } catch (const std::exception &) {
        return mensagem;
    }
    const int estado = linha ? TqxCiotBase::EstadoDaLinha(*linha) : -1;
    if (estado != TqxCiotBase::opCancelamento && estado != TqxCiotBase::opEncerramento)
        return mensagem;
    const QString texto = u"Uma nova operação foi declarada para o contratante %1 no lugar do CIOT nº %2, %3."_s.arg(
        contratante, numero, estado == TqxCiotBase::opCancelamento ? u"cancelado"_s : u"encerrado"_s);
    return mensagem.trimmed().isEmpty() ? texto : texto + u"\r\n"_s + mensagem;
}

TqxCiotBase::TSituacaoTentativa TqxCiot::ConferirTentativa(qint32 codCiot, TCiotResultado &Resultado,
                                                           TravaSessao *trava)
{
    LimparResultado(Resultado);
    m_linhaDaOperacao = 0;
    m_avisoDaOperacao.clear();
    m_respostaNaoGravada = false;
    CopiasPerdidas();
    const std::unique_ptr<TCiot> linha = ControllerCiot::Obter(codCiot);
    if (!linha || linha->Codciot <= 0) {
        Resultado.Mensagem = u"O registro selecionado não existe mais."_s;
        return TqxCiotBase::TSituacaoTentativa::SemResposta;
    }
    const auto comCopias = qScopeGuard([&] { ComCopiasPerdidas(Resultado); });
    m_trava = trava;
    const auto semTrava = qScopeGuard([this] { m_trava = nullptr; });
    try {
        return ComRecusaDaRegraCiot(
            Resultado,
            [&] {
                TqxCiotBase &provedor = ProvedorDaRota(linha->Rota_usada);
                provedor.DocumentoDaOperacao(linha->Tipo_documento, linha->Cod_documento);
                const TqxCiotBase::TSituacaoTentativa situacao = provedor.ConferirTentativaDaLinha(*linha, Resultado);
                m_linhaDaOperacao = provedor.LinhaDaOperacao();
                m_avisoDaOperacao = provedor.AvisoDaOperacaoAchada();
                return situacao;
            },
            TqxCiotBase::TSituacaoTentativa::SemResposta);
    } catch (const ERespostaNaoGravada &e) {
        m_respostaNaoGravada = true;
        Resultado.Sucesso = false;
        Resultado.Mensagem = MensagemRespostaNaoGravadaCiot({}, e);
        return TqxCiotBase::TSituacaoTentativa::SemResposta;
    }
}

bool TqxCiot::SobATrava(const QString &TpDocumento, qint32 CodDocumento, const QString &acao, TCiotResultado &Resultado,
                        const std::function<bool()> &operacao)
{
    // A database failure is told by the action's own message, or by the caller it reaches.
    const Connection::ErrosDoChamador erros(*TDM1::GetConn());
    CopiasPerdidas();
    // Held from the first read of the rows until the answer is stored: another workstation acting
    // on the manifest waits, then finds what this one wrote.
    std::optional<TravaSessao> trava;
    std::optional<TCondicaoDoEnvio> envios;
    if (!TomaTravaCiot(TpDocumento, CodDocumento, acao, EsperaTravaMs, AoAguardarTrava, trava, envios, Resultado))
        return false;
    m_trava = trava ? &*trava : nullptr;
    const auto semTrava = qScopeGuard([this] { m_trava = nullptr; });
    try {
        return ComRecusaDaRegraCiot(Resultado, operacao, false);
    } catch (const EPedidoRetido &e) {
        // Held back: nothing of the request left, and nothing was written after it.
        Resultado.Sucesso = false;
        Resultado.Mensagem = e.Message();
        return false;
    } catch (const std::exception &) {
        return RespostaNaoGravadaCiot(trava, envios, Resultado);
    }
}

bool TqxCiot::Retificar(const TCiotDadosViagem &Dados, const QString &NumeroCiot, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    const auto comCopias = qScopeGuard([&] { ComCopiasPerdidas(Resultado); });
    const int antes = EstadoAntesDaTrava(Dados.TpDocumento, Dados.CodDocumento, NumeroCiot);
    return SobATrava(Dados.TpDocumento, Dados.CodDocumento, u"retificar o CIOT"_s, Resultado, [&] {
        // Only a CIOT of this document that the program declared is retified: nothing is sent for
        // another document's, another operation's or an external record's.
        if (!LinhaDaOperacaoCiot(Dados.TpDocumento, Dados.CodDocumento, NumeroCiot, true)) {
            Resultado.Mensagem = MensagemNumeroForaDoDocumentoCiot(Dados.TpDocumento, NumeroCiot);
            return false;
        }
        TqxCiotBase *provedor = ProvedorParaAcao(Dados.TpDocumento, Dados.CodDocumento, NumeroCiot,
                                                 TqxCiotBase::opRetificacao, antes, Resultado);
        if (!provedor)
            return false;
        m_ultimo = provedor;
        return m_ultimo->Retificar(Dados, NumeroCiot, Resultado);
    });
}

bool TqxCiot::Cancelar(const QString &TpDocumento, qint32 CodDocumento, const QString &NumeroCiot,
                       const QString &Justificativa, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    const int antes = EstadoAntesDaTrava(TpDocumento, CodDocumento, NumeroCiot);
    const bool feito = SobATrava(TpDocumento, CodDocumento, u"cancelar o CIOT"_s, Resultado, [&] {
        TqxCiotBase *provedor =
            ProvedorParaAcao(TpDocumento, CodDocumento, NumeroCiot, TqxCiotBase::opCancelamento, antes, Resultado);
        return provedor ? provedor->Cancelar(NumeroCiot, Justificativa, Resultado) : Resultado.Sucesso;
    });
    Resultado.Mensagem = TqxCiotBase::TextoDoResultado(NumeroCiot, Resultado, TqxCiotBase::opCancelamento);
    ComCopiasPerdidas(Resultado);
    return feito;
}

bool TqxCiot::Encerrar(const QString &TpDocumento, qint32 CodDocumento, const QString &NumeroCiot,
                       TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    const int antes = EstadoAntesDaTrava(TpDocumento, CodDocumento, NumeroCiot);
    const bool feito = SobATrava(TpDocumento, CodDocumento, u"encerrar o CIOT"_s, Resultado, [&] {
        TqxCiotBase *provedor =
            ProvedorParaAcao(TpDocumento, CodDocumento, NumeroCiot, TqxCiotBase::opEncerramento, antes, Resultado);
        return provedor ? provedor->Encerrar(NumeroCiot, Resultado) : Resultado.Sucesso;
    });
    Resultado.Mensagem = TqxCiotBase::TextoDoResultado(NumeroCiot, Resultado, TqxCiotBase::opEncerramento);
    ComCopiasPerdidas(Resultado);
    return feito;
}

bool TqxCiot::Consultar(const QString &TpDocumento, qint32 CodDocumento, const QString &NumeroCiot,
                        TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    CopiasPerdidas();
    const bool consultado = ComRecusaDaRegraCiot(
        Resultado,
        [&] { return ProvedorDoCiot(TpDocumento, CodDocumento, NumeroCiot).Consultar(NumeroCiot, Resultado); }, false);
    ComCopiasPerdidas(Resultado);
    return consultado;
}

bool TqxCiot::ConsultarTentativa(qint32 CodCiot, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    // The row's document never changes; what the row holds is read again under the lock.
    const std::unique_ptr<TCiot> doc = CodCiot > 0 ? ControllerCiot::Obter(CodCiot) : nullptr;
    const bool existe = doc && doc->Codciot > 0;
    const auto comCopias = qScopeGuard([&] { ComCopiasPerdidas(Resultado); });
    return SobATrava(existe ? QString(doc->Tipo_documento) : QString(), existe ? qint32(doc->Cod_documento) : 0,
                     u"consultar a operação do CIOT"_s, Resultado, [&] {
                         const std::unique_ptr<TCiot> linha = existe ? ControllerCiot::Obter(CodCiot) : nullptr;
                         const bool ainda = linha && linha->Codciot > 0;
                         TqxCiotBase &provedor = ProvedorDaRota(ainda ? QString(linha->Rota_usada) : QString());
                         if (ainda)
                             provedor.DocumentoDaOperacao(linha->Tipo_documento, linha->Cod_documento);
                         return provedor.ConsultarTentativa(CodCiot, Resultado);
                     });
}

qint32 TqxCiot::UltimoCodCiot() const
{
    return m_ultimo ? m_ultimo->UltimoCodCiot() : m_impl->UltimoCodCiot();
}
