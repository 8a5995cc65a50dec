/*
 * Turns report definitions into pages of placed items. For each report a Montador takes the bands
 * in print order; Imprime copies a band, runs its handler, scales it, has Prepara resolve and
 * measure its controls, and hands the result to Coloca at the current height of the page. A
 * ContextoMotor tells the texts which data row and page they are read for. Imprime and Divide may
 * open a page in the middle of their work, and NovaPagina prints headers through Imprime again, so
 * the position, limit and page number can change across those calls. The page total is filled in
 * last.
 */
#include "report/MotorRelatorio.h"

#include "Exception.h"
#include "report/ExpressaoRelatorio.h"
#include "report/FontesRelatorio.h"
#include "report/FormatoRelatorio.h"
#include "report/TextoRicoRelatorio.h"
#include "util/FusoHorario.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Stands for the page count until the report's last page is known.
const QString MarcaTotalPaginas = u"\u0001TOTALPAGES\u0001"_s;

// The pointer does not own the source: whoever fills it in must keep the source alive while the
// context is in use.
struct FonteAtual
{
    IFonteDados *fonte = nullptr;
    int linha = 0;   // 0-based
};

// What an expression can see while one band is printed. It keeps a reference to the report, so it
// must not outlive it. The rows start at 0, so a band outside the detail reads the first row of
// the main data.
class ContextoMotor : public IContextoExpressao
{
public:
    ContextoMotor(const TRelatorio &relatorio, int pagina) : m_relatorio(relatorio), m_pagina(pagina) {}

    FonteAtual mestre;
    FonteAtual sub;
    QString nomeSub;
    bool emDetalhe = false;

