/*
 * Runs real programs from /bin through ExecutaProcesso, IniciaProcessoSeparado and
 * FinalizaProcesso, and checks output, exit code, time limit and what stays alive afterwards. The
 * test on leftover children works through a file: the shell script writes the pids it started to
 * filhos.txt in the test folder, FilhosVivosProcesso reads them back and asks VivoProcesso about
 * them until they end. That check reads /proc, so it needs Linux.
 */
#include "TestSupport.h"
#include "EsperaProcesso.h"
#include "proc/Processo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Processo, PassaArgumentosSemShellEAmbiente)
{
    // An argument with quotes, "&" and ";" reaches the program as one word.
    const QString perigoso = uR"(A "B" & C; rm -rf x)"_s;
    TOpcoesProcesso opcoes;
    opcoes.ambiente.insert(u"VARIAVEL_TESTE"_s, u"valor secreto"_s);
    opcoes.pastaTrabalho = PastaBaseTeste();
    // With "sh -c", the word after the command text becomes $0 and the next one $1. The extra "sh"
    // fills $0, so that perigoso arrives as "$1".
    const auto r = ExecutaProcesso(u"/bin/sh"_s,
                                   {u"-c"_s, u"printf '%s|%s|%s' \"$1\" \"$VARIAVEL_TESTE\" \"$PWD\""_s,
                                    u"sh"_s, perigoso},
                                   opcoes);
    ASSERT_TRUE(r.iniciou) << r.erro.toStdString();
    EXPECT_EQ(r.codigoSaida, 0);
    EXPECT_EQ(QString::fromUtf8(r.saida),
              perigoso + u"|valor secreto|"_s + QDir(PastaBaseTeste()).canonicalPath());
}

TEST(Processo, LeAsDuasSaidasGrandesSemTravar)
{
    // 1 MiB on each stream: more than a pipe holds, so reading one only would block.
    const auto r = ExecutaProcesso(
        u"/bin/sh"_s,
        {u"-c"_s, u"head -c 1048576 /dev/zero; head -c 1048576 /dev/zero >&2; exit 3"_s},
        {.pastaTrabalho = {}, .ambiente = {}, .tempoLimiteMs = 20000});
    ASSERT_TRUE(r.iniciou);
    EXPECT_FALSE(r.esgotouTempo);
    EXPECT_EQ(r.codigoSaida, 3);
    EXPECT_EQ(r.saida.size(), 1048576);
    EXPECT_EQ(r.erros.size(), 1048576);
}

TEST(Processo, TempoLimiteFinalizaOPrograma)
{
    const auto r = ExecutaProcesso(u"/bin/sleep"_s, {u"30"_s},
                                   {.pastaTrabalho = {}, .ambiente = {}, .tempoLimiteMs = 200});
    // A program stopped by the limit still counts as started; the timeout shows in esgotouTempo,
    // in the code -1 and in a text in erro.
    EXPECT_TRUE(r.iniciou);
    EXPECT_TRUE(r.esgotouTempo);
    EXPECT_EQ(r.codigoSaida, -1);
    EXPECT_FALSE(r.erro.isEmpty());
}

namespace {
// The process runs (a zombie, or no entry in /proc, is ended).
bool VivoProcesso(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray linha = stat.readAll();
    // The state letter follows the program name, which stands in parentheses and may itself
    // contain ")". In "42 (a) b) S 1" the last ")" is at 8, so the state is at 10.
    const qsizetype fim = linha.lastIndexOf(')');
    // An empty read, possible when the process ends after the open, gives fim = -1 and counts as
    // ended. The size test keeps at() inside the line.
    return fim > 0 && linha.size() > fim + 2 && linha.at(fim + 2) != 'Z';
}

// The children a script wrote to filhos.txt, each still running after at most 30 s.
QList<qint64> FilhosVivosProcesso()
{
    QFile f(PastaBaseTeste() + u"/filhos.txt"_s);
    // Without the file nothing was checked, so -1 makes the comparison with an empty list fail.
    if (!f.open(QIODevice::ReadOnly))
        return {-1};
    QList<qint64> vivos;
    // The newline that ends the file leaves an empty last piece; it converts to 0 and "pid > 0"
    // drops it.
    const QList<QByteArray> linhas = f.readAll().split('\n');
    for (const QByteArray &l : linhas)
        if (const qint64 pid = l.trimmed().toLongLong(); pid > 0)
            vivos.append(pid);
    // 300 rounds of 100 ms make the 30 s; the loop stops as soon as no pid is left, since a killed
    // process may take a moment to go.
    for (int i = 0; i < 300 && !vivos.isEmpty(); ++i) {
        QList<qint64> ainda;
        for (const qint64 pid : std::as_const(vivos))
            if (VivoProcesso(pid))
                ainda.append(pid);
        vivos = ainda;
        if (!vivos.isEmpty())
            QThread::msleep(100);
    }
    return vivos;
}
} // namespace

