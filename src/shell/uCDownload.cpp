/*
 * Downloads one file over HTTPS on a worker thread and reports back on the thread that owns the
 * object. Baixar derives a file name from the address, turns away requests it cannot serve, asks
 * the size with a HEAD and starts Trabalha, which streams the GET into a temporary file. Progress
 * is posted without waiting, while the end is handed over with a wait and reaches the caller
 * through Termina. m_cancelar is the flag that carries a stop request to the worker.
 */
#include "uCDownload.h"

#include "http/HttpCliente.h"
#include "util/PastaBase.h"
#include "util/GravacaoArquivoApoio.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <functional>

using namespace Qt::StringLiterals;

namespace {
// Writes through to the file and tells, after each write, how much has arrived.
class TDestinoComProgresso : public QIODevice
{
public:
    // QIODevice refuses writes on a device that is not open, so the wrapper opens itself here. It
    // keeps only a reference: `destino` must outlive it.
    TDestinoComProgresso(QIODevice &destino, std::function<void(qint64)> aviso)
        : m_destino(destino), m_aviso(std::move(aviso))
    {
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *dados, qint64 tamanho) override
    {
        const qint64 escrito = m_destino.write(dados, tamanho);
        // Only bytes the file accepted are counted. The result goes back unchanged, so a short or
        // failed write reaches whoever is writing.
        if (escrito > 0) {
            m_total += escrito;
            m_aviso(m_total);
        }
        return escrito;
    }

private:
    QIODevice &m_destino;
    std::function<void(qint64)> m_aviso;
    qint64 m_total = 0;
};
} // namespace

TCDownload::TCDownload(QObject *parent) : QObject(parent) {}

TCDownload::~TCDownload()
{
    // The loop has to come before the join: joining at once would block the very thread whose
    // event loop the worker is waiting for.
    Stop();
    // The worker hands its end to this thread and waits for it.
    while (m_baixando)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (m_thread.joinable())
        m_thread.join();
}

QString TCDownload::NomeArquivoDaUrl(const QString &url)
{
    const qsizetype barra = url.lastIndexOf(u'/');
    if (barra < 0) {
        const qsizetype interrogacao = url.indexOf(u'?');
        return interrogacao < 0 ? url : url.mid(interrogacao + 1);
    }
    // A "?" before the last slash means that slash belongs to the query, so the whole query
    // becomes the name: "srv/get?f=x/y.zip" gives "f=x/y.zip", which Baixar then refuses for its
    // slash. With "srv/a/b.zip" the result is "b.zip".
    const qsizetype interrogacao = url.indexOf(u'?');
    if (interrogacao >= 0 && interrogacao < barra)
        return url.mid(interrogacao + 1);
    return url.mid(barra + 1);
}

QString TCDownload::HostDaUrl(const QString &url)
{
    QString host = url;
    const qsizetype esquema = host.indexOf(u"://"_s);
    if (esquema >= 0)
        host = host.mid(esquema + 3);
    // The path is cut before the login is looked for, so an "@" inside the path is not mistaken
    // for one. "u@Srv:8443/a.zip" becomes "u@Srv:8443", then "Srv:8443", then "srv".
    host = host.section(u'/', 0, 0);
    const qsizetype arroba = host.indexOf(u'@');
    if (arroba >= 0)
        host = host.mid(arroba + 1);
    return host.section(u':', 0, 0).toLower();
}

void TCDownload::Stop()
{
    // Only raises the flag. Trabalha reads it once the GET has returned and reports the outcome as
    // cancelled.
    m_cancelar = true;
}

void TCDownload::Baixar(const QString &url)
{
    if (m_baixando)
        return;
    // A finished thread stays joinable until joined, and assigning a new std::thread over a
    // joinable one terminates the program.
    if (m_thread.joinable())
        m_thread.join();
    m_nomeArquivo = NomeArquivoDaUrl(url);
    m_hostDownload = HostDaUrl(url);
    const QString nome = m_nomeArquivo;
    // A name from the address must stay a plain file name of the folder.
    const bool nomeSeguro = !nome.isEmpty() && !nome.contains(u'/') && !nome.contains(u'\\')
                            && nome != u"."_s && nome != u".."_s;
    QString pasta = PastaBase();
    if (!PastaDownload.trimmed().isEmpty())
        pasta = QDir(pasta).filePath(PastaDownload.trimmed());
    const QString arquivo = QDir(pasta).filePath(nome);
    m_erro.clear();
    // A file of that name stays until a whole new one replaces it.
    if (!nomeSeguro || !url.trimmed().startsWith(u"https://"_s, Qt::CaseInsensitive)) {
        Termina(false, false, QString());
        return;
    }
    if (const QString motivo = CriaPastaGravacao(pasta, PapelDaPasta::DoPrograma); !motivo.isEmpty()) {
        m_erro = MensagemPastaNaoCriada(pasta, motivo);
        Termina(false, false, QString());
        return;
    }
    // The size the server announces; a failing head ends the download before the GET.
    qint64 tamanhoTotal = 0;
    try {
        // Runs on the calling thread, so Baixar blocks until the server answers or the request
        // fails. Like the refusals above, a failure here reports its end before Baixar returns.
        tamanhoTotal = TamanhoAnunciado(url);
    } catch (const std::exception &) {
        Termina(false, false, QString());
        return;
    }
    if (OnIniciaDownload)
        OnIniciaDownload(nome, tamanhoTotal);
    // Both flags are set before the thread exists: set later, they could overwrite what the
    // worker's end has already changed. Clearing m_cancelar keeps an earlier Stop from cancelling
    // this download.
    m_baixando = true;
    m_cancelar = false;
    m_thread = std::thread([this, url, arquivo] { Trabalha(url, arquivo); });
}