    // The current sub-detail's name wins over the main data's, and an empty name means the main
    // data. Other sources are read at their first row. The source found may be null, which the
    // callers check.
    FonteAtual Resolve(const QString &nome) const
    {
        if (!nomeSub.isEmpty() && nome.compare(nomeSub, Qt::CaseInsensitive) == 0)
            return sub;
        if (nome.isEmpty() || nome.compare(m_relatorio.nomeDados, Qt::CaseInsensitive) == 0)
            return {m_relatorio.dados.get(), mestre.linha};
        return {m_relatorio.Fonte(nome), 0};
    }
    // For a control bound straight to a field, Prepara catches this exception and prints an empty
    // text.
    QVariant Campo(const QString &fonte, const QString &campo) const override
    {
        const FonteAtual f = Resolve(fonte);
        if (!f.fonte || !f.fonte->TemCampo(campo))
            throw Exception(u"Campo desconhecido: %1.%2"_s.arg(fonte, campo));
        return f.fonte->Valor(f.linha, campo);
    }
    QString TextoCampo(const QString &fonte, const QString &campo) const override
    {
        const FonteAtual f = Resolve(fonte);
        if (!f.fonte || !f.fonte->TemCampo(campo))
            throw Exception(u"Campo desconhecido: %1.%2"_s.arg(fonte, campo));
        return f.fonte->Texto(f.linha, campo);
    }
    QVariant Sistema(const QString &nome) const override
    {
        // The program's wall clock, as every time it stores or shows.
        if (nome == u"DATE"_s)
            return AgoraDoPrograma().Date().toString(u"dd/MM/yyyy"_s);
        if (nome == u"TIME"_s)
            return AgoraDoPrograma().Time().toString(u"hh:mm:ss"_s);
        if (nome == u"PAGE#"_s || nome == u"PAGE"_s)
            return m_pagina;
        // The total is not known while the bands are being laid out, so a mark goes into the text
        // and Monta replaces it once the last page is closed.
        if (nome == u"TOTALPAGES#"_s || nome == u"TOTALPAGES"_s)
            return MarcaTotalPaginas;
        // Counts from 1 and follows the innermost row: the third sub-detail row (linha 2) gives 3,
        // whatever the detail row. Outside the detail it is 0.
        if (nome == u"LINE#"_s || nome == u"LINE"_s)
            return emDetalhe ? (nomeSub.isEmpty() ? mestre.linha : sub.linha) + 1 : 0;
        throw Exception(u"Nome desconhecido: %1"_s.arg(nome));
    }
    bool Caixa(const QString &nome) const override { return m_relatorio.CaixaMarcada(nome); }
    void DefinePagina(int pagina) { m_pagina = pagina; }
    // Over the rows of the detail band (empty: it), or of a sub-detail band: in a detail or
    // sub-detail band those under the current detail row, elsewhere those of every row.
    double Soma(const TNoExpressao &expressao, const QString &banda) const override
    {
        const TBanda *detalhe = m_relatorio.Banda(TTipoBanda::Detalhe);
        const TBanda *sub = nullptr;
        // When the name is empty or the detail band's own, sub stays null and the sum runs over
        // the detail rows.
        if (!banda.isEmpty() && !(detalhe && detalhe->nome.compare(banda, Qt::CaseInsensitive) == 0)) {
            for (const TBanda &b : m_relatorio.Bandas())
                if (b.tipo == TTipoBanda::SubDetalhe && b.fonteSubDetalhe
                    && b.nome.compare(banda, Qt::CaseInsensitive) == 0)
                    sub = &b;
            if (!sub)
                throw Exception(u"Banda desconhecida: %1"_s.arg(banda));
        }
        const IFonteDados *dados = m_relatorio.dados.get();
        const int linhas = dados ? dados->Linhas() : 0;
        int de = 0, ate = linhas;
        // Only a sum over a sub-detail is narrowed: printed on detail row 3 it reads the range 3
        // to 4, that row's children alone. A sum over the detail band reads every row, wherever it
        // is printed.
        if (sub && emDetalhe) {
            de = mestre.linha;
            ate = mestre.linha + 1;
        }
        double total = 0;
        // A context of its own, so moving through the rows does not disturb the one the band is
        // printed with.
        ContextoMotor linha(m_relatorio, m_pagina);
        linha.emDetalhe = true;
        for (int i = de; i < ate; ++i) {
            linha.mestre = {m_relatorio.dados.get(), i};
            if (!sub) {
                total += Parcela(expressao, linha);
                continue;
            }
            // Held for the whole inner loop, because linha.sub keeps only a bare pointer to it. A
            // row without a source adds nothing.
            const std::shared_ptr<IFonteDados> filhos = sub->fonteSubDetalhe(i);
            linha.nomeSub = sub->nome;
            for (int j = 0; filhos && j < filhos->Linhas(); ++j) {
                linha.sub = {filhos.get(), j};
                total += Parcela(expressao, linha);
            }
        }
        return total;
    }

private:
    // A null value counts as 0, while a value that does not convert to a number stops the report
    // instead of being left out of the total.
    static double Parcela(const TNoExpressao &expressao, const ContextoMotor &linha)
    {
        const QVariant v = AvaliaNo(expressao, linha);
        bool ok = true;
        const double d = v.isNull() ? 0 : v.toDouble(&ok);
        if (!ok)
            throw Exception(u"Soma de um valor que não é número"_s);
        return d;
    }

    const TRelatorio &m_relatorio;
    int m_pagina;
};

int FlagsAlinhamento(const TControle &c)
{
    int flags = c.centroVertical ? Qt::AlignVCenter : Qt::AlignTop;
    switch (c.alinhamento) {
    case TAlinhamento::Esquerda:
        flags |= Qt::AlignLeft;
        break;
    case TAlinhamento::Centro:
        flags |= Qt::AlignHCenter;
        break;
    case TAlinhamento::Direita:
        flags |= Qt::AlignRight;
        break;
    case TAlinhamento::Justificado:
        flags |= Qt::AlignJustify;
        break;
    }
    if (c.quebraLinha)
        flags |= Qt::TextWordWrap;
    return flags;
}

