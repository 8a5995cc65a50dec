#include "GravacaoArquivo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString SufixoTemporario = u".parcial"_s;
// A temporary file left by a process that died mid-write is removed by a later write of the
// same target once it is this old (a younger one may be another process's write in flight).
constexpr qint64 IdadeTemporarioAbandonadoSeg = 3600;

// Closes a descriptor on every path out.
class Descritor
{
public:
    explicit Descritor(int fd = -1) : m_fd(fd) {}
    ~Descritor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descritor(const Descritor &) = delete;
    Descritor &operator=(const Descritor &) = delete;
    int fd() const { return m_fd; }
    // Closes now, reporting the close's own failure (a deferred write error shows here).
    int Fecha()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd >= 0 ? ::close(fd) : 0;
    }

private:
    int m_fd;
};

// Removes the temporary file unless the write reached its end.
class TemporarioPendente
{
public:
    explicit TemporarioPendente(QByteArray caminho) : m_caminho(std::move(caminho)) {}
    ~TemporarioPendente()
    {
        if (!m_caminho.isEmpty())
            ::unlink(m_caminho.constData());
    }
    TemporarioPendente(const TemporarioPendente &) = delete;
    TemporarioPendente &operator=(const TemporarioPendente &) = delete;
    void Concluido() { m_caminho.clear(); }

private:
    QByteArray m_caminho;
};

[[noreturn]] void Falha(const QString &caminho, const QString &motivo)
{
    throw EArquivoNaoGravado(MensagemArquivoNaoGravado(caminho, motivo));
}

[[noreturn]] void FalhaErrno(const QString &caminho, int codigo)
{
    Falha(caminho, DescricaoErroSistema(codigo));
}

mode_t ModoPadrao()
{
    static std::once_flag uma;
    static mode_t mascara = 022;
    std::call_once(uma, [] {
        mascara = ::umask(022);
        ::umask(mascara);
    });
    return 0666 & ~mascara;
}

// Reads exactly `tamanho` bytes at `posicao`; false on a short read or an error.
bool LeTudo(int fd, char *destino, qint64 tamanho, qint64 posicao, int &codigo)
{
    while (tamanho > 0) {
        const ssize_t n = ::pread(fd, destino, static_cast<size_t>(tamanho), posicao);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            codigo = n < 0 ? errno : EIO;
            return false;
        }
        destino += n;
        tamanho -= n;
        posicao += n;
    }
    return true;
}

// True when the file at `fd` holds exactly `bytes`.
bool ArquivoContem(int fd, qint64 tamanhoArquivo, const QByteArray &bytes)
{
    if (tamanhoArquivo != bytes.size())
        return false;
    constexpr qint64 Bloco = 1 << 20;
    QByteArray lido(static_cast<qsizetype>(std::min<qint64>(Bloco, std::max<qint64>(bytes.size(), 1))), Qt::Uninitialized);
    for (qint64 pos = 0; pos < bytes.size(); pos += Bloco) {
        const qint64 n = std::min<qint64>(Bloco, bytes.size() - pos);
        int codigo = 0;
        if (!LeTudo(fd, lido.data(), n, pos, codigo) || std::memcmp(lido.constData(), bytes.constData() + pos, n) != 0)
            return false;
    }
    return true;
}

// True when the two files hold the same bytes.
bool MesmoConteudo(int a, int b)
{
    struct stat sa {}, sb {};
    if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0 || sa.st_size != sb.st_size)
        return false;
    constexpr qint64 Bloco = 1 << 20;
    QByteArray ba(Bloco, Qt::Uninitialized), bb(Bloco, Qt::Uninitialized);
    for (qint64 pos = 0; pos < sa.st_size; pos += Bloco) {
        const qint64 n = std::min<qint64>(Bloco, sa.st_size - pos);
        int codigo = 0;
        if (!LeTudo(a, ba.data(), n, pos, codigo) || !LeTudo(b, bb.data(), n, pos, codigo)
            || std::memcmp(ba.constData(), bb.constData(), n) != 0)
            return false;
    }
    return true;
}

struct Alvo {
    QString caminho;       // as the caller named it, for messages
    QByteArray real;       // where the bytes go (a link's target)
    QByteArray pasta;
    QString nome;
    bool existe = false;
    mode_t modo = 0;
};

