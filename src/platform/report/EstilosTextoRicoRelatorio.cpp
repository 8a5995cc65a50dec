#include "report/EstilosTextoRicoRelatorio.h"

#include <algorithm>

namespace {

bool LetraOuDigitoAscii(QChar c)
{
    return c.unicode() < 128 && c.isLetterOrNumber();
}

// Past this a cost only says "too much": the sums stay far from overflowing.
constexpr qint64 CustoSaturado = qint64(1) << 50;

} // namespace

void TRegrasEstiloRelatorio::Le(QStringView css)
{
    qsizetype inicio = 0;
    int nivel = 0;
    for (qsizetype i = 0; i < css.size(); ++i) {
        const QChar c = css.at(i);
        if (c == u'{' || c == u',')
            Acrescenta(css.mid(inicio, i - inicio).trimmed(), nivel > 0);
        if (c == u'{')
            ++nivel;
        else if (c == u'}')
            nivel = std::max(0, nivel - 1);
        if (c == u'{' || c == u'}' || c == u',' || c == u';')
            inicio = i + 1;
    }
}

// "b", "td.total", "p:hover" are kept under their name and take an element by themselves; "*",
// "*.c", "p#a" take it by themselves but are tried on every element; any other looks at ancestors
// or is not understood, and is counted as if it did.
void TRegrasEstiloRelatorio::Acrescenta(QStringView seletor, bool emBloco)
{
    ++m_total;
    qsizetype i = 0;
    while (i < seletor.size() && (LetraOuDigitoAscii(seletor.at(i)) || seletor.at(i) == u'-'))
        ++i;
    QString nome = seletor.left(i).toString().toLower();
    bool simples = !nome.isEmpty() && nome.at(0).isLetter();
    if (!simples) {
        nome.clear();
        i = seletor.startsWith(u'*') ? 1 : 0;
        simples = i == 1;
    }
    bool porId = false;
    while (simples && i < seletor.size()) {
        const QChar marca = seletor.at(i++);
        const qsizetype antes = i;
        while (i < seletor.size() && (LetraOuDigitoAscii(seletor.at(i)) || seletor.at(i) == u'-' || seletor.at(i) == u'_'))
            ++i;
        simples = (marca == u'.' || marca == u'#' || marca == u':') && i > antes;
        porId = porId || marca == u'#';
    }
    // A rule with an id is kept under the id, tried on elements of any name.
    const bool doNome = simples && !nome.isEmpty() && !porId && !emBloco;
    TContagem &contagem = doNome ? m_porNome[nome] : m_todos;
    (simples ? contagem.simples : contagem.compostos) += 1;
}

qint64 TRegrasEstiloRelatorio::CustoDoNome(const QString &nome, int profundidade) const
{
    const auto achada = m_porNome.constFind(nome);
    if (achada == m_porNome.cend())
        return 0;
    return std::min(achada->simples * 5 + achada->compostos * 2 * profundidade, CustoSaturado);
}

qint64 TRegrasEstiloRelatorio::Custo(int profundidade, qint64 dosNomes) const
{
    if (m_total == 0)
        return 0;
    const double d = profundidade;
    const double custo = double(m_total) + double(m_todos.simples) * 5 * d + double(m_todos.compostos) * d * d
        + double(dosNomes);
    return qint64(std::min(custo, double(CustoSaturado)));
}
