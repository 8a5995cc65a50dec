// The rich text of a report read once, judged and written back. The reading follows the layout's
// own HTML reader wherever the tree it builds depends on it: a "<" that starts no tag is text,
// character references are decoded as that reader decodes them (a sign, hex, no ";" at the end,
// the old Windows code page for 128 to 159), also in tag and attribute names and in double-quoted
// values, and elements are placed as that reader places them (a cell without a row or a row
// without a table makes one, a cell closes the cells and blocks open in its row, a paragraph
// closes inline elements up to a paragraph). The writing then gives every element an end tag,
// every table only rows and every row only cells, moving what stood between cells into the cell
// before it (where the layout put it) and what stood before the first cell in front of the table,
// so that the layout builds from the written text exactly the tables that were judged.
#include "report/TextoRicoRelatorio.h"
#include "util/TextoArquivo.h"

#include <QHash>
#include <QMutex>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

enum class TPapel {
    Outro,
    Tabela,
    Grupo,   // thead, tbody, tfoot
    Linha,
    Celula,
    Legenda,
    Paragrafo,
    Item,
    Definicao,   // dd
    Termo,       // dt
    ListaDefinicoes,
    Corpo,
    Cabeca,
    Oculto,   // script, title, link: printed nothing
    Estilo,
    Vazio,    // br, hr, img, meta: no content
};

enum class TTipoNo { Raiz, Elemento, Texto, Comentario };

struct TNoHtml
{
    TTipoNo tipo = TTipoNo::Elemento;
    TPapel papel = TPapel::Outro;
    bool bloco = false;
    QString nome;
    QString texto;
    QList<std::pair<QString, QString>> atributos;
    int colspan = 1;
    int rowspan = 1;
    std::vector<int> filhos;
};

// The widest span the layout's reader takes.
constexpr int SpanMaximoLeitura = 20480;

TPapel PapelDoNome(const QString &nome, bool &bloco)
{
    static const QHash<QString, TPapel> papeis{
        {u"table"_s, TPapel::Tabela},  {u"thead"_s, TPapel::Grupo},    {u"tbody"_s, TPapel::Grupo},
        {u"tfoot"_s, TPapel::Grupo},   {u"tr"_s, TPapel::Linha},       {u"td"_s, TPapel::Celula},
        {u"th"_s, TPapel::Celula},     {u"caption"_s, TPapel::Legenda}, {u"p"_s, TPapel::Paragrafo},
        {u"li"_s, TPapel::Item},       {u"dd"_s, TPapel::Definicao},   {u"dt"_s, TPapel::Termo},
        {u"dl"_s, TPapel::ListaDefinicoes}, {u"body"_s, TPapel::Corpo}, {u"head"_s, TPapel::Cabeca},
        {u"script"_s, TPapel::Oculto}, {u"title"_s, TPapel::Oculto},   {u"link"_s, TPapel::Oculto},
        {u"style"_s, TPapel::Estilo},  {u"br"_s, TPapel::Vazio},       {u"hr"_s, TPapel::Vazio},
        {u"img"_s, TPapel::Vazio},     {u"meta"_s, TPapel::Vazio},
    };
    static const QStringList blocos{u"blockquote"_s, u"body"_s, u"caption"_s, u"center"_s, u"dd"_s, u"div"_s,
                                    u"dl"_s,         u"dt"_s,   u"h1"_s,      u"h2"_s,     u"h3"_s, u"h4"_s,
                                    u"h5"_s,         u"h6"_s,   u"hr"_s,      u"li"_s,     u"ol"_s, u"p"_s,
                                    u"pre"_s,        u"qt"_s,   u"td"_s,      u"th"_s,     u"ul"_s};
    bloco = blocos.contains(nome);
    return papeis.value(nome, TPapel::Outro);
}

// What a named reference stands for, asked of the layout's reader itself (names of letters and
// digits only, each once): a null string when it knows no such name.
QString ReferenciaNomeada(QStringView nome)
{
    for (const QChar c : nome)
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return {};
    static QMutex trava;
    static QHash<QString, QString> conhecidas;
    const QMutexLocker bloqueio(&trava);
    const QString chave = nome.toString();
    const auto achada = conhecidas.constFind(chave);
    if (achada != conhecidas.cend())
        return *achada;
    TDocumentoTextoRelatorio documento;
    documento.setHtml(u"&"_s + chave + u";"_s);
    const QString lido = documento.toRawText();
    const QString resultado = lido.size() == 1 ? lido : QString();
    // Names come from the report's text: the memory of unknown ones stays bounded.
    if (!resultado.isNull() || conhecidas.size() < 4096)
        conhecidas.insert(chave, resultado);
    return resultado;
}

