#include "uAtualizacao.h"
#include "uBackup.h"
#include "uGeometriaJanela.h"
#include "uGerenciadorJanelas.h"

#include "BancoTeste.h"
#include "ConsultaTeste.h"
#include "EscritaCortada.h"
#include "OuvinteQueConta.h"
#include "OutroUsuario.h"
#include "PeloDisplay.h"
#include "RespondedorTeste.h"
#include "SobraGravacao.h"
#include "TestSupport.h"
#include "proc/Processo.h"
#include "util/PastaBase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace consulta;

namespace {
const QString kRazao = uR"(TRANSPORTES "X" & FILHOS LTDA)"_s;
const QDateTime kMomento(QDate(2026, 3, 5), QTime(14, 7, 33));
const QString kArquivo = uR"(TRANSPORTES_"X"_&_FILHOS_LTDA_05-03-2026_14-07-33.sql)"_s;
constexpr int kFuncionario = 7;

const QString kSucesso = u"Cópia Concluída com Sucesso em "_s;
const QString kFalhaCopia = u"Ocorreu um erro ao efetuar a Cópia de Segurança, Entre em contato com o Suporte!"_s;
const QString kPastaPequena = u"Problemas com Aquivos Necessários para o Backup, Entre em contato URGENTE com o Suporte!"_s;
const QString kFaltaArquivo = u"Ocorreu um erro efetuar a Cópia de Segurança, Entre em contato URGENTE com o Suporte!"_s;

// Each test gets a company database with the program's schema and one issuing company.
class BackupTest : public TesteComPostgres
{
protected:
    void SetUp() override
    {
        TesteComPostgres::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_banco = std::make_unique<BancoTeste>(Banco().Servidor());
        const auto r = AtualizaBancoDados(Db(), ScriptsAtualizacao(), true);
        ASSERT_TRUE(r.sucesso) << r.mensagem.toStdString();
        consulta::Executa(Db(), u"INSERT INTO regimetributario (nomeregime) VALUES ('Normal')"_s);
        QSqlQuery q(Db());
        q.prepare(u"INSERT INTO emitente (razaosocial, codregime, codcidade) VALUES (:r, "
                  "(SELECT min(codregime) FROM regimetributario), (SELECT min(codcidade) FROM cidade))"_s);
        q.bindValue(u":r"_s, kRazao);
        ASSERT_TRUE(q.exec());
    }
    void TearDown() override { ::umask(m_mascara); }
    QSqlDatabase Db() { return m_banco->Conexao(); }
    QString Copia() const { return CaminhoBase(u"BACKUP/"_s + kArquivo); }
    // The mode bits of the file: 0600 when only its owner may read and write it.
    static unsigned Modo(const QString &arquivo)
    {
        struct stat info{};
        return ::stat(QFile::encodeName(arquivo).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
    int Registros() { return Valor(Db(), u"SELECT count(*) FROM copiadeseguranca"_s).toInt(); }
    // The file pg_dump is writing, while it runs (the copy takes its name only once whole).
    static QString DumpEmAndamento()
    {
        const QString pasta = CaminhoBase(u"BACKUP"_s);
        const QStringList temporarios = TemporariosGravacao(pasta);
        return temporarios.isEmpty() ? QString() : QDir(pasta).filePath(temporarios.first());
    }

    void Executa(RespondedorTeste &respondedor, bool salvarEmOutroLocal = false)
    {
        respondedor.AoPerguntar([=](const PerguntaAlerta &p) {
            return p.texto == u"Deseja salvar essa cópia em outro local?"_s && salvarEmOutroLocal;
        });
        EfetuaCopiaSeguranca(Db(), kFuncionario, {.esperaInicialMs = 0, .momento = kMomento});
    }

    // A carried POSTGRESQL folder of `tamanho` bytes whose pg_dump writes `bytesCopia` bytes,
    // after running `antes` (shell commands in the folder).
    // A fake pg_dump that ends only once LiberaPgDump ran (30 s at most: it fails then).
    static constexpr const char *kPgDumpAteLiberado =
        "i=0; while [ ! -e liberado ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done\n"
        "[ -e liberado ] || exit 1";
    static void LiberaPgDump()
    {
        QFile liberado(CaminhoBase(u"POSTGRESQL/liberado"_s));
        liberado.open(QIODevice::WriteOnly);
    }
    static void PastaPostgresFalsa(qint64 tamanho, int bytesCopia, const QByteArray &antes = {})
    {
        const QString pasta = CaminhoBase(u"POSTGRESQL"_s);
        ASSERT_TRUE(QDir().mkpath(pasta));
        // The dump goes to the file --file names, or to the standard output without one.
        const QByteArray dump = "head -c " + QByteArray::number(bytesCopia) + " /dev/zero";
        QByteArray texto = "#!/bin/sh\n" + antes + "\narquivo=\nwhile [ $# -gt 0 ]; do [ \"$1\" = --file ] && arquivo=$2; shift; done\n"
                           "if [ -n \"$arquivo\" ]; then " + dump + " > \"$arquivo\"; else " + dump + "; fi\n";
        texto += QByteArray(std::max(qsizetype(0), 200 - texto.size()), '#');
        QFile enchimento(pasta + u"/libpq.so"_s);
        ASSERT_TRUE(enchimento.open(QIODevice::WriteOnly));
        ASSERT_TRUE(enchimento.resize(tamanho - texto.size()));
        enchimento.close();
        QFile script(pasta + u"/pg_dump"_s);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(texto);
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    std::unique_ptr<BancoTeste> m_banco;
    // Files are made as most systems make them (0644), unless the backup says otherwise.
    mode_t m_mascara = ::umask(022);
};

TEST_F(BackupTest, CopiaRealRestauravelComNomeComAspasEEComercial)
{
    RespondedorTeste respondedor;
    Executa(respondedor);

    ASSERT_TRUE(QFile::exists(Copia())) << respondedor.Textos().join(u'\n').toStdString();
    EXPECT_EQ(Modo(Copia()), 0600u);   // it holds the employees' passwords
    // Made under the fixture's umask 022, others do not even list the copies' names.
    EXPECT_EQ(Modo(CaminhoBase(u"BACKUP"_s)), 0700u);
    const auto lista = ExecutaProcesso(u"pg_restore"_s, {u"--list"_s, Copia()});
    EXPECT_EQ(lista.codigoSaida, 0) << lista.erros.toStdString();
    EXPECT_TRUE(lista.saida.contains("TABLE public emitente")) << lista.saida.toStdString();

    ASSERT_FALSE(respondedor.Textos().isEmpty());
    EXPECT_TRUE(respondedor.Textos().first().startsWith(kSucesso));
    EXPECT_EQ(Valor(Db(), u"SELECT horabackup FROM configuracao"_s), u"14-07-33"_s);
    EXPECT_EQ(Linhas(Db(), u"SELECT codusuariologado, modulo FROM copiadeseguranca"_s),
              QStringList{u"7|RETAGUARDA"_s});
}

TEST_F(BackupTest, CancelarOLocalQuatroVezesNaoCopiaMasRegistra)
{
    PastaPostgresFalsa(14000000, 1001);
    RespondedorTeste respondedor;
    Executa(respondedor, true);

    EXPECT_EQ(respondedor.PedidosArquivo().size(), 4);
    EXPECT_EQ(respondedor.PedidosArquivo().first().nomeSugerido, kArquivo);
    const QStringList textos = respondedor.Textos();
    EXPECT_TRUE(textos.contains(u"Selecione local válido para salvar a cópia. Tentativa 3 De 3"_s));
    EXPECT_FALSE(textos.contains(u"Selecione local válido para salvar a cópia. Tentativa 4 De 3"_s));
    EXPECT_EQ(Registros(), 1);
}

TEST_F(BackupTest, SalvaEmOutroLocalSubstituindo)
{
    PastaPostgresFalsa(14000000, 1500);
    const QString destino = PastaBaseTeste() + u"/pendrive.sql"_s;
    QFile antigo(destino);
    ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
    antigo.write("velho");
    antigo.close();
    RespondedorTeste respondedor;
    respondedor.RespondeArquivo(destino);
    Executa(respondedor, true);

    EXPECT_EQ(QFileInfo(destino).size(), 1500);
    EXPECT_EQ(Modo(Copia()), 0600u);
    EXPECT_EQ(Modo(destino), 0600u);
    EXPECT_TRUE(respondedor.Textos().contains(
        u"Processo finalizado. Verifique se sua cópia foi realizada corretamente."_s));
    EXPECT_EQ(Registros(), 1);
}

struct CasoTamanho
{
    const char *nome;
    qint64 pasta;
    int copia;
    QString mensagem;   // the first message shown
    bool registra;
};

class BackupTamanhosTest : public BackupTest, public ::testing::WithParamInterface<CasoTamanho>
{
};

TEST_P(BackupTamanhosTest, LimitesDaPastaEDaCopia)
{
    const CasoTamanho &caso = GetParam();
    PastaPostgresFalsa(caso.pasta, caso.copia);
    RespondedorTeste respondedor;
    Executa(respondedor);
    ASSERT_FALSE(respondedor.Textos().isEmpty());
    // Arquivos.txt is missing: a warning before the rest when the folder is big enough.
    QStringList textos = respondedor.Textos();
    if (caso.pasta >= 14000000) {
        EXPECT_EQ(textos.takeFirst(), u"Problemas com o Txt Arquivos, Entre em contato URGENTE com o Suporte!"_s);
    }
    EXPECT_TRUE(textos.first().startsWith(caso.mensagem)) << textos.first().toStdString();
    EXPECT_EQ(Registros(), caso.registra ? 1 : 0);
    EXPECT_EQ(QFile::exists(Copia()), caso.registra) << "a copy too small to be one is deleted";
}

INSTANTIATE_TEST_SUITE_P(Casos, BackupTamanhosTest, ::testing::Values(
    CasoTamanho{"pasta_pequena", 13999999, 5000, kPastaPequena, false},
    CasoTamanho{"pasta_no_limite", 14000000, 5000, kSucesso, true},
    CasoTamanho{"copia_de_1000", 14000000, 1000, kFalhaCopia, false},
    CasoTamanho{"copia_de_1001", 14000000, 1001, kSucesso, true}),
    [](const auto &info) { return std::string(info.param.nome); });

// A database named like a connection string reaches pg_dump only as a name: the copy comes
// from that database, and the server the name points at hears nothing.
TEST_F(BackupTest, NomeDoBancoComoTextoDeConexaoEhSoNome)
{
    OuvinteQueConta ouvinte;
    const ServidorTeste &servidor = Banco().Servidor();
    const QString nome = u"host=127.0.0.1 port=%1 dbname=x user=y"_s.arg(ouvinte.Porta());
    Banco().Executa(u"CREATE DATABASE \"%1\" TEMPLATE \"%2\""_s.arg(nome, ModeloComEsquema(servidor)));
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, u"backup_nome_estranho"_s);
        db.setHostName(servidor.host);
        db.setPort(servidor.porta);
        db.setUserName(servidor.usuario);
        db.setPassword(servidor.senha);
        db.setDatabaseName(nome);
        if (db.open()) {
            consulta::Executa(db, u"INSERT INTO regimetributario (nomeregime) VALUES ('Normal')"_s);
            QSqlQuery q(db);
            q.prepare(u"INSERT INTO emitente (razaosocial, codregime, codcidade) VALUES (:r, "
                      "(SELECT min(codregime) FROM regimetributario), (SELECT min(codcidade) FROM cidade))"_s);
            q.bindValue(u":r"_s, kRazao);
            ok = q.exec();
            RespondedorTeste respondedor;
            respondedor.AoPerguntar([](const PerguntaAlerta &) { return false; });
            EfetuaCopiaSeguranca(db, kFuncionario, {.esperaInicialMs = 0, .momento = kMomento});
            EXPECT_TRUE(!respondedor.Textos().isEmpty() && respondedor.Textos().first().startsWith(kSucesso))
                << respondedor.Textos().join(u'\n').toStdString();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(u"backup_nome_estranho"_s);
    Banco().Executa(u"DROP DATABASE \"%1\" WITH (FORCE)"_s.arg(nome));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ouvinte.Conexoes(), 0);
    const auto lista = ExecutaProcesso(u"pg_restore"_s, {u"--list"_s, Copia()});
    EXPECT_EQ(lista.codigoSaida, 0) << lista.erros.toStdString();
    EXPECT_TRUE(lista.saida.contains("TABLE public emitente")) << lista.saida.toStdString();
}

TEST_F(BackupTest, ArquivoListadoQueFaltaSoAvisaUmaVezCada)
{
    PastaPostgresFalsa(14000000, 2000);
    QFile lista(CaminhoBase(u"Arquivos.txt"_s));
    ASSERT_TRUE(lista.open(QIODevice::WriteOnly));
    lista.write("pg_dump\r\nfalta1.dll\r\nlibpq.so\r\nfalta2.dll\r\n");
    lista.close();
    RespondedorTeste respondedor;
    Executa(respondedor);
    EXPECT_EQ(respondedor.Textos().count(kFaltaArquivo), 2);
    EXPECT_EQ(Registros(), 1);
}
} // namespace

namespace {
QWidget *JanelaCopia()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == u"FCopiaSeguranca"_s && w->isVisible())
            return w;
    return nullptr;
}
} // namespace

