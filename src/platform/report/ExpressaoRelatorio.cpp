#include "report/ExpressaoRelatorio.h"

#include "Exception.h"
#include "report/FonteDadosRelatorio.h"
#include "report/FormatoRelatorio.h"

#include <QRegularExpression>

#include <cmath>
#include <map>
#include <vector>

using namespace Qt::Literals::StringLiterals;

struct TNoExpressao
{
    enum class Tipo { Constante, Campo, Linha, Sistema, Caixa, Binario, Nao, Negativo, Soma, Frac };
    Tipo tipo = Tipo::Constante;
    QVariant valor;
    QString a, b;   // source and field, box name, operator, band of a sum
    std::vector<std::unique_ptr<TNoExpressao>> filhos;
};

namespace {

enum class TipoToken { Fim, Numero, Texto, Nome, Campo, Linha, Simbolo };

struct TokenExpressao
{
    TipoToken tipo = TipoToken::Fim;
    QString texto;
    QString fonte;   // Campo: the source; texto: the field
};

[[noreturn]] void ErroExpressao(const QString &detalhe)
{
    throw Exception(u"Expressão inválida: %1"_s.arg(detalhe));
}

std::vector<TokenExpressao> LeTokens(const QString &s)
{
    static const QRegularExpression campoEntre(u"<([A-Za-z_]\\w*)\\.(\"[^\"]*\"|\\w+)>"_s);
    static const QRegularExpression linhaEntre(u"<line>"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression campoSolto(u"([A-Za-z_]\\w*)\\.(\"[^\"]*\")"_s);
    static const QRegularExpression nome(u"[A-Za-z_][\\w]*#?"_s);
    static const QRegularExpression numero(u"\\d+(\\.\\d+)?"_s);
    std::vector<TokenExpressao> tokens;
    qsizetype i = 0;
    auto semAspas = [](QString t) { return t.startsWith(u'"') ? t.mid(1, t.size() - 2) : t; };
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        QRegularExpressionMatch m;
        auto casa = [&](const QRegularExpression &re) {
            m = re.match(s, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            return m.hasMatch();
        };
        if (c == u'<' && casa(campoEntre)) {
            tokens.push_back({TipoToken::Campo, semAspas(m.captured(2)), m.captured(1)});
        } else if (c == u'<' && casa(linhaEntre)) {
            tokens.push_back({TipoToken::Linha, {}, {}});
        } else if (casa(campoSolto)) {
            tokens.push_back({TipoToken::Campo, semAspas(m.captured(2)), m.captured(1)});
        } else if (casa(numero)) {
            tokens.push_back({TipoToken::Numero, m.captured(0), {}});
        } else if (casa(nome)) {
            tokens.push_back({TipoToken::Nome, m.captured(0), {}});
        } else if (c == u'\'') {
            QString texto;
            qsizetype j = i + 1;
            for (;; ++j) {
                if (j >= s.size())
                    ErroExpressao(u"texto sem fim"_s);
                if (s.at(j) == u'\'') {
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
        } else {
            static const QStringList duplos{u"<>"_s, u"<="_s, u">="_s};
            const QString dois = s.mid(i, 2);
            const QString simbolo = duplos.contains(dois) ? dois : QString(c);
            if (!u"+-*/=<>(),."_s.contains(simbolo.at(0)))
                ErroExpressao(simbolo);
            tokens.push_back({TipoToken::Simbolo, simbolo, {}});
            m = QRegularExpressionMatch();
            i += simbolo.size();
            continue;
        }
        i += m.capturedLength(0);
    }
    tokens.push_back({});
    return tokens;
}

class AnalisadorExpressao
{
public:
    explicit AnalisadorExpressao(const QString &texto) : m_tokens(LeTokens(texto)) {}

    std::unique_ptr<TNoExpressao> Tudo()
    {
        auto no = Ou();
        if (Atual().tipo != TipoToken::Fim)
            ErroExpressao(Atual().texto);
        return no;
    }

private:
    using No = std::unique_ptr<TNoExpressao>;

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
    static No Binario(const QString &op, No a, No b)
    {
        auto no = std::make_unique<TNoExpressao>();
        no->tipo = TNoExpressao::Tipo::Binario;
        no->a = op;
        no->filhos.push_back(std::move(a));
        no->filhos.push_back(std::move(b));
        return no;
    }

    No Ou()
    {
        No no = E();
        while (EhPalavra(u"or"_s)) {
            ++m_pos;
            no = Binario(u"or"_s, std::move(no), E());
        }
        return no;
    }
    No E()
    {
        No no = Comparacao();
        while (EhPalavra(u"and"_s)) {
            ++m_pos;
            no = Binario(u"and"_s, std::move(no), Comparacao());
        }
        return no;
    }
    No Comparacao()
    {
        No no = Soma();
        static const QStringList ops{u"="_s, u"<>"_s, u"<"_s, u">"_s, u"<="_s, u">="_s};
        if (Atual().tipo == TipoToken::Simbolo && ops.contains(Atual().texto)) {
            const QString op = Atual().texto;
            ++m_pos;
            no = Binario(op, std::move(no), Soma());
        }
        return no;
    }
    No Soma()
    {
        No no = Produto();
        while (EhSimbolo(u"+"_s) || EhSimbolo(u"-"_s)) {
            const QString op = Atual().texto;
            ++m_pos;
            no = Binario(op, std::move(no), Produto());
        }
        return no;
    }
    No Produto()
    {
        No no = Unario();
        while (EhSimbolo(u"*"_s) || EhSimbolo(u"/"_s)) {
            const QString op = Atual().texto;
            ++m_pos;
            no = Binario(op, std::move(no), Unario());
        }
        return no;
    }
    No Unario()
    {
        if (EhSimbolo(u"-"_s) || EhPalavra(u"not"_s)) {
            const bool nao = Atual().tipo == TipoToken::Nome;
            ++m_pos;
            auto no = std::make_unique<TNoExpressao>();
            no->tipo = nao ? TNoExpressao::Tipo::Nao : TNoExpressao::Tipo::Negativo;
            no->filhos.push_back(Unario());
            return no;
        }
        return Primario();
    }
    No Funcao(const QString &nome)
    {
        auto no = std::make_unique<TNoExpressao>();
        Espera(u"("_s);
        no->filhos.push_back(Ou());
        if (nome == u"SUM"_s) {
            no->tipo = TNoExpressao::Tipo::Soma;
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
        const TokenExpressao t = Atual();
        auto no = std::make_unique<TNoExpressao>();
        ++m_pos;
        switch (t.tipo) {
        case TipoToken::Numero:
            no->valor = t.texto.toDouble();
            return no;
        case TipoToken::Texto:
            no->valor = t.texto;
            return no;
        case TipoToken::Campo:
            no->tipo = TNoExpressao::Tipo::Campo;
            no->a = t.fonte;
            no->b = t.texto;
            return no;
        case TipoToken::Linha:
            no->tipo = TNoExpressao::Tipo::Linha;
            return no;
        case TipoToken::Simbolo:
            if (t.texto == u"("_s) {
                no = Ou();
                Espera(u")"_s);
                return no;
            }
            break;
        case TipoToken::Nome: {
            const QString nome = t.texto.toUpper();
            if ((nome == u"SUM"_s || nome == u"FRAC"_s) && EhSimbolo(u"("_s))
                return Funcao(nome);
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
            no->tipo = TNoExpressao::Tipo::Sistema;
            no->a = nome;
            return no;
        }
        case TipoToken::Fim:
            break;
        }
        ErroExpressao(t.texto.isEmpty() ? u"fim inesperado"_s : t.texto);
    }

    std::vector<TokenExpressao> m_tokens;
    std::size_t m_pos = 0;
};

bool EhNumeroExpressao(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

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

bool LogicoExpressao(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    return NumeroExpressao(v) != 0;
}

QVariant AvaliaBinario(const TNoExpressao &no, const IContextoExpressao &ctx)
{
    const QString &op = no.a;
    const QVariant x = AvaliaNo(*no.filhos[0], ctx);
    if (op == u"and"_s)
        return LogicoExpressao(x) && LogicoExpressao(AvaliaNo(*no.filhos[1], ctx));
    if (op == u"or"_s)
        return LogicoExpressao(x) || LogicoExpressao(AvaliaNo(*no.filhos[1], ctx));
    const QVariant y = AvaliaNo(*no.filhos[1], ctx);
    const bool textos = x.typeId() == QMetaType::QString || y.typeId() == QMetaType::QString;
    if (op == u"+"_s && textos)
        return TextoValorRelatorio(x) + TextoValorRelatorio(y);
    if (u"+-*/"_s.contains(op)) {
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
        c = TextoValorRelatorio(x).compare(TextoValorRelatorio(y));
    } else {
        const double a = NumeroExpressao(x), b = NumeroExpressao(y);
        // Sums of decimals compare within rounding.
        c = std::fabs(a - b) < 1e-9 ? 0 : (a < b ? -1 : 1);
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
    return c >= 0;
}

} // namespace

QVariant AvaliaNo(const TNoExpressao &no, const IContextoExpressao &ctx)
{
    switch (no.tipo) {
    case TNoExpressao::Tipo::Constante:
        return no.valor;
    case TNoExpressao::Tipo::Campo:
        return ctx.Campo(no.a, no.b);
    case TNoExpressao::Tipo::Linha:
        return ctx.Sistema(u"LINE#"_s);
    case TNoExpressao::Tipo::Sistema:
        return ctx.Sistema(no.a);
    case TNoExpressao::Tipo::Caixa:
        return ctx.Caixa(no.a);
    case TNoExpressao::Tipo::Binario:
        return AvaliaBinario(no, ctx);
    case TNoExpressao::Tipo::Nao:
        return !LogicoExpressao(AvaliaNo(*no.filhos[0], ctx));
    case TNoExpressao::Tipo::Negativo:
        return -NumeroExpressao(AvaliaNo(*no.filhos[0], ctx));
    case TNoExpressao::Tipo::Soma:
        return ctx.Soma(*no.filhos[0], no.b);
    case TNoExpressao::Tipo::Frac: {
        const double v = NumeroExpressao(AvaliaNo(*no.filhos[0], ctx));
        return v - std::trunc(v);
    }
    }
    return {};
}

TExpressaoRelatorio::TExpressaoRelatorio(const QString &texto)
    : m_raiz(AnalisadorExpressao(texto).Tudo())
{
}

TExpressaoRelatorio::~TExpressaoRelatorio() = default;
TExpressaoRelatorio::TExpressaoRelatorio(TExpressaoRelatorio &&) noexcept = default;

QVariant TExpressaoRelatorio::Avalia(const IContextoExpressao &contexto) const
{
    return AvaliaNo(*m_raiz, contexto);
}

QString TExpressaoRelatorio::Texto(const IContextoExpressao &contexto, const QString &formato) const
{
    if (m_raiz->tipo == TNoExpressao::Tipo::Campo && formato.isEmpty())
        return contexto.TextoCampo(m_raiz->a, m_raiz->b);
    const QVariant valor = Avalia(contexto);
    return FormatoRelatorio::FormataValor(valor, formato);
}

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
        if (cache.size() > 1000)
            cache.clear();
        it = cache.emplace(texto, std::make_unique<TExpressaoRelatorio>(texto)).first;
    }
    return *it->second;
}

} // namespace

QString ExpandeTextoRelatorio(const QString &texto, const IContextoExpressao &contexto, const QString &formato)
{
    QString resultado;
    qsizetype i = 0;
    while (i < texto.size()) {
        const qsizetype abre = texto.indexOf(u'[', i);
        if (abre < 0) {
            resultado += texto.mid(i);
            break;
        }
        resultado += texto.mid(i, abre - i);
        // The closing bracket outside quotes.
        qsizetype fecha = abre + 1;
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
        if (fecha >= texto.size()) {
            resultado += texto.mid(abre);
            break;
        }
        try {
            resultado += ExpressaoCompilada(texto.mid(abre + 1, fecha - abre - 1)).Texto(contexto, formato);
        } catch (const Exception &) {
            // A failing expression prints empty.
        }
        i = fecha + 1;
    }
    return resultado;
}

bool CondicaoRelatorio(const QString &condicao, const IContextoExpressao &contexto)
{
    try {
        return ExpressaoCompilada(condicao).Verdadeira(contexto);
    } catch (const Exception &) {
        return false;
    }
}