// The memo's lines as wrapped at its width.
QStringList LinhasMemo(const TControle &c, const QString &texto)
{
    // Each line break in the text starts a paragraph, and each paragraph is wrapped by itself, a
    // word wider than the control being broken inside. The result has one entry per printed line,
    // which is what lets Divide share a memo between pages.
    QStringList linhas;
    const QFont fonte = FonteQtRelatorio(c.fonte);
    for (const QString &paragrafo : texto.split(u'\n')) {
        QString p = paragrafo;
        p.remove(u'\r');
        QTextLayout layout(p, fonte, DispositivoMedidaRelatorio());
        QTextOption opcao;
        opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opcao);
        layout.beginLayout();
        bool alguma = false;
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            l.setLineWidth(std::max(1.0, c.ret.width()));
            // The trim drops the space left where a line wraps, and with it any indent at the
            // line's start.
            linhas << p.mid(l.textStart(), l.textLength()).trimmed();
            alguma = true;
        }
        layout.endLayout();
        // A paragraph that gave no line still takes a blank one, so the spacing between paragraphs
        // is kept.
        if (!alguma)
            linhas << QString();
    }
    return linhas;
}

// Prepara measures memos with this height and Divide splits them with it; the two must agree, or
// the pieces would not match the room counted for them.
double AlturaLinhaRelatorio(const TControle &c)
{
    return QFontMetricsF(FonteQtRelatorio(c.fonte), DispositivoMedidaRelatorio()).lineSpacing();
}

// Picture data held by the control goes before its file. A file that cannot be read, or data that
// does not decode as an image, gives an empty result and so draws nothing.
QByteArray ImagemDoControle(const TControle &c)
{
    QByteArray dados = c.imagem;
    if (dados.isEmpty() && !c.arquivoImagem.isEmpty()) {
        QFile arquivo(c.arquivoImagem);
        if (arquivo.open(QIODevice::ReadOnly))
            dados = arquivo.readAll();
    }
    if (dados.isEmpty() || QImage::fromData(dados).isNull())
        return {};
    return dados;
}

// Changes the band in place, so it must get a copy: scaling the report's own band would shrink or
// enlarge it again at each print. At a scale of 0.8 a control at left 100 and 20 high moves to 80
// and becomes 16 high.
void EscalaBanda(TBanda &banda, double escala)
{
    banda.altura *= escala;
    for (TControle &c : banda.controles) {
        c.ret = QRectF(c.ret.left() * escala, c.ret.top() * escala, c.ret.width() * escala, c.ret.height() * escala);
        c.fonte.tamanho *= escala;
        c.espessuraLinha *= escala;
        c.bordas.espessura *= escala;
    }
}

// One control of a band ready to be placed: its text resolved and its height grown.
struct ControlePronto
{
    // A copy, so that highlighting, widening and moving the control leave the band as it was.
    TControle controle;
    QString texto;
    // An HTML memo has a single entry, and Divide takes only memos with more than one, so it is
    // not split.
    QStringList linhas;   // memos
    double altura = 0;
    bool html = false;
    // The full measured height, kept beside altura so that Corta can tell whether the height left
    // hides part of the text.
    double alturaTexto = 0;   // growing texts
    bool cortado = false;
};

// Lays out one report and appends its pages to the shared list, whose last page is the one being
// filled. It serves a single call of Monta, since the page number and position are not reset.
class Montador
{
public:
    Montador(TRelatorio &relatorio, int indice, TListaExibicao &lista)
        : m_relatorio(relatorio), m_indice(indice), m_lista(lista)
    {
        m_area = relatorio.AreaUtil();
    }

