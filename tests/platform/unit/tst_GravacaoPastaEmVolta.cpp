#include "OutroUsuario.h"
#include "ProcessoFilho.h"
#include "TestSupport.h"
#include "util/GravacaoArquivo.h"
#include "util/GravacaoArquivoApoio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace gravacao_pasta_em_volta {
namespace {

QString PastaDeOutroNaVolta(const QString &pasta)
{
    return u"a pasta \"%1\" do caminho pertence a outro usuário e fica numa pasta que outros usuários podem alterar"_s
        .arg(pasta);
}

void Dono(const QString &caminho, uid_t dono, mode_t modo)
{
    const QByteArray nome = QFile::encodeName(caminho);
    ASSERT_EQ(::chown(nome.constData(), dono, dono), 0) << caminho.toStdString();
    ASSERT_EQ(::chmod(nome.constData(), modo), 0) << caminho.toStdString();
}

QStringList Conteudo(const QString &pasta)
{
    QStringList nomes = QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    nomes.sort();
    return nomes;
}

} // namespace

// In a folder of another user's that only its owner may write (0755), the clerk's folder is swapped
// for theirs. Before the write, the walk finds their folder and refuses it: nothing goes into it.
// After the walk (right after the temporary file's close), the write goes on in the folder walked,
// the clerk's, now under another name: nothing goes into theirs either. A plain file and a secret.
TEST(GravacaoPastaEmVolta, PastaDoUsuarioTrocadaNumaPastaDeOutro)
{
    EXIGE_OUTRO_USUARIO();
    for (const bool durante : {false, true}) {
        for (const bool segredo : {false, true}) {
            SCOPED_TRACE(std::string(durante ? "durante a gravação" : "antes da gravação")
                         + (segredo ? ", senhas.ini" : ", doc.xml"));
            QTemporaryDir raiz;
            QDir base(raiz.filePath(u"base"_s));
            ASSERT_TRUE(base.mkpath(u"XML"_s));
            ASSERT_TRUE(base.mkpath(u"deles"_s));
            ASSERT_NO_FATAL_FAILURE(Dono(base.filePath(u"deles"_s), kOutroUsuario, 0777));
            ASSERT_NO_FATAL_FAILURE(Dono(base.path(), kOutroUsuario, 0755));
            const auto troca = [&] {
                ASSERT_TRUE(base.rename(u"XML"_s, u"XML.movida"_s));
                ASSERT_TRUE(base.rename(u"deles"_s, u"XML"_s));
            };
            int trocas = 0;
            const GanchoGravacao anterior = DefineGanchoGravacao(MomentoGravacao::Fechado, [&](const QString &) {
                if (durante && trocas++ == 0)
                    troca();
            });
            const auto restaura = qScopeGuard([&] { DefineGanchoGravacao(MomentoGravacao::Fechado, anterior); });
            if (!durante)
                troca();
            const QString alvo = base.filePath(segredo ? u"XML/senhas.ini"_s : u"XML/doc.xml"_s);
            QString erro;
            const bool gravado = GravaArquivo(alvo, "segredo", erro, segredo ? OpcoesSoDoDono() : OpcoesGravacao{});
            EXPECT_EQ(Conteudo(base.filePath(u"XML"_s)), QStringList()) << "nothing goes into their folder";
            if (durante) {
                EXPECT_EQ(trocas, 1);
                EXPECT_TRUE(gravado) << erro.toStdString();
                EXPECT_EQ(LeArquivo(base.filePath(u"XML.movida/"_s) + QFileInfo(alvo).fileName()),
                          QByteArray("segredo"));
            } else {
                EXPECT_FALSE(gravado);
                EXPECT_EQ(erro, MensagemArquivoNaoGravado(alvo, PastaDeOutroNaVolta(u"XML"_s)));
                EXPECT_EQ(Conteudo(base.filePath(u"XML.movida"_s)), QStringList());
            }
        }
    }
}

