/*
 * Edits the WHERE and ORDER BY clauses of an SQL statement by cutting and splicing its text,
 * without rebuilding the statement. AnaliseSql supplies the positions of the clause keywords
 * outside parentheses, quotes and comments; a clause then runs from its keyword to the next one
 * that may follow it, or to the end of the text. In a compound statement the edits apply after the
 * last UNION, INTERSECT or EXCEPT. Ordering text is checked before it is spliced in, and refused
 * with an Exception, whereas a WHERE condition goes in as given.
 */
#include "ClausulasSql.h"

#include "AnaliseSql.h"

#include "Exception.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace ClausulasSql {
namespace {
using Palavra = AnaliseSql::PalavraChave;

// The keywords of the last SELECT of a compound statement.
std::vector<Palavra> DaUltimaParte(const QString &sql, bool mysql)
{
    // The positions kept in each Palavra index this exact `sql`, so they hold only until the text
    // is edited; each public function makes a single splice per analysis. The keywords are copied
    // out because `analise` ends with this function.
    const AnaliseSql analise(sql, mysql);
    std::vector<Palavra> palavras;
    for (const Palavra &p : analise.PalavrasChave()) {
        // Dropping what came before leaves a WHERE of an earlier SELECT out of reach: in "SELECT a
        // FROM t WHERE x UNION SELECT a FROM u" no WHERE is found, and a new condition goes to the
        // second SELECT.
        if (p.palavra == u"UNION"_s || p.palavra == u"INTERSECT"_s || p.palavra == u"EXCEPT"_s)
            palavras.clear();
        else
            palavras.push_back(p);
    }
    return palavras;
}

// `depoisDe` is exclusive, so passing a clause's own start skips that clause; the default -1
// admits a keyword at position 0.
std::optional<Palavra> Primeira(const std::vector<Palavra> &palavras, const QStringList &quais, qsizetype depoisDe = -1)
{
    for (const Palavra &p : palavras)
        if (p.inicio > depoisDe && quais.contains(p.palavra))
            return p;
    return std::nullopt;
}

// Where the statement's own text ends: before a closing ";" and trailing blanks.
qsizetype FimDoTexto(const QString &sql)
{
    // The ";" and blanks stay in the statement, after whatever is inserted here: "SELECT a FROM
    // t;" gives 15, the index of the ";". An empty text gives 0.
    qsizetype fim = sql.size();
    while (fim > 0 && (sql.at(fim - 1).isSpace() || sql.at(fim - 1) == u';'))
        --fim;
    return fim;
}

// The keywords that end a WHERE clause, and before which a missing one is inserted. kDepoisDoOrder
// is the shorter list for ORDER BY: GROUP, HAVING and WINDOW come before it and so cannot end it.
const QStringList kDepoisDoWhere = {u"GROUP"_s, u"HAVING"_s, u"WINDOW"_s, u"ORDER"_s, u"LIMIT"_s,
                                    u"OFFSET"_s, u"FETCH"_s, u"FOR"_s, u"RETURNING"_s};
const QStringList kDepoisDoOrder = {u"LIMIT"_s, u"OFFSET"_s, u"FETCH"_s, u"FOR"_s, u"RETURNING"_s};

qsizetype FimDaClausula(const QString &sql, const std::vector<Palavra> &palavras, const Palavra &inicio,
                        const QStringList &seguintes)
{
    const auto proxima = Primeira(palavras, seguintes, inicio.inicio);
    return proxima ? proxima->inicio : FimDoTexto(sql);
}

// Replaces [inicio, fim); equal bounds make it a plain insertion.
QString Substitui(const QString &sql, qsizetype inicio, qsizetype fim, const QString &texto)
{
    return sql.left(inicio) + texto + sql.mid(fim);
}

// A column name, optionally qualified, with an optional direction.
const QRegularExpression &ItemDeNome()
{
    // Only unquoted names match. A quoted name, a position or an expression fails here and has to
    // be found through the select list instead.
    static const QRegularExpression item(
        u"^\\s*[\\p{L}_][\\p{L}\\p{N}_$]*(\\.[\\p{L}_][\\p{L}\\p{N}_$]*)*(\\s+(ASC|DESC))?\\s*$"_s,
        QRegularExpression::CaseInsensitiveOption);
    return item;
}

[[noreturn]] void RecusaOrdem(const QString &ordem)
{
    throw Exception(u"Ordenação inválida: \"%1\". Informe nomes de coluna, cada um com ASC ou DESC "
                    "opcional, separados por vírgula."_s.arg(ordem));
}

// The ORDER BY items, split at the commas outside parentheses and quotes.
QStringList PartesDaOrdem(const QString &ordem)
{
    // A doubled quote inside a literal closes and reopens it, which leaves the split unaffected.
    // Empty parts are kept, so "a,,b" yields three and the empty one is refused later.
    QStringList partes;
    qsizetype inicio = 0;
    int nivel = 0;
    QChar aspa;
    for (qsizetype i = 0; i < ordem.size(); ++i) {
        const QChar c = ordem.at(i);
        if (!aspa.isNull()) {
            if (c == aspa)
                aspa = QChar();
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            aspa = c;
        } else if (c == u'(') {
            ++nivel;
        } else if (c == u')') {
            --nivel;
        } else if (c == u',' && nivel == 0) {
            partes << ordem.mid(inicio, i - inicio);
            inicio = i + 1;
        }
    }
    partes << ordem.mid(inicio);
    return partes;
}

// What ORDER BY writes for an item of the select list: a position as it is, an expression as
// its position, or as its alias once a "*" makes positions unknown; empty when the list does not
// hold it.
QString ColunaDaLista(const std::vector<AnaliseSql::ItemSelecao> &lista, const QString &expressao)
{
    static const QRegularExpression numero(u"^[1-9][0-9]{0,5}$"_s);
    static const QRegularExpression nome(u"^[\\p{L}_][\\p{L}\\p{N}_$]*$"_s);
    const bool comTodas = std::any_of(lista.begin(), lista.end(), [](const auto &item) { return item.todas; });
    // A position counts output columns, and a "*" anywhere in the list hides how many there are,
    // so a number is then refused. Otherwise it must lie within 1 and the list's size.
    if (numero.match(expressao).hasMatch())
        return !comTodas && expressao.toULongLong() <= lista.size() ? expressao : QString();
    bool todas = false;
    for (std::size_t i = 0; i < lista.size(); ++i) {
        const AnaliseSql::ItemSelecao &item = lista[i];
        // Only a "*" at or before the item shifts its position. With "a, lower(b), t.*" the
        // expression lower(b) becomes "2"; with "t.*, lower(b) AS x" it becomes "x".
        todas = todas || item.todas;
        // Runs of blanks are collapsed on both sides, but case and all other spacing must agree:
        // "lower( b )" does not match "lower(b)".
        if (item.todas || item.expressao.simplified() != expressao)
            continue;
        if (!todas)
            return QString::number(i + 1);
        // The alias comes unquoted and is written without quotes, so one that is not a plain name
        // is given up, as is a missing one.
        return nome.match(item.nome).hasMatch() ? item.nome : QString();
    }
    return {};
}

// The ORDER BY list as it is written: column names as they are, and each expression of the
// statement's own select list as ColunaDaLista gives it. Throws Exception on anything else.
QString OrdemPelaLista(const QString &sql, const QString &ordem, bool mysql)
{
    if (ordem.trimmed().isEmpty())
        return {};
    // The lazy first group leaves a trailing direction to the third: "count(*) desc" splits into
    // "count(*)" and "desc", and gives "2 desc" when count(*) is the second item of the list.
    static const QRegularExpression direcao(u"^(.*?)(\\s+(ASC|DESC))?\\s*$"_s,
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::DotMatchesEverythingOption);
    std::optional<std::vector<AnaliseSql::ItemSelecao>> lista;
    QStringList saida;
    for (const QString &parte : PartesDaOrdem(ordem)) {
        if (ItemDeNome().match(parte).hasMatch()) {
            saida << parte.trimmed();
            continue;
        }
        const auto m = direcao.match(parte);
        // The statement is analysed for its select list only once, and only when some part is not
        // a plain name.
        if (!lista)
            lista = AnaliseSql(sql, mysql).ListaSelecao();
        const QString expressao = m.captured(1).simplified();
        const QString coluna = expressao.isEmpty() ? QString() : ColunaDaLista(*lista, expressao);
        if (coluna.isEmpty())
            RecusaOrdem(ordem);
        saida << (m.captured(3).isEmpty() ? coluna : coluna + u' ' + m.captured(3));
    }
    return saida.join(u", "_s);
}
} // namespace

