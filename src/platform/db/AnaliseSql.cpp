#include "AnaliseSql.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Words after which an expression goes on, so the next word is no alias.
const QStringList kPedemOperando = {
    u"AND"_s, u"OR"_s, u"NOT"_s, u"IS"_s, u"IN"_s, u"LIKE"_s, u"ILIKE"_s, u"SIMILAR"_s, u"TO"_s,
    u"BETWEEN"_s, u"CASE"_s, u"WHEN"_s, u"THEN"_s, u"ELSE"_s, u"DISTINCT"_s, u"ALL"_s, u"ANY"_s,
    u"SOME"_s, u"EXISTS"_s, u"INTERVAL"_s, u"COLLATE"_s, u"ZONE"_s, u"ESCAPE"_s, u"OVER"_s, u"BINARY"_s,
    u"DIV"_s, u"MOD"_s, u"REGEXP"_s, u"RLIKE"_s, u"XOR"_s, u"AS"_s, u"ARRAY"_s, u"ROW"_s, u"OPERATOR"_s};
// Words that end an expression and are never an alias without AS.
const QStringList kNuncaApelido = {u"END"_s, u"NULL"_s, u"TRUE"_s, u"FALSE"_s, u"UNKNOWN"_s,
                                   u"YEAR"_s, u"MONTH"_s, u"DAY"_s, u"HOUR"_s, u"MINUTE"_s, u"SECOND"_s};
// What may stand between SELECT and the first item.
const QStringList kModificadores = {u"DISTINCT"_s, u"ALL"_s, u"DISTINCTROW"_s, u"HIGH_PRIORITY"_s,
                                    u"STRAIGHT_JOIN"_s, u"SQL_SMALL_RESULT"_s, u"SQL_BIG_RESULT"_s,
                                    u"SQL_BUFFER_RESULT"_s, u"SQL_CACHE"_s, u"SQL_NO_CACHE"_s,
                                    u"SQL_CALC_FOUND_ROWS"_s};

// The words and type names a parenthesis follows in a read, and the built-in functions the
// program's reads call that write nothing a lost session leaves behind (a session lock goes
// with its session), for both dialects and for each one: on MySQL a name that is no built-in
// there may be a stored function of the database. Lower case.
const QStringList kChamadasSemEscrita = {
    // words and types
    u"select"_s, u"from"_s, u"join"_s, u"on"_s, u"using"_s, u"where"_s, u"and"_s, u"or"_s, u"not"_s,
    u"in"_s, u"exists"_s, u"any"_s, u"all"_s, u"some"_s, u"as"_s, u"values"_s, u"over"_s, u"filter"_s,
    u"group"_s, u"having"_s, u"when"_s, u"then"_s, u"else"_s, u"between"_s, u"like"_s, u"ilike"_s,
    u"is"_s, u"union"_s, u"intersect"_s, u"except"_s, u"distinct"_s, u"lateral"_s, u"row"_s, u"array"_s,
    u"limit"_s, u"offset"_s, u"numeric"_s, u"decimal"_s, u"varchar"_s, u"char"_s, u"character"_s,
    u"varying"_s, u"timestamp"_s, u"time"_s, u"datetime"_s, u"bit"_s, u"float"_s,
    // functions
    u"count"_s, u"sum"_s, u"min"_s, u"max"_s, u"avg"_s, u"coalesce"_s, u"nullif"_s, u"greatest"_s, u"least"_s,
    u"cast"_s, u"convert"_s, u"lower"_s, u"upper"_s, u"trim"_s, u"ltrim"_s, u"rtrim"_s, u"substring"_s,
    u"substr"_s, u"length"_s, u"char_length"_s, u"concat"_s, u"concat_ws"_s, u"replace"_s, u"lpad"_s,
    u"rpad"_s, u"left"_s, u"right"_s, u"position"_s, u"regexp_replace"_s, u"extract"_s, u"date"_s, u"now"_s,
    u"abs"_s, u"round"_s, u"floor"_s, u"ceil"_s, u"mod"_s, u"row_number"_s, u"rank"_s, u"md5"_s, u"encode"_s,
    u"decode"_s, u"version"_s};
