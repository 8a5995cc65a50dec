/*
 * Compiles a filter text into a tree of conditions once, then tests rows against it. Divide cuts
 * the text into tokens; Analisador descends from "or" through "and" and "not" to single
 * conditions, turning field names into column indexes and literals into values of the field's
 * type. Avalia therefore walks the tree for a row without parsing or looking up names. Errors in
 * the text throw from the constructor. The case option must be the same in both phases, because
 * like patterns are folded while parsing and row texts while matching.
 */
#include "FiltroExpressao.h"

#include "AnaliseSql.h"

#include "DataSetValores.h"

#include "Exception.h"

#include <algorithm>

using namespace Qt::StringLiterals;

// One node of the tree; tipo tells which of the other members count. "idade >= 18" is a Compara
// node with the column in campo, ">=" in op and 18 in valor; an "and" node uses filhos alone.
struct TFiltroExpressao::No
{
    enum class Tipo { E, Ou, Nao, Compara, CamposIguais, Como, Em, Nulo, Constante };
    Tipo tipo = Tipo::Constante;
    // E and Ou: every term of the chain, so a long chain is one flat node; Nao: the one negated.
    std::vector<std::unique_ptr<No>> filhos;
    // -1 means the node reads no column; the constructor skips it when it gathers the columns in
    // use.
    int campo = -1;
    FieldType tipoCampo = FieldType::Unknown;
    int campoDireito = -1;
    FieldType tipoDireito = FieldType::Unknown;
    QString op;
    QVariant valor;
    std::vector<QVariant> lista;
    QString padrao;
    // Like: whether the pattern can match an integer's text at all.
    bool padraoDeInteiro = false;
    // Set by "is not null", "not like" and "not in", which stay one node instead of gaining a Nao
    // parent.
    bool negado = false;
    bool constante = false;
};

namespace {

using No = TFiltroExpressao::No;

// posicao counts from 0; the error messages add 1 for the user.
struct Token
{
    enum class Tipo { Nome, Texto, Numero, Operador, AbreParentese, FechaParentese, Virgula, Fim } tipo;
    QString texto;
    qsizetype posicao;
};

[[noreturn]] void Falha(const QString &motivo)
{
    throw Exception(u"Filtro inválido: %1."_s.arg(motivo));
}

// A field's name may be qualified: "t.campo".
bool ParteDeNomeDeCampo(QChar c)
{
    return AnaliseSql::ParteDeNome(c) || c == u'.';
}

// The list ends with a Fim token, and the parser relies on it to look at the current token without
// a bounds check. LeOperando may step past it, but throws at once when it does.
std::vector<Token> Divide(const QString &s)
{
    std::vector<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'') {
            QString texto;
            qsizetype j = i + 1;
            for (;; ++j) {
                if (j >= n)
                    Falha(u"texto sem aspas de fechamento na posição %1"_s.arg(i + 1));
                // A doubled quote stands for one quote inside the text: 'D''Ouro' gives D'Ouro.
                // The extra ++j skips the second one, which would otherwise close the text.
                if (s[j] == u'\'') {
                    if (j + 1 < n && s[j + 1] == u'\'') {
                        texto += u'\'';
                        ++j;
                        continue;
                    }
                    break;
                }
                texto += s[j];
            }
            tokens.push_back({Token::Tipo::Texto, texto, i});
            i = j + 1;
        } else if (c.isDigit() || ((c == u'-' || c == u'.') && i + 1 < n && s[i + 1].isDigit())) {
            // A minus belongs to the number only when a digit follows directly. Points are
            // gathered without counting them, so "1.2.3" becomes one token here and is refused
            // later by LeOperando.
            qsizetype j = i + 1;
            while (j < n && (s[j].isDigit() || s[j] == u'.'))
                ++j;
            tokens.push_back({Token::Tipo::Numero, s.mid(i, j - i), i});
            i = j;
        } else if (AnaliseSql::InicioDeNome(c)) {
            qsizetype j = i + 1;
            while (j < n && ParteDeNomeDeCampo(s[j]))
                ++j;
            tokens.push_back({Token::Tipo::Nome, s.mid(i, j - i), i});
            i = j;
        } else if (c == u'[' || c == u'"') {
            // Between brackets or double quotes a name may hold characters that would otherwise
            // split it, such as the space in [Data Venda]. The marks themselves are dropped.
            const QChar fecha = c == u'[' ? u']' : u'"';
            const qsizetype j = s.indexOf(fecha, i + 1);
            if (j < 0)
                Falha(u"nome de campo sem fechamento na posição %1"_s.arg(i + 1));
            tokens.push_back({Token::Tipo::Nome, s.mid(i + 1, j - i - 1), i});
            i = j + 1;
        } else if (c == u'(' || c == u')' || c == u',') {
            tokens.push_back({c == u'(' ? Token::Tipo::AbreParentese
                              : c == u')' ? Token::Tipo::FechaParentese : Token::Tipo::Virgula,
                              QString(c), i});
            ++i;
        } else if (c == u'=' || c == u'<' || c == u'>' || c == u'!') {
            QString op(c);
            if (i + 1 < n && (s[i + 1] == u'=' || (c == u'<' && s[i + 1] == u'>')))
                op += s[i + 1];
            if (op == u"!"_s)
                Falha(u"operador \"!\" na posição %1"_s.arg(i + 1));
            // "!=" is stored as "<>", so Resultado and ComparaCampo have one spelling to test.
            tokens.push_back({Token::Tipo::Operador, op == u"!="_s ? u"<>"_s : op, i});
            i += op.size();
        } else {
            Falha(u"caractere \"%1\" na posição %2"_s.arg(c).arg(i + 1));
        }
    }
    tokens.push_back({Token::Tipo::Fim, QString(), n});
    return tokens;
}

