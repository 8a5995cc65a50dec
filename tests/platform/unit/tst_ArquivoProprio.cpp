#include "EscritaCortada.h"
#include "OutroUsuario.h"
#include "TestSupport.h"
#include "util/ArquivoProprio.h"
#include "util/GravacaoArquivo.h"
#include "util/uLogErro.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

mode_t Modo(const QString &caminho)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(caminho).constData(), &st), 0) << caminho.toStdString();
    return st.st_mode & 07777;
}

struct CasoLeitura
{
    const char *nome;
    bool deOutroUsuario; // needs files of another user
    // Makes what stands at `caminho`; `pasta` is a folder of the user's beside it.
    std::function<void(const QString &caminho, const QString &pasta)> planta;
    LeituraPropria::Estado estado;
    QString motivo;
};

class ArquivoProprioLeitura : public ::testing::TestWithParam<CasoLeitura>
{ };

// Only the user's own plain file is read; what stands there otherwise is refused with why, and
// nothing waits on a named pipe nobody writes to.
TEST_P(ArquivoProprioLeitura, SoOArquivoComumDoUsuario)
{
    const CasoLeitura &c = GetParam();
    if (c.deOutroUsuario)
        EXIGE_OUTRO_USUARIO();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pasta = dir.filePath(u"outra"_s);
    ASSERT_TRUE(QDir().mkpath(pasta));
    const QString caminho = dir.filePath(u"resposta.json"_s);
    c.planta(caminho, pasta);
    const LeituraPropria lida = LeArquivoProprio(caminho, 16);
    EXPECT_EQ(lida.estado, c.estado);
    EXPECT_EQ(lida.motivo, c.motivo);
    EXPECT_EQ(lida.bytes, c.estado == LeituraPropria::Estado::Lido ? QByteArray("{\"a\":1}") : QByteArray());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ArquivoProprioLeitura,
    ::testing::Values(
        CasoLeitura{"proprio", false, [](const QString &c, const QString &) { PlantaArquivo(c, "{\"a\":1}"); },
                    LeituraPropria::Estado::Lido, {}},
        CasoLeitura{"nada", false, [](const QString &, const QString &) {}, LeituraPropria::Estado::Ausente, {}},
        CasoLeitura{"de_outro_usuario", true,
                    [](const QString &c, const QString &) {
                        PlantaArquivo(c, "{\"a\":1}");
                        DeOutroUsuario(c);
                    },
                    LeituraPropria::Estado::Recusado, u"pertence a outro usuário"_s},
        CasoLeitura{"link_para_arquivo_proprio", false,
                    [](const QString &c, const QString &pasta) {
                        PlantaArquivo(pasta + u"/alvo"_s, "{\"a\":1}");
                        ASSERT_TRUE(QFile::link(pasta + u"/alvo"_s, c));
                    },
                    LeituraPropria::Estado::Recusado, u"é um link simbólico"_s},
        CasoLeitura{"link_sem_destino", false,
                    [](const QString &c, const QString &pasta) { ASSERT_TRUE(QFile::link(pasta + u"/nada"_s, c)); },
                    LeituraPropria::Estado::Recusado, u"é um link simbólico"_s},
        CasoLeitura{"fifo", false,
                    [](const QString &c, const QString &) {
                        ASSERT_EQ(::mkfifo(QFile::encodeName(c).constData(), 0600), 0);
                    },
                    LeituraPropria::Estado::Recusado, u"não é um arquivo comum"_s},
        CasoLeitura{"pasta", false, [](const QString &c, const QString &) { ASSERT_TRUE(QDir().mkpath(c)); },
                    LeituraPropria::Estado::Recusado, u"não é um arquivo comum"_s},
        CasoLeitura{"grande_demais", false,
                    [](const QString &c, const QString &) { PlantaArquivo(c, QByteArray(17, 'x')); },
                    LeituraPropria::Estado::Recusado, u"passa de 16 bytes"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

struct CasoPasta
{
    const char *nome;
    bool deOutroUsuario;
    // Makes what stands at `caminho` (nothing: it is made); `pasta` is a folder of the user's.
    std::function<void(const QString &caminho, const QString &pasta)> planta;
    QString motivo;   // empty: taken as the user's
    mode_t modo;      // of what stands at the path afterwards (a link's own mode is 0777)
};

class ArquivoProprioPasta : public ::testing::TestWithParam<CasoPasta>
{ };

// The folder is the user's, 0700, or refused with why and left as it was.
TEST_P(ArquivoProprioPasta, SoAPastaDoUsuario)
{
    const CasoPasta &c = GetParam();
    if (c.deOutroUsuario)
        EXIGE_OUTRO_USUARIO();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pasta = dir.filePath(u"outra"_s);
    ASSERT_TRUE(QDir().mkpath(pasta));
    const QString caminho = dir.filePath(u"base/PENDENTES"_s);
    ASSERT_TRUE(QDir().mkpath(dir.filePath(u"base"_s)));
    c.planta(caminho, pasta);
    EXPECT_EQ(PastaPropria(caminho + u'/'), c.motivo);
    EXPECT_EQ(Modo(caminho), c.modo);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ArquivoProprioPasta,
    ::testing::Values(
        CasoPasta{"criada", false, [](const QString &, const QString &) {}, {}, 0700},
        CasoPasta{"propria_lida_por_todos_fica_so_do_dono", false,
                  [](const QString &c, const QString &) {
                      ASSERT_TRUE(QDir().mkpath(c));
                      ASSERT_EQ(::chmod(QFile::encodeName(c).constData(), 0755), 0);
                  },
                  {}, 0700},
        // As an older version made it under the user's umask, or opened to all: closed.
        CasoPasta{"propria_gravavel_por_outros_fica_so_do_dono", false,
                  [](const QString &c, const QString &) {
                      ASSERT_TRUE(QDir().mkpath(c));
                      ASSERT_EQ(::chmod(QFile::encodeName(c).constData(), 01777), 0);
                  },
                  {}, 0700},
        CasoPasta{"de_outro_usuario", true,
                  [](const QString &c, const QString &) {
                      ASSERT_TRUE(QDir().mkpath(c));
                      ASSERT_EQ(::chmod(QFile::encodeName(c).constData(), 0755), 0);
                      DeOutroUsuario(c);
                  },
                  u"pertence a outro usuário"_s, 0755},
        CasoPasta{"link_para_pasta_propria", false,
                  [](const QString &c, const QString &pasta) { ASSERT_TRUE(QFile::link(pasta, c)); },
                  u"é um link simbólico"_s, 0777},
        CasoPasta{"arquivo", false,
                  [](const QString &c, const QString &) {
                      PlantaArquivo(c, "x");
                      ASSERT_EQ(::chmod(QFile::encodeName(c).constData(), 0640), 0);
                  },
                  u"não é uma pasta"_s, 0640}),
    [](const auto &info) { return std::string(info.param.nome); });

// The folders missing above a folder or a log of the program's own are made the user's alone too,
// whatever the umask, inside a folder open to others: PastaPropria, the log's open for appending
// and its size check each make them so.
TEST(ArquivoProprioPastaAcima, FeitaSoDoUsuarioQualquerQueSejaOUmask)
{
    const mode_t mascara = ::umask(0);
    const auto restaura = qScopeGuard([mascara] { ::umask(mascara); });
    const struct
    {
        const char *nome;
        std::function<void(const QString &caminho)> faz;
    } casos[] = {
        {"pasta_propria", [](const QString &c) { EXPECT_EQ(PastaPropria(c), QString()); }},
        {"log_aberto_para_acrescentar",
         [](const QString &c) {
             QString motivo;
             EXPECT_GE(AbreArquivoProprioParaAcrescentar(c, std::chrono::milliseconds(0), motivo).fd(), 0)
                 << motivo.toStdString();
         }},
        {"tamanho_do_log", [](const QString &c) { VerificaTamanhoLog(c); }},
    };
    for (const mode_t umask : {mode_t(0), mode_t(022)}) {
        ::umask(umask);
        for (const auto &c : casos) {
            SCOPED_TRACE(std::string(c.nome) + (umask ? ", umask 022" : ", umask 0"));
            QTemporaryDir dir;
            ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
            c.faz(dir.filePath(u"base/sub/nome"_s));
            EXPECT_EQ(Modo(dir.filePath(u"base"_s)), 0700u);
            EXPECT_EQ(Modo(dir.filePath(u"base/sub"_s)), 0700u);
        }
    }
}

// The folders above it are made only through a path judged as the writer judges it: inside a
// folder others may write, another user's folder or link stops it, and nothing is made in theirs.
TEST(ArquivoProprioPastaAcima, FeitaSoPeloCaminhoJulgado)
{
    EXIGE_OUTRO_USUARIO();
    const struct
    {
        const char *nome;
        bool link;
        QString motivo;
    } casos[] = {
        {"pasta_de_outro_usuario", false,
         u"não pôde ser criada: a pasta \"base\" do caminho pertence a outro usuário e fica numa pasta que outros "
         u"usuários podem alterar"_s},
        {"link_de_outro_usuario", true, u"não pôde ser criada: a pasta \"base\" do caminho é um link simbólico de outro usuário"_s},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        const QString deles = dir.filePath(u"deles"_s);
        ASSERT_TRUE(QDir().mkpath(deles));
        ASSERT_EQ(::chmod(QFile::encodeName(deles).constData(), 0777), 0);
        DeOutroUsuario(deles);
        const QString base = dir.filePath(u"base"_s);
        if (c.link)
            ASSERT_TRUE(QFile::link(deles, base));
        else
            ASSERT_TRUE(QDir(dir.path()).rename(u"deles"_s, u"base"_s));
        DeOutroUsuario(base);
        EXPECT_EQ(PastaPropria(base + u"/sub/PENDENTES"_s), c.motivo);
        EXPECT_EQ(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    }
}

// The folder is made and closed inside the folder above it as walked: when another name is put in
// that folder's place right after the walk, the folder walked gets it (made, or closed to 0700),
// and the one now at its path, with a folder of the same name open to all, is left as it was.
TEST(ArquivoProprioPastaAcima, FechadaPelaPastaPercorrida)
{
    for (const bool existia : {false, true}) {
        SCOPED_TRACE(existia ? "pendentes aberta a todos" : "pendentes por fazer");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QDir raiz(dir.path());
        ASSERT_TRUE(raiz.mkpath(u"base"_s));
        if (existia) {
            ASSERT_TRUE(raiz.mkpath(u"base/CIOT_PENDENTE"_s));
            ASSERT_EQ(::chmod(QFile::encodeName(raiz.filePath(u"base/CIOT_PENDENTE"_s)).constData(), 0755), 0);
        }
        int trocas = 0;
        const GanchoGravacao anterior = DefineGanchoGravacao(MomentoGravacao::PastaAberta, [&](const QString &) {
            ++trocas;
            ASSERT_TRUE(raiz.rename(u"base"_s, u"percorrida"_s));
            ASSERT_TRUE(raiz.mkpath(u"base/CIOT_PENDENTE"_s));
            ASSERT_EQ(::chmod(QFile::encodeName(raiz.filePath(u"base/CIOT_PENDENTE"_s)).constData(), 0755), 0);
        });
        const auto restaura = qScopeGuard([&] { DefineGanchoGravacao(MomentoGravacao::PastaAberta, anterior); });
        EXPECT_EQ(PastaPropria(raiz.filePath(u"base/CIOT_PENDENTE"_s)), QString());
        EXPECT_EQ(trocas, 1);
        EXPECT_EQ(Modo(raiz.filePath(u"percorrida/CIOT_PENDENTE"_s)), 0700u);
        EXPECT_EQ(Modo(raiz.filePath(u"base/CIOT_PENDENTE"_s)), 0755u);
    }
}

} // namespace
