/*
 * Compiles report expressions into trees, evaluates them against an IContextoExpressao and expands
 * the [expression] parts of report texts. LeTokens cuts the text, AnalisadorExpressao builds the
 * TNoExpressao tree by recursive descent, and AvaliaNo walks it, asking the context for fields,
 * system values, boxes and sums. Errors found while parsing or evaluating are thrown as Exception
 * by ErroExpressao; the text and condition functions at the end catch it and give an empty text or
 * false instead. Those functions share one cache of compiled expressions, keyed by the exact text.
 */
#include "report/ExpressaoRelatorio.h"

#include "Exception.h"
#include "report/FonteDadosRelatorio.h"
#include "report/FormatoRelatorio.h"
#include "report/TextoRicoRelatorio.h"

#include <cmath>
#include <map>
#include <vector>

using namespace Qt::Literals::StringLiterals;

// tipo decides which members count: Constante uses valor, Campo a and b, Sistema and Caixa a, Soma
// filhos[0] and b. A Binario has one more entry in filhos than in ops: "10 - 4 - 3" is a single
// node with three children, evaluated as (10 - 4) - 3 = 3.
struct TNoExpressao
{
    // Binario holds a chain of one precedence level: filhos[0] ops[0] filhos[1] ops[1] ...
    // read from left to right, so long chains need no deep tree.
    enum class Tipo { Constante, Campo, Linha, Sistema, Caixa, Binario, Nao, Negativo, Soma, Frac };
    Tipo tipo = Tipo::Constante;
    QVariant valor;
    QString a, b; // source and field, box name, band of a sum
    std::vector<QString> ops;
    std::vector<std::unique_ptr<TNoExpressao>> filhos;
};

