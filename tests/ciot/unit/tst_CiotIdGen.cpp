#include "TestSupport.h"
#include "service/qxCiotIdGen.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <functional>
#include <future>
#include <memory>
#include <string_view>
#include <thread>

#include <sys/stat.h>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
const QStringList kDeps{u"Microsoft.Bcl.AsyncInterfaces.dll"_s,
                        u"System.Buffers.dll"_s,
                        u"System.Memory.dll"_s,
                        u"System.Net.Http.Json.dll"_s,
                        u"System.Numerics.Vectors.dll"_s,
                        u"System.Runtime.CompilerServices.Unsafe.dll"_s,
                        u"System.Text.Encodings.Web.dll"_s,
                        u"System.Text.Json.dll"_s,
                        u"System.Threading.Tasks.Extensions.dll"_s};

// A complete bridge folder whose bridge is a shell script written by each test.
class CiotIdGen : public ::testing::Test
{
protected:
    void SetUp() override { Monta(); }
    // The complete folder, made anew.
    void Monta()
    {
        m_pasta = PastaGeradorCiot();
        if (QFileInfo(m_pasta).isSymLink())
            QFile::remove(m_pasta);
        QDir(m_pasta).removeRecursively();
        for (const QString &sub : {u"hml"_s, u"prod"_s, u"deps"_s})
            ASSERT_TRUE(QDir().mkpath(m_pasta + u'/' + sub));
        Cria(u"hml/GeradorCIOTShared.dll"_s);
        Cria(u"prod/GeradorCIOTShared.dll"_s);
        for (const QString &d : kDeps)
            Cria(u"deps/"_s + d);
        Bridge("printf 'ID%s%s\\r\\n' \"$1\" \"$2\"\n");
    }
    void TearDown() override { DefineTempoLimiteBridge(0); }

