#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// INI text laid out the way the program's settings files are: sections and keys compared
// without case, the first section (and the first key) of a name wins, ";" starts a comment,
// lines are trimmed, values are taken as they stand (no quotes, no escapes). Writing one key
// keeps every other line of the file. Files are written in UTF-8 with CR LF line ends and
// read as UTF-8 or Windows-1252.
class IniFile
{
public:
    IniFile() = default;
    // Loads the file when it exists; a missing file reads as empty. With a path, every write
    // is saved at once unless SetAutoSave(false). Throws Exception when an existing file
    // cannot be read.
    explicit IniFile(const QString &caminho);
    static IniFile FromText(const QString &texto);

    const QString &FileName() const { return m_caminho; }

    QString ReadString(const QString &secao, const QString &chave, const QString &padrao = {}) const;
    // Decimal or "$"/"0x" hexadecimal; anything else gives the default.
    int ReadInteger(const QString &secao, const QString &chave, int padrao) const;
    // A number other than 0 is true; a text that is not a number gives the default.
    bool ReadBool(const QString &secao, const QString &chave, bool padrao) const;
    // "." or "," as the decimal separator.
    double ReadFloat(const QString &secao, const QString &chave, double padrao) const;

    // Throws Exception when a name or value holds a line break (it would start a new line)
    // or when the file cannot be saved.
    void WriteString(const QString &secao, const QString &chave, const QString &valor);
    void WriteInteger(const QString &secao, const QString &chave, int valor);
    void WriteBool(const QString &secao, const QString &chave, bool valor);   // "1" / "0"

    bool SectionExists(const QString &secao) const;
    bool ValueExists(const QString &secao, const QString &chave) const;
    QStringList Sections() const;                       // first spelling of each name, in order
    QStringList Keys(const QString &secao) const;       // keys of the first section of that name
    void EraseSection(const QString &secao);            // every section of that name
    void DeleteKey(const QString &secao, const QString &chave);

    QString ToText() const;
    // Sections compared by the look-ups of this thread so far; a look-up compares one, however
    // many sections the file holds.
    static quint64 SecoesComparadas();
    void SetAutoSave(bool automatico) { m_autoSave = automatico; }
    // Owner-only file mode (0600) for files that hold a secret.
    void SetOwnerOnly(bool somenteDono) { m_somenteDono = somenteDono; }
    // Writes the whole text to the file, replacing it only by a whole one. Throws
    // EArquivoNaoGravado (an Exception) naming the file and the reason.
    void Save() const;

private:
    struct Linha
    {
        QString texto;      // the line as read, or as rebuilt after a write
        QString chave;      // empty for comments, blanks and other lines
        QString valor;
    };
    struct Secao
    {
        QString nome;       // empty for the lines before the first section
        std::vector<Linha> linhas;
    };

    void Parse(const QString &texto);
    void Indexa();
    const Secao *Procura(const QString &secao) const;
    Secao *Procura(const QString &secao);
    void Mudou();

    QString m_caminho;
    bool m_autoSave = false;
    bool m_somenteDono = false;
    std::vector<Secao> m_secoes;   // m_secoes[0] holds the lines before the first section
    QHash<QString, std::size_t> m_indice; // case-folded name -> first section of that name
};
