// No declaration without asking what another workstation did: on every path of a generation that
// may declare, the rows and the answers kept on this workstation are read again under the manifest's
// lock right before it; a CIOT another workstation (a second process of this program) stored and
// cancelled for the manifest and contractor is told by its number and state, nothing is declared
// and no row is left without an identifier; the clerk asks for a new CIOT with a second generation
// that names the cancelled one.
#include "../DadosViagemTeste.h"
#include "CiotSessaoEncerradaFixture.h"
#include "ConexaoTeste.h"
#include "EsperaProcesso.h"
#include "JanelasMostradas.h"
#include "TestSupport.h"

#include "db/Query.h"
#include "db/TravaSessao.h"
#include "motor/qxMDFe.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace declaracao_outra_estacao {
namespace {

// The path of a generation on which the other workstation acts.
enum class TCaminho {
    // This workstation's session ends once its declaration reached the peer, the other keeps the
    // manifest, so the answer is kept here; the other then stores the operation and cancels it,
    // and this clerk clicks Confirmar again on the generation screen still open.
    GuardadaGravadaECancelada,
    // An attempt whose declaration's answer was lost is sent again; its session ends once its code
    // request reached the peer, which answers the operation is cancelled: the other workstation
    // stored it and cancelled it meanwhile (and, GravadaCanceladaEGerada, generated another).
    ReenvioGravadaECancelada,
    ReenvioGravadaCanceladaEGerada,
    // The session ends once the declaration reached the peer, whose answer never comes; meanwhile
    // the other workstation stored the operation and cancelled it.
    DeclaracaoGravadaECancelada,
    // The declaration's answer is lost (the row an attempt, "Erro" with its identifier); the other
    // workstation's generation stores that operation on the row and cancels (or closes) it; this
    // clerk clicks Confirmar again on the generation screen still open on that attempt.
    TentativaDaTelaGravadaEEncerrada,
};

struct TCasoOutraEstacao
{
    TCaminho caminho;
    TRotaOperacao rota;
    const char *nome;
    bool encerrada = false; // the other workstation closed the CIOT rather than cancelling it
    // While the question for a new CIOT is open, the other workstation generates one for the
    // contractor and then cancels it (GerarECancelar) or closes it (GerarEEncerrar); none when empty.
    const char *naPergunta = "";
};

const QString kContratanteOutra = u"33444555000166"_s;

// The routes with a session lock on the manifest, a second workstation in another process and
// the server ending this workstation's session under an action.
class BancoCiotOutraEstacao : public BancoCiotSessaoEncerrada
{
protected:
    void SetUp() override
    {
        BancoCiotSessaoEncerrada::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ConfiguraRotaOperacao(m_rota);
        QDir(Guardadas()).removeRecursively();
    }
    void TearDown() override
    {
        Par(m_rota).SetAoReceber({});
        if (m_filho.state() != QProcess::NotRunning) {
            Passo(u"Fim"_s);
            EsperaProcesso(m_filho, 60000);
        }
        QDir(Guardadas()).removeRecursively();
        BancoCiotSessaoEncerrada::TearDown();
    }

    static QString Guardadas() { return PastaBaseTeste() + u"/CIOT_PENDENTE"_s; }
    static QStringList ArquivosGuardados() { return QDir(Guardadas()).entryList(QDir::Files); }