class TLeitorHtml
{
public:
    explicit TLeitorHtml(QStringView texto) : m_txt(texto)
    {
        TNoHtml raiz;
        raiz.tipo = TTipoNo::Raiz;
        raiz.bloco = true;
        m_nos.push_back(std::move(raiz));
        m_pilha.push_back({0, 0});
    }

    std::vector<TNoHtml> Le()
    {
        while (m_pos < m_txt.size()) {
            const QChar c = m_txt.at(m_pos++);
            const QChar proximo = m_pos < m_txt.size() ? m_txt.at(m_pos) : QChar();
            if (c == u'<' && (proximo.isLetter() || proximo == u'/' || proximo == u'!'))
                LeMarca();
            else if (c == u'&')
                AcrescentaTexto(LeReferencia());
            else
                AcrescentaTexto(QString(c));
        }
        return std::move(m_nos);
    }

private:
    struct TAberto
    {
        int no;
        qsizetype bloco;   // position in the stack of the nearest block at or above it
    };

    bool Em(QChar c) const { return m_pos < m_txt.size() && m_txt.at(m_pos) == c; }

    void PulaEspacos()
    {
        while (m_pos < m_txt.size() && m_txt.at(m_pos).isSpace() && m_txt.at(m_pos) != QChar::ParagraphSeparator)
            ++m_pos;
    }

    void AcrescentaTexto(const QString &texto)
    {
        if (m_textoAtual < 0) {
            TNoHtml no;
            no.tipo = TTipoNo::Texto;
            m_textoAtual = Adiciona(std::move(no), m_pilha.back().no);
        }
        m_nos[std::size_t(m_textoAtual)].texto += texto;
    }

    int Adiciona(TNoHtml no, int pai)
    {
        m_nos.push_back(std::move(no));
        const int indice = int(m_nos.size()) - 1;
        m_nos[std::size_t(pai)].filhos.push_back(indice);
        return indice;
    }

    // "&#+100;" is "d", "&#x64" at the end is "d", "&amp" before a letter stays as written.
    QString LeReferencia()
    {
        const qsizetype volta = m_pos;
        qsizetype tamanho = 0;
        while (m_pos < m_txt.size()) {
            const QChar c = m_txt.at(m_pos++);
            if (c.isSpace() || m_pos - volta > 9) {
                m_pos = volta;
                return u"&"_s;
            }
            if (c == u';')
                break;
            ++tamanho;
        }
        if (tamanho > 0) {
            QStringView nome = m_txt.mid(volta, tamanho);
            if (nome.at(0) != u'#') {
                const QString lido = ReferenciaNomeada(nome);
                if (!lido.isNull())
                    return lido;
            } else if (tamanho > 1) {
                nome = nome.mid(1);
                int base = 10;
                if (nome.at(0).toLower() == u'x') {
                    nome = nome.mid(1);
                    base = 16;
                }
                bool ok = false;
                uint codigo = nome.toUInt(&ok, base);
                if (ok) {
                    if (codigo >= 0x80 && codigo <= 0x9F)   // read as the old Windows code page
                        codigo = Cp1252ParaTexto(QByteArray(1, char(codigo))).at(0).unicode();
                    if (QChar::requiresSurrogates(codigo))
                        {
                        const QChar par[] = {QChar(QChar::highSurrogate(codigo)), QChar(QChar::lowSurrogate(codigo))};
                        return QString(par, 2);
                    }
                    return QString(QChar(char16_t(codigo)));
                }
            }
        }
        m_pos = volta;
        return u"&"_s;
    }

    // A tag or attribute name or value: quoted, or up to a space, "<", "=", ">" or "/>".
    QString LePalavra()
    {
        QString palavra;
        if (Em(u'"')) {
            ++m_pos;
            while (m_pos < m_txt.size()) {
                const QChar c = m_txt.at(m_pos++);
                if (c == u'"')
                    break;
                if (c == u'&')
                    palavra += LeReferencia();
                else
                    palavra += c;
            }
        } else if (Em(u'\'')) {
            ++m_pos;
            while (m_pos < m_txt.size()) {
                const QChar c = m_txt.at(m_pos++);
                if (c == u'\'' && m_txt.at(m_pos - 2) != u'\\')
                    break;
                palavra += c;
            }
        } else {
            while (m_pos < m_txt.size()) {
                const QChar c = m_txt.at(m_pos++);
                if (c == u'>' || (c == u'/' && Em(u'>')) || c == u'<' || c == u'=' || c.isSpace()) {
                    --m_pos;
                    break;
                }
                if (c == u'&')
                    palavra += LeReferencia();
                else
                    palavra += c;
            }
        }
        return palavra;
    }

