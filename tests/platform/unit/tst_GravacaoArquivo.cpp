#include "LimiteTamanhoArquivo.h"
#include "TestSupport.h"
#include "util/GravacaoArquivo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray Texto(qsizetype tamanho, char c)
{
    return QByteArray(tamanho, c);
}

// The names in the folder, the hidden ones included.
QStringList Nomes(const QString &pasta)
{
    return QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

void Planta(const QString &caminho, const QByteArray &bytes)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

// A write the system cuts (a quota, a full disk) leaves the old file byte for byte, no
// temporary file, and says which file and why; below the limit the new text lands whole.
TEST(GravacaoArquivo, EscritaCortadaGuardaOArquivoAntigo)
{
    struct Caso {
        const char *nome;
        qsizetype tamanhoNovo;
        bool grava;
    };
    const Caso casos[] = {
        {"abaixo do limite", 4000, true},
        {"acima do limite, menor que o buffer", 6000, false},
        {"acima do limite, muitos blocos", 200000, false},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        QTemporaryDir pasta;
        const QString alvo = pasta.filePath(u"chave-mdfe.xml"_s);
        const QByteArray antigo = Texto(5000, 'a');
        Planta(alvo, antigo);
        const QByteArray novo = Texto(caso.tamanhoNovo, 'n');
        QString erro;
        bool gravou = false;
        {
            LimiteTamanhoArquivo limite(5000);
            gravou = GravaArquivo(alvo, novo, erro);
        }
        EXPECT_EQ(gravou, caso.grava) << erro.toStdString();
        EXPECT_EQ(LeArquivo(alvo), caso.grava ? novo : antigo);
        EXPECT_EQ(Nomes(pasta.path()), QStringList{u"chave-mdfe.xml"_s});
        if (!caso.grava) {
            EXPECT_TRUE(erro.contains(u"chave-mdfe.xml"_s)) << erro.toStdString();
            EXPECT_TRUE(erro.contains(u"passa do tamanho que o sistema permite"_s)) << erro.toStdString();
        }
    }
}

// Equal bytes leave the file as it was: its time and its inode.
TEST(GravacaoArquivo, MesmoConteudoNaoReescreve)
{
    QTemporaryDir pasta;
    const QString alvo = pasta.filePath(u"a.xml"_s);
    Planta(alvo, "<a/>");
    const QDateTime antigo = QDateTime::currentDateTime().addDays(-3);
    {
        QFile f(alvo);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(antigo, QFileDevice::FileModificationTime));
    }
    struct stat antes {};
    ASSERT_EQ(::stat(QFile::encodeName(alvo).constData(), &antes), 0);
    EXPECT_EQ(GravaArquivo(alvo, "<a/>"), ResultadoGravacao::Inalterado);
    struct stat depois {};
    ASSERT_EQ(::stat(QFile::encodeName(alvo).constData(), &depois), 0);
    EXPECT_EQ(antes.st_ino, depois.st_ino);
    EXPECT_EQ(QFileInfo(alvo).lastModified(), antigo);
    EXPECT_EQ(GravaArquivo(alvo, "<b/>"), ResultadoGravacao::Gravado);
    EXPECT_EQ(LeArquivo(alvo), QByteArray("<b/>"));
}