Alvo ResolveAlvo(const QString &caminho, bool substituiNaoComum)
{
    Alvo alvo;
    alvo.caminho = QDir::toNativeSeparators(caminho);
    if (caminho.trimmed().isEmpty())
        Falha(caminho, u"nome de arquivo não informado"_s);
    QFileInfo info(caminho);
    // A link is followed, unless what is not a plain file is to be replaced: then the rename
    // puts the file in its place.
    if (info.isSymLink() && !substituiNaoComum) {
        const QString destino = info.symLinkTarget();
        if (!destino.isEmpty())
            info = QFileInfo(destino);
    }
    const QString absoluto = info.absoluteFilePath();
    alvo.real = QFile::encodeName(absoluto);
    alvo.pasta = QFile::encodeName(info.absolutePath());
    alvo.nome = info.fileName();
    struct stat st {};
    if ((substituiNaoComum ? ::lstat(alvo.real.constData(), &st) : ::stat(alvo.real.constData(), &st)) == 0) {
        if (S_ISREG(st.st_mode)) {
            alvo.existe = true;
            alvo.modo = st.st_mode & 07777;
        } else if (!substituiNaoComum || S_ISDIR(st.st_mode)) {
            Falha(caminho, u"o caminho não é um arquivo comum"_s);
        }
        // Anything else there is replaced as it stands: nothing of it is read or kept.
    } else if (errno != ENOENT) {
        FalhaErrno(caminho, errno);
    }
    struct stat sp {};
    if (::stat(alvo.pasta.constData(), &sp) != 0)
        FalhaErrno(caminho, errno);
    if (!S_ISDIR(sp.st_mode))
        Falha(caminho, u"a pasta do arquivo não é uma pasta"_s);
    return alvo;
}

// Removes temporary files of this target that a process which died mid-write left behind.
void RemoveTemporariosAbandonados(const Alvo &alvo)
{
    const QDir pasta(QFile::decodeName(alvo.pasta));
    const QString prefixo = u'.' + alvo.nome + u'.';
    const QDateTime limite = QDateTime::currentDateTimeUtc().addSecs(-IdadeTemporarioAbandonadoSeg);
    const auto entradas = pasta.entryInfoList({prefixo + u"*"_s + SufixoTemporario},
                                              QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &e : entradas) {
        if (e.fileName().size() == prefixo.size() + 6 + SufixoTemporario.size()
            && e.lastModified().toUTC() < limite)
            QFile::remove(e.absoluteFilePath());
    }
}

// Makes the temporary file beside the target; returns its descriptor and path.
int CriaTemporario(const Alvo &alvo, QByteArray &caminhoTemporario)
{
    const QByteArray sufixo = QFile::encodeName(SufixoTemporario);
    caminhoTemporario = alvo.pasta + '/' + '.' + QFile::encodeName(alvo.nome) + ".XXXXXX" + sufixo;
    const int fd = ::mkostemps(caminhoTemporario.data(), static_cast<int>(sufixo.size()), O_CLOEXEC);
    if (fd < 0)
        FalhaErrno(alvo.caminho, errno);
    return fd;
}

