/*
 * Reads CSS text into the few kinds of rule the grammar allows, writes those rules back as CSS,
 * and counts their selectors to price the matching. Pecas cuts the text into pieces, and
 * TLeitorFolha walks them with one cursor, m_pos, to fill a TFolhaEstiloRelatorio that Escrita can
 * turn into text again. The readers of selectors and declarations work on index ranges and leave
 * m_pos alone, so a refused one does not disturb the walk. TRegrasEstiloRelatorio needs every
 * sheet passed to Acrescenta before its cost methods are asked, because they only read the totals
 * gathered there.
 */
#include "report/EstilosTextoRicoRelatorio.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Past this a cost only says "too much": the sums stay far from overflowing.
constexpr qint64 CustoSaturado = qint64(1) << 50;

// ASCII only: an accented letter outside a comment or string becomes Lixo in Pecas, and the
// selector or declaration that holds it is refused.
bool Letra(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool Digito(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A digit or "-" may continue a name; what may start one is decided by comecaNome in Pecas.
bool DoNome(QChar c)
{
    return Letra(c) || Digito(c) || c == u'-';
}

// Other blanks do not count: a no-break space is Lixo and spoils the selector or declaration it
// stands in.
bool Espaco(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Lixo fits nowhere in the grammar. It can be passed over inside something that is being dropped,
// but no selector, declaration or media list accepts it.
enum class TTipoPeca {
    Espaco,   // spaces, comments and "-->"
    Nome,     // "b", "-qt-x"
    Numero,   // "12", "1.5em", "50%"
    Cor,      // "#00f", "#a" (the text without the "#")
    Arroba,   // "@media" (the text without the "@")
    Sinal,    // one printable ASCII character of any other kind
    Lixo,     // a string, an escape, any other character
};

// texto is a view into the text given to Pecas, so a piece is good only while that text lives. A
// Sinal piece has exactly one character, which is why E may read at(0) once the kind is checked.
struct TPeca
{
    TTipoPeca tipo;
    QStringView texto;
    bool E(char16_t c) const { return tipo == TTipoPeca::Sinal && texto.at(0) == c; }
};

// The sheet cut into pieces, in linear time. A string or an escape is one piece of its own, so
// no brace inside it is taken for one.
std::vector<TPeca> Pecas(QStringView css)
{
    std::vector<TPeca> pecas;
    const qsizetype n = css.size();
    // Past the end this gives a null character, which is no letter, digit or sign, so the
    // look-aheads below need no bounds test.
    const auto em = [&](qsizetype j) { return j < n ? css.at(j) : QChar(); };
    // "-qt-x" starts a name but "-5" does not: its "-" becomes a Sinal and the "5" a Numero,
    // joined again by TLeitorFolha::Numero.
    const auto comecaNome = [&](qsizetype j) { return Letra(em(j)) || (em(j) == u'-' && Letra(em(j + 1))); };
    const auto leNome = [&](qsizetype &j) {
        while (j < n && DoNome(css.at(j)))
            ++j;
    };
    qsizetype i = 0;
    while (i < n) {
        const qsizetype inicio = i;
        const QChar c = css.at(i);
        // How many leading characters texto leaves out: 1 for "#" and "@", otherwise 0.
        qsizetype marca = 0;
        TTipoPeca tipo;
        if (Espaco(c) || (c == u'/' && em(i + 1) == u'*') || css.mid(i, 3) == u"-->") {
            tipo = TTipoPeca::Espaco;
            while (i < n) {
                if (Espaco(css.at(i))) {
                    ++i;
                } else if (css.at(i) == u'/' && em(i + 1) == u'*') {
                    const qsizetype fim = css.indexOf(u"*/", i + 2);
                    i = fim < 0 ? n : fim + 2;
                } else if (css.mid(i, 3) == u"-->") {
                    i += 3;
                } else {
                    break;
                }
            }
        } else if (c == u'"' || c == u'\'') {
            tipo = TTipoPeca::Lixo;
            // Ends at the same quote or at a line break, whichever comes first. A backslash takes
            // the next character with it, so an escaped quote does not end the string.
            for (++i; i < n && css.at(i) != c && css.at(i) != u'\n'; ++i)
                if (css.at(i) == u'\\')
                    ++i;
            // A backslash as the last character leaves i beyond n, hence the limit.
            i = std::min(i + 1, n);
        } else if (c == u'\\') {
            tipo = TTipoPeca::Lixo;
            // The escaped character goes into the same piece, so "\{" opens no block.
            i = std::min(i + 2, n);
        } else if (comecaNome(i)) {
            tipo = TTipoPeca::Nome;
            leNome(i);
        } else if (Digito(c) || (c == u'.' && Digito(em(i + 1)))) {
            tipo = TTipoPeca::Numero;
            while (Digito(em(i)))
                ++i;
            // A dot belongs to the number only with a digit behind it: "1.5em" is one piece,
            // "1.em" is a number, a sign and a name.
            if (em(i) == u'.' && Digito(em(i + 1))) {
                for (++i; Digito(em(i));)
                    ++i;
            }
            if (em(i) == u'%')
                ++i;
            else if (comecaNome(i))
                leNome(i);
        } else if (c == u'#' && DoNome(em(i + 1))) {
            // The same kind serves a colour in a value and an id in a selector; the parser tells
            // them apart by where they stand.
            tipo = TTipoPeca::Cor;
            marca = 1;
            ++i;
            leNome(i);
        } else if (c == u'@' && comecaNome(i + 1)) {
            tipo = TTipoPeca::Arroba;
            marca = 1;
            ++i;
            leNome(i);
        } else {
            tipo = c.unicode() > 32 && c.unicode() < 127 ? TTipoPeca::Sinal : TTipoPeca::Lixo;
            // Every branch takes at least one character, which is what ends the loop.
            ++i;
        }
        // With "#00f" at inicio 4, marca is 1 and i ends at 8, so texto is the 3 characters from 5
        // on.
        pecas.push_back({tipo, css.mid(inicio + marca, i - inicio - marca)});
    }
    return pecas;
}

// The methods that move m_pos leave it behind what they took or dropped, except for a "}" that
// belongs to the enclosing block. Le and LeMedia handle that "}" themselves, so their loops
// advance on every turn.
class TLeitorFolha
{
public:
    explicit TLeitorFolha(QStringView css) : m_pecas(Pecas(css)) {}

    TFolhaEstiloRelatorio Le()
    {
        TFolhaEstiloRelatorio folha;
        while (m_pos < m_pecas.size()) {
            const TPeca &peca = m_pecas[m_pos];
            // A brace or ";" that closes nothing is left out.
            if (peca.tipo == TTipoPeca::Espaco || peca.E(u'}') || peca.E(u';')) {
                ++m_pos;
            } else if (peca.tipo == TTipoPeca::Arroba) {
                if (peca.texto.compare(u"media"_s, Qt::CaseInsensitive) == 0)
                    LeMedia(folha);
                else
                    PulaRegra();
            } else {
                TFolhaEstiloRelatorio::TRegra regra;
                if (LeRegra(regra, false)) {
                    // Rules outside "@media" share a block until a media block comes between them,
                    // which keeps the order of the sheet: "b{} @media print{i{}} u{}" gives three
                    // blocks with the media "", "print" and "".
                    if (folha.blocos.empty() || !folha.blocos.back().meios.isEmpty())
                        folha.blocos.emplace_back();
                    folha.blocos.back().regras.push_back(std::move(regra));
                }
            }
        }
        return folha;
    }

private:
    // Em and Tipo are false past the last piece, but they know nothing of a range's end, so the
    // range methods also compare i with b.
    bool Em(std::size_t i, char16_t c) const { return i < m_pecas.size() && m_pecas[i].E(c); }
    bool Tipo(std::size_t i, TTipoPeca tipo) const { return i < m_pecas.size() && m_pecas[i].tipo == tipo; }

    // An at-rule left out: up to its ";" or the end of its block (an unopened "}" ends the block
    // it stands in).
    void PulaRegra()
    {
        int nivel = 0;
        for (; m_pos < m_pecas.size(); ++m_pos) {
            // Only a ";" outside braces ends the at-rule: in "@font-face{a:b;c:d}" it stands at
            // level 1 and is passed.
            if (nivel == 0 && Em(m_pos, u';')) {
                ++m_pos;
                return;
            }
            if (Em(m_pos, u'{')) {
                ++nivel;
            } else if (Em(m_pos, u'}')) {
                if (nivel == 0)
                    return;
                if (--nivel == 0) {
                    ++m_pos;
                    return;
                }
            }
        }
    }

    // "@media screen, print { rules }"; one of other media is left out whole.
    void LeMedia(TFolhaEstiloRelatorio &folha)
    {
        // Kept so that an at-rule with a media list of another shape can be walked again from its
        // "@" and skipped by PulaRegra.
        const std::size_t arroba = m_pos++;
        QStringList meios;
        // True where a name must come, false behind a name, where only "," or "{" may follow.
        // "screen, print" turns it false, true, false; "screen and (x)" breaks the loop at "and".
        bool espera = true;
        for (; m_pos < m_pecas.size() && !Em(m_pos, u'{'); ++m_pos) {
            const TPeca &peca = m_pecas[m_pos];
            if (peca.tipo == TTipoPeca::Nome && espera)
                meios.append(peca.texto.toString().toLower());
            else if (!(peca.E(u',') && !espera) && peca.tipo != TTipoPeca::Espaco)
                break;
            if (peca.tipo != TTipoPeca::Espaco)
                espera = !espera;
        }
        // With espera still true the list is empty or ends in a comma, and the block is refused
        // like any other malformed one.
        if (!Em(m_pos, u'{') || espera) {
            m_pos = arroba;
            PulaRegra();
            return;
        }
        ++m_pos;
        TFolhaEstiloRelatorio::TBloco bloco;
        bloco.meios = meios.join(u',');
        while (m_pos < m_pecas.size()) {
            const TPeca &peca = m_pecas[m_pos];
            if (peca.E(u'}')) {
                ++m_pos;
                break;
            }
            if (peca.tipo == TTipoPeca::Espaco || peca.E(u';')) {
                ++m_pos;
            } else if (peca.tipo == TTipoPeca::Arroba) {
                // A nested at-rule is dropped here, even another "@media".
                PulaRegra();
            } else {
                TFolhaEstiloRelatorio::TRegra regra;
                if (LeRegra(regra, true))
                    bloco.regras.push_back(std::move(regra));
            }
        }
        // An empty block is not stored, so it does not split the plain rules around it: Le goes on
        // filling the same block.
        if (!bloco.regras.empty())
            folha.blocos.push_back(std::move(bloco));
    }

    // A rule: selectors, then a block to its matching "}" (or the end). A ";" or "}" before any
    // "{" ends what stood before it as nothing; inside "@media" the "}" is left to close it.
    bool LeRegra(TFolhaEstiloRelatorio::TRegra &regra, bool emMedia)
    {
        const std::size_t inicio = m_pos;
        while (m_pos < m_pecas.size() && !Em(m_pos, u'{') && !Em(m_pos, u';') && !Em(m_pos, u'}'))
            ++m_pos;
        if (m_pos == m_pecas.size())
            return false;
        if (!Em(m_pos, u'{')) {
            if (Em(m_pos, u';') || !emMedia)
                ++m_pos;
            return false;
        }
        const std::size_t abre = m_pos++;
        // Inner braces are counted so that the rule ends at its own "}". A declaration with braces
        // inside is refused later by Declaracao.
        for (int nivel = 1; m_pos < m_pecas.size(); ++m_pos) {
            if (Em(m_pos, u'{'))
                ++nivel;
            else if (Em(m_pos, u'}') && --nivel == 0)
                break;
        }
        const std::size_t fecha = m_pos;
        // The cursor passes the block before the selectors are checked, so a refused rule
        // disappears together with its block. The limit covers a block still open at the end of
        // the text.
        m_pos = std::min(m_pos + 1, m_pecas.size());
        if (!Seletores(inicio, abre, regra.seletores))
            return false;
        // A refused declaration is skipped alone. The rule stays even when no declaration is left,
        // and its selectors are still counted in the costs.
        for (std::size_t i = abre + 1; i < fecha;) {
            std::size_t fim = i;
            while (fim < fecha && !Em(fim, u';'))
                ++fim;
            QString declaracao;
            if (Declaracao(i, fim, declaracao))
                regra.declaracoes.append(declaracao);
            i = fim + 1;
        }
        return true;
    }

    // The pieces from `a` to `b` without the spaces at their ends.
    void Apara(std::size_t &a, std::size_t &b) const
    {
        while (a < b && Tipo(a, TTipoPeca::Espaco))
            ++a;
        while (b > a && Tipo(b - 1, TTipoPeca::Espaco))
            --b;
    }

    // One refused selector refuses the whole list: "b, i >" gives no rule at all, not a rule for
    // "b". An empty item, as in "b,,i", is refused too.
    bool Seletores(std::size_t a, std::size_t b, std::vector<TFolhaEstiloRelatorio::TSeletor> &seletores) const
    {
        for (std::size_t i = a;;) {
            std::size_t fim = i;
            while (fim < b && !Em(fim, u','))
                ++fim;
            TFolhaEstiloRelatorio::TSeletor seletor;
            if (!Seletor(i, fim, seletor))
                return false;
            seletores.push_back(std::move(seletor));
            if (fim == b)
                return true;
            i = fim + 1;
        }
    }

    // Parts ("td.total", "*", "#a") joined by " ", ">", "+" or "~".
    bool Seletor(std::size_t i, std::size_t b, TFolhaEstiloRelatorio::TSeletor &seletor) const
    {
        Apara(i, b);
        int partes = 0;
        while (true) {
            QString parte;
            // nome and porId start anew with each part, so they end up describing the last one: "i
            // b" leaves nome as "b". adjacente and irmaos instead gather over all the joins.
            seletor.nome.clear();
            seletor.porId = false;
            if (Tipo(i, TTipoPeca::Nome) && i < b) {
                seletor.nome = m_pecas[i++].texto.toString().toLower();
                parte = seletor.nome;
            } else if (Em(i, u'*') && i < b) {
                parte = u"*"_s;
                ++i;
            }
            while (i < b) {
                // The name must touch its "." or ":"; in "p. x" or "p::x" the part ends early and
                // the selector is refused below.
                if ((Em(i, u'.') || Em(i, u':')) && i + 1 < b && Tipo(i + 1, TTipoPeca::Nome)) {
                    parte += m_pecas[i].texto;
                    parte += m_pecas[i + 1].texto;
                    i += 2;
                } else if (Tipo(i, TTipoPeca::Cor)) {
                    parte += u'#';
                    parte += m_pecas[i++].texto;
                    seletor.porId = true;
                } else {
                    break;
                }
            }
            // Nothing was read: an empty item, a combinator with no left side, or a piece of
            // another kind.
            if (parte.isEmpty())
                return false;
            seletor.texto += parte;
            ++partes;
            if (i == b)
                break;
            // A space by itself joins an element to an ancestor, but beside ">", "+" or "~" it has
            // no meaning: "p>i" and "p > i" are both written "p > i".
            const bool espaco = Tipo(i, TTipoPeca::Espaco);
            i += espaco ? 1 : 0;
            if (i < b && (Em(i, u'>') || Em(i, u'+') || Em(i, u'~'))) {
                seletor.adjacente = seletor.adjacente || Em(i, u'+');
                seletor.irmaos = seletor.irmaos || Em(i, u'~');
                seletor.texto += u' ';
                seletor.texto += m_pecas[i++].texto;
                seletor.texto += u' ';
                i += i < b && Tipo(i, TTipoPeca::Espaco) ? 1 : 0;
            } else if (espaco) {
                seletor.texto += u' ';
            } else {
                return false;
            }
            // A join needs a part behind it, so "p >" is refused.
            if (i == b)
                return false;
        }
        seletor.simples = partes == 1;
        return true;
    }

    // A number, with a sign before it if any.
    bool Numero(std::size_t &i, std::size_t b, QString &valor) const
    {
        // Sign and number must touch, as in "-5px". Nothing is appended to valor unless the number
        // is there.
        const bool sinal = (Em(i, u'-') || Em(i, u'+')) && i + 1 < b;
        if (!Tipo(i + (sinal ? 1 : 0), TTipoPeca::Numero) || i + (sinal ? 1 : 0) >= b)
            return false;
        if (sinal)
            valor += m_pecas[i++].texto;
        valor += m_pecas[i++].texto;
        return true;
    }

    // "property: value", the value names, numbers, "#" colours and colour functions of numbers,
    // apart by spaces or commas.
    bool Declaracao(std::size_t i, std::size_t b, QString &declaracao) const
    {
        Apara(i, b);
        if (i >= b || !Tipo(i, TTipoPeca::Nome))
            return false;
        // The value is rebuilt in one form whatever the spacing: "margin : 0  -5px" becomes
        // "margin:0 -5px", and "color: rgb(255, 0, 0)" becomes "color:rgb(255,0,0)".
        QString valor = m_pecas[i++].texto.toString() + u':';
        i += i < b && Tipo(i, TTipoPeca::Espaco) ? 1 : 0;
        if (i >= b || !Em(i, u':'))
            return false;
        ++i;
        i += i < b && Tipo(i, TTipoPeca::Espaco) ? 1 : 0;
        if (i >= b)
            return false;
        static const QStringList funcoes{u"rgb"_s, u"rgba"_s, u"hsl"_s, u"hsla"_s, u"hsv"_s, u"hsva"_s};
        while (true) {
            if (Tipo(i, TTipoPeca::Cor)) {
                valor += u'#';
                valor += m_pecas[i++].texto;
            } else if (Tipo(i, TTipoPeca::Nome) && i + 1 < b && Em(i + 1, u'(')) {
                // Any other function, such as "url(", refuses the declaration.
                if (!funcoes.contains(m_pecas[i].texto.toString().toLower()))
                    return false;
                valor += m_pecas[i].texto;
                valor += u'(';
                i += 2;
                // Each turn reads one number, then "," to go on or ")" to stop, so an empty
                // "rgb()" is refused.
                while (true) {
                    i += i < b && Tipo(i, TTipoPeca::Espaco) ? 1 : 0;
                    if (!Numero(i, b, valor))
                        return false;
                    i += i < b && Tipo(i, TTipoPeca::Espaco) ? 1 : 0;
                    if (i >= b || !(Em(i, u',') || Em(i, u')')))
                        return false;
                    valor += m_pecas[i].texto;
                    if (Em(i++, u')'))
                        break;
                }
            } else if (Tipo(i, TTipoPeca::Nome)) {
                valor += m_pecas[i++].texto;
            } else if (!Numero(i, b, valor)) {
                return false;
            }
            if (i == b)
                break;
            // Two values need a space or a comma between them; "12px/1.5" is refused at the "/".
            const bool espaco = Tipo(i, TTipoPeca::Espaco);
            i += espaco ? 1 : 0;
            if (i < b && Em(i, u',')) {
                valor += u',';
                ++i;
                i += i < b && Tipo(i, TTipoPeca::Espaco) ? 1 : 0;
            } else if (espaco) {
                valor += u' ';
            } else {
                return false;
            }
            // A comma with nothing behind it.
            if (i >= b)
                return false;
        }
        // Set only on success, so a refused declaration leaves the caller's text untouched.
        declaracao = valor;
        return true;
    }

    std::vector<TPeca> m_pecas;
    // The next piece to read, at most m_pecas.size().
    std::size_t m_pos = 0;
};

} // namespace

TFolhaEstiloRelatorio TFolhaEstiloRelatorio::Le(QStringView css)
{
    return TLeitorFolha(css).Le();
}

// Writes no optional space, as in "@media screen,print{b,i{color:red;margin:0}}".
QString TFolhaEstiloRelatorio::Escrita() const
{
    QString css;
    for (const TBloco &bloco : blocos) {
        if (!bloco.meios.isEmpty())
            css += u"@media "_s + bloco.meios + u'{';
        for (const TRegra &regra : bloco.regras) {
            for (std::size_t i = 0; i < regra.seletores.size(); ++i)
                css += (i ? u","_s : QString()) + regra.seletores[i].texto;
            css += u'{' + regra.declaracoes.join(u';') + u'}';
        }
        if (!bloco.meios.isEmpty())
            css += u'}';
    }
    return css;
}

// Each selector counts by itself, so "b, i{...}" adds 2 to m_total.
void TRegrasEstiloRelatorio::Acrescenta(const TFolhaEstiloRelatorio &folha)
{
    for (const TFolhaEstiloRelatorio::TBloco &bloco : folha.blocos)
        for (const TFolhaEstiloRelatorio::TRegra &regra : bloco.regras)
            for (const TFolhaEstiloRelatorio::TSeletor &seletor : regra.seletores)
                Acrescenta(seletor, !bloco.meios.isEmpty());
}

// "b", "td.total", "p:hover" are kept under their name and take an element by themselves; "*",
// "*.c", "p#a" take it by themselves but are tried on every element (a rule with an id is kept
// under the id, tried on elements of any name); any other looks at ancestors or siblings.
void TRegrasEstiloRelatorio::Acrescenta(const TFolhaEstiloRelatorio::TSeletor &seletor, bool emBloco)
{
    ++m_total;
    m_adjacentes += seletor.adjacente ? 1 : 0;
    m_irmaos += seletor.irmaos ? 1 : 0;
    // Outside "@media", "td.total" is counted under "td", while "i b" goes to m_todos although its
    // nome is "b", because it has two parts.
    const bool doNome = seletor.simples && !seletor.nome.isEmpty() && !seletor.porId && !emBloco;
    TContagem &contagem = doNome ? m_porNome[seletor.nome] : m_todos;
    (seletor.simples ? contagem.simples : contagem.compostos) += 1;
}

// nome has to be in lower case, the form Seletor stores and m_porNome is keyed by. Three rules
// kept under "b" give 3 * 5 = 15; a name without rules gives 0.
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
    // Worked in double because the count times d * d could pass the range of qint64. With m_total
    // 4, m_todos.simples 2, m_todos.compostos 1, depth 3 and dosNomes 10 the cost is 4 + 30 + 9 +
    // 10 = 53.
    const double d = profundidade;
    const double custo = double(m_total) + double(m_todos.simples) * 5 * d + double(m_todos.compostos) * d * d
        + double(dosNomes);
    // The limit comes before the cast, since converting a double too large for qint64 is
    // undefined.
    return qint64(std::min(custo, double(CustoSaturado)));
}

qint64 TRegrasEstiloRelatorio::CustoDosIrmaos(qint64 passos, qint64 quadrados) const
{
    // A step back is one comparison in the search of the parent's children, a small part of
    // matching a selector's part (the unit of the other costs).
    constexpr double PassosPorUnidade = 16;
    // With one "+" and one "~" selector and 8 siblings before the element alone, passos is 8 and
    // quadrados 64, so (8 + 64) / 16 = 4.5, cut to 4.
    const double custo =
        (double(m_adjacentes) * double(passos) + double(m_irmaos) * double(quadrados)) / PassosPorUnidade;
    return qint64(std::min(custo, double(CustoSaturado)));
}