    QList<std::pair<QString, QString>> LeAtributos()
    {
        QList<std::pair<QString, QString>> atributos;
        while (m_pos < m_txt.size()) {
            PulaEspacos();
            if (Em(u'>') || Em(u'/'))
                break;
            const QString chave = LePalavra().toLower();
            if (chave.isEmpty())
                break;
            QString valor = u"1"_s;
            PulaEspacos();
            if (Em(u'=')) {
                ++m_pos;
                PulaEspacos();
                valor = LePalavra();
            }
            if (!valor.isEmpty())
                atributos.append({chave, valor});
        }
        return atributos;
    }

    void LeMarca()
    {
        m_textoAtual = -1;
        if (Em(u'!')) {
            // Comments and declarations: read to their end, kept as an empty comment.
            ++m_pos;
            if (m_txt.mid(m_pos, 2) == u"--") {
                const qsizetype fim = m_txt.indexOf(u"-->", m_pos + 2);
                m_pos = fim >= 0 ? fim + 3 : m_txt.size();
            } else {
                while (m_pos < m_txt.size() && m_txt.at(m_pos++) != u'>') {
                }
            }
            TNoHtml no;
            no.tipo = TTipoNo::Comentario;
            Adiciona(std::move(no), m_pilha.back().no);
            return;
        }
        if (Em(u'/')) {
            ++m_pos;
            const QString nome = LePalavra().toLower().trimmed();
            while (m_pos < m_txt.size() && m_txt.at(m_pos++) != u'>') {
            }
            if (nome.isEmpty() || m_abertosPorNome.value(nome) == 0)
                return;
            while (m_nos[std::size_t(m_pilha.back().no)].nome != nome)
                Desempilha();
            Desempilha();
            return;
        }
        TNoHtml no;
        no.nome = LePalavra().toLower();
        no.papel = PapelDoNome(no.nome, no.bloco);
        if (m_pos < m_txt.size() && m_txt.at(m_pos).isSpace())
            no.atributos = LeAtributos();
        if (no.papel == TPapel::Celula) {
            for (const auto &[chave, valor] : std::as_const(no.atributos)) {
                int *destino = chave == u"colspan"_s ? &no.colspan : chave == u"rowspan"_s ? &no.rowspan : nullptr;
                bool ok = false;
                const int numero = destino ? valor.toInt(&ok) : 0;
                if (ok)
                    *destino = std::clamp(numero, 1, SpanMaximoLeitura);
            }
        }
        bool fechada = false;
        while (m_pos < m_txt.size() && m_txt.at(m_pos) != u'>') {
            if (m_txt.at(m_pos) == u'/')
                fechada = true;
            ++m_pos;
        }
        ++m_pos;
        const TPapel papel = no.papel;
        const int pai = ResolvePai(no);
        const bool bloco = no.bloco;
        const int indice = Adiciona(std::move(no), pai);
        if (papel != TPapel::Vazio && !fechada)
            Empilha(indice, bloco);
    }

    // Where the reader puts a new element; opens the table and row a lone cell or row makes.
    int ResolvePai(const TNoHtml &no)
    {
        if (no.papel == TPapel::Celula && m_linhasAbertas == 0) {
            Empilha(Implicito(u"table"_s, TPapel::Tabela), false);
            Empilha(Implicito(u"tr"_s, TPapel::Linha), false);
        } else if (no.papel == TPapel::Linha && m_tabelasAbertas == 0) {
            Empilha(Implicito(u"table"_s, TPapel::Tabela), false);
        }
        qsizetype p = m_pilha.size() - 1;
        if (no.papel == TPapel::Paragrafo) {
            const qsizetype bloco = m_pilha[std::size_t(p)].bloco;
            if (bloco > 0 && Papel(bloco) == TPapel::Paragrafo)
                p = bloco;
        }
        if ((no.papel == TPapel::Paragrafo || no.papel == TPapel::Item) && Papel(p) == no.papel)
            --p;
        while (p > 0 && !Permitido(no.papel, Papel(p)))
            --p;
        while (qsizetype(m_pilha.size()) - 1 > p)
            Desempilha();
        return m_pilha.back().no;
    }

    TPapel Papel(qsizetype posicao) const { return m_nos[std::size_t(m_pilha[std::size_t(posicao)].no)].papel; }

    static bool Permitido(TPapel filho, TPapel pai)
    {
        switch (filho) {
        case TPapel::Definicao: return pai == TPapel::Termo || pai == TPapel::ListaDefinicoes;
        case TPapel::Termo: return pai == TPapel::ListaDefinicoes;
        case TPapel::Linha: return pai == TPapel::Tabela || pai == TPapel::Grupo;
        case TPapel::Celula: return pai == TPapel::Linha;
        case TPapel::Grupo:
        case TPapel::Legenda: return pai == TPapel::Tabela;
        case TPapel::Corpo: return pai != TPapel::Cabeca;
        default: return true;
        }
    }

