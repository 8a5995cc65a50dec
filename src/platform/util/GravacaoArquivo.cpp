#include "GravacaoArquivo.h"

#include "Descritor.h"
#include "PastaBase.h"

#include "TextoExcecao.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A temporary file is "." + the target's name + MarcaTemporario + the pid + "-" + random
// letters + SufixoTemporario.
const QByteArray MarcaTemporario = ".~gravando~pid";
const QByteArray SufixoTemporario = "~.parcial";
constexpr int TamanhoAleatorio = 8;
// The most of the target's name a temporary name holds: with the marks, a pid and the random
// part it stays well below the 255 bytes a name may have.
constexpr qsizetype TamanhoMaximoRaiz = 200;
// A temporary file is removed by a later write of its target only when the process that made it
// no longer runs here and it was not touched for this long. Either alone is not enough: a pid
// that runs may be that writer still (a long dump), and a folder shared by other machines holds
// writes of processes this one cannot see, which keep their file's time fresh.
constexpr qint64 IdadeTemporarioAbandonadoSeg = 3600;

std::atomic<FuncaoSincronizacao> g_sincroniza {::fsync};

std::mutex g_ganchosTrava;
std::array<GanchoGravacao, 3> g_ganchos;

// Runs what a test put at this moment of a write.
void NoMomento(MomentoGravacao momento, int pasta, const QByteArray &nome)
{
    GanchoGravacao gancho;
    {
        const std::lock_guard trava(g_ganchosTrava);
        gancho = g_ganchos.at(static_cast<size_t>(momento));
    }
    if (gancho)
        gancho(u"/proc/self/fd/%1/"_s.arg(pasta) + QFile::decodeName(nome));
}

[[noreturn]] void Falha(const QString &caminho, const QString &motivo)
{
    throw EArquivoNaoGravado(MensagemArquivoNaoGravado(caminho, motivo));
}

[[noreturn]] void FalhaErrno(const QString &caminho, int codigo)
{
    Falha(caminho, DescricaoErroSistema(codigo));
}

bool MesmoArquivo(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The umask of the process now, read as the system keeps it (setting it to read it would change it
// for another thread meanwhile); the one of the start where it cannot be read.
mode_t MascaraAtual()
{
    QFile status(u"/proc/self/status"_s);
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &linha : status.readAll().split('\n'))
            if (linha.startsWith("Umask:")) {
                bool ok = false;
                const uint mascara = linha.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mascara & 0777);
            }
    static std::once_flag uma;
    static mode_t doInicio = 022;
    std::call_once(uma, [] {
        doInicio = ::umask(022);
        ::umask(doInicio);
    });
    return doInicio;
}

// The access bits the system gives a file made with mode 0666 in the folder open at `pasta`, as
// `touch` makes one there: from the folder's default access list (its owner's, mask's, or else
// group's, and others' entries), which the umask does not narrow, where it has one; else 0666 less
// the umask. The list's entries for named users and groups the file takes from the system itself.
mode_t ModoComoOSistemaDa(int pasta)
{
    const char *const nome = "system.posix_acl_default";
    const ssize_t tamanho = ::fgetxattr(pasta, nome, nullptr, 0);
    QByteArray lista(std::max<qsizetype>(tamanho, 0), Qt::Uninitialized);
    const ssize_t lido = tamanho > 0 ? ::fgetxattr(pasta, nome, lista.data(), size_t(lista.size())) : -1;
    if (lido < ssize_t(sizeof(posix_acl_xattr_header))
        || qFromLittleEndian<quint32>(lista.constData()) != POSIX_ACL_XATTR_VERSION)
        return 0666 & ~MascaraAtual();
    mode_t dono = 0, grupo = 0, outros = 0;
    std::optional<mode_t> mascara;
    for (ssize_t i = sizeof(posix_acl_xattr_header); i + ssize_t(sizeof(posix_acl_xattr_entry)) <= lido;
         i += sizeof(posix_acl_xattr_entry)) {
        const quint16 tipo = qFromLittleEndian<quint16>(lista.constData() + i);
        const mode_t acesso = qFromLittleEndian<quint16>(lista.constData() + i + 2) & 07;
        switch (tipo) {
        case ACL_USER_OBJ: dono = acesso; break;
        case ACL_GROUP_OBJ: grupo = acesso; break;
        case ACL_MASK: mascara = acesso; break;
        case ACL_OTHER: outros = acesso; break;
        default: break;
        }
    }
    return ((dono << 6) | (mascara.value_or(grupo) << 3) | outros) & 0666;
}