qint64 TCDownload::TamanhoAnunciado(const QString &url) const
{
    THttpConfig config;
    config.TimeOutMs = 15000;
    config.ArquivoCA = ArquivoCA;
    config.TamanhoMaximo = LimitesEntrada::DownloadMaximo;
    const THttpResposta resposta = HttpRequisicao("HEAD", url, {}, {{"Cache-Control", "no-cache"}}, config);
    qint64 tamanho = 0;
    // The header name is compared without case. Text that is not a number converts to 0, and a
    // negative value is raised to 0 below.
    for (const auto &[nome, valor] : resposta.Cabecalhos)
        if (nome.compare("Content-Length", Qt::CaseInsensitive) == 0)
            tamanho = valor.toLongLong();
    return qMax<qint64>(0, tamanho);
}

void TCDownload::Trabalha(const QString &url, const QString &arquivo)
{
    QElapsedTimer relogio;
    relogio.start();
    bool sucesso = false;
    bool pedidoFalhou = false;
    QString erro;
    try {
        // Straight to disk, up to the download limit; kept only when whole and wanted.
        GravaArquivoPor(arquivo, [&](const QString &temporario, QString &motivo) {
            SaidaArquivoDireta destino(temporario);
            const QString nome = m_nomeArquivo;
            // Runs on the worker, so the callback is queued to the object's own thread. The name
            // travels by value because the call happens later.
            const auto avisa = [this, nome](int velocidade, qint64 total) {
                QMetaObject::invokeMethod(this, [this, nome, velocidade, total] {
                    if (OnRecebeDados)
                        OnRecebeDados(nome, velocidade, total);
                }, Qt::QueuedConnection);
            };
            // Progress as the data arrives, in whole KB/s since the start.
            qint64 avisado = -1;
            qint64 total = 0;
            TDestinoComProgresso contado(destino, [&](qint64 recebidos) {
                total = recebidos;
                const qint64 decorrido = relogio.elapsed();
                if (decorrido <= 0)
                    return;
                // Average since the start, not the current rate: 2,097,152 bytes in 4000 ms give
                // 524,288 bytes/s, reported as 512.
                avisa(int(recebidos * 1000 / decorrido / 1024), recebidos);
                avisado = recebidos;
            });
            THttpConfig config;
            config.TimeOutMs = 0;
            config.ArquivoCA = ArquivoCA;
            config.TamanhoMaximo = LimitesEntrada::DownloadMaximo;
            config.Destino = &contado;
            int status = 0;
            try {
                status = HttpRequisicao("GET", url, {}, {{"Cache-Control", "no-cache"}}, config, false).Status;
            } catch (const std::exception &) {
                // A write the disk refused ends the transfer; its reason is the one told.
                if (destino.Motivo().isEmpty())
                    throw;
            }
            destino.close();
            motivo = destino.Motivo();
            if (!motivo.isEmpty())
                return false;
            // Marks the failure as the request's, so that the exception handler below does not
            // report it as a file error.
            if (status != 200 || m_cancelar) {
                pedidoFalhou = true;
                return false;
            }
            // Covers data that arrived before the clock reached 1 ms and so went unreported. As
            // `avisado` starts at -1, an empty file also gets one report.
            if (avisado != total)
                avisa(int(total * 1000 / qMax<qint64>(1, relogio.elapsed()) / 1024), total);
            return true;
        });
        // Reached only when GravaArquivoPor returns without throwing.
        sucesso = true;
    } catch (const EArquivoNaoGravado &e) {
        // A file the disk refused is told; a request that failed or was cancelled is not the file's.
        if (!pedidoFalhou)
            erro = e.Message();
    } catch (const std::exception &) {
        sucesso = false;
    }
    const bool cancelado = m_cancelar;
    // Blocking, so m_baixando, m_erro and the final callback are settled on the object's thread
    // before the worker ends. The destructor's event loop exists to let this call through.
    QMetaObject::invokeMethod(this, [this, cancelado, sucesso, arquivo, erro] {
        m_baixando = false;
        m_erro = erro;
        Termina(cancelado, sucesso && !cancelado, sucesso && !cancelado ? arquivo : QString());
    }, Qt::BlockingQueuedConnection);
}

void TCDownload::Termina(bool cancelado, bool sucesso, const QString &arquivo)
{
    if (OnTerminarDownload)
        OnTerminarDownload(cancelado, sucesso, arquivo);
}