    void Cria(const QString &relativo, const QByteArray &conteudo = "x")
    {
        QFile f(m_pasta + u'/' + relativo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
    // The bridge script: records its arguments and folder, then runs the body.
    void Bridge(const QByteArray &corpo, QFileDevice::Permissions extra = {})
    {
        const QString caminho = m_pasta + u"/GeradorCIOTBridge.exe"_s;
        QFile::remove(caminho);
        Cria(u"GeradorCIOTBridge.exe"_s, "#!/bin/sh\nprintf '%s|' \"$@\" \"$PWD\" > chamada.txt\n" + corpo);
        ASSERT_TRUE(QFile::setPermissions(caminho,
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup | extra));
    }
    QString Chamada() const
    {
        QFile f(m_pasta + u"/chamada.txt"_s);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    struct Geracao
    {
        bool ok;
        QString id;
        QString erro;
    };
    static Geracao Gera(const QString &ambiente, const QString &documento = u"11.222.333/0001-81"_s)
    {
        Geracao g{};
        g.ok = GerarIdOperacaoTransporte(ambiente, documento, g.id, g.erro);
        return g;
    }

    QString m_pasta;
};

TEST_F(CiotIdGen, SoABibliotecaDeProducaoFaltandoHomologacaoFunciona)
{
    QFile::remove(m_pasta + u"/prod/GeradorCIOTShared.dll"_s);
    const TCiotIdGenStatus s = VerificarIdGen();
    EXPECT_EQ(s.PastaBase, m_pasta);
    EXPECT_TRUE(s.BridgeOk && s.DepsOk && s.DllHmlOk);
    EXPECT_FALSE(s.DllProdOk);
    EXPECT_EQ(s.Faltando, u"- "_s + m_pasta + u"/prod/GeradorCIOTShared.dll  (producao)"_s);

    Geracao g = Gera(u"Homologacao"_s);
    EXPECT_TRUE(g.ok) << g.erro.toStdString();
    EXPECT_EQ(g.id, u"IDHML11222333000181"_s); // CR LF after it trimmed
    EXPECT_EQ(Chamada(), u"HML|11222333000181|"_s + m_pasta + u'|');

    g = Gera(u"PRODUCAO"_s);
    EXPECT_FALSE(g.ok);
    EXPECT_EQ(g.erro,
              u"Faltam arquivos para gerar o IdOperacaoTransporte via DLL oficial da ANTT:\r\n\r\n- "_s + m_pasta
                  + u"/prod/GeradorCIOTShared.dll  (producao)\r\n\r\nUse o instalador / atualizador do sistema"
                    u" para baixar os componentes do CIOT, ou contate o suporte."_s);
}

TEST_F(CiotIdGen, FaltasListadasNaOrdem)
{
    QFile::remove(m_pasta + u"/deps/System.Text.Json.dll"_s);
    TCiotIdGenStatus s = VerificarIdGen();
    EXPECT_FALSE(s.DepsOk);
    EXPECT_EQ(s.Faltando, u"- "_s + m_pasta + u"/deps/System.Text.Json.dll"_s);
    EXPECT_FALSE(Gera(u"Homologacao"_s).ok);
    EXPECT_TRUE(Chamada().isEmpty());

    QDir(m_pasta + u"/deps"_s).removeRecursively();
    QFile::remove(m_pasta + u"/GeradorCIOTBridge.exe"_s);
    QFile::remove(m_pasta + u"/hml/GeradorCIOTShared.dll"_s);
    s = VerificarIdGen();
    EXPECT_FALSE(s.BridgeOk || s.DepsOk || s.DllHmlOk);
    const QString p = u"- "_s + m_pasta;
    EXPECT_EQ(s.Faltando,
              p + u"/GeradorCIOTBridge.exe\r\n"_s + p + u"/hml/GeradorCIOTShared.dll  (homologacao)\r\n"_s + p
                  + u"/deps/  (pasta inteira: 9 DLLs auxiliares)"_s);
}

TEST_F(CiotIdGen, DocumentoSoComOnzeOuQuatorzeDigitos)
{
    Geracao g = Gera(u"Producao"_s, u"123.456.789-09"_s);
    EXPECT_TRUE(g.ok);
    EXPECT_EQ(g.id, u"IDPROD12345678909"_s);
    QFile::remove(m_pasta + u"/chamada.txt"_s);
    g = Gera(u"Producao"_s, u"1122233300018"_s);
    EXPECT_FALSE(g.ok);
    EXPECT_EQ(g.erro,
              u"CPF/CNPJ inválido para gerar IdOperacaoTransporte: \"1122233300018\" (precisa de 11 ou 14 digitos)."_s);
    EXPECT_FALSE(Gera(u"Producao"_s, QString()).ok);
    EXPECT_TRUE(Chamada().isEmpty()); // both refused before the bridge ran
}

struct CasoResposta
{
    const char *nome;
    QByteArray corpo;
    bool ok;
    QString id;
    QString erro;
};
class CiotIdGenResposta : public CiotIdGen, public ::testing::WithParamInterface<CasoResposta>
{ };

TEST_P(CiotIdGenResposta, SaidaDoBridge)
{
    Bridge(GetParam().corpo);
    const Geracao g = Gera(u"Homologacao"_s);
    EXPECT_EQ(g.ok, GetParam().ok);
    EXPECT_EQ(g.id, GetParam().id);
    EXPECT_EQ(g.erro, GetParam().erro);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CiotIdGenResposta,
    ::testing::Values(
        CasoResposta{"com_quebras", "printf '\\r\\n 12345678ABCD \\r\\n\\r\\n'\n", true, u"12345678ABCD"_s, {}},
        CasoResposta{"quebra_no_meio", "printf '1234\\r\\n5678'\n", true, u"12345678"_s, {}},
        CasoResposta{"quatro_letras",
                     "echo ABCD; echo aviso >&2\n",
                     false,
                     {},
                     u"Resposta inesperada do bridge: \"ABCD\". Stderr: aviso"_s},
        CasoResposta{"vazia", "true\n", false, {}, u"Resposta inesperada do bridge: \"\". Stderr: "_s},
        CasoResposta{"saida_2",
                     "echo parcial; echo ' falhou ' >&2; exit 2\n",
                     false,
                     {},
                     u"GeradorCIOTBridge.exe retornou exit 2.\r\nStderr: falhou\r\nStdout: parcial"_s},
        CasoResposta{"morto_por_sinal",
                     "echo 12345678; echo parou >&2; kill -9 $$\n",
                     false,
                     {},
                     u"GeradorCIOTBridge.exe terminou pelo sinal SIGKILL.\r\nStderr: parou\r\nStdout: 12345678"_s},
        CasoResposta{"cp1252",
                     "printf 'Opera\\347\\343o\\n' >&2; exit 3\n",
                     false,
                     {},
                     u"GeradorCIOTBridge.exe retornou exit 3.\r\nStderr: Operação\r\nStdout: "_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(CiotIdGen, TempoLimiteEncerraEmTempoLimitado)
{
    DefineTempoLimiteBridge(700);
    Bridge("echo antes; exec sleep 30\n");
    QElapsedTimer relogio;
    relogio.start();
    const Geracao g = Gera(u"Homologacao"_s);
    EXPECT_LT(relogio.elapsed(), 10000);
    EXPECT_FALSE(g.ok);
    EXPECT_EQ(g.erro, u"GeradorCIOTBridge.exe retornou exit 1.\r\nStderr: [timeout 1s]\r\nStdout: antes"_s);

    QString saida, erros;
    int codigo = 0;
    ASSERT_TRUE(ExecutarCapturando(m_pasta + u"/GeradorCIOTBridge.exe"_s, u"A"_s, u"B"_s, saida, erros, codigo));
    EXPECT_EQ(codigo, 1);
    EXPECT_EQ(erros, u"\r\n[timeout 1s]"_s);
}

// Before, the hung bridge alone was killed and what it had started kept running.
TEST_F(CiotIdGen, BridgeTravadoNaoDeixaProcessoParaTras)
{
    DefineTempoLimiteBridge(500);
    Bridge("sleep 30 & echo $! > filhos.txt\n(sleep 31; :) & echo $! >> filhos.txt\nwait\n");
    EXPECT_FALSE(Gera(u"Homologacao"_s).ok);
    QFile f(m_pasta + u"/filhos.txt"_s);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> linhas = f.readAll().trimmed().split('\n');
    ASSERT_EQ(linhas.size(), 2);
    for (const QByteArray &linha : linhas) {
        const QString stat = u"/proc/%1/stat"_s.arg(QString::fromLatin1(linha.trimmed()));
        bool vivo = true;
        for (int i = 0; i < 300 && vivo; ++i) {
            QFile p(stat);
            const QByteArray texto = p.open(QIODevice::ReadOnly) ? p.readAll() : QByteArray();
            const qsizetype fim = texto.lastIndexOf(')');
            vivo = fim > 0 && texto.size() > fim + 2 && texto.at(fim + 2) != 'Z';
            if (vivo)
                usleep(100000);
        }
        EXPECT_FALSE(vivo) << "filho " << linha.constData() << " ainda rodando";
    }
}

TEST_F(CiotIdGen, UmMegaDeStderrSemTravar)
{
    Bridge(
        "head -c 1048576 /dev/zero | tr '\\000' e >&2\necho IDENTIFICADOR\nhead -c 1048576 /dev/zero | tr '\\000' o\n");
    QString saida, erros;
    int codigo = -1;
    ASSERT_TRUE(ExecutarCapturando(m_pasta + u"/GeradorCIOTBridge.exe"_s, u"HML"_s, u"1"_s, saida, erros, codigo));
    EXPECT_EQ(codigo, 0);
    EXPECT_EQ(erros.size(), 1048576);
    EXPECT_EQ(saida.size(), 1048576 + 14);
    EXPECT_TRUE(saida.startsWith(u"IDENTIFICADOR\n"_s));
}

// A name reached through more links than the system follows, or through two links pointing at
// each other, is not a missing file: the refusal names the way, and comes in bounded time (a
// walk that never ends fails here instead of hanging the suite).
TEST_F(CiotIdGen, CadeiaDeLinksDemaisNomeiaOCaminho)
{
    const QString bridge = m_pasta + u"/GeradorCIOTBridge.exe"_s;
    const QString deps = m_pasta + u"/deps"_s;
    // nome -> elos/eN-1 -> ... -> elos/e0 -> nome-real (nome relative to the bridge's folder), all
    // relative: `links` links from nome on.
    const auto cadeia = [&](int links, const QString &nome = u"deps"_s) {
        const QString acima = u"../"_s.repeated(nome.count(u'/'));
        if (!QDir().rename(m_pasta + u'/' + nome, m_pasta + u'/' + nome + u"-real"_s)
            || !QDir().mkpath(m_pasta + u"/elos"_s))
            return false;
        for (int i = 0; i < links - 1; ++i) {
            const QByteArray destino =
                i == 0 ? QFile::encodeName(u"../"_s + nome + u"-real"_s) : "e" + QByteArray::number(i - 1);
            if (symlink(destino.constData(), QFile::encodeName(m_pasta + u"/elos/e%1"_s.arg(i)).constData()) != 0)
                return false;
        }
        return symlink(QFile::encodeName(acima + u"elos/e"_s + QString::number(links - 2)).constData(),
                       QFile::encodeName(m_pasta + u'/' + nome).constData())
            == 0;
    };
    // nome -> outro -> nome, both relative, in the same folder.
    const auto laco = [](const QString &nome, const QString &outro) {
        QFileInfo info(nome);
        if (info.isDir() ? !QDir(nome).removeRecursively() : !QFile::remove(nome))
            return false;
        return symlink(QFile::encodeName(QFileInfo(outro).fileName()).constData(), QFile::encodeName(nome).constData())
            == 0
            && symlink(QFile::encodeName(info.fileName()).constData(), QFile::encodeName(outro).constData()) == 0;
    };
    const QString demais = u"Não foi possível executar o bridge: O caminho %1 passa por links simbólicos demais ou por "
                           u"um link que não se lê."_s;
    struct Caso
    {
        const char *nome;
        std::function<bool()> preparar;
        QString erro; // empty: the bridge runs
    };
    const Caso casos[] = {
        {"quarenta_links_como_o_sistema", [&] { return cadeia(40); }, {}},
        {"quarenta_e_um_links", [&] { return cadeia(41); }, demais.arg(deps)},
        {"bridge_em_laco", [&] { return laco(bridge, m_pasta + u"/ponte.exe"_s); }, demais.arg(bridge)},
        {"deps_em_laco", [&] { return laco(deps, m_pasta + u"/deps-b"_s); }, demais.arg(deps)},
        // The same on one of the files the bridge loads, not on its folder.
        {"dependencia_com_quarenta_links", [&] { return cadeia(40, u"deps/System.Memory.dll"_s); }, {}},
        {"dependencia_com_quarenta_e_um_links", [&] { return cadeia(41, u"deps/System.Memory.dll"_s); },
         demais.arg(deps + u"/System.Memory.dll"_s)},
        {"dependencia_em_laco", [&] { return laco(deps + u"/System.Text.Json.dll"_s, deps + u"/outra.dll"_s); },
         demais.arg(deps + u"/System.Text.Json.dll"_s)},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Monta();
        ASSERT_TRUE(c.preparar());
        // On a thread of its own, so that a walk that never ends is told, not waited for.
        auto resultado = std::make_shared<std::promise<Geracao>>();
        std::future<Geracao> fim = resultado->get_future();
        std::thread([resultado] { resultado->set_value(Gera(u"Homologacao"_s)); }).detach();
        ASSERT_EQ(fim.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "a verificação não terminou";
        const Geracao g = fim.get();
        if (c.erro.isEmpty()) {
            EXPECT_TRUE(g.ok) << g.erro.toStdString();
            EXPECT_FALSE(Chamada().isEmpty());
            continue;
        }
        EXPECT_FALSE(g.ok);
        EXPECT_EQ(g.erro, c.erro);
        EXPECT_TRUE(Chamada().isEmpty());
    }
    Monta();
}

// A link on the way to what the bridge loads whose target cannot be read (as root every link
// reads: the read is made to fail) is refused naming the link's path; the bridge does not run.
TEST_F(CiotIdGen, LinkQueNaoSeLeNomeiaOCaminho)
{
    const QString deps = m_pasta + u"/deps"_s;
    struct Caso
    {
        const char *nome;
        QString link; // made a link to what stood there, moved beside it
    };
    const Caso casos[] = {
        {"pasta_de_dependencias", deps},
        {"dependencia", deps + u"/System.Buffers.dll"_s},
        {"biblioteca_do_ambiente", m_pasta + u"/hml/GeradorCIOTShared.dll"_s},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Monta();
        ASSERT_TRUE(QDir().rename(c.link, c.link + u"-real"_s));
        ASSERT_TRUE(QFile::link(c.link + u"-real"_s, c.link));
        ASSERT_TRUE(Gera(u"Homologacao"_s).ok);
        QFile::remove(m_pasta + u"/chamada.txt"_s);
        DefineFalhaLeituraLinkBridge([&c](const QString &link) { return link == c.link; });
        const Geracao g = Gera(u"Homologacao"_s);
        DefineFalhaLeituraLinkBridge({});
        EXPECT_FALSE(g.ok);
        EXPECT_EQ(g.erro,
                  u"Não foi possível executar o bridge: O caminho %1 passa por links simbólicos demais ou "
                  u"por um link que não se lê."_s.arg(c.link));
        EXPECT_TRUE(Chamada().isEmpty());
    }
    Monta();
}

// A bridge someone else could have put or changed is not run, nor anything but a file; nor one
// that loads a library, or anything else from its folder, that someone else could have put or
// changed, at any depth, through a link or not, nor one whose folder others could move away.
TEST_F(CiotIdGen, BridgeQueOutrosPodemAlterarOuQueNaoEArquivoERecusado)
{
    const QString bridge = m_pasta + u"/GeradorCIOTBridge.exe"_s;
    const QString acima = QFileInfo(m_pasta).absolutePath();
    const QString fora = acima + u"/fora"_s;
    const QString recusa = u"Não foi possível executar o bridge: "_s;
    const QString alterado = u" pode ser alterado por outros usuários (permissão de escrita para o grupo ou outros)."_s;
    const QString alterada = u" pode ser alterada por outros usuários (permissão de escrita para o grupo ou outros)."_s;
    const QFileDevice::Permissions pasta = QFile::permissions(m_pasta);
    const QFileDevice::Permissions arquivo = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    const auto abre = [](const QString &caminho, QFileDevice::Permissions extra) {
        return QFile::setPermissions(caminho, QFile::permissions(caminho) | extra);
    };
    // A file outside the bridge's folder, in a folder of its own.
    const auto criaFora = [&](QFileDevice::Permissions pastaExtra, QFileDevice::Permissions arquivoExtra) {
        QDir(fora).removeRecursively();
        QFile f(fora + u"/System.Memory.dll"_s);
        return QDir().mkpath(fora) && f.open(QIODevice::WriteOnly) && f.write("y") == 1
            && QFile::setPermissions(f.fileName(), arquivo | arquivoExtra)
            && QFile::setPermissions(fora, pasta | pastaExtra) && QFile::remove(m_pasta + u"/deps/System.Memory.dll"_s)
            && QFile::link(f.fileName(), m_pasta + u"/deps/System.Memory.dll"_s);
    };
    // The same, two folders down: fora/sub/System.Memory.dll, fora opened as asked.
    const QString sob = fora + u"/sub"_s;
    const auto criaSob = [&](QFileDevice::Permissions foraExtra, bool fixa) {
        QDir(fora).removeRecursively();
        QFile f(sob + u"/System.Memory.dll"_s);
        return QDir().mkpath(sob) && f.open(QIODevice::WriteOnly) && f.write("y") == 1
            && QFile::setPermissions(f.fileName(), arquivo) && QFile::setPermissions(sob, pasta)
            && QFile::setPermissions(fora, pasta | foraExtra)
            && (!fixa || chmod(QFile::encodeName(fora).constData(), S_IRWXU | S_IRWXG | S_IRWXO | S_ISVTX) == 0)
            && QFile::remove(m_pasta + u"/deps/System.Memory.dll"_s)
            && QFile::link(f.fileName(), m_pasta + u"/deps/System.Memory.dll"_s);
    };
    // A chain of links: deps -> cadeia/a/l2 -> ../b/l3 -> cadeia/c/real, which holds the nine
    // libraries; `aberta` (a, b or c) opened to the group.
    const QString cadeia = fora + u"/cadeia"_s;
    const auto criaCadeia = [&](const QString &aberta) {
        QDir(fora).removeRecursively();
        for (const QString &sub : {u"/a"_s, u"/b"_s, u"/c/real"_s})
            if (!QDir().mkpath(cadeia + sub))
                return false;
        for (const QString &d : kDeps)
            if (!QFile::rename(m_pasta + u"/deps/"_s + d, cadeia + u"/c/real/"_s + d))
                return false;
        for (const QString &p :
             {fora, cadeia, cadeia + u"/a"_s, cadeia + u"/b"_s, cadeia + u"/c"_s, cadeia + u"/c/real"_s})
            if (!QFile::setPermissions(p, pasta))
                return false;
        return QDir(m_pasta + u"/deps"_s).removeRecursively() && QFile::link(cadeia + u"/a/l2"_s, m_pasta + u"/deps"_s)
            && symlink("../b/l3", QFile::encodeName(cadeia + u"/a/l2"_s).constData()) == 0
            && QFile::link(cadeia + u"/c/real"_s, cadeia + u"/b/l3"_s)
            && (aberta.isEmpty() || abre(cadeia + u'/' + aberta, QFileDevice::WriteGroup));
    };
    struct Caso
    {
        const char *nome;
        std::function<bool()> preparar; // false: the case does not apply here
        QString erro;                   // the start of the error; empty: the bridge runs
    };
    const Caso casos[] = {
        {"escrita_para_outros",
         [&] {
             Bridge("echo 12345678\n", QFileDevice::WriteOther);
             return true;
         },
         recusa + bridge + alterado},
        // A folder the group may write lets another put a bridge of its own in place of this one.
        {"pasta_do_grupo", [&] { return abre(m_pasta, QFileDevice::WriteGroup); },
         recusa + u"A pasta "_s + m_pasta + alterada},
        // Only root may hand a bridge to another user.
        {"de_outro_usuario",
         [&] { return geteuid() == 0 && chown(QFile::encodeName(bridge).constData(), 65534, 65534) == 0; },
         recusa + bridge + u" pertence a outro usuário."_s},
        // The folders the bridge loads its libraries from, and the libraries, are checked alike.
        {"pasta_deps_do_grupo", [&] { return abre(m_pasta + u"/deps"_s, QFileDevice::WriteGroup); },
         recusa + u"A pasta "_s + m_pasta + u"/deps"_s + alterada},
        {"biblioteca_gravavel_por_outros",
         [&] { return abre(m_pasta + u"/hml/GeradorCIOTShared.dll"_s, QFileDevice::WriteOther); },
         recusa + m_pasta + u"/hml/GeradorCIOTShared.dll"_s + alterado},
        // Not only the nine named files: whatever lies where the bridge looks for libraries.
        {"biblioteca_alem_das_nove",
         [&] {
             Cria(u"deps/System.Extra.dll"_s);
             return abre(m_pasta + u"/deps/System.Extra.dll"_s, QFileDevice::WriteOther);
         },
         recusa + m_pasta + u"/deps/System.Extra.dll"_s + alterado},
        {"arquivo_ao_lado_do_bridge",
         [&] {
             Cria(u"GeradorCIOTBridge.exe.config"_s);
             return abre(m_pasta + u"/GeradorCIOTBridge.exe.config"_s, QFileDevice::WriteGroup);
         },
         recusa + m_pasta + u"/GeradorCIOTBridge.exe.config"_s + alterado},
        {"subpasta_de_deps",
         [&] {
             return QDir().mkpath(m_pasta + u"/deps/pt-BR"_s)
                 && abre(m_pasta + u"/deps/pt-BR"_s, QFileDevice::WriteOther);
         },
         recusa + u"A pasta "_s + m_pasta + u"/deps/pt-BR"_s + alterada},
        {"biblioteca_do_hml_noutra_pasta",
         [&] {
             Cria(u"hml/libauxiliar.so"_s);
             return abre(m_pasta + u"/hml/libauxiliar.so"_s, QFileDevice::WriteOther);
         },
         recusa + m_pasta + u"/hml/libauxiliar.so"_s + alterado},
        // A link is what it leads to: a file others may write, or one in a folder others may write.
        {"ligacao_para_arquivo_aberto", [&] { return criaFora({}, QFileDevice::WriteOther); },
         recusa + fora + u"/System.Memory.dll"_s + alterado},
        {"ligacao_para_pasta_aberta", [&] { return criaFora(QFileDevice::WriteOther, {}); },
         recusa + u"A pasta "_s + fora + alterada},
        {"ligacao_segura", [&] { return criaFora({}, {}); }, {}},
        {"pasta_ligada_com_biblioteca_aberta",
         [&] {
             if (!criaFora({}, QFileDevice::WriteOther) || !QFile::remove(m_pasta + u"/deps/System.Memory.dll"_s))
                 return false;
             for (const QString &d : kDeps)
                 if (d != u"System.Memory.dll"_s && !QFile::rename(m_pasta + u"/deps/"_s + d, fora + u'/' + d))
                     return false;
             return QDir(m_pasta + u"/deps"_s).removeRecursively() && QFile::link(fora, m_pasta + u"/deps"_s);
         },
         recusa + m_pasta + u"/deps/System.Memory.dll"_s + alterado},
        // Above a link's target as above the bridge's folder: a folder others may write lets them
        // move the target's folder away; a sticky one does not.
        {"ligacao_sob_pasta_aberta", [&] { return criaSob(QFileDevice::WriteOther, false); },
         recusa + u"A pasta "_s + fora + alterada},
        {"ligacao_sob_pasta_fixa", [&] { return criaSob(QFileDevice::WriteOther, true); }, {}},
        {"pasta_do_bridge_ligada_sob_pasta_aberta",
         [&] {
             QDir(fora).removeRecursively();
             return QDir().mkpath(sob) && QFile::setPermissions(sob, pasta)
                 && QDir().rename(m_pasta, sob + u"/GeradorCIOT"_s) && QFile::link(sob + u"/GeradorCIOT"_s, m_pasta)
                 && QFile::setPermissions(fora, pasta | QFileDevice::WriteOther);
         },
         recusa + u"A pasta "_s + fora + alterada},
        // Every hop of a chain of links: a folder others may write, holding one link of the
        // chain, lets them point the rest elsewhere.
        {"cadeia_segura", [&] { return criaCadeia({}); }, {}},
        {"cadeia_com_pasta_do_primeiro_link_aberta", [&] { return criaCadeia(u"a"_s); },
         recusa + u"A pasta "_s + cadeia + u"/a"_s + alterada},
        {"cadeia_com_pasta_do_link_do_meio_aberta", [&] { return criaCadeia(u"b"_s); },
         recusa + u"A pasta "_s + cadeia + u"/b"_s + alterada},
        {"cadeia_com_pasta_acima_do_destino_aberta", [&] { return criaCadeia(u"c"_s); },
         recusa + u"A pasta "_s + cadeia + u"/c"_s + alterada},
        // A link in a sticky folder is only as safe as its owner: it must be this user's.
        {"link_de_outro_usuario_em_pasta_fixa",
         [&] {
             if (geteuid() != 0 || !criaSob(QFileDevice::WriteOther, true))
                 return false;
             const QByteArray link = QFile::encodeName(fora + u"/ligado"_s);
             return QFile::link(sob, fora + u"/ligado"_s) && lchown(link.constData(), 65534, 65534) == 0
                 && QFile::remove(m_pasta + u"/deps/System.Memory.dll"_s)
                 && QFile::link(fora + u"/ligado/System.Memory.dll"_s, m_pasta + u"/deps/System.Memory.dll"_s);
         },
         recusa + u"O link "_s + fora + u"/ligado pertence a outro usuário."_s},
        // The folder above: others could move the bridge's folder away and put their own there.
        {"pasta_acima_aberta", [&] { return abre(acima, QFileDevice::WriteOther); },
         recusa + u"A pasta "_s + acima + alterada},
        {"pasta_acima_fixa",
         [&] { return chmod(QFile::encodeName(acima).constData(), S_IRWXU | S_IRWXG | S_IRWXO | S_ISVTX) == 0; },
         {}},
        // The other environment's library is not loaded by this run.
        {"outro_ambiente_aberto",
         [&] { return abre(m_pasta + u"/prod/GeradorCIOTShared.dll"_s, QFileDevice::WriteOther); },
         {}},
        {"pasta_no_lugar", [&] { return QFile::remove(bridge) && QDir().mkpath(bridge); },
         recusa + bridge + u" não é um arquivo comum."_s},
        {"nao_executavel",
         [&] {
             QFile::remove(bridge);
             Cria(u"GeradorCIOTBridge.exe"_s, "nao executavel");
             return QFile::setPermissions(bridge, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
         },
         recusa + u"Falha ao iniciar GeradorCIOTBridge.exe: "_s},
    };
    const QFileDevice::Permissions permissoesAcima = QFile::permissions(acima);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        chmod(QFile::encodeName(acima).constData(), S_IRWXU);
        QFile::setPermissions(acima, permissoesAcima);
        QDir(fora).removeRecursively();
        Monta();
        Bridge("echo 12345678\n");
        ASSERT_TRUE(Gera(u"Homologacao"_s).ok);
        QFile::remove(m_pasta + u"/chamada.txt"_s);
        if (!c.preparar()) {
            // Only those that need root.
            EXPECT_TRUE(std::string_view(c.nome) == "de_outro_usuario"
                        || std::string_view(c.nome) == "link_de_outro_usuario_em_pasta_fixa")
                << c.nome;
            continue;
        }
        const Geracao g = Gera(u"Homologacao"_s);
        chmod(QFile::encodeName(acima).constData(), S_IRWXU);
        QFile::setPermissions(acima, permissoesAcima);
        if (c.erro.isEmpty()) {
            EXPECT_TRUE(g.ok) << g.erro.toStdString();
            EXPECT_FALSE(Chamada().isEmpty());
            continue;
        }
        EXPECT_FALSE(g.ok);
        EXPECT_TRUE(g.erro.startsWith(c.erro)) << g.erro.toStdString();
        EXPECT_TRUE(Chamada().isEmpty());
    }
    QDir(fora).removeRecursively();
}
} // namespace