QString AdicionaWhere(const QString &sql, const QString &condicao, bool mysql)
{
    const auto palavras = DaUltimaParte(sql, mysql);
    if (const auto where = Primeira(palavras, {u"WHERE"_s})) {
        const qsizetype fim = FimDaClausula(sql, palavras, *where, kDepoisDoWhere);
        const QString antiga = sql.mid(where->fim, fim - where->fim).trimmed();
        // The parentheses keep an OR on either side from changing the meaning: "a = 1 OR b = 2"
        // with "c = 3" gives "(a = 1 OR b = 2) AND (c = 3)". Both texts go through one arg() call,
        // so a "%2" inside the old condition, as in a LIKE pattern, is not taken for a
        // placeholder. The newline separates the clause from the keyword after it.
        return Substitui(sql, where->inicio, fim, u"WHERE (%1) AND (%2)\n"_s.arg(antiga, condicao));
    }
    if (const auto seguinte = Primeira(palavras, kDepoisDoWhere))
        return Substitui(sql, seguinte->inicio, seguinte->inicio, u"WHERE %1\n"_s.arg(condicao));
    const qsizetype fim = FimDoTexto(sql);
    // The leading newline keeps the clause out of a "--" comment that ends the statement.
    return Substitui(sql, fim, fim, u"\nWHERE %1"_s.arg(condicao));
}

