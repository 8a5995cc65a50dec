#include "LimiteTamanhoArquivo.h"
#include "ProcessoFilho.h"
#include "TestSupport.h"
#include "EscritaCortada.h"
#include "SobraGravacao.h"
#include "util/GravacaoArquivoApoio.h"
#include "util/GravacaoArquivo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <cerrno>
#include <grp.h>
#include <cstring>
#include <functional>
#include <memory>
#include <sched.h>
#include <sys/mount.h>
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

// The user's own link is followed, or replaced when asked: then its target is left alone, and a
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
    EXPECT_FALSE(EhArquivoTemporarioGravacao(u".evento-procEventoMDFe.xml.antigo.parcial"_s));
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

namespace {

void EnvelheceArquivo(const QString &caminho, qint64 idadeSeg)
{
    const timespec quando[2] = {{::time(nullptr) - idadeSeg, 0}, {::time(nullptr) - idadeSeg, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(caminho).constData(), quando, 0), 0);
}

constexpr qint64 DuasHoras = 2 * 3600;

} // namespace

// A write removes only the temporary files of its own target left by a process that no longer
// runs, once an hour old: its name is matched whole (not the leftovers of a name it begins, nor of
// one that begins with it), a target whose name reads as a wildcard takes nothing of the others,
// the clerk's own files stay whatever their names, and neither a young leftover (another
// machine may be writing it) nor an old one whose process still runs (a long write) goes.
TEST(GravacaoArquivo, LimpezaRemoveSoOQueARotinaDeixou)
{
    QTemporaryDir pasta;
    std::vector<std::unique_ptr<Sobra>> sobras;
    QStringList ficam;
    for (const QString &outro : {u"a"_s, u"ab"_s, u"abc"_s, u"xy"_s, u"z.xml"_s}) {
        sobras.push_back(DeixaSobra(pasta.path(), outro, false, DuasHoras));
        ASSERT_TRUE(sobras.back());
        ficam << sobras.back()->nome;
    }
    for (const QString &doEscrivao : {u".doc.xml.antigo.parcial"_s, u".z.xml.antigo.parcial"_s, u".a.b.parcial"_s}) {
        Planta(pasta.filePath(doEscrivao), "do escrivão");
        ASSERT_NO_FATAL_FAILURE(EnvelheceArquivo(pasta.filePath(doEscrivao), DuasHoras));
        ficam << doEscrivao;
    }
    for (const QString &curinga : {u"*"_s, u"??"_s, u"[a-z]"_s, u"*.xml"_s}) {
        SCOPED_TRACE(curinga.toStdString());
        ASSERT_EQ(GravaArquivo(pasta.filePath(curinga), "x"), ResultadoGravacao::Gravado);
        ficam << curinga;
        for (const QString &nome : ficam)
            EXPECT_TRUE(QFileInfo::exists(pasta.filePath(nome))) << nome.toStdString();
    }
    const QString deAb = sobras.at(1)->nome;
    ASSERT_EQ(GravaArquivo(pasta.filePath(u"ab"_s), "x"), ResultadoGravacao::Gravado);
    EXPECT_FALSE(QFileInfo::exists(pasta.filePath(deAb))) << "the target's own leftover goes";
    ficam.removeOne(deAb);
    ficam << u"ab"_s;
    for (const QString &nome : ficam)
        EXPECT_TRUE(QFileInfo::exists(pasta.filePath(nome))) << nome.toStdString();

    // A link and a FIFO under the names of old leftovers of dead processes: not files the routine
    // made (made first: every write after them cleans up).
    const timespec velho[2] = {{::time(nullptr) - DuasHoras, 0}, {::time(nullptr) - DuasHoras, 0}};
    const auto comoLink = DeixaSobra(pasta.path(), u"doc.xml"_s, false, 0);
    ASSERT_TRUE(comoLink);
    const QByteArray link = QFile::encodeName(pasta.filePath(comoLink->nome));
    ASSERT_EQ(::unlink(link.constData()), 0);
    ASSERT_EQ(::symlink("*", link.constData()), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, link.constData(), velho, AT_SYMLINK_NOFOLLOW), 0);
    const auto comoFila = DeixaSobra(pasta.path(), u"doc.xml"_s, false, 0);
    ASSERT_TRUE(comoFila);
    const QByteArray fila = QFile::encodeName(pasta.filePath(comoFila->nome));
    ASSERT_EQ(::unlink(fila.constData()), 0);
    ASSERT_EQ(::mkfifo(fila.constData(), 0600), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, fila.constData(), velho, 0), 0);
    const auto antiga = DeixaSobra(pasta.path(), u"doc.xml"_s, false, DuasHoras);
    const auto jovem = DeixaSobra(pasta.path(), u"doc.xml"_s, false, 50 * 60);
    const auto emCurso = DeixaSobra(pasta.path(), u"doc.xml"_s, true, DuasHoras);
    ASSERT_TRUE(antiga && jovem && emCurso);
    ASSERT_TRUE(EhArquivoTemporarioGravacao(antiga->nome)) << antiga->nome.toStdString();
    EXPECT_TRUE(antiga->nome.contains(QString::number(antiga->pid))) << antiga->nome.toStdString();
    ASSERT_EQ(GravaArquivo(pasta.filePath(u"doc.xml"_s), "<doc/>"), ResultadoGravacao::Gravado);
    EXPECT_FALSE(QFileInfo::exists(pasta.filePath(antiga->nome))) << "a dead process's old leftover goes";
    EXPECT_TRUE(QFileInfo::exists(pasta.filePath(jovem->nome))) << "a young leftover stays";
    EXPECT_TRUE(QFileInfo::exists(pasta.filePath(emCurso->nome))) << "a running process's file stays";
    struct stat st {};
    EXPECT_TRUE(::lstat(link.constData(), &st) == 0 && S_ISLNK(st.st_mode)) << "a link is not a leftover";
    EXPECT_TRUE(::lstat(fila.constData(), &st) == 0 && S_ISFIFO(st.st_mode)) << "a FIFO is not a leftover";
    for (const QString &nome : ficam)
        EXPECT_TRUE(QFileInfo::exists(pasta.filePath(nome))) << nome.toStdString();
}

