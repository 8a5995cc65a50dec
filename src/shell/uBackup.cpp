#include "uBackup.h"

#include "dbDMListaBancos.h"
#include "uGeometriaJanela.h"
#include "uGerenciadorJanelas.h"
#include "ini/IniFile.h"
#include "proc/Processo.h"
#include "util/GravacaoArquivoApoio.h"
#include "util/PastaBase.h"
#include "util/Respondedor.h"
#include "Exception.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>

#include <exception>
#include <functional>
#include <thread>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 TamanhoMinimoPastaPostgres = 14000000;
constexpr qint64 TamanhoMinimoCopia = 1001;
const QString FalhaCopia = u"Ocorreu um erro ao efetuar a Cópia de Segurança, Entre em contato com o Suporte!"_s;

QPointer<TFCopiaSeguranca> g_janela;

void Avisa(const QString &texto)
{
    ExibeAlerta(texto, TTipoAlerta::TAPressioneESC);
}

QString PastaPostgres()
{
    return CaminhoBase(u"POSTGRESQL"_s);
}

// Step failures that end the backup with their own message.
struct FalhaEtapa
{
    QString mensagem;
};

QString RazaoSocialEmitente(const QSqlDatabase &conexao)
{
    QSqlQuery q(conexao);
    if (!q.exec(u"SELECT razaosocial FROM emitente ORDER BY codemitente LIMIT 1"_s))
        throw Exception(u"Erro ao ler o emitente: %1"_s.arg(q.lastError().text()));
    return q.next() ? q.value(0).toString() : QString();
}

QString PortaBanco(const QSqlDatabase &conexao)
{
    const QString padrao = conexao.port() > 0 ? QString::number(conexao.port()) : u"5432"_s;
    const IniFile ini(CaminhoArquivoConfiguracao());
    const QString porta = ini.ReadString(u"dadosbanco"_s, u"porta"_s).trimmed();
    return porta.isEmpty() ? padrao : porta;
}

void MostraJanela()
{
    if (!g_janela)
        g_janela = new TFCopiaSeguranca;
    CentraNaTela(*g_janela);
    // Above the window it was opened over, without buttons on its title bar, from its first showing.
    (void)g_janela->winId();
    InformaGerenciadorJanelas(*g_janela);
    g_janela->show();
    g_janela->raise();
    QCoreApplication::processEvents();
}