namespace {

// Linha stands only for the spelling "<line>"; "LINE#" arrives as a Nome and reaches the same
// system value in AvaliaNo.
enum class TipoToken { Fim, Numero, Texto, Nome, Campo, Linha, Simbolo };

struct TokenExpressao
{
    TipoToken tipo = TipoToken::Fim;
    QString texto;
    QString fonte; // Campo: the source; texto: the field
};

// Never returns, which is why NumeroExpressao and Primario can end in a call to it without a
// value.
[[noreturn]] void ErroExpressao(const QString &detalhe)
{
    throw Exception(u"Expressão inválida: %1"_s.arg(detalhe));
}

// ASCII only, so a name with an accented letter is refused by LeTokens unless it is a field name
// between quotes.
bool EhLetraExpressao(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool EhDigitoExpressao(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool EhPalavraExpressao(QChar c)
{
    return EhLetraExpressao(c) || EhDigitoExpressao(c);
}

// The end of the name that starts at i (a letter or "_" then letters, digits, "_"); i when none.
qsizetype FimNome(const QString &s, qsizetype i)
{
    if (i >= s.size() || !EhLetraExpressao(s.at(i)))
        return i;
    ++i;
    while (i < s.size() && EhPalavraExpressao(s.at(i)))
        ++i;
    return i;
}

// A field Fonte."campo" (or, between < >, Fonte.campo) starting at i; its end, or i when none.
qsizetype LeCampo(const QString &s, qsizetype i, bool entreSinais, TokenExpressao &token)
{
    const qsizetype fimFonte = FimNome(s, i);
    // A source needs a "." and at least one character behind it; otherwise the caller tries the
    // name as something else.
    if (fimFonte == i || fimFonte + 1 >= s.size() || s.at(fimFonte) != u'.')
        return i;
    qsizetype j = fimFonte + 1;
    QString campo;
    if (s.at(j) == u'"') {
        const qsizetype fecha = s.indexOf(u'"', j + 1);
        if (fecha < 0)
            return i;
        // Between double quotes anything but a double quote is taken as it stands, spaces and
        // accents included.
        campo = s.mid(j + 1, fecha - j - 1);
        j = fecha + 1;
    } else if (entreSinais && EhPalavraExpressao(s.at(j))) {
        // Unquoted fields are read only between < >. Elsewhere "Caixa1.Checked" has to stay a
        // name, a "." and a name, the form Primario turns into a Caixa node.
        const qsizetype inicio = j;
        while (j < s.size() && EhPalavraExpressao(s.at(j)))
            ++j;
        campo = s.mid(inicio, j - inicio);
    } else {
        return i;
    }
    token = {TipoToken::Campo, campo, s.mid(i, fimFonte - i)};
    return j;
}

std::vector<TokenExpressao> LeTokens(const QString &s)
{
    std::vector<TokenExpressao> tokens;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        TokenExpressao token;
        qsizetype fim = i;
        if (c == u'<') {
            // A "<" opens a field only when a whole field and a ">" follow: <T.total> is one
            // token, while in 5<T."total" the "<" falls through to the symbols below.
            fim = LeCampo(s, i + 1, true, token);
            if (fim > i + 1 && fim < s.size() && s.at(fim) == u'>') {
                tokens.push_back(std::move(token));
                i = fim + 1;
                continue;
            }
            if (QStringView(s).mid(i, 6).compare(u"<line>", Qt::CaseInsensitive) == 0) {
                tokens.push_back({TipoToken::Linha, {}, {}});
                i += 6;
                continue;
            }
        } else if ((fim = LeCampo(s, i, false, token)) > i) {
            tokens.push_back(std::move(token));
            i = fim;
            continue;
        } else if (EhDigitoExpressao(c)) {
            fim = i;
            while (fim < s.size() && EhDigitoExpressao(s.at(fim)))
                ++fim;
            // The dot needs a digit behind it, so "1.5" is one number but "1." leaves the "." as a
            // symbol.
            if (fim + 1 < s.size() && s.at(fim) == u'.' && EhDigitoExpressao(s.at(fim + 1))) {
                fim += 1;
                while (fim < s.size() && EhDigitoExpressao(s.at(fim)))
                    ++fim;
            }
            tokens.push_back({TipoToken::Numero, s.mid(i, fim - i), {}});
            i = fim;
            continue;
        } else if ((fim = FimNome(s, i)) > i) {
            // One "#" may end a name, as in LINE#, and it always closes it.
            if (fim < s.size() && s.at(fim) == u'#')
                ++fim;
            tokens.push_back({TipoToken::Nome, s.mid(i, fim - i), {}});
            i = fim;
            continue;
        } else if (c == u'\'') {
            QString texto;
            qsizetype j = i + 1;
            for (;; ++j) {
                if (j >= s.size())
                    ErroExpressao(u"texto sem fim"_s);
                if (s.at(j) == u'\'') {
                    // Two quotes in a row stand for one, so 'a''b' is the text a'b. The loop
                    // leaves j on the closing quote.
                    if (j + 1 < s.size() && s.at(j + 1) == u'\'') {
                        texto += u'\'';
                        ++j;
                        continue;
                    }
                    break;
                }
                texto += s.at(j);
            }
            tokens.push_back({TipoToken::Texto, texto, {}});
            i = j + 1;
            continue;
        }
        // Shared texts: a long formula allocates nothing per symbol.
        static const QString duplos[] = {u"<>"_s, u"<="_s, u">="_s};
        static const QString simples = u"+-*/=<>(),."_s;
        static const std::vector<QString> umCaractere = [] {
            std::vector<QString> textos;
            for (const QChar x : simples)
                textos.emplace_back(x);
            return textos;
        }();
        const QString *simbolo = nullptr;
        // The double symbols are tried first, or "<=" would be read as "<" and then "=".
        if (c == u'<' || c == u'>')
            for (const QString &duplo : duplos)
                if (QStringView(s).mid(i, 2) == duplo)
                    simbolo = &duplo;
        // umCaractere has the characters of simples in the same order, so the position found in
        // one is the index in the other.
        if (const qsizetype n = simples.indexOf(c); !simbolo && n >= 0)
            simbolo = &umCaractere[std::size_t(n)];
        if (!simbolo)
            ErroExpressao(QString(c));
        tokens.push_back({TipoToken::Simbolo, *simbolo, {}});
        i += simbolo->size();
    }
    // A default token is Fim. With it at the end, the parser can look at Atual() without testing
    // for the end of the list.
    tokens.push_back({});
    return tokens;
}

// One method per precedence level, from Ou, the loosest, down to Primario. Each starts at the
// current token and leaves m_pos on the first one it did not take. For "1 + 2 * 3" Soma gets 1
// from Produto, sees "+", and gets "2 * 3" from Produto as one operand, so the result is 7.
class AnalisadorExpressao
{
public:
    explicit AnalisadorExpressao(const QString &texto) : m_tokens(LeTokens(texto)) { }

    // The text must be one expression to its end: "1 2" stops at the 2 and throws.
    std::unique_ptr<TNoExpressao> Tudo()
    {
        auto no = Ou();
        if (Atual().tipo != TipoToken::Fim)
            ErroExpressao(Atual().texto);
        return no;
    }

private:
    using No = std::unique_ptr<TNoExpressao>;
    using Nivel = No (AnalisadorExpressao::*)();

    const TokenExpressao &Atual() const { return m_tokens.at(m_pos); }
    bool EhSimbolo(const QString &s) const { return Atual().tipo == TipoToken::Simbolo && Atual().texto == s; }
    bool EhPalavra(const QString &s) const
    {
        return Atual().tipo == TipoToken::Nome && Atual().texto.compare(s, Qt::CaseInsensitive) == 0;
    }
    void Espera(const QString &s)
    {
        if (!EhSimbolo(s))
            ErroExpressao(u"esperado %1"_s.arg(s));
        ++m_pos;
    }
    // The operator of the chain at the current token, or empty.
    QString OperadorDe(const QStringList &ops) const
    {
        // Words match in any case, but the spelling of the list is returned, so AvaliaCadeia can
        // compare with "and" and "or" directly.
        for (const QString &op : ops)
            if (op.at(0).isLetter() ? EhPalavra(op) : EhSimbolo(op))
                return op;
        return {};
    }
    // operand (op operand)*, as one node; a single operand stays as it is.
    No Cadeia(Nivel operando, const QStringList &ops, bool umaVez = false)
    {
        No primeiro = (this->*operando)();
        QString op = OperadorDe(ops);
        if (op.isEmpty())
            return primeiro;
        // The node is made only once an operator is seen, so a lone constant does not get wrapped
        // once for each level.
        auto no = std::make_unique<TNoExpressao>();
        no->tipo = TNoExpressao::Tipo::Binario;
        no->filhos.push_back(std::move(primeiro));
        do {
            ++m_pos;
            no->ops.push_back(op);
            no->filhos.push_back((this->*operando)());
            // With umaVez the chain ends after one operator: in "1 < 2 < 3" the second "<" is left
            // over and the expression is refused.
            op = umaVez ? QString() : OperadorDe(ops);
        } while (!op.isEmpty());
        return no;
    }

    No Ou()
    {
        static const QStringList ops{u"or"_s};
        return Cadeia(&AnalisadorExpressao::E, ops);
    }
    No E()
    {
        static const QStringList ops{u"and"_s};
        return Cadeia(&AnalisadorExpressao::Comparacao, ops);
    }
    No Comparacao()
    {
        static const QStringList ops{u"<>"_s, u"<="_s, u">="_s, u"="_s, u"<"_s, u">"_s};
        return Cadeia(&AnalisadorExpressao::Soma, ops, true);
    }
    No Soma()
    {
        static const QStringList ops{u"+"_s, u"-"_s};
        return Cadeia(&AnalisadorExpressao::Produto, ops);
    }
    No Produto()
    {
        static const QStringList ops{u"*"_s, u"/"_s};
        return Cadeia(&AnalisadorExpressao::Unario, ops);
    }

    // Each parenthesis, function call, "-" and "not" is one level; the levels bound the
    // recursion here, in the evaluation and in the tree's destructor.
    void Entra()
    {
        // Callers lower the count again once the inner part is read. A throw skips that, which
        // does not matter because it ends the parse.
        if (m_profundidade == TExpressaoRelatorio::kProfundidadeMaxima)
            ErroExpressao(
                u"mais de %1 níveis de parênteses, \"-\" ou \"not\""_s.arg(TExpressaoRelatorio::kProfundidadeMaxima));
        ++m_profundidade;
    }

    No Unario()
    {
        // These bind tighter than any binary operator: "not A = B" compares (not A) with B, and
        // "-2 * 3" is (-2) * 3. The operand is read by Unario again, so "not not A" is accepted.
        if (EhSimbolo(u"-"_s) || EhPalavra(u"not"_s)) {
            const bool nao = Atual().tipo == TipoToken::Nome;
            Entra();
            ++m_pos;
            auto no = std::make_unique<TNoExpressao>();
            no->tipo = nao ? TNoExpressao::Tipo::Nao : TNoExpressao::Tipo::Negativo;
            no->filhos.push_back(Unario());
            --m_profundidade;
            return no;
        }
        return Primario();
    }
    // Expects the "(" as the current token and nome in upper case.
    No Funcao(const QString &nome)
    {
        auto no = std::make_unique<TNoExpressao>();
        Espera(u"("_s);
        Entra();
        no->filhos.push_back(Ou());
        --m_profundidade;
        if (nome == u"SUM"_s) {
            no->tipo = TNoExpressao::Tipo::Soma;
            // The band is optional and b stays empty without it. Only SUM takes a second argument;
            // for FRAC a "," fails at the check for ")".
            if (EhSimbolo(u","_s)) {
                ++m_pos;
                if (Atual().tipo != TipoToken::Nome)
                    ErroExpressao(u"banda"_s);
                no->b = Atual().texto;
                ++m_pos;
            }
        } else {
            no->tipo = TNoExpressao::Tipo::Frac;
        }
        Espera(u")"_s);
        return no;
    }
    No Primario()
    {
        // Copied and stepped over first, so the cases below see the following token as Atual().
        // Taking the Fim token moves m_pos past the list, but that case throws without looking
        // further.
        const TokenExpressao t = Atual();
        auto no = std::make_unique<TNoExpressao>();
        ++m_pos;
        switch (t.tipo) {
        case TipoToken::Numero: no->valor = t.texto.toDouble(); return no;
        case TipoToken::Texto: no->valor = t.texto; return no;
        case TipoToken::Campo:
            no->tipo = TNoExpressao::Tipo::Campo;
            no->a = t.fonte;
            no->b = t.texto;
            return no;
        case TipoToken::Linha: no->tipo = TNoExpressao::Tipo::Linha; return no;
        case TipoToken::Simbolo:
            if (t.texto == u"("_s) {
                Entra();
                // Parentheses make no node of their own: the inner tree takes their place, and the
                // grouping shows in its position.
                no = Ou();
                --m_profundidade;
                Espera(u")"_s);
                return no;
            }
            break;
        case TipoToken::Nome: {
            // SUM and FRAC are functions only right before a "("; otherwise they go on as ordinary
            // names.
            const QString nome = t.texto.toUpper();
            if ((nome == u"SUM"_s || nome == u"FRAC"_s) && EhSimbolo(u"("_s))
                return Funcao(nome);
            // A "." behind a name is accepted only as ".Checked", in any case; the name before it
            // keeps its own spelling.
            if (EhSimbolo(u"."_s)) {
                ++m_pos;
                if (!EhPalavra(u"Checked"_s))
                    ErroExpressao(t.texto);
                ++m_pos;
                no->tipo = TNoExpressao::Tipo::Caixa;
                no->a = t.texto;
                return no;
            }
            if (nome == u"TRUE"_s || nome == u"FALSE"_s) {
                no->valor = nome == u"TRUE"_s;
                return no;
            }
            // Any other name is accepted without a check and left to the context at evaluation. It
            // is kept in upper case, so "Line#" and "LINE#" ask for the same value.
            no->tipo = TNoExpressao::Tipo::Sistema;
            no->a = nome;
            return no;
        }
        case TipoToken::Fim: break;
        }
        ErroExpressao(t.texto.isEmpty() ? u"fim inesperado"_s : t.texto);
    }

    std::vector<TokenExpressao> m_tokens;
    std::size_t m_pos = 0;
    int m_profundidade = 0;
};

bool EhNumeroExpressao(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return false;
    }
}

// A null value counts as 0 and a boolean as 1 or 0. Text throws even when it holds only digits.
double NumeroExpressao(const QVariant &v)
{
    if (v.isNull())
        return 0;
    if (EhNumeroExpressao(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    ErroExpressao(u"número esperado"_s);
}

// A null value is false and any number but 0 is true; text throws, by way of NumeroExpressao.
bool LogicoExpressao(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    return NumeroExpressao(v) != 0;
}

// x op y for the arithmetic and comparison operators.
QVariant AplicaOperador(const QString &op, const QVariant &x, const QVariant &y)
{
    // One text operand is enough for both sides to be treated as texts, in comparisons too.
    const bool textos = x.typeId() == QMetaType::QString || y.typeId() == QMetaType::QString;
    if (op == u"+"_s && textos)
        return TextoValorRelatorio(x) + TextoValorRelatorio(y);
    if (u"+-*/"_s.contains(op)) {
        // Integers become double as well, so 1 / 2 gives 0.5.
        const double a = NumeroExpressao(x), b = NumeroExpressao(y);
        if (op == u"+"_s)
            return a + b;
        if (op == u"-"_s)
            return a - b;
        if (op == u"*"_s)
            return a * b;
        if (b == 0)
            ErroExpressao(u"divisão por zero"_s);
        return a / b;
    }
    int c = 0;
    if (textos) {
        // Compares by character code, so upper and lower case differ.
        c = TextoValorRelatorio(x).compare(TextoValorRelatorio(y));
    } else {
        const double a = NumeroExpressao(x), b = NumeroExpressao(y);
        // Decimals compare by the 15 significant digits a double holds exactly, so a sum of
        // decimals equals its written total at any size.
        const bool iguais = std::fabs(a - b) < 1e-9 || QString::number(a, 'g', 15) == QString::number(b, 'g', 15);
        // Values taken as equal give 0 for every operator: of two numbers 1e-10 apart neither is
        // "<" the other, and both "<=" and ">=" hold.
        c = iguais ? 0 : (a < b ? -1 : 1);
    }
    if (op == u"="_s)
        return c == 0;
    if (op == u"<>"_s)
        return c != 0;
    if (op == u"<"_s)
        return c < 0;
    if (op == u">"_s)
        return c > 0;
    if (op == u"<="_s)
        return c <= 0;
    // Only ">=" is left at this point.
    return c >= 0;
}

QVariant AvaliaCadeia(const TNoExpressao &no, const IContextoExpressao &ctx)
{
    // A chain holds one precedence level, so its first operator is enough to tell a logical chain
    // from an arithmetic or comparison one. The parser never makes a Binario without an operator.
    const QString &primeiro = no.ops.front();
    if (primeiro == u"and"_s || primeiro == u"or"_s) {
        // Stops at the first operand that decides.
        const bool decide = primeiro == u"or"_s;
        // For "and" decide is false: the first false operand returns false, and if none is found
        // the result is true. Operands behind the deciding one are not evaluated, so an error in
        // them does not show.
        for (const auto &filho : no.filhos)
            if (LogicoExpressao(AvaliaNo(*filho, ctx)) == decide)
                return decide;
        return !decide;
    }
    QVariant acumulado = AvaliaNo(*no.filhos[0], ctx);
    // A "+" chain that turned into text grows in place.
    QString texto;
    // While true, the running result is in texto and acumulado is stale. In "1 + 2 + 'a' + 3" the
    // first step adds to 3, the second joins the texts of 3 and 'a' and sets this, and the third
    // appends the text of 3.
    bool emTexto = false;
    for (std::size_t i = 0; i < no.ops.size(); ++i) {
        const QString &op = no.ops[i];
        const QVariant y = AvaliaNo(*no.filhos[i + 1], ctx);
        if (emTexto && op == u"+"_s) {
            texto += TextoValorRelatorio(y);
            continue;
        }
        // Another operator follows the text, so the result goes back to acumulado before it is
        // applied; "'a' + 1 - 2" then throws, because "-" needs numbers.
        if (emTexto) {
            acumulado = texto;
            emTexto = false;
        }
        if (op == u"+"_s && (acumulado.typeId() == QMetaType::QString || y.typeId() == QMetaType::QString)) {
            texto = TextoValorRelatorio(acumulado) + TextoValorRelatorio(y);
            emTexto = true;
            continue;
        }
        acumulado = AplicaOperador(op, acumulado, y);
    }
    // The last step may have left the result in either place.
    return emTexto ? QVariant(texto) : acumulado;
}

} // namespace

QVariant AvaliaNo(const TNoExpressao &no, const IContextoExpressao &ctx)
{
    switch (no.tipo) {
    case TNoExpressao::Tipo::Constante: return no.valor;
    case TNoExpressao::Tipo::Campo: return ctx.Campo(no.a, no.b);
    // Asks for the same system value as the name LINE#.
    case TNoExpressao::Tipo::Linha: return ctx.Sistema(u"LINE#"_s);
    case TNoExpressao::Tipo::Sistema: return ctx.Sistema(no.a);
    case TNoExpressao::Tipo::Caixa: return ctx.Caixa(no.a);
    case TNoExpressao::Tipo::Binario: return AvaliaCadeia(no, ctx);
    case TNoExpressao::Tipo::Nao: return !LogicoExpressao(AvaliaNo(*no.filhos[0], ctx));
    case TNoExpressao::Tipo::Negativo: return -NumeroExpressao(AvaliaNo(*no.filhos[0], ctx));
    // The operand is handed over as a tree, not evaluated here: the context receives it with the
    // band's name, empty when none was written.
    case TNoExpressao::Tipo::Soma: return ctx.Soma(*no.filhos[0], no.b);
    case TNoExpressao::Tipo::Frac: {
        // trunc cuts toward zero, so the sign is kept: 2.75 gives 0.75 and -2.75 gives -0.75.
        const double v = NumeroExpressao(AvaliaNo(*no.filhos[0], ctx));
        return v - std::trunc(v);
    }
    }
    return {};
}

// Parses the whole text at once and throws when it is not a valid expression, so a constructed
// object has a complete tree.
TExpressaoRelatorio::TExpressaoRelatorio(const QString &texto) : m_raiz(AnalisadorExpressao(texto).Tudo())
{ }

// Defaulted here, where TNoExpressao is complete, because destroying the tree needs its
// definition.
TExpressaoRelatorio::~TExpressaoRelatorio() = default;
TExpressaoRelatorio::TExpressaoRelatorio(TExpressaoRelatorio &&) noexcept = default;

QVariant TExpressaoRelatorio::Avalia(const IContextoExpressao &contexto) const
{
    return AvaliaNo(*m_raiz, contexto);
}

QString TExpressaoRelatorio::Texto(const IContextoExpressao &contexto, const QString &formato) const
{
    // A lone field without a format takes its text straight from the context instead of going
    // through FormataValor. Parentheses around it change nothing, as they add no node.
    if (m_raiz->tipo == TNoExpressao::Tipo::Campo && formato.isEmpty())
        return contexto.TextoCampo(m_raiz->a, m_raiz->b);
    const QVariant valor = Avalia(contexto);
    return FormatoRelatorio::FormataValor(valor, formato);
}

// Throws when the result is a text; CondicaoRelatorio turns that into false.
bool TExpressaoRelatorio::Verdadeira(const IContextoExpressao &contexto) const
{
    return LogicoExpressao(Avalia(contexto));
}

namespace {

// A report evaluates the same few expressions on every line: each is parsed once. Main thread
// only; a text that does not parse throws every time.
const TExpressaoRelatorio &ExpressaoCompilada(const QString &texto)
{
    static std::map<QString, std::unique_ptr<TExpressaoRelatorio>> cache;
    auto it = cache.find(texto);
    if (it == cache.end()) {
        // Emptied as a whole when a new text arrives with 1001 entries held, which bounds the
        // memory without tracking use. References handed out earlier die with the entries, so a
        // caller must not keep one.
        if (cache.size() > 1000)
            cache.clear();
        // The expression is built before it is inserted, so a text that throws leaves no entry
        // behind.
        it = cache.emplace(texto, std::make_unique<TExpressaoRelatorio>(texto)).first;
    }
    return *it->second;
}

} // namespace

namespace {

// Walks the text: literal(part) for the text outside brackets, expressao(part) for the text of
// each [expression], in order. An unclosed bracket is text.
template<typename Literal, typename Expressao>
void PercorreTextoRelatorio(const QString &texto, Literal literal, Expressao expressao)
{
    qsizetype i = 0;
    while (i < texto.size()) {
        const qsizetype abre = texto.indexOf(u'[', i);
        if (abre < 0) {
            literal(QStringView(texto).mid(i));
            break;
        }
        // May be empty, when a bracket opens the text or directly follows another.
        literal(QStringView(texto).mid(i, abre - i));
        // The closing bracket outside quotes.
        qsizetype fecha = abre + 1;
        // The quote now open, or null. Both kinds count, so a "]" in a quoted field name or text
        // does not close the bracket: [T."a]b"] passes on T."a]b".
        QChar aspas;
        for (; fecha < texto.size(); ++fecha) {
            const QChar c = texto.at(fecha);
            if (!aspas.isNull()) {
                if (c == aspas)
                    aspas = QChar();
            } else if (c == u'"' || c == u'\'') {
                aspas = c;
            } else if (c == u']') {
                break;
            }
        }
        // The rest, "[" included, is literal and the walk ends. A quote left open has the same
        // effect: all of "[it's] [x]" is text, with no expression in it.
        if (fecha >= texto.size()) {
            literal(QStringView(texto).mid(abre));
            break;
        }
        // The brackets are left out. "[]" passes an empty text, which fails to parse and so
        // expands to nothing.
        expressao(texto.mid(abre + 1, fecha - abre - 1));
        i = fecha + 1;
    }
}

// The result's text; empty when the expression fails.
QString TextoExpressaoRelatorio(const QString &expressao, const IContextoExpressao &contexto, const QString &formato)
{
    // Covers both parsing and evaluation, so one bad expression leaves a gap in the text while the
    // parts around it are still written. Exceptions of other types pass through.
    try {
        return ExpressaoCompilada(expressao).Texto(contexto, formato);
    } catch (const Exception &) {
        return {};
    }
}

} // namespace

// Literal parts are copied as they are and each expression is replaced by its result. The one
// formato applies to all the expressions in the text.
QString ExpandeTextoRelatorio(const QString &texto, const IContextoExpressao &contexto, const QString &formato)
{
    QString resultado;
    PercorreTextoRelatorio(
        texto, [&](QStringView parte) { resultado += parte; },
        [&](const QString &expressao) { resultado += TextoExpressaoRelatorio(expressao, contexto, formato); });
    return resultado;
}

QString ExpandeHtmlRelatorio(const QString &texto, const IContextoExpressao &contexto, const QString &formato)
{
    QString resultado;
    PercorreTextoRelatorio(
        texto, [&](QStringView parte) { resultado += parte; },
        [&](const QString &expressao) {
            // Only the results are escaped: the literal text is the report's own markup, while a
            // "<" coming from the data has to show as a character.
            resultado += EscapaHtmlRelatorio(TextoExpressaoRelatorio(expressao, contexto, formato));
        });
    return resultado;
}

// Looks only at the literal parts, so the "<" in "[A < B]" does not make a text HTML. This fits
// ExpandeHtmlRelatorio, where results cannot add markup.
bool TemHtmlRelatorio(const QString &texto)
{
    bool tem = false;
    PercorreTextoRelatorio(
        texto, [&](QStringView parte) { tem = tem || parte.contains(u'<') || parte.contains(u'&'); },
        [](const QString &) {});
    return tem;
}

bool CondicaoRelatorio(const QString &condicao, const IContextoExpressao &contexto)
{
    // A condition that does not parse or cannot be evaluated counts as false, and so does an empty
    // one.
    try {
        return ExpressaoCompilada(condicao).Verdadeira(contexto);
    } catch (const Exception &) {
        return false;
    }
}