void EscreveTudo(const Alvo &alvo, int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qint64 resta = bytes.size();
    while (resta > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(std::min<qint64>(resta, qint64(1) << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            FalhaErrno(alvo.caminho, errno);
        if (n == 0)
            FalhaErrno(alvo.caminho, ENOSPC);
        p += n;
        resta -= n;
    }
}

// The temporary file holds `tamanho` bytes (any size when negative).
void ConfereTamanho(const Alvo &alvo, int fd, qint64 tamanho)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        FalhaErrno(alvo.caminho, errno);
    if (tamanho >= 0 && st.st_size != tamanho)
        Falha(alvo.caminho, u"o disco guardou %1 de %2 bytes"_s.arg(st.st_size).arg(tamanho));
}

// Syncs and closes the temporary file, checks its size, and puts it in place.
void Conclui(const Alvo &alvo, Descritor &fd, const QByteArray &temporario, qint64 tamanho,
             const OpcoesGravacao &opcoes)
{
    const mode_t modo = alvo.existe ? alvo.modo
                        : opcoes.permissoes >= 0 ? static_cast<mode_t>(opcoes.permissoes)
                                                 : ModoPadrao();
    if (::fchmod(fd.fd(), modo) != 0)
        FalhaErrno(alvo.caminho, errno);
    if (::fsync(fd.fd()) != 0)
        FalhaErrno(alvo.caminho, errno);
    ConfereTamanho(alvo, fd.fd(), tamanho);
    if (fd.Fecha() != 0)
        FalhaErrno(alvo.caminho, errno);
    if (::rename(temporario.constData(), alvo.real.constData()) != 0)
        FalhaErrno(alvo.caminho, errno);
    Descritor pasta(::open(alvo.pasta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (pasta.fd() < 0 || ::fsync(pasta.fd()) != 0)
        Falha(alvo.caminho, u"o arquivo foi posto no lugar, mas a pasta não pôde ser gravada no disco: %1"_s
                                .arg(DescricaoErroSistema(errno)));
}

bool AlvoContem(const Alvo &alvo, const QByteArray &bytes)
{
    if (!alvo.existe)
        return false;
    Descritor fd(::open(alvo.real.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    return fd.fd() >= 0 && ::fstat(fd.fd(), &st) == 0 && S_ISREG(st.st_mode) && ArquivoContem(fd.fd(), st.st_size, bytes);
}

} // namespace

QString DescricaoErroSistema(int codigo)
{
    switch (codigo) {
    case ENOSPC:
        return u"não há espaço livre no disco"_s;
    case EDQUOT:
        return u"a cota de disco do usuário foi excedida"_s;
    case EFBIG:
        return u"o arquivo passa do tamanho que o sistema permite"_s;
    case EIO:
        return u"erro de entrada e saída no disco"_s;
    case EACCES:
    case EPERM:
        return u"permissão negada"_s;
    case EROFS:
        return u"o disco só permite leitura"_s;
    case ENOENT:
        return u"a pasta não existe"_s;
    case ENOTDIR:
        return u"parte do caminho não é uma pasta"_s;
    case EISDIR:
        return u"o caminho é uma pasta"_s;
    case ENAMETOOLONG:
        return u"o nome do arquivo é longo demais"_s;
    case EMFILE:
    case ENFILE:
        return u"há arquivos abertos demais"_s;
    case EBUSY:
    case ETXTBSY:
        return u"o arquivo está em uso"_s;
    case EXDEV:
        return u"o arquivo temporário ficou em outro disco"_s;
    default:
        return u"erro do sistema %1 (%2)"_s.arg(codigo).arg(QString::fromLocal8Bit(std::strerror(codigo)));
    }
}

QString MensagemArquivoNaoGravado(const QString &caminho, const QString &motivo)
{
    return u"Não foi possível gravar o arquivo \"%1\": %2."_s.arg(QDir::toNativeSeparators(caminho), motivo);
}

bool EhArquivoTemporarioGravacao(const QString &nomeArquivo)
{
    const QString nome = QFileInfo(nomeArquivo).fileName();
    return nome.startsWith(u'.') && nome.endsWith(SufixoTemporario);
}

ResultadoGravacao GravaArquivo(const QString &caminho, const QByteArray &bytes, const OpcoesGravacao &opcoes)
{
    const Alvo alvo = ResolveAlvo(caminho, opcoes.substituiNaoComum);
    if (opcoes.pularSeIgual && AlvoContem(alvo, bytes))
        return ResultadoGravacao::Inalterado;
    RemoveTemporariosAbandonados(alvo);
    QByteArray temporario;
    Descritor fd(CriaTemporario(alvo, temporario));
    TemporarioPendente pendente(temporario);
    EscreveTudo(alvo, fd.fd(), bytes);
    // What the disk holds is the proof, not the writes' counts.
    struct stat st {};
    if (::fstat(fd.fd(), &st) != 0)
        FalhaErrno(alvo.caminho, errno);
    if (!ArquivoContem(fd.fd(), st.st_size, bytes))
        Falha(alvo.caminho, u"o arquivo lido de volta não confere com o que foi gravado"_s);
    Conclui(alvo, fd, temporario, bytes.size(), opcoes);
    pendente.Concluido();
    return ResultadoGravacao::Gravado;
}

bool GravaArquivo(const QString &caminho, const QByteArray &bytes, QString &erro, const OpcoesGravacao &opcoes)
{
    try {
        GravaArquivo(caminho, bytes, opcoes);
        erro.clear();
        return true;
    } catch (const EArquivoNaoGravado &e) {
        erro = e.Message();
        return false;
    }
}

ResultadoGravacao GravaArquivoPor(const QString &caminho,
                                  const std::function<bool(const QString &, QString &)> &preencher,
                                  qint64 tamanhoEsperado, const OpcoesGravacao &opcoes)
{
    const Alvo alvo = ResolveAlvo(caminho, opcoes.substituiNaoComum);
    RemoveTemporariosAbandonados(alvo);
    QByteArray temporario;
    Descritor criado(CriaTemporario(alvo, temporario));
    TemporarioPendente pendente(temporario);
    if (criado.Fecha() != 0)
        FalhaErrno(alvo.caminho, errno);
    QString motivo;
    if (!preencher(QFile::decodeName(temporario), motivo))
        Falha(alvo.caminho, motivo.isEmpty() ? u"a gravação não foi concluída"_s : motivo);
    // Reopened for writing so that the sync covers what the filler wrote.
    Descritor fd(::open(temporario.constData(), O_RDWR | O_CLOEXEC));
    if (fd.fd() < 0)
        FalhaErrno(alvo.caminho, errno);
    // A short file is never taken as equal to the one it would replace.
    ConfereTamanho(alvo, fd.fd(), tamanhoEsperado);
    if (opcoes.pularSeIgual && alvo.existe) {
        Descritor atual(::open(alvo.real.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (atual.fd() >= 0 && MesmoConteudo(atual.fd(), fd.fd()))
            return ResultadoGravacao::Inalterado;
    }
    Conclui(alvo, fd, temporario, tamanhoEsperado, opcoes);
    pendente.Concluido();
    return ResultadoGravacao::Gravado;
}