    int Implicito(const QString &nome, TPapel papel)
    {
        TNoHtml no;
        no.nome = nome;
        no.papel = papel;
        return Adiciona(std::move(no), m_pilha.back().no);
    }

    void Empilha(int no, bool bloco)
    {
        const TNoHtml &n = m_nos[std::size_t(no)];
        m_pilha.push_back({no, bloco ? qsizetype(m_pilha.size()) : m_pilha.back().bloco});
        ++m_abertosPorNome[n.nome];
        m_tabelasAbertas += n.papel == TPapel::Tabela ? 1 : 0;
        m_linhasAbertas += n.papel == TPapel::Linha ? 1 : 0;
    }

    void Desempilha()
    {
        const TNoHtml &n = m_nos[std::size_t(m_pilha.back().no)];
        --m_abertosPorNome[n.nome];
        m_tabelasAbertas -= n.papel == TPapel::Tabela ? 1 : 0;
        m_linhasAbertas -= n.papel == TPapel::Linha ? 1 : 0;
        m_pilha.pop_back();
    }

    QStringView m_txt;
    qsizetype m_pos = 0;
    std::vector<TNoHtml> m_nos;
    std::vector<TAberto> m_pilha;
    QHash<QString, int> m_abertosPorNome;
    int m_tabelasAbertas = 0;
    int m_linhasAbertas = 0;
    int m_textoAtual = -1;
};

// Text as HTML the reader takes back unchanged.
QString EscapaTexto(const QString &texto)
{
    return texto.toHtmlEscaped();
}

// A name of lower-case letters and digits (and "-" in an attribute's) that the writing keeps.
bool NomeSimples(const QString &nome, bool atributo = false)
{
    if (nome.isEmpty() || nome.at(0) < u'a' || nome.at(0) > u'z')
        return false;
    for (const QChar c : nome)
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || (atributo && c == u'-')))
            return false;
    return true;
}

// An element's name as written: a plain name as read, any other (which the layout does not know)
// as a span.
QString NomeEscrito(const QString &nome)
{
    return NomeSimples(nome) ? nome : u"span"_s;
}

// The selectors of a style sheet as the cost of matching them against an element: each is read
// from the text before a "{" up to the "}", "{" or "," before it, so pieces of strings, comments
// and at-rules count as selectors of their own, never fewer than the reader's.
class TSeletoresEstilo
{
public:
    void Le(QStringView css)
    {
        qsizetype inicio = 0;
        for (qsizetype i = 0; i < css.size(); ++i) {
            const QChar c = css.at(i);
            if (c == u'{' || c == u',')
                Acrescenta(css.mid(inicio, i - inicio).trimmed());
            if (c == u'{' || c == u'}' || c == u',' || c == u';')
                inicio = i + 1;
        }
    }

    bool Vazio() const { return m_total == 0; }

    // Matching every selector against an element of that name `profundidade` levels deep.
    qint64 Custo(const QString &nome, int profundidade) const
    {
        if (m_total == 0)
            return 0;
        const TContagem &doNome = m_porNome.value(nome);
        const qint64 d = profundidade;
        return m_total + (m_todos.simples + doNome.simples) * 5 * d + (m_todos.compostos + doNome.compostos) * d * d;
    }

private:
    struct TContagem
    {
        qint64 simples = 0;
        qint64 compostos = 0;
    };

    // "b", "td.total", "*", "p#a:hover" take an element by itself; any other looks at ancestors
    // or is not understood, and is counted as if it did.
    void Acrescenta(QStringView seletor)
    {
        ++m_total;
        qsizetype i = 0;
        while (i < seletor.size() && (seletor.at(i).isLetterOrNumber() || seletor.at(i) == u'-')
               && seletor.at(i).unicode() < 128)
            ++i;
        const QString nome = seletor.left(i).toString().toLower();
        bool simples = !nome.isEmpty() && nome.at(0).isLetter();
        if (!simples && seletor.startsWith(u'*')) {
            simples = true;
            i = 1;
        }
        while (simples && i < seletor.size()) {
            const QChar marca = seletor.at(i++);
            const qsizetype antes = i;
            while (i < seletor.size() && seletor.at(i).unicode() < 128
                   && (seletor.at(i).isLetterOrNumber() || seletor.at(i) == u'-' || seletor.at(i) == u'_'))
                ++i;
            simples = (marca == u'.' || marca == u'#' || marca == u':') && i > antes;
        }
        TContagem &contagem = simples && nome.at(0).isLetter() ? m_porNome[nome] : m_todos;
        (simples ? contagem.simples : contagem.compostos) += 1;
    }

    qint64 m_total = 0;
    TContagem m_todos;
    QHash<QString, TContagem> m_porNome;
};