// Listings of kept files never show a leftover of a killed process; the clerk's hidden file
// is not one of the program's.
TEST(GravacaoArquivo, ListagemNaoMostraSobras)
{
    QTemporaryDir pasta;
    Planta(pasta.filePath(u"A1.pfx"_s), "pfx");
    const auto sobra = DeixaSobra(pasta.path(), u"B2.pfx"_s, false, 0);
    ASSERT_TRUE(sobra);
    EXPECT_EQ(ArquivosDaPasta(pasta.path()), QStringList{u"A1.pfx"_s});
    EXPECT_EQ(ArquivosDaPasta(pasta.path(), {u"*.pfx"_s, u"*.parcial"_s}), QStringList{u"A1.pfx"_s});
}

namespace {
// A name of `bytes` bytes of two-byte characters, ending with `ultimo` when odd: a temporary name
// cut in the middle of a character would show.
QString NomeDeTamanho(int bytes, char ultimo = 'a')
{
    QByteArray nome;
    while (nome.size() + 2 <= bytes)
        nome += "\xc3\xa7";
    if (nome.size() < bytes)
        nome += ultimo;
    return QFile::decodeName(nome);
}
} // namespace

// Any name the system takes is written, plainly and filled: the temporary name of a long one
// stays within the system's limit in whole characters, and its leftover is told apart from the
// one of another long name that begins alike. A name past the limit is refused in its words.
TEST(GravacaoArquivo, NomeLongoGravado)
{
    // Lists the temporary files while the one of the write exists; a name cut in the middle of a
    // character is not found again by the name a listing reads.
    const auto preenche = [](const QString &pasta, QStringList &temporarios) {
        return [&pasta, &temporarios](const QString &temporario, QString &) {
            temporarios = TemporariosGravacao(pasta);
            temporarios.removeIf([&](const QString &t) { return !QFileInfo::exists(QDir(pasta).filePath(t)); });
            QFile f(temporario);
            return f.open(QIODevice::WriteOnly) && f.write("<b/>") == 4;
        };
    };
    for (const int tamanho : {200, 201, 216, 240, 255}) {
        SCOPED_TRACE(tamanho);
        QTemporaryDir pasta;
        const QString nome = NomeDeTamanho(tamanho);
        ASSERT_EQ(QFile::encodeName(nome).size(), tamanho);
        const QString alvo = pasta.filePath(nome);
        EXPECT_EQ(GravaArquivo(alvo, "<a/>"), ResultadoGravacao::Gravado);
        EXPECT_EQ(LeArquivo(alvo), QByteArray("<a/>"));
        QStringList temporarios;
        EXPECT_EQ(GravaArquivoPor(alvo, preenche(pasta.path(), temporarios), 4), ResultadoGravacao::Gravado);
        EXPECT_EQ(LeArquivo(alvo), QByteArray("<b/>"));
        ASSERT_EQ(temporarios.size(), 1);
        EXPECT_LE(QFile::encodeName(temporarios.first()).size(), 255);
        EXPECT_EQ(Nomes(pasta.path()), QStringList{nome});
    }

    QTemporaryDir pasta;
    const QString nome = NomeDeTamanho(255, 'a');
    const QString parecido = NomeDeTamanho(255, 'b');
    const auto sobra = DeixaSobra(pasta.path(), nome, false, DuasHoras);
    const auto sobraDoParecido = DeixaSobra(pasta.path(), parecido, false, DuasHoras);
    ASSERT_TRUE(sobra && sobraDoParecido);
    EXPECT_TRUE(EhArquivoTemporarioGravacao(sobra->nome));
    EXPECT_EQ(ArquivosDaPasta(pasta.path()), QStringList());
    EXPECT_EQ(GravaArquivo(pasta.filePath(nome), "<a/>"), ResultadoGravacao::Gravado);
    QStringList ficam{nome, sobraDoParecido->nome};
    ficam.sort();
    EXPECT_EQ(Nomes(pasta.path()), ficam);

    const QString longoDemais = pasta.filePath(NomeDeTamanho(256));
    EXPECT_EQ(mensagemDe<EArquivoNaoGravado>([&] { GravaArquivo(longoDemais, "<a/>"); }),
              MensagemArquivoNaoGravado(longoDemais, u"o nome do arquivo é longo demais"_s));
}

