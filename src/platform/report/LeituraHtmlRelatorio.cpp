// The reading of a report's rich text. It follows the layout's own HTML reader wherever the tree
// it builds depends on it: a "<" that starts no tag is text, character references are decoded as
// that reader decodes them (a sign, hex, no ";" at the end, the old Windows code page for 128 to
// 159), also in tag and attribute names and in double-quoted values, and elements are placed as
// that reader places them (a cell without a row or a row without a table makes one, a cell closes
// the cells and blocks open in its row, a paragraph closes inline elements up to a paragraph, an
// item opened right in an item closes it).
#include "report/LeituraHtmlRelatorio.h"
#include "report/TextoRicoRelatorio.h"
#include "util/TextoArquivo.h"

#include <QHash>
#include <QMutex>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {


// The widest span the layout's reader takes.
constexpr int SpanMaximoLeitura = 20480;

TPapelHtml PapelDoNome(const QString &nome, bool &bloco)
{
    static const QHash<QString, TPapelHtml> papeis{
        {u"table"_s, TPapelHtml::Tabela},  {u"thead"_s, TPapelHtml::Grupo},    {u"tbody"_s, TPapelHtml::Grupo},
        {u"tfoot"_s, TPapelHtml::Grupo},   {u"tr"_s, TPapelHtml::Linha},       {u"td"_s, TPapelHtml::Celula},
        {u"th"_s, TPapelHtml::Celula},     {u"caption"_s, TPapelHtml::Legenda}, {u"p"_s, TPapelHtml::Paragrafo},
        {u"li"_s, TPapelHtml::Item},       {u"dd"_s, TPapelHtml::Definicao},   {u"dt"_s, TPapelHtml::Termo},
        {u"dl"_s, TPapelHtml::ListaDefinicoes}, {u"body"_s, TPapelHtml::Corpo}, {u"head"_s, TPapelHtml::Cabeca},
        {u"script"_s, TPapelHtml::Oculto}, {u"title"_s, TPapelHtml::Oculto},   {u"link"_s, TPapelHtml::Oculto},
        {u"style"_s, TPapelHtml::Estilo},  {u"br"_s, TPapelHtml::Vazio},       {u"hr"_s, TPapelHtml::Vazio},
        {u"img"_s, TPapelHtml::Vazio},     {u"meta"_s, TPapelHtml::Vazio},
    };
    static const QStringList blocos{u"blockquote"_s, u"body"_s, u"caption"_s, u"center"_s, u"dd"_s, u"div"_s,
                                    u"dl"_s,         u"dt"_s,   u"h1"_s,      u"h2"_s,     u"h3"_s, u"h4"_s,
                                    u"h5"_s,         u"h6"_s,   u"hr"_s,      u"li"_s,     u"ol"_s, u"p"_s,
                                    u"pre"_s,        u"qt"_s,   u"td"_s,      u"th"_s,     u"ul"_s};
    bloco = blocos.contains(nome);
    return papeis.value(nome, TPapelHtml::Outro);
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
        raiz.tipo = TTipoNoHtml::Raiz;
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
            no.tipo = TTipoNoHtml::Texto;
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
            no.tipo = TTipoNoHtml::Comentario;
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
        if (no.papel == TPapelHtml::Celula) {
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
        const TPapelHtml papel = no.papel;
        const int pai = ResolvePai(no);
        const bool bloco = no.bloco;
        const int indice = Adiciona(std::move(no), pai);
        if (papel != TPapelHtml::Vazio && !fechada)
            Empilha(indice, bloco);
    }

    // Where the reader puts a new element; opens the table and row a lone cell or row makes.
    int ResolvePai(const TNoHtml &no)
    {
        if (no.papel == TPapelHtml::Celula && m_linhasAbertas == 0) {
            Empilha(Implicito(u"table"_s, TPapelHtml::Tabela), false);
            Empilha(Implicito(u"tr"_s, TPapelHtml::Linha), false);
        } else if (no.papel == TPapelHtml::Linha && m_tabelasAbertas == 0) {
            Empilha(Implicito(u"table"_s, TPapelHtml::Tabela), false);
        }
        qsizetype p = m_pilha.size() - 1;
        if (no.papel == TPapelHtml::Paragrafo) {
            const qsizetype bloco = m_pilha[std::size_t(p)].bloco;
            if (bloco > 0 && Papel(bloco) == TPapelHtml::Paragrafo)
                p = bloco;
        }
        if ((no.papel == TPapelHtml::Paragrafo || no.papel == TPapelHtml::Item) && Papel(p) == no.papel)
            --p;
        while (p > 0 && !Permitido(no.papel, Papel(p)))
            --p;
        while (qsizetype(m_pilha.size()) - 1 > p)
            Desempilha();
        return m_pilha.back().no;
    }

    TPapelHtml Papel(qsizetype posicao) const { return m_nos[std::size_t(m_pilha[std::size_t(posicao)].no)].papel; }

    static bool Permitido(TPapelHtml filho, TPapelHtml pai)
    {
        switch (filho) {
        // A definition opened in a term goes beside it, into the list.
        case TPapelHtml::Definicao:
        case TPapelHtml::Termo: return pai == TPapelHtml::ListaDefinicoes;
        case TPapelHtml::Linha: return pai == TPapelHtml::Tabela || pai == TPapelHtml::Grupo;
        case TPapelHtml::Celula: return pai == TPapelHtml::Linha;
        case TPapelHtml::Grupo:
        case TPapelHtml::Legenda: return pai == TPapelHtml::Tabela;
        case TPapelHtml::Corpo: return pai != TPapelHtml::Cabeca;
        default: return true;
        }
    }

    int Implicito(const QString &nome, TPapelHtml papel)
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
        m_tabelasAbertas += n.papel == TPapelHtml::Tabela ? 1 : 0;
        m_linhasAbertas += n.papel == TPapelHtml::Linha ? 1 : 0;
    }

    void Desempilha()
    {
        const TNoHtml &n = m_nos[std::size_t(m_pilha.back().no)];
        --m_abertosPorNome[n.nome];
        m_tabelasAbertas -= n.papel == TPapelHtml::Tabela ? 1 : 0;
        m_linhasAbertas -= n.papel == TPapelHtml::Linha ? 1 : 0;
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
} // namespace

bool BlocoHtmlRelatorio(const QString &nome)
{
    bool bloco = false;
    PapelDoNome(nome, bloco);
    return bloco;
}

std::vector<TNoHtml> LeHtmlRelatorio(QStringView html)
{
    return TLeitorHtml(html).Le();
}