class TJuiz
{
public:
    explicit TJuiz(std::vector<TNoHtml> nos) : m_nos(std::move(nos))
    {
        // Every sheet counts for every element, wherever it stands.
        for (std::size_t i = 0; i < m_nos.size(); ++i)
            if (m_nos[i].tipo == TTipoNo::Elemento && m_nos[i].papel == TPapel::Estilo)
                m_seletores.Le(TextoEstilo(int(i)));
    }

    TTextoRicoRelatorio Julga()
    {
        // Work stack: nodes to write, pieces written as they are, tables entered and left (the
        // level follows them).
        m_tarefas.push_back({Tarefa::No, 0});
        while (!m_tarefas.empty()) {
            const TTarefa t = m_tarefas.back();
            m_tarefas.pop_back();
            switch (t.tipo) {
            case Tarefa::No: Escreve(t.valor); break;
            case Tarefa::Desembrulha: Desembrulha(t.valor); break;
            case Tarefa::Literal: {
                const TLiteral &literal = m_literais[std::size_t(t.valor)];
                if (!literal.abre.isEmpty())
                    Entra(literal.abre);
                if (literal.fecha)
                    --m_nivelElementos;
                m_html += literal.texto;
                break;
            }
            case Tarefa::EntraTabela:
                ++m_nivel;
                if (t.valor >= 0)
                    m_tabelas.push_back(std::move(m_julgadas[std::size_t(t.valor)]));
                break;
            case Tarefa::SaiTabela: --m_nivel; break;
            }
        }
        TTextoRicoRelatorio resultado;
        resultado.custo.profundidade = m_profundidade;
        resultado.custo.celulas = m_celulas;
        resultado.custo.aninhamento = m_aninhamento;
        resultado.custo.estilos = m_estilos;
        if (m_profundidade > ProfundidadeMaximaTabelasRelatorio)
            resultado.custo.excesso = TCustoTextoRicoRelatorio::TExcesso::Profundidade;
        else if (m_celulas > LimiteCelulasTextoRicoRelatorio)
            resultado.custo.excesso = TCustoTextoRicoRelatorio::TExcesso::Celulas;
        else if (m_aninhamento > ProfundidadeMaximaElementosRelatorio)
            resultado.custo.excesso = TCustoTextoRicoRelatorio::TExcesso::Aninhamento;
        else if (m_estilos > LimiteCustoEstilosRelatorio)
            resultado.custo.excesso = TCustoTextoRicoRelatorio::TExcesso::Estilos;
        if (resultado.custo.Dentro()) {
            resultado.html = std::move(m_html);
            resultado.tabelas = std::move(m_tabelas);
        }
        return resultado;
    }

private:
    enum class Tarefa { No, Desembrulha, Literal, EntraTabela, SaiTabela };
    struct TTarefa
    {
        Tarefa tipo;
        int valor;
    };

    bool Excedido() const
    {
        return m_profundidade > ProfundidadeMaximaTabelasRelatorio || m_celulas > LimiteCelulasTextoRicoRelatorio
            || m_aninhamento > ProfundidadeMaximaElementosRelatorio || m_estilos > LimiteCustoEstilosRelatorio;
    }

    // A piece written as it is; `abre` names the element it opens, `fecha` says it closes one.
    struct TLiteral
    {
        QString texto;
        QString abre;
        bool fecha = false;
    };

    void Literal(std::vector<TTarefa> &tarefas, QString texto, QString abre = {}, bool fecha = false)
    {
        m_literais.push_back({std::move(texto), std::move(abre), fecha});
        tarefas.push_back({Tarefa::Literal, int(m_literais.size()) - 1});
    }

    void Fecha(std::vector<TTarefa> &tarefas, const QString &nome)
    {
        Literal(tarefas, u"</"_s + nome + u'>', {}, true);
    }

    // An element opened where the writing stands: its nesting and what the sheet's rules cost
    // on it (one level more for the document around it).
    void Entra(const QString &nome)
    {
        ++m_nivelElementos;
        m_aninhamento = std::max(m_aninhamento, m_nivelElementos);
        m_estilos = std::min(m_estilos + m_seletores.Custo(nome, m_nivelElementos + 1), LimiteCustoEstilosRelatorio + 1);
    }

    // The text of a style element as the reader takes it as a sheet: its texts, comments left
    // out; an element inside it leaves it no sheet.
    QString TextoEstilo(int indice) const
    {
        QString css;
        for (const int filho : m_nos[std::size_t(indice)].filhos) {
            const TNoHtml &f = m_nos[std::size_t(filho)];
            if (f.tipo == TTipoNo::Elemento)
                return {};
            if (f.tipo == TTipoNo::Texto)
                css += f.texto;
        }
        return css;
    }