namespace {
// A chain of `links` links of the user's own, each naming the next, the last naming `fim`.
void CadeiaDeLinks(const QString &pasta, const QString &prefixo, int links, const QString &fim)
{
    for (int i = 0; i < links; ++i)
        ASSERT_TRUE(QFile::link(i + 1 < links ? prefixo + QString::number(i + 1) : fim,
                                QDir(pasta).filePath(prefixo + QString::number(i))));
}

const QString kLinksDemais = u"há links simbólicos demais no caminho"_s;
} // namespace

// Links are followed 40 at most in all, as the system does: a chain of 40 of the user's own links
// (at the file's name or a folder of the way) reaches the file; one more is refused, and so is a
// loop, in a child bounded by time so that a loop followed without end fails the test.
TEST(GravacaoArquivo, LinksSeguidosAteOLimite)
{
    for (const bool naPasta : {false, true}) {
        for (const int links : {40, 41}) {
            SCOPED_TRACE(std::to_string(links) + (naPasta ? " links de pasta" : " links do arquivo"));
            QTemporaryDir raiz;
            QString alvo, arquivo;
            if (naPasta) {
                ASSERT_TRUE(QDir(raiz.path()).mkdir(u"pasta"_s));
                arquivo = raiz.filePath(u"pasta/doc.xml"_s);
                ASSERT_NO_FATAL_FAILURE(CadeiaDeLinks(raiz.path(), u"p"_s, links, u"pasta"_s));
                alvo = raiz.filePath(u"p0/doc.xml"_s);
            } else {
                arquivo = raiz.filePath(u"doc.xml"_s);
                ASSERT_NO_FATAL_FAILURE(CadeiaDeLinks(raiz.path(), u"l"_s, links, u"doc.xml"_s));
                alvo = raiz.filePath(u"l0"_s);
            }
            Planta(arquivo, "<antigo/>");
            QString erro;
            const bool gravou = GravaArquivo(alvo, "<novo/>", erro);
            EXPECT_EQ(gravou, links <= 40) << erro.toStdString();
            EXPECT_EQ(LeArquivo(arquivo), QByteArray(gravou ? "<novo/>" : "<antigo/>"));
            if (!gravou) {
                EXPECT_EQ(erro, MensagemArquivoNaoGravado(alvo, kLinksDemais));
            }
        }
    }

    QTemporaryDir raiz;
    const QString alvo = raiz.filePath(u"a.xml"_s);
    ASSERT_TRUE(QFile::link(u"b.xml"_s, alvo));
    ASSERT_TRUE(QFile::link(u"a.xml"_s, raiz.filePath(u"b.xml"_s)));
    const SaidaDoFilho filho = NoProcessoFilho([&] {
        ::alarm(60);
        QString erro;
        GravaArquivo(alvo, "<novo/>", erro);
        return erro;
    });
    EXPECT_TRUE(filho.TerminouBem()) << "the loop was followed for a minute";
    EXPECT_EQ(filho.texto, MensagemArquivoNaoGravado(alvo, kLinksDemais));
}