// The character as QChar::toCaseFolded gives it, without the call for plain ASCII.
char16_t Dobra(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
    return char16_t(QChar::toCaseFolded(char32_t(c)));
}

// The text against a like pattern; with semCaixa the pattern is already case-folded and the
// text is folded character by character as it is read (no folded copy per row). nullopt when
// folding met half of a surrogate pair: such a text must be folded as a whole.
std::optional<bool> Casa(QStringView s, QStringView p, bool semCaixa)
{
    // si and pi are the reading places in text and pattern; curinga is the last "%" met and marca
    // the place in the text from which the pattern after it is being tried. Remembering only the
    // last "%" is enough, so there is no recursion.
    qsizetype si = 0, pi = 0, curinga = -1, marca = 0;
    while (si < s.size()) {
        if (curinga >= 0 && pi == curinga + 1 && pi < p.size() && p[pi] != u'_' && p[pi] != u'%') {
            // After "%", no place before the next one holding the literal's first character can
            // start a match: go straight there.
            const char16_t primeiro = p[pi].unicode();
            for (; si < s.size(); ++si) {
                char16_t c = s[si].unicode();
                if (semCaixa) {
                    if (QChar::isSurrogate(c))
                        return std::nullopt;
                    c = Dobra(c);
                }
                if (c == primeiro)
                    break;
            }
            // Keeps the retry point level with the jump. When the character was not found, the
            // loop ends with pi still on the literal and the final test gives false.
            marca = si;
            if (si == s.size())
                break;
        }
        char16_t c = s[si].unicode();
        if (semCaixa) {
            if (QChar::isSurrogate(c))
                return std::nullopt;
            c = Dobra(c);
        }
        if (pi < p.size() && (p[pi] == u'_' || c == p[pi].unicode())) {
            ++si;
            ++pi;
        } else if (pi < p.size() && p[pi] == u'%') {
            curinga = pi++;
            marca = si;
        } else if (curinga >= 0) {
            // A mismatch after "%" goes back to the literal and tries one place further. "acacd"
            // against "%acd" fails at the second "a" with marca 0, retries from 1, jumps to the
            // "a" at 2 and matches to the end.
            pi = curinga + 1;
            si = ++marca;
        } else {
            return false;
        }
    }
    // The text is used up, so what remains of the pattern must be able to match nothing: "ab" fits
    // "ab%" but not "ab_".
    while (pi < p.size() && p[pi] == u'%')
        ++pi;
    return pi == p.size();
}

