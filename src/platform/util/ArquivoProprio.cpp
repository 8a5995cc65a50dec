#include "ArquivoProprio.h"

#include "Descritor.h"
#include "GravacaoArquivo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// Why what lstat sees at the path is not the user's own entry of the kind wanted; empty when it is.
QString MotivoDaEntrada(const struct stat &st, bool pasta)
{
    if (S_ISLNK(st.st_mode))
        return u"é um link simbólico"_s;
    if (pasta ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
        return pasta ? u"não é uma pasta"_s : u"não é um arquivo comum"_s;
    if (st.st_uid != UsuarioDosArquivos())
        return u"pertence a outro usuário"_s;
    return {};
}

QString MotivoDoSistema(int codigo)
{
    return u"não pôde ser aberto: %1"_s.arg(DescricaoErroSistema(codigo));
}
} // namespace

LeituraPropria LeArquivoProprio(const QString &caminho, qint64 maximo)
{
    LeituraPropria leitura;
    const QByteArray nome = QFile::encodeName(caminho);
    const Descritor arquivo(::open(nome.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (arquivo.fd() < 0) {
        const int codigo = errno;
        if (codigo == ENOENT)
            return leitura;
        leitura.estado = LeituraPropria::Estado::Recusado;
        leitura.motivo = codigo == ELOOP && ::lstat(nome.constData(), &st) == 0 ? MotivoDaEntrada(st, false)
                                                                                  : MotivoDoSistema(codigo);
        return leitura;
    }
    leitura.estado = LeituraPropria::Estado::Recusado;
    if (::fstat(arquivo.fd(), &st) != 0) {
        leitura.motivo = MotivoDoSistema(errno);
        return leitura;
    }
    if (leitura.motivo = MotivoDaEntrada(st, false); !leitura.motivo.isEmpty())
        return leitura;
    if (st.st_size > maximo) {
        leitura.motivo = u"passa de %1 bytes"_s.arg(maximo);
        return leitura;
    }
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qint64 lidos = 0;
    while (lidos < bytes.size()) {
        const ssize_t n = ::read(arquivo.fd(), bytes.data() + lidos, size_t(bytes.size() - lidos));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            leitura.motivo = n < 0 ? u"não pôde ser lido: %1"_s.arg(DescricaoErroSistema(errno))
                                   : u"diminuiu enquanto era lido"_s;
            return leitura;
        }
        lidos += n;
    }
    leitura.estado = LeituraPropria::Estado::Lido;
    leitura.bytes = std::move(bytes);
    return leitura;
}

QString PastaPropria(const QString &caminho)
{
    const QFileInfo limpo(QDir::cleanPath(caminho));
    const QByteArray nome = QFile::encodeName(limpo.fileName());
    // The folder above it is made and walked as the writer's; the folder itself is made and opened
    // inside the one walked, never by its path again.
    QString motivo;
    const Descritor acima = AbrePastaGravacao(limpo.path(), PapelDaPasta::DoPrograma, motivo);
    if (acima.fd() < 0)
        return u"não pôde ser criada: %1"_s.arg(motivo);
    if (::mkdirat(acima.fd(), nome.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return u"não pôde ser criada: %1"_s.arg(DescricaoErroSistema(errno));
    const Descritor pasta(::openat(acima.fd(), nome.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (pasta.fd() < 0) {
        const int codigo = errno;
        if (::fstatat(acima.fd(), nome.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            if (QString entrada = MotivoDaEntrada(st, true); !entrada.isEmpty())
                return entrada;
        return u"não pôde ser aberta: %1"_s.arg(DescricaoErroSistema(codigo));
    }
    if (::fstat(pasta.fd(), &st) != 0)
        return u"não pôde ser aberta: %1"_s.arg(DescricaoErroSistema(errno));
    if (QString entrada = MotivoDaEntrada(st, true); !entrada.isEmpty())
        return entrada;
    // The user's own, open to others (as an older version made it under the user's umask): closed.
    // What others put in it meanwhile is judged file by file by its readers.
    return FechaPastaDoUsuario(pasta.fd());
}

namespace {

// The file `nome` of the folder `pasta`, opened and judged as described for
// AbreArquivoProprioParaAcrescentar, not yet locked.
Descritor AbreParaAcrescentar(int pasta, const QByteArray &nome, QString &motivo)
{
    Descritor arquivo(::openat(pasta, nome.constData(),
                               O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, S_IRUSR | S_IWUSR));
    struct stat st
    { };
    if (arquivo.fd() < 0) {
        const int codigo = errno;
        // A link (ELOOP) or a named pipe nobody reads (ENXIO): said as what stands there.
        motivo =
            ::fstatat(pasta, nome.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? MotivoDaEntrada(st, false) : QString();
        if (motivo.isEmpty())
            motivo = MotivoDoSistema(codigo);
        return Descritor();
    }
    if (::fstat(arquivo.fd(), &st) != 0) {
        motivo = MotivoDoSistema(errno);
        return Descritor();
    }
    if (motivo = MotivoDaEntrada(st, false); !motivo.isEmpty())
        return Descritor();
    if (st.st_nlink != 1) {
        motivo = u"tem outro nome (um link físico)"_s;
        return Descritor();
    }
    if ((st.st_mode & 07777) != (S_IRUSR | S_IWUSR) && ::fchmod(arquivo.fd(), S_IRUSR | S_IWUSR) != 0) {
        motivo = u"não pôde ser fechado aos outros usuários: %1"_s.arg(DescricaoErroSistema(errno));
        return Descritor();
    }
    return arquivo;
}

enum class Travado { Sim, Nao, PorOutro };

// The exclusive lock on `arquivo`, waiting at most `espera` for another holder.
Travado Trava(int arquivo, std::chrono::milliseconds espera, QString &motivo)
{
    // Another holder keeps it no longer than the wait: the lock is asked again until then.
    const auto limite = std::chrono::steady_clock::now() + espera;
    while (::flock(arquivo, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            motivo = u"não pôde ser travado: %1"_s.arg(DescricaoErroSistema(errno));
            return Travado::Nao;
        }
        if (!TravadoPeloProprioUsuario(arquivo)) {
            motivo = u"está travado por um programa de outro usuário"_s;
            return Travado::PorOutro;
        }
        if (std::chrono::steady_clock::now() >= limite) {
            motivo = u"está travado por outro programa (esperou %1 ms)"_s.arg(espera.count());
            return Travado::PorOutro;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    motivo.clear();
    return Travado::Sim;
}

} // namespace

bool TravadoPeloProprioUsuario(int arquivo)
{
    struct stat st
    { };
    if (::fstat(arquivo, &st) != 0)
        return true;
    // "1: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF"; a waiter's line has "->".
    const auto hexa = [](unsigned n) { return QByteArray::number(n, 16).rightJustified(2, '0'); };
    const QByteArray chave = hexa(::major(st.st_dev)) + ':' + hexa(::minor(st.st_dev)) + ':'
                             + QByteArray::number(static_cast<qulonglong>(st.st_ino));
    QFile travas(u"/proc/locks"_s);
    if (!travas.open(QIODevice::ReadOnly))
        return true;
    for (const QByteArray &linha : travas.readAll().split('\n')) {
        const QList<QByteArray> campos = linha.simplified().split(' ');
        if (campos.size() < 6 || campos.at(1) != "FLOCK" || campos.at(5) != chave)
            continue;
        // The process that took it gone, the lock lives on in a descriptor another process kept.
        struct stat processo
        { };
        if (::stat(("/proc/" + campos.at(4)).constData(), &processo) != 0 || processo.st_uid != UsuarioDosArquivos())
            return false;
    }
    return true;
}

bool NaPastaTravada(int pasta, std::chrono::milliseconds espera, QString &motivo, const std::function<void()> &acao)
{
    if (Trava(pasta, espera, motivo) != Travado::Sim)
        return false;
    acao();
    ::flock(pasta, LOCK_UN);
    return true;
}

Descritor AbreArquivoProprioParaAcrescentar(const QString &caminho, std::chrono::milliseconds esperaTrava,
                                            QString &motivo, const PoeDeLado &poeDeLado)
{
    const QFileInfo limpo(QDir::cleanPath(caminho));
    const QByteArray nome = QFile::encodeName(limpo.fileName());
    const Descritor pasta = AbrePastaGravacao(limpo.path(), PapelDaPasta::DoPrograma, motivo);
    if (pasta.fd() < 0)
        return Descritor();
    for (bool primeira = true;; primeira = false) {
        Descritor arquivo = AbreParaAcrescentar(pasta.fd(), nome, motivo);
        if (arquivo.fd() < 0)
            return arquivo;
        switch (Trava(arquivo.fd(), esperaTrava, motivo)) {
        case Travado::Sim:
            return arquivo;
        case Travado::PorOutro:
            // The held file goes aside and the entry to a new one: nobody's lock holds the writes back.
            // Another writer that found it held too may have moved it and begun a new file at its
            // name: that one is never moved.
            if (primeira && poeDeLado) {
                bool foi = false;
                QString daPasta;
                const bool travada = NaPastaTravada(pasta.fd(), esperaTrava, daPasta, [&] {
                    struct stat travado
                    { };
                    struct stat noNome
                    { };
                    if (::fstat(arquivo.fd(), &travado) != 0)
                        return;
                    if (::fstatat(pasta.fd(), nome.constData(), &noNome, AT_SYMLINK_NOFOLLOW) != 0
                        || noNome.st_dev != travado.st_dev || noNome.st_ino != travado.st_ino)
                        foi = true;
                    else
                        foi = poeDeLado(pasta.fd(), nome);
                });
                if (travada && foi)
                    continue;
                if (!travada)
                    motivo += u" (e a pasta em que fica: %1)"_s.arg(daPasta);
            }
            [[fallthrough]];
        case Travado::Nao:
            return Descritor();
        }
    }
}