// While it is filled, the temporary file is the user's and 0600, whatever the mode of the file it
// replaces or the one asked for the new file: no one else reads a secret half written.
TEST(GravacaoArquivo, TemporarioSoDoDonoEnquantoPreenchido)
{
    for (const bool existe : {true, false}) {
        SCOPED_TRACE(existe ? "arquivo 0666 do usuário" : "arquivo novo pedido 0666");
        QTemporaryDir pasta;
        const QString alvo = pasta.filePath(u"copia.sql"_s);
        if (existe) {
            Planta(alvo, "antigo");
            ASSERT_EQ(::chmod(QFile::encodeName(alvo).constData(), 0666), 0);
        }
        OpcoesGravacao opcoes;
        opcoes.permissoes = 0666;
        struct stat enquanto {};
        EXPECT_EQ(GravaArquivoPor(alvo, [&](const QString &temporario, QString &) {
                      QFile f(temporario);
                      return ::stat(QFile::encodeName(temporario).constData(), &enquanto) == 0
                             && f.open(QIODevice::WriteOnly) && f.write("novo") == 4;
                  }, 4, opcoes),
                  ResultadoGravacao::Gravado);
        EXPECT_EQ(enquanto.st_mode & 07777, 0600u);
        EXPECT_EQ(enquanto.st_uid, ::geteuid());
        struct stat depois {};
        ASSERT_EQ(::stat(QFile::encodeName(alvo).constData(), &depois), 0);
        EXPECT_EQ(depois.st_mode & 07777, 0666u);
    }
}

namespace {
int SincronizaComErro(int)
{
    errno = EIO;
    return -1;
}
} // namespace

