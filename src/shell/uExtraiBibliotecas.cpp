/*
 * Puts the program's libraries on disk from compressed resources listed in an index. ExtrairDLLs
 * reads the index, skips the entries already in the base folder, and unpacks the others through a
 * temporary file checked by size and SHA-1. Entries that cannot go there are tried in a subfolder
 * and then in a per-user folder; the folder that accepts them is registered, and CaminhoBiblioteca
 * searches it first. The messages and the registered folder are shared state behind one mutex.
 */
#include "uExtraiBibliotecas.h"

#include "util/GravacaoArquivoApoio.h"
#include "util/PastaBase.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QScopeGuard>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <zlib.h>

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// Guards both variables below. It is not recursive, so Escreve must not be called while it is
// held.
QMutex g_mutex;
QString g_mensagens;
QString g_pastaRegistrada;

// Size of the input and output buffers when unpacking, so memory use does not grow with the
// library.
constexpr qint64 kPasso = 1048576;
constexpr qint64 kEpocaFileTime = 116444736000000000LL;   // 1970-01-01 in Windows file time

void Escreve(const QString &texto)
{
    QMutexLocker trava(&g_mutex);
    g_mensagens += texto + u"\r\n"_s;
    qDebug().noquote() << u"uDLL64: "_s + texto;
}

QString Caminho(const QString &pasta, const QString &nome)
{
    return QDir(pasta).filePath(nome);
}

// File time counts units of 100 ns, 10,000 to the millisecond: 116444736000010000 is 10,000 past
// the epoch and gives 1. Fractions of a millisecond are dropped.
qint64 FileTimeEmMs(qint64 fileTime)
{
    return (fileTime - kEpocaFileTime) / 10000;
}

// Lower-case hexadecimal. A file that cannot be opened gives an empty result, which matches no
// non-empty hash.
QByteArray Sha1Arquivo(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&f);
    return hash.result().toHex();
}

// Goes from cheap to costly: a different size rules the file out, and an equal size and date
// accept it without reading it. Only when the date differs is the content hashed, so a copy with
// another date still counts as present.
bool Presente(const TItemDLL &item, const QString &pasta)
{
    const QFileInfo info(Caminho(pasta, item.Nome));
    if (!info.isFile() || info.size() != item.Tamanho)
        return false;
    if (info.lastModified().toMSecsSinceEpoch() == FileTimeEmMs(item.DataHora))
        return true;
    return QString::fromLatin1(Sha1Arquivo(info.filePath())).compare(item.Sha1, Qt::CaseInsensitive) == 0;
}

// For entries marked as not to be replaced, the mere existence of a file is enough, whatever it
// contains. Callers ask Presente first, so the message appears only for a file that differs from
// the index.
bool FicaNoLugar(const TItemDLL &item, const QString &pasta)
{
    if (item.Substituir || !QFileInfo::exists(Caminho(pasta, item.Nome)))
        return false;
    Escreve(item.Nome + u": já existe e fica (só se grava se faltar)"_s);
    return true;
}

void Resumo(const QString &pasta, int jaEstavam, qsizetype total)
{
    Escreve(u"%1: %2 de %3 já estavam lá"_s.arg(pasta).arg(jaEstavam).arg(total));
}