    void Monta()
    {
        // The list may already hold pages of earlier reports in the job. If it has 4 and this
        // report adds 3, the total written on these is 3.
        const std::size_t primeira = m_lista.paginas.size();
        TBanda *detalhe = m_relatorio.Banda(TTipoBanda::Detalhe);
        // Comes before m_emDetalhe is set, so the first page's column header is printed once, just
        // below; NovaPagina repeats it on the pages the detail opens later.
        NovaPagina();
        if (detalhe) {
            m_emDetalhe = true;
            if (TBanda *cab = m_relatorio.Banda(TTipoBanda::CabecalhoColuna))
                Imprime(*cab, Contexto());
            // Without a data source the detail band still prints once.
            const int linhas = m_relatorio.dados ? m_relatorio.dados->Linhas() : 1;
            for (int i = 0; i < linhas; ++i) {
                ContextoMotor ctx = Contexto();
                ctx.mestre = {m_relatorio.dados.get(), i};
                ctx.emDetalhe = true;
                Imprime(*detalhe, ctx);
                ImprimeSubDetalhes(i);
            }
            // Cleared before the column footer and the summary, so that a page opened by either
            // does not repeat the column headings.
            m_emDetalhe = false;
            if (TBanda *rodape = m_relatorio.Banda(TTipoBanda::RodapeColuna))
                Imprime(*rodape, Contexto());
        }
        if (TBanda *sumario = m_relatorio.Banda(TTipoBanda::Sumario))
            Imprime(*sumario, Contexto());
        // Earlier pages were closed by NovaPagina; the last one has to be closed here to get its
        // footer.
        FechaPagina();
        const int total = int(m_lista.paginas.size() - primeira);
        for (std::size_t p = primeira; p < m_lista.paginas.size(); ++p) {
            m_lista.paginas[p].total = total;
            for (TItemExibicao &item : m_lista.paginas[p].itens)
                item.texto.replace(MarcaTotalPaginas, QString::number(total));
        }
    }

private:
    // Made anew for each band, because the page number may have moved on since the last one.
    ContextoMotor Contexto() const { return ContextoMotor(m_relatorio, m_numero); }

    void ImprimeSubDetalhes(int linhaMestre)
    {
        // Each sub-detail band runs through all its rows for this detail row before the next band
        // starts.
        for (TBanda &sub : m_relatorio.Bandas()) {
            if (sub.tipo != TTipoBanda::SubDetalhe || !sub.fonteSubDetalhe)
                continue;
            // The context takes a bare pointer, so this owner has to live until the last row is
            // printed.
            const std::shared_ptr<IFonteDados> fonte = sub.fonteSubDetalhe(linhaMestre);
            for (int j = 0; fonte && j < fonte->Linhas(); ++j) {
                ContextoMotor ctx = Contexto();
                ctx.mestre = {m_relatorio.dados.get(), linhaMestre};
                ctx.sub = {fonte.get(), j};
                ctx.nomeSub = sub.nome;
                ctx.emDetalhe = true;
                Imprime(sub, ctx);
            }
        }
    }

    // Asked when a page opens, to reserve the footer's height, and when it closes, to print it.
    // Both answers must agree for the same page, or the footer would overprint the body or leave
    // an empty strip.
    bool RodapeNestaPagina() const
    {
        const TBanda *rodape = m_relatorio.Banda(TTipoBanda::RodapePagina);
        return rodape && rodape->visivel && (!rodape->somentePrimeiraPagina || m_numero == 1);
    }

