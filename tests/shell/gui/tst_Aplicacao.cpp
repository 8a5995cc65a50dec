#include "TestSupport.h"
#include "EsperaProcesso.h"
#include "util/PastaBase.h"
#include "util/uLogErro.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <sys/resource.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// Runs the program's application object in a process of its own (tests/shell/programas) and
// checks that each failure was shown through the responder and the loop went on to the end.
// Returns the lines it printed.
QStringList RodaAplicacaoTeste(QProcess &programa)
{
    programa.start(QCoreApplication::applicationDirPath() + u"/aplicacao_teste"_s, {});
    EXPECT_TRUE(EsperaProcesso(programa, 60000));
    const QString saida = QString::fromUtf8(programa.readAllStandardOutput());
    EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(programa.exitCode(), 0) << programa.readAllStandardError().toStdString();
    const QStringList linhas = saida.split(u'\n');
    EXPECT_EQ(linhas.filter(u"alerta: "_s),
              (QStringList{u"alerta: falha na fila"_s, u"alerta: falha no sinal"_s, u"alerta: falha no botão"_s}))
        << saida.toStdString();
    EXPECT_TRUE(linhas.contains(u"fim"_s)) << saida.toStdString();
    return linhas;
}

TEST(Aplicacao, ExcecaoNoLacoEhRegistradaMostradaEOLacoSegue)
{
    QProcess programa;
    const QStringList linhas = RodaAplicacaoTeste(programa);
    // The library extraction ran first, in the base folder.
    EXPECT_TRUE(linhas.contains(u"extracao: "_s + PastaBase() + u": 0 de 0 já estavam lá\r"_s))
        << linhas.join(u'\n').toStdString();

    const QString log = QString::fromUtf8(LeArquivo(CaminhoLogErro()));
    for (const QString &erro : {u"falha na fila"_s, u"falha no sinal"_s, u"falha no botão"_s})
        EXPECT_TRUE(log.contains(u"Erro        : "_s + erro)) << log.toStdString();
    EXPECT_EQ(log.count(u"Função      : TAplicacao.notify"_s), 3) << log.toStdString();
}

// A disk that takes no more of the error log (a file-size limit, its signal left as the system
// sets it): the program is not ended, each failure is still shown, the loop goes on to the end
// and the log keeps what it held.
TEST(Aplicacao, LogNoDiscoCheioNaoParaOPrograma)
{
    const QByteArray antigo = "entrada antiga\r\n";
    {
        QFile log(CaminhoLogErro());
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(antigo);
    }
    QProcess programa;
    programa.setChildProcessModifier([limite = rlim_t(antigo.size())] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit r{limite, limite};
        ::setrlimit(RLIMIT_FSIZE, &r);
    });
    RodaAplicacaoTeste(programa);
    EXPECT_EQ(LeArquivo(CaminhoLogErro()), antigo);
}
} // namespace