// Copies exactly item.Tamanho bytes of the zlib stream into the file. Throws a message on a
// damaged or short stream; stops at a write the disk refused (destino.Motivo() tells why).
void Descomprime(QFile &origem, SaidaArquivoDireta &destino, qint64 tamanho)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw u"zlib não iniciou"_s;
    // Frees zlib's state on every way out, including the throws and the early return below.
    const auto fim = qScopeGuard([&z] { inflateEnd(&z); });
    QByteArray entrada;
    QByteArray saida(int(kPasso), Qt::Uninitialized);
    qint64 escritos = 0;
    while (escritos < tamanho) {
        // New input is read only once zlib has used up the previous block, because z.next_in
        // points into `entrada` and replacing it earlier would lose unread bytes.
        if (z.avail_in == 0) {
            entrada = origem.read(kPasso);
            if (entrada.isEmpty())
                throw u"fluxo compactado truncado"_s;
            z.next_in = reinterpret_cast<Bytef *>(entrada.data());
            z.avail_in = uInt(entrada.size());
        }
        // Never offers more room than is still expected, so the file cannot outgrow the index. For
        // 2,500,000 bytes with full blocks the steps are 1,048,576, 1,048,576 and 402,848.
        const qint64 cabe = qMin<qint64>(kPasso, tamanho - escritos);
        z.next_out = reinterpret_cast<Bytef *>(saida.data());
        z.avail_out = uInt(cabe);
        const int r = inflate(&z, Z_NO_FLUSH);
        // Z_BUF_ERROR only says that this call could make no progress; the loop goes on with more
        // input.
        if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR)
            throw u"fluxo compactado inválido (zlib %1)"_s.arg(r);
        const qint64 produzidos = cabe - z.avail_out;
        if (produzidos > 0 && destino.write(saida.constData(), produzidos) != produzidos)
            return;
        escritos += produzidos;
        if (r == Z_STREAM_END)
            break;
    }
    // Reached with too few bytes when the stream ended before the announced size.
    if (escritos != tamanho)
        throw u"o fluxo tem %1 bytes, o índice diz %2"_s.arg(escritos).arg(tamanho);
}

// False when the system refuses a new file in the folder (asked by making one: the mode bits
// do not tell it for every user).
bool PastaGravavel(const QString &pasta)
{
    // mkostemp replaces the X's in this buffer with the name it chose, so the buffer must be
    // writable and the unlink below removes the right file. A folder that does not exist also
    // counts as not writable.
    QByteArray modelo = QFile::encodeName(pasta) + "/.gravavel.XXXXXX";
    const int fd = ::mkostemp(modelo.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(modelo.constData());
    return true;
}

// Writes the pending entries into a fallback folder; false once one lacks permission.
bool GravaTodas(const QList<TItemDLL> &pendentes, const QString &pasta, const QString &pastaRecursos)
{
    // CriaPastaGravacao returns the reason of a failure, so empty text means the folder is ready.
    bool sucesso = CriaPastaGravacao(pasta, PapelDaPasta::DoPrograma).isEmpty();
    int jaEstavam = 0;
    for (const TItemDLL &item : pendentes) {
        // Presence is checked even after writing was given up, to keep the count in the summary
        // right. A result of RGFalhou does not reject the folder; only a lack of permission does.
        if (Presente(item, pasta) || FicaNoLugar(item, pasta))
            ++jaEstavam;
        else if (sucesso && GravarItemDLL(item, pasta, pastaRecursos) == RGSemPermissao)
            sucesso = false;
    }
    Resumo(pasta, jaEstavam, pendentes.size());
    return sucesso;
}

QString PastaPorUsuario()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(u"Pandrivel/DLL64"_s);
}

// The entries of the normal build: this platform has no other variant.
QList<TItemDLL> Escolhe(const QList<TItemDLL> &indice)
{
    QList<TItemDLL> escolhidas;
    for (const TItemDLL &item : indice)
        if (item.Variante.isEmpty())
            escolhidas << item;
    return escolhidas;
}
} // namespace

// Each line is name|size|SHA-1|file time, optionally followed by a replace flag and a variant.
// Malformed lines are logged and skipped; an index that cannot be opened gives an empty list.
QList<TItemDLL> LerIndiceDLL(const QString &prefixo, const QString &pastaRecursos)
{
    QList<TItemDLL> itens;
    QFile arquivo(Caminho(pastaRecursos, prefixo + u"_INDICE"_s));
    if (!arquivo.open(QIODevice::ReadOnly))
        return itens;
    const QStringList linhas = QString::fromUtf8(arquivo.readAll()).split(u'\n');
    // `n` counts blank and malformed lines too, because the resource is named after its line: with
    // prefix "X" the third line is "X_3". Filtering lines before numbering would pair entries with
    // the wrong resources.
    for (qsizetype n = 0; n < linhas.size(); ++n) {
        const QString linha = QString(linhas[n]).remove(u'\r');
        if (linha.trimmed().isEmpty())
            continue;
        const QStringList campos = linha.split(u'|');
        TItemDLL item;
        bool okTamanho = false, okData = false;
        if (campos.size() >= 4) {
            item.Nome = campos[0];
            item.Tamanho = campos[1].toLongLong(&okTamanho);
            item.Sha1 = campos[2];
            item.DataHora = campos[3].toLongLong(&okData);
        }
        if (!okTamanho || !okData || item.Nome.isEmpty()) {
            Escreve(u"linha %1 do índice %2_INDICE malformada: %3"_s.arg(n + 1).arg(prefixo, linha));
            continue;
        }
        // Replacing is the default: only a fifth field of exactly "0" turns it off.
        item.Substituir = campos.size() < 5 || campos[4] != u"0"_s;
        item.Variante = campos.size() >= 6 ? campos[5] : QString();
        item.Recurso = prefixo + u"_"_s + QString::number(n + 1);
        itens << item;
    }
    return itens;
}

