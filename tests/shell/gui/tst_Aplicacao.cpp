#include "TestSupport.h"
#include "EsperaProcesso.h"
#include "util/PastaBase.h"
#include "util/uLogErro.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// The program's application object, in a process of its own (tests/shell/programas).
TEST(Aplicacao, ExcecaoNoLacoEhRegistradaMostradaEOLacoSegue)
{
    QProcess programa;
    programa.start(QCoreApplication::applicationDirPath() + u"/aplicacao_teste"_s, {});
    ASSERT_TRUE(EsperaProcesso(programa, 60000));
    const QString saida = QString::fromUtf8(programa.readAllStandardOutput());
    EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(programa.exitCode(), 0) << programa.readAllStandardError().toStdString();

    // Each failure was shown through the responder, and the loop went on to the end.
    const QStringList linhas = saida.split(u'\n');
    EXPECT_EQ(linhas.filter(u"alerta: "_s),
              (QStringList{u"alerta: falha na fila"_s, u"alerta: falha no sinal"_s, u"alerta: falha no botão"_s}))
        << saida.toStdString();
    EXPECT_TRUE(linhas.contains(u"fim"_s)) << saida.toStdString();
    // The library extraction ran first, in the base folder.
    EXPECT_TRUE(linhas.contains(u"extracao: "_s + PastaBase() + u": 0 de 0 já estavam lá\r"_s)) << saida.toStdString();

    const QString log = QString::fromUtf8(LeArquivo(CaminhoLogErro()));
    for (const QString &erro : {u"falha na fila"_s, u"falha no sinal"_s, u"falha no botão"_s})
        EXPECT_TRUE(log.contains(u"Erro        : "_s + erro)) << log.toStdString();
    EXPECT_EQ(log.count(u"Função      : TAplicacao.notify"_s), 3) << log.toStdString();
}
} // namespace