// Casa gives nullopt only while folding, so the second call, with the text folded beforehand and
// semCaixa false, always holds a value to dereference. padrao must already be folded when semCaixa
// is set.
bool CasaTexto(QStringView texto, QStringView padrao, bool semCaixa)
{
    if (const auto casa = Casa(texto, padrao, semCaixa))
        return *casa;
    // Texts outside the basic plane fold as a whole.
    return *Casa(texto.toString().toCaseFolded(), padrao, false);
}

// The decimal text of an integer, as QVariant::toString writes it, in `buffer`.
QStringView TextoInteiro(qlonglong n, bool semSinal, char16_t (&buffer)[24])
{
    // The magnitude is computed unsigned because that of -9223372036854775808 does not fit a
    // qlonglong. Digits are written from the end of the buffer; the longest result has 20
    // characters. The view returned points into the caller's buffer and lives no longer than it.
    qulonglong resto = semSinal || n >= 0 ? qulonglong(n) : 0 - qulonglong(n);
    qsizetype inicio = 24;
    // Tested at the end so that zero still writes its one digit.
    do {
        buffer[--inicio] = char16_t(u'0' + resto % 10);
        resto /= 10;
    } while (resto != 0);
    if (!semSinal && n < 0)
        buffer[--inicio] = u'-';
    return QStringView(buffer + inicio, 24 - inicio);
}

// Whether the pattern can match the text of some integer: only digits, "-" and wildcards.
bool PadraoDeInteiro(const QString &padrao)
{
    // "12%" passes and "A%" does not, which lets Avalia answer for an integer column without
    // building the number's text. An empty pattern passes too and then fails in Casa.
    return std::all_of(padrao.begin(), padrao.end(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'-' || c == u'%' || c == u'_'; });
}

// Other types are matched in the form shown to the user, so a date of 15 March 2024 fits
// '%/03/2024' and a decimal is matched with its comma.
QString TextoParaComparar(const QVariant &v, FieldType tipo)
{
    if (tipo == FieldType::String || tipo == FieldType::Memo || tipo == FieldType::Unknown)
        return v.toString();
    return DataSetValores::Texto(v);
}

// "=" and "<>" follow iguais and the orderings follow comparacao, since the caller gets the two
// from different functions.
bool Resultado(const QString &op, int comparacao, bool iguais)
{
    if (op == u"="_s)
        return iguais;
    if (op == u"<>"_s)
        return !iguais;
    if (op == u"<"_s)
        return comparacao < 0;
    if (op == u">"_s)
        return comparacao > 0;
    if (op == u"<="_s)
        return comparacao <= 0;
    return comparacao >= 0;
}

// A field compared with a value or another field: NULL is equal only to NULL and differs
// from everything else; it is neither less nor greater than anything.
bool ComparaCampo(const QString &op, FieldType tipo, const QVariant &a, const QVariant &b, bool semCaixa)
{
    // Handled before Compara, which would sort null first and make it less than any value. Two
    // NULLs give true for "=" but false for "<=".
    if (a.isNull() || b.isNull()) {
        const bool ambos = a.isNull() && b.isNull();
        return op == u"="_s ? ambos : (op == u"<>"_s && !ambos);
    }
    return Resultado(op, DataSetValores::Compara(tipo, a, b, semCaixa), DataSetValores::Iguais(tipo, a, b, semCaixa));
}

std::unique_ptr<No> Folha(No::Tipo tipo)
{
    auto no = std::make_unique<No>();
    no->tipo = tipo;
    return no;
}

// Recursive descent with one token of look-ahead. Each method starts at the current token and
// leaves m_pos on the first one it did not use; the first error throws and abandons the whole
// parse.
class Analisador
{
public:
    Analisador(const QString &texto, const TFiltroExpressao::Resolvedor &campos, bool semCaixa)
        : m_tokens(Divide(texto)), m_campos(campos), m_semCaixa(semCaixa)
    {
    }

