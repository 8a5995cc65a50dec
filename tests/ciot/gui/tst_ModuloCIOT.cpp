/*
 * Checks how the CIOT module's entry points open their windows, without building any real screen.
 * The fixture registers the routines and hands TmCIOT a set of factories that return a
 * self-closing dialog, and both factories and dialogs write what happened into one shared
 * Registro. Tests then go in through the routine table or the TmCIOT calls and compare that
 * record, the alerts caught by the responder and the text of the error log. Setup and teardown
 * both clear the routine table, because it outlives a single test.
 */
#include "RespondedorTeste.h"
#include "TestSupport.h"
#include "service/cFuncoesModuloCIOT.h"

#include "uModulos.h"
#include "util/uLogErro.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
// A stand-in window that closes itself once shown and, when it goes, leaves an event pending:
// only a routine that trims the working set (and so runs pending events) sees it run.
struct Registro
{
    int exibicoes = 0;
    bool eventoPendenteRodou = false;
    QString modulo;
    QString tipo;
    // Starts at a value no test passes, so a factory that was never called cannot look like a
    // match.
    qint32 codigo = -1;
    int dms = 0;
};

class TJanelaSubstituta : public QDialog
{
public:
    explicit TJanelaSubstituta(Registro &r) : m_registro(r)
    {
        // A zero timer fires only once an event loop runs, which here is the window's own modal
        // loop; accept() then ends that loop, so the routine returns with no user.
        QTimer::singleShot(0, this, [this] {
            ++m_registro.exibicoes;
            accept();
        });
    }
    ~TJanelaSubstituta() override
    {
        // The queued call runs after this dialog is gone, so it captures the Registro pointer and
        // not this; the Registro has to outlive the event.
        Registro *r = &m_registro;
        QMetaObject::invokeMethod(
            qApp, [r] { r->eventoPendenteRodou = true; }, Qt::QueuedConnection);
    }

private:
    Registro &m_registro;
};

class ModuloCIOT : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LimpaRotinas();
        TmCIOT::RegistraRotinas();
        TmCIOT::DefineJanelas({
            .CriarDM = [this] { ++m_r.dms; },
            .Lista =
                [this](const QString &modulo) {
                    m_r.modulo = modulo;
                    return std::make_unique<TJanelaSubstituta>(m_r);
                },
            .Configuracao = [this] { return std::make_unique<TJanelaSubstituta>(m_r); },
            .ListaPorDocumento =
                [this](const QString &tipo, qint32 codigo) {
                    m_r.tipo = tipo;
                    m_r.codigo = codigo;
                    return std::make_unique<TJanelaSubstituta>(m_r);
                },
            .ConfirmaGeracao = {},
        });
    }
    void TearDown() override
    {
        QCoreApplication::processEvents(); // the stand-ins' pending events, before m_r goes
        // The factories capture the fixture, so they are replaced before it is destroyed.
        TmCIOT::DefineJanelas({});
        LimpaRotinas();
    }
    // A log that cannot be opened reads as empty, so a test expecting no errors passes whether or
    // not the file exists.
    static QString Log()
    {
        QFile f(CaminhoLogErro());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    Registro m_r;
    RespondedorTeste m_respondedor;
};

TEST_F(ModuloCIOT, ListaPelaEntradaDoMenuCriaODMEAparaAMemoria)
{
    ASSERT_TRUE(RotinaDisponivel(TRotinaModulo::ListaCIOT));
    ExecutaRotina(TRotinaModulo::ListaCIOT);
    EXPECT_EQ(m_r.exibicoes, 1);
    EXPECT_EQ(m_r.modulo, u"CIOT"_s);
    EXPECT_EQ(m_r.dms, 1);
    // The test has run no events itself, so the flag can only be set if the routine did so before
    // returning.
    EXPECT_TRUE(m_r.eventoPendenteRodou);
    EXPECT_TRUE(m_respondedor.Alertas().isEmpty());
    EXPECT_TRUE(Log().isEmpty());
}

TEST_F(ModuloCIOT, ConfiguracaoEListaDoDocumentoSemAparar)
{
    ExecutaRotina(TRotinaModulo::ConfiguracaoCIOT);
    EXPECT_EQ(m_r.exibicoes, 1);
    EXPECT_FALSE(m_r.eventoPendenteRodou);
    EXPECT_EQ(m_r.dms, 0);
    // Drains the first window's event; otherwise the second window's modal loop would deliver it
    // and set the flag checked at the end.
    QCoreApplication::processEvents();

    m_r.eventoPendenteRodou = false;
    ExecutaRotinaDocumento(TRotinaDocumento::ListaCiotDocumento, u"MDFe"_s, 42);
    EXPECT_EQ(m_r.exibicoes, 2);
    EXPECT_EQ(m_r.tipo, u"MDFe"_s);
    EXPECT_EQ(m_r.codigo, 42);
    EXPECT_FALSE(m_r.eventoPendenteRodou);
}

TEST_F(ModuloCIOT, FalhasVaoAoLogEASTelaSemChegarAoChamador)
{
    TmCIOT::DefineJanelas({
        .CriarDM = [] { throw Exception(u"DM falhou"_s); },
        .Lista = [](const QString &) -> std::unique_ptr<QDialog> { throw Exception(u"Lista falhou"_s); },
        .Configuracao = {},
        .ListaPorDocumento = [](const QString &, qint32) -> std::unique_ptr<QDialog> {
            throw Exception(u"Documento falhou"_s);
        },
        .ConfirmaGeracao = {},
    });
    EXPECT_NO_THROW(TmCIOT::ChamaLista());
    EXPECT_NO_THROW(TmCIOT::ChamaConfiguracao());
    EXPECT_NO_THROW(TmCIOT::ChamaListaPorDocumento(u"MDFe"_s, 7));
    // Three calls give four messages: ChamaLista reports the failed CriarDM and still goes on to
    // the list factory, which fails in turn. The empty Configuracao gives the "não está
    // disponível" text instead of a crash.
    EXPECT_EQ(m_respondedor.Textos(),
              (QStringList{u"DM falhou"_s, u"Lista falhou"_s, u"Esta função não está disponível nesta instalação."_s,
                           u"Documento falhou"_s}));
    const QString log = Log();
    for (const QString &funcao : {u"CriarDM"_s, u"ChamaLista"_s, u"ChamaConfiguracao"_s, u"ChamaListaPorDocumento"_s})
        EXPECT_TRUE(log.contains(u"Função      : "_s + funcao + u"\r\n"_s)) << funcao.toStdString();
    EXPECT_EQ(log.count(u"Modulo      : CIOT\r\n"_s), 4);
    EXPECT_EQ(log.count(u"Tabela      : ciot\r\n"_s), 4);
    EXPECT_TRUE(log.contains(u"Erro        : Documento falhou\r\n"_s));
}

TEST_F(ModuloCIOT, EntradaDeDocumentoSemRotinaNaoFazNada)
{
    LimpaRotinas();
    EXPECT_FALSE(RotinaDocumentoDisponivel(TRotinaDocumento::ListaCiotDocumento));
    ExecutaRotinaDocumento(TRotinaDocumento::ListaCiotDocumento, u"MDFe"_s, 1);
    EXPECT_TRUE(m_respondedor.Alertas().isEmpty());
    // With the last argument true the missing routine is announced; the call above leaves it out
    // and stays silent.
    ExecutaRotinaDocumento(TRotinaDocumento::ListaCiotDocumento, u"MDFe"_s, 1, true);
    EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Esta função não está disponível nesta instalação."_s});
    EXPECT_EQ(m_r.exibicoes, 0);
}
} // namespace
