#include "../DadosViagemTeste.h"
#include "CiotSessaoEncerradaFixture.h"
#include "ConexaoTeste.h"
#include "JanelasMostradas.h"
#include "TestSupport.h"

#include "db/Query.h"
#include "db/TravaSessao.h"
#include "motor/qxMDFe.h"
#include "util/Relogio.h"
#include "util/uLogErro.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTimeZone>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// This workstation's action; Declarar and Codigo are a generation, its session ended once its
// declaration or its code request (eFrete, Pamcard) reached the peer; CodigoRetomado, the code
// request of an attempt taken up again (the answer to its declaration was lost).
enum class TAcaoSessaoEncerrada { Cancelar, Encerrar, Retificar, Declarar, Codigo, CodigoRetomado };

// What happens once the session ended, before the peer answers: nothing more; a second
// workstation's process takes the manifest's lock and keeps it (Segura), or takes it, does its own
// action (acaoOutra: Cancelar, Encerrar or Gerar) and lets it go (Age; AgeOutroNumero: the peer
// answers its code request with another number); or no new session opens (the database refuses
// connections) until the action ended; or another session changes the row to another state
// (Altera) or deletes it (Exclui; ExcluiEOcupa: and records an external CIOT in force for the
// contractor) while no lock holds it. ExcluiEOcupaSemFim: the same while the session and its lock
// stay (a path outside the program). ExcluiEBancoFora: another session deletes the row, then no new
// session opens until the action ended; SemPasta: the same, and this workstation cannot keep the
// answer either (its folder cannot be made).
enum class TDepoisDoFim {
    Nada,
    Segura,
    Age,
    AgeOutroNumero,
    BancoFora,
    Altera,
    Exclui,
    ExcluiEOcupa,
    ExcluiEOcupaSemFim,
    ExcluiEBancoFora,
    ExcluiEBancoForaSemPasta
};

struct TCasoSessaoEncerrada
{
    TRotaOperacao rota;
    TAcaoSessaoEncerrada acao;
    TDepoisDoFim depois;
    const char *nome;
    const char *acaoOutra = "";
};

const QString kMotivoSessaoEncerrada = u"Frete desfeito pelo contratante"_s;
// The number the peer gives the other workstation (AgeOutroNumero), and the external CIOT
// (ExcluiEOcupa).
const QString kOutroNumero = u"987654329999"_s;
const QString kNumeroExterno = u"555566667777"_s;

