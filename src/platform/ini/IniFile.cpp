/*
 * Parses INI text into an ordered list of sections, each holding its raw lines with any key and
 * value split out, so that ToText can give back the lines that no write touched. Look-ups by name
 * go through Procura, which uses a hash from folded section name to position in m_secoes; whatever
 * shifts those positions must call Indexa afterwards. The typed readers and writers all pass
 * through ReadString and WriteString. Changes end in Mudou, which rewrites the whole file when
 * auto-save is on and a path is set.
 */
#include "IniFile.h"

#include "Exception.h"
#include "util/GravacaoArquivoApoio.h"
#include "util/TextoArquivo.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
bool Igual(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Grows by one per Procura call, whether or not the section is found; being per thread, it needs
// no lock.
thread_local quint64 secoesComparadas = 0;

// Both the insertions into m_indice and the look-ups must build their key here, or a section would
// be present but not found.
QString ChaveSecao(const QString &nome)
{
    return nome.trimmed().toCaseFolded();
}

void ExigeUmaLinha(const QString &texto, const QString &oque)
{
    // WriteString checks before it changes anything, so a rejected name or value leaves the lines
    // as they were.
    if (texto.contains(u'\r') || texto.contains(u'\n'))
        throw Exception(u"O %1 \"%2\" do arquivo INI não pode conter quebra de linha."_s
                            .arg(oque, QString(texto).replace(u'\r', u' ').replace(u'\n', u' ')));
}
} // namespace

IniFile::IniFile(const QString &caminho)
    : m_caminho(caminho)
    , m_autoSave(true)
{
    QFile arquivo(caminho);
    if (!arquivo.exists()) {
        // Even with no file, Parse creates section 0; nothing is written to disk until the first
        // change.
        Parse(QString());
        return;
    }
    // An unreadable file must not pass for an empty one: the next auto-save would replace its
    // contents.
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Exception(u"Não foi possível ler o arquivo \"%1\": %2"_s.arg(caminho, arquivo.errorString()));
    Parse(DecodificaTextoArquivo(arquivo.readAll()));
}

IniFile IniFile::FromText(const QString &texto)
{
    IniFile ini;
    ini.Parse(texto);
    return ini;
}

void IniFile::Parse(const QString &texto)
{
    m_secoes.clear();
    m_indice.clear();
    m_secoes.push_back(Secao{});
    QString normalizado = texto;
    normalizado.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    // Dropping one final line end keeps a round trip stable: "a=1\r\n" gives one line, not a
    // second blank one that ToText would write out.
    if (normalizado.endsWith(u'\n'))
        normalizado.chop(1);
    if (normalizado.isEmpty())
        return;
    const QStringList linhas = normalizado.split(u'\n');
    for (const QString &bruta : linhas) {
        const QString linha = bruta.trimmed();
        if (linha.startsWith(u'[')) {
            int fim = linha.indexOf(u']');
            // Without a "]" the rest of the line is the name; text after the "]" stays only in the
            // raw line.
            const QString nome = (fim < 0 ? linha.mid(1) : linha.mid(1, fim - 1)).trimmed();
            m_secoes.push_back(Secao{nome, {Linha{bruta, {}, {}}}});
            continue;
        }
        Linha l{bruta, {}, {}};
        const int igual = linha.indexOf(u'=');
        // The first "=" splits, so "a=b=c" gives key "a" and value "b=c"; a line starting with "="
        // gets no key and is merely preserved.
        if (!linha.startsWith(u';') && igual > 0) {
            l.chave = linha.left(igual).trimmed();
            l.valor = linha.mid(igual + 1).trimmed();
        }
        m_secoes.back().linhas.push_back(l);
    }
    Indexa();
}

void IniFile::Indexa()
{
    m_indice.clear();
    // From the last, so the first section of a name wins.
    for (size_t i = m_secoes.size(); i-- > 1;)
        m_indice.insert(ChaveSecao(m_secoes[i].nome), i);
}

quint64 IniFile::SecoesComparadas()
{
    return secoesComparadas;
}

const IniFile::Secao *IniFile::Procura(const QString &secao) const
{
    ++secoesComparadas;
    // Section 0 is not indexed, so keys above the first header can't be reached by name. The
    // pointer returned goes stale once m_secoes grows or shrinks.
    const auto it = m_indice.constFind(ChaveSecao(secao));
    return it == m_indice.cend() ? nullptr : &m_secoes[*it];
}

IniFile::Secao *IniFile::Procura(const QString &secao)
{
    return const_cast<Secao *>(std::as_const(*this).Procura(secao));
}

QString IniFile::ReadString(const QString &secao, const QString &chave, const QString &padrao) const
{
    // A key present with nothing after "=" returns the empty text, not padrao.
    if (const Secao *s = Procura(secao)) {
        const QString nome = chave.trimmed();
        for (const Linha &l : s->linhas)
            if (!l.chave.isEmpty() && Igual(l.chave, nome))
                return l.valor;
    }
    return padrao;
}

int IniFile::ReadInteger(const QString &secao, const QString &chave, int padrao) const
{
    // "$1F" and "0x1F" both give 31; an empty or overflowing text fails the conversion and gives
    // padrao.
    const QString texto = ReadString(secao, chave).trimmed();
    bool ok = false;
    int valor = 0;
    if (texto.startsWith(u'$'))
        valor = texto.mid(1).toInt(&ok, 16);
    else if (texto.startsWith(u"0x"_s, Qt::CaseInsensitive))
        valor = texto.mid(2).toInt(&ok, 16);
    else
        valor = texto.toInt(&ok, 10);
    return ok ? valor : padrao;
}

bool IniFile::ReadBool(const QString &secao, const QString &chave, bool padrao) const
{
    return ReadInteger(secao, chave, padrao ? 1 : 0) != 0;
}

