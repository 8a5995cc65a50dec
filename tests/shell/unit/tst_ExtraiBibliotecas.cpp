/*
 * Checks the unpacking of compressed libraries into the program's folder, and the folders used
 * when that one will not do. Empacota writes an index and one zlib stream per library, Extrai runs
 * the extraction on them, and the tests compare the files on disk with the messages it left.
 * Messages and the registered library folder last beyond one extraction, so ReiniciaExtracao has
 * to come before a run that is judged alone.
 */
#include "uExtraiBibliotecas.h"

#include "EscritaCortada.h"
#include "TestSupport.h"
#include "util/PastaBase.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <unistd.h>
#include <zlib.h>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kDataHora = 133000000000000000LL;   // 2022-06-19 in Windows file time

struct Biblioteca
{
    QString nome;
    QByteArray conteudo;
    QString extra;   // fields after the fourth, e.g. "|0"
};

// Makes a bare zlib stream. qCompress would not do, as it puts a length of four bytes in front.
QByteArray Comprime(const QByteArray &dados)
{
    // compressBound gives the largest size the result can have; compress2 then sets tamanho to the
    // real one, and the buffer is cut to it.
    uLongf tamanho = compressBound(uLong(dados.size()));
    QByteArray saida(int(tamanho), Qt::Uninitialized);
    EXPECT_EQ(compress2(reinterpret_cast<Bytef *>(saida.data()), &tamanho,
                        reinterpret_cast<const Bytef *>(dados.constData()), uLong(dados.size()), 6), Z_OK);
    saida.resize(int(tamanho));
    return saida;
}

void GravaRecurso(const QString &caminho, const QByteArray &dados)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << caminho.toStdString();
    f.write(dados);
}

// File-system checks as an unprivileged user, so a read-only folder holds even for root.
class SemPrivilegio
{
public:
    // Both calls return the id that was in force, which the destructor puts back. They act on the
    // calling thread only and change nothing when the process lacks the right to do so.
    SemPrivilegio() : m_anterior(setfsuid(65534)), m_grupo(setfsgid(65534)) {}
    ~SemPrivilegio()
    {
        setfsuid(m_anterior);
        setfsgid(m_grupo);
    }

private:
    int m_anterior;
    int m_grupo;
};

class ExtraiBibliotecasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ReiniciaExtracao();
        m_recursos = PastaBaseTeste() + u"/recursos"_s;
        QDir().mkpath(m_recursos);
        m_usuario = PastaBaseTeste() + u"/usuario"_s;
        // Moves the per-user data folder into the test folder, so the real one of whoever runs the
        // tests is not touched.
        qputenv("XDG_DATA_HOME", m_usuario.toUtf8());
        // The first library has 3145748 bytes, so it cannot pass in one small block and is larger
        // than the 1 MB limit that a test sets. The second starts with the ELF mark.
        m_bibliotecas = {{u"libum.so"_s, QByteArray(3 * 1048576 + 17, 'a') + "fim", {}},
                         {u"libdois.so"_s, "\x7f" "ELF conteudo dois", {}},
                         {u"libtres.so"_s, "conteudo tres", {}}};
    }
    void TearDown() override { qunsetenv("XDG_DATA_HOME"); }

    // Writes the resources DLL_1, DLL_2 and so on, with their index. A stream given here replaces
    // only that of the second library, while its index line keeps the size and SHA-1 of the true
    // content, so the two disagree.
    void Empacota(const QByteArray &fluxoDois = {})
    {
        QByteArray indice;
        for (int i = 0; i < m_bibliotecas.size(); ++i) {
            const Biblioteca &b = m_bibliotecas[i];
            // The fields are name, size, SHA-1 in capitals and file time, then whatever extra
            // adds.
            indice += b.nome.toUtf8() + "|" + QByteArray::number(b.conteudo.size()) + "|"
                      + QCryptographicHash::hash(b.conteudo, QCryptographicHash::Sha1).toHex().toUpper() + "|"
                      + QByteArray::number(kDataHora) + b.extra.toUtf8() + "\r\n";
            const QByteArray fluxo = (i == 1 && !fluxoDois.isEmpty()) ? fluxoDois : Comprime(b.conteudo);
            GravaRecurso(m_recursos + u"/DLL_%1"_s.arg(i + 1), fluxo);
        }
        GravaRecurso(m_recursos + u"/DLL_INDICE"_s, indice);
    }
    void Extrai() { ExtrairDLLs(u"DLL"_s, m_recursos); }
    QString Exe(const QString &nome) const { return CaminhoBase(nome); }
    QStringList Linhas() const { return MensagensExtracao().split(u"\r\n"_s, Qt::SkipEmptyParts); }
    // A file that cannot be opened gives empty bytes, the same as an empty file; the libraries
    // compared here all have content.
    static QByteArray Conteudo(const QString &caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Lists hidden files as well, then drops every name that is not a temporary one, so what is
    // left are the remains of a broken write.
    static QStringList Temporarios(const QString &pasta)
    {
        QStringList nomes = QDir(pasta).entryList(QDir::Files | QDir::Hidden);
        nomes.removeIf([](const QString &n) { return !EhArquivoTemporarioGravacao(n); });
        return nomes;
    }

    QString m_recursos;
    QString m_usuario;
    QList<Biblioteca> m_bibliotecas;
};