// The server ends this workstation's session when the request of its action reached the peer,
// before the peer answers: the peer does what it was asked, and the answer comes to a program whose
// lock went with the session. The action takes the lock again on the new session and stores the
// answer; when a second workstation took it meanwhile, the clerk reads what the peer did, that it
// is not stored yet and what stores it, and the next action stores it. Either way the row ends as
// the peer holds the CIOT, with one operation there, and the clerk reads one message, the action's:
// the connection's window never opens. Before, it opened over the action saying that the
// operation was not concluded and to try again, and what was stored bore the moment it was
// dismissed; earlier still, the row stayed as it was.
class CiotRespostaSessaoEncerrada : public BancoCiotSessaoEncerrada,
                                    public ::testing::WithParamInterface<TCasoSessaoEncerrada>
{
protected:
    bool Geracao() const
    {
        const TAcaoSessaoEncerrada a = GetParam().acao;
        return a == TAcaoSessaoEncerrada::Declarar || a == TAcaoSessaoEncerrada::Codigo
            || a == TAcaoSessaoEncerrada::CodigoRetomado;
    }
    // The operation of the action's request at the peer; of a declaration there, and of a code
    // request (none on the agency's route).
    QString OperacaoNoPar() const
    {
        const TRotaOperacao rota = GetParam().rota;
        const auto daRota = [rota](const QString &agencia, const QString &efrete, const QString &pamcard) {
            return rota == TRotaOperacao::Agencia ? agencia : rota == TRotaOperacao::EFrete ? efrete : pamcard;
        };
        switch (GetParam().acao) {
        case TAcaoSessaoEncerrada::Cancelar:
            return daRota(u"CancelamentoOperacaoTransporte"_s, u"CancelarOperacaoTransporte"_s, u"CancelTrip"_s);
        case TAcaoSessaoEncerrada::Encerrar:
            return daRota(u"EncerramentoOperacaoTransporte"_s, u"EncerrarOperacaoTransporte"_s,
                          u"CloseFreightContract"_s);
        case TAcaoSessaoEncerrada::Retificar:
            return daRota(u"RetificacaoOperacaoTransporte"_s, u"RetificarOperacaoTransporte"_s, {});
        case TAcaoSessaoEncerrada::Declarar: return DeclaracaoNoPar();
        case TAcaoSessaoEncerrada::Codigo:
        case TAcaoSessaoEncerrada::CodigoRetomado: break;
        }
        return CodigoNoPar();
    }
    QString DeclaracaoNoPar() const
    {
        return GetParam().rota == TRotaOperacao::Agencia ? u"DeclaracaoOperacaoTransporte"_s
            : GetParam().rota == TRotaOperacao::Pamcard  ? u"InsertFreightContract"_s
                                                         : u"AdicionarOperacaoTransporte"_s;
    }
    QString CodigoNoPar() const
    {
        return GetParam().rota == TRotaOperacao::Pamcard
            ? u"FindFreightContract"_s
            : u"ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente"_s;
    }
    // The row's column of the moment the action's answer stores.
    QString ColunaDoMomento() const
    {
        switch (GetParam().acao) {
        case TAcaoSessaoEncerrada::Cancelar: return u"data_cancelamento"_s;
        case TAcaoSessaoEncerrada::Encerrar: return u"data_encerramento"_s;
        case TAcaoSessaoEncerrada::Retificar: return u"data_retificacao"_s;
        case TAcaoSessaoEncerrada::Declarar:
        case TAcaoSessaoEncerrada::Codigo:
        case TAcaoSessaoEncerrada::CodigoRetomado: break;
        }
        return u"data_geracao"_s;
    }
    using BancoCiotSessaoEncerrada::Par;
    TServidorSoapFalso &Par() { return Par(GetParam().rota); }
    // The requests of the operation the peer received.
    qsizetype PedidosNoPar(const QString &operacao)
    {
        const QList<TRequisicaoRecebida> pedidos = Par().Requisicoes();
        return std::count_if(pedidos.cbegin(), pedidos.cend(),
                             [&](const TRequisicaoRecebida &r) { return OperacaoDoPedido(r) == operacao; });
    }

    bool Age(const QString &numero, TCiotResultado &r)
    {
        TqxCiot ciot(0);
        switch (GetParam().acao) {
        case TAcaoSessaoEncerrada::Cancelar:
            return ciot.Cancelar(u"MDFe"_s, m_mdfe.codmdfe, numero, kMotivoSessaoEncerrada, r);
        case TAcaoSessaoEncerrada::Encerrar: return ciot.Encerrar(u"MDFe"_s, m_mdfe.codmdfe, numero, r);
        case TAcaoSessaoEncerrada::Retificar: return ciot.Retificar(DadosOperacao(), numero, r);
        case TAcaoSessaoEncerrada::Declarar:
        case TAcaoSessaoEncerrada::Codigo:
        case TAcaoSessaoEncerrada::CodigoRetomado: break;
        }
        return ciot.Gerar(DadosOperacao(), r);
    }

    // The operations the peer holds: their count, and the one's number, identifier and state
    // ("Gerado", "Retificado", "Cancelado", "Encerrado").
    qsizetype OperacoesNoPar() const
    {
        switch (GetParam().rota) {
        case TRotaOperacao::Agencia: return m_agencia.Operacoes().size();
        case TRotaOperacao::Pamcard: return m_pamcard.Contratos().size();
        case TRotaOperacao::EFrete: break;
        }
        return m_efrete.Operacoes().size();
    }
    QString NumeroNoPar() const { return PrimeiroNumeroNoPar(GetParam().rota); }
    QString IdentificadorNoPar() const
    {
        switch (GetParam().rota) {
        case TRotaOperacao::Agencia: return m_agencia.Operacoes().firstKey();
        case TRotaOperacao::Pamcard: return m_pamcard.Contratos().firstKey();
        case TRotaOperacao::EFrete: break;
        }
        return m_efrete.Operacoes().firstKey();
    }
    QString EstadoNoPar() const
    {
        const bool retificada = GetParam().rota == TRotaOperacao::Agencia ? m_agencia.Operacoes().first().Retificada
            : GetParam().rota == TRotaOperacao::EFrete                    ? m_efrete.Operacoes().first().Retificada
                                                                          : false;
        const QString estado = NoPar(GetParam().rota, NumeroNoPar());
        return estado == u"Gerado"_s && retificada ? u"Retificado"_s : estado;
    }

    // What the clerk reads when the answer is not stored, for the reason porque (none: the session's
    // end broke the action before the answer was judged); with no row left, nothing about a next
    // action, or the warning aviso.
    QString TextoNaoGravada(const QString &numero, const QString &porque, bool semRegistro = false,
                            const QString &aviso = {}) const
    {
        const bool agencia = GetParam().rota == TRotaOperacao::Agencia;
        const QString ao = agencia ? u"à ANTT"_s : u"ao provedor"_s;
        const QString quem = agencia ? u"a ANTT"_s : u"o provedor"_s;
        const QString no = agencia ? u"na ANTT"_s : u"no provedor"_s;
        QString saiu, feito, proxima;
        switch (GetParam().acao) {
        case TAcaoSessaoEncerrada::Cancelar:
        case TAcaoSessaoEncerrada::Encerrar: {
            const bool cancelar = GetParam().acao == TAcaoSessaoEncerrada::Cancelar;
            saiu =
                u"o pedido de %1 do CIOT nº %2 %3"_s.arg(cancelar ? u"cancelamento"_s : u"encerramento"_s, numero, ao);
            feito = u"o CIOT nº %1 consta %2 %3"_s.arg(numero, cancelar ? u"cancelado"_s : u"encerrado"_s, no);
            proxima = u"A próxima ação de cancelar ou encerrar este CIOT reserva o registro outra vez e envia o "
                      u"pedido de novo; se %1 já o tiver cancelado ou encerrado, grava a situação em que %1 o tem."_s
                          .arg(quem);
            break;
        }
        case TAcaoSessaoEncerrada::Retificar:
            saiu = u"o pedido de retificação do CIOT nº %1 %2"_s.arg(numero, ao);
            feito = u"%1 retificou o CIOT nº %2"_s.arg(quem, numero);
            proxima = u"Retificar este CIOT de novo reserva o registro outra vez e grava a retificação que %1 "
                      u"aceitar."_s.arg(quem);
            break;
        case TAcaoSessaoEncerrada::Declarar:
            saiu = u"a declaração da operação de transporte %1"_s.arg(ao);
            feito = u"%1 emitiu o CIOT nº %2"_s.arg(quem, numero);
            proxima = u"A próxima geração reserva o registro outra vez e pergunta %1 por essa operação antes de "
                      u"declarar de novo."_s.arg(ao);
            break;
        case TAcaoSessaoEncerrada::Codigo:
        case TAcaoSessaoEncerrada::CodigoRetomado:
            saiu = u"o pedido do código do CIOT ao provedor"_s;
            feito = u"o provedor emitiu o CIOT nº %1"_s.arg(numero);
            proxima = u"A próxima geração reserva o registro outra vez e só pede ao provedor o código do CIOT "
                      u"dessa operação; nenhuma nova declaração é feita."_s;
            break;
        }
        const QString inicio = u"A reserva deste registro para esta estação se perdeu: a conexão com o banco de dados "
                               u"foi encerrada pelo servidor depois que saiu %1, e "_s.arg(saiu);
        const QString texto = porque.isEmpty()
            ? inicio + u"a resposta ainda não está gravada neste registro."_s
            : inicio + u"%1; isso ainda não está gravado neste registro, porque %2."_s.arg(feito, porque);
        if (!aviso.isEmpty())
            return texto + u' ' + aviso;
        return semRegistro ? texto : texto + u' ' + proxima;
    }
    // What the clerk reads of a CIOT the peer issued that no row took, after the answer's store: it
    // is in force there, and this workstation kept its answer for the next generation.
    QString AvisoGuardada(const QString &numero) const
    {
        return u"O CIOT nº %1 está em vigor %2. A resposta foi guardada nesta estação, e a próxima geração para o "
               u"contratante 33444555000166 feita nela grava esse CIOT antes de declarar qualquer operação, mesmo "
               u"que o registro desta operação tenha sido excluído; em outra estação, se esse registro tiver sido "
               u"excluído, uma nova geração declararia uma segunda operação."_s.arg(
                   numero, GetParam().rota == TRotaOperacao::Agencia ? u"na ANTT"_s : u"no provedor"_s);
    }
    // What the next generation says first of a kept answer it recorded (nova: on a new row).
    QString TextoGuardadaGravada(bool nova) const
    {
        const QString quem = GetParam().rota == TRotaOperacao::Agencia ? u"a ANTT"_s : u"o provedor"_s;
        return u"O CIOT nº %1, que %2 emitiu para a operação %3 e cuja resposta esta estação guardou, foi gravado %4; "
               u"ele é conferido com %2 antes de qualquer nova declaração."_s.arg(
                   NumeroNoPar(), quem, IdentificadorNoPar(),
                   nova ? u"em um novo registro"_s : u"no registro dessa operação"_s);
    }
    // The answers this workstation keeps until a row holds them.
    static QStringList RespostasGuardadas()
    {
        return QDir(PastaBaseTeste() + u"/CIOT_PENDENTE"_s).entryList(QDir::Files);
    }
    // The same for a CIOT the peer issued whose row was deleted and that a new row could not hold
    // either (the database's rule refused it); with the session kept, what the peer did starts it.
    QString TextoSemRegistro(const QString &numero) const
    {
        const bool agencia = GetParam().rota == TRotaOperacao::Agencia;
        const QString texto = TextoNaoGravada(
            numero,
            u"outra estação excluiu o registro enquanto isso, e o CIOT não pôde ser gravado em um novo registro"_s,
            true,
            AvisoGuardada(numero)
                + u"\r\nO documento MDFe %1 já tem uma operação de CIOT em vigor ou pendente para o contratante "
                  u"33444555000166; uma segunda não é registrada."_s.arg(m_mdfe.codmdfe));
        if (GetParam().depois != TDepoisDoFim::ExcluiEOcupaSemFim)
            return texto;
        return (agencia ? u"A ANTT"_s : u"O provedor"_s) + texto.mid(texto.indexOf(u" emitiu o CIOT"_s));
    }
    // What the clerk reads beside the peer's own message when the row was recorded anew.
    QString TextoRegistroNovo() const
    {
        const bool agencia = GetParam().rota == TRotaOperacao::Agencia;
        return u"Outra estação excluiu o registro desta operação enquanto isso; o CIOT nº %1, que %2 emitiu, foi "
               u"gravado em um novo registro, com o identificador de operação %3."_s.arg(
                   NumeroNoPar(), agencia ? u"a ANTT"_s : u"o provedor"_s, IdentificadorNoPar());
    }
};