    // The page before is closed first, while m_numero is still its number. Then the position and
    // limit are set, since the title and headers printed next already depend on them.
    void NovaPagina()
    {
        if (m_numero > 0)
            FechaPagina();
        ++m_numero;
        TPaginaExibicao pagina;
        pagina.tamanho = m_relatorio.TamanhoPagina();
        pagina.paisagem = m_relatorio.paisagem;
        pagina.relatorio = m_indice;
        pagina.numero = m_numero;
        m_lista.paginas.push_back(std::move(pagina));
        m_y = m_area.top();
        // Set before the title too, so a growing title that is too tall counts as standing in an
        // empty body and is cut, where it would otherwise ask for page after page.
        m_inicioCorpo = m_y;
        m_limite = m_area.bottom();
        // Scaled here because the definition holds the unscaled height: with the area ending at
        // 1000, a footer 40 high at scale 0.5 leaves the bands 980.
        if (RodapeNestaPagina())
            m_limite -= m_relatorio.Banda(TTipoBanda::RodapePagina)->altura * m_relatorio.escala;
        if (m_numero == 1)
            if (TBanda *titulo = m_relatorio.Banda(TTipoBanda::Titulo))
                Imprime(*titulo, Contexto());
        // A growing header too tall for the page is cut where it stands.
        m_inicioCorpo = m_y;
        if (TBanda *cab = m_relatorio.Banda(TTipoBanda::CabecalhoPagina))
            if (!cab->somentePrimeiraPagina || m_numero == 1)
                Imprime(*cab, Contexto());
        if (m_emDetalhe && m_numero > 1)
            if (TBanda *cab = m_relatorio.Banda(TTipoBanda::CabecalhoColuna))
                Imprime(*cab, Contexto());
        // Taken again once the headers are down: Imprime compares m_y with it to know whether the
        // page has any body yet.
        m_inicioCorpo = m_y;
    }

    void FechaPagina()
    {
        if (!RodapeNestaPagina())
            return;
        TBanda *rodape = m_relatorio.Banda(TTipoBanda::RodapePagina);
        // The footer stands at the bottom of the area, however far down the body came.
        m_y = m_area.bottom() - rodape->altura * m_relatorio.escala;
        m_limite = m_area.bottom();
        // The last argument skips the page-break check, which could otherwise open a page while
        // this one is being closed.
        Imprime(*rodape, Contexto(), true);
    }

    // Resolves each visible control's text for the context and measures it, giving the band's
    // height in altura. That height starts at the band's own and only grows. Nothing is placed
    // yet, so Imprime can call this again after a page break.
    std::vector<ControlePronto> Prepara(const TBanda &banda, const ContextoMotor &ctx, double &altura)
    {
        std::vector<ControlePronto> prontos;
        altura = banda.altura;
        for (const TControle &c : banda.controles) {
            if (!c.visivel)
                continue;
            ControlePronto p{c, {}, {}, c.ret.height(), false, 0, false};
            if (!c.campo.isEmpty()) {
                try {
                    // Without a format the source's own text is used; with one, the raw value is
                    // formatted.
                    p.texto = c.formato.isEmpty() ? ctx.TextoCampo(c.fonteDados, c.campo)
                                                  : FormatoRelatorio::FormataValor(
                                                      ctx.Campo(c.fonteDados, c.campo), c.formato);
                } catch (const Exception &) {
                    p.texto.clear();
                }
            } else if (c.tipo != TTipoControle::Caixa && c.tipo != TTipoControle::Linha
                       && c.tipo != TTipoControle::Imagem) {
                // Rich text only where the text has markup; the rest prints as plain text.
                p.html = c.permiteHtml && TemHtmlRelatorio(c.texto);
                p.texto = p.html ? ExpandeHtmlRelatorio(c.texto, ctx, c.formato)
                                 : ExpandeTextoRelatorio(c.texto, ctx, c.formato);
                // Past the cost bound the tables would hold the reading and the layout: plain text.
                if (p.html && !AvaliaTextoRicoRelatorio(p.texto).Dentro()) {
                    p.html = false;
                    // Expanded again from the control's text, because p.texto now holds the HTML
                    // form.
                    p.texto = ExpandeTextoRelatorio(c.texto, ctx, c.formato);
                }
            }
            if (!c.condicaoDestaque.isEmpty() && CondicaoRelatorio(c.condicaoDestaque, ctx))
                p.controle.preenchimento = c.corDestaque;
            if (c.tipo == TTipoControle::Memo) {
                // An HTML memo is one piece: it goes on the next page whole.
                p.linhas = p.html ? QStringList{p.texto} : LinhasMemo(c, p.texto);
                const double alturaTexto =
                    p.html ? AlturaHtmlRelatorio(c, p.texto) : p.linhas.size() * AlturaLinhaRelatorio(c);
                p.altura = std::max(c.ret.height(), alturaTexto);
                // A memo at top 10 that grows to 50 makes a band of 30 become 60.
                altura = std::max(altura, c.ret.top() + p.altura);
            }
            if (c.cresce && !p.texto.isEmpty()
                && (c.tipo == TTipoControle::Texto || c.tipo == TTipoControle::TextoSistema)) {
                // Measured by the same class that item.medido refers to, so the height reserved is
                // the height drawn.
                p.alturaTexto =
                    TTextoDispostoRelatorio(p.texto, p.html, c.fonte, c.alinhamento, c.quebraLinha, c.ret.width())
                        .Altura();
                p.altura = std::max(c.ret.height(), p.alturaTexto);
                altura = std::max(altura, c.ret.top() + p.altura);
            }
            // Widens to both sides equally so the text stays centred where it was: a control at
            // left 50 and 100 wide, needing 120, goes to left 40.
            if (c.cresceCentro) {
                const double largura = QFontMetricsF(FonteQtRelatorio(c.fonte), DispositivoMedidaRelatorio())
                                           .horizontalAdvance(p.texto) + 2;
                if (largura > c.ret.width())
                    p.controle.ret.adjust(-(largura - c.ret.width()) / 2, 0, (largura - c.ret.width()) / 2, 0);
            }
            prontos.push_back(std::move(p));
        }
        // Needs the band's final height, so it waits for the loop above. If the band grew from 20
        // to 35, a stretching frame 20 high becomes 35; a control that grew more by itself keeps
        // its height.
        const double cresceu = altura - banda.altura;
        if (cresceu > 0)
            for (ControlePronto &p : prontos)
                if (p.controle.esticaComBanda)
                    p.altura = std::max(p.altura, p.controle.ret.height() + cresceu);
        return prontos;
    }