double IniFile::ReadFloat(const QString &secao, const QString &chave, double padrao) const
{
    QString texto = ReadString(secao, chave).trimmed();
    // Thousands separators aren't supported: "1.234,5" becomes "1.234.5", which fails and gives
    // padrao.
    texto.replace(u',', u'.');
    bool ok = false;
    const double valor = texto.toDouble(&ok);
    return ok ? valor : padrao;
}

void IniFile::WriteString(const QString &secao, const QString &chave, const QString &valor)
{
    ExigeUmaLinha(secao, u"nome de seção"_s);
    ExigeUmaLinha(chave, u"nome de chave"_s);
    ExigeUmaLinha(valor, u"valor da chave"_s);
    // A default-constructed object has no section 0 yet, and the code below reads m_secoes[0].
    if (m_secoes.empty())
        m_secoes.push_back(Secao{});
    const QString nome = chave.trimmed();
    const Linha nova{nome + u'=' + valor, nome, valor.trimmed()};
    Secao *s = Procura(secao);
    if (!s) {
        // A blank line separates the new section from what precedes it, except when there is
        // nothing before it.
        if (m_secoes.size() > 1 || !m_secoes[0].linhas.empty())
            m_secoes.back().linhas.push_back(Linha{});
        m_secoes.push_back(Secao{secao.trimmed(), {Linha{u'[' + secao.trimmed() + u']', {}, {}}, nova}});
        // Appending moves no other section, so one insertion keeps the index right without Indexa.
        m_indice.insert(ChaveSecao(secao), m_secoes.size() - 1);
        Mudou();
        return;
    }
    for (Linha &l : s->linhas) {
        if (!l.chave.isEmpty() && Igual(l.chave, nome)) {
            // The key keeps its spelling in the file, but spacing is rebuilt: writing 2 over "Key
            // = 1" gives "Key=2".
            l = Linha{l.chave + u'=' + valor, l.chave, valor.trimmed()};
            Mudou();
            return;
        }
    }
    // After the last non-blank line of the section, so a blank separator stays last.
    auto pos = s->linhas.end();
    // The header line isn't blank, so the new key can't land above it.
    while (pos != s->linhas.begin() && std::prev(pos)->texto.trimmed().isEmpty())
        --pos;
    s->linhas.insert(pos, nova);
    Mudou();
}

void IniFile::WriteInteger(const QString &secao, const QString &chave, int valor)
{
    WriteString(secao, chave, QString::number(valor));
}

void IniFile::WriteBool(const QString &secao, const QString &chave, bool valor)
{
    WriteString(secao, chave, valor ? u"1"_s : u"0"_s);
}

bool IniFile::SectionExists(const QString &secao) const
{
    return Procura(secao) != nullptr;
}

bool IniFile::ValueExists(const QString &secao, const QString &chave) const
{
    if (const Secao *s = Procura(secao))
        for (const Linha &l : s->linhas)
            if (!l.chave.isEmpty() && Igual(l.chave, chave.trimmed()))
                return true;
    return false;
}

QStringList IniFile::Sections() const
{
    QStringList nomes;
    // A repeated section name is indexed at its first position only, so later duplicates fail this
    // test.
    for (size_t i = 1; i < m_secoes.size(); ++i)
        if (m_indice.value(ChaveSecao(m_secoes[i].nome)) == i)
            nomes.append(m_secoes[i].nome);
    return nomes;
}

QStringList IniFile::Keys(const QString &secao) const
{
    QStringList chaves;
    if (const Secao *s = Procura(secao))
        for (const Linha &l : s->linhas)
            if (!l.chave.isEmpty() && !chaves.contains(l.chave, Qt::CaseInsensitive))
                chaves.append(l.chave);
    return chaves;
}

void IniFile::EraseSection(const QString &secao)
{
    const auto antes = m_secoes.size();
    // Going backwards, an erase shifts only sections already visited. Section 0 is spared, and
    // with no sections at all the unsigned start value wraps, which the upper bound catches.
    for (size_t i = m_secoes.size() - 1; i >= 1 && i < m_secoes.size(); --i)
        if (Igual(m_secoes[i].nome, secao.trimmed()))
            m_secoes.erase(m_secoes.begin() + static_cast<std::ptrdiff_t>(i));
    if (m_secoes.size() != antes) {
        Indexa();
        Mudou();
    }
}

void IniFile::DeleteKey(const QString &secao, const QString &chave)
{
    Secao *s = Procura(secao);
    if (!s)
        return;
    for (auto it = s->linhas.begin(); it != s->linhas.end(); ++it) {
        if (!it->chave.isEmpty() && Igual(it->chave, chave.trimmed())) {
            // Only the first match goes, so a later duplicate of the key becomes the one that is
            // read. The erase invalidates the iterator, hence the immediate return.
            s->linhas.erase(it);
            Mudou();
            return;
        }
    }
}

QString IniFile::ToText() const
{
    QString texto;
    for (const Secao &s : m_secoes)
        for (const Linha &l : s.linhas)
            texto += l.texto + u"\r\n"_s;
    return texto;
}

void IniFile::Mudou()
{
    // If Save throws, the change is already in memory and stays there.
    if (m_autoSave && !m_caminho.isEmpty())
        Save();
}

void IniFile::Save() const
{
    if (m_caminho.isEmpty())
        throw Exception(u"O arquivo INI não tem nome para ser gravado."_s);
    // The owner-only setting is read at each save, so it must be set before the first write that
    // auto-saves.
    GravaArquivo(m_caminho, ToText().toUtf8(), m_somenteDono ? OpcoesSoDoDono() : OpcoesGravacao{});
}
