/*
 * Reads and writes the version record that an executable carries as text between two marks.
 * TArquivoInfo's getters go through GetValue, which loads the record once, either from the
 * compiled-in block or by scanning the file. Both sources end in LeLinhas, so they give the same
 * kind of key and value table, and BlocoVersao builds a block in that same format.
 */
#include "uArquivoInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
// Built at run time so the scanning code's own literals never look like a block.
QByteArray Marca(const char *nome)
{
    return QByteArray("\x01PANDRIVEL-") + nome + "\x01";
}

// The program's own record, also stamped into its file so that TArquivoInfo reads it back
// from a copy of the executable.
[[gnu::used]] const char kBlocoProprio[] =
    "\x01PANDRIVEL-VERSAO\x01"
    "CompanyName=TARVEMO\n"
    "FileDescription=Pandrivel MDF-e\n"
    "InternalName=PandrivelMDFe\n"
    "OriginalFilename=pandrivel-mdfe\n"
    "ProductName=PandrivelMDFe\n"
    "ProductVersion=" PANDRIVEL_VERSION "\n"
    "FileVersion=" PANDRIVEL_VERSION "\n"
    "\x01PANDRIVEL-FIM\x01";

QHash<QString, QString> LeLinhas(const QByteArray &texto)
{
    QHash<QString, QString> valores;
    for (const QByteArray &linha : texto.split('\n')) {
        // Only the first "=" divides the line, so "A=b=c" gives key "A" and value "b=c"; lines
        // without a key are dropped, and a repeated key keeps its last value.
        const qsizetype igual = linha.indexOf('=');
        if (igual > 0)
            valores.insert(QString::fromUtf8(linha.left(igual)), QString::fromUtf8(linha.mid(igual + 1)));
    }
    return valores;
}

// Reads the file in 1 MiB steps looking for the block.
QHash<QString, QString> LeBloco(const QString &caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        return {};
    const QByteArray inicio = Marca("VERSAO");
    const QByteArray fim = Marca("FIM");
    QByteArray janela;
    while (!arquivo.atEnd()) {
        janela += arquivo.read(1 << 20);
        const qsizetype a = janela.indexOf(inicio);
        if (a < 0) {
            // Keeps the last 18 bytes, the start mark's length, so a mark split between two reads
            // is still found whole.
            janela = janela.right(inicio.size());
            continue;
        }
        qsizetype b = janela.indexOf(fim, a);
        // The end mark may lie in a later read. The search goes on until the window holds 64 KiB
        // from the start mark, then gives up with an empty result.
        while (b < 0 && !arquivo.atEnd() && janela.size() - a < 65536) {
            janela += arquivo.read(65536);
            b = janela.indexOf(fim, a);
        }
        if (b < 0)
            return {};
        return LeLinhas(janela.mid(a + inicio.size(), b - a - inicio.size()));
    }
    return {};
}
} // namespace

const QHash<QString, QString> &VersaoCompilada()
{
    static const QHash<QString, QString> valores = [] {
        const QByteArray bloco(kBlocoProprio);
        const QByteArray inicio = Marca("VERSAO");
        // The block begins with the start mark, so the end mark's position less that mark's size
        // is the length of the lines.
        return LeLinhas(bloco.mid(inicio.size(), bloco.indexOf(Marca("FIM")) - inicio.size()));
    }();
    return valores;
}

QByteArray BlocoVersao(const QHash<QString, QString> &valores)
{
    QByteArray bloco = Marca("VERSAO");
    // QHash has no fixed order, so neither do the lines; a value must hold no line break, because
    // LeLinhas would cut it there.
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        bloco += it.key().toUtf8() + "=" + it.value().toUtf8() + "\n";
    return bloco + Marca("FIM");
}

TArquivoInfo::TArquivoInfo(const QString &filename) : m_filename(filename) {}

void TArquivoInfo::Carrega() const
{
    if (m_carregado)
        return;
    // Set before reading, so an unreadable file is not tried again and later changes to it go
    // unseen.
    m_carregado = true;
    const QString proprio = QCoreApplication::applicationFilePath();
    // Canonical paths make a symbolic link to the running program count as the program itself.
    if (!proprio.isEmpty() && QFileInfo(m_filename).canonicalFilePath() == QFileInfo(proprio).canonicalFilePath())
        m_valores = VersaoCompilada();
    else
        m_valores = LeBloco(m_filename);
}

QString TArquivoInfo::GetValue(const QString &keyName) const
{
    Carrega();
    return m_valores.value(keyName);
}

QString TArquivoInfo::ProductName() const
{
    const QString nome = GetOriginalProductName();
    if (nome == u"Pandrivel Retaguarda"_s)
        return u"PandrivelRetaguarda"_s;
    if (nome == u"PandrivelNFCe"_s || nome == u"PandrivelNFCE"_s)
        return u"PandrivelPDV"_s;
    return nome;
}

int TArquivoInfo::Versao() const
{
    const QString texto = GetValue(u"FileVersion"_s);
    bool ok = false;
    // "12.3.0" gives 12.
    const int n = texto.section(u'.', 0, 0).trimmed().toInt(&ok);
    return ok ? n : 0;
}

bool TArquivoInfo::PossuiAtualizacao() const
{
    // A file without a record counts as version 0, so a service version of 1 or more is an update.
    return m_programa && Versao() < m_programa->Versao;
}