// For a user who is not root: a folder around the path that is neither the user's nor root's counts
// as one others may write, so only the user's or root's folder is used inside it, for a write and
// for a folder made; inside the user's own folder or root's, another user's folder is used.
TEST(GravacaoPastaEmVolta, PastaEmVoltaJulgadaPeloDono)
{
    EXIGE_OUTRO_USUARIO();
    const uid_t usuario = kOutroUsuario, terceiro = kOutroUsuario - 1;
    const struct
    {
        const char *nome;
        uid_t emVolta; // 0755
        uid_t pasta;   // 0777, inside it
        bool usada;
    } casos[] = {
        {"de_terceiro_com_a_do_usuario", terceiro, usuario, true},
        {"de_terceiro_com_a_de_terceiro", terceiro, terceiro, false},
        {"de_terceiro_com_a_do_sistema", terceiro, 0, true},
        {"do_sistema_com_a_de_terceiro", 0, terceiro, true},
        {"do_usuario_com_a_de_terceiro", usuario, terceiro, true},
    };
    QTemporaryDir raiz(u"/tmp/gravacao-em-volta-XXXXXX"_s);
    ASSERT_EQ(::chmod(QFile::encodeName(raiz.path()).constData(), 0755), 0);
    for (const auto &c : casos) {
        const QString emVolta = raiz.filePath(QString::fromLatin1(c.nome));
        ASSERT_TRUE(QDir().mkpath(emVolta + u"/pasta"_s));
        ASSERT_NO_FATAL_FAILURE(Dono(emVolta + u"/pasta"_s, c.pasta, 0777));
        ASSERT_NO_FATAL_FAILURE(Dono(emVolta, c.emVolta, 0755));
    }
    const SaidaDoFilho filho = NoProcessoFilho([&] {
        QStringList linhas;
        if (::setgroups(0, nullptr) != 0 || ::setgid(usuario) != 0 || ::setuid(usuario) != 0)
            return u"sem trocar de usuário"_s;
        for (const auto &c : casos) {
            const QString pasta = raiz.filePath(QString::fromLatin1(c.nome)) + u"/pasta"_s;
            QString erro;
            linhas << (GravaArquivo(pasta + u"/doc.xml"_s, "<novo/>", erro) ? u"gravado"_s : erro);
            linhas << CriaPastaGravacao(pasta + u"/MDFe"_s, PapelDaPasta::DeDocumentos);
        }
        return linhas.join(u'\n');
    });
    ASSERT_TRUE(filho.TerminouBem());
    const QStringList linhas = filho.texto.split(u'\n');
    ASSERT_EQ(linhas.size(), 2 * qsizetype(std::size(casos))) << filho.texto.toStdString();
    for (size_t i = 0; i < std::size(casos); ++i) {
        const auto &c = casos[i];
        SCOPED_TRACE(c.nome);
        const QString pasta = raiz.filePath(QString::fromLatin1(c.nome)) + u"/pasta"_s;
        EXPECT_EQ(linhas.at(2 * i), c.usada ? u"gravado"_s
                                            : MensagemArquivoNaoGravado(pasta + u"/doc.xml"_s,
                                                                        PastaDeOutroNaVolta(u"pasta"_s)));
        EXPECT_EQ(linhas.at(2 * i + 1), c.usada ? QString() : PastaDeOutroNaVolta(u"pasta"_s));
        EXPECT_EQ(Conteudo(pasta), c.usada ? (QStringList{u"MDFe"_s, u"doc.xml"_s}) : QStringList());
    }
}

} // namespace gravacao_pasta_em_volta