// The temporary file reaches the disk before it takes the name: a sync the disk refuses fails
// the write and leaves the old file byte for byte.
TEST(GravacaoArquivo, SincronizacaoRecusadaGuardaOArquivoAntigo)
{
    QTemporaryDir pasta;
    const QString alvo = pasta.filePath(u"evento.xml"_s);
    Planta(alvo, "<antigo/>");
    QTemporaryDir outra;
    const QString origem = outra.filePath(u"origem.xml"_s);
    Planta(origem, "<novo/>");
    const FuncaoSincronizacao anterior = DefineSincronizacaoGravacao(SincronizaComErro);
    const auto restaura = qScopeGuard([&] { DefineSincronizacaoGravacao(anterior); });
    const std::function<void()> escritas[] = {
        [&] { GravaArquivo(alvo, "<novo/>"); },
        [&] {
            GravaArquivoPor(alvo, [&](const QString &temporario, QString &motivo) {
                return CopiaArquivoPara(origem, temporario, motivo);
            });
        },
    };
    for (const auto &escrita : escritas) {
        const QString mensagem = mensagemDe<EArquivoNaoGravado>(escrita);
        EXPECT_EQ(mensagem, MensagemArquivoNaoGravado(alvo, u"erro de entrada e saída no disco"_s));
        EXPECT_EQ(LeArquivo(alvo), QByteArray("<antigo/>"));
        EXPECT_EQ(Nomes(pasta.path()), QStringList{u"evento.xml"_s});
    }
}

namespace {
// Puts a tmpfs of `kb` KB at `pasta`, seen by this process only (its own mount namespace; as a
// user without the right to mount, inside a user namespace of its own). Empty when done, else why not.
QString MontaTmpfsPrivado(const QString &pasta, int kb)
{
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return u"unshare: %1"_s.arg(QString::fromLocal8Bit(std::strerror(errno)));
        const auto escreve = [](const char *arquivo, const QByteArray &texto) {
            QFile f(QString::fromLatin1(arquivo));
            return f.open(QIODevice::WriteOnly) && f.write(texto) == texto.size();
        };
        escreve("/proc/self/setgroups", "deny");
        if (!escreve("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1")
            || !escreve("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
            return u"o mapa de usuários do namespace não pôde ser gravado"_s;
    }
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return u"mount --make-rprivate: %1"_s.arg(QString::fromLocal8Bit(std::strerror(errno)));
    const QByteArray opcoes = "size=" + QByteArray::number(kb) + "k";
    if (::mount("tmpfs", QFile::encodeName(pasta).constData(), "tmpfs", 0, opcoes.constData()) != 0)
        return u"mount tmpfs: %1"_s.arg(QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}
} // namespace

// On a real full disk (a small tmpfs) the write fails with the disk's own reason, the old
// file whole, no temporary file left: for the bytes written here and for a filled file.
TEST(GravacaoArquivo, DiscoCheioDizQueNaoHaEspaco)
{
    QTemporaryDir pasta;
    const QString alvo = pasta.filePath(u"procMDFe.xml"_s);
    const SaidaDoFilho filho = NoProcessoFilho([&] {
        const QString falha = MontaTmpfsPrivado(pasta.path(), 64);
        if (!falha.isEmpty())
            return u"sem tmpfs: "_s + falha;
        QFile antigo(alvo);
        antigo.open(QIODevice::WriteOnly);
        antigo.write("<antigo/>");
        antigo.close();
        QStringList linhas;
        QString erro;
        linhas << (GravaArquivo(alvo, Texto(200000, 'n'), erro) ? u"gravou"_s : erro);
        try {
            GravaArquivoPor(alvo, [](const QString &temporario, QString &motivo) {
                SaidaArquivoDireta saida(temporario);
                for (int i = 0; i < 50 && saida.Motivo().isEmpty(); ++i)
                    saida.write(Texto(4096, 'p'));
                saida.close();
                motivo = saida.Motivo();
                return motivo.isEmpty();
            });
            linhas << u"gravou"_s;
        } catch (const EArquivoNaoGravado &e) {
            linhas << e.Message();
        }
        linhas << QString::fromLatin1(LeArquivo(alvo)) << Nomes(pasta.path()).join(u',');
        return linhas.join(u'\n');
    });
    ASSERT_TRUE(filho.TerminouBem());
    const QStringList linhas = filho.texto.split(u'\n');
    ASSERT_EQ(linhas.size(), 4) << filho.texto.toStdString();
    const QString esperada = MensagemArquivoNaoGravado(alvo, u"não há espaço livre no disco"_s);
    EXPECT_EQ(linhas.at(0), esperada);
    EXPECT_EQ(CausaDaFalhaDeGravacao(linhas.at(0)), CausaFalhaDeGravacao::Espaco);
    EXPECT_EQ(linhas.at(1), esperada);
    EXPECT_EQ(linhas.at(2), u"<antigo/>"_s);
    EXPECT_EQ(linhas.at(3), u"procMDFe.xml"_s);
    // The tmpfs went with the child's namespace: the folder here never held its files.
    EXPECT_EQ(Nomes(pasta.path()), QStringList());
}

// What the clerk is told to mend follows the failure's cause: a folder that refuses the user (a
// real write by another user into root's folder) the owner and permissions, a full disk or quota
// the space, a path that is no folder the folder as a whole.
TEST(GravacaoArquivo, ConselhoSegueACausaDaFalha)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user here: run the tests as root, as CI does";
    QTemporaryDir pasta;
    ASSERT_EQ(::chmod(QFile::encodeName(pasta.path()).constData(), 0755), 0);
    const QString alvo = pasta.filePath(u"procMDFe.xml"_s);
    const SaidaDoFilho filho = NoProcessoFilho([&] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            return u"sem trocar de usuário"_s;
        QString erro;
        return GravaArquivo(alvo, "<novo/>", erro) ? u"gravou"_s : erro;
    });
    ASSERT_TRUE(filho.TerminouBem());
    ASSERT_EQ(filho.texto, MensagemArquivoNaoGravado(alvo, u"permissão negada"_s));
    QFile arquivo(pasta.filePath(u"arquivo"_s));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();
    QString semPasta;
    ASSERT_FALSE(GravaArquivo(pasta.filePath(u"arquivo/procMDFe.xml"_s), "<novo/>", semPasta));