    // The sheets within a node (a style element, the head), in order: each style element whose
    // only content is text, written where the node stands.
    void EscreveEstilos(int indice)
    {
        std::vector<int> pendentes{indice};
        while (!pendentes.empty()) {
            const TNoHtml &no = m_nos[std::size_t(pendentes.back())];
            const int atual = pendentes.back();
            pendentes.pop_back();
            if (no.tipo != TTipoNo::Elemento)
                continue;
            const QString css = no.papel == TPapel::Estilo ? TextoEstilo(atual) : QString();
            if (!css.isNull()) {
                Entra(u"style"_s);
                --m_nivelElementos;
                if (!Excedido())
                    m_html += u"<style>"_s + EscapaTexto(css) + u"</style>"_s;
                continue;
            }
            for (auto f = no.filhos.rbegin(); f != no.filhos.rend(); ++f)
                pendentes.push_back(*f);
        }
    }

    void Empilha(const std::vector<TTarefa> &tarefas)
    {
        m_tarefas.insert(m_tarefas.end(), tarefas.rbegin(), tarefas.rend());
    }

    QString Abertura(const TNoHtml &no, const QString &nome, bool semSpans) const
    {
        QString abertura = u"<"_s + nome;
        for (const auto &[chave, valor] : no.atributos) {
            if (semSpans && (chave == u"colspan"_s || chave == u"rowspan"_s))
                continue;
            // The layout knows no attribute of another name.
            if (NomeSimples(chave, true))
                abertura += u' ' + chave + u"=\""_s + EscapaTexto(valor) + u'"';
        }
        return abertura;
    }

    void Escreve(int indice)
    {
        const TNoHtml &no = m_nos[std::size_t(indice)];
        const bool escreve = !Excedido();
        switch (no.tipo) {
        case TTipoNo::Raiz: Desembrulha(indice, false); return;
        case TTipoNo::Texto:
            if (escreve)
                m_html += EscapaTexto(no.texto);
            return;
        case TTipoNo::Comentario:
            if (escreve)
                m_html += u"<!---->"_s;
            return;
        case TTipoNo::Elemento: break;
        }
        switch (no.papel) {
        case TPapel::Tabela: EscreveTabela(indice); return;
        case TPapel::Cabeca:
        case TPapel::Estilo: EscreveEstilos(indice); return;
        case TPapel::Oculto: return;
        // A caption is printed with what stands between cells; rows and cells reach here only
        // outside a table the layout makes.
        case TPapel::Legenda:
        case TPapel::Grupo:
        case TPapel::Linha:
        case TPapel::Celula: Desembrulha(indice, false); return;
        default: break;
        }
        const QString nome = NomeEscrito(no.nome);
        Entra(nome);
        if (!Excedido())
            m_html += Abertura(no, nome, false) + u'>';
        if (no.papel == TPapel::Vazio) {
            --m_nivelElementos;
            return;
        }
        std::vector<TTarefa> tarefas;
        for (const int filho : no.filhos)
            tarefas.push_back({Tarefa::No, filho});
        Fecha(tarefas, nome);
        Empilha(tarefas);
    }

    // The children of a node without its tags; texts standing directly in a table's structure
    // print nothing.
    void Desembrulha(int indice, bool semTextos = true)
    {
        std::vector<TTarefa> tarefas;
        for (const int filho : m_nos[std::size_t(indice)].filhos) {
            const TNoHtml &f = m_nos[std::size_t(filho)];
            if (semTextos && f.tipo == TTipoNo::Texto)
                continue;
            const bool estrutura = f.papel == TPapel::Grupo || f.papel == TPapel::Linha;
            tarefas.push_back({estrutura ? Tarefa::Desembrulha : Tarefa::No, filho});
        }
        Empilha(tarefas);
    }

    // A table's rows, cells and what stands between them, in the order read.
    struct TItemTabela
    {
        enum { Grupo, FimGrupo, Linha, FimLinha, Celula, Avulso } tipo;
        int no;
    };

    void ItensTabela(int tabela, std::vector<TItemTabela> &itens) const
    {
        for (const int filho : m_nos[std::size_t(tabela)].filhos) {
            const TNoHtml &f = m_nos[std::size_t(filho)];
            if (f.tipo == TTipoNo::Elemento && f.papel == TPapel::Grupo) {
                itens.push_back({TItemTabela::Grupo, filho});
                for (const int neto : f.filhos)
                    ItensLinha(neto, itens);
                itens.push_back({TItemTabela::FimGrupo, filho});
            } else {
                ItensLinha(filho, itens);
            }
        }
    }

    void ItensLinha(int indice, std::vector<TItemTabela> &itens) const
    {
        const TNoHtml &no = m_nos[std::size_t(indice)];
        if (no.tipo != TTipoNo::Elemento || no.papel != TPapel::Linha) {
            itens.push_back({TItemTabela::Avulso, indice});
            return;
        }
        itens.push_back({TItemTabela::Linha, indice});
        for (const int filho : no.filhos) {
            const TNoHtml &f = m_nos[std::size_t(filho)];
            const bool celula = f.tipo == TTipoNo::Elemento && f.papel == TPapel::Celula;
            itens.push_back({celula ? TItemTabela::Celula : TItemTabela::Avulso, filho});
        }
        itens.push_back({TItemTabela::FimLinha, indice});
    }

