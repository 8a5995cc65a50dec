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

#include "db/TravaSessao.h"
#include "motor/qxMDFe.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <optional>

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
};

struct TCasoOutraEstacao
{
    TCaminho caminho;
    const char *nome;
};

const QString kContratanteOutra = u"33444555000166"_s;

class CiotDeclaracaoOutraEstacao : public BancoCiotSessaoEncerrada,
                                   public ::testing::WithParamInterface<TCasoOutraEstacao>
{
protected:
    void SetUp() override
    {
        BancoCiotSessaoEncerrada::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ConfiguraRotaOperacao(TRotaOperacao::EFrete);
        QDir(Guardadas()).removeRecursively();
    }
    void TearDown() override
    {
        Par(TRotaOperacao::EFrete).SetAoReceber({});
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
    // One step of the other workstation (Segura, Solta, Gerar, GerarECancelar, Fim), waited for:
    // what its clerk read.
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

    // At the peer, the first time it receives `operacao` (after it did what it asks, before it
    // answers): the server ends this workstation's session, then the other workstation takes its
    // steps.
    void AoReceberPrimeiro(const QString &operacao, const QStringList &passos)
    {
        m_sessao = PidDaSessao(*TDM1::GetConn());
        m_administrador = ConexaoDeTeste(Banco());
        m_administrador->SetDatabase(u"postgres"_s);
        m_disparado = false;
        Par(TRotaOperacao::EFrete).SetAoReceber([this, operacao, passos](const TRequisicaoRecebida &pedido) {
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
    qsizetype Declaracoes() { return Pedidos(TRotaOperacao::EFrete, DeclaracaoNoPar(TRotaOperacao::EFrete)); }
    // The peer's operations in the order it issued them: the number and identifier of the i-th.
    QList<TEFreteFalso::TOperacao> OperacoesNoPar() const
    {
        QList<TEFreteFalso::TOperacao> ops = m_efrete.Operacoes().values();
        std::sort(ops.begin(), ops.end(), [](const auto &a, const auto &b) { return a.Ciot < b.Ciot; });
        return ops;
    }
    QString NumeroNoPar(int i) const { return OperacoesNoPar().value(i).Ciot; }
    QString IdNoPar(int i) const { return OperacoesNoPar().value(i).IdCliente; }

    // What follows a CIOT of the contractor another workstation stored and cancelled, when it has
    // none in force now.
    static QString NovaNoLugar(const QString &numero)
    {
        return u"Nenhuma nova operação foi declarada; para declarar uma para o contratante 33444555000166 no lugar "
               u"do CIOT nº %1, cancelado, gere o CIOT de novo."_s.arg(numero);
    }

    QProcess m_filho;
    QString m_pasta;
    int m_passos = 0;
    QString m_sessao;
    std::unique_ptr<Connection> m_administrador;
    std::atomic<bool> m_disparado{false};
    QStringList m_lidoNaOutra;
};

TEST_P(CiotDeclaracaoOutraEstacao, NomeiaOCiotDaOutraENadaDeclara)
{
    const TCaminho caminho = GetParam().caminho;
    IniciaOutraEstacao();
    ASSERT_FALSE(HasFatalFailure());
    const QString codigo = u"ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente"_s;
    const QString declaracao = DeclaracaoNoPar(TRotaOperacao::EFrete);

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
    switch (caminho) {
    case TCaminho::GuardadaGravadaECancelada: {
        AoReceberPrimeiro(declaracao, {u"Segura"_s});
        TCiotResultado guardada;
        EXPECT_FALSE(gera(DadosOperacao(), guardada));
        Par(TRotaOperacao::EFrete).SetAoReceber({});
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
                  u"O CIOT nº %1, que o provedor emitiu para a operação %2 e cuja resposta esta estação "
                  u"guardou, já está gravado neste documento: outra estação o gravou e o cancelou "
                  u"enquanto isso; ele consta cancelado. A resposta guardada nesta estação foi removida. "_s.arg(
                      numero, IdNoPar(0))
                      + NovaNoLugar(numero));
        EXPECT_EQ(ArquivosGuardados(), QStringList());
        break;
    }
    case TCaminho::ReenvioGravadaECancelada:
    case TCaminho::ReenvioGravadaCanceladaEGerada: {
        // The attempt: its declaration reached the peer, the answer never came.
        m_efrete.PerderResposta(declaracao.toUtf8());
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
        Par(TRotaOperacao::EFrete).SetAoReceber({});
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
        m_efrete.PerderResposta(declaracao.toUtf8());
        AoReceberPrimeiro(declaracao, {u"GerarECancelar"_s});
        ok = gera(DadosOperacao(), r);
        Par(TRotaOperacao::EFrete).SetAoReceber({});
        ASSERT_TRUE(m_disparado);
        numero = NumeroNoPar(0);
        // What left and that the provider may have acted; then the CIOT the other workstation
        // stored and cancelled, never that the next generation asks about the operation.
        EXPECT_TRUE(r.Mensagem.contains(u"saiu a declaração da operação de transporte ao provedor"_s))
            << r.Mensagem.toStdString();
        EXPECT_TRUE(r.Mensagem.contains(
            u"Outra estação já gravou neste registro, enquanto isso, o CIOT nº %1 que o "
            u"provedor emitiu para esta operação, e o cancelou: ele consta cancelado. "_s.arg(numero)
            + NovaNoLugar(numero)))
            << r.Mensagem.toStdString();
        EXPECT_FALSE(r.Mensagem.contains(u"pergunta ao provedor por essa operação"_s)) << r.Mensagem.toStdString();
        break;
    }
    }
    // Nothing declared over it, no row left without an identifier, and the clerk is asked for a
    // new CIOT in its place.
    EXPECT_FALSE(ok);
    EXPECT_EQ(Linhas(), QStringList{u"Cancelado|%1|%2"_s.arg(numero, IdNoPar(0))});
    EXPECT_EQ(Declaracoes(), 1);
    EXPECT_EQ(m_efrete.Operacoes().size(), 1);
    EXPECT_EQ(servico.NovaNoLugar().Numero, numero);
    EXPECT_EQ(servico.NovaNoLugar().Pergunta,
              u"Outra estação gravou o CIOT nº %1 do contratante 33444555000166 e o cancelou. Gerar um novo CIOT "
              u"para o contratante 33444555000166, no lugar do CIOT nº %1, cancelado?"_s.arg(numero));

    // The clerk asks for it: the second generation names the cancelled one and declares a new one.
    TCiotDadosViagem nova = DadosOperacao();
    nova.NoLugarDoCiot = servico.NovaNoLugar().Numero;
    TCiotResultado segunda;
    EXPECT_TRUE(gera(nova, segunda)) << segunda.Mensagem.toStdString();
    EXPECT_EQ(segunda.Numero, NumeroNoPar(1));
    EXPECT_TRUE(segunda.Mensagem.startsWith(
        u"Uma nova operação foi declarada para o contratante 33444555000166 no lugar do CIOT nº %1, cancelado."_s.arg(
            numero)))
        << segunda.Mensagem.toStdString();
    EXPECT_EQ(Declaracoes(), 2);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot WHERE status = 'Gerado'"_s), u"1"_s);
}

INSTANTIATE_TEST_SUITE_P(
    Caminhos, CiotDeclaracaoOutraEstacao,
    ::testing::Values(TCasoOutraEstacao{TCaminho::GuardadaGravadaECancelada, "resposta_guardada_gravada_e_cancelada"},
                      TCasoOutraEstacao{TCaminho::ReenvioGravadaECancelada, "reenvio_gravada_e_cancelada"},
                      TCasoOutraEstacao{TCaminho::ReenvioGravadaCanceladaEGerada, "reenvio_gravada_cancelada_e_gerada"},
                      TCasoOutraEstacao{TCaminho::DeclaracaoGravadaECancelada, "declaracao_gravada_e_cancelada"}),
    [](const auto &info) { return std::string(info.param.nome); });

// The other workstation of CiotDeclaracaoOutraEstacao: once ready (pronta in its folder) it takes
// the steps it is given (passo-<n>) one by one and says each is done (feito-<n>, holding what its
// clerk read): Segura takes the manifest's lock and keeps it, Solta lets it go; Gerar generates the
// CIOT of the manifest's contractor, GerarECancelar then cancels the CIOT it stored (feito: its
// number, then the texts); Fim ends. Nothing in a normal run.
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
            if (acao == u"GerarECancelar"_s && r.Sucesso) {
                TCiotResultado cancelado;
                ciot.Cancelar(u"MDFe"_s, codmdfe, r.Numero, u"Cancelado na outra estacao"_s, cancelado);
                lido += u'\n' + cancelado.Mensagem;
            }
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