    void Imprime(const TBanda &modelo, const ContextoMotor &ctxBase, bool rodapePagina = false)
    {
        // The handler and the scaling work on this copy, so what they change in the band lasts for
        // this print only.
        TBanda banda = modelo;
        ContextoMotor ctx = ctxBase;
        if (banda.antesImprimir) {
            TContextoBanda cb{m_numero, ctx.emDetalhe ? (ctx.nomeSub.isEmpty() ? ctx.mestre.linha : ctx.sub.linha) + 1 : 0};
            banda.antesImprimir(banda, m_relatorio, cb);
        }
        // After the handler, which therefore sees and sets unscaled measures.
        if (m_relatorio.escala != 1.0)
            EscalaBanda(banda, m_relatorio.escala);
        // Tested only now because the handler may show or hide the band.
        if (!banda.visivel)
            return;
        double altura = 0;
        std::vector<ControlePronto> prontos = Prepara(banda, ctx, altura);
        // The small margin absorbs rounding, so a band that fits exactly is not sent to the next
        // page.
        if (!rodapePagina && m_y + altura > m_limite + 0.01) {
            // On success Divide has already placed the whole band, pages included.
            if (Divide(banda, prontos))
                return;
            // Frames and lines alone (a totals band with nothing to total) open no page of their
            // own, which would hold headers only; a data row always prints.
            if (banda.tipo != TTipoBanda::Detalhe && banda.tipo != TTipoBanda::SubDetalhe && NadaParaLer(prontos))
                return;
            // A growing band that finds the body empty would find no more room on a new page.
            if (!(Cresce(prontos) && m_y <= m_inicioCorpo + 0.01)) {
                NovaPagina();
                // Texts that name the page are read again on the new one.
                ctx.DefinePagina(m_numero);
                prontos = Prepara(banda, ctx, altura);
                // A memo can be taller than a whole page, so the fresh page may need splitting as
                // well.
                if (m_y + altura > m_limite + 0.01 && Divide(banda, prontos))
                    return;
            }
            // Only a band with a growing control is cut; the others keep their height.
            if (m_y + altura > m_limite + 0.01 && Cresce(prontos))
                altura = Corta(prontos);
        }
        Coloca(banda, prontos, altura);
    }