// True only for an ELF file whose class or machine differs from this build. A missing, unreadable,
// truncated or non-ELF file gives false, so ExtrairDLLs treats it like any other outdated file.
bool EhDaOutraPlataforma(const QString &caminho)
{
    QFile f(caminho);
    if (!f.exists())
        return false;
    if (!f.open(QIODevice::ReadOnly)) {
        Escreve(QFileInfo(caminho).fileName() + u": cabeçalho ilegível ("_s + f.errorString() + u")"_s);
        return false;
    }
    // 16 identification bytes, 2 for the type and 2 for the machine, which therefore sits at
    // offsets 18 and 19.
    const QByteArray cabecalho = f.read(20);
    // The literal is split because "E" is a hexadecimal digit and would otherwise be read as part
    // of the \x7f escape.
    if (!cabecalho.startsWith("\x7f" "ELF"))
        return false;
    if (cabecalho.size() < 20) {
        Escreve(QFileInfo(caminho).fileName() + u": cabeçalho ilegível (arquivo curto)"_s);
        return false;
    }
    const auto *b = reinterpret_cast<const unsigned char *>(cabecalho.constData());
    const int classe = b[EI_CLASS];
    const bool littleEndian = b[EI_DATA] == ELFDATA2LSB;
    // The machine is stored in the file's own byte order: bytes 3E 00 in a little-endian file give
    // 62, which is x86-64.
    const int maquina = littleEndian ? (b[18] | (b[19] << 8)) : ((b[18] << 8) | b[19]);
#if defined(__x86_64__)
    constexpr int kMaquina = EM_X86_64;
#elif defined(__aarch64__)
    constexpr int kMaquina = EM_AARCH64;
#else
    constexpr int kMaquina = 0;
#endif
    const int kClasse = sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32;
    return classe != kClasse || (maquina != 0 && maquina != kMaquina);
}

TResultadoGravacao GravarItemDLL(const TItemDLL &item, const QString &pasta, const QString &pastaRecursos)
{
    // Stays RGFalhou unless the steps below finish or the folder refuses a new file. Permission is
    // tested first because the caller reacts to it by changing folders.
    TResultadoGravacao resultado = RGFalhou;
    if (!PastaGravavel(pasta)) {
        resultado = RGSemPermissao;
    } else {
        try {
            GravaArquivoPor(Caminho(pasta, item.Nome), [&](const QString &temporario, QString &motivo) {
                QFile origem(Caminho(pastaRecursos, item.Recurso));
                if (!origem.open(QIODevice::ReadOnly))
                    throw u"recurso %1 não encontrado"_s.arg(item.Recurso);
                SaidaArquivoDireta destino(temporario);
                Descomprime(origem, destino, item.Tamanho);
                destino.close();
                motivo = destino.Motivo();
                if (!motivo.isEmpty())
                    return false;
                // The date is set after the data is written and closed, since a later write would
                // change it. It lets Presente accept the file next time without hashing it.
                QFile arquivo(temporario);
                if (!arquivo.open(QIODevice::ReadWrite)
                    || !arquivo.setFileTime(QDateTime::fromMSecsSinceEpoch(FileTimeEmMs(item.DataHora), Qt::UTC),
                                            QFileDevice::FileModificationTime))
                    throw u"não foi possível gravar a data do arquivo"_s;
                arquivo.close();
                // Checked while the content is still in the temporary file, so a wrong result
                // throws before the library already in place is replaced.
                if (QString::fromLatin1(Sha1Arquivo(temporario)).compare(item.Sha1, Qt::CaseInsensitive) != 0)
                    throw u"o conteúdo não confere com o índice"_s;
                return true;
            }, item.Tamanho, {.permissoes = 0644});
            resultado = RGGravada;
        } catch (const QString &erro) {
            Escreve(item.Nome + u": "_s + erro);
        } catch (const EArquivoNaoGravado &e) {
            Escreve(item.Nome + u": "_s + e.Message());
        }
    }
    // Indexed by the result value, so the order of the texts must follow that of the enumeration.
    static const QString textos[] = {u"gravada"_s, u"em uso por outro programa aberto, mantida a que já estava"_s,
                                      u"sem permissão de gravação"_s, u"falhou"_s};
    Escreve(item.Nome + u": "_s + textos[resultado]);
    return resultado;
}