TEST_F(ExtraiBibliotecasTest, GravaNaPastaDoProgramaESegundaVezNadaGrava)
{
    Empacota();
    Extrai();
    for (const Biblioteca &b : m_bibliotecas) {
        EXPECT_EQ(Conteudo(Exe(b.nome)), b.conteudo) << b.nome.toStdString();
        // File time counts steps of 100 ns from 1601. Taking off the value of 1970 and dividing by
        // 10000 gives Unix milliseconds, here 1655526400000.
        EXPECT_EQ(QFileInfo(Exe(b.nome)).lastModified().toMSecsSinceEpoch(),
                  (kDataHora - 116444736000000000LL) / 10000);
    }
    EXPECT_TRUE(Linhas().contains(u"libum.so: gravada"_s));
    EXPECT_TRUE(Linhas().contains(PastaBase() + u": 0 de 3 já estavam lá"_s));
    EXPECT_TRUE(Temporarios(PastaBase()).isEmpty());

    // Clears the messages but leaves the files, so the second run finds all three in place and
    // writes a single line.
    ReiniciaExtracao();
    Extrai();
    EXPECT_EQ(Linhas(), QStringList{PastaBase() + u": 3 de 3 já estavam lá"_s});
    // With everything in the program's folder no other library folder is registered.
    EXPECT_TRUE(PastaBibliotecasRegistrada().isEmpty());
    EXPECT_EQ(CaminhoBiblioteca(u"libtres.so"_s), Exe(u"libtres.so"_s));
}

TEST_F(ExtraiBibliotecasTest, MesmoTamanhoOutraDataConfereOConteudo)
{
    Empacota();
    const QDateTime outra = QDateTime::currentDateTimeUtc().addDays(-3);
    // Same size and content, other time: present, left as it is.
    GravaRecurso(Exe(u"libtres.so"_s), "conteudo tres");
    // Same size, other content: rewritten.
    GravaRecurso(Exe(u"libdois.so"_s), QByteArray(m_bibliotecas[1].conteudo.size(), 'x'));
    // The time is set after the content, since writing would change it again. ReadWrite opens the
    // file without emptying it.
    for (const QString &nome : {u"libtres.so"_s, u"libdois.so"_s}) {
        QFile f(Exe(nome));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(outra, QFileDevice::FileModificationTime));
    }
    Extrai();
    EXPECT_FALSE(Linhas().contains(u"libtres.so: gravada"_s));
    EXPECT_EQ(QFileInfo(Exe(u"libtres.so"_s)).lastModified().toSecsSinceEpoch(), outra.toSecsSinceEpoch());
    EXPECT_TRUE(Linhas().contains(u"libdois.so: gravada"_s));
    EXPECT_EQ(Conteudo(Exe(u"libdois.so"_s)), m_bibliotecas[1].conteudo);
    // Only libtres.so counts as already there: libum.so was missing and libdois.so had other
    // content.
    EXPECT_TRUE(Linhas().contains(PastaBase() + u": 1 de 3 já estavam lá"_s));
}

struct CasoFluxo
{
    const char *nome;
    QByteArray fluxo;
};

class ExtraiFluxoRuimTest : public ExtraiBibliotecasTest, public ::testing::WithParamInterface<CasoFluxo>
{
};

TEST_P(ExtraiFluxoRuimTest, FalhaSemDeixarTemporario)
{
    Empacota(GetParam().fluxo);
    Extrai();
    EXPECT_TRUE(Linhas().contains(u"libdois.so: falhou"_s)) << MensagensExtracao().toStdString();
    EXPECT_FALSE(QFile::exists(Exe(u"libdois.so"_s)));
    EXPECT_TRUE(Temporarios(PastaBase()).isEmpty());
    EXPECT_EQ(Conteudo(Exe(u"libtres.so"_s)), "conteudo tres");   // the next one still goes
}