// Under a window manager the progress window showed an empty frame for the whole copy, over
// the main strip: the copy held the program before the window was painted. What the window
// shows on the screen while pg_dump runs is its picture and its text, centred on the desktop.
TEST_F(BackupTest, JanelaPintadaECentradaEnquantoCopia)
{
    // pg_dump ends only once the test has seen the window during the copy.
    PastaPostgresFalsa(14000000, 1001, kPgDumpAteLiberado);
    QWidget faixa;
    faixa.setGeometry(0, 0, 1016, 71);
    faixa.show();
    QApplication::setActiveWindow(&faixa);

    QImage naTela;
    QImage desenho;
    QRect geometria;
    QMargins moldura;
    Qt::WindowFlags flags;
    std::optional<TDicasBarraTitulo> dicas;
    const QWindow *dona = nullptr;
    bool copiaDuranteODump = true;
    QTimer vigia;
    vigia.setInterval(20);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        QWidget *janela = JanelaCopia();
        const QString dump = DumpEmAndamento();
        if (!naTela.isNull() || !janela || dump.isEmpty() || QFileInfo(dump).size() != 0)
            return;
        // What the platform holds of the window: what it painted, not what it would paint.
        naTela = janela->screen()->grabWindow(janela->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        desenho = janela->grab().toImage().convertToFormat(QImage::Format_RGB32);
        geometria = janela->geometry();
        moldura = MolduraJanela(*janela);
        flags = janela->windowFlags();
        dicas = DicasDaJanela(*janela);
        dona = janela->windowHandle()->transientParent();
        copiaDuranteODump = QFile::exists(Copia());
        LiberaPgDump();
    });
    vigia.start();
    RespondedorTeste respondedor;
    Executa(respondedor);
    vigia.stop();

    ASSERT_FALSE(naTela.isNull()) << "the window was not seen while pg_dump ran";
    EXPECT_FALSE(copiaDuranteODump) << "the copy takes its name only once whole";
    EXPECT_EQ(naTela.size(), geometria.size());
    EXPECT_TRUE(naTela == desenho) << "painted on the screen as drawn";
    // The text, dark on white, and the picture beside it.
    int escuros = 0;
    for (int y = 0; y < naTela.height(); ++y)
        for (int x = 0; x < naTela.width(); ++x)
            escuros += qGray(naTela.pixel(x, y)) < 100;
    EXPECT_GT(escuros, 200);
    EXPECT_EQ(naTela.pixel(2, 2), qRgb(255, 255, 255));

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The frame in the middle, the client below its title bar (placed as the frame's position, the
    // client came down by the frame's top: a title bar under a window manager, 2 px here).
    EXPECT_EQ(geometria.marginsAdded(moldura).center(), area.center()) << moldura.top();
    EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint));
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    // The copy turns every close down: the window manager offers none.
    ASSERT_TRUE(dicas.has_value());
    EXPECT_EQ(dicas->funcoes & DicaBarraTitulo::FuncFecha, 0u);
    EXPECT_EQ(dona, faixa.windowHandle()) << "kept above the window it was opened over";

    EXPECT_EQ(JanelaCopia(), nullptr);
    const QStringList textos = respondedor.Textos();
    EXPECT_TRUE(std::any_of(textos.cbegin(), textos.cend(), [](const QString &t) { return t.startsWith(kSucesso); }))
        << textos.join(u'\n').toStdString();
    EXPECT_EQ(Registros(), 1);
}