void ExtrairDLLs(const QString &prefixo, const QString &pastaRecursos)
{
    try {
        const QString pastaExe = PastaBase();
        const QList<TItemDLL> escolhidas = Escolhe(LerIndiceDLL(prefixo, pastaRecursos));
        QList<TItemDLL> pendentes;
        int jaEstavam = 0;
        bool semPermissao = false;
        for (const TItemDLL &item : escolhidas) {
            // The order of these tests matters. A file of the other platform is recognised before
            // anything could overwrite it, and its entry goes to the fallback folders. After one
            // refusal for lack of permission the remaining entries are queued without a write
            // attempt, though still checked for presence. An entry that fails for another reason
            // is logged but not queued.
            if (Presente(item, pastaExe)) {
                ++jaEstavam;
            } else if (EhDaOutraPlataforma(Caminho(pastaExe, item.Nome))) {
                Escreve(item.Nome + u": na pasta do exe está a da outra plataforma, que fica lá"_s);
                pendentes << item;
            } else if (FicaNoLugar(item, pastaExe)) {
                ++jaEstavam;
            } else if (semPermissao) {
                pendentes << item;
            } else if (GravarItemDLL(item, pastaExe, pastaRecursos) == RGSemPermissao) {
                semPermissao = true;
                pendentes << item;
            }
        }
        Resumo(pastaExe, jaEstavam, escolhidas.size());
        if (pendentes.isEmpty())
            return;
        QString registrada;
        // The first folder that takes the pending entries without a permission refusal wins, and
        // the per-user one is tried last. If neither does, the registration stays as it was.
        for (const QString &pasta : {Caminho(pastaExe, u"DLL64"_s), PastaPorUsuario()}) {
            if (GravaTodas(pendentes, pasta, pastaRecursos)) {
                registrada = pasta;
                break;
            }
        }
        if (!registrada.isEmpty()) {
            {
                // The inner block releases the mutex before Escreve below, which locks it again.
                QMutexLocker trava(&g_mutex);
                g_pastaRegistrada = registrada;
            }
            Escreve(u"essas DLLs serão carregadas de "_s + registrada);
        }
    } catch (const std::exception &e) {
        Escreve(u"falha ao extrair as DLLs ("_s + prefixo + u"): "_s + QString::fromUtf8(e.what()));
    }
}

QString CaminhoBiblioteca(const QString &nome)
{
    const QString registrada = PastaBibliotecasRegistrada();
    // The registered folder comes first because the base folder may hold a file of the same name
    // for the other platform. An empty path is skipped, as it would mean the current directory.
    // When neither folder has the file the result is empty.
    for (const QString &pasta : {registrada, PastaBase()}) {
        if (!pasta.isEmpty() && QFileInfo(Caminho(pasta, nome)).isFile())
            return QFileInfo(Caminho(pasta, nome)).absoluteFilePath();
    }
    return {};
}

QString PastaBibliotecasRegistrada()
{
    // The copy is made under the lock, so the caller can use it while another thread changes the
    // registration.
    QMutexLocker trava(&g_mutex);
    return g_pastaRegistrada;
}

QString MensagensExtracao()
{
    QMutexLocker trava(&g_mutex);
    return g_mensagens;
}

void ReiniciaExtracao()
{
    // Forgets the messages and the registered folder only; extracted files stay on disk, and
    // CaminhoBiblioteca then looks in the base folder alone.
    QMutexLocker trava(&g_mutex);
    g_mensagens.clear();
    g_pastaRegistrada.clear();
}