    // Nothing a reader would miss: texts without text or fill, frames and lines.
    static bool NadaParaLer(const std::vector<ControlePronto> &prontos)
    {
        // A fill colour counts as something to see even without text, and pictures and codes count
        // whether or not they hold data. A band without visible controls has nothing to read
        // either.
        return std::all_of(prontos.begin(), prontos.end(), [](const ControlePronto &p) {
            switch (p.controle.tipo) {
            case TTipoControle::Caixa:
            case TTipoControle::Linha:
                return true;
            case TTipoControle::Texto:
            case TTipoControle::Memo:
            case TTipoControle::TextoSistema:
                return p.texto.isEmpty() && !p.controle.preenchimento.isValid();
            case TTipoControle::Imagem:
            case TTipoControle::Code128:
            case TTipoControle::QRCode:
                break;
            }
            return false;
        });
    }

    // Goes by the control's setting, not by whether its text did grow this time.
    static bool Cresce(const std::vector<ControlePronto> &prontos)
    {
        return std::any_of(prontos.begin(), prontos.end(), [](const ControlePronto &p) { return p.controle.cresce; });
    }

    // Cuts a growing band at the page's end and marks the texts it cuts; the band's new height.
    double Corta(std::vector<ControlePronto> &prontos)
    {
        // With the limit at 980 and the band at 900, 80 is left: a growing text at top 10 and 120
        // high is cut to 70 and marked.
        const double disponivel = std::max(0.0, m_limite - m_y);
        for (ControlePronto &p : prontos) {
            if (!p.controle.cresce && !p.controle.esticaComBanda)
                continue;
            // A control that starts below the cut ends with height 0.
            p.altura = std::clamp(disponivel - p.controle.ret.top(), 0.0, p.altura);
            // alturaTexto is set for growing texts alone, so stretched frames are shortened
            // without a mark.
            p.cortado = p.controle.cresce && p.alturaTexto > p.altura + 0.01;
        }
        // Taking all the room left brings m_y to the limit, so the next band with any height
        // starts a new page.
        return disponivel;
    }

    // Splits the band's tallest memo by lines across pages. False when nothing fits here.
    bool Divide(const TBanda &banda, std::vector<ControlePronto> &prontos)
    {
        // Only the tallest memo is split; the band's other controls are placed once, on the first
        // page.
        ControlePronto *memo = nullptr;
        for (ControlePronto &p : prontos)
            if (p.controle.tipo == TTipoControle::Memo && p.linhas.size() > 1
                && (!memo || p.altura > memo->altura))
                memo = &p;
        if (!memo)
            return false;
        const double alturaLinha = AlturaLinhaRelatorio(memo->controle);
        const int cabem = int(std::floor((m_limite - m_y - memo->controle.ret.top()) / alturaLinha + 1e-6));
        // The band's own height must fit here as well, since its other controls stay on this page.
        if (cabem < 1 || m_y + banda.altura > m_limite + 0.01)
            return false;
        // Taken before the memo's lines are shortened, or the rest would be lost.
        QStringList resto = memo->linhas.mid(cabem);
        memo->linhas = memo->linhas.mid(0, cabem);
        memo->altura = cabem * alturaLinha;
        Coloca(banda, prontos, m_limite - m_y);
        // The rest of the memo goes on alone.
        ControlePronto continua = *memo;
        continua.controle.ret.moveTop(0);
        while (!resto.isEmpty()) {
            NovaPagina();
            // At least one line goes on each page, so the loop ends even when the headers leave no
            // room. With 13 lines left and room for 10, the pages get 10 and 3.
            const int porPagina = std::max(1, int(std::floor((m_limite - m_y) / alturaLinha + 1e-6)));
            continua.linhas = resto.mid(0, porPagina);
            resto = resto.mid(porPagina);
            continua.altura = continua.linhas.size() * alturaLinha;
            std::vector<ControlePronto> parte{continua};
            // Uses up only its own height, so the next band follows right below on the same page.
            Coloca(banda, parte, continua.altura);
        }
        return true;
    }

