#include "OutroUsuario.h"
#include "ProcessoFilho.h"
#include "TestSupport.h"
#include "util/GravacaoArquivo.h"
#include "util/GravacaoArquivoApoio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

} // namespace

// The program's own folders are the user's alone whatever the umask of the start, even inside a
// folder shared by group with a default access list. A documents' folder (and each one on its way)
// is made as the system makes one there, others' writing left out: inside a folder shared by group
// (setgid, a default access list for the group and another user, and for others even writing) it
// takes the group and the setgid bit, keeps the default access list and the access it gives, under
// umask 077 and 022; inside a folder of a group without the setgid bit it takes that group too; with
// no access list the umask gives its mode.
TEST(GravacaoPastaEmVolta, PastasDoProgramaSoDoUsuarioEDeDocumentosComOAcessoDaPastaEmQueFicam)
{
    const mode_t mascara = ::umask(0);
    const auto restaura = qScopeGuard([mascara] { ::umask(mascara); });
    // Another group, where the test may give one (as root).
    const gid_t grupo = ::geteuid() == 0 ? gid_t(kOutroUsuario) : ::getegid();
    for (const mode_t umask : {mode_t(0), mode_t(022), mode_t(077)}) {
        SCOPED_TRACE(umask);
        ::umask(umask);
        QTemporaryDir temporaria;
        const QDir raiz(temporaria.path());
        const QString compartilhada = raiz.filePath(u"compartilhada"_s);
        const QString doGrupo = raiz.filePath(u"do_grupo"_s);
        for (const QString &pasta : {compartilhada, doGrupo}) {
            ASSERT_TRUE(QDir().mkdir(pasta));
            ASSERT_EQ(::chown(QFile::encodeName(pasta).constData(), static_cast<uid_t>(-1), grupo), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(compartilhada).constData(), 02770), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(doGrupo).constData(), 0775), 0);
        QProcess setfacl;
        setfacl.start(u"setfacl"_s, {u"-m"_s,
                                     u"d:u::rwx,d:g::rwx,d:g:%1:rwx,d:u:%2:rwx,d:m::rwx,d:o::rwx"_s.arg(grupo).arg(
                                         kOutroUsuario),
                                     compartilhada});
        ASSERT_TRUE(setfacl.waitForFinished(30000) && setfacl.exitCode() == 0)
            << "setfacl: " << setfacl.readAllStandardError().toStdString();

        for (const QString &pasta : {raiz.filePath(u"a/b/c"_s), compartilhada + u"/BACKUP/dia"_s})
            EXPECT_EQ(CriaPastaGravacao(pasta, PapelDaPasta::DoPrograma), QString());
        for (const char *pasta : {"a", "a/b", "a/b/c", "compartilhada/BACKUP", "compartilhada/BACKUP/dia"})
            EXPECT_EQ(ModoDe(raiz.filePath(QString::fromLatin1(pasta))), 0700u) << pasta;
        EXPECT_EQ(CriaPastaReservada(compartilhada + u"/LOG"_s), QString());
        EXPECT_EQ(ModoDe(compartilhada + u"/LOG"_s), 0700u);

        EXPECT_EQ(CriaPastaGravacao(compartilhada + u"/MDFe/2024"_s, PapelDaPasta::DeDocumentos), QString());
        const QString padrao = Acl(compartilhada, u"-d"_s);
        ASSERT_TRUE(padrao.contains(u"user:%1:rwx"_s.arg(kOutroUsuario))) << padrao.toStdString();
        for (const QString &pasta : {compartilhada + u"/MDFe"_s, compartilhada + u"/MDFe/2024"_s}) {
            SCOPED_TRACE(pasta.toStdString());
            EXPECT_EQ(ModoDe(pasta), 02775u);
            EXPECT_EQ(GrupoDe(pasta), grupo);
            EXPECT_EQ(Acl(pasta, u"-d"_s), padrao);
            const QString acesso = Acl(pasta, u"-a"_s);
            for (const QString &entrada : {u"user:%1:rwx\n"_s.arg(kOutroUsuario), u"group:%1:rwx\n"_s.arg(grupo),
                                           u"mask::rwx\n"_s, u"other::r-x\n"_s})
                EXPECT_TRUE(acesso.contains(entrada)) << acesso.toStdString();
        }

        EXPECT_EQ(CriaPastaGravacao(doGrupo + u"/XML"_s, PapelDaPasta::DeDocumentos), QString());
        EXPECT_EQ(CriaPastaGravacao(raiz.filePath(u"pdf/2024"_s), PapelDaPasta::DeDocumentos), QString());
        EXPECT_EQ(GrupoDe(doGrupo + u"/XML"_s), grupo);
        for (const char *pasta : {"do_grupo/XML", "pdf", "pdf/2024"})
            EXPECT_EQ(ModoDe(raiz.filePath(QString::fromLatin1(pasta))), 0775u & ~umask) << pasta;
    }
}
