#include "AnaliseSql.h"

using namespace Qt::StringLiterals;

namespace {
bool InicioDeNome(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool ParteDeNome(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

bool EClausula(const QString &palavra)
{
    static const QStringList clausulas = {u"WHERE"_s, u"GROUP"_s, u"HAVING"_s, u"WINDOW"_s, u"ORDER"_s,
                                          u"LIMIT"_s, u"OFFSET"_s, u"FETCH"_s, u"FOR"_s, u"RETURNING"_s,
                                          u"UNION"_s, u"INTERSECT"_s, u"EXCEPT"_s};
    return clausulas.contains(palavra);
}
} // namespace

AnaliseSql::AnaliseSql(const QString &sql, bool mysql)
    : m_sql(sql), m_mysql(mysql)
{
    Analisa();
}

void AnaliseSql::Analisa()
{
    const qsizetype n = m_sql.size();
    qsizetype i = 0;
    int profundidade = 0;
    while (i < n) {
        const QChar c = m_sql.at(i);
        const QChar prox = i + 1 < n ? m_sql.at(i + 1) : QChar();
        if (c == u'\'') {
            const bool escape = m_mysql || (i > 0 && (m_sql.at(i - 1) == u'E' || m_sql.at(i - 1) == u'e')
                                            && (i < 2 || !ParteDeNome(m_sql.at(i - 2))));
            const qsizetype fim = PulaAspas(i, c, escape);
            AnotaTexto(i, fim, escape);
            i = fim;
        } else if (c == u'"') {
            const qsizetype fim = PulaAspas(i, c, m_mysql);
            AnotaTexto(i, fim, m_mysql);
            i = fim;
        } else if (c == u'`' && m_mysql) {
            i = PulaAspas(i, c, false);
        } else if (c == u'$' && !m_mysql && (i == 0 || !ParteDeNome(m_sql.at(i - 1)))) {
            i = PulaCifrao(i);
        } else if ((c == u'-' && prox == u'-' && ComentarioDeLinha(i)) || (c == u'/' && prox == u'*')
                   || (c == u'#' && m_mysql)) {
            const qsizetype fim = FimDoComentario(i);
            const bool dica = c == u'/' && i + 2 < n && (m_sql.at(i + 2) == u'!' || m_sql.at(i + 2) == u'+');
            if (!dica)
                m_trechos.push_back({Trecho::Comentario, i, fim - i, -1});
            i = fim;
        } else if (c == u':' && prox == u':') {
            i += 2;
        } else if (c == u':' && InicioDeNome(prox)) {
            const qsizetype fim = FimDoNome(i + 1);
            const QString nome = m_sql.mid(i + 1, fim - i - 1);
            // A hash, not a scan: bulk inserts carry tens of thousands of parameters.
            const QString chave = nome.toCaseFolded();
            int indice = m_indiceDoNome.value(chave, -1);
            if (indice < 0) {
                indice = int(m_nomes.size());
                m_indiceDoNome.insert(chave, indice);
                m_nomes.append(nome);
            }
            m_trechos.push_back({Trecho::Parametro, i, fim - i, indice});
            i = fim;
        } else if (InicioDeNome(c) && (i == 0 || (!ParteDeNome(m_sql.at(i - 1)) && m_sql.at(i - 1) != u'.'))) {
            const qsizetype fim = FimDoNome(i);
            if (profundidade == 0) {
                const QString palavra = m_sql.mid(i, fim - i).toUpper();
                if (EClausula(palavra))
                    m_palavras.push_back({palavra, i, fim});
            }
            i = fim;
        } else {
            if (c == u'(')
                ++profundidade;
            else if (c == u')' && profundidade > 0)
                --profundidade;
            ++i;
        }
    }
}

// Quoted text whose quotes are escaped by a backslash is rewritten with doubled quotes, which
// every reader of the statement text understands.
void AnaliseSql::AnotaTexto(qsizetype inicio, qsizetype fim, bool barraEscapa)
{
    if (barraEscapa && QStringView(m_sql).mid(inicio, fim - inicio).contains(u'\\'))
        m_trechos.push_back({Trecho::TextoComBarra, inicio, fim - inicio, -1});
}

void AnaliseSql::AcrescentaTextoComBarra(QString &saida, QStringView texto) const
{
    const QChar aspa = texto.front();
    saida.append(aspa);
    for (qsizetype i = 1; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (c == u'\\' && i + 1 < texto.size()) {
            const QChar seguinte = texto.at(++i);
            if (seguinte == aspa)
                saida.append(aspa).append(aspa);
            else
                saida.append(c).append(seguinte);
        } else {
            saida.append(c);
        }
    }
}

// Past the closing quote; a doubled quote stays inside. Unclosed text runs to the end.
qsizetype AnaliseSql::PulaAspas(qsizetype i, QChar aspa, bool barraEscapa) const
{
    const qsizetype n = m_sql.size();
    ++i;
    while (i < n) {
        const QChar c = m_sql.at(i);
        if (barraEscapa && c == u'\\') {
            i += 2;
        } else if (c == aspa) {
            if (i + 1 < n && m_sql.at(i + 1) == aspa)
                i += 2;
            else
                return i + 1;
        } else {
            ++i;
        }
    }
    return n;
}

// $tag$ ... $tag$; a "$" that opens no tag (a "$1" placeholder) is passed over.
qsizetype AnaliseSql::PulaCifrao(qsizetype i) const
{
    const qsizetype n = m_sql.size();
    qsizetype j = i + 1;
    while (j < n && m_sql.at(j) != u'$' && (InicioDeNome(m_sql.at(j)) || (j > i + 1 && ParteDeNome(m_sql.at(j)))))
        ++j;
    if (j >= n || m_sql.at(j) != u'$')
        return i + 1;
    const QString tag = m_sql.mid(i, j - i + 1);
    const qsizetype fim = m_sql.indexOf(tag, j + 1);
    return fim < 0 ? n : fim + tag.size();
}

// MySQL wants a blank after "--" ("a--1" is a minus a minus one there).
bool AnaliseSql::ComentarioDeLinha(qsizetype i) const
{
    return !m_mysql || i + 2 >= m_sql.size() || m_sql.at(i + 2).isSpace();
}

// Block comments nest on PostgreSQL; on MySQL the first "*/" ends one.
qsizetype AnaliseSql::FimDoComentario(qsizetype i) const
{
    if (m_sql.at(i) == u'/') {
        int nivel = 0;
        for (qsizetype j = i; j + 1 < m_sql.size();) {
            if (m_sql.at(j) == u'/' && m_sql.at(j + 1) == u'*' && (nivel == 0 || !m_mysql)) {
                ++nivel;
                j += 2;
            } else if (m_sql.at(j) == u'*' && m_sql.at(j + 1) == u'/') {
                j += 2;
                if (--nivel == 0)
                    return j;
            } else {
                ++j;
            }
        }
        return m_sql.size();
    }
    const qsizetype fim = m_sql.indexOf(u'\n', i);
    return fim < 0 ? m_sql.size() : fim;
}

qsizetype AnaliseSql::FimDoNome(qsizetype i) const
{
    while (i < m_sql.size() && ParteDeNome(m_sql.at(i)))
        ++i;
    return i;
}

std::vector<int> AnaliseSql::IndicesDasOcorrencias() const
{
    std::vector<int> indices;
    for (const Trecho &t : m_trechos)
        if (t.tipo == Trecho::Parametro)
            indices.push_back(t.indiceNome);
    return indices;
}

QString AnaliseSql::TextoExecutavel() const
{
    return Monta(nullptr);
}

QString AnaliseSql::TextoComLiterais(const QStringList &literais) const
{
    return Monta(&literais);
}

QString AnaliseSql::Monta(const QStringList *literais) const
{
    if (m_trechos.empty())
        return m_sql;
    QString texto;
    texto.reserve(m_sql.size());
    qsizetype pos = 0;
    for (const Trecho &t : m_trechos) {
        texto.append(QStringView(m_sql).mid(pos, t.inicio - pos));
        if (t.tipo == Trecho::Comentario)
            texto.append(u' ');
        else if (t.tipo == Trecho::TextoComBarra)
            AcrescentaTextoComBarra(texto, QStringView(m_sql).mid(t.inicio, t.tamanho));
        else if (literais)
            texto.append(literais->value(t.indiceNome));
        else if (m_mysql)
            texto.append(u'?');
        else
            texto.append(u'$').append(QString::number(t.indiceNome + 1));
        pos = t.inicio + t.tamanho;
    }
    texto.append(QStringView(m_sql).mid(pos));
    return texto;
}