    const QString permissoes = u"Corrija antes o dono e as permissões da pasta indicada acima: enquanto ela não "
                               "aceitar o arquivo, repetir falha do mesmo jeito."_s;
    const QString espaco = u"Libere antes espaço no disco da pasta indicada acima: enquanto ela não aceitar o "
                           "arquivo, repetir falha do mesmo jeito."_s;
    const QString pastaToda = u"Corrija antes a pasta indicada acima (o caminho configurado, o dono e as permissões "
                              "dela ou o espaço livre no disco): enquanto ela não aceitar o arquivo, repetir falha "
                              "do mesmo jeito."_s;
    const struct
    {
        QString falha;
        QString conselho;
    } casos[] = {
        {filho.texto, permissoes},
        {MensagemPastaNaoCriada(pasta.filePath(u"MDFe"_s), DescricaoErroSistema(EPERM)), permissoes},
        {MensagemArquivoNaoGravado(alvo, DescricaoErroSistema(ENOSPC)), espaco},
        {MensagemArquivoNaoGravado(alvo, DescricaoErroSistema(EDQUOT)), espaco},
        {MensagemArquivoNaoGravado(alvo, DescricaoErroSistema(EFBIG)), espaco},
        {semPasta, pastaToda},
        {MensagemArquivoNaoGravado(alvo, DescricaoErroSistema(EROFS)), pastaToda},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.falha.toStdString());
        EXPECT_EQ(ConselhoFalhaDeGravacao(c.falha), c.conselho);
        EXPECT_EQ(ConselhoFalhaDeGravacao(EArquivoNaoGravado(c.falha)), c.conselho);
    }
}