// A close request while the copy runs (the window manager's close button or Alt+F4) is ignored:
// the window stays and the copy completes.
TEST_F(BackupTest, PedidoDeFecharDuranteACopiaNaoFecha)
{
    PastaPostgresFalsa(14000000, 1001, kPgDumpAteLiberado);
    bool pedido = false;
    bool ficou = false;
    QTimer vigia;
    vigia.setInterval(20);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        QWidget *janela = JanelaCopia();
        if (pedido || !janela || DumpEmAndamento().isEmpty())
            return;
        pedido = true;
        PedeFecharPelaJanela(*janela);
        ficou = JanelaCopia() == janela;
        LiberaPgDump();
    });
    vigia.start();
    RespondedorTeste respondedor;
    Executa(respondedor);
    vigia.stop();

    ASSERT_TRUE(pedido) << "the window was not seen while pg_dump ran";
    EXPECT_TRUE(ficou);
    const QStringList textos = respondedor.Textos();
    EXPECT_TRUE(std::any_of(textos.cbegin(), textos.cend(), [](const QString &t) { return t.startsWith(kSucesso); }))
        << textos.join(u'\n').toStdString();
    EXPECT_TRUE(QFile::exists(Copia()));
    EXPECT_EQ(Registros(), 1);
}

// The password reaches pg_dump through its environment only, never among its arguments; the
// dump reaches the copy through its standard output (a file the program opened, beside the
// copy, which takes the copy's name once whole), never through a path pg_dump opens.
TEST_F(BackupTest, SenhaSoPeloAmbienteEDumpNumTemporario)
{
    ASSERT_FALSE(Db().password().isEmpty());
    PastaPostgresFalsa(14000000, 1001,
                       "printf '%s\\n' \"$@\" > argumentos.txt; printf '%s' \"$PGPASSWORD\" > senha.txt");
    RespondedorTeste respondedor;
    Executa(respondedor);
    EXPECT_EQ(Registros(), 1) << respondedor.Textos().join(u'\n').toStdString();
    const QStringList argumentos =
        QString::fromUtf8(LeArquivo(CaminhoBase(u"POSTGRESQL/argumentos.txt"_s))).split(u'\n');
    EXPECT_FALSE(argumentos.join(u' ').contains(Db().password())) << argumentos.join(u' ').toStdString();
    EXPECT_EQ(QString::fromUtf8(LeArquivo(CaminhoBase(u"POSTGRESQL/senha.txt"_s))), Db().password());
    EXPECT_FALSE(argumentos.contains(u"--file"_s)) << argumentos.join(u' ').toStdString();
    EXPECT_EQ(QFileInfo(Copia()).size(), 1001);
}