// The three fail at different points: bytes that are no zlib stream, a stream cut after 8 bytes,
// and a sound stream of the right size whose letters differ, which only the SHA-1 can tell.
INSTANTIATE_TEST_SUITE_P(Casos, ExtraiFluxoRuimTest, ::testing::Values(
    CasoFluxo{"lixo", QByteArray("isto nao e zlib")},
    CasoFluxo{"truncado", Comprime("\x7f" "ELF conteudo dois").left(8)},
    CasoFluxo{"outro_conteudo", Comprime("\x7f" "ELF conteudo DOIS")}),
    [](const auto &info) { return std::string(info.param.nome); });

// A disk that takes no file past 1 MB: the 3 MB library keeps the one in place, the reason is
// told with its name, and the others still go.
TEST_F(ExtraiBibliotecasTest, DiscoCheioGuardaABibliotecaAntiga)
{
    Empacota();
    GravaRecurso(Exe(u"libum.so"_s), "antiga");
    {
        // The limit lies below the 3145748 bytes of libum.so and far above the other two, and it
        // ends with the block.
        LimiteTamanhoArquivo limite(1048576);
        Extrai();
    }
    const QStringList linhas = Linhas();
    EXPECT_TRUE(linhas.contains(u"libum.so: falhou"_s)) << MensagensExtracao().toStdString();
    const QStringList motivo = linhas.filter(u"libum.so: Não foi possível gravar"_s);
    ASSERT_EQ(motivo.size(), 1) << MensagensExtracao().toStdString();
    ConfereEscritaCortada(Exe(u"libum.so"_s), QByteArray("antiga"), motivo.first());
    EXPECT_EQ(Conteudo(Exe(u"libtres.so"_s)), "conteudo tres");
}

TEST_F(ExtraiBibliotecasTest, SoSeGravaSeFaltarDeixaAQueExiste)
{
    // A fifth field of 0 means that the library is written only if missing. The old file differs
    // in size and content, yet it must stay.
    m_bibliotecas[2].extra = u"|0"_s;
    Empacota();
    GravaRecurso(Exe(u"libtres.so"_s), "antiga");
    Extrai();
    EXPECT_EQ(Conteudo(Exe(u"libtres.so"_s)), "antiga");
    EXPECT_TRUE(Linhas().contains(u"libtres.so: já existe e fica (só se grava se faltar)"_s));
}

TEST_F(ExtraiBibliotecasTest, OutraPlataformaFicaEAVersaoCertaVaiParaDLL64)
{
    Empacota();
    // 52 bytes are the size of a 32-bit ELF header. There is no code behind it, so the platform
    // has to be told from the header fields alone.
    QByteArray elf32(52, '\0');
    elf32.replace(0, 4, "\x7f" "ELF");
    elf32[4] = 1;    // 32-bit
    elf32[5] = 1;    // little endian
    elf32[18] = 3;   // i386
    GravaRecurso(Exe(u"libdois.so"_s), elf32);
    EXPECT_TRUE(EhDaOutraPlataforma(Exe(u"libdois.so"_s)));

    Extrai();
    EXPECT_EQ(Conteudo(Exe(u"libdois.so"_s)), elf32);
    EXPECT_TRUE(Linhas().contains(u"libdois.so: na pasta do exe está a da outra plataforma, que fica lá"_s));
    const QString dll64 = Exe(u"DLL64"_s);
    // Only the library that met a foreign file goes to DLL64. The lookups below must therefore
    // give different folders for libdois.so and libum.so.
    EXPECT_EQ(Conteudo(dll64 + u"/libdois.so"_s), m_bibliotecas[1].conteudo);
    EXPECT_EQ(PastaBibliotecasRegistrada(), dll64);
    EXPECT_TRUE(Linhas().contains(u"essas DLLs serão carregadas de "_s + dll64));
    EXPECT_EQ(CaminhoBiblioteca(u"libdois.so"_s), dll64 + u"/libdois.so"_s);
    EXPECT_EQ(CaminhoBiblioteca(u"libum.so"_s), Exe(u"libum.so"_s));
    EXPECT_FALSE(EhDaOutraPlataforma(QCoreApplication::applicationFilePath()));
}