QString RemoveWhere(const QString &sql, bool mysql)
{
    const auto palavras = DaUltimaParte(sql, mysql);
    const auto where = Primeira(palavras, {u"WHERE"_s});
    if (!where)
        return sql;
    // With no later clause the cut stops before the closing ";", which is kept.
    return Substitui(sql, where->inicio, FimDaClausula(sql, palavras, *where, kDepoisDoWhere), QString());
}

void ConfereOrdem(const QString &ordem)
{
    if (ordem.trimmed().isEmpty())
        return;
    // A plain split is enough because no accepted name contains a comma. Without a statement to
    // look into, this is stricter than DefineOrderBy: positions and expressions are refused here.
    for (const QString &parte : ordem.split(u',')) {
        if (!ItemDeNome().match(parte).hasMatch())
            RecusaOrdem(ordem);
    }
}

QString DefineOrderBy(const QString &sql, const QString &ordem, bool mysql)
{
    // Done before any splice, so a refused ordering throws with nothing changed. An empty ordering
    // gives an empty clause, which removes an existing ORDER BY and otherwise returns the
    // statement as it came.
    const QString lista = OrdemPelaLista(sql, ordem, mysql);
    const auto palavras = DaUltimaParte(sql, mysql);
    const QString clausula = lista.isEmpty() ? QString() : u"ORDER BY %1\n"_s.arg(lista);
    if (const auto order = Primeira(palavras, {u"ORDER"_s}))
        return Substitui(sql, order->inicio, FimDaClausula(sql, palavras, *order, kDepoisDoOrder), clausula);
    if (clausula.isEmpty())
        return sql;
    if (const auto seguinte = Primeira(palavras, kDepoisDoOrder))
        return Substitui(sql, seguinte->inicio, seguinte->inicio, clausula);
    const qsizetype fim = FimDoTexto(sql);
    return Substitui(sql, fim, fim, u"\n"_s + clausula.trimmed());
}

} // namespace ClausulasSql
