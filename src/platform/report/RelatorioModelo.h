#pragma once

#include "report/FonteDadosRelatorio.h"

#include <QByteArray>
#include <QColor>
#include <QMarginsF>
#include <QRectF>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// A banded report laid out in report units: 1/96 inch (1 cm = 37.7952756 units). Band and
// control positions are relative to the band; the page is A4 in either orientation with its
// margins in millimetres.

enum class TTipoBanda {
    Titulo,           // once, at the top of the first page
    CabecalhoPagina,  // top of every page
    CabecalhoColuna,  // under the page header while detail rows print
    Detalhe,          // one per row of the report's data
    SubDetalhe,       // one per row of its own source, under each detail row
    RodapeColuna,     // once, after the last detail row (totals)
    Sumario,          // once, at the end of the report
    RodapePagina,     // bottom of every page; its space is reserved
};

enum class TTipoControle { Texto, Memo, TextoSistema, Imagem, Caixa, Linha, Code128, QRCode };
enum class TAlinhamento { Esquerda, Centro, Direita, Justificado };
enum class TAjusteImagem { Centralizar, Escalar, Esticar };

struct TFonteRelatorio
{
    QString familia = QStringLiteral("Arial");
    double tamanho = 10;      // points, or pixels (report units) when emPixels
    bool emPixels = false;
    bool negrito = false;
    bool italico = false;
    QColor cor = Qt::black;
};

struct TBordas
{
    bool esquerda = false;
    bool topo = false;
    bool direita = false;
    bool base = false;
    double espessura = 1;
    QColor cor = Qt::black;
    bool Alguma() const { return esquerda || topo || direita || base; }
    void Todas(bool ligadas) { esquerda = topo = direita = base = ligadas; }
};

struct TControle
{
    QString nome;
    TTipoControle tipo = TTipoControle::Texto;
    QRectF ret;
    // Text with bracketed expressions ("[DATE]", "[<DS."valor"> * 2]"); a bound control takes
    // its field's value instead (fonteDados empty: the report's data).
    QString texto;
    QString fonteDados;
    QString campo;
    QString formato;          // "%2.2f", "%2.4f", "%2.2m", "%2.4m" or empty
    TFonteRelatorio fonte;
    TAlinhamento alinhamento = TAlinhamento::Esquerda;
    bool centroVertical = false;
    bool quebraLinha = true;
    // The text outside [expressions] is HTML; what the expressions give prints as it is.
    bool permiteHtml = false;
    bool visivel = true;
    bool cresceCentro = false;   // the width grows with the text, about its centre
    // Texts: the height grows to hold the whole text at the control's width and the band grows
    // with it. A band that cannot fit a page's body is cut at the page's end; a text it cuts is
    // marked there.
    bool cresce = false;
    // The bottom follows the band's as the band grows (fills, frames, the cells of a row).
    bool esticaComBanda = false;
    QColor preenchimento;        // invalid: none
    TBordas bordas;
    QString condicaoDestaque;    // expression: when true, corDestaque fills the control
    QColor corDestaque;
    QByteArray imagem;           // picture data; empty: arquivoImagem
    QString arquivoImagem;
    TAjusteImagem ajuste = TAjusteImagem::Centralizar;
    double espessuraLinha = 1;   // lines and boxes
};

struct TBanda;
class TRelatorio;

// What a before-print handler sees: the page of the report (1-based) and, in detail bands,
// the data line (1-based; 0 elsewhere).
struct TContextoBanda
{
    int pagina = 0;
    int linha = 0;
};

using TAntesImprimirBanda = std::function<void(TBanda &banda, TRelatorio &relatorio, const TContextoBanda &contexto)>;

struct TBanda
{
    QString nome;
    TTipoBanda tipo = TTipoBanda::Detalhe;
    double altura = 0;
    bool visivel = true;
    bool somentePrimeiraPagina = false;   // page header and footer: the first page only
    std::vector<TControle> controles;
    // Runs before each print of the band on a copy of it; may hide it or change its controls
    // and height for that print.
    TAntesImprimirBanda antesImprimir;
    // Sub-detail: its source for the master's current line (0-based).
    std::function<std::shared_ptr<IFonteDados>(int linhaMestre)> fonteSubDetalhe;

    // By name, without case; nullptr when none.
    [[nodiscard]] TControle *Controle(const QString &nomeControle);
    TControle &Adiciona(TControle controle);
};

class TRelatorio
{
public:
    QString titulo;           // PDF title
    QString palavrasChave;    // PDF keywords
    bool paisagem = false;
    QMarginsF margensMm{5, 5, 5, 5};
    // Bands, controls and fonts are laid out this many times their design size.
    double escala = 1.0;
    // The report's data, named for expressions ("DSImprimeRelatorio"), and other named sources.
    QString nomeDados = QStringLiteral("Dados");
    std::shared_ptr<IFonteDados> dados;
    std::map<QString, std::shared_ptr<IFonteDados>> fontes;
    // Check boxes that expressions read as "Nome.Checked", by upper-cased name.
    std::map<QString, bool> caixas;

    TBanda &AdicionaBanda(TTipoBanda tipo, const QString &nome, double altura);
    std::vector<TBanda> &Bandas() { return m_bandas; }
    const std::vector<TBanda> &Bandas() const { return m_bandas; }
    // The first band of that kind or name; nullptr when none.
    [[nodiscard]] TBanda *Banda(TTipoBanda tipo);
    [[nodiscard]] const TBanda *Banda(TTipoBanda tipo) const;
    [[nodiscard]] TBanda *Banda(const QString &nome);
    // The control of that name in any band, without case; nullptr when none.
    [[nodiscard]] TControle *Controle(const QString &nome);

    void DefineCaixa(const QString &nome, bool marcada);
    bool CaixaMarcada(const QString &nome) const;
    // The named source ("" or nomeDados: the report's data); nullptr when none.
    [[nodiscard]] IFonteDados *Fonte(const QString &nome) const;

    // Page and printable area in report units.
    QSizeF TamanhoPagina() const;
    QRectF AreaUtil() const;

private:
    std::vector<TBanda> m_bandas;
};

// Report units per millimetre.
inline constexpr double UnidadesPorMm = 96.0 / 25.4;