TEST_F(ExtraiBibliotecasTest, PastaSomenteLeituraUsaDLL64DepoisAPastaDoUsuario)
{
    Empacota();
    const QString dll64 = Exe(u"DLL64"_s);
    // The data folder is the user's own (the unprivileged one's, when the tests run as root).
    QDir().mkpath(m_usuario);
    // Extraction runs as user 65534 when the tests run as root, so that user must own the data
    // folder to create anything in it.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(m_usuario).constData(), 65534, 65534), 0);
    }
    // The hex digits stand for owner, user, group and others. 0x7555 leaves writing to the owner,
    // while user 65534 falls under others and may only read and enter.
    QFile::setPermissions(m_recursos, QFileDevice::Permissions(0x7555));
    for (const QString &f : QDir(m_recursos).entryList(QDir::Files))
        QFile::setPermissions(m_recursos + u"/"_s + f, QFileDevice::Permissions(0x4444));
    QFile::setPermissions(PastaBase(), QFileDevice::Permissions(0x7555));   // read-only exe folder
    {
        // Covers the extraction alone; the permissions before and after it are changed with the
        // tests' own rights.
        SemPrivilegio semPrivilegio;
        Extrai();
    }
    QFile::setPermissions(PastaBase(), QFileDevice::Permissions(0x7755));
    const QStringList linhas = Linhas();
    // Once in the exe folder; DLL64 cannot even be created, so nothing is tried there.
    EXPECT_EQ(linhas.count(u"libum.so: sem permissão de gravação"_s), 1) << MensagensExtracao().toStdString();
    EXPECT_TRUE(linhas.contains(dll64 + u": 0 de 3 já estavam lá"_s));
    EXPECT_FALSE(linhas.contains(u"libdois.so: sem permissão de gravação"_s));   // not tried after the first
    const QString porUsuario = m_usuario + u"/Pandrivel/DLL64"_s;
    EXPECT_FALSE(QFileInfo::exists(dll64));
    EXPECT_EQ(PastaBibliotecasRegistrada(), porUsuario);
    for (const Biblioteca &b : m_bibliotecas)
        EXPECT_EQ(Conteudo(porUsuario + u"/"_s + b.nome), b.conteudo);

    // With a writable DLL64 the libraries go there.
    ReiniciaExtracao();
    QDir().mkpath(dll64);
    // Open to everyone, so the second run can write there although the program's folder is still
    // closed to it.
    QFile::setPermissions(dll64, QFileDevice::Permissions(0x7777));
    QFile::setPermissions(PastaBase(), QFileDevice::Permissions(0x7555));
    {
        SemPrivilegio semPrivilegio;
        Extrai();
    }
    QFile::setPermissions(PastaBase(), QFileDevice::Permissions(0x7755));
    EXPECT_EQ(PastaBibliotecasRegistrada(), dll64);
    EXPECT_EQ(Conteudo(dll64 + u"/libum.so"_s), m_bibliotecas[0].conteudo);
}

TEST_F(ExtraiBibliotecasTest, IndiceSemQuatroCamposOuComNumeroInvalido)
{
    // The first line has three fields and the second a size that is no number, so both are
    // reported and skipped. The third still gets DLL_3: resources are numbered by line, skipped
    // ones included.
    GravaRecurso(m_recursos + u"/DLL_INDICE"_s, "libx.so|10|abc\nliby.so|dez|abc|1\nlibz.so|3|ABC|5|1|win7\n");
    const QList<TItemDLL> itens = LerIndiceDLL(u"DLL"_s, m_recursos);
    ASSERT_EQ(itens.size(), 1);
    EXPECT_EQ(itens[0].Nome, u"libz.so"_s);
    EXPECT_EQ(itens[0].Recurso, u"DLL_3"_s);
    EXPECT_EQ(itens[0].Variante, u"win7"_s);
    EXPECT_EQ(MensagensExtracao().count(u"malformada"_s), 2);
    // The variant entry is not chosen on this platform.
    Extrai();
    EXPECT_TRUE(Linhas().contains(PastaBase() + u": 0 de 0 já estavam lá"_s));
}

TEST_F(ExtraiBibliotecasTest, SemIndiceNadaAcontece)
{
    // A missing index is no error: the run ends with an empty count and no other message.
    ExtrairDLLs(u"DLL"_s);   // the program's own resources carry no index
    EXPECT_EQ(Linhas(), QStringList{PastaBase() + u": 0 de 0 já estavam lá"_s});
}
} // namespace