    // Adds the controls to the current page, turning positions within the band into positions on
    // the page, and moves down by the height given. It does not check the limit; its callers have
    // settled that.
    void Coloca(const TBanda &banda, const std::vector<ControlePronto> &prontos, double altura)
    {
        TPaginaExibicao &pagina = m_lista.paginas.back();
        for (const ControlePronto &p : prontos) {
            const TControle &c = p.controle;
            TItemExibicao item;
            item.nome = c.nome;
            item.banda = banda.nome;
            item.tipo = c.tipo;
            item.ret = QRectF(m_area.left() + c.ret.left(), m_y + c.ret.top(), c.ret.width(), p.altura);
            // A memo is rebuilt from its lines because Divide shortens those and leaves p.texto
            // whole.
            item.texto = c.tipo == TTipoControle::Memo ? p.linhas.join(u'\n') : p.texto;
            item.html = p.html;
            item.fonte = c.fonte;
            item.alinhamento = c.alinhamento;
            item.centroVertical = c.centroVertical;
            item.quebraLinha = c.quebraLinha;
            item.medido = c.cresce && (c.tipo == TTipoControle::Texto || c.tipo == TTipoControle::TextoSistema);
            item.cortado = p.cortado;
            item.preenchimento = c.preenchimento;
            item.bordas = c.bordas;
            item.ajuste = c.ajuste;
            item.espessuraLinha = c.espessuraLinha;
            if (c.tipo == TTipoControle::Imagem)
                item.imagem = ImagemDoControle(c);
            pagina.itens.push_back(std::move(item));
        }
        m_y += altura;
    }

    // Not const, because the bands' handlers receive the report.
    TRelatorio &m_relatorio;
    int m_indice;
    TListaExibicao &m_lista;
    QRectF m_area;
    // Top of the next band on the page.
    double m_y = 0;
    // Lowest point the bands may reach: above the footer while the body is filled, the area's
    // bottom while the footer prints.
    double m_limite = 0;
    // Where the page's body starts, under its headers.
    double m_inicioCorpo = 0;
    // 0 until the first page opens, which tells NovaPagina there is no page to close.
    int m_numero = 0;
    bool m_emDetalhe = false;
};

} // namespace

double AlturaTextoRelatorio(const TControle &controle, const QString &texto)
{
    const QFontMetricsF fm(FonteQtRelatorio(controle.fonte), DispositivoMedidaRelatorio());
    // The rectangle is made far taller than a text needs, so that only the width shapes the
    // result.
    return fm.boundingRect(QRectF(0, 0, std::max(1.0, controle.ret.width()), 1e6),
                           FlagsAlinhamento(controle), texto)
        .height();
}

TListaExibicao PreparaRelatorio(TRelatorio &relatorio)
{
    return PreparaTrabalho({&relatorio});
}

TListaExibicao PreparaTrabalho(const std::vector<TRelatorio *> &relatorios)
{
    TListaExibicao lista;
    if (!relatorios.empty()) {
        lista.titulo = relatorios.front()->titulo;
        lista.palavrasChave = relatorios.front()->palavrasChave;
    }
    // A Montador for each report restarts the page numbers at 1. The pointers must not be null,
    // and an empty job gives a list without pages.
    for (std::size_t i = 0; i < relatorios.size(); ++i)
        Montador(*relatorios[i], int(i), lista).Monta();
    return lista;
}
