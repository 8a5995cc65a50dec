/*
 * Opens a ZIP container from disk or from bytes in memory, reads entries by name and extracts them
 * to a folder. Both constructors finish with LeNomes, which builds the name list whose positions
 * are libzip's entry indexes. Le searches that list and ExtraiTudo walks it, and both hand the
 * index to LeIndice, the one place where entries are inflated and the size limit applies.
 * ExtraiTudo goes over the list three times: to check names, to read everything as a trial, and to
 * write.
 */
#include "ZipArquivo.h"

#include "Exception.h"
#include "util/GravacaoArquivoApoio.h"
#include "util/LimitesEntrada.h"

#include <QDir>
#include <QFileInfo>

#include <zip.h>

using namespace Qt::StringLiterals;

namespace {
// zip_discard closes the archive without writing anything back, which suits a handle that is only
// read.
struct ZipFecha { void operator()(zip_t *z) const { zip_discard(z); } };
using ZipPtr = std::unique_ptr<zip_t, ZipFecha>;
struct ZipArquivoFecha { void operator()(zip_file_t *f) const { zip_fclose(f); } };
using ZipArquivoPtr = std::unique_ptr<zip_file_t, ZipArquivoFecha>;

// The text belongs to the zip_error_t, so it is copied into a QString before zip_error_fini
// releases it.
QString TextoErroZip(int codigo)
{
    zip_error_t erro;
    zip_error_init_with_code(&erro, codigo);
    const QString texto = QString::fromUtf8(zip_error_strerror(&erro));
    zip_error_fini(&erro);
    return texto;
}

ZipPtr AbreZip(const QString &caminho, QString *erro)
{
    int codigo = 0;
    ZipPtr z(zip_open(QFile::encodeName(caminho).constData(), ZIP_RDONLY, &codigo));
    if (!z && erro)
        *erro = TextoErroZip(codigo);
    return z;
}

bool EhDiretorio(const QString &nome)
{
    return nome.endsWith(u'/');
}
} // namespace

// Member order matters: members are destroyed in reverse, so zip closes before conteudo, whose
// bytes libzip reads in place, goes away.
struct ZipArquivo::Private
{
    QByteArray conteudo; // an archive read from memory: the bytes libzip reads
    ZipPtr zip;
    QStringList nomes;   // by index, "\" turned into "/"
    qint64 tamanhoArquivo = 0;
};

ZipArquivo::ZipArquivo(const QString &caminho)
    : d(std::make_unique<Private>())
    , m_caminho(caminho)
{
    if (!QFileInfo(caminho).isFile())
        throw Exception(u"O arquivo \"%1\" não foi encontrado."_s.arg(caminho));
    QString erro;
    d->zip = AbreZip(caminho, &erro);
    if (!d->zip)
        throw Exception(u"O arquivo \"%1\" não é um arquivo ZIP válido: %2"_s.arg(caminho, erro));
    d->tamanhoArquivo = QFileInfo(caminho).size();
    LeNomes();
}

ZipArquivo::ZipArquivo(const QByteArray &conteudo, const QString &nome)
    : d(std::make_unique<Private>())
    , m_caminho(nome)
{
    d->conteudo = conteudo;
    zip_error_t erro;
    zip_error_init(&erro);
    // The 0 tells libzip not to free the buffer, which stays owned by d->conteudo. Using that
    // member and not the parameter keeps the bytes alive as long as the archive.
    zip_source_t *fonte = zip_source_buffer_create(d->conteudo.constData(), zip_uint64_t(d->conteudo.size()), 0, &erro);
    if (fonte) {
        d->zip.reset(zip_open_from_source(fonte, ZIP_RDONLY, &erro));
        // libzip takes over the source only when the open succeeds; after a failure it still
        // belongs to the caller and must be freed here.
        if (!d->zip)
            zip_source_free(fonte);
    }
    if (!d->zip) {
        const QString texto = QString::fromUtf8(zip_error_strerror(&erro));
        zip_error_fini(&erro);
        throw Exception(u"O arquivo \"%1\" não é um arquivo ZIP válido: %2"_s.arg(nome, texto));
    }
    zip_error_fini(&erro);
    d->tamanhoArquivo = d->conteudo.size();
    LeNomes();
}