// Whether what is made for `papel` in the folder `daPasta` is the program's own: asked so, or made
// directly in the base folder, whose names are all the program's.
bool DoProgramaNaPasta(const struct stat &daPasta, PapelDaPasta papel)
{
    struct stat base
    { };
    return papel == PapelDaPasta::DoPrograma
        || (::stat(QFile::encodeName(PastaBase()).constData(), &base) == 0 && MesmoArquivo(base, daPasta));
}

// The access of what is made for `papel` (a folder, or a file) in the folder `daPasta`, from the
// mode `dado` the system gave it there. The program's own is the user's alone. A document keeps what
// the system gave it (the folder's default access list, or else the umask: the group's writing where
// they give it), never writable by others nor open wider than the folder it is in.
mode_t ModoPeloPapel(const struct stat &daPasta, PapelDaPasta papel, mode_t dado, bool ehPasta)
{
    if (DoProgramaNaPasta(daPasta, papel))
        return ehPasta ? S_IRWXU : S_IRUSR | S_IWUSR;
    return dado & (07000 | (daPasta.st_mode & 0777)) & ~mode_t(S_IWOTH);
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

// The part of a temporary file's name taken from its target: the target's name itself, or for a
// long one its beginning (whole characters) and a digest of the whole name, so that the temporary
// name fits wherever the target's does.
QByteArray RaizTemporario(const QByteArray &nome)
{
    if (nome.size() <= TamanhoMaximoRaiz)
        return nome;
    const QByteArray resumo = QCryptographicHash::hash(nome, QCryptographicHash::Sha256).toHex().left(32);
    qsizetype corte = TamanhoMaximoRaiz - 1 - resumo.size();
    while (corte > 0 && (static_cast<unsigned char>(nome.at(corte)) & 0xC0) == 0x80)
        --corte;
    return nome.left(corte) + '~' + resumo;
}

// The pid in the name of a temporary file whose target's part is `raiz` (of any target when
// null); 0 when the name is not one. Read literally from its end: the target's name may hold
// anything.
pid_t PidDoTemporario(const QByteArray &arquivo, const QByteArray *raiz)
{
    if (!arquivo.startsWith('.') || !arquivo.endsWith(SufixoTemporario))
        return 0;
    QByteArray resto = arquivo.chopped(SufixoTemporario.size());
    if (resto.size() <= TamanhoAleatorio)
        return 0;
    for (const char c : resto.right(TamanhoAleatorio))
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return 0;
    resto.chop(TamanhoAleatorio);
    if (!resto.endsWith('-'))
        return 0;
    resto.chop(1);
    qsizetype inicio = resto.size();
    while (inicio > 0 && std::isdigit(static_cast<unsigned char>(resto.at(inicio - 1))))
        --inicio;
    bool ok = false;
    const qint64 pid = resto.mid(inicio).toLongLong(&ok);
    if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return 0;
    resto.truncate(inicio);
    if (!resto.endsWith(MarcaTemporario))
        return 0;
    resto.chop(MarcaTemporario.size());
    if (resto.size() < 2 || (raiz && resto.sliced(1) != *raiz))
        return 0;
    return static_cast<pid_t>(pid);
}

QByteArray NomeTemporario(const QByteArray &nome)
{
    static constexpr char Letras[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray aleatorio(TamanhoAleatorio, Qt::Uninitialized);
    for (char &c : aleatorio)
        c = Letras[QRandomGenerator::system()->bounded(int(sizeof Letras - 1))];
    return '.' + RaizTemporario(nome) + MarcaTemporario + QByteArray::number(::getpid()) + '-' + aleatorio
           + SufixoTemporario;
}

// True while a process of that number runs here (its own, or another user's).
bool ProcessoVive(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

struct Alvo {
    QString caminho;       // as the caller named it, for messages
    QByteArray nome;       // the file's name in its folder (a followed link's target's)
    Descritor pasta;       // that folder, opened once: every step happens inside it
    bool existe = false;   // a plain file stands there
    bool proprio = false;  // of the user running the program
    struct stat info {};   // what stands there
};

// Why a path was refused, in the user's words; the caller says what it was for.
struct CaminhoRecusado {
    QString motivo;
};

[[noreturn]] void Recusa(const QString &motivo)
{
    throw CaminhoRecusado{motivo};
}

[[noreturn]] void RecusaErrno(int codigo)
{
    Recusa(DescricaoErroSistema(codigo));
}

// A name of the path still to be walked, or (with `link` set) the mark that the names a folder
// link led to were all walked: the folder reached is then judged.
struct Passo {
    QByteArray nome;
    QByteArray link;
};

// Puts the names of `caminho` in front of the ones still to be walked, then the mark of `link`.
void AntepoeCaminho(std::deque<Passo> &passos, const QByteArray &caminho, const QByteArray &link = {})
{
    std::vector<Passo> novos;
    for (const QByteArray &nome : caminho.split('/'))
        if (!nome.isEmpty())
            novos.push_back({nome, {}});
    if (!link.isEmpty())
        novos.push_back({{}, link});
    passos.insert(passos.begin(), novos.begin(), novos.end());
}

// What a link opened as itself (O_PATH) names.
QByteArray LeLink(int link)
{
    char destino[PATH_MAX];
    const ssize_t n = ::readlinkat(link, "", destino, sizeof destino);
    if (n < 0 || n >= ssize_t(sizeof destino))
        RecusaErrno(n < 0 ? errno : ENAMETOOLONG);
    return QByteArray(destino, n);
}

// The folder `/`, for walking a path from it.
Descritor AbreRaiz()
{
    Descritor raiz(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (raiz.fd() < 0)
        RecusaErrno(errno);
    return raiz;
}

// How a path is walked: to a file or to a folder, and what is done on the way.
struct Percurso {
    bool atePasta = false;          // the last name is a folder, not the file
    bool substituiNaoComum = false; // the file's name may hold something that is replaced as it stands
    std::optional<PapelDaPasta> criaPastas = std::nullopt; // the folders missing on the way are made, for this role
};

// Where the bytes of `caminho` go, or the folder it names. The path is walked from `/` one name
// at a time, each opened as it stands (a link as the link itself) inside the folder opened before
// it, so the folder finally used is the one judged. A folder of the way that is a link is
// followed only when the link and the folder it leads to are the user's own or the system's
// (root's); a folder inside one that others may write (a shared folder, sticky or not, or one of
// another user's, whose owner may change it whatever its mode) is entered only when it is the
// user's or root's. The file's own name, when a link, is followed only when
// each link of its chain and the file it ends at are the user's own (or, when asked, it is
// replaced as it stands). At most 40 links in all, as the system. A folder made on the way is
// made inside the folder judged before it, and then judged as any other.
Alvo Percorre(const QString &caminho, const Percurso &como)
{
    Alvo alvo;
    alvo.caminho = QDir::toNativeSeparators(caminho);
    if (caminho.trimmed().isEmpty())
        Recusa(como.atePasta ? u"nome da pasta não informado"_s : u"nome de arquivo não informado"_s);
    const uid_t usuario = UsuarioDosArquivos();
    const auto doUsuarioOuDoSistema = [&](const struct stat &st) { return st.st_uid == usuario || st.st_uid == 0; };
    const auto falhaNaoComum = [] { Recusa(u"o caminho não é um arquivo comum"_s); };
    const auto falhaLinkSemDestino = [] {
        Recusa(u"o link simbólico no lugar do arquivo aponta para um arquivo que não existe"_s);
    };
    const auto nomeValido = [](const QByteArray &p) {
        const QByteArray nome = p.sliced(p.lastIndexOf('/') + 1);
        return !nome.isEmpty() && nome != "." && nome != "..";
    };
    const QByteArray absoluto = QFile::encodeName(QFileInfo(caminho).absoluteFilePath());
    if (!como.atePasta && !nomeValido(absoluto))
        falhaNaoComum();
    std::deque<Passo> passos;
    AntepoeCaminho(passos, absoluto);
    Descritor pasta = AbreRaiz();
    int saltos = 0;
    bool seguiu = false; // the file's name was a link, followed
    while (!passos.empty()) {
        const Passo passo = std::move(passos.front());
        passos.pop_front();
        struct stat daPasta {};
        if (::fstat(pasta.fd(), &daPasta) != 0)
            RecusaErrno(errno);
        if (!passo.link.isEmpty()) {
            if (!doUsuarioOuDoSistema(daPasta))
                Recusa(u"a pasta \"%1\" do caminho é um link simbólico para uma pasta de outro usuário"_s
                           .arg(QFile::decodeName(passo.link)));
            continue;
        }
        const bool ultimo = passos.empty();
        const bool doArquivo = ultimo && !como.atePasta; // the file's own name
        if (passo.nome == "." && !doArquivo)
            continue;
        Descritor atual(::openat(pasta.fd(), passo.nome.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (atual.fd() < 0 && errno == ENOENT && !doArquivo && como.criaPastas) {
            // The program's own made the user's alone from the start; a document's with every access
            // a folder made there gets from the system (its default access list, else the umask) but
            // others' writing, then narrowed to its role's (ModoPeloPapel).
            const bool doPrograma = DoProgramaNaPasta(daPasta, *como.criaPastas);
            const mode_t pedido = doPrograma ? S_IRWXU : S_IRWXU | S_IRWXG | S_IROTH | S_IXOTH;
            const bool feita = ::mkdirat(pasta.fd(), passo.nome.constData(), pedido) == 0;
            if (!feita && errno != EEXIST)
                Recusa(u"a pasta \"%1\" não pôde ser criada: %2"_s.arg(QFile::decodeName(passo.nome),
                                                                       DescricaoErroSistema(errno)));
            atual = Descritor(::openat(pasta.fd(), passo.nome.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            if (feita && atual.fd() >= 0) {
                const Descritor feitaAberta(::openat(atual.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                struct stat feitaSt
                { };
                if (feitaAberta.fd() < 0 || ::fstat(feitaAberta.fd(), &feitaSt) != 0)
                    RecusaErrno(errno);
                // A mode set over a default access list changes only its owner's, mask's and others'
                // entries: the ones for named users and groups stay as the system gave them.
                const mode_t modo = ModoPeloPapel(daPasta, *como.criaPastas, feitaSt.st_mode & 07777, true);
                if (modo != (feitaSt.st_mode & 07777) && ::fchmod(feitaAberta.fd(), modo) != 0)
                    RecusaErrno(errno);
                // A documents' folder takes the group of the folder it is in (the system gives it
                // only where that one has the setgid bit); one the user may not give stays the user's.
                if (!doPrograma && feitaSt.st_gid != daPasta.st_gid)
                    (void)::fchown(feitaAberta.fd(), static_cast<uid_t>(-1), daPasta.st_gid);
            }
        }
        struct stat st {};
        if (atual.fd() < 0 || ::fstat(atual.fd(), &st) != 0) {
            if (errno != ENOENT)
                RecusaErrno(errno);
            if (seguiu)
                falhaLinkSemDestino();
            if (!doArquivo)
                RecusaErrno(errno);
            alvo.nome = passo.nome; // a new file
            break;
        }
        if (S_ISLNK(st.st_mode) && (!doArquivo || !como.substituiNaoComum)) {
            if (doArquivo && st.st_uid != usuario)
                Recusa(u"há no lugar do arquivo um link simbólico de outro usuário"_s);
            if (!doArquivo && !doUsuarioOuDoSistema(st))
                Recusa(u"a pasta \"%1\" do caminho é um link simbólico de outro usuário"_s
                           .arg(QFile::decodeName(passo.nome)));
            if (++saltos > 40)
                RecusaErrno(ELOOP);
            const QByteArray destino = LeLink(atual.fd());
            if (doArquivo && !nomeValido(destino))
                falhaNaoComum();
            if (destino.startsWith('/'))
                pasta = AbreRaiz();
            AntepoeCaminho(passos, destino, doArquivo ? QByteArray() : passo.nome);
            seguiu = seguiu || doArquivo;
            continue;
        }
        if (!doArquivo) {
            if (!S_ISDIR(st.st_mode))
                RecusaErrno(ENOTDIR);
            // Whoever may write the folder around it (its owner too, when that is another user)
            // may have put it there, or swap what it holds.
            const bool outrosAlteram = (daPasta.st_mode & (S_IWGRP | S_IWOTH)) != 0 || !doUsuarioOuDoSistema(daPasta);
            if (outrosAlteram && !doUsuarioOuDoSistema(st))
                Recusa(u"a pasta \"%1\" do caminho pertence a outro usuário e fica numa pasta que outros usuários "
                       "podem alterar"_s.arg(QFile::decodeName(passo.nome)));
            pasta = std::move(atual);
            continue;
        }
        alvo.nome = passo.nome;
        alvo.info = st;
        if (passo.nome == "." || passo.nome == "..")
            falhaNaoComum();
        if (S_ISREG(st.st_mode)) {
            if (seguiu && st.st_uid != usuario)
                Recusa(u"o link simbólico no lugar do arquivo aponta para um arquivo de outro usuário"_s);
            alvo.existe = true;
            alvo.proprio = st.st_uid == usuario;
        } else if (!como.substituiNaoComum || S_ISDIR(st.st_mode)) {
            falhaNaoComum();
        }
        // Anything else there is replaced as it stands: nothing of it is read or kept.
    }
    // The folder as walked, opened again (from itself, not by a path) for listing and syncing.
    alvo.pasta = Descritor(::openat(pasta.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (alvo.pasta.fd() < 0)
        RecusaErrno(errno);
    return alvo;
}

// Where the bytes of the file `caminho` go (see Percorre); a refusal names the file.
Alvo ResolveAlvo(const QString &caminho, bool substituiNaoComum)
{
    try {
        return Percorre(caminho, {.substituiNaoComum = substituiNaoComum});
    } catch (const CaminhoRecusado &recusa) {
        Falha(caminho, recusa.motivo);
    }
}

// Removes the temporary files of this target that a process which no longer runs left behind
// an hour ago or more; only the user's own, and only plain files.
void RemoveTemporariosAbandonados(const Alvo &alvo)
{
    const int copia = ::fcntl(alvo.pasta.fd(), F_DUPFD_CLOEXEC, 0);
    DIR *pasta = copia >= 0 ? ::fdopendir(copia) : nullptr;
    if (!pasta) {
        if (copia >= 0)
            ::close(copia);
        return;
    }
    const time_t limite = ::time(nullptr) - IdadeTemporarioAbandonadoSeg;
    const QByteArray raiz = RaizTemporario(alvo.nome);
    std::vector<QByteArray> abandonados;
    while (const dirent *e = ::readdir(pasta)) {
        const QByteArray nome(e->d_name);
        const pid_t pid = PidDoTemporario(nome, &raiz);
        struct stat st {};
        if (pid > 0 && ::fstatat(alvo.pasta.fd(), nome.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(st.st_mode) && st.st_uid == UsuarioDosArquivos() && st.st_mtime <= limite
            && !ProcessoVive(pid))
            abandonados.push_back(nome);
    }
    ::closedir(pasta);
    for (const QByteArray &nome : abandonados)
        ::unlinkat(alvo.pasta.fd(), nome.constData(), 0);
}

// The temporary file: made beside the target, removed unless the write reached its end (only
// while its name still holds it).
class Temporario
{
public:
    explicit Temporario(const Alvo &alvo) : m_alvo(alvo)
    {
        for (int tentativa = 0; m_fd.fd() < 0; ++tentativa) {
            m_nome = NomeTemporario(alvo.nome);
            m_fd = Descritor(::openat(alvo.pasta.fd(), m_nome.constData(),
                                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
            if (m_fd.fd() < 0 && (errno != EEXIST || tentativa >= 100))
                FalhaErrno(alvo.caminho, errno);
        }
    }
    ~Temporario()
    {
        // Looked at while the file is still open (its number is its own until it closes).
        if (!m_concluido && AindaONosso())
            ::unlinkat(m_alvo.pasta.fd(), m_nome.constData(), 0);
    }
    Temporario(const Temporario &) = delete;
    Temporario &operator=(const Temporario &) = delete;

    int fd() const { return m_fd.fd(); }
    // A path that opens this very file, whatever happens to its name.
    QString PeloDescritor() const { return u"/proc/self/fd/%1"_s.arg(m_fd.fd()); }

    // Syncs the file, checks its size, closes it, and puts it in place.
    void Conclui(qint64 tamanho, const OpcoesGravacao &opcoes)
    {
        const QString &caminho = m_alvo.caminho;
        const mode_t modo = opcoes.soDoDono   ? S_IRUSR | S_IWUSR
            : m_alvo.existe && m_alvo.proprio ? m_alvo.info.st_mode & 07777
            : opcoes.permissoes >= 0          ? static_cast<mode_t>(opcoes.permissoes)
                                              : ModoDoNovo();
        if (::fchmod(fd(), modo) != 0)
            FalhaErrno(caminho, errno);
        if (g_sincroniza.load()(fd()) != 0)
            FalhaErrno(caminho, errno);
        ConfereTamanho(caminho, tamanho);
        // The file itself stays open until the check after the rename: while it is, its number
        // cannot go to another file made in the folder, so the looks below are at this very file.
        // A copy of its descriptor is closed for what a close reports (a deferred write error).
        Descritor copia(::fcntl(fd(), F_DUPFD_CLOEXEC, 0));
        if (copia.fd() < 0 || copia.Fecha() != 0)
            FalhaErrno(caminho, errno);
        NoMomento(MomentoGravacao::Fechado, m_alvo.pasta.fd(), m_nome);
        // The rename takes a name: it must still be ours (a folder others may write can have
        // had it swapped).
        if (!AindaONosso())
            Falha(caminho, u"o arquivo temporário foi trocado por outro durante a gravação"_s);
        NoMomento(MomentoGravacao::AntesDeRenomear, m_alvo.pasta.fd(), m_nome);
        if (::renameat(m_alvo.pasta.fd(), m_nome.constData(), m_alvo.pasta.fd(), m_alvo.nome.constData()) != 0)
            FalhaErrno(caminho, errno);
        m_concluido = true;
        // The name could still be swapped between the look above and the rename: the write is
        // done only when the target's name holds this very file.
        if (!NoNome(m_alvo.nome))
            Falha(caminho, u"o arquivo temporário foi trocado por outro durante a gravação, e o que está no "
                           "lugar do arquivo não é o que foi gravado"_s);
        if (::fsync(m_alvo.pasta.fd()) != 0)
            Falha(caminho, u"o arquivo foi posto no lugar, mas a pasta não pôde ser gravada no disco: %1"_s
                               .arg(DescricaoErroSistema(errno)));
    }

    // The file holds `tamanho` bytes (any size when negative).
    void ConfereTamanho(const QString &caminho, qint64 tamanho) const
    {
        struct stat st {};
        if (::fstat(fd(), &st) != 0)
            FalhaErrno(caminho, errno);
        if (tamanho >= 0 && st.st_size != tamanho)
            Falha(caminho, u"o disco guardou %1 de %2 bytes"_s.arg(st.st_size).arg(tamanho));
    }

private:
    // A new file's: what the system gives one made in its folder, as a document (ModoPeloPapel).
    mode_t ModoDoNovo() const
    {
        struct stat daPasta
        { };
        if (::fstat(m_alvo.pasta.fd(), &daPasta) != 0)
            FalhaErrno(m_alvo.caminho, errno);
        return ModoPeloPapel(daPasta, PapelDaPasta::DeDocumentos, ModoComoOSistemaDa(m_alvo.pasta.fd()), false);
    }

    // The name `nome` of the folder holds the file written, compared with it through its
    // descriptor, which is still open.
    bool NoNome(const QByteArray &nome) const
    {
        struct stat escrito {}, posto {};
        return ::fstat(fd(), &escrito) == 0
               && ::fstatat(m_alvo.pasta.fd(), nome.constData(), &posto, AT_SYMLINK_NOFOLLOW) == 0
               && MesmoArquivo(posto, escrito);
    }
    bool AindaONosso() const { return fd() >= 0 && NoNome(m_nome); }

    const Alvo &m_alvo;
    QByteArray m_nome;
    Descritor m_fd;
    bool m_concluido = false;
};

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

// The file at the target opened for reading, to be compared with the new bytes: only the
// user's own file judged above (for a secret, one already only its owner's); none otherwise.
Descritor AlvoParaComparar(const Alvo &alvo, const OpcoesGravacao &opcoes)
{
    if (!opcoes.pularSeIgual || !alvo.existe || !alvo.proprio || (opcoes.soDoDono && (alvo.info.st_mode & 077)))
        return Descritor();
    Descritor fd(::openat(alvo.pasta.fd(), alvo.nome.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.fd() < 0 || ::fstat(fd.fd(), &st) != 0 || !S_ISREG(st.st_mode) || !MesmoArquivo(st, alvo.info))
        return Descritor();
    return fd;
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
    case ELOOP:
        return u"há links simbólicos demais no caminho"_s;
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

Descritor AbrePastaGravacao(const QString &caminho, PapelDaPasta papel, QString &motivo)
{
    try {
        Alvo alvo = Percorre(caminho, {.atePasta = true, .criaPastas = papel});
        motivo.clear();
        NoMomento(MomentoGravacao::PastaAberta, alvo.pasta.fd(), ".");
        return std::move(alvo.pasta);
    } catch (const CaminhoRecusado &recusa) {
        motivo = recusa.motivo;
        return Descritor();
    }
}

QString CriaPastaGravacao(const QString &caminho, PapelDaPasta papel)
{
    try {
        Percorre(caminho, {.atePasta = true, .criaPastas = papel});
        return {};
    } catch (const CaminhoRecusado &recusa) {
        return recusa.motivo;
    }
}

namespace {
const QString kPastaNaoCriada = u"Não foi possível criar a pasta \""_s;
} // namespace

QString FechaPastaDoUsuario(int pasta)
{
    struct stat st
    { };
    if (::fstat(pasta, &st) != 0)
        return u"não pôde ser examinada: %1"_s.arg(DescricaoErroSistema(errno));
    // The folder walked, not whatever holds its name now; one of root's is not the user's to close.
    if (st.st_uid == UsuarioDosArquivos() && (st.st_mode & 07777) != S_IRWXU && ::fchmod(pasta, S_IRWXU) != 0)
        return u"não pôde ser fechada aos outros usuários: %1"_s.arg(DescricaoErroSistema(errno));
    return {};
}

QString CriaPastaReservada(const QString &caminho)
{
    QString motivo;
    const Descritor pasta = AbrePastaGravacao(caminho, PapelDaPasta::DoPrograma, motivo);
    return pasta.fd() < 0 ? motivo : FechaPastaDoUsuario(pasta.fd());
}

QString MensagemPastaNaoCriada(const QString &caminho, const QString &motivo)
{
    return kPastaNaoCriada + u"%1\": %2."_s.arg(QDir::toNativeSeparators(QDir::cleanPath(caminho)), motivo);
}

bool FalhaDeGravacao(const std::exception &e)
{
    if (dynamic_cast<const EArquivoNaoGravado *>(&e))
        return true;
    const auto *excecao = dynamic_cast<const Exception *>(&e);
    return excecao && excecao->Message().contains(kPastaNaoCriada);
}

CausaFalhaDeGravacao CausaDaFalhaDeGravacao(const QString &Falha)
{
    const auto diz = [&Falha](std::initializer_list<int> codigos) {
        return std::any_of(codigos.begin(), codigos.end(),
                           [&Falha](int codigo) { return Falha.contains(DescricaoErroSistema(codigo)); });
    };
    // A folder or link of another user on the path is refused for its owner too.
    if (diz({EACCES, EPERM}) || Falha.contains(u"de outro usuário"_s) || Falha.contains(u"a outro usuário"_s))
        return CausaFalhaDeGravacao::Permissao;
    if (diz({ENOSPC, EDQUOT, EFBIG}))
        return CausaFalhaDeGravacao::Espaco;
    return CausaFalhaDeGravacao::Outra;
}

QString ConselhoFalhaDeGravacao(const QString &Falha)
{
    const QString repetir = u": enquanto ela não aceitar o arquivo, repetir falha do mesmo jeito."_s;
    switch (CausaDaFalhaDeGravacao(Falha)) {
    case CausaFalhaDeGravacao::Permissao:
        return u"Corrija antes o dono e as permissões da pasta indicada acima"_s + repetir;
    case CausaFalhaDeGravacao::Espaco:
        return u"Libere antes espaço no disco da pasta indicada acima"_s + repetir;
    case CausaFalhaDeGravacao::Outra: break;
    }
    return u"Corrija antes a pasta indicada acima (o caminho configurado, o dono e as permissões dela ou o espaço "
           "livre no disco)"_s
        + repetir;
}

QString ConselhoFalhaDeGravacao(const std::exception &e)
{
    return ConselhoFalhaDeGravacao(TextoDaExcecao(e));
}

bool EhArquivoTemporarioGravacao(const QString &nomeArquivo)
{
    return PidDoTemporario(QFile::encodeName(QFileInfo(nomeArquivo).fileName()), nullptr) > 0;
}

QStringList ArquivosDaPasta(const QString &pasta, const QStringList &filtros)
{
    QStringList nomes = QDir(pasta).entryList(filtros, QDir::Files, QDir::Name);
    nomes.removeIf([](const QString &nome) { return EhArquivoTemporarioGravacao(nome); });
    return nomes;
}

FuncaoSincronizacao DefineSincronizacaoGravacao(FuncaoSincronizacao funcao)
{
    return g_sincroniza.exchange(funcao ? funcao : ::fsync);
}

GanchoGravacao DefineGanchoGravacao(MomentoGravacao momento, GanchoGravacao funcao)
{
    const std::lock_guard trava(g_ganchosTrava);
    return std::exchange(g_ganchos.at(static_cast<size_t>(momento)), std::move(funcao));
}

ResultadoGravacao GravaArquivo(const QString &caminho, const QByteArray &bytes, const OpcoesGravacao &opcoes)
{
    const Alvo alvo = ResolveAlvo(caminho, opcoes.substituiNaoComum);
    if (const Descritor atual = AlvoParaComparar(alvo, opcoes); atual.fd() >= 0) {
        struct stat st {};
        if (::fstat(atual.fd(), &st) == 0 && ArquivoContem(atual.fd(), st.st_size, bytes))
            return ResultadoGravacao::Inalterado;
    }
    RemoveTemporariosAbandonados(alvo);
    Temporario temporario(alvo);
    EscreveTudo(alvo, temporario.fd(), bytes);
    // What the disk holds is the proof, not the writes' counts.
    struct stat st {};
    if (::fstat(temporario.fd(), &st) != 0)
        FalhaErrno(alvo.caminho, errno);
    if (!ArquivoContem(temporario.fd(), st.st_size, bytes))
        Falha(alvo.caminho, u"o arquivo lido de volta não confere com o que foi gravado"_s);
    temporario.Conclui(bytes.size(), opcoes);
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
    Temporario temporario(alvo);
    QString motivo;
    if (!preencher(temporario.PeloDescritor(), motivo))
        Falha(alvo.caminho, motivo.isEmpty() ? u"a gravação não foi concluída"_s : motivo);
    // A short file is never taken as equal to the one it would replace.
    temporario.ConfereTamanho(alvo.caminho, tamanhoEsperado);
    if (const Descritor atual = AlvoParaComparar(alvo, opcoes);
        atual.fd() >= 0 && MesmoConteudo(atual.fd(), temporario.fd()))
        return ResultadoGravacao::Inalterado;
    temporario.Conclui(tamanhoEsperado, opcoes);
    return ResultadoGravacao::Gravado;
}