// A kept file keeps its mode; a new one takes the mode asked for.
TEST(GravacaoArquivo, PermissoesDoArquivo)
{
    QTemporaryDir pasta;
    const QString existente = pasta.filePath(u"senhas"_s);
    Planta(existente, "x");
    ASSERT_EQ(::chmod(QFile::encodeName(existente).constData(), 0600), 0);
    GravaArquivo(existente, "y");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(existente).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const QString novo = pasta.filePath(u"novo"_s);
    OpcoesGravacao privado;
    privado.permissoes = 0600;
    GravaArquivo(novo, "z", privado);
    ASSERT_EQ(::stat(QFile::encodeName(novo).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A link is written through, or replaced when asked: then its target is left alone, and a
// write that fails leaves the link in place.
TEST(GravacaoArquivo, LinkSeguidoOuSubstituido)
{
    QTemporaryDir pasta;
    const QString destino = pasta.filePath(u"destino.xml"_s);
    const QString link = pasta.filePath(u"link.xml"_s);
    const auto prepara = [&] {
        QFile::remove(link);
        Planta(destino, "<destino/>");
        ASSERT_TRUE(QFile::link(destino, link));
    };
    ASSERT_NO_FATAL_FAILURE(prepara());
    EXPECT_EQ(GravaArquivo(link, "<novo/>"), ResultadoGravacao::Gravado);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(LeArquivo(destino), QByteArray("<novo/>"));

    OpcoesGravacao substitui;
    substitui.substituiNaoComum = true;
    for (const QByteArray &novo : {QByteArray("<destino/>"), QByteArray("<novo/>")}) {
        SCOPED_TRACE(novo.constData());
        ASSERT_NO_FATAL_FAILURE(prepara());
        EXPECT_EQ(GravaArquivo(link, novo, substitui), ResultadoGravacao::Gravado);
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        EXPECT_EQ(LeArquivo(link), novo);
        EXPECT_EQ(LeArquivo(destino), QByteArray("<destino/>"));
    }

    ASSERT_NO_FATAL_FAILURE(prepara());
    {
        LimiteTamanhoArquivo limite(1024);
        EXPECT_THROW(GravaArquivo(link, Texto(5000, 'n'), substitui), EArquivoNaoGravado);
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(LeArquivo(destino), QByteArray("<destino/>"));
    EXPECT_EQ(Nomes(pasta.path()), (QStringList{u"destino.xml"_s, u"link.xml"_s}));
}

// What is not a plain file is refused without waiting on it, or replaced when asked (a folder
// never is); a missing folder is named.
TEST(GravacaoArquivo, AlvoQueNaoEArquivoComum)
{
    QTemporaryDir pasta;
    const QString fifo = pasta.filePath(u"fila.xml"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString erro;
    EXPECT_FALSE(GravaArquivo(fifo, "<a/>", erro));
    EXPECT_TRUE(erro.contains(u"não é um arquivo comum"_s)) << erro.toStdString();
    EXPECT_FALSE(GravaArquivo(pasta.filePath(u"nada/a.xml"_s), "<a/>", erro));
    EXPECT_TRUE(erro.contains(u"a pasta não existe"_s)) << erro.toStdString();
    EXPECT_EQ(Nomes(pasta.path()), QStringList{u"fila.xml"_s});

    OpcoesGravacao substitui;
    substitui.substituiNaoComum = true;
    EXPECT_TRUE(GravaArquivo(fifo, "<a/>", erro, substitui)) << erro.toStdString();
    EXPECT_TRUE(QFileInfo(fifo).isFile());
    EXPECT_EQ(LeArquivo(fifo), QByteArray("<a/>"));
    ASSERT_TRUE(QDir(pasta.path()).mkdir(u"sub.xml"_s));
    EXPECT_FALSE(GravaArquivo(pasta.filePath(u"sub.xml"_s), "<a/>", erro, substitui));
    EXPECT_TRUE(erro.contains(u"não é um arquivo comum"_s)) << erro.toStdString();
}

// A process killed in the middle of a write leaves the old file whole; its temporary file is
// not a document, and the next write of the same file goes through.
TEST(GravacaoArquivo, ProcessoMortoNoMeioDaGravacao)
{
    QTemporaryDir pasta;
    const QString alvo = pasta.filePath(u"evento-procEventoMDFe.xml"_s);
    const QByteArray antigo = Texto(3000, 'a');
    Planta(alvo, antigo);
    for (const bool peloSinal : {true, false}) {
        SCOPED_TRACE(peloSinal ? "morto pelo limite de tamanho" : "morto antes de pôr no lugar");
        const pid_t filho = ::fork();
        ASSERT_GE(filho, 0);
        if (filho == 0) {
            if (peloSinal) {
                // SIGXFSZ left at its default: the kernel kills the writer mid-write.
                rlimit r {};
                getrlimit(RLIMIT_FSIZE, &r);
                r.rlim_cur = 4096;
                setrlimit(RLIMIT_FSIZE, &r);
                GravaArquivo(alvo, Texto(100000, 'n'));
            } else {
                GravaArquivoPor(alvo, [](const QString &temporario, QString &) {
                    QFile f(temporario);
                    f.open(QIODevice::WriteOnly);
                    f.write(Texto(100000, 'n'));
                    f.flush();
                    ::_exit(0);
                    return true;
                });
            }
            ::_exit(3);
        }
        int estado = 0;
        ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
        if (peloSinal)
            EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGXFSZ);
        else
            EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
        EXPECT_EQ(LeArquivo(alvo), antigo);
        for (const QString &nome : Nomes(pasta.path()))
            EXPECT_TRUE(nome == u"evento-procEventoMDFe.xml"_s || EhArquivoTemporarioGravacao(nome))
                << nome.toStdString();
    }
    EXPECT_FALSE(EhArquivoTemporarioGravacao(u"evento-procEventoMDFe.xml"_s));
    EXPECT_EQ(GravaArquivo(alvo, "<novo/>"), ResultadoGravacao::Gravado);
    EXPECT_EQ(LeArquivo(alvo), QByteArray("<novo/>"));
}

// A filled file is checked against the size its producer announced.
TEST(GravacaoArquivo, ArquivoPreenchidoPorOutroConfereOTamanho)
{
    QTemporaryDir pasta;
    const QString alvo = pasta.filePath(u"copia.backup"_s);
    Planta(alvo, "antigo");
    const auto preenche = [](const QByteArray &bytes) {
        return [bytes](const QString &temporario, QString &) {
            QFile f(temporario);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
    };
    EXPECT_THROW(GravaArquivoPor(alvo, preenche("curto"), 100), EArquivoNaoGravado);
    EXPECT_EQ(LeArquivo(alvo), QByteArray("antigo"));
    // A short file equal to the kept one is still short.
    EXPECT_THROW(GravaArquivoPor(alvo, preenche("antigo"), 100), EArquivoNaoGravado);
    EXPECT_THROW(GravaArquivoPor(alvo, [](const QString &, QString &m) {
                     m = u"o programa de cópia terminou com erro"_s;
                     return false;
                 }),
                 EArquivoNaoGravado);
    EXPECT_EQ(Nomes(pasta.path()), QStringList{u"copia.backup"_s});
    EXPECT_EQ(GravaArquivoPor(alvo, preenche("novo texto"), 10), ResultadoGravacao::Gravado);
    EXPECT_EQ(LeArquivo(alvo), QByteArray("novo texto"));
}