// A disk that takes no file past 64 KB cuts the real dump: the backup fails naming the file and
// the reason, leaves no partial file, keeps the earlier backups byte for byte (one of the same
// name among them) and records nothing.
TEST_F(BackupTest, DumpCortadoPeloDiscoFalhaEGuardaAsCopiasAnteriores)
{
    const QString ontem = CaminhoBase(u"BACKUP/TRANSPORTES_04-03-2026_10-00-00.sql"_s);
    const QByteArray bytesOntem = "PGDMP cópia de ontem";
    const QByteArray mesmoNome = "PGDMP cópia do mesmo segundo";
    PlantaArquivo(ontem, bytesOntem);
    PlantaArquivo(Copia(), mesmoNome);
    RespondedorTeste respondedor;
    {
        LimiteTamanhoArquivo limite(65536);
        Executa(respondedor);
    }
    const QStringList textos = respondedor.Textos();
    ASSERT_EQ(textos.size(), 1) << textos.join(u'\n').toStdString();
    EXPECT_TRUE(textos.first().startsWith(kFalhaCopia + u"\nNão foi possível gravar o arquivo "_s))
        << textos.first().toStdString();
    ConfereEscritaCortada(Copia(), mesmoNome, textos.first());
    EXPECT_EQ(LeArquivo(ontem), bytesOntem);
    // Left open (0755) by an older start, the folder is closed all the same.
    EXPECT_EQ(Modo(CaminhoBase(u"BACKUP"_s)), 0700u);
    EXPECT_EQ(Registros(), 0);
    EXPECT_EQ(Valor(Db(), u"SELECT coalesce(horabackup, '') FROM configuracao"_s), QString());
}

