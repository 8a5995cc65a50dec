// The rich text of a report judged and written back. The writing gives every element an end tag,
// every table only rows and every row only cells, moving what stood between cells into the cell
// before it (where the layout put it) and what stood before the first cell in front of the table,
// and writes items as the layout's reader places them, so that the layout builds from the written
// text exactly the tables that were judged. Style sheets are written back from the rules read and
// priced, so the layout reads those and nothing else.
#include "report/EstilosTextoRicoRelatorio.h"
#include "report/LeituraHtmlRelatorio.h"
#include "report/TextoRicoRelatorio.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

using namespace Qt::Literals::StringLiterals;

namespace {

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

class TJuiz
{
public:
    explicit TJuiz(std::vector<TNoHtml> nos) : m_nos(std::move(nos))
    {
        // Every sheet counts for every element, wherever it stands; the layout is given each
        // written back from what was read and priced.
        for (std::size_t i = 0; i < m_nos.size(); ++i) {
            if (m_nos[i].tipo != TTipoNoHtml::Elemento || m_nos[i].papel != TPapelHtml::Estilo)
                continue;
            if (const std::optional<QString> css = TextoEstilo(int(i))) {
                const TFolhaEstiloRelatorio &folha =
                    m_folhas.emplace(int(i), TFolhaEstiloRelatorio::Le(*css)).first->second;
                m_seletores.Acrescenta(folha);
            }
        }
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
                if (literal.fecha && !Sai())
                    break;
                if (!Excedido())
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

    // An element opened where the writing stands: its nesting and what the sheets' rules cost
    // on it and its ancestors (one level more for the document around it).
    void Entra(const QString &nome)
    {
        FechaComoOLeitor(nome);
        m_vivos.push_back(m_abertos.size());
        m_abertos.push_back({nome, BlocoHtmlRelatorio(nome), false});
        ++m_nivelElementos;
        m_aninhamento = std::max(m_aninhamento, m_nivelElementos);
        if (m_estilos > LimiteCustoEstilosRelatorio || m_seletores.Vazio())
            return;
        const std::size_t nivel = std::size_t(m_nivelElementos);
        if (m_dosNomes.size() <= nivel)
            m_dosNomes.resize(nivel + 1);
        m_dosNomes[nivel] = std::min(m_dosNomes[nivel - 1] + m_seletores.CustoDoNome(nome, m_nivelElementos + 1),
                                     LimiteCustoEstilosRelatorio + 1);
        // The siblings before it, which a sibling combinator steps back over, here and at each
        // ancestor.
        if (m_irmaos.size() <= nivel)
            m_irmaos.resize(nivel + 1);
        TIrmaos &irmaos = m_irmaos[nivel];
        const qint64 antes = m_irmaos[nivel - 1].filhos++;
        irmaos.filhos = 0;
        irmaos.passos = std::min(m_irmaos[nivel - 1].passos + antes, LimiteCustoEstilosRelatorio + 1);
        irmaos.quadrados = std::min(m_irmaos[nivel - 1].quadrados + antes * antes, LimiteCustoEstilosRelatorio + 1);
        m_estilos = std::min(m_estilos + m_seletores.Custo(m_nivelElementos + 1, m_dosNomes[nivel])
                                 + m_seletores.CustoDosIrmaos(irmaos.passos, irmaos.quadrados),
                             LimiteCustoEstilosRelatorio + 1);
    }

    // The reader never opens an item right in an item, nor a paragraph in a paragraph with only
    // inline elements between them: it closes the open one (and those inline elements) first,
    // and so does the writing, before the element of that name opens.
    void FechaComoOLeitor(const QString &nome)
    {
        const bool item = nome == u"li"_s;
        // Past the bound nothing is written and the nesting is already too deep to follow.
        if ((!item && nome != u"p"_s) || Excedido())
            return;
        auto ate = m_vivos.rend();
        for (auto v = m_vivos.rbegin(); v != m_vivos.rend(); ++v) {
            const TAberto &a = m_abertos[*v];
            if (a.nome == nome)
                ate = v;
            if (item || a.bloco || a.nome == nome)
                break;
        }
        if (ate == m_vivos.rend())
            return;
        for (auto v = m_vivos.rbegin(); v != std::next(ate); ++v) {
            m_abertos[*v].fechado = true;
            --m_nivelElementos;
            m_html += u"</"_s + m_abertos[*v].nome + u'>';
        }
        m_vivos.erase(ate.base() - 1, m_vivos.end());
    }

    // The element last opened ends; false when the writing closed it already (it writes no end).
    bool Sai()
    {
        const bool aberto = !m_abertos.back().fechado;
        m_abertos.pop_back();
        if (aberto) {
            m_vivos.pop_back();
            --m_nivelElementos;
        }
        return aberto;
    }

    // The text of a style element as the reader takes it as a sheet: its texts, comments left
    // out; an element inside it leaves it no sheet.
    std::optional<QString> TextoEstilo(int indice) const
    {
        QString css;
        for (const int filho : m_nos[std::size_t(indice)].filhos) {
            const TNoHtml &f = m_nos[std::size_t(filho)];
            if (f.tipo == TTipoNoHtml::Elemento)
                return std::nullopt;
            if (f.tipo == TTipoNoHtml::Texto)
                css += f.texto;
        }
        return css;
    }

    // The sheets within a node (a style element, the head), in order: each style element whose
    // only content is text, written back from the sheet read where the node stands.
    void EscreveEstilos(int indice)
    {
        std::vector<int> pendentes{indice};
        while (!pendentes.empty()) {
            const TNoHtml &no = m_nos[std::size_t(pendentes.back())];
            const int atual = pendentes.back();
            pendentes.pop_back();
            if (no.tipo != TTipoNoHtml::Elemento)
                continue;
            const auto folha = no.papel == TPapelHtml::Estilo ? m_folhas.find(atual) : m_folhas.end();
            if (folha != m_folhas.end()) {
                Entra(u"style"_s);
                Sai();
                if (!Excedido())
                    m_html += u"<style>"_s + EscapaTexto(folha->second.Escrita()) + u"</style>"_s;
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
        case TTipoNoHtml::Raiz: Desembrulha(indice, false); return;
        case TTipoNoHtml::Texto:
            if (escreve)
                m_html += EscapaTexto(no.texto);
            return;
        case TTipoNoHtml::Comentario:
            if (escreve)
                m_html += u"<!---->"_s;
            return;
        case TTipoNoHtml::Elemento: break;
        }
        switch (no.papel) {
        case TPapelHtml::Tabela: EscreveTabela(indice); return;
        case TPapelHtml::Cabeca:
        case TPapelHtml::Estilo: EscreveEstilos(indice); return;
        case TPapelHtml::Oculto: return;
        // A caption is printed with what stands between cells; rows and cells reach here only
        // outside a table the layout makes.
        case TPapelHtml::Legenda:
        case TPapelHtml::Grupo:
        case TPapelHtml::Linha:
        case TPapelHtml::Celula: Desembrulha(indice, false); return;
        default: break;
        }
        const QString nome = NomeEscrito(no.nome);
        Entra(nome);
        if (!Excedido())
            m_html += Abertura(no, nome, false) + u'>';
        if (no.papel == TPapelHtml::Vazio) {
            Sai();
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
            if (semTextos && f.tipo == TTipoNoHtml::Texto)
                continue;
            const bool estrutura = f.papel == TPapelHtml::Grupo || f.papel == TPapelHtml::Linha;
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
            if (f.tipo == TTipoNoHtml::Elemento && f.papel == TPapelHtml::Grupo) {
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
        if (no.tipo != TTipoNoHtml::Elemento || no.papel != TPapelHtml::Linha) {
            itens.push_back({TItemTabela::Avulso, indice});
            return;
        }
        itens.push_back({TItemTabela::Linha, indice});
        for (const int filho : no.filhos) {
            const TNoHtml &f = m_nos[std::size_t(filho)];
            const bool celula = f.tipo == TTipoNoHtml::Elemento && f.papel == TPapelHtml::Celula;
            itens.push_back({celula ? TItemTabela::Celula : TItemTabela::Avulso, filho});
        }
        itens.push_back({TItemTabela::FimLinha, indice});
    }

    bool Branco(int indice) const
    {
        const TNoHtml &no = m_nos[std::size_t(indice)];
        return no.tipo == TTipoNoHtml::Texto && no.texto.trimmed().isEmpty();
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
            if (itens[i].tipo == TItemTabela::Avulso && m_nos[std::size_t(itens[i].no)].tipo != TTipoNoHtml::Texto)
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
    // The sheet of each style element that has one, by its node.
    std::unordered_map<int, TFolhaEstiloRelatorio> m_folhas;
    TRegrasEstiloRelatorio m_seletores;
    // The elements open where the writing stands, innermost last; one the writing closed ahead
    // of its end stays until its end, which writes nothing.
    struct TAberto
    {
        QString nome;
        bool bloco = false;
        bool fechado = false;
    };
    std::vector<TAberto> m_abertos;
    // Where in `m_abertos` the elements the writing has not closed ahead stand.
    std::vector<std::size_t> m_vivos;
    // By level: the cost of the rules kept under the names of the element open there and its
    // ancestors.
    std::vector<qint64> m_dosNomes{0};
    struct TIrmaos
    {
        qint64 filhos = 0;    // elements opened in it so far
        qint64 passos = 0;    // siblings before it and before each ancestor
        qint64 quadrados = 0; // the same, each count squared
    };
    std::vector<TIrmaos> m_irmaos{TIrmaos{}};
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
    TTextoRicoRelatorio julgado = TJuiz(LeHtmlRelatorio(html)).Julga();
    if (!julgado.custo.Dentro())
        return julgado;
    // The layout reads the written text: judged again, it must build the same tables as deep.
    const TTextoRicoRelatorio denovo = TJuiz(LeHtmlRelatorio(julgado.html)).Julga();
    if (denovo.custo.Dentro() && denovo.custo.profundidade == julgado.custo.profundidade
        && denovo.custo.aninhamento == julgado.custo.aninhamento && denovo.tabelas == julgado.tabelas)
        return julgado;
    julgado.custo.excesso = TCustoTextoRicoRelatorio::TExcesso::Releitura;
    julgado.html.clear();
    julgado.tabelas.clear();
    return julgado;
}