namespace {

unsigned ModoDe(const QString &caminho)
{
    struct stat st
    { };
    return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

gid_t GrupoDe(const QString &caminho)
{
    struct stat st
    { };
    return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0 ? st.st_gid : gid_t(-1);
}

// What getfacl says of the folder's access list ("-a") or default one ("-d"), by numbers.
QString Acl(const QString &caminho, const QString &qual)
{
    QProcess getfacl;
    getfacl.start(u"getfacl"_s, {u"-n"_s, u"--omit-header"_s, qual, caminho});
    EXPECT_TRUE(getfacl.waitForFinished(30000) && getfacl.exitCode() == 0)
        << "getfacl: " << getfacl.readAllStandardError().toStdString();
    return QString::fromUtf8(getfacl.readAllStandardOutput());
}

// What a colleague of `grupo` (another user, in that group alone) may do to the file: "escreve" when
// it opens for writing, else why not. Empty when no other user can be taken (not root).
QString OColegaDoGrupo(const QString &arquivo, gid_t grupo)
{
    if (::geteuid() != 0)
        return {};
    const SaidaDoFilho filho = NoProcessoFilho([&] {
        const uid_t colega = kOutroUsuario - 1;
        if (::setgroups(1, &grupo) != 0 || ::setgid(grupo) != 0 || ::setuid(colega) != 0)
            return u"sem trocar de usuário"_s;
        const int fd = ::open(QFile::encodeName(arquivo).constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return u"não escreve"_s;
        ::close(fd);
        return u"escreve"_s;
    });
    return filho.TerminouBem() ? filho.texto : u"o processo filho falhou"_s;
}

} // namespace

// The program's own folders and files are the user's alone whatever the umask of the start, even
// inside a folder shared by group with a default access list; and so is what is made directly in
// the base folder, documents' folders and files included (the program names all there). A
// documents' folder (and each one on its way) and a file made in it take what the system gives
// there (what `touch` gets), others' writing left out and never wider than the folder they are in:
// inside a folder shared by group (setgid, mode 2770, a default access list for the group and
// another user, and for others even writing) the folder takes the group, the setgid bit and the
// default access list, the file the group's writing, as a file `touch` makes there, so a colleague
// of the group may replace it; inside a folder of a group without the setgid bit they take that
// group too; with no access list the umask gives their mode, within the folder's. Under umask 0,
// 022 and 077.
TEST(GravacaoPastaEmVolta, PastasEArquivosDoProgramaSoDoUsuarioEDeDocumentosComOAcessoDaPastaEmQueFicam)
{
    const mode_t mascara = ::umask(0);
    const auto restaura = qScopeGuard([mascara] { ::umask(mascara); });
    // Another group, where the test may give one (as root).
    const gid_t grupo = ::geteuid() == 0 ? gid_t(kOutroUsuario) : ::getegid();
    const QDir base(PastaBaseTeste());
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
    for (const mode_t umask : {mode_t(0), mode_t(022), mode_t(077)}) {
        SCOPED_TRACE(umask);
        ::umask(umask);
        QTemporaryDir temporaria;
        const QDir raiz(temporaria.path());
        ASSERT_EQ(::chmod(QFile::encodeName(raiz.path()).constData(), 0777), 0);
        const QString compartilhada = raiz.filePath(u"compartilhada"_s);
        const QString doGrupo = raiz.filePath(u"do_grupo"_s);
        const QString fechada = raiz.filePath(u"fechada"_s);
        for (const QString &pasta : {compartilhada, doGrupo, fechada}) {
            ASSERT_TRUE(QDir().mkdir(pasta));
            ASSERT_EQ(::chown(QFile::encodeName(pasta).constData(), static_cast<uid_t>(-1), grupo), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(compartilhada).constData(), 02770), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(doGrupo).constData(), 0775), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(fechada).constData(), 0750), 0);
        QProcess setfacl;
        setfacl.start(u"setfacl"_s, {u"-m"_s,
                                     u"d:u::rwx,d:g::rwx,d:g:%1:rwx,d:u:%2:rwx,d:m::rwx,d:o::rwx"_s.arg(grupo).arg(
                                         kOutroUsuario),
                                     compartilhada});
        ASSERT_TRUE(setfacl.waitForFinished(30000) && setfacl.exitCode() == 0)
            << "setfacl: " << setfacl.readAllStandardError().toStdString();
        const auto grava = [](const QString &arquivo) {
            QString erro;
            EXPECT_TRUE(GravaArquivo(arquivo, "<doc/>", erro)) << erro.toStdString();
        };

        for (const QString &pasta : {raiz.filePath(u"a/b/c"_s), compartilhada + u"/BACKUP/dia"_s})
            EXPECT_EQ(CriaPastaGravacao(pasta, PapelDaPasta::DoPrograma), QString());
        for (const char *pasta : {"a", "a/b", "a/b/c", "compartilhada/BACKUP", "compartilhada/BACKUP/dia"})
            EXPECT_EQ(ModoDe(raiz.filePath(QString::fromLatin1(pasta))), 0700u) << pasta;
        EXPECT_EQ(CriaPastaReservada(compartilhada + u"/LOG"_s), QString());
        EXPECT_EQ(ModoDe(compartilhada + u"/LOG"_s), 0700u);
        grava(raiz.filePath(u"a/b/c/copia.txt"_s));
        grava(compartilhada + u"/BACKUP/dia/copia.txt"_s);
        EXPECT_EQ(ModoDe(raiz.filePath(u"a/b/c/copia.txt"_s)), 0600u);
        EXPECT_EQ(ModoDe(compartilhada + u"/BACKUP/dia/copia.txt"_s), 0600u);

        const QString doc = compartilhada + u"/MDFe/2024/doc.xml"_s;
        EXPECT_EQ(CriaPastaGravacao(compartilhada + u"/MDFe/2024"_s, PapelDaPasta::DeDocumentos), QString());
        grava(doc);
        const QString padrao = Acl(compartilhada, u"-d"_s);
        ASSERT_TRUE(padrao.contains(u"user:%1:rwx"_s.arg(kOutroUsuario))) << padrao.toStdString();
        for (const QString &pasta : {compartilhada + u"/MDFe"_s, compartilhada + u"/MDFe/2024"_s}) {
            SCOPED_TRACE(pasta.toStdString());
            EXPECT_EQ(ModoDe(pasta), 02770u);
            EXPECT_EQ(GrupoDe(pasta), grupo);
            EXPECT_EQ(Acl(pasta, u"-d"_s), padrao);
            const QString acesso = Acl(pasta, u"-a"_s);
            for (const QString &entrada : {u"user:%1:rwx\n"_s.arg(kOutroUsuario), u"group:%1:rwx\n"_s.arg(grupo),
                                           u"mask::rwx\n"_s, u"other::---\n"_s})
                EXPECT_TRUE(acesso.contains(entrada)) << acesso.toStdString();
        }
        const QString tocado = compartilhada + u"/MDFe/2024/tocado.xml"_s;
        QProcess touch;
        touch.start(u"touch"_s, {tocado});
        ASSERT_TRUE(touch.waitForFinished(30000) && touch.exitCode() == 0);
        // As `touch` makes it there, but for others, who may not even enter the folder.
        EXPECT_EQ(ModoDe(doc), 0660u);
        EXPECT_EQ(ModoDe(doc), ModoDe(tocado) & ~0007u);
        EXPECT_EQ(GrupoDe(doc), grupo);
        const auto semOutros = [](QString acl) {
            return acl.remove(QRegularExpression(u"^other::.*\n"_s, QRegularExpression::MultilineOption));
        };
        const QString acessoDoc = Acl(doc, u"-a"_s);
        EXPECT_EQ(semOutros(acessoDoc), semOutros(Acl(tocado, u"-a"_s)));
        EXPECT_TRUE(acessoDoc.contains(u"other::---\n"_s)) << acessoDoc.toStdString();
        EXPECT_TRUE(acessoDoc.contains(u"mask::rw-\n"_s)) << acessoDoc.toStdString();
        if (const QString colega = OColegaDoGrupo(doc, grupo); !colega.isEmpty()) {
            EXPECT_EQ(colega, u"escreve"_s);
            EXPECT_EQ(OColegaDoGrupo(compartilhada + u"/BACKUP/dia/copia.txt"_s, grupo), u"não escreve"_s);
        }

        EXPECT_EQ(CriaPastaGravacao(doGrupo + u"/XML"_s, PapelDaPasta::DeDocumentos), QString());
        EXPECT_EQ(CriaPastaGravacao(raiz.filePath(u"pdf/2024"_s), PapelDaPasta::DeDocumentos), QString());
        EXPECT_EQ(CriaPastaGravacao(fechada + u"/XML"_s, PapelDaPasta::DeDocumentos), QString());
        for (const char *pasta : {"do_grupo/XML", "fechada/XML"})
            EXPECT_EQ(GrupoDe(raiz.filePath(QString::fromLatin1(pasta))), grupo) << pasta;
        for (const char *pasta : {"do_grupo/XML", "pdf", "pdf/2024"})
            EXPECT_EQ(ModoDe(raiz.filePath(QString::fromLatin1(pasta))), 0775u & ~umask) << pasta;
        EXPECT_EQ(ModoDe(fechada + u"/XML"_s), 0750u & ~umask);
        for (const char *arquivo : {"do_grupo/XML/doc.xml", "pdf/2024/doc.xml", "fechada/XML/doc.xml"})
            grava(raiz.filePath(QString::fromLatin1(arquivo)));
        for (const char *arquivo : {"do_grupo/XML/doc.xml", "pdf/2024/doc.xml"})
            EXPECT_EQ(ModoDe(raiz.filePath(QString::fromLatin1(arquivo))), 0664u & ~umask) << arquivo;
        EXPECT_EQ(ModoDe(fechada + u"/XML/doc.xml"_s), 0640u & ~umask);

        // Directly in the base folder: the program's, whatever the role asked; and so what is made
        // inside it.
        const QString docs = base.filePath(u"Docs%1"_s.arg(umask));
        EXPECT_EQ(CriaPastaGravacao(docs + u"/MDFe"_s, PapelDaPasta::DeDocumentos), QString());
        grava(docs + u"/MDFe/doc.xml"_s);
        grava(base.filePath(u"relatorio%1.pdf"_s.arg(umask)));
        EXPECT_EQ(ModoDe(docs), 0700u);
        EXPECT_EQ(ModoDe(docs + u"/MDFe"_s), 0700u);
        EXPECT_EQ(ModoDe(docs + u"/MDFe/doc.xml"_s), 0600u);
        EXPECT_EQ(ModoDe(base.filePath(u"relatorio%1.pdf"_s.arg(umask))), 0600u);
    }
}