    bool Branco(int indice) const
    {
        const TNoHtml &no = m_nos[std::size_t(indice)];
        return no.tipo == TTipoNo::Texto && no.texto.trimmed().isEmpty();
    }

    void EscreveTabela(int indice)
    {
        std::vector<TItemTabela> itens;
        ItensTabela(indice, itens);
        // The grid as the layout builds it: each cell after the columns that cells of rows
        // above still span; the table is as wide as its widest row.
        struct TVao
        {
            int linha = -1, coluna = 0, linhas = 1, colunas = 1;
        };
        constexpr int teto = int(LimiteCelulasTextoRicoRelatorio) + 1;
        std::vector<TVao> vaoDaColuna;
        std::vector<TVao> vaos;
        std::vector<std::pair<int, int>> posicoes;   // of each cell, in order
        int linhas = 0;
        int colunas = 0;
        int c = 0;
        for (const TItemTabela &item : itens) {
            if (item.tipo == TItemTabela::FimLinha) {
                ++linhas;
            } else if (item.tipo == TItemTabela::Linha) {
                c = 0;
            } else if (item.tipo == TItemTabela::Celula) {
                // Past the bound already: only the rows are still counted.
                if (colunas > teto)
                    continue;
                const TNoHtml &celula = m_nos[std::size_t(item.no)];
                while (c < int(vaoDaColuna.size()) && vaoDaColuna[std::size_t(c)].linha >= 0
                       && vaoDaColuna[std::size_t(c)].linha + vaoDaColuna[std::size_t(c)].linhas > linhas)
                    c += vaoDaColuna[std::size_t(c)].colunas;
                const TVao vao{linhas, c, celula.rowspan, std::min(celula.colspan, teto)};
                posicoes.emplace_back(linhas, c);
                c = std::min(c + vao.colunas, 2 * teto);
                if (vao.linhas > 1 || vao.colunas > 1)
                    vaos.push_back(vao);
                if (int(vaoDaColuna.size()) < c)
                    vaoDaColuna.resize(std::size_t(c));
                for (int i = vao.coluna; i < c; ++i)
                    vaoDaColuna[std::size_t(i)] = vao;
                colunas = std::max(colunas, c);
            }
        }
        if (linhas == 0 || colunas == 0) {
            // No table: what stood in it is printed in its place.
            Desembrulha(indice);
            return;
        }
        const int nivel = m_nivel + 1;
        m_profundidade = std::max(m_profundidade, nivel);
        qint64 peso = 1;
        for (int i = 1; i < nivel && peso < teto; ++i)
            peso *= 3;
        m_celulas = std::min<qint64>(m_celulas + peso * linhas * colunas, teto);
        std::vector<TTarefa> tarefas;
        if (Excedido()) {
            // Read on for the depth, writing nothing.
            tarefas.push_back({Tarefa::EntraTabela, -1});
            for (const TItemTabela &item : itens)
                if (item.tipo == TItemTabela::Celula || item.tipo == TItemTabela::Avulso)
                    tarefas.push_back({Tarefa::No, item.no});
            tarefas.push_back({Tarefa::SaiTabela, 0});
            Empilha(tarefas);
            return;
        }
        m_julgadas.push_back(Mescla(nivel, linhas, colunas, vaos));
        const TNoHtml &no = m_nos[std::size_t(indice)];
        // What stands before the first cell goes in front of the table, the rest into the cell
        // before it.
        std::size_t i = 0;
        for (; i < itens.size() && itens[i].tipo != TItemTabela::Celula; ++i)
            if (itens[i].tipo == TItemTabela::Avulso && m_nos[std::size_t(itens[i].no)].tipo != TTipoNo::Texto)
                tarefas.push_back({Tarefa::No, itens[i].no});
        tarefas.push_back({Tarefa::EntraTabela, int(m_julgadas.size()) - 1});
        Literal(tarefas, Abertura(no, u"table"_s, false) + u'>', u"table"_s);
        QString fechaLinha;
        QString fechaGrupo;
        std::size_t celula = 0;
        for (i = 0; i < itens.size(); ++i) {
            const TItemTabela &item = itens[i];
            const TNoHtml &n = m_nos[std::size_t(item.no)];
            switch (item.tipo) {
            case TItemTabela::Grupo: Literal(tarefas, Abertura(n, n.nome, false) + u'>', n.nome); break;
            case TItemTabela::FimGrupo: Fecha(tarefas, n.nome); break;
            case TItemTabela::Linha: Literal(tarefas, Abertura(n, u"tr"_s, false) + u'>', u"tr"_s); break;
            case TItemTabela::FimLinha: Fecha(tarefas, u"tr"_s); break;
            case TItemTabela::Avulso: break;
            case TItemTabela::Celula: {
                const auto [linha, coluna] = posicoes[celula++];
                QString abertura = Abertura(n, n.nome, true);
                const int rowspan = std::min(n.rowspan, linhas - linha);
                if (n.colspan > 1)
                    abertura += u" colspan=\"%1\""_s.arg(std::min(n.colspan, colunas - coluna));
                if (rowspan > 1)
                    abertura += u" rowspan=\"%1\""_s.arg(rowspan);
                Literal(tarefas, abertura + u'>', n.nome);
                for (const int filho : n.filhos)
                    tarefas.push_back({Tarefa::No, filho});
                for (std::size_t j = i + 1; j < itens.size() && itens[j].tipo != TItemTabela::Celula; ++j)
                    if (itens[j].tipo == TItemTabela::Avulso && !Branco(itens[j].no))
                        tarefas.push_back({Tarefa::No, itens[j].no});
                Fecha(tarefas, n.nome);
                break;
            }
            }
        }
        Fecha(tarefas, u"table"_s);
        tarefas.push_back({Tarefa::SaiTabela, 0});
        Empilha(tarefas);
    }