    std::unique_ptr<No> Analisa()
    {
        // A blank filter has no tree, and Aceita then lets every row through.
        if (Atual().tipo == Token::Tipo::Fim)
            return nullptr;
        auto raiz = Ou();
        // Catches what a complete expression leaves behind, such as a surplus ")" or a second
        // condition without "and" or "or".
        if (Atual().tipo != Token::Tipo::Fim)
            Falha(u"\"%1\" inesperado na posição %2"_s.arg(Atual().texto).arg(Atual().posicao + 1));
        return raiz;
    }

private:
    // Either a resolved field or a literal. With ehCampo false and valor never set it is the
    // literal null.
    struct Operando
    {
        bool ehCampo = false;
        TFiltroExpressao::CampoFiltro campo{-1, FieldType::Unknown};
        QString nome;
        QVariant valor;
    };

    const Token &Atual() const { return m_tokens[m_pos]; }
    // The reference stays good after the step because m_tokens does not change once built.
    const Token &Consome() { return m_tokens[m_pos++]; }

    bool Palavra(const char16_t *palavra) const
    {
        return Atual().tipo == Token::Tipo::Nome && Atual().texto.compare(QStringView(palavra), Qt::CaseInsensitive) == 0;
    }

    bool AceitaPalavra(const char16_t *palavra)
    {
        if (!Palavra(palavra))
            return false;
        ++m_pos;
        return true;
    }

    void Espera(Token::Tipo tipo, const QString &oque)
    {
        if (Atual().tipo != tipo)
            Falha(u"esperado %1 na posição %2"_s.arg(oque).arg(Atual().posicao + 1));
        ++m_pos;
    }

    // Terms come from E, so "and" binds tighter: "a or b and c" becomes Ou(a, E(b, c)). A single
    // term is returned as it is, without a chain node around it.
    std::unique_ptr<No> Ou()
    {
        auto no = E();
        if (!Palavra(u"or"))
            return no;
        auto cadeia = Folha(No::Tipo::Ou);
        cadeia->filhos.push_back(std::move(no));
        while (AceitaPalavra(u"or"))
            cadeia->filhos.push_back(E());
        return cadeia;
    }

    std::unique_ptr<No> E()
    {
        auto no = Nao();
        if (!Palavra(u"and"))
            return no;
        auto cadeia = Folha(No::Tipo::E);
        cadeia->filhos.push_back(std::move(no));
        while (AceitaPalavra(u"and"))
            cadeia->filhos.push_back(Nao());
        return cadeia;
    }

    // Each "not" and each parenthesis is one level; the levels bound the recursion here, in
    // Avalia and in the tree's destructor.
    std::unique_ptr<No> Nao()
    {
        // "not" takes just the term that follows it: "not a = 1 and b = 2" negates the first
        // comparison only. Parentheses leave no node of their own, merely the expression inside
        // them.
        const bool nao = Palavra(u"not");
        if (!nao && Atual().tipo != Token::Tipo::AbreParentese)
            return Condicao();
        if (m_profundidade == TFiltroExpressao::kProfundidadeMaxima)
            Falha(u"mais de %1 níveis de parênteses ou \"not\" na posição %2"_s
                      .arg(TFiltroExpressao::kProfundidadeMaxima)
                      .arg(Atual().posicao + 1));
        ++m_profundidade;
        ++m_pos;
        std::unique_ptr<No> no;
        if (nao) {
            no = Folha(No::Tipo::Nao);
            no->filhos.push_back(Nao());
        } else {
            no = Ou();
            Espera(Token::Tipo::FechaParentese, u"\")\""_s);
        }
        // Given back on the way out, so the limit measures nesting and not the total: "(a = 1) and
        // (b = 2)" never goes beyond one level.
        --m_profundidade;
        return no;
    }