    // The other workstation: this program in another process, with a base folder of its own (its
    // own kept answers), the same database, peers and certificates.
    void IniciaOutraEstacao()
    {
        m_pasta = QDir(PastaBaseTeste()).filePath(u"outra_estacao"_s);
        QDir(m_pasta).removeRecursively();
        const QString base = m_pasta + u"/base"_s;
        ASSERT_TRUE(QDir().mkpath(base));
        const QDir origem(PastaBaseTeste());
        for (QDirIterator it(PastaBaseTeste(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString de = it.next();
            const QString relativo = origem.relativeFilePath(de);
            if (relativo.startsWith(u"outra_estacao"_s) || relativo.startsWith(u"CIOT_PENDENTE"_s))
                continue;
            const QString para = base + u'/' + relativo;
            QDir().mkpath(QFileInfo(para).path());
            QFile::copy(de, para);
        }
        QProcessEnvironment mais;
        mais.insert(u"PANDRIVEL_CIOT_UNICA_PASTA"_s, m_pasta);
        mais.insert(u"PANDRIVEL_CIOT_UNICA_BASE"_s, base);
        mais.insert(u"PANDRIVEL_CIOT_UNICA_CIDADES"_s,
                    u"%1 %2"_s.arg(m_mdfe.codcidadeCarrega).arg(m_mdfe.codcidadeDescarga));
        IniciaProcessoFilho(m_filho, u"CiotDeclaracaoOutraEstacaoFilha.Age"_s, mais);
        ASSERT_TRUE(EsperaProcesso(m_filho, 120000, [&] { return QFile::exists(m_pasta + u"/pronta"_s); }))
            << m_filho.readAll().toStdString();
    }
    // One step of the other workstation (Segura, Solta, Gerar, GerarECancelar, GerarEEncerrar, Fim),
    // waited for: what its clerk read.
    QString Passo(const QString &acao)
    {
        const QString n = QString::number(++m_passos);
        {
            QFile f(m_pasta + u"/passo-"_s + n + u".tmp"_s);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(acao.toUtf8());
        }
        QFile::rename(m_pasta + u"/passo-"_s + n + u".tmp"_s, m_pasta + u"/passo-"_s + n);
        if (acao == u"Fim"_s)
            return {};
        const bool feito = EsperaArquivoCiot(m_pasta + u"/feito-"_s + n, 180000);
        EXPECT_TRUE(feito) << acao.toStdString() << ": " << m_filho.readAll().toStdString();
        QFile f(m_pasta + u"/feito-"_s + n);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

    // The identifier bridges of the two workstations count as one: the counter of the bridge in the
    // base folder `de` goes to the one in `para`.
    static void PassaContadorDaPonte(const QString &de, const QString &para)
    {
        const QDir origem(de + u"/GeradorCIOT"_s);
        for (QDirIterator it(origem.path(), {u"contador"_s}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString arquivo = it.next();
            const QString destino = para + u"/GeradorCIOT/"_s + origem.relativeFilePath(arquivo);
            QFile::remove(destino);
            EXPECT_TRUE(QFile::copy(arquivo, destino)) << destino.toStdString();
        }
    }

    // At the peer, the first time it receives `operacao` (after it did what it asks, before it
    // answers): the server ends this workstation's session, then the other workstation takes its
    // steps.
    void AoReceberPrimeiro(const QString &operacao, const QStringList &passos)
    {
        m_sessao = PidDaSessao(*TDM1::GetConn());
        m_administrador = ConexaoDeTeste(Banco());
        m_administrador->SetDatabase(u"postgres"_s);
        m_disparado = false;
        Par(m_rota).SetAoReceber([this, operacao, passos](const TRequisicaoRecebida &pedido) {
            if (OperacaoDoPedido(pedido) != operacao || m_disparado.exchange(true))
                return;
            ParResponde();
            try {
                EncerraSessao(*m_administrador, m_sessao);
            } catch (const std::exception &e) {
                ADD_FAILURE() << e.what();
            }
            for (const QString &passo : passos)
                m_lidoNaOutra << Passo(passo);
        });
    }

    // The ciot rows, "status|numero|id_operacao" in key order.
    QStringList Linhas()
    {
        QStringList linhas;
        const QString todas = Valor(u"SELECT string_agg(status || '|' || coalesce(numero_ciot, '') || '|' ||"
                                    u" coalesce(id_operacao, ''), ',' ORDER BY codciot) FROM ciot"_s);
        return todas.isEmpty() ? linhas : todas.split(u',');
    }
    qsizetype Declaracoes() { return Pedidos(m_rota, DeclaracaoNoPar(m_rota)); }
    // The operations the route's peer holds in the order it issued them: "<number>|<identifier>".
    QStringList OperacoesNoPar() const
    {
        QStringList ops;
        if (m_rota == TRotaOperacao::Agencia) {
            const auto operacoes = m_agencia.Operacoes();
            for (auto it = operacoes.cbegin(); it != operacoes.cend(); ++it)
                ops << it->Numero + u'|' + it.key();
        } else if (m_rota == TRotaOperacao::Pamcard) {
            for (const TPamcardFalso::TContrato &c : m_pamcard.Contratos())
                ops << c.Ciot + u'|' + c.IdCliente;
        } else {
            for (const TEFreteFalso::TOperacao &op : m_efrete.Operacoes())
                ops << op.Ciot + u'|' + op.IdCliente;
        }
        ops.sort();
        return ops;
    }
    QString NumeroNoPar(int i) const { return OperacoesNoPar().value(i).section(u'|', 0, 0); }
    QString IdNoPar(int i) const { return OperacoesNoPar().value(i).section(u'|', 1); }
    // The peer of the route as the texts name it, and its "à"/"ao" form.
    QString Quem() const { return m_rota == TRotaOperacao::Agencia ? u"a ANTT"_s : u"o provedor"_s; }
    QString Ao() const { return m_rota == TRotaOperacao::Agencia ? u"à ANTT"_s : u"ao provedor"_s; }
    // The answer to the next declaration is lost on its way back.
    void PerderDeclaracao()
    {
        if (m_rota == TRotaOperacao::Agencia)
            m_agencia.PerderResposta("DeclaracaoOperacaoTransporte");
        else if (m_rota == TRotaOperacao::Pamcard)
            m_pamcard.PerderResposta(DeclaracaoNoPar(m_rota));
        else
            m_efrete.PerderResposta(DeclaracaoNoPar(m_rota).toUtf8());
    }

    // What follows a CIOT of the contractor another workstation stored and cancelled (or closed),
    // when it has none in force now.
    static QString NovaNoLugar(const QString &numero, bool encerrado = false)
    {
        return u"Nenhuma nova operação foi declarada; para declarar uma para o contratante 33444555000166 no lugar "
               u"do CIOT nº %1, %2, gere o CIOT de novo."_s.arg(numero, encerrado ? u"encerrado"_s : u"cancelado"_s);
    }

    TRotaOperacao m_rota = TRotaOperacao::EFrete;
    QProcess m_filho;
    QString m_pasta;
    int m_passos = 0;
    QString m_sessao;
    std::unique_ptr<Connection> m_administrador;
    std::atomic<bool> m_disparado{false};
    QStringList m_lidoNaOutra;
};

class CiotDeclaracaoOutraEstacao : public BancoCiotOutraEstacao, public ::testing::WithParamInterface<TCasoOutraEstacao>
{ };

TEST_P(CiotDeclaracaoOutraEstacao, NomeiaOCiotDaOutraENadaDeclara)
{
    const TCaminho caminho = GetParam().caminho;
    m_rota = GetParam().rota;
    ConfiguraRotaOperacao(m_rota);
    IniciaOutraEstacao();
    ASSERT_FALSE(HasFatalFailure());
    const QString codigo = u"ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente"_s;
    const QString declaracao = DeclaracaoNoPar(m_rota);

    // This workstation's generation (Confirmar on its screen) while the other acts; what its clerk
    // read, and whether it went.
    TqxCiot servico(0);
    const auto gera = [&](const TCiotDadosViagem &dados, TCiotResultado &r) {
        const qsizetype antes = m_respondedor.Textos().size();
        const JanelasMostradas janelas;
        const bool ok = servico.Gerar(dados, r);
        // Nothing but the action's own text: no connection window over it.
        EXPECT_EQ(Lido(antes, janelas, r), r.Mensagem.isEmpty() ? QStringList() : QStringList{r.Mensagem});
        return ok;
    };
    TCiotResultado r;
    bool ok = false;
    QString numero; // the CIOT the other workstation stored and cancelled
    const bool encerrada = GetParam().encerrada;
    QString estado = encerrada ? u"encerrado"_s : u"cancelado"_s;
    TCiotDadosViagem dados = DadosOperacao();
    switch (caminho) {
    case TCaminho::GuardadaGravadaECancelada: {
        AoReceberPrimeiro(declaracao, {u"Segura"_s});
        TCiotResultado guardada;
        EXPECT_FALSE(gera(DadosOperacao(), guardada));
        Par(m_rota).SetAoReceber({});
        numero = NumeroNoPar(0);
        EXPECT_TRUE(guardada.Mensagem.contains(u"A resposta foi guardada nesta estação"_s))
            << guardada.Mensagem.toStdString();
        ASSERT_EQ(ArquivosGuardados().size(), 1);
        Passo(u"Solta"_s);
        const QString naOutra = Passo(u"GerarECancelar"_s);
        EXPECT_TRUE(naOutra.startsWith(numero + u'\n')) << naOutra.toStdString();
        ASSERT_EQ(Linhas(), QStringList{u"Cancelado|%1|%2"_s.arg(numero, IdNoPar(0))});
        ok = gera(DadosOperacao(), r);
        EXPECT_EQ(r.Mensagem,
                  u"O CIOT nº %1, que %3 emitiu para a operação %2 e cuja resposta esta estação "
                  u"guardou, já está gravado neste documento: outra estação o gravou e o cancelou "
                  u"enquanto isso; ele consta cancelado. A resposta guardada nesta estação foi removida. "_s.arg(
                      numero, IdNoPar(0), Quem())
                      + NovaNoLugar(numero));
        EXPECT_EQ(ArquivosGuardados(), QStringList());
        break;
    }
    case TCaminho::ReenvioGravadaECancelada:
    case TCaminho::ReenvioGravadaCanceladaEGerada: {
        // The attempt: its declaration reached the peer, the answer never came.
        PerderDeclaracao();
        TCiotResultado tentativa;
        EXPECT_FALSE(gera(DadosOperacao(), tentativa));
        numero = NumeroNoPar(0);
        ASSERT_EQ(Linhas(), QStringList{u"Erro||%1"_s.arg(IdNoPar(0))});
        // The peer answers this workstation's code request as it holds the operation once the other
        // cancelled it.
        m_efrete.Resultado(codigo.toUtf8(),
                           TEFreteFalso::Sucesso("<CodigoIdentificacaoOperacao>" + numero.toUtf8()
                                                 + "</CodigoIdentificacaoOperacao><EstadoCiot>Cancelado"
                                                   "</EstadoCiot>"));
        QStringList passos{u"GerarECancelar"_s};
        if (caminho == TCaminho::ReenvioGravadaCanceladaEGerada)
            passos << u"Gerar"_s;
        AoReceberPrimeiro(codigo, passos);
        ok = gera(DadosOperacao(), r);
        Par(m_rota).SetAoReceber({});
        ASSERT_TRUE(m_disparado);
        const QString inicio = u"O provedor emitiu o CIOT nº %1; outra estação já o gravou neste registro e o "
                               u"cancelou enquanto isso: ele consta cancelado no provedor. "_s.arg(numero);
        if (caminho == TCaminho::ReenvioGravadaCanceladaEGerada) {
            EXPECT_EQ(r.Mensagem,
                      inicio
                          + u"O contratante 33444555000166 já tem o CIOT %1 (Gerado) neste MDF-e; nenhuma "
                            u"nova operação foi declarada.\r\nPara gerar outro, cancele ou encerre o "
                            u"existente."_s.arg(NumeroNoPar(1)));
            EXPECT_EQ(servico.NovaNoLugar().Numero, QString());
            EXPECT_EQ(Linhas(),
                      (QStringList{u"Cancelado|%1|%2"_s.arg(numero, IdNoPar(0)),
                                   u"Gerado|%1|%2"_s.arg(NumeroNoPar(1), IdNoPar(1))}));
            EXPECT_EQ(Declaracoes(), 2);
            return;
        }
        EXPECT_EQ(r.Mensagem, inicio + NovaNoLugar(numero));
        break;
    }
    case TCaminho::DeclaracaoGravadaECancelada: {
        PerderDeclaracao();
        AoReceberPrimeiro(declaracao, {u"GerarECancelar"_s});
        ok = gera(DadosOperacao(), r);
        Par(m_rota).SetAoReceber({});
        ASSERT_TRUE(m_disparado);
        numero = NumeroNoPar(0);
        // What left and that the provider may have acted; then the CIOT the other workstation
        // stored and cancelled, never that the next generation asks about the operation.
        EXPECT_TRUE(r.Mensagem.contains(u"saiu a declaração da operação de transporte %1"_s.arg(Ao())))
            << r.Mensagem.toStdString();
        EXPECT_TRUE(r.Mensagem.contains(u"Outra estação já gravou neste registro, enquanto isso, o CIOT nº %1 que %2 "
                                        u"emitiu para esta operação, e o "
                                        u"cancelou: ele consta cancelado. "_s.arg(numero, Quem())
                                        + NovaNoLugar(numero)))
            << r.Mensagem.toStdString();
        EXPECT_FALSE(r.Mensagem.contains(u"pergunta %1 por essa operação"_s.arg(Ao()))) << r.Mensagem.toStdString();
        break;
    }
    case TCaminho::TentativaDaTelaGravadaEEncerrada: {
        PerderDeclaracao();
        TCiotResultado tentativa;
        EXPECT_FALSE(gera(dados, tentativa));
        ASSERT_EQ(Linhas(), QStringList{u"Erro||%1"_s.arg(IdNoPar(0))});
        // The screen stays on the attempt it was opened on.
        dados.CodCiotReenvio = servico.UltimoCodCiot();
        ASSERT_GT(dados.CodCiotReenvio, 0);
        const QString naOutra = Passo(encerrada ? u"GerarEEncerrar"_s : u"GerarECancelar"_s);
        numero = NumeroNoPar(0);
        EXPECT_TRUE(naOutra.startsWith(numero + u'\n')) << naOutra.toStdString();
        // Every Confirmar until the clerk asks for a new one tells it and declares nothing.
        const QString lido = u"Outra estação já gravou neste registro, enquanto isso, o CIOT nº %1 que %2 emitiu para "
                             u"esta operação, e o %3: ele consta %4. "_s.arg(numero, Quem(),
                                                                            encerrada ? u"encerrou"_s : u"cancelou"_s,
                                                                            estado)
            + NovaNoLugar(numero, encerrada);
        for (int vez = 1; vez <= 2; ++vez) {
            SCOPED_TRACE(vez);
            ok = gera(dados, r);
            EXPECT_FALSE(ok);
            EXPECT_EQ(r.Mensagem, lido);
            EXPECT_EQ(servico.NovaNoLugar().Numero, numero);
            EXPECT_EQ(Declaracoes(), 1);
        }
        break;
    }
    }
    // Nothing declared over it, no row left without an identifier, and the clerk is asked for a
    // new CIOT in its place.
    EXPECT_FALSE(ok);
    const QString linhaEncerrada = encerrada ? u"Encerrado"_s : u"Cancelado"_s;
    EXPECT_EQ(Linhas(), QStringList{u"%1|%2|%3"_s.arg(linhaEncerrada, numero, IdNoPar(0))});
    EXPECT_EQ(Declaracoes(), 1);
    EXPECT_EQ(OperacoesNoPar().size(), 1);
    EXPECT_EQ(servico.NovaNoLugar().Numero, numero);
    EXPECT_EQ(servico.NovaNoLugar().Pergunta,
              u"Outra estação gravou o CIOT nº %1 do contratante 33444555000166 e o %2. Gerar um novo CIOT "
              u"para o contratante 33444555000166, no lugar do CIOT nº %1, %3?"_s.arg(
                  numero, encerrada ? u"encerrou"_s : u"cancelou"_s, estado));

    // The clerk asks for it (Sim carries the contractor's rows as the question read them).
    TCiotDadosViagem nova = dados;
    nova.NoLugarDoCiot = servico.NovaNoLugar().Numero;
    nova.LinhasNaPergunta = servico.NovaNoLugar().Linhas;
    qsizetype declaracoes = 2;
    if (const QString naPergunta = QString::fromLatin1(GetParam().naPergunta); !naPergunta.isEmpty()) {
        // Meanwhile the other workstation generated another CIOT for the contractor and ended it:
        // Sim names that one, declares nothing and asks again.
        PassaContadorDaPonte(PastaBaseTeste(), m_pasta + u"/base"_s);
        const QString naOutra = Passo(naPergunta);
        PassaContadorDaPonte(m_pasta + u"/base"_s, PastaBaseTeste());
        const QString outro = NumeroNoPar(1);
        EXPECT_TRUE(naOutra.startsWith(outro + u'\n')) << naOutra.toStdString();
        const bool outroEncerrado = naPergunta == u"GerarEEncerrar"_s;
        TCiotResultado sobre;
        EXPECT_FALSE(gera(nova, sobre));
        EXPECT_EQ(sobre.Mensagem,
                  u"Outra estação gravou o CIOT nº %1 do contratante 33444555000166 neste documento e o %2 enquanto a "
                  u"pergunta estava aberta: ele consta %3. "_s.arg(outro,
                                                                   outroEncerrado ? u"encerrou"_s : u"cancelou"_s,
                                                                   outroEncerrado ? u"encerrado"_s : u"cancelado"_s)
                      + NovaNoLugar(outro, outroEncerrado));
        EXPECT_EQ(Declaracoes(), 2);
        EXPECT_EQ(servico.NovaNoLugar().Numero, outro);
        EXPECT_TRUE(servico.NovaNoLugar().Pergunta.contains(u"no lugar do CIOT nº %1"_s.arg(outro)))
            << servico.NovaNoLugar().Pergunta.toStdString();
        // Sim again, about the rows as they stand now.
        nova.NoLugarDoCiot = servico.NovaNoLugar().Numero;
        nova.LinhasNaPergunta = servico.NovaNoLugar().Linhas;
        numero = outro;
        if (outroEncerrado != encerrada)
            estado = outroEncerrado ? u"encerrado"_s : u"cancelado"_s;
        declaracoes = 3;
    }
    // The generation names the ended one and declares a new one.
    TCiotResultado segunda;
    EXPECT_TRUE(gera(nova, segunda)) << segunda.Mensagem.toStdString();
    EXPECT_EQ(segunda.Numero, NumeroNoPar(int(declaracoes - 1)));
    EXPECT_TRUE(segunda.Mensagem.startsWith(
        u"Uma nova operação foi declarada para o contratante 33444555000166 no lugar do CIOT nº %1, %2."_s.arg(
            numero, estado)))
        << segunda.Mensagem.toStdString();
    EXPECT_EQ(Declaracoes(), declaracoes);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot WHERE status = 'Gerado'"_s), u"1"_s);
}

INSTANTIATE_TEST_SUITE_P(
    Caminhos, CiotDeclaracaoOutraEstacao,
    ::testing::Values(TCasoOutraEstacao{TCaminho::GuardadaGravadaECancelada, TRotaOperacao::EFrete,
                                        "efrete_resposta_guardada_gravada_e_cancelada"},
                      TCasoOutraEstacao{TCaminho::GuardadaGravadaECancelada, TRotaOperacao::Agencia,
                                        "agencia_resposta_guardada_gravada_e_cancelada"},
                      TCasoOutraEstacao{TCaminho::ReenvioGravadaECancelada, TRotaOperacao::EFrete,
                                        "efrete_reenvio_gravada_e_cancelada"},
                      TCasoOutraEstacao{TCaminho::ReenvioGravadaCanceladaEGerada, TRotaOperacao::EFrete,
                                        "efrete_reenvio_gravada_cancelada_e_gerada"},
                      TCasoOutraEstacao{TCaminho::DeclaracaoGravadaECancelada, TRotaOperacao::EFrete,
                                        "efrete_declaracao_gravada_e_cancelada"},
                      TCasoOutraEstacao{TCaminho::DeclaracaoGravadaECancelada, TRotaOperacao::Agencia,
                                        "agencia_declaracao_gravada_e_cancelada"},
                      TCasoOutraEstacao{TCaminho::TentativaDaTelaGravadaEEncerrada, TRotaOperacao::EFrete,
                                        "efrete_tentativa_da_tela_gravada_e_cancelada"},
                      TCasoOutraEstacao{TCaminho::TentativaDaTelaGravadaEEncerrada, TRotaOperacao::EFrete,
                                        "efrete_tentativa_da_tela_gravada_e_encerrada", true},
                      TCasoOutraEstacao{TCaminho::TentativaDaTelaGravadaEEncerrada, TRotaOperacao::Pamcard,
                                        "pamcard_tentativa_da_tela_gravada_e_cancelada"},
                      TCasoOutraEstacao{TCaminho::TentativaDaTelaGravadaEEncerrada, TRotaOperacao::Agencia,
                                        "agencia_tentativa_da_tela_gravada_e_cancelada"},
                      TCasoOutraEstacao{TCaminho::TentativaDaTelaGravadaEEncerrada, TRotaOperacao::Agencia,
                                        "agencia_tentativa_da_tela_gravada_e_encerrada", true},
                      // Another CIOT generated and ended while the question is open.
                      TCasoOutraEstacao{TCaminho::TentativaDaTelaGravadaEEncerrada, TRotaOperacao::EFrete,
                                        "efrete_outro_gerado_e_cancelado_na_pergunta", false, "GerarECancelar"},
                      TCasoOutraEstacao{TCaminho::TentativaDaTelaGravadaEEncerrada, TRotaOperacao::Pamcard,
                                        "pamcard_outro_gerado_e_encerrado_na_pergunta", false, "GerarEEncerrar"},
                      TCasoOutraEstacao{TCaminho::TentativaDaTelaGravadaEEncerrada, TRotaOperacao::Agencia,
                                        "agencia_outro_gerado_e_cancelado_na_pergunta", true, "GerarECancelar"}),
    [](const auto &info) { return std::string(info.param.nome); });

class CiotOutraEstacaoDepois : public BancoCiotOutraEstacao
{ };

// The answer to a declaration is being written when the server ends this workstation's session
// (the row already holds the CIOT in force, its legs not yet), and meanwhile another workstation
// cancelled the CIOT on the row: the write taken up again on the new session finds the row ended
// by another, not this write's own, and says so; nothing is written over it. Before, a row found
// holding the number once this write began was taken as its own: the clerk read the CIOT as
// generated, in force.
TEST_F(CiotOutraEstacaoDepois, EncerradaDepoisDoInicioDaEscritaNaoEDestaEscrita)
{
    ConfiguraRotaOperacao(TRotaOperacao::Agencia);
    const std::unique_ptr<Connection> bloqueio = ConexaoDeTeste(Banco());
    bloqueio->ExecSQL(u"SELECT pg_advisory_lock(424242)"_s);
    // The legs of a row in force wait for the word (the lock above let go).
    Executa(u"CREATE FUNCTION espera_trecho() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
            u" IF (SELECT status FROM ciot WHERE codciot = NEW.codciot) = 'Gerado' THEN"
            u" PERFORM pg_advisory_lock_shared(424242); PERFORM pg_advisory_unlock_shared(424242); END IF;"
            u" RETURN NEW; END $$"_s);
    Executa(u"CREATE TRIGGER tg_espera_trecho BEFORE INSERT ON ciot_origemdestino FOR EACH ROW"
            u" EXECUTE FUNCTION espera_trecho()"_s);
    const QString sessao = PidDaSessao(*TDM1::GetConn());
    std::atomic<bool> agiu{false};
    std::thread outra([&] {
        try {
            const std::unique_ptr<Connection> c = ConexaoDeTeste(Banco());
            const auto valor = [&](const QString &sql) {
                Query q(c.get());
                q.SetSQL(sql);
                q.Open();
                return q.IsEmpty() ? QString() : q.FieldAt(0).AsString();
            };
            const QDeadlineTimer prazo(120000);
            while (
                valor(u"SELECT count(*) FROM pg_locks WHERE NOT granted AND locktype = 'advisory' AND pid = %1"_s.arg(
                    sessao))
                != u"1"_s) {
                if (prazo.hasExpired())
                    return;
                QThread::msleep(20);
            }
            // The other workstation cancels the CIOT on the row, then the server ends this one's session.
            c->ExecSQL(u"UPDATE ciot SET status = 'Cancelado', data_cancelamento = now(), justificativa = 'Cancelado"
                       u" na outra estacao', mensagem_retorno = 'da outra' WHERE status = 'Gerado'"_s);
            std::unique_ptr<Connection> administrador = ConexaoDeTeste(Banco());
            administrador->SetDatabase(u"postgres"_s);
            EncerraSessao(*administrador, sessao);
            agiu = true;
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
    });
    // With a leg: its row is written after the row.
    TCiotDadosViagem dados = DadosOperacao();
    TCiotOrigemDestinoItem trecho;
    trecho.CodCidadeOrigem = m_mdfe.codcidadeCarrega;
    trecho.CodCidadeDestino = m_mdfe.codcidadeDescarga;
    trecho.DistanciaKm = 120;
    dados.OrigensDestinos = {trecho};
    TqxCiot servico(0);
    TCiotResultado r;
    const bool ok = servico.Gerar(dados, r);
    outra.join();
    bloqueio->ExecSQL(u"SELECT pg_advisory_unlock(424242)"_s);
    ASSERT_TRUE(agiu) << r.Mensagem.toStdString() << " | " << Linhas().join(u' ').toStdString();
    const QString numero = m_agencia.Operacoes().first().Numero;
    EXPECT_FALSE(ok);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.Mensagem,
              u"A ANTT emitiu o CIOT nº %1; outra estação já o gravou neste registro e o cancelou enquanto "
              u"isso: ele consta cancelado na ANTT. "_s.arg(numero)
                  + NovaNoLugar(numero));
    EXPECT_EQ(Valor(u"SELECT status || '|' || numero_ciot || '|' || mensagem_retorno FROM ciot"_s),
              u"Cancelado|%1|da outra"_s.arg(numero));
}

// The attempt's Consultar is at the peer when the server ends this workstation's session; another
// workstation stores the operation on the row and cancels it meanwhile. The query taken up again
// tells the CIOT's number and the state the other stored, cancelled, as the row holds it. Before,
// it told the CIOT in force.
TEST_F(CiotOutraEstacaoDepois, ConsultaDaTentativaDizOEstadoQueAOutraGravou)
{
    IniciaOutraEstacao();
    ASSERT_FALSE(HasFatalFailure());
    m_efrete.PerderResposta(DeclaracaoNoPar(TRotaOperacao::EFrete).toUtf8());
    TCiotResultado tentativa;
    EXPECT_FALSE(TqxCiot(0).Gerar(DadosOperacao(), tentativa));
    const QString codciot = Valor(u"SELECT codciot FROM ciot"_s);
    AoReceberPrimeiro(u"ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente"_s, {u"GerarECancelar"_s});
    TqxCiot servico(0);
    TCiotResultado r;
    EXPECT_TRUE(servico.ConsultarTentativa(codciot.toInt(), r)) << r.Mensagem.toStdString();
    Par(TRotaOperacao::EFrete).SetAoReceber({});
    ASSERT_TRUE(m_disparado);
    const QString numero = NumeroNoPar(0);
    EXPECT_EQ(r.Mensagem,
              u"O provedor EFRETE registrou a operação %1: CIOT %2, que consta cancelado no provedor."_s.arg(IdNoPar(0),
                                                                                                             numero));
    EXPECT_EQ(Linhas(), QStringList{u"Cancelado|%1|%2"_s.arg(numero, IdNoPar(0))});
    EXPECT_EQ(Declaracoes(), 1);
}

// The other workstation of CiotDeclaracaoOutraEstacao: once ready (pronta in its folder) it takes
// the steps it is given (passo-<n>) one by one and says each is done (feito-<n>, holding what its
// clerk read): Segura takes the manifest's lock and keeps it, Solta lets it go; Gerar generates the
// CIOT of the manifest's contractor, GerarECancelar (GerarEEncerrar) then cancels (closes) the CIOT
// it stored (feito: its number, then the texts); Fim ends. Nothing in a normal run.
TEST(CiotDeclaracaoOutraEstacaoFilha, Age)
{
    if (qEnvironmentVariable(kModoEstacaoFilhaCiot).isEmpty())
        GTEST_SKIP() << "só roda como processo filho";
    TEstacaoFilhaCiot estacao;
    ASSERT_TRUE(estacao.Conecta());
    const QString pasta = VariavelEstacaoFilha("PASTA");
    const int codmdfe = VariavelEstacaoFilha("CODMDFE").toInt();
    const QStringList cidades = VariavelEstacaoFilha("CIDADES").split(u' ');
    std::optional<TravaSessao> trava;
    DaSinalCiot(pasta + u"/pronta"_s);
    for (int n = 1;; ++n) {
        const QString passo = pasta + u"/passo-"_s + QString::number(n);
        ASSERT_TRUE(EsperaArquivoCiot(passo, 300000));
        QFile f(passo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString acao = QString::fromUtf8(f.readAll());
        if (acao == u"Fim"_s)
            return;
        QString lido;
        if (acao == u"Segura"_s) {
            trava.emplace(*TDM1::GetConn(), TqxMDFe::kClasseTravaMDFe, codmdfe);
            EXPECT_TRUE(trava->Tentar());
        } else if (acao == u"Solta"_s) {
            trava->Liberar();
            trava.reset();
        } else {
            TqxCiot ciot(0);
            TCiotResultado r;
            ciot.Gerar(DadosViagemTeste(codmdfe, cidades.value(0).toInt(), cidades.value(1).toInt()), r);
            lido = r.Numero + u'\n' + r.Mensagem;
            TCiotResultado encerrado;
            if (acao == u"GerarECancelar"_s && r.Sucesso)
                ciot.Cancelar(u"MDFe"_s, codmdfe, r.Numero, u"Cancelado na outra estacao"_s, encerrado);
            else if (acao == u"GerarEEncerrar"_s && r.Sucesso)
                ciot.Encerrar(u"MDFe"_s, codmdfe, r.Numero, encerrado);
            if (!encerrado.Mensagem.isEmpty())
                lido += u'\n' + encerrado.Mensagem;
        }
        QFile feito(pasta + u"/feito-"_s + QString::number(n) + u".tmp"_s);
        ASSERT_TRUE(feito.open(QIODevice::WriteOnly));
        feito.write(lido.toUtf8());
        feito.close();
        QFile::rename(feito.fileName(), pasta + u"/feito-"_s + QString::number(n));
    }
}

} // namespace
} // namespace declaracao_outra_estacao