TEST_P(CiotRespostaSessaoEncerrada, RegistroTerminaComoOProvedorOTemOuAMensagemDiz)
{
    const TCasoSessaoEncerrada &c = GetParam();
    ConfiguraRotaOperacao(c.rota);
    const QString pastaGuardadas = PastaBaseTeste() + u"/CIOT_PENDENTE"_s;
    QDir(pastaGuardadas).removeRecursively();
    QString numero;
    if (!Geracao()) {
        TqxCiot ciot(0);
        TCiotResultado r;
        ASSERT_TRUE(ciot.Gerar(DadosOperacao(), r)) << r.Mensagem.toStdString();
        numero = r.Numero;
    } else if (c.acao == TAcaoSessaoEncerrada::CodigoRetomado) {
        // The declaration reached the peer, its answer never came: an attempt without a number.
        m_efrete.PerderResposta("AdicionarOperacaoTransporte");
        TCiotResultado r;
        ASSERT_FALSE(TqxCiot(0).Gerar(DadosOperacao(), r));
        ASSERT_EQ(OperacoesNoPar(), 1);
        ASSERT_EQ(Valor(u"SELECT status || '|' || coalesce(numero_ciot, '') FROM ciot"_s), u"Erro|"_s);
    }

    // The second workstation, ready before the action: it takes the lock on the word (toma).
    const bool outra =
        c.depois == TDepoisDoFim::Segura || c.depois == TDepoisDoFim::Age || c.depois == TDepoisDoFim::AgeOutroNumero;
    const QString pasta = QDir(PastaBaseTeste()).filePath(u"outra_estacao"_s);
    ASSERT_TRUE(QDir().mkpath(pasta));
    QProcess filho;
    if (outra) {
        QProcessEnvironment mais;
        mais.insert(u"PANDRIVEL_CIOT_UNICA_PASTA"_s, pasta);
        mais.insert(u"PANDRIVEL_CIOT_UNICA_ACAO"_s, QString::fromLatin1(c.acaoOutra));
        mais.insert(u"PANDRIVEL_CIOT_UNICA_NUMERO"_s, numero);
        mais.insert(u"PANDRIVEL_CIOT_UNICA_CIDADES"_s,
                    u"%1 %2"_s.arg(m_mdfe.codcidadeCarrega).arg(m_mdfe.codcidadeDescarga));
        IniciaProcessoFilho(filho, u"CiotRespostaOutraEstacao.TomaATrava"_s, mais);
        ASSERT_TRUE(EsperaProcesso(filho, 120000, [&] { return QFile::exists(pasta + u"/pronta"_s); }));
    }
    const auto fimDoFilho = qScopeGuard([&] {
        DaSinalCiot(pasta + u"/solta"_s);
        EsperaProcesso(filho, 60000);
    });

    // At the peer, once it did what the request asked, before it answers: the server ends the
    // session, then the other workstation takes the lock it freed, or the database refuses new
    // sessions (set from the server's own database: none is refused its own).
    const QString sessao = PidDaSessao(*TDM1::GetConn());
    const std::unique_ptr<Connection> administrador = ConexaoDeTeste(Banco());
    administrador->SetDatabase(u"postgres"_s);
    const auto conexoes = [&](bool aceitas) {
        administrador->ExecSQL(
            u"ALTER DATABASE %1 WITH ALLOW_CONNECTIONS %2"_s.arg(Banco().Nome(), aceitas ? u"true"_s : u"false"_s));
    };
    const QString operacao = OperacaoNoPar();
    std::atomic<bool> encerrada{false};
    std::atomic<bool> feito{!outra};
    Par(c.rota).SetAoReceber([&](const TRequisicaoRecebida &pedido) {
        if (encerrada || OperacaoDoPedido(pedido) != operacao)
            return;
        const bool ocupa = c.depois == TDepoisDoFim::ExcluiEOcupa || c.depois == TDepoisDoFim::ExcluiEOcupaSemFim;
        const bool excluiEFora =
            c.depois == TDepoisDoFim::ExcluiEBancoFora || c.depois == TDepoisDoFim::ExcluiEBancoForaSemPasta;
        ParResponde();
        try {
            if (c.depois != TDepoisDoFim::ExcluiEOcupaSemFim)
                EncerraSessao(*administrador, sessao);
            if (excluiEFora)
                ConexaoDeTeste(Banco())->ExecSQL(u"DELETE FROM ciot"_s);
            if (c.depois == TDepoisDoFim::BancoFora || excluiEFora)
                conexoes(false);
            // A file where the folder would be made, after the generation found nothing kept.
            if (c.depois == TDepoisDoFim::ExcluiEBancoForaSemPasta) {
                QFile ocupada(pastaGuardadas);
                EXPECT_TRUE(ocupada.open(QIODevice::WriteOnly));
            }
            if (c.depois == TDepoisDoFim::Altera)
                ConexaoDeTeste(Banco())->ExecSQL(u"UPDATE ciot SET status = 'Erro'"_s);
            if (c.depois == TDepoisDoFim::Exclui || ocupa)
                ConexaoDeTeste(Banco())->ExecSQL(u"DELETE FROM ciot"_s);
            if (ocupa)
                ConexaoDeTeste(Banco())->ExecSQL(
                    u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, status, numero_ciot,"
                    u" cnpjcpf_responsavel, cnpjcpf_contratante) VALUES ('MDFe', %1, 'Externo', 'Gerado', '%2',"
                    u" '33444555000166', '33444555000166')"_s.arg(m_mdfe.codmdfe)
                        .arg(kNumeroExterno));
            // The peer answers the code requests as it held the operation then, in force: the other
            // workstation's, and this one's, which comes after that one cancelled it.
            if (c.acao == TAcaoSessaoEncerrada::CodigoRetomado && QByteArray(c.acaoOutra) == "GerarECancelar")
                for (int i = 0; i < 2; ++i)
                    m_efrete.Resultado("ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente",
                                       TEFreteFalso::Sucesso("<CodigoIdentificacaoOperacao>"
                                                             + m_efrete.Operacoes().first().Ciot.toUtf8()
                                                             + "</CodigoIdentificacaoOperacao><EstadoCiot>EmViagem"
                                                               "</EstadoCiot>"));
            if (c.depois == TDepoisDoFim::AgeOutroNumero)
                m_efrete.Resultado("ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente",
                                   TEFreteFalso::Sucesso("<CodigoIdentificacaoOperacao>" + kOutroNumero.toUtf8()
                                                         + "</CodigoIdentificacaoOperacao><EstadoCiot>EmViagem"
                                                           "</EstadoCiot>"));
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        encerrada = true;
        if (outra) {
            DaSinalCiot(pasta + u"/toma"_s);
            feito = EsperaArquivoCiot(pasta + u"/feito"_s, 120000);
        }
    });
    const auto semGancho = qScopeGuard([&] {
        Par(c.rota).SetAoReceber({});
        conexoes(true);
    });
    TCiotResultado r;
    bool ok = false;
    QStringList lido;
    {
        const qsizetype antes = m_respondedor.Textos().size();
        const JanelasMostradas janelas;
        ok = Age(numero, r);
        lido = Lido(antes, janelas, r);
    }
    Par(c.rota).SetAoReceber({});
    conexoes(true);
    ASSERT_TRUE(encerrada);
    ASSERT_TRUE(feito);
    ASSERT_EQ(OperacoesNoPar(), 1);
    const QString linha = u"SELECT status || '|' || coalesce(numero_ciot, '') FROM ciot"_s;
    const QString noPar = EstadoNoPar() + u'|' + NumeroNoPar();
    // The row of a CIOT in force, with what it was declared with.
    const QString linhaDeclarada = u"SELECT status || '|' || numero_ciot || '|' || id_operacao || '|' || rota_usada"
                                   u" || '|' || coalesce(ipef_usada, '') || '|' || cnpjcpf_contratante FROM ciot"_s;
    const QString gerada =
        u"Gerado|%1|%2|%3|33444555000166"_s.arg(NumeroNoPar(), IdentificadorNoPar(),
                                                c.rota == TRotaOperacao::Agencia       ? u"ANTT|"_s
                                                    : c.rota == TRotaOperacao::Pamcard ? u"IPEF|PAMCARD"_s
                                                                                       : u"IPEF|EFRETE"_s);
    // The other workstation's message, when it acted.
    const auto mensagemDaOutra = [&] {
        QFile mensagem(pasta + u"/mensagem"_s);
        EXPECT_TRUE(mensagem.open(QIODevice::ReadOnly));
        return QString::fromUtf8(mensagem.readAll());
    };

    if (c.depois == TDepoisDoFim::Age && c.acao == TAcaoSessaoEncerrada::Retificar) {
        // The peer retified, then the other workstation ended the CIOT: the row stays as that one
        // left it, the clerk reads what the peer did and the row's state, never to retify again,
        // and a next retification sends nothing.
        const QString estado = EstadoNoPar();
        EXPECT_FALSE(ok);
        EXPECT_EQ(r.Mensagem,
                  TextoNaoGravada(
                      numero, u"outra estação alterou o registro enquanto isso (agora \"%1\")"_s.arg(estado), false,
                      u"Como um CIOT %1 não é retificado, a retificação não será gravada, e o registro fica "
                      u"como está."_s.arg(estado.toLower())));
        EXPECT_EQ(Valor(linha), noPar);
        EXPECT_EQ(Valor(u"SELECT mensagem_retorno FROM ciot"_s), mensagemDaOutra());
        TCiotResultado depois;
        EXPECT_FALSE(Age(numero, depois));
        EXPECT_EQ(PedidosNoPar(operacao), 1);
        EXPECT_EQ(Valor(linha), noPar);
        return;
    }
    if (c.depois == TDepoisDoFim::Age && QByteArray(c.acaoOutra) == "GerarECancelar") {
        // The other workstation stored the CIOT this generation was asking about and cancelled it:
        // the clerk reads that it was stored and is cancelled at the peer, as the row holds it;
        // nothing is written over the row and nothing more is declared.
        EXPECT_FALSE(ok);
        EXPECT_EQ(r.Numero, NumeroNoPar());
        EXPECT_EQ(lido,
                  QStringList{u"O provedor emitiu o CIOT nº %1; outra estação já o gravou neste registro e o "
                              u"cancelou enquanto isso: ele consta cancelado no provedor. Nenhuma nova operação "
                              u"foi declarada; para declarar uma para o contratante 33444555000166 no lugar do "
                              u"CIOT nº %1, cancelado, gere o CIOT de novo."_s.arg(NumeroNoPar())});
        EXPECT_EQ(Valor(linha), u"Cancelado|"_s + NumeroNoPar());
        EXPECT_EQ(EstadoNoPar(), u"Cancelado"_s);
        EXPECT_EQ(Valor(u"SELECT mensagem_retorno FROM ciot"_s), mensagemDaOutra());
        EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"1"_s);
        EXPECT_EQ(PedidosNoPar(DeclaracaoNoPar()), 1);
        return;
    }
    if (c.depois == TDepoisDoFim::Nada || c.depois == TDepoisDoFim::Age) {
        // The lock was had again: the answer is stored, or the row already holds what the peer
        // holds, as the other workstation wrote it. The clerk reads the action's message only.
        EXPECT_TRUE(ok) << r.Mensagem.toStdString();
        // The error log says the action recovered, and takes no screen capture for it (before: that
        // it was not concluded and to try again, with a capture of the screen).
        const QString log = QString::fromUtf8(LeArquivo(CaminhoLogErro()));
        EXPECT_EQ(log.count(u"A conexão com o banco de dados foi encerrada pelo servidor (tempo ocioso esgotado ou "
                            u"servidor reiniciado) e refeita; a operação em andamento retomou a reserva do registro "
                            u"e foi concluída."_s),
                  1)
            << log.toStdString();
        EXPECT_FALSE(log.contains(u"não foi concluída"_s)) << log.toStdString();
        EXPECT_EQ(QDir(PastaCapturasTela()).entryList(QDir::Files), QStringList());
        EXPECT_EQ(lido, r.Mensagem.isEmpty() ? QStringList() : QStringList{r.Mensagem});
        EXPECT_EQ(Valor(linha), noPar);
        EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"1"_s);
        if (c.depois == TDepoisDoFim::Nada) {
            // Stored as of the peer's answer, not of a box dismissed afterwards.
            EXPECT_EQ(Valor(u"SELECT to_char(%1, 'YYYY-MM-DD HH24:MI:SS') FROM ciot"_s.arg(ColunaDoMomento())),
                      Momento(kSegundosDaResposta));
        }
        if (c.depois == TDepoisDoFim::Age) {
            // Nothing was written over what the other workstation stored.
            EXPECT_EQ(Valor(u"SELECT mensagem_retorno FROM ciot"_s), mensagemDaOutra());
        }
        if (c.depois == TDepoisDoFim::Age && Geracao()) {
            // Its CIOT, as the other workstation stored it; nothing more was asked of the peer.
            EXPECT_EQ(r.Numero, NumeroNoPar());
            EXPECT_EQ(r.Mensagem,
                      u"%1 emitiu o CIOT nº %2; outra estação já o gravou neste registro enquanto isso."_s.arg(
                          c.rota == TRotaOperacao::Agencia ? u"A ANTT"_s : u"O provedor"_s, NumeroNoPar()));
            if (c.rota != TRotaOperacao::Agencia) {
                EXPECT_EQ(PedidosNoPar(CodigoNoPar()), c.acao == TAcaoSessaoEncerrada::Declarar ? 1 : 2);
            }
        }
        return;
    }
    if (c.depois == TDepoisDoFim::Exclui && Geracao()) {
        // The CIOT the peer issued is recorded on a new row with what it was declared with, and the
        // next generation is refused with its number: no second operation is declared.
        EXPECT_TRUE(ok) << r.Mensagem.toStdString();
        EXPECT_EQ(r.Numero, NumeroNoPar());
        // The peer's own text of its last answer (eFrete's code answer has none), then how the row went.
        const QString doPar = c.rota == TRotaOperacao::Agencia ? u"110 - Dados inseridos com sucesso\r\n"_s
            : c.rota == TRotaOperacao::Pamcard                 ? u"Consulta realizada\r\n"_s
                                                               : QString();
        EXPECT_EQ(r.Mensagem, doPar + TextoRegistroNovo());
        EXPECT_EQ(Valor(u"SELECT mensagem_retorno FROM ciot"_s), r.Mensagem);
        EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"1"_s);
        EXPECT_EQ(Valor(linhaDeclarada), gerada);
        TCiotResultado depois;
        EXPECT_FALSE(TqxCiot(0).Gerar(DadosOperacao(), depois));
        EXPECT_EQ(depois.Numero, NumeroNoPar());
        EXPECT_EQ(depois.Mensagem,
                  u"O contratante 33444555000166 já tem o CIOT %1 (Gerado) neste MDF-e; nenhuma nova operação foi "
                  u"declarada.\r\nPara gerar outro, cancele ou encerre o existente."_s.arg(NumeroNoPar()));
        EXPECT_EQ(OperacoesNoPar(), 1);
        EXPECT_EQ(PedidosNoPar(DeclaracaoNoPar()), 1);
        return;
    }
    EXPECT_FALSE(ok);
    if (c.depois == TDepoisDoFim::ExcluiEBancoFora || c.depois == TDepoisDoFim::ExcluiEBancoForaSemPasta) {
        // The answer's store could not even read the row: the clerk reads the CIOT in force at the
        // peer and what becomes of it, a promise only where it holds.
        const QString porque = u"a conexão com o banco de dados ainda não pôde ser refeita"_s;
        EXPECT_EQ(Valor(linha), QString());
        if (c.depois == TDepoisDoFim::ExcluiEBancoForaSemPasta) {
            const QString inicio = TextoNaoGravada(
                NumeroNoPar(), porque, true,
                u"O CIOT nº %1 está em vigor no provedor: se o registro desta operação tiver sido excluído, uma nova "
                u"geração para o contratante 33444555000166 declararia uma segunda operação; enquanto ele existir, "
                u"a próxima geração pergunta ao provedor por essa operação antes de declarar de novo. A resposta não "
                u"pôde ser guardada nesta estação: Não foi possível gravar o arquivo \"%2/"_s.arg(NumeroNoPar(),
                                                                                                  pastaGuardadas));
            ASSERT_EQ(lido.size(), 1) << lido.join(u'\n').toStdString();
            EXPECT_TRUE(lido.first().startsWith(inicio)) << lido.first().toStdString();
            EXPECT_TRUE(lido.first().endsWith(u".json\": \"%1\" não é uma pasta."_s.arg(pastaGuardadas)))
                << lido.first().toStdString();
            return;
        }
        EXPECT_EQ(lido, QStringList{TextoNaoGravada(NumeroNoPar(), porque, true, AvisoGuardada(NumeroNoPar()))});
        EXPECT_EQ(RespostasGuardadas().size(), 1);
        // The next generation records it on a new row of what it was declared with and asks the
        // peer before declaring anything: the CIOT in force, with no second operation.
        TCiotResultado depois;
        EXPECT_TRUE(Age(numero, depois)) << depois.Mensagem.toStdString();
        EXPECT_EQ(depois.Numero, NumeroNoPar());
        EXPECT_EQ(depois.Mensagem.section(u"\r\n"_s, 0, 0), TextoGuardadaGravada(true));
        EXPECT_EQ(Valor(linhaDeclarada), gerada);
        EXPECT_EQ(RespostasGuardadas(), QStringList());
        TCiotResultado outra;
        EXPECT_FALSE(TqxCiot(0).Gerar(DadosOperacao(), outra));
        EXPECT_EQ(outra.Numero, NumeroNoPar());
        EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"1"_s);
        EXPECT_EQ(OperacoesNoPar(), 1);
        EXPECT_EQ(PedidosNoPar(DeclaracaoNoPar()), 1);
        return;
    }
    if (c.depois == TDepoisDoFim::AgeOutroNumero) {
        // The other workstation stored another number on the row: not this answer's CIOT. The clerk
        // reads that one, in force, in place of what the next generation would do (it is refused).
        const QString semProxima = TextoNaoGravada(
            NumeroNoPar(), u"outra estação alterou o registro enquanto isso (agora \"Gerado\")"_s, true);
        EXPECT_EQ(r.Mensagem,
                  semProxima
                      + u" Outra estação já gravou neste registro, enquanto isso, o CIOT nº %1 que o provedor "
                        u"emitiu para esta operação; ele está em vigor, e nenhuma nova operação é declarada "
                        u"para o contratante 33444555000166."_s.arg(kOutroNumero));
        EXPECT_EQ(Valor(linha), u"Gerado|"_s + kOutroNumero);
        EXPECT_EQ(Valor(u"SELECT mensagem_retorno FROM ciot"_s), mensagemDaOutra());
        return;
    }
    if (c.depois == TDepoisDoFim::ExcluiEOcupa || c.depois == TDepoisDoFim::ExcluiEOcupaSemFim) {
        // Not even a new row may hold it: the clerk reads its number, that it stands at the peer
        // and that another generation would declare a second. Nothing is written.
        EXPECT_EQ(r.Mensagem, TextoSemRegistro(NumeroNoPar()));
        EXPECT_EQ(Valor(linha), u"Gerado|"_s + kNumeroExterno);
        TCiotResultado depois;
        EXPECT_FALSE(TqxCiot(0).Gerar(DadosOperacao(), depois));
        EXPECT_EQ(OperacoesNoPar(), 1);
        EXPECT_EQ(PedidosNoPar(DeclaracaoNoPar()), 1);
        return;
    }
    if (c.depois == TDepoisDoFim::Altera || c.depois == TDepoisDoFim::Exclui) {
        // Nothing is written over a row that moved: the clerk reads what the peer did and how it moved.
        const bool alterada = c.depois == TDepoisDoFim::Altera;
        EXPECT_EQ(lido,
                  QStringList{TextoNaoGravada(NumeroNoPar(),
                                              alterada ? u"outra estação alterou o registro enquanto isso "
                                                         u"(agora \"Erro\")"_s
                                                       : u"outra estação excluiu o registro enquanto isso"_s,
                                              !alterada)});
        EXPECT_EQ(Valor(linha), alterada ? u"Erro|"_s + numero : QString());
        EXPECT_EQ(OperacoesNoPar(), 1);
        return;
    }
    // An attempt's code request taken up again is judged under the lock too: not had, its answer is
    // kept as a generation's (before, the session's end broke the judgement's reading of the rows).
    const QString porque = c.depois == TDepoisDoFim::Segura
        ? u"outra estação está trabalhando neste MDF-e"_s
        : u"a conexão com o banco de dados ainda não pôde ser refeita"_s;
    // A CIOT the peer issued whose row could not be read: this workstation keeps the answer.
    EXPECT_EQ(lido,
              QStringList{Geracao() ? TextoNaoGravada(NumeroNoPar(), porque, true, AvisoGuardada(NumeroNoPar()))
                                    : TextoNaoGravada(NumeroNoPar(), porque)});
    // Nothing of the answer is written: the row is as the action found it.
    const QString antes = c.acao == TAcaoSessaoEncerrada::Declarar ? u"Pendente|"_s
        : c.acao == TAcaoSessaoEncerrada::Codigo                   ? u"Erro|"_s + NumeroNoPar()
        : c.acao == TAcaoSessaoEncerrada::CodigoRetomado           ? u"Erro|"_s
                                                                   : u"Gerado|"_s + numero;
    EXPECT_EQ(Valor(linha), antes);

    if (outra) {
        DaSinalCiot(pasta + u"/solta"_s);
        ASSERT_TRUE(EsperaProcesso(filho, 60000));
        const QString saida = QString::fromUtf8(filho.readAll());
        EXPECT_TRUE(saida.contains(u"SEGUROU 1"_s)) << saida.toStdString();
    }
    // The next action stores what the peer holds, with no second operation there.
    TCiotResultado depois;
    EXPECT_TRUE(Age(numero, depois)) << depois.Mensagem.toStdString();
    EXPECT_EQ(Valor(linha), noPar);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"1"_s);
    EXPECT_EQ(OperacoesNoPar(), 1);
    EXPECT_EQ(RespostasGuardadas(), QStringList());
}