// The copy to another place is cut (the pen drive fills up): the file there keeps its old
// bytes, the clerk reads which file and why, and the backup is not recorded.
TEST_F(BackupTest, CopiaEmOutroLocalCortadaGuardaOArquivoDeLa)
{
    PastaPostgresFalsa(14000000, 1500);
    const QString destino = PastaBaseTeste() + u"/pendrive.sql"_s;
    PlantaArquivo(destino, "velho");
    RespondedorTeste respondedor;
    respondedor.RespondeArquivo(destino);
    std::optional<LimiteTamanhoArquivo> limite;
    respondedor.AoPerguntar([&](const PerguntaAlerta &p) {
        if (p.texto != u"Deseja salvar essa cópia em outro local?"_s)
            return false;
        limite.emplace(1000);
        return true;
    });
    EfetuaCopiaSeguranca(Db(), kFuncionario, {.esperaInicialMs = 0, .momento = kMomento});
    limite.reset();

    const QStringList textos = respondedor.Textos();
    ASSERT_FALSE(textos.isEmpty());
    EXPECT_TRUE(textos.last().startsWith(
        u"Erro! Problemas ao salvar o Backup em outro lugar, Entre em contato com o Suporte!\n"_s))
        << textos.last().toStdString();
    ConfereEscritaCortada(destino, QByteArray("velho"), textos.last());
    EXPECT_EQ(QFileInfo(Copia()).size(), 1500);   // the backup itself was whole
    EXPECT_EQ(Registros(), 0);
}