const QStringList kChamadasSemEscritaPg = {
    u"strpos"_s, u"to_char"_s, u"to_date"_s, u"to_number"_s, u"to_timestamp"_s, u"date_part"_s,
    u"date_trunc"_s, u"trunc"_s, u"string_agg"_s, u"generate_series"_s, u"current_setting"_s,
    u"current_database"_s, u"current_schema"_s, u"to_regclass"_s, u"pg_get_serial_sequence"_s,
    u"pg_backend_pid"_s, u"pg_sleep"_s, u"pg_try_advisory_lock"_s, u"pg_advisory_unlock"_s};
const QStringList kChamadasSemEscritaMySql = {
    u"ifnull"_s, u"if"_s, u"year"_s, u"month"_s, u"day"_s, u"group_concat"_s, u"database"_s,
    u"connection_id"_s, u"last_insert_id"_s, u"sleep"_s, u"get_lock"_s, u"release_lock"_s, u"is_used_lock"_s};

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
    // For the statement split: the ";" outside parentheses with the block depth there.
    int bloco = 0;
    bool inicioDeComando = true;
    QString primeira;
    QString anterior;   // the word just before, if the last symbol was one
    std::vector<std::pair<qsizetype, int>> separadores;
    while (i < n) {
        const QChar c = m_sql.at(i);
        const QChar prox = i + 1 < n ? m_sql.at(i + 1) : QChar();
        bool simbolo = true;
        if (c == u';' && profundidade == 0) {
            separadores.emplace_back(i, bloco);
            anterior.clear();
            if (bloco == 0) {
                inicioDeComando = true;
                primeira.clear();
            }
            simbolo = false;
            ++i;
        } else if (c == u'\'') {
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
            const bool executavel = ComentarioExecutavel(i);
            if (executavel)
                m_executaveis.push_back({i, fim});
            // What the server reads is kept: what MySQL runs, and optimizer hints.
            const bool dica = c == u'/' && i + 2 < n && (m_sql.at(i + 2) == u'!' || m_sql.at(i + 2) == u'+');
            if (!executavel && !dica)
                m_trechos.push_back({Trecho::Comentario, i, fim - i, -1});
            simbolo = false;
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
                else if (palavra == u"SELECT"_s || palavra == u"FROM"_s)
                    m_marcos.push_back({palavra == u"FROM"_s ? Marco::From : Marco::Select, i, fim});
                if (inicioDeComando)
                    primeira = palavra;
                if (palavra != u"CASE"_s || anterior != u"END"_s)
                    SegueBloco(palavra, fim, inicioDeComando, primeira, bloco);
                anterior = palavra;
                simbolo = false;
                inicioDeComando = false;
            }
            i = fim;
        } else {
            simbolo = !c.isSpace();
            if (c == u',' && profundidade == 0)
                m_marcos.push_back({Marco::Virgula, i, i + 1});
            else if (c == u'(')
                ++profundidade;
            else if (c == u')' && profundidade > 0)
                --profundidade;
            ++i;
        }
        if (simbolo) {
            inicioDeComando = false;
            anterior.clear();
        }
    }
    SeparaComandos(separadores, bloco == 0);
}

// A ";" inside a block's body does not end the statement that holds the block. BEGIN opens one
// in PostgreSQL's BEGIN ATOMIC; on MySQL in a stored program (a CREATE statement), nested
// inside another, or as BEGIN NOT ATOMIC; anywhere else it is the start of a transaction or a
// name. Inside a block, CASE opens what END closes, and END IF, END LOOP... close what was not
// counted (END CASE closes a CASE).
void AnaliseSql::SegueBloco(const QString &palavra, qsizetype fim, bool inicioDeComando, const QString &primeira,
                            int &bloco) const
{
    if (palavra == u"BEGIN"_s) {
        const QString seguinte = PalavraSeguinte(fim);
        if (!m_mysql ? seguinte == u"ATOMIC"_s
                     : (inicioDeComando ? seguinte == u"NOT"_s : bloco > 0 || primeira == u"CREATE"_s))
            ++bloco;
    } else if (palavra == u"CASE"_s && bloco > 0) {
        ++bloco;
    } else if (palavra == u"END"_s && bloco > 0) {
        static const QStringList fechaOutro = {u"IF"_s, u"LOOP"_s, u"WHILE"_s, u"REPEAT"_s, u"FOR"_s};
        if (!fechaOutro.contains(PalavraSeguinte(fim)))
            --bloco;
    }
}