    Operando LeOperando()
    {
        const Token &t = Consome();
        Operando o;
        switch (t.tipo) {
        case Token::Tipo::Texto: o.valor = t.texto; return o;
        case Token::Tipo::Numero: {
            bool ok = false;
            const qlonglong inteiro = t.texto.toLongLong(&ok);
            if (ok) {
                o.valor = inteiro;
                return o;
            }
            const double real = t.texto.toDouble(&ok);
            if (!ok)
                Falha(u"número \"%1\" na posição %2"_s.arg(t.texto).arg(t.posicao + 1));
            o.valor = real;
            return o;
        }
        // true, false and null are taken as literals, in any letter case, before the resolver is
        // asked for a field.
        case Token::Tipo::Nome: {
            const QString palavra = t.texto.toLower();
            if (palavra == u"true"_s || palavra == u"false"_s) {
                o.valor = palavra == u"true"_s;
                return o;
            }
            if (palavra == u"null"_s)
                return o;
            const auto campo = m_campos(t.texto);
            if (!campo)
                throw Exception(u"Filtro inválido: campo \"%1\" não encontrado."_s.arg(t.texto));
            o.ehCampo = true;
            o.campo = *campo;
            o.nome = t.texto;
            return o;
        }
        default: Falha(u"esperado um campo ou valor na posição %1"_s.arg(t.posicao + 1));
        }
    }

    QVariant LiteralDoCampo(const Operando &campo, const Operando &literal) const
    {
        if (literal.ehCampo)
            Falha(u"esperado um valor para o campo \"%1\""_s.arg(campo.nome));
        // Converted once here and not per row, because Compara and Iguais expect values in the
        // type's own form: '31/12/2024' against a Date field is stored as a QDate. A literal that
        // does not fit is reported when the filter is built.
        const auto v = DataSetValores::Converte(campo.campo.tipo, literal.valor);
        if (!v)
            throw Exception(u"Filtro inválido: valor \"%1\" não serve para o campo \"%2\"."_s.arg(
                DataSetValores::Texto(literal.valor), campo.nome));
        return *v;
    }

    std::unique_ptr<No> Condicao()
    {
        // The word after the operand picks the form: "is" first, then an optional "not" that only
        // "like" or "in" may follow, and last a comparison operator.
        Operando esq = LeOperando();
        if (AceitaPalavra(u"is")) {
            auto no = NoDoCampo(No::Tipo::Nulo, esq);
            no->negado = AceitaPalavra(u"not");
            if (!AceitaPalavra(u"null"))
                Falha(u"esperado \"null\" na posição %1"_s.arg(Atual().posicao + 1));
            return no;
        }
        const bool negado = AceitaPalavra(u"not");
        if (AceitaPalavra(u"like"))
            return Como(esq, negado);
        if (AceitaPalavra(u"in"))
            return Em(esq, negado);
        if (negado)
            Falha(u"esperado \"like\" ou \"in\" na posição %1"_s.arg(Atual().posicao + 1));
        if (Atual().tipo != Token::Tipo::Operador) {
            // A Boolean field on its own reads as "field = true".
            if (esq.ehCampo && esq.campo.tipo == FieldType::Boolean) {
                auto no = NoDoCampo(No::Tipo::Compara, esq);
                no->op = u"="_s;
                no->valor = true;
                return no;
            }
            Falha(u"esperado um operador na posição %1"_s.arg(Atual().posicao + 1));
        }
        QString op = Consome().texto;
        Operando dir = LeOperando();
        // The field is brought to the left so the literal can be converted to its type: "10 <
        // idade" is stored as "idade > 10".
        if (!esq.ehCampo && dir.ehCampo) {
            std::swap(esq, dir);
            op = Espelho(op);
        }
        // After the swap, a left side that is no field means that neither side is, as in "1 = 1".
        if (!esq.ehCampo)
            return Constante(esq.valor, op, dir.valor);
        if (dir.ehCampo) {
            auto no = NoDoCampo(No::Tipo::CamposIguais, esq);
            no->campoDireito = dir.campo.indice;
            no->tipoDireito = dir.campo.tipo;
            no->op = op;
            return no;
        }
        auto no = NoDoCampo(No::Tipo::Compara, esq);
        no->op = op;
        no->valor = LiteralDoCampo(esq, dir);
        return no;
    }

    // Turns the operator around for swapped sides; it does not negate it. "<" becomes ">", not
    // ">=", while "=" and "<>" stay as they are.
    static QString Espelho(const QString &op)
    {
        if (op == u"<"_s)
            return u">"_s;
        if (op == u">"_s)
            return u"<"_s;
        if (op == u"<="_s)
            return u">="_s;
        if (op == u">="_s)
            return u"<="_s;
        return op;
    }