// Before, only the program itself was killed: what it started kept running.
TEST(Processo, NadaDoQueOProgramaIniciouFicaRodando)
{
    // In the first script "wait" holds the shell until the 300 ms limit, and the ":" after "sleep
    // 31" keeps a subshell as parent of that sleep. In the second the shell exits at once while
    // its sleep still holds the inherited output, which must not count as a timeout.
    const struct
    {
        const char *nome;
        QString script;
        int limiteMs;
    } casos[] = {
        {"travado", u"sleep 30 & echo $! > filhos.txt; (sleep 31; :) & echo $! >> filhos.txt; wait"_s, 300},
        {"saiu_deixando_filhos", u"sleep 30 & echo $! > filhos.txt; exit 0"_s, 20000},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // Pids left by the previous case would otherwise be taken for this one's.
        QFile::remove(PastaBaseTeste() + u"/filhos.txt"_s);
        const auto r = ExecutaProcesso(u"/bin/sh"_s, {u"-c"_s, c.script},
                                       {.pastaTrabalho = PastaBaseTeste(), .ambiente = {}, .tempoLimiteMs = c.limiteMs});
        EXPECT_TRUE(r.iniciou);
        EXPECT_EQ(r.esgotouTempo, c.limiteMs < 1000);
        EXPECT_EQ(FilhosVivosProcesso(), QList<qint64>());
    }
}

TEST(Processo, ProgramaInexistenteNaoInicia)
{
    const auto r = ExecutaProcesso(PastaBaseTeste() + u"/nao-existe"_s, {});
    EXPECT_FALSE(r.iniciou);
    EXPECT_TRUE(r.erro.startsWith(u"Não foi possível iniciar"_s)) << r.erro.toStdString();
}

TEST(Processo, IniciaSeparadoSoPorCaminhoAbsoluto)
{
    EXPECT_FALSE(IniciaProcessoSeparado(u"sleep"_s, {u"0"_s}));
    EXPECT_TRUE(IniciaProcessoSeparado(u"/bin/true"_s));
}

TEST(Processo, FinalizaPorNomeSemDiferenciarMaiusculas)
{
    // A copy under a name of its own lets the test kill by name without touching other sleep
    // processes on the machine.
    const QString copia = PastaBaseTeste() + u"/QuenvixTeste"_s;
    ASSERT_TRUE(QFile::copy(u"/bin/sleep"_s, copia));
    QProcess a, b;
    a.start(copia, {u"30"_s});
    b.start(copia, {u"30"_s});
    ASSERT_TRUE(a.waitForStarted());
    ASSERT_TRUE(b.waitForStarted());

    EXPECT_EQ(ProcessosPorNome(u"quenvixteste"_s).size(), 2);
    EXPECT_EQ(ProcessosPorNome(copia.toUpper()).size(), 2);   // the full path too
    EXPECT_TRUE(FinalizaProcesso(u"QUENVIXTESTE"_s));
    EXPECT_TRUE(EsperaProcesso(a, 30000));
    EXPECT_TRUE(EsperaProcesso(b, 30000));
    EXPECT_TRUE(ProcessosPorNome(u"quenvixteste"_s).isEmpty());
    // With both copies gone there is nothing to kill, and that is reported as false.
    EXPECT_FALSE(FinalizaProcesso(u"quenvixteste"_s));
}