namespace {
// The other user's 0666 file beside the backup folder.
QString CopiaDeOutro()
{
    const QString outro = CaminhoBase(u"outra/copia.sql"_s);
    PlantaArquivo(outro, "do outro usuário");
    if (::chmod(QFile::encodeName(outro).constData(), 0666) != 0)
        ADD_FAILURE() << "chmod";
    DeOutroUsuario(outro);
    return outro;
}

void LinkDeOutro(const QString &destino, const QString &link)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(link).absolutePath()));
    ASSERT_TRUE(QFile::link(destino, link));
    DeOutroUsuario(link);
}
} // namespace

// The backup's name is easy to guess (company and time): another user's link or file at it, in
// a folder that user can write, never gets the dump (it holds the employees' passwords), nor
// does one who swaps the file while pg_dump writes, nor another user's BACKUP folder (a link or
// their own) in a base folder every user may write. The copy is the user's and 0600, or the
// backup is refused naming the file or the folder and recorded nowhere.
TEST_F(BackupTest, CopiaSoOndeFoiNomeadaESoDoDono)
{
    EXIGE_OUTRO_USUARIO();
    struct Caso
    {
        const char *nome;
        std::function<QString(const QString &copia)> planta; // returns the other user's file
        QString motivo;                                      // empty: the copy is made
        bool trocaDuranteODump = false;
        // The temporary file's name swapped for a link to the other user's file between its last
        // look and its rename.
        bool trocaAntesDeRenomear = false;
        bool naPasta = false; // refused at the BACKUP folder, before any dump
    };
    const auto pastaBackupComoLink = [](mode_t modoBase) {
        const QString outra = QFileInfo(CopiaDeOutro()).absolutePath();
        DeOutroUsuario(outra);
        LinkDeOutro(outra, CaminhoBase(u"BACKUP"_s));
        ::chmod(QFile::encodeName(PastaBase()).constData(), modoBase);
        return CaminhoBase(u"outra/copia.sql"_s);
    };
    // The other user's own BACKUP folder, open to all.
    const auto pastaBackupDeOutro = [](mode_t modoBase) {
        const QString outro = CopiaDeOutro();
        const QString pasta = CaminhoBase(u"BACKUP"_s);
        QDir().mkpath(pasta);
        ::chmod(QFile::encodeName(pasta).constData(), 0777);
        DeOutroUsuario(pasta);
        ::chmod(QFile::encodeName(PastaBase()).constData(), modoBase);
        return outro;
    };
    const QString kBackupLinkDeOutro = u"a pasta \"BACKUP\" do caminho é um link simbólico de outro usuário"_s;
    const QString kBackupDeOutro = u"a pasta \"BACKUP\" do caminho pertence a outro usuário e fica numa pasta que "
                                   "outros usuários podem alterar"_s;
    const Caso casos[] = {
        {"link_de_outro", [](const QString &copia) {
             const QString outro = CopiaDeOutro();
             LinkDeOutro(outro, copia);
             return outro;
         }, u"há no lugar do arquivo um link simbólico de outro usuário"_s},
        {"arquivo_0666_de_outro", [](const QString &copia) {
             const QString outro = CopiaDeOutro();
             QDir().mkpath(QFileInfo(copia).absolutePath());
             QFile::rename(outro, copia);
             return copia;
         }, {}},
        {"vinculo_fisico_com_arquivo_de_outro", [](const QString &copia) {
             const QString outro = CopiaDeOutro();
             QDir().mkpath(QFileInfo(copia).absolutePath());
             ::link(QFile::encodeName(outro).constData(), QFile::encodeName(copia).constData());
             return outro;
         }, {}},
        {"pasta_aberta_a_todos_com_link_de_outro", [](const QString &copia) {
             const QString pasta = QFileInfo(copia).absolutePath();
             QDir().mkpath(pasta);
             ::chmod(QFile::encodeName(pasta).constData(), 01777);
             DeOutroUsuario(pasta);
             const QString outro = CopiaDeOutro();
             LinkDeOutro(outro, copia);
             return outro;
         }, u"há no lugar do arquivo um link simbólico de outro usuário"_s},
        {"troca_durante_o_dump", [](const QString &) { return CopiaDeOutro(); },
         u"o arquivo temporário foi trocado por outro durante a gravação"_s, true},
        {"troca_antes_de_renomear", [](const QString &) { return CopiaDeOutro(); },
         u"o arquivo temporário foi trocado por outro durante a gravação, e o que está no lugar do arquivo não é "
         "o que foi gravado"_s, false, true},
        // The backup folder itself another user's link to a folder of theirs, in a base folder
        // open to every user, without and with the sticky bit.
        {"pasta_backup_link_de_outro_em_pasta_compartilhada", [&](const QString &) { return pastaBackupComoLink(0777); },
         kBackupLinkDeOutro, false, false, true},
        {"pasta_backup_link_de_outro_em_pasta_com_sticky", [&](const QString &) { return pastaBackupComoLink(01777); },
         kBackupLinkDeOutro, false, false, true},
        {"pasta_backup_de_outro_em_pasta_compartilhada", [&](const QString &) { return pastaBackupDeOutro(0777); },
         kBackupDeOutro, false, false, true},
        {"pasta_backup_de_outro_em_pasta_com_sticky", [&](const QString &) { return pastaBackupDeOutro(01777); },
         kBackupDeOutro, false, false, true},
    };
    struct stat base {};
    ASSERT_EQ(::stat(QFile::encodeName(PastaBase()).constData(), &base), 0);
    const auto restauraBase = qScopeGuard([&] { ::chmod(QFile::encodeName(PastaBase()).constData(), base.st_mode & 07777); });
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        ::chmod(QFile::encodeName(PastaBase()).constData(), base.st_mode & 07777);
        QFile::remove(CaminhoBase(u"BACKUP"_s));
        QDir(CaminhoBase(u"BACKUP"_s)).removeRecursively();
        QDir(CaminhoBase(u"outra"_s)).removeRecursively();
        const int registros = Registros();
        const QString outro = caso.planta(Copia());
        const auto momento = MomentoGravacao::AntesDeRenomear;
        const GanchoGravacao anterior = DefineGanchoGravacao(momento, [&](const QString &temporario) {
            if (!caso.trocaAntesDeRenomear)
                return;
            const QString link = temporario + u".link"_s;
            if (QFile::link(outro, link)) {
                DeOutroUsuario(link);
                ::rename(QFile::encodeName(link).constData(), QFile::encodeName(temporario).constData());
            }
        });
        const auto restauraGancho = qScopeGuard([&] { DefineGanchoGravacao(momento, anterior); });
        // Swapped as another user who can write the folder would: the temporary file's name
        // made a link to that user's file before pg_dump writes a byte.
        const QByteArray troca = "for f in ../BACKUP/.*parcial; do rm -f \"$f\"; ln -s '"
                                 + QFile::encodeName(outro) + "' \"$f\"; chown -h 65534 \"$f\"; done";
        PastaPostgresFalsa(14000000, 1500, caso.trocaDuranteODump ? troca : QByteArray());
        PlantaArquivo(CaminhoBase(u"Arquivos.txt"_s), "pg_dump\n");
        const ArquivoAberto outroAntes(outro);
        ASSERT_TRUE(outroAntes.Aberto());
        const RetratoArquivo retratoOutro = outroAntes.Agora();
        RespondedorTeste respondedor;
        Executa(respondedor);

        EXPECT_EQ(outroAntes.Agora().bytes, retratoOutro.bytes);
        EXPECT_EQ(outroAntes.Agora().modo, 0666u);
        const QStringList textos = respondedor.Textos();
        ASSERT_FALSE(textos.isEmpty());
        if (caso.motivo.isEmpty()) {
            EXPECT_TRUE(textos.first().startsWith(kSucesso)) << textos.first().toStdString();
            EXPECT_EQ(RetratoDoCaminho(Copia()), (RetratoArquivo{::geteuid(), 0600, 1, QByteArray(1500, '\0')}));
            EXPECT_EQ(Registros(), registros + 1);
        } else if (caso.naPasta) {
            EXPECT_EQ(textos.first(), u"Erro! Não foi possível criar a pasta BACKUP, Entre em contato com o Suporte!\n"_s
                                          + MensagemPastaNaoCriada(CaminhoBase(u"BACKUP"_s), caso.motivo));
            EXPECT_EQ(Registros(), registros);
        } else {
            EXPECT_EQ(textos.first(), kFalhaCopia + u"\n"_s + MensagemArquivoNaoGravado(Copia(), caso.motivo));
            EXPECT_EQ(Registros(), registros);
        }
        // Nothing of the routine's is left; the other user's link is theirs, and their folder
        // holds only their file.
        for (const QString &nome : TemporariosGravacao(CaminhoBase(u"BACKUP"_s)))
            EXPECT_TRUE(caso.trocaDuranteODump && QFileInfo(CaminhoBase(u"BACKUP/"_s + nome)).isSymLink())
                << nome.toStdString();
        for (const QString &nome : QDir(CaminhoBase(u"outra"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            EXPECT_EQ(nome, u"copia.sql"_s);
        if (caso.naPasta && !QFileInfo(CaminhoBase(u"BACKUP"_s)).isSymLink()) {
            EXPECT_EQ(QDir(CaminhoBase(u"BACKUP"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList());
        }
    }
}

// A leftover of a killed write in the dump program's folder is not one of its files: it does
// not make a folder too small look big enough.
TEST_F(BackupTest, SobraNaPastaPostgresNaoContaNoTamanho)
{
    PastaPostgresFalsa(13999900, 1001);
    const QString pasta = CaminhoBase(u"POSTGRESQL"_s);
    const auto sobra = DeixaSobra(pasta, u"libpq.so"_s, false, 0);
    ASSERT_TRUE(sobra);
    ASSERT_TRUE(QFile::resize(QDir(pasta).filePath(sobra->nome), 1000));
    EXPECT_EQ(TamanhoPasta(pasta), 13999900);
    RespondedorTeste respondedor;
    Executa(respondedor);
    ASSERT_FALSE(respondedor.Textos().isEmpty());
    EXPECT_EQ(respondedor.Textos().first(), kPastaPequena);
    EXPECT_EQ(Registros(), 0);
}