// The word after blanks and comments from i, upper-cased; empty when something else comes.
QString AnaliseSql::PalavraSeguinte(qsizetype i) const
{
    i = PulaBrancos(i, m_sql.size());
    if (i >= m_sql.size() || !InicioDeNome(m_sql.at(i)))
        return {};
    return m_sql.mid(i, FimDoNome(i) - i).toUpper();
}

// Blocks that do not pair up mean a word was taken for what it is not (a column named
// "begin"): the text is then split at every ";" outside parentheses, which judges more
// statements rather than fewer.
void AnaliseSql::SeparaComandos(const std::vector<std::pair<qsizetype, int>> &separadores, bool blocosFecham)
{
    qsizetype inicio = 0;
    const auto acrescenta = [this, &inicio](qsizetype fim) {
        if (const qsizetype primeiro = PulaBrancos(inicio, fim); primeiro < fim)
            m_comandos.push_back({primeiro, fim});
        inicio = fim + 1;
    };
    for (const auto &[posicao, nivel] : separadores) {
        if (!blocosFecham || nivel == 0)
            acrescenta(posicao);
    }
    acrescenta(m_sql.size());
}

QString AnaliseSql::Texto(const Comando &comando) const
{
    return SemComentarios(comando.inicio, comando.fim).trimmed();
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

// MySQL runs the text of a "/*! ... */" comment, after the version it may hold ("/*!40000"),
// and MariaDB that of a "/*M! ... */" one.
bool AnaliseSql::ComentarioExecutavel(qsizetype i) const
{
    if (!m_mysql || i + 2 >= m_sql.size() || m_sql.at(i) != u'/' || m_sql.at(i + 1) != u'*')
        return false;
    const QChar c = m_sql.at(i + 2);
    return c == u'!' || ((c == u'M' || c == u'm') && i + 3 < m_sql.size() && m_sql.at(i + 3) == u'!');
}

// The text as a server that runs every executable comment reads it: each one's opening, version
// and closing blanked, what it holds left in place.
QString AnaliseSql::ComComentariosAbertos() const
{
    QString texto = m_sql;
    for (const auto &[inicio, fim] : m_executaveis) {
        qsizetype j = inicio + (m_sql.at(inicio + 2) == u'!' ? 3 : 4);
        while (j < fim && m_sql.at(j).isDigit())
            ++j;
        std::fill(texto.begin() + inicio, texto.begin() + j, u' ');
        if (fim - 2 >= j && QStringView(m_sql).mid(fim - 2, 2) == u"*/")
            std::fill(texto.begin() + fim - 2, texto.begin() + fim, u' ');
    }
    return texto;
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

std::vector<AnaliseSql::ItemSelecao> AnaliseSql::ListaSelecao() const
{
    const auto select = std::find_if(m_marcos.rbegin(), m_marcos.rend(),
                                     [](const Marco &m) { return m.tipo == Marco::Select; });
    if (select == m_marcos.rend())
        return {};
    // Up to the FROM, else the next clause, else the end of the statement.
    qsizetype fim = m_sql.size();
    for (const PalavraChave &p : m_palavras) {
        if (p.inicio > select->fim) {
            fim = p.inicio;
            break;
        }
    }
    std::vector<qsizetype> inicios{select->fim};
    for (auto m = select.base(); m != m_marcos.end() && m->inicio < fim; ++m) {
        if (m->tipo == Marco::From) {
            fim = m->inicio;
            break;
        }
        if (m->tipo == Marco::Virgula)
            inicios.push_back(m->fim);
    }
    std::vector<ItemSelecao> itens;
    for (std::size_t k = 0; k < inicios.size(); ++k) {
        std::vector<Simbolo> simbolos = Simbolos(inicios[k], k + 1 < inicios.size() ? inicios[k + 1] - 1 : fim);
        if (k == 0) {
            while (!simbolos.empty() && E(simbolos.front(), kModificadores)) {
                const bool distinct = E(simbolos.front(), {u"DISTINCT"_s});
                simbolos.erase(simbolos.begin());
                if (distinct && simbolos.size() > 1 && E(simbolos.front(), {u"ON"_s})
                    && simbolos[1].tipo == Simbolo::Grupo)
                    simbolos.erase(simbolos.begin(), simbolos.begin() + 2);
            }
        }
        itens.push_back(Item(std::move(simbolos)));
    }
    return itens;
}

AnaliseSql::ItemSelecao AnaliseSql::Item(std::vector<Simbolo> s) const
{
    while (!s.empty() && s.back().tipo == Simbolo::Sinal && m_sql.at(s.back().inicio) == u';')
        s.pop_back();
    ItemSelecao item;
    if (s.empty())
        return item;
    const std::size_t n = s.size();
    const auto podeSerNome = [this](const Simbolo &x) {
        return x.tipo == Simbolo::Nome || (x.tipo == Simbolo::Palavra && !E(x, kNuncaApelido));
    };
    const auto terminaExpressao = [this](const Simbolo &x) {
        return x.tipo == Simbolo::Nome || x.tipo == Simbolo::Literal || x.tipo == Simbolo::Grupo
               || (x.tipo == Simbolo::Palavra && !E(x, kPedemOperando));
    };
    const auto ponto = [this](const Simbolo &x) { return x.tipo == Simbolo::Sinal && m_sql.at(x.inicio) == u'.'; };
    qsizetype fimExpressao = s.back().fim;
    if (n >= 3 && podeSerNome(s[n - 1]) && E(s[n - 2], {u"AS"_s})) {
        item.nome = SemAspas(s[n - 1]);
        fimExpressao = s[n - 3].fim;
    } else if (n >= 2 && podeSerNome(s[n - 1]) && s[n - 1].inicio > s[n - 2].fim && terminaExpressao(s[n - 2])) {
        item.nome = SemAspas(s[n - 1]);
        fimExpressao = s[n - 2].fim;
    } else if (n % 2 == 1) {
        // A column reference: name(.name)*, or a "*" after the last dot.
        bool coluna = true;
        for (std::size_t k = 0; k < n && coluna; ++k)
            coluna = k % 2 == 1 ? ponto(s[k])
                                : s[k].tipo == Simbolo::Nome || s[k].tipo == Simbolo::Palavra
                                      || (k == n - 1 && s[k].tipo == Simbolo::Sinal && m_sql.at(s[k].inicio) == u'*');
        if (coluna && s.back().tipo == Simbolo::Sinal)
            item.todas = true;
        else if (coluna)
            item.nome = SemAspas(s.back());
    }
    item.expressao = SemComentarios(s.front().inicio, fimExpressao);
    return item;
}

// The pieces of [i, fim), blanks and comments left out.
std::vector<AnaliseSql::Simbolo> AnaliseSql::Simbolos(qsizetype i, qsizetype fim) const
{
    std::vector<Simbolo> simbolos;
    for (i = PulaBrancos(i, fim); i < fim; i = PulaBrancos(i, fim)) {
        Simbolo::Tipo tipo;
        const qsizetype j = qMin(FimDoSimbolo(i, tipo), fim);
        simbolos.push_back({tipo, i, j});
        i = j;
    }
    return simbolos;
}

qsizetype AnaliseSql::PulaBrancos(qsizetype i, qsizetype fim) const
{
    while (i < fim) {
        const QChar c = m_sql.at(i);
        const QChar prox = i + 1 < m_sql.size() ? m_sql.at(i + 1) : QChar();
        if (c.isSpace())
            ++i;
        else if ((c == u'-' && prox == u'-' && ComentarioDeLinha(i)) || (c == u'/' && prox == u'*')
                 || (c == u'#' && m_mysql))
            i = FimDoComentario(i);
        else
            break;
    }
    return i;
}

qsizetype AnaliseSql::FimDoSimbolo(qsizetype i, Simbolo::Tipo &tipo) const
{
    const QChar c = m_sql.at(i);
    if (c == u'\'') {
        tipo = Simbolo::Literal;
        const bool escape = m_mysql || (i > 0 && (m_sql.at(i - 1) == u'E' || m_sql.at(i - 1) == u'e')
                                        && (i < 2 || !ParteDeNome(m_sql.at(i - 2))));
        return PulaAspas(i, c, escape);
    }
    if (c == u'"') {
        tipo = m_mysql ? Simbolo::Literal : Simbolo::Nome;
        return PulaAspas(i, c, m_mysql);
    }
    if (c == u'`' && m_mysql) {
        tipo = Simbolo::Nome;
        return PulaAspas(i, c, false);
    }
    if (c == u'$' && !m_mysql && (i == 0 || !ParteDeNome(m_sql.at(i - 1)))) {
        const qsizetype fim = PulaCifrao(i);
        tipo = fim > i + 1 ? Simbolo::Literal : Simbolo::Sinal;
        return fim;
    }
    if (c == u'(') {
        tipo = Simbolo::Grupo;
        qsizetype j = PulaBrancos(i + 1, m_sql.size());
        while (j < m_sql.size() && m_sql.at(j) != u')') {
            Simbolo::Tipo interno;
            j = PulaBrancos(FimDoSimbolo(j, interno), m_sql.size());
        }
        return qMin(j + 1, m_sql.size());
    }
    if (InicioDeNome(c)) {
        tipo = Simbolo::Palavra;
        return FimDoNome(i);
    }
    if (c.isDigit()) {
        tipo = Simbolo::Literal;
        qsizetype j = i;
        while (j < m_sql.size() && (ParteDeNome(m_sql.at(j)) || m_sql.at(j) == u'.'))
            ++j;
        return j;
    }
    tipo = Simbolo::Sinal;
    return i + 1;
}

QString AnaliseSql::SemComentarios(qsizetype inicio, qsizetype fim) const
{
    QString texto;
    qsizetype pos = inicio;
    for (const Trecho &t : m_trechos) {
        if (t.tipo != Trecho::Comentario || t.inicio + t.tamanho <= inicio || t.inicio >= fim)
            continue;
        texto.append(QStringView(m_sql).mid(pos, t.inicio - pos)).append(u' ');
        pos = t.inicio + t.tamanho;
    }
    return texto.append(QStringView(m_sql).mid(pos, fim - pos));
}

QString AnaliseSql::SemAspas(const Simbolo &s) const
{
    const QString texto = m_sql.mid(s.inicio, s.fim - s.inicio);
    if (s.tipo != Simbolo::Nome || texto.size() < 2)
        return texto;
    const QChar aspa = texto.front();
    return texto.mid(1, texto.size() - 2).replace(QString(2, aspa), QString(aspa));
}

bool AnaliseSql::E(const Simbolo &s, const QStringList &palavras) const
{
    return s.tipo == Simbolo::Palavra
           && palavras.contains(QStringView(m_sql).mid(s.inicio, s.fim - s.inicio).toString(), Qt::CaseInsensitive);
}

bool AnaliseSql::SemEfeitoForaDaSessao(QStringList *chamadas) const
{
    if (!m_executaveis.empty() || m_comandos.empty())
        return false;
    QStringList nomes;
    const bool semEfeito = std::all_of(m_comandos.begin(), m_comandos.end(), [this, &nomes](const Comando &c) {
        return ComandoSemEfeito(c, m_comandos.size() == 1, nomes);
    });
    if (chamadas) {
        nomes.removeDuplicates();
        *chamadas = nomes;
    }
    return semEfeito;
}

bool AnaliseSql::ComandoSemEfeito(const Comando &comando, bool textoInteiro, QStringList &chamadas) const
{
    // The first word, inside any parentheses around the statement.
    std::vector<Simbolo> simbolos = Simbolos(comando.inicio, comando.fim);
    while (!simbolos.empty() && simbolos.front().tipo == Simbolo::Grupo)
        simbolos = Simbolos(simbolos.front().inicio + 1, FimDoInterior(simbolos.front()));
    if (simbolos.empty())
        return false;
    // Beginning or undoing a transaction changes nothing; beside other statements it may
    // decide what of them stays.
    if (textoInteiro) {
        switch (ControleDeTransacao(comando)) {
        case Transacao::Inicio:
        case Transacao::InicioComModos:
        case Transacao::Desfazimento:
            return true;
        default:
            break;
        }
        // Back to a savepoint; a prepared transaction's ROLLBACK PREPARED is a change.
        const std::vector<Simbolo> s = Simbolos(comando.inicio, comando.fim);
        if (E(s.front(), {u"ROLLBACK"_s}) && !(s.size() > 1 && E(s[1], {u"PREPARED"_s})))
            return true;
    }
    return E(simbolos.front(), {u"SELECT"_s, u"VALUES"_s, u"TABLE"_s, u"SHOW"_s, u"DESCRIBE"_s, u"SET"_s})
           && SoChamadasSemEscrita(comando.inicio, comando.fim, chamadas);
}

const QStringList &AnaliseSql::ChamadasSemEscrita(bool mysql)
{
    static const QStringList pg = kChamadasSemEscrita + kChamadasSemEscritaPg;
    static const QStringList my = kChamadasSemEscrita + kChamadasSemEscritaMySql;
    return mysql ? my : pg;
}

AnaliseSql::ControleDoTexto AnaliseSql::TransacaoDoTexto() const
{
    const ControleDoTexto fechado = ControleDosComandos();
    if (m_executaveis.empty())
        return fechado;
    // Whether the server runs an executable comment may hang on its version and make: the text
    // is followed only when it does the same either way.
    const ControleDoTexto aberto = AnaliseSql(ComComentariosAbertos(), true).ControleDosComandos();
    if (aberto.transacao != fechado.transacao || aberto.misturada != fechado.misturada)
        return {Transacao::Outra, false, true};
    return fechado;
}

AnaliseSql::ControleDoTexto AnaliseSql::ControleDosComandos() const
{
    for (const Comando &comando : m_comandos) {
        if (const Transacao t = ControleDeTransacao(comando); t != Transacao::Nenhuma)
            return {t, m_comandos.size() > 1, false};
    }
    return {};
}

AnaliseSql::Transacao AnaliseSql::ControleDeTransacao(const Comando &comando) const
{
    // Most statements are told by their first word, without reading the rest.
    static const QStringList primeiras = {u"BEGIN"_s, u"START"_s, u"COMMIT"_s, u"END"_s, u"ROLLBACK"_s,
                                          u"ABORT"_s, u"PREPARE"_s, u"XA"_s, u"SET"_s};
    if (comando.inicio >= comando.fim || !InicioDeNome(m_sql.at(comando.inicio))
        || !primeiras.contains(QStringView(m_sql).mid(comando.inicio, FimDoNome(comando.inicio) - comando.inicio),
                               Qt::CaseInsensitive))
        return Transacao::Nenhuma;
    const std::vector<Simbolo> s = Simbolos(comando.inicio, comando.fim);
    const auto palavra = [this, &s](std::size_t k, const QStringList &palavras) {
        return k < s.size() && E(s[k], palavras);
    };
    const auto tem = [this, &s](const QStringList &palavras) {
        return std::any_of(s.begin(), s.end(), [this, &palavras](const Simbolo &x) { return E(x, palavras); });
    };
    const QStringList trabalho = m_mysql ? QStringList{u"WORK"_s} : QStringList{u"WORK"_s, u"TRANSACTION"_s};
    if (palavra(0, {u"BEGIN"_s})) {
        if (m_mysql && palavra(1, {u"NOT"_s}))
            return Transacao::Nenhuma;   // a block of statements
        return s.size() == 1 || (s.size() == 2 && palavra(1, trabalho)) ? Transacao::Inicio
                                                                        : Transacao::InicioComModos;
    }
    if (palavra(0, {u"START"_s}) && palavra(1, {u"TRANSACTION"_s}))
        return s.size() == 2 ? Transacao::Inicio : Transacao::InicioComModos;
    const bool confirma = palavra(0, {u"COMMIT"_s}) || (!m_mysql && palavra(0, {u"END"_s}));
    const bool desfaz = palavra(0, {u"ROLLBACK"_s}) || (!m_mysql && palavra(0, {u"ABORT"_s}));
    if (confirma || desfaz) {
        // Of a transaction prepared earlier, or back to a savepoint: an ordinary statement.
        if ((!m_mysql && palavra(1, {u"PREPARED"_s})) || (desfaz && tem({u"TO"_s})))
            return Transacao::Nenhuma;
        // [WORK] [AND NO CHAIN] [NO RELEASE]: anything else chains a new transaction, ends the
        // session or is not understood.
        std::size_t k = 1;
        if (palavra(k, trabalho))
            ++k;
        if (palavra(k, {u"AND"_s}) && palavra(k + 1, {u"NO"_s}) && palavra(k + 2, {u"CHAIN"_s}))
            k += 3;
        if (m_mysql && palavra(k, {u"NO"_s}) && palavra(k + 1, {u"RELEASE"_s}))
            k += 2;
        if (k != s.size())
            return Transacao::Outra;
        return confirma ? Transacao::Confirmacao : Transacao::Desfazimento;
    }
    if (!m_mysql && palavra(0, {u"PREPARE"_s}) && palavra(1, {u"TRANSACTION"_s}))
        return Transacao::Outra;
    if (m_mysql && (palavra(0, {u"XA"_s}) || (palavra(0, {u"SET"_s}) && tem({u"AUTOCOMMIT"_s, u"COMPLETION_TYPE"_s}))))
        return Transacao::Outra;
    return Transacao::Nenhuma;
}

// No INTO and no call but the known ones in [inicio, fim), parentheses included; the names
// called go to `chamadas`, lower case.
bool AnaliseSql::SoChamadasSemEscrita(qsizetype inicio, qsizetype fim, QStringList &chamadas) const
{
    const std::vector<Simbolo> s = Simbolos(inicio, fim);
    for (size_t k = 0; k < s.size(); ++k) {
        if (s[k].tipo == Simbolo::Grupo) {
            if (!SoChamadasSemEscrita(s[k].inicio + 1, FimDoInterior(s[k]), chamadas))
                return false;
            continue;
        }
        if (E(s[k], {u"INTO"_s}))
            return false;
        if (k + 1 == s.size() || s[k + 1].tipo != Simbolo::Grupo)
            continue;
        if (s[k].tipo == Simbolo::Nome)
            return false;
        if (s[k].tipo != Simbolo::Palavra)
            continue;
        // A name qualified by its schema is no built-in of the list.
        const bool qualificado = k > 0 && s[k - 1].tipo == Simbolo::Sinal && m_sql.at(s[k - 1].inicio) == u'.';
        if (qualificado || !E(s[k], ChamadasSemEscrita(m_mysql)))
            return false;
        chamadas << m_sql.mid(s[k].inicio, s[k].fim - s[k].inicio).toLower();
    }
    return true;
}

qsizetype AnaliseSql::FimDoInterior(const Simbolo &grupo) const
{
    return grupo.fim > grupo.inicio + 1 && m_sql.at(grupo.fim - 1) == u')' ? grupo.fim - 1 : grupo.fim;
}