    // Also the check that "is", "like" and "in" have a field on their left; a literal there
    // throws.
    std::unique_ptr<No> NoDoCampo(No::Tipo tipo, const Operando &campo)
    {
        if (!campo.ehCampo)
            Falha(u"esperado um campo antes do operador"_s);
        auto no = Folha(tipo);
        no->campo = campo.campo.indice;
        no->tipoCampo = campo.campo.tipo;
        return no;
    }

    std::unique_ptr<No> Como(const Operando &esq, bool negado)
    {
        auto no = NoDoCampo(No::Tipo::Como, esq);
        no->negado = negado;
        const Operando padrao = LeOperando();
        if (padrao.ehCampo || padrao.valor.typeId() != QMetaType::QString)
            Falha(u"\"like\" espera um texto entre aspas"_s);
        // Folded once here, as Casa folds only the text and compares it with the pattern as given.
        no->padrao = m_semCaixa ? padrao.valor.toString().toCaseFolded() : padrao.valor.toString();
        no->padraoDeInteiro = PadraoDeInteiro(no->padrao);
        return no;
    }

    std::unique_ptr<No> Em(const Operando &esq, bool negado)
    {
        auto no = NoDoCampo(No::Tipo::Em, esq);
        no->negado = negado;
        Espera(Token::Tipo::AbreParentese, u"\"(\""_s);
        // The first item is read without condition, so "in ()" throws in LeOperando. The loop
        // condition itself steps over the comma before the next item.
        do {
            no->lista.push_back(LiteralDoCampo(esq, LeOperando()));
        } while (Atual().tipo == Token::Tipo::Virgula && (++m_pos, true));
        Espera(Token::Tipo::FechaParentese, u"\")\""_s);
        return no;
    }

    std::unique_ptr<No> Constante(const QVariant &a, const QString &op, const QVariant &b)
    {
        auto no = Folha(No::Tipo::Constante);
        // One quoted side is enough to compare both as texts; otherwise they compare as numbers.
        // The result is settled now and Avalia merely returns it.
        const bool numeros = a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString;
        const FieldType tipo = numeros ? FieldType::Float : FieldType::String;
        no->constante = Resultado(op, DataSetValores::Compara(tipo, a, b, m_semCaixa),
                                  DataSetValores::Iguais(tipo, a, b, m_semCaixa));
        return no;
    }

    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;
    int m_profundidade = 0;
    // A reference, so the resolver must outlive the parser; it does, because the parser is a
    // temporary inside the constructor's initializer.
    const TFiltroExpressao::Resolvedor &m_campos;
    bool m_semCaixa;
};

// The same types that Field::IsNumeric counts as numbers.
bool Numerico(FieldType tipo)
{
    return tipo == FieldType::Smallint || tipo == FieldType::Integer || tipo == FieldType::Largeint
        || tipo == FieldType::Float || tipo == FieldType::BCD;
}