// Adds one name per entry, an empty one when libzip gives null, so that a position in nomes always
// equals the libzip index. Skipping an entry would make Le and ExtraiTudo read the wrong data.
void ZipArquivo::LeNomes()
{
    const zip_int64_t total = zip_get_num_entries(d->zip.get(), 0);
    for (zip_int64_t i = 0; i < total; ++i) {
        const char *nome = zip_get_name(d->zip.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        d->nomes.append(QString::fromUtf8(nome ? nome : "").replace(u'\\', u'/'));
    }
}

ZipArquivo::~ZipArquivo() = default;

bool ZipArquivo::EhZipValido(const QString &caminho)
{
    return QFileInfo(caminho).isFile() && AbreZip(caminho, nullptr) != nullptr;
}

QStringList ZipArquivo::Entradas() const
{
    return d->nomes;
}

// The search accepts either slash and ignores case; when several entries match, the first in
// archive order wins.
std::optional<QByteArray> ZipArquivo::Le(const QString &nome) const
{
    const QString procurado = QString(nome).replace(u'\\', u'/');
    for (qsizetype i = 0; i < d->nomes.size(); ++i) {
        if (d->nomes.at(i).compare(procurado, Qt::CaseInsensitive) == 0)
            return LeIndice(i, d->nomes.at(i));
    }
    return std::nullopt;
}

QByteArray ZipArquivo::LeIndice(qint64 indice, const QString &nome) const
{
    QByteArray dados;
    LeIndice(indice, nome, [&dados](const char *bloco, qsizetype tamanho) { dados.append(bloco, tamanho); });
    return dados;
}

// Streams one entry through a fixed 64 KiB buffer, so memory use does not depend on the entry's
// size. Blocks reach destino before the end is known to be good: on an exception the caller may
// already hold part of the data.
qint64 ZipArquivo::LeIndice(qint64 indice, const QString &nome,
                            const std::function<void(const char *, qsizetype)> &destino) const
{
    const auto falha = [&](const QString &motivo) {
        return Exception(u"Não foi possível ler \"%1\" do arquivo ZIP \"%2\": %3"_s.arg(nome, m_caminho, motivo));
    };
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat_index(d->zip.get(), zip_uint64_t(indice), 0, &info) != 0)
        throw falha(QString::fromUtf8(zip_strerror(d->zip.get())));
    ZipArquivoPtr arquivo(zip_fopen_index(d->zip.get(), zip_uint64_t(indice), 0));
    if (!arquivo)
        throw falha(QString::fromUtf8(zip_strerror(d->zip.get())));

    // The size the entry declares is not trusted: the output is bounded by what the archive holds.
    qint64 compactado = d->tamanhoArquivo;
    // The compressed size counts only when it is smaller than the whole archive. In an archive of
    // 1000 bytes, an entry stating 200 is limited by 200, and one stating 5000 by 1000. The qMin
    // keeps a huge unsigned value from turning negative in the comparison.
    if ((info.valid & ZIP_STAT_COMP_SIZE) && qint64(qMin<zip_uint64_t>(info.comp_size, INT64_MAX)) < compactado)
        compactado = qint64(info.comp_size);
    const qint64 limite = LimitesEntrada::LimiteDescompactado(compactado);
    qint64 total = 0;
    char bloco[65536];
    for (;;) {
        const zip_int64_t lidos = zip_fread(arquivo.get(), bloco, sizeof bloco);
        if (lidos < 0)
            throw falha(QString::fromUtf8(zip_file_strerror(arquivo.get())));
        if (lidos == 0)
            break;
        total += lidos;
        // Checked before the block is delivered, so destino never receives bytes beyond the limit.
        if (total > limite)
            LimitesEntrada::RecusaDescompactado(u"A entrada \"%1\" do arquivo ZIP \"%2\""_s.arg(nome, m_caminho),
                                                compactado);
        if (destino)
            destino(bloco, qsizetype(lidos));
    }
    return total;
}

// Judges the name alone, without touching the disk. Parts are compared whole: "a/../b" and
// "a\..\b" are refused, while "a..b/c" passes. An empty name is refused too.
bool ZipArquivo::NomeSeguro(const QString &nome)
{
    const QString n = QString(nome).replace(u'\\', u'/');
    if (n.isEmpty() || n.startsWith(u'/'))
        return false;
    if (n.size() >= 2 && n.at(1) == u':')   // "C:..." is absolute on the systems that made the file
        return false;
    const QStringList partes = n.split(u'/');
    return !partes.contains(u".."_s);
}

void ZipArquivo::ExtraiTudo(const QString &pasta) const
{
    for (const QString &nome : d->nomes) {
        if (!NomeSeguro(nome))
            throw Exception(u"O arquivo ZIP \"%1\" foi recusado: a entrada \"%2\" aponta para fora da pasta de destino."_s
                                .arg(m_caminho, nome));
    }
    // Every entry is read through once before anything is written, so a damaged or oversized
    // one leaves the folder as it was.
    qint64 total = 0;
    // Sizes found by the trial read, by entry index; directories keep 0.
    QList<qint64> tamanhos(d->nomes.size(), 0);
    for (qsizetype i = 0; i < d->nomes.size(); ++i) {
        if (!EhDiretorio(d->nomes.at(i)))
            total += tamanhos[i] = LeIndice(i, d->nomes.at(i), {});
        // The sum is tested after each entry, so the trial stops at the one that crosses the limit
        // and does not inflate the rest.
        if (total > LimitesEntrada::DownloadMaximo)
            LimitesEntrada::RecusaTamanho(u"O conteúdo do arquivo ZIP \"%1\""_s.arg(m_caminho),
                                          LimitesEntrada::DownloadMaximo);
    }
    const auto criaPasta = [](const QString &caminho) {
        if (const QString motivo = CriaPastaGravacao(caminho, PapelDaPasta::DoPrograma); !motivo.isEmpty())
            throw Exception(MensagemPastaNaoCriada(caminho, motivo));
    };
    const QDir destino(pasta);
    criaPasta(pasta);
    for (qsizetype i = 0; i < d->nomes.size(); ++i) {
        const QString &nome = d->nomes.at(i);
        const QString alvo = destino.filePath(nome);
        if (EhDiretorio(nome)) {
            criaPasta(alvo);
            continue;
        }
        // An archive need not list its directories: for "a/b/c.txt" the folder "a/b" is created
        // here even without an entry of its own.
        criaPasta(QFileInfo(alvo).path());
        // The entry is inflated a second time, now into the temporary path that GravaArquivoPor
        // supplies. The result is judged after close, so the reason read from saida covers the
        // whole write; a non-empty reason returns false.
        GravaArquivoPor(alvo, [&](const QString &temporario, QString &motivo) {
            SaidaArquivoDireta saida(temporario);
            LeIndice(i, nome, [&](const char *bloco, qsizetype tamanho) {
                saida.write(bloco, tamanho);
            });
            saida.close();
            motivo = saida.Motivo();
            return motivo.isEmpty();
        }, tamanhos.at(i));
    }
}