// Runs `trabalho` on a thread of its own, or waits `ms` when there is none, while the windows
// keep painting (a window manager shows the progress window only after it is asked to, and
// asks again whenever it was covered). The progress window is modal: the other windows take no
// click or key meanwhile. Rethrows what `trabalho` threw.
void AguardaPintando(const std::function<void()> &trabalho, int ms = 0)
{
    QEventLoop laco;
    std::exception_ptr falha;
    std::thread executor;
    if (trabalho) {
        executor = std::thread([&] {
            try {
                trabalho();
            } catch (...) {
                falha = std::current_exception();
            }
            QMetaObject::invokeMethod(&laco, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } else {
        QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    }
    laco.exec();
    if (executor.joinable())
        executor.join();
    if (falha)
        std::rethrow_exception(falha);
}

void EscondeJanela()
{
    delete g_janela;
}

// pg_dump reads a --dbname holding "=" or starting like a URI as a whole connection string
// (host and port included); a quoted dbname='...' makes any name only a name.
QString SoONomeDoBanco(const QString &banco)
{
    QString nome = banco;
    nome.replace(u"\\"_s, u"\\\\"_s).replace(u"'"_s, u"\\'"_s);
    return u"dbname='"_s + nome + u'\'';
}

// What pg_dump needs of the main connection, read on the thread that owns it.
struct TServidorCopia
{
    QString host;
    QString porta;
    QString usuario;
    QString senha;
    QString banco;
};

TServidorCopia ServidorCopia(const QSqlDatabase &conexao, const QString &porta)
{
    return {conexao.hostName().isEmpty() ? u"localhost"_s : conexao.hostName(), porta, conexao.userName(),
            conexao.password(), conexao.databaseName()};
}

// The reason pg_dump's messages give for a dump it could not write, in our words; empty when
// they name none of the disk's refusals.
QString MotivoDiscoPgDump(const QByteArray &mensagens)
{
    static const std::pair<const char *, int> motivos[] = {
        {"No space left on device", ENOSPC}, {"Disk quota exceeded", EDQUOT},
        {"File too large", EFBIG},           {"Input/output error", EIO},
    };
    for (const auto &[texto, codigo] : motivos)
        if (mensagens.contains(texto))
            return DescricaoErroSistema(codigo);
    return {};
}

// Dumps the database into `destino`; the reason when the dump did not end whole, empty when it did.
// pg_dump writes to its standard output, which is the file opened here: it never opens a path
// of the folder, which another user could swap while it runs.
QString RodaPgDump(const TServidorCopia &servidor, const QString &destino)
{
    const QString programa = ProgramaPgDump();
    if (programa.isEmpty())
        throw Exception(u"pg_dump não encontrado"_s);
    const QString host = ResolveIPServidor(servidor.host);
    const int arquivo = ::open(QFile::encodeName(destino).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (arquivo < 0)
        return DescricaoErroSistema(errno);
    const auto fecha = qScopeGuard([arquivo] { ::close(arquivo); });
    TOpcoesProcesso opcoes;
    opcoes.descritorSaida = arquivo;
    opcoes.pastaTrabalho = QFileInfo(programa).absolutePath();
    opcoes.ambiente.insert(u"PGPASSWORD"_s, servidor.senha);
    // Its messages in one language, so that a disk's refusal is recognised.
    opcoes.ambiente.insert(u"LC_ALL"_s, u"C"_s);
    const TResultadoProcesso r =
        ExecutaProcesso(programa,
                        {u"--host"_s, host, u"--port"_s, servidor.porta, u"--username"_s, servidor.usuario,
                         u"--format"_s, u"c"_s, u"--verbose"_s, u"--dbname"_s, SoONomeDoBanco(servidor.banco)},
                        opcoes);
    if (!r.iniciou)
        return r.erro;
    // A file-size limit ends it by this signal unless the signal is ignored.
    if (r.sinal == SIGXFSZ)
        return DescricaoErroSistema(EFBIG);
    if (r.codigoSaida == 0)
        return {};
    const QString motivo = MotivoDiscoPgDump(r.erros);
    if (!motivo.isEmpty())
        return motivo;
    return r.sinal != 0 ? r.erro : u"o pg_dump terminou com o código %1"_s.arg(r.codigoSaida);
}

// The dump, put in place only when pg_dump ended well and left a file big enough to be one.
void GravaCopia(const TServidorCopia &servidor, const QString &arquivo)
{
    try {
        // The copy holds the employees' passwords: its owner's only; a new dump is never equal to
        // a file already there.
        OpcoesGravacao opcoes = OpcoesSoDoDono();
        opcoes.pularSeIgual = false;
        GravaArquivoPor(arquivo, [&](const QString &temporario, QString &motivo) {
            AguardaPintando([&] { motivo = RodaPgDump(servidor, temporario); });
            const qint64 tamanho = TamanhoArquivo(temporario);
            if (motivo.isEmpty() && tamanho < TamanhoMinimoCopia)
                motivo = u"a cópia tem só %1 bytes"_s.arg(tamanho);
            return motivo.isEmpty();
        }, -1, opcoes);
    } catch (const EArquivoNaoGravado &e) {
        throw FalhaEtapa{FalhaCopia + u"\n"_s + e.Message()};
    }
}

void GravaHoraBackup(const QSqlDatabase &conexao, const QString &hora)
{
    QSqlQuery q(conexao);
    q.prepare(u"UPDATE configuracao SET horabackup = :hora WHERE codconfiguracao = "
              "(SELECT min(codconfiguracao) FROM configuracao)"_s);
    q.bindValue(u":hora"_s, hora);
    if (!q.exec() || q.numRowsAffected() < 1)
        throw FalhaEtapa{u"Erro! Gravar hora do Backup na Configuração, Entre em contato com o Suporte!"_s};
}

void OfereceOutroLocal(const QString &arquivo, const QString &nomeSugerido)
{
    if (!ExibeAlerta(u"Deseja salvar essa cópia em outro local?"_s, TTipoAlerta::TASimNao))
        return;
    TPedidoArquivo pedido;
    pedido.tipo = TTipoDialogoArquivo::Salvar;
    pedido.nomeSugerido = nomeSugerido;
    pedido.extensaoPadrao = u"sql"_s;
    std::optional<QString> escolha = EscolheArquivo(pedido);
    for (int tentativa = 1; !escolha && tentativa <= 3; ++tentativa) {
        Avisa(u"Selecione local válido para salvar a cópia. Tentativa %1 De 3"_s.arg(tentativa));
        escolha = EscolheArquivo(pedido);
    }
    if (!escolha)
        return;
    if (QFileInfo(*escolha).canonicalFilePath() == QFileInfo(arquivo).canonicalFilePath())
        return;
    try {
        GravaArquivoPor(*escolha, [&](const QString &temporario, QString &motivo) {
            return CopiaArquivoPara(arquivo, temporario, motivo);
        }, TamanhoArquivo(arquivo), OpcoesSoDoDono());
    } catch (const EArquivoNaoGravado &e) {
        throw FalhaEtapa{u"Erro! Problemas ao salvar o Backup em outro lugar, Entre em contato com o Suporte!\n"_s
                         + e.Message()};
    }
    Avisa(u"Processo finalizado. Verifique se sua cópia foi realizada corretamente."_s);
}

void RegistraCopia(const QSqlDatabase &conexao, int codFuncionarioLogado)
{
    QSqlQuery q(conexao);
    q.prepare(u"insert into copiadeseguranca (CODUSUARIOLOGADO, MODULO) values (:CODUSUARIOLOGADO, :MODULO);"_s);
    q.bindValue(u":CODUSUARIOLOGADO"_s, codFuncionarioLogado);
    q.bindValue(u":MODULO"_s, u"RETAGUARDA"_s);
    if (!q.exec())
        throw Exception(u"Erro ao registrar a cópia de segurança: %1"_s.arg(q.lastError().text()));
}
} // namespace

TFCopiaSeguranca::TFCopiaSeguranca(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(u"FCopiaSeguranca"_s);
    setWindowTitle(u"Cópia de Segurança"_s);
    RecusaPedidoFechar(*this);
    // Nothing else takes a click while the copy runs.
    setWindowModality(Qt::ApplicationModal);
    setAutoFillBackground(true);
    QPalette branco = palette();
    branco.setColor(QPalette::Window, Qt::white);
    branco.setColor(QPalette::WindowText, Qt::black);
    setPalette(branco);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    auto *figura = new QLabel;
    figura->setObjectName(u"Image1"_s);
    figura->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(48, 48));
    figura->setAlignment(Qt::AlignCenter);
    layout->addWidget(figura);
    auto *texto = new QLabel(u"Cópia de segurança em andamento,\n... Aguarde sua finalização"_s);
    texto->setObjectName(u"Label1"_s);
    texto->setTextFormat(Qt::PlainText);
    texto->setAlignment(Qt::AlignCenter);
    layout->addWidget(texto, 1);
    setFixedSize(380, 120);
}

void TFCopiaSeguranca::closeEvent(QCloseEvent *evento)
{
    // It goes when the copy ends, not by Alt+F4 or the window manager.
    evento->ignore();
}

qint64 TamanhoPasta(const QString &pasta)
{
    qint64 total = 0;
    QDirIterator it(pasta, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (!EhArquivoTemporarioGravacao(it.fileName()))
            total += it.fileInfo().size();
    }
    return total;
}

qint64 TamanhoArquivo(const QString &caminho)
{
    const QFileInfo info(caminho);
    return info.isFile() ? info.size() : 0;
}

QString ProgramaPgDump()
{
    const QFileInfo carregado(QDir(PastaPostgres()).filePath(u"pg_dump"_s));
    if (carregado.isFile() && carregado.isExecutable())
        return carregado.absoluteFilePath();
    return QStandardPaths::findExecutable(u"pg_dump"_s);
}

bool VerificaArquivosBackup()
{
    const QString pasta = PastaPostgres();
    if (!QFileInfo(pasta).isDir()) {
        // Without a carried folder the system's client tools are used.
        if (!ProgramaPgDump().isEmpty())
            return true;
        Avisa(u"Problemas com Aquivos Necessários para o Backup, Entre em contato URGENTE com o Suporte!"_s);
        return false;
    }
    if (TamanhoPasta(pasta) < TamanhoMinimoPastaPostgres) {
        Avisa(u"Problemas com Aquivos Necessários para o Backup, Entre em contato URGENTE com o Suporte!"_s);
        return false;
    }
    QFile lista(CaminhoBase(u"Arquivos.txt"_s));
    if (!lista.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Avisa(u"Problemas com o Txt Arquivos, Entre em contato URGENTE com o Suporte!"_s);
        return true;
    }
    while (!lista.atEnd()) {
        const QString linha = QString::fromUtf8(lista.readLine()).trimmed();
        if (linha.isEmpty())
            continue;
        if (!QFileInfo::exists(QDir(pasta).filePath(linha)))
            Avisa(u"Ocorreu um erro efetuar a Cópia de Segurança, Entre em contato URGENTE com o Suporte!"_s);
    }
    return true;
}

QString ResolveIPServidor(const QString &host)
{
    addrinfo dica{};
    dica.ai_family = AF_INET;
    dica.ai_socktype = SOCK_STREAM;
    addrinfo *lista = nullptr;
    const int erro = ::getaddrinfo(host.toUtf8().constData(), nullptr, &dica, &lista);
    if (erro != 0 || !lista)
        throw Exception(u"Não foi possível resolver o endereço de %1: %2"_s
                            .arg(host, QString::fromLocal8Bit(gai_strerror(erro))));
    char texto[INET_ADDRSTRLEN] = {};
    const auto *endereco = reinterpret_cast<const sockaddr_in *>(lista->ai_addr);
    ::inet_ntop(AF_INET, &endereco->sin_addr, texto, sizeof texto);
    ::freeaddrinfo(lista);
    return QString::fromLatin1(texto);
}

QString NomeArquivoCopiaSeguranca(const QString &razaoSocial, const QDateTime &momento)
{
    QString nome = razaoSocial;
    nome.replace(u' ', u'_').replace(u'/', u'_');
    return nome + momento.toString(u"_dd-MM-yyyy_HH-mm-ss"_s) + u".sql"_s;
}

void EfetuaCopiaSeguranca(const QSqlDatabase &conexao, int codFuncionarioLogado,
                          const TOpcoesCopiaSeguranca &opcoes)
{
    const QString razaoSocial = RazaoSocialEmitente(conexao);
    const QString porta = PortaBanco(conexao);
    try {
        if (!VerificaArquivosBackup())
            return;
    } catch (const std::exception &) {
        Avisa(u"Erro! faltando o arquivo, Arquivos.txt, Entre em contato com o Suporte!"_s);
        return;
    }
    // One moment names the file and the recorded time, so date and time cannot straddle
    // midnight.
    const QDateTime momento = opcoes.momento.isValid() ? opcoes.momento : QDateTime::currentDateTime();
    const QString pastaBackup = CaminhoBase(u"BACKUP"_s);
    const QString nomeArquivo = NomeArquivoCopiaSeguranca(razaoSocial, momento);
    const QString arquivo = QDir(pastaBackup).filePath(nomeArquivo);
    const QString hora = momento.toString(u"HH-mm-ss"_s);
    const TServidorCopia servidor = ServidorCopia(conexao, porta);
    try {
        try {
            MostraJanela();
            if (opcoes.esperaInicialMs > 0)
                AguardaPintando({}, opcoes.esperaInicialMs);
            if (const QString motivo = CriaPastaReservada(pastaBackup); !motivo.isEmpty())
                throw FalhaEtapa{u"Erro! Não foi possível criar a pasta BACKUP, Entre em contato com o Suporte!\n"_s
                                 + MensagemPastaNaoCriada(pastaBackup, motivo)};
            GravaCopia(servidor, arquivo);
            EscondeJanela();
        } catch (const FalhaEtapa &) {
            throw;
        } catch (const std::exception &) {
            throw FalhaEtapa{u"Erro faltando a Pasta POSTGRESQL, Entre em contato com o Suporte!"_s};
        }
        Avisa(u"Cópia Concluída com Sucesso em "_s + QDir::toNativeSeparators(pastaBackup + u"/"_s));
        GravaHoraBackup(conexao, hora);
        try {
            OfereceOutroLocal(arquivo, nomeArquivo);
        } catch (const FalhaEtapa &) {
            throw;
        } catch (const std::exception &) {
            throw FalhaEtapa{u"Erro! Problemas ao salvar o Backup em outro lugar, Entre em contato com o Suporte!"_s};
        }
    } catch (const FalhaEtapa &falha) {
        EscondeJanela();
        Avisa(falha.mensagem);
        return;
    }
    RegistraCopia(conexao, codFuncionarioLogado);
}