constexpr TRotaOperacao kEFreteSessao = TRotaOperacao::EFrete;
constexpr TRotaOperacao kAgenciaSessao = TRotaOperacao::Agencia;
constexpr TRotaOperacao kPamcardSessao = TRotaOperacao::Pamcard;

INSTANTIATE_TEST_SUITE_P(
    Casos, CiotRespostaSessaoEncerrada,
    ::testing::Values(
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::Cancelar, TDepoisDoFim::Nada, "efrete_cancelar"},
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::Encerrar, TDepoisDoFim::Nada, "efrete_encerrar"},
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::Retificar, TDepoisDoFim::Nada, "efrete_retificar"},
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::Declarar, TDepoisDoFim::Nada, "efrete_declarar"},
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::Codigo, TDepoisDoFim::Nada, "efrete_codigo"},
        TCasoSessaoEncerrada{kAgenciaSessao, TAcaoSessaoEncerrada::Cancelar, TDepoisDoFim::Nada, "agencia_cancelar"},
        TCasoSessaoEncerrada{kAgenciaSessao, TAcaoSessaoEncerrada::Encerrar, TDepoisDoFim::Nada, "agencia_encerrar"},
        TCasoSessaoEncerrada{kAgenciaSessao, TAcaoSessaoEncerrada::Retificar, TDepoisDoFim::Nada, "agencia_retificar"},
        TCasoSessaoEncerrada{kAgenciaSessao, TAcaoSessaoEncerrada::Declarar, TDepoisDoFim::Nada, "agencia_declarar"},
        TCasoSessaoEncerrada{kPamcardSessao, TAcaoSessaoEncerrada::Cancelar, TDepoisDoFim::Nada, "pamcard_cancelar"},
        TCasoSessaoEncerrada{kPamcardSessao, TAcaoSessaoEncerrada::Encerrar, TDepoisDoFim::Nada, "pamcard_encerrar"},
        TCasoSessaoEncerrada{kPamcardSessao, TAcaoSessaoEncerrada::Declarar, TDepoisDoFim::Nada, "pamcard_declarar"},
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::Cancelar, TDepoisDoFim::Segura,
                             "efrete_cancelar_outra_estacao_segura"},
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::Encerrar, TDepoisDoFim::Segura,
                             "efrete_encerrar_outra_estacao_segura"},
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::Retificar, TDepoisDoFim::Segura,
                             "efrete_retificar_outra_estacao_segura"},
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::Declarar, TDepoisDoFim::Segura,
                             "efrete_declarar_outra_estacao_segura"},
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::Codigo, TDepoisDoFim::Segura,
                             "efrete_codigo_outra_estacao_segura"},
        TCasoSessaoEncerrada{kAgenciaSessao, TAcaoSessaoEncerrada::Cancelar, TDepoisDoFim::Segura,
                             "agencia_cancelar_outra_estacao_segura"},
        TCasoSessaoEncerrada{kAgenciaSessao, TAcaoSessaoEncerrada::Encerrar, TDepoisDoFim::Segura,
                             "agencia_encerrar_outra_estacao_segura"},
        TCasoSessaoEncerrada{kAgenciaSessao, TAcaoSessaoEncerrada::Retificar, TDepoisDoFim::Segura,
                             "agencia_retificar_outra_estacao_segura"},
        TCasoSessaoEncerrada{kAgenciaSessao, TAcaoSessaoEncerrada::Declarar, TDepoisDoFim::Segura,
                             "agencia_declarar_outra_estacao_segura"},
        TCasoSessaoEncerrada{kPamcardSessao, TAcaoSessaoEncerrada::Cancelar, TDepoisDoFim::Segura,
                             "pamcard_cancelar_outra_estacao_segura"},
        TCasoSessaoEncerrada{kPamcardSessao, TAcaoSessaoEncerrada::Declarar, TDepoisDoFim::Segura,
                             "pamcard_declarar_outra_estacao_segura"},
        // The other workstation acts in between: the row already holds what the peer holds.
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::Cancelar, TDepoisDoFim::Age,
                             "efrete_cancelar_outra_estacao_encerra", "Encerrar"},
        TCasoSessaoEncerrada{kAgenciaSessao, TAcaoSessaoEncerrada::Encerrar, TDepoisDoFim::Age,
                             "agencia_encerrar_outra_estacao_cancela", "Cancelar"},
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::Retificar, TDepoisDoFim::Age,
                             "efrete_retificar_outra_estacao_cancela", "Cancelar"},
        TCasoSessaoEncerrada{kAgenciaSessao, TAcaoSessaoEncerrada::Retificar, TDepoisDoFim::Age,
                             "agencia_retificar_outra_estacao_encerra", "Encerrar"},
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::Codigo, TDepoisDoFim::Age,
                             "efrete_codigo_outra_estacao_gera", "Gerar"},
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::Declarar, TDepoisDoFim::Age,
                             "efrete_declarar_outra_estacao_gera", "Gerar"},
        TCasoSessaoEncerrada{kPamcardSessao, TAcaoSessaoEncerrada::Declarar, TDepoisDoFim::Age,
                             "pamcard_declarar_outra_estacao_gera", "Gerar"},
        TCasoSessaoEncerrada{kAgenciaSessao, TAcaoSessaoEncerrada::Declarar, TDepoisDoFim::Age,
                             "agencia_declarar_outra_estacao_gera", "Gerar"},
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::Declarar, TDepoisDoFim::AgeOutroNumero,
                             "efrete_declarar_outra_estacao_gera_outro_numero", "Gerar"},
        // The code request of an attempt taken up again changes the provider's state as the
        // generation's own does.
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::CodigoRetomado, TDepoisDoFim::Segura,
                             "efrete_codigo_retomado_outra_estacao_segura"},
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::CodigoRetomado, TDepoisDoFim::Nada,
                             "efrete_codigo_retomado"},
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::CodigoRetomado, TDepoisDoFim::Exclui,
                             "efrete_codigo_retomado_linha_excluida"},
        // Another workstation settles the attempt meanwhile (and cancels its CIOT): its number is
        // not written over, nor a second operation declared.
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::CodigoRetomado, TDepoisDoFim::Age,
                             "efrete_codigo_retomado_outra_estacao_gera", "Gerar"},
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::CodigoRetomado, TDepoisDoFim::Age,
                             "efrete_codigo_retomado_outra_estacao_gera_e_cancela", "GerarECancelar"},
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::Declarar, TDepoisDoFim::Age,
                             "efrete_declarar_outra_estacao_gera_e_cancela", "GerarECancelar"},
        // No new session opens before the action ends.
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::Encerrar, TDepoisDoFim::BancoFora,
                             "efrete_encerrar_banco_fora"},
        TCasoSessaoEncerrada{kAgenciaSessao, TAcaoSessaoEncerrada::Declarar, TDepoisDoFim::BancoFora,
                             "agencia_declarar_banco_fora"},
        // The row moved while no lock held it.
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::Cancelar, TDepoisDoFim::Altera,
                             "efrete_cancelar_linha_alterada"},
        TCasoSessaoEncerrada{kAgenciaSessao, TAcaoSessaoEncerrada::Encerrar, TDepoisDoFim::Exclui,
                             "agencia_encerrar_linha_excluida"},
        // A CIOT the peer issued keeps a row.
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::Declarar, TDepoisDoFim::Exclui,
                             "efrete_declarar_linha_excluida"},
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::Codigo, TDepoisDoFim::Exclui,
                             "efrete_codigo_linha_excluida"},
        TCasoSessaoEncerrada{kAgenciaSessao, TAcaoSessaoEncerrada::Declarar, TDepoisDoFim::Exclui,
                             "agencia_declarar_linha_excluida"},
        TCasoSessaoEncerrada{kPamcardSessao, TAcaoSessaoEncerrada::Declarar, TDepoisDoFim::Exclui,
                             "pamcard_declarar_linha_excluida"},
        TCasoSessaoEncerrada{kPamcardSessao, TAcaoSessaoEncerrada::Codigo, TDepoisDoFim::Exclui,
                             "pamcard_codigo_linha_excluida"},
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::Declarar, TDepoisDoFim::ExcluiEOcupa,
                             "efrete_declarar_linha_excluida_e_ocupada"},
        TCasoSessaoEncerrada{kAgenciaSessao, TAcaoSessaoEncerrada::Declarar, TDepoisDoFim::ExcluiEOcupa,
                             "agencia_declarar_linha_excluida_e_ocupada"},
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::Declarar, TDepoisDoFim::ExcluiEOcupaSemFim,
                             "efrete_declarar_linha_excluida_e_ocupada_sessao_mantida"},
        // The row deleted and no new session before the action ended: not even read.
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::Declarar, TDepoisDoFim::ExcluiEBancoFora,
                             "efrete_declarar_linha_excluida_banco_fora"},
        TCasoSessaoEncerrada{kAgenciaSessao, TAcaoSessaoEncerrada::Declarar, TDepoisDoFim::ExcluiEBancoFora,
                             "agencia_declarar_linha_excluida_banco_fora"},
        TCasoSessaoEncerrada{kPamcardSessao, TAcaoSessaoEncerrada::Declarar, TDepoisDoFim::ExcluiEBancoFora,
                             "pamcard_declarar_linha_excluida_banco_fora"},
        TCasoSessaoEncerrada{kEFreteSessao, TAcaoSessaoEncerrada::Declarar, TDepoisDoFim::ExcluiEBancoForaSemPasta,
                             "efrete_declarar_linha_excluida_banco_fora_sem_pasta"}),
    [](const auto &info) { return std::string(info.param.nome); });