// Chains stop at the first term that settles them: a false one for "and", a true one for "or".
bool Avalia(const No &no, std::span<const QVariant> linha, bool semCaixa)
{
    switch (no.tipo) {
    case No::Tipo::E:
        for (const auto &filho : no.filhos) {
            if (!Avalia(*filho, linha, semCaixa))
                return false;
        }
        return true;
    case No::Tipo::Ou:
        for (const auto &filho : no.filhos) {
            if (Avalia(*filho, linha, semCaixa))
                return true;
        }
        return false;
    case No::Tipo::Nao: return !Avalia(*no.filhos.front(), linha, semCaixa);
    case No::Tipo::Constante: return no.constante;
    default: break;
    }
    // Read only after the nodes without a column have returned, since their campo is -1 and would
    // index outside the row.
    const QVariant &v = linha[std::size_t(no.campo)];
    switch (no.tipo) {
    // Comparing with negado inverts the answer when it is set: for a NULL value "is null" gives
    // true and "is not null" gives false. The cases below use the same trick.
    case No::Tipo::Nulo: return v.isNull() != no.negado;
    case No::Tipo::Como: {
        // NULL fits no pattern, so "like" is false and "not like" is true; "in" below answers the
        // same way.
        if (v.isNull())
            return no.negado;
        // Texts and integers are read where they are, without a copy or a text per row.
        switch (v.typeId()) {
        case QMetaType::QString:
            return CasaTexto(*static_cast<const QString *>(v.constData()), no.padrao, semCaixa) != no.negado;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: {
            if (!no.padraoDeInteiro)
                return no.negado;
            char16_t buffer[24];
            const bool semSinal = v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::ULongLong;
            // An unsigned value travels as the signed number with the same bits, and semSinal
            // makes TextoInteiro read it back: 18446744073709551615 passes through as -1 and is
            // still written in full.
            const QStringView texto =
                TextoInteiro(semSinal ? qlonglong(v.toULongLong()) : v.toLongLong(), semSinal, buffer);
            // Digits have no letter case, so no folding is asked for and Casa always returns a
            // value.
            return *Casa(texto, no.padrao, false) != no.negado;
        }
        default: break;
        }
        return CasaTexto(TextoParaComparar(v, no.tipoCampo), no.padrao, semCaixa) != no.negado;
    }
    case No::Tipo::Em: {
        if (v.isNull())
            return no.negado;
        for (const QVariant &item : no.lista) {
            if (DataSetValores::Iguais(no.tipoCampo, v, item, semCaixa))
                return !no.negado;
        }
        return no.negado;
    }
    case No::Tipo::CamposIguais: {
        // Two numeric fields compare as numbers whatever their widths.
        const FieldType tipo = Numerico(no.tipoCampo) && Numerico(no.tipoDireito) ? FieldType::Float : no.tipoCampo;
        // Serves any operator between two fields, not just "=". Unless both are numeric, the left
        // field's type rules and the right value is converted to it for each row; a value that
        // does not convert makes the condition false, even for "<>".
        const auto esq = DataSetValores::Converte(tipo, v);
        const auto dir = DataSetValores::Converte(tipo, linha[std::size_t(no.campoDireito)]);
        if (!esq || !dir)
            return false;
        return ComparaCampo(no.op, tipo, *esq, *dir, semCaixa);
    }
    case No::Tipo::Compara: return ComparaCampo(no.op, no.tipoCampo, v, no.valor, semCaixa);
    default: return false;
    }
}

} // namespace

TFiltroExpressao::TFiltroExpressao(const QString &texto, const Resolvedor &campos, bool semCaixa)
    : m_raiz(Analisador(texto, campos, semCaixa).Analisa()), m_semCaixa(semCaixa)
{
    // Gathers each column the tree reads, once, for Antecipa. "a > 1 and a < 9" lists a a single
    // time. An explicit stack replaces recursion here.
    std::vector<const No *> pendentes;
    if (m_raiz)
        pendentes.push_back(m_raiz.get());
    while (!pendentes.empty()) {
        const No *no = pendentes.back();
        pendentes.pop_back();
        for (const auto &filho : no->filhos)
            pendentes.push_back(filho.get());
        for (const int campo : {no->campo, no->campoDireito})
            if (campo >= 0 && std::find(m_camposLidos.begin(), m_camposLidos.end(), campo) == m_camposLidos.end())
                m_camposLidos.push_back(campo);
    }
}

// Defined here because No is complete only in this file, and destroying the tree needs the full
// type.
TFiltroExpressao::~TFiltroExpressao() = default;

// The row is indexed with the numbers the resolver gave, without a bounds check, so it must reach
// the highest of them.
bool TFiltroExpressao::Aceita(std::span<const QVariant> linha) const
{
    return !m_raiz || Avalia(*m_raiz, linha, m_semCaixa);
}

// Asks the processor to load the characters of the texts the filter will read, which lie outside
// the QVariant. It is only a hint: it changes no result, and helps when called a little before
// Aceita on the same row.
void TFiltroExpressao::Antecipa(std::span<const QVariant> linha) const
{
    for (const int campo : m_camposLidos) {
        const QVariant &v = linha[std::size_t(campo)];
        if (v.typeId() == QMetaType::QString)
            __builtin_prefetch(static_cast<const QString *>(v.constData())->constData());
    }
}