    // Merges the spans in order as the layout does: one whose first cell another merge took,
    // or whose edge would cut a merged cell, stays one cell; spans past the table stop at it.
    template<typename V>
    static TTabelaJulgadaRelatorio Mescla(int nivel, int linhas, int colunas, const std::vector<V> &vaos)
    {
        TTabelaJulgadaRelatorio tabela;
        tabela.nivel = nivel;
        tabela.linhas = linhas;
        tabela.colunas = colunas;
        std::vector<int> dono(std::size_t(linhas) * std::size_t(colunas));
        for (std::size_t i = 0; i < dono.size(); ++i)
            dono[i] = int(i);
        const auto em = [&](int l, int c) {
            return l < 0 || c < 0 || l >= linhas || c >= colunas ? -1 : dono[std::size_t(l) * std::size_t(colunas) + std::size_t(c)];
        };
        for (const V &v : vaos) {
            const int origem = v.linha * colunas + v.coluna;
            if (em(v.linha, v.coluna) != origem)
                continue;
            const int nl = std::min(v.linhas, linhas - v.linha);
            const int nc = std::min(v.colunas, colunas - v.coluna);
            bool corta = false;
            for (int l = v.linha; l < v.linha + nl && !corta; ++l)
                corta = (em(l, v.coluna) == em(l, v.coluna - 1) && em(l, v.coluna) >= 0)
                    || (em(l, v.coluna + nc) == em(l, v.coluna + nc - 1) && em(l, v.coluna + nc) >= 0);
            for (int c = v.coluna; c < v.coluna + nc && !corta; ++c)
                corta = (em(v.linha, c) == em(v.linha - 1, c) && em(v.linha, c) >= 0)
                    || (em(v.linha + nl, c) == em(v.linha + nl - 1, c) && em(v.linha + nl, c) >= 0);
            if (corta)
                continue;
            for (int l = v.linha; l < v.linha + nl; ++l)
                for (int c = v.coluna; c < v.coluna + nc; ++c)
                    dono[std::size_t(l) * std::size_t(colunas) + std::size_t(c)] = origem;
        }
        for (int l = 0; l < linhas; ++l)
            for (int c = 0; c < colunas; ++c) {
                const int d = dono[std::size_t(l) * std::size_t(colunas) + std::size_t(c)];
                if (d != l * colunas + c)
                    continue;
                int nl = 1, nc = 1;
                while (l + nl < linhas && em(l + nl, c) == d)
                    ++nl;
                while (c + nc < colunas && em(l, c + nc) == d)
                    ++nc;
                tabela.celulas.push_back({l, c, nl, nc});
            }
        return tabela;
    }

    std::vector<TNoHtml> m_nos;
    std::vector<TTarefa> m_tarefas;
    std::vector<TLiteral> m_literais;
    TSeletoresEstilo m_seletores;
    int m_nivelElementos = 0;
    int m_aninhamento = 0;
    qint64 m_estilos = 0;
    std::vector<TTabelaJulgadaRelatorio> m_julgadas;
    std::vector<TTabelaJulgadaRelatorio> m_tabelas;
    QString m_html;
    int m_nivel = 0;
    int m_profundidade = 0;
    qint64 m_celulas = 0;
};

} // namespace

TTextoRicoRelatorio JulgaTextoRicoRelatorio(const QString &html)
{
    return TJuiz(TLeitorHtml(html).Le()).Julga();
}