// The second workstation of CiotRespostaSessaoEncerrada: once ready (pronta in its folder) it waits
// for the word (toma), then takes the manifest's lock, says so (feito) and keeps it until told to
// let it go (solta), printing "SEGUROU 1"; or, given an action, does it (it takes the lock and lets
// it go), writes what its clerk read to mensagem and says so (feito). Nothing in a normal run.
TEST(CiotRespostaOutraEstacao, TomaATrava)
{
    if (qEnvironmentVariable(kModoEstacaoFilhaCiot).isEmpty())
        GTEST_SKIP() << "só roda como processo filho";
    TEstacaoFilhaCiot estacao;
    ASSERT_TRUE(estacao.Conecta());
    const QString pasta = VariavelEstacaoFilha("PASTA");
    const QString acao = VariavelEstacaoFilha("ACAO");
    const QString numero = VariavelEstacaoFilha("NUMERO");
    const int codmdfe = VariavelEstacaoFilha("CODMDFE").toInt();
    DaSinalCiot(pasta + u"/pronta"_s);
    ASSERT_TRUE(EsperaArquivoCiot(pasta + u"/toma"_s, 120000));
    if (acao.isEmpty()) {
        // The first workstation's session is gone, and its lock with it.
        TravaSessao trava(*TDM1::GetConn(), TqxMDFe::kClasseTravaMDFe, codmdfe);
        ASSERT_TRUE(trava.Tentar());
        DaSinalCiot(pasta + u"/feito"_s);
        ASSERT_TRUE(EsperaArquivoCiot(pasta + u"/solta"_s, 120000));
        trava.Liberar();
        std::printf("SEGUROU 1\n");
        std::fflush(stdout);
        return;
    }
    TCiotResultado r;
    {
        TqxCiot ciot(0);
        if (acao == u"Cancelar"_s) {
            ciot.Cancelar(u"MDFe"_s, codmdfe, numero, u"Cancelado na outra estacao"_s, r);
        } else if (acao == u"Encerrar"_s) {
            ciot.Encerrar(u"MDFe"_s, codmdfe, numero, r);
        } else {
            const QStringList cidades = VariavelEstacaoFilha("CIDADES").split(u' ');
            ciot.Gerar(DadosViagemTeste(codmdfe, cidades.value(0).toInt(), cidades.value(1).toInt()), r);
            // GerarECancelar: the CIOT it stored, cancelled at once.
            if (acao == u"GerarECancelar"_s && r.Sucesso) {
                const QString gerado = r.Numero;
                ciot.Cancelar(u"MDFe"_s, codmdfe, gerado, u"Cancelado na outra estacao"_s, r);
            }
        }
    }
    QFile mensagem(pasta + u"/mensagem"_s);
    ASSERT_TRUE(mensagem.open(QIODevice::WriteOnly));
    mensagem.write(r.Mensagem.toUtf8());
    mensagem.close();
    DaSinalCiot(pasta + u"/feito"_s);
}

} // namespace
