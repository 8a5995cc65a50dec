/*
 * Prints two kinds of report: one stored in the tables of a shared TDMRelatorio, and a direct
 * print of a grid. Both start from the same template built in code, add captions and cells to its
 * bands, fit the columns to the page and end in PreparaRelatorio and VisualizaRelatorio. For a
 * stored report the order matters: the definition is reopened by its code, then the data query is
 * built and opened, then the layout reads both. Problems with columns are gathered as warnings and
 * shown before the preview, while exceptions from the helpers end in the log of the two print
 * functions.
 */
#include "CFuncoesModuloRelatorio.h"

#include "dbDMRelatorio.h"
#include "uEditFiltroC.h"
#include "uFiltroRelatorio.h"
#include "uSelecionaOrientacao.h"

#include "DBGridC.h"
#include "uListaPadrao.h"

#include "Exception.h"
#include "db/ClausulasSql.h"
#include "report/FontesRelatorio.h"
#include "report/MotorRelatorio.h"
#include "report/SaidaRelatorio.h"
#include "report/TextoRicoRelatorio.h"
#include "uDMConexao.h"
#include "uLiberaMemoria.h"
#include "util/Respondedor.h"
#include "util/uLogErro.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace ModuloRelatorio {

namespace {

// Returns the pointer itself by reference, so CriarDM can fill it and LiberaDM can empty it. The
// function-local static is built on first call.
std::unique_ptr<TDMRelatorio> &InstanciaDM()
{
    static std::unique_ptr<TDMRelatorio> dm;
    return dm;
}

// Band height for a font of size 10; AlturaBanda scales it for the other sizes.
constexpr double AlturaPadraoBanda = 17.00787402;

TControle TextoModelo(const QString &nome, double x, double y, double w, double h, const QString &texto,
                      double tamanho, TAlinhamento alinhamento = TAlinhamento::Esquerda)
{
    TControle c;
    c.nome = nome;
    c.ret = QRectF(x, y, w, h);
    c.texto = texto;
    c.fonte.tamanho = tamanho;
    c.alinhamento = alinhamento;
    return c;
}

// Builds the empty page that both kinds of report fill. The names given here are a contract: later
// code finds TITULO and MemoZebra by name, the totals sum over MasterData1, and the zebra
// condition reads CheckBox1.
TRelatorio ModeloBasico(bool paisagem)
{
    // Picks the portrait or the landscape figure, so one body serves both orientations; only
    // horizontal positions and widths differ.
    auto v = [paisagem](double retrato, double deitado) { return paisagem ? deitado : retrato; };
    TRelatorio r;
    r.paisagem = paisagem;
    r.margensMm = QMarginsF(5, 5, 5, 5);
    r.nomeDados = NomeDados;
    const double largura = v(755.906, 1084.72511);
    TBanda &titulo = r.AdicionaBanda(TTipoBanda::Titulo, u"ReportTitle1"_s, 64.2519685);
    TControle moldura;
    moldura.nome = u"Shape1"_s;
    moldura.tipo = TTipoControle::Caixa;
    moldura.ret = QRectF(0, 0, largura, 64.2519685);
    titulo.Adiciona(moldura);
    TControle &nome = titulo.Adiciona(TextoModelo(u"TITULO"_s, v(330.708875, 495.11843), 3.77952756, 94.48825,
                                                  22.67716535, u"TITULO"_s, 14, TAlinhamento::Centro));
    // The report name may be longer than its box, so it stays on one line and grows to both sides
    // of the centre instead of wrapping.
    nome.cresceCentro = true;
    nome.quebraLinha = false;
    // The bracketed expression is resolved through the source that the builders register in fontes
    // under the key frxDBEmitente.
    titulo.Adiciona(TextoModelo(u"frxDBEmitenterazaosocial"_s, v(204.09462, 368.504175), 26.45669291, 347.71676,
                                22.67716535, u"[frxDBEmitente.\"razaosocial\"]"_s, 14, TAlinhamento::Centro));
    TControle data = TextoModelo(u"SysMemo2"_s, v(644.79561, 976.14224), 49.13385827, 60.47248, 13.22834646,
                                 u"[DATE]"_s, 8);
    data.tipo = TTipoControle::TextoSistema;
    titulo.Adiciona(data);
    TControle hora = TextoModelo(u"SysMemo1"_s, v(706.5201, 1037.86673), 49.13385827, 45.35436, 13.22834646,
                                 u"[TIME]"_s, 8);
    hora.tipo = TTipoControle::TextoSistema;
    titulo.Adiciona(hora);
    // Zebra stripes start switched on; a stored report overrides this from its zebrado field,
    // while a grid print keeps it.
    r.DefineCaixa(u"CheckBox1"_s, true);
    r.AdicionaBanda(TTipoBanda::CabecalhoPagina, u"PageHeader1"_s, AlturaPadraoBanda);
    TBanda &dados = r.AdicionaBanda(TTipoBanda::Detalhe, u"MasterData1"_s, AlturaPadraoBanda);
    TControle zebra = TextoModelo(u"MemoZebra"_s, 0, 0, largura, AlturaPadraoBanda, QString(), 10);
    zebra.condicaoDestaque = u"(CheckBox1.Checked) and (Frac(<Line> /2) = 0.5)"_s;
    zebra.corDestaque = QColor(0xE4, 0xE4, 0xE4);
    // A row grows when a cell wraps, and the stripe has to grow with it or the shading would stop
    // short.
    zebra.esticaComBanda = true;
    dados.Adiciona(zebra);
    r.AdicionaBanda(TTipoBanda::RodapeColuna, u"Footer1"_s, AlturaPadraoBanda);
    TControle pagina = TextoModelo(u"SysMemo3"_s, v(657.63822, 986.45733), 0, 94.48825, AlturaPadraoBanda,
                                   u"[PAGE#] de [TOTALPAGES#]"_s, 10, TAlinhamento::Direita);
    pagina.tipo = TTipoControle::TextoSistema;
    r.AdicionaBanda(TTipoBanda::RodapePagina, u"PageFooter1"_s, AlturaPadraoBanda).Adiciona(pagina);
    return r;
}

// A text object of the run time: a unique name, left-aligned, wrapped, HTML in its text.
TControle &CriaMemo(TBanda &Banda, const QString &Texto)
{
    // The counter runs on across reports and is never reset, so a memo's number depends on what
    // was printed before; do not look these objects up by a fixed name.
    static int sequencia = 0;
    TControle c;
    c.nome = u"Memo%1"_s.arg(++sequencia);
    c.texto = Texto;
    // Because HTML is on by default, text typed by a user must be escaped before it comes here,
    // and costly design text is switched back to plain by LimitaTextoDesenho.
    c.permiteHtml = true;
    return Banda.Adiciona(std::move(c));
}

// Heights of the run-time bands; MemoZebra fills the data band.
void AjustaAlturas(TRelatorio &r, double h, bool todas)
{
    r.Banda(TTipoBanda::CabecalhoPagina)->altura = h + 4;
    r.Banda(TTipoBanda::Detalhe)->altura = h;
    r.Banda(TTipoBanda::Detalhe)->Controle(u"MemoZebra"_s)->ret.setHeight(h);
    if (todas) {
        r.Banda(TTipoBanda::RodapePagina)->altura = h;
        r.Banda(TTipoBanda::RodapeColuna)->altura = h;
    }
}

// The caption box of the page header and the line above the totals.
void CriaMoldurasBasicas(TRelatorio &r)
{
    const double largura = r.AreaUtil().width();
    TBanda &cabecalho = *r.Banda(TTipoBanda::CabecalhoPagina);
    TControle &caixa = CriaMemo(cabecalho, QString());
    caixa.ret = QRectF(0, 0, largura, cabecalho.altura - 1);
    caixa.bordas.Todas(true);
    caixa.esticaComBanda = true;
    TBanda &rodape = *r.Banda(TTipoBanda::RodapeColuna);
    TControle &linha = CriaMemo(rodape, QString());
    linha.ret = QRectF(0, 0, largura, rodape.altura);
    linha.bordas.topo = true;
}

QString NomeOrientacao(bool paisagem)
{
    return paisagem ? u"Paisagem"_s : u"Retrato"_s;
}

// Columns as they print, laid from 2 with 2 between them inside the page's frame: those that end
// inside it even at their smallest width (`cabem`, from the left), narrowed where they pass the
// frame by what each has above its smallest, alike.
struct TColunasNaPagina
{
    std::vector<double> larguras;
    std::size_t cabem = 0;
};

// Expects each width to be at least its minimum. Example with an area of 98, widths 50, 40, 20 and
// minimums of 10: all three fit, 98 - 2 - 6 leaves 90 for columns that ask for 110, so the factor
// is (90 - 30) / (110 - 30) = 0.75 and the widths become 40, 32.5 and 17.5, which add up to 90.
TColunasNaPagina EncaixaColunas(const TRelatorio &r, std::vector<double> larguras, const std::vector<double> &minimas)
{
    const double area = r.AreaUtil().width();
    std::size_t cabem = 0;
    // Counts from the left with the minimum widths and stops at the first column that does not
    // fit; a narrower one further right is not tried, so the printed columns are an unbroken run
    // from the first. The 1e-6 absorbs rounding in the sums.
    for (double fim = 2; cabem < minimas.size() && fim + minimas[cabem] + 2 <= area + 1e-6; ++cabem)
        fim += minimas[cabem] + 2;
    larguras.resize(cabem);
    double soma = 0;
    double somaMinimas = 0;
    for (std::size_t i = 0; i < cabem; ++i) {
        soma += larguras[i];
        somaMinimas += minimas[i];
    }
    const double livre = area - 2 - 2.0 * double(cabem);
    // Widths that already fit are left alone. The second test keeps the divisor below from being
    // zero when every column is already at its minimum.
    if (soma > livre && soma > somaMinimas) {
        // The tolerance used in the count can leave `livre` a hair under the sum of the minimums;
        // the floor at zero then gives exactly the minimum widths.
        const double fator = std::max(0.0, livre - somaMinimas) / (soma - somaMinimas);
        for (std::size_t i = 0; i < cabem; ++i)
            larguras[i] = minimas[i] + (larguras[i] - minimas[i]) * fator;
    }
    return {std::move(larguras), cabem};
}

// What a message says of the columns left out of the page, or nothing when all fit.
QString AvisoColunasFora(const QStringList &fora, bool paisagem)
{
    if (fora.isEmpty())
        return {};
    return u"Não couberam na página em %1, nem com a menor largura que mostra um caractere, e não foram impressas: %2."_s
        .arg(NomeOrientacao(paisagem), fora.join(u", "_s));
}

// A caption, cell or total: a value longer than its column wraps and its row grows to hold it.
void CresceComOTexto(TControle &c)
{
    c.cresce = true;
    c.esticaComBanda = true;
}

std::shared_ptr<IFonteDados> FonteEmitente()
{
    return std::make_shared<TFonteDataSet>(DMConexao->TabEmitente);
}

// "coluna 2 (campo valor)", "coluna 5 (campo calculado)": which column a message speaks of.
QString NomeColunaRelatorio(int coluna, const QString &campo)
{
    return u"coluna %1 (campo %2)"_s.arg(coluna).arg(campo.isEmpty() ? u"calculado"_s : campo);
}

// A width as the clerk typed it: whole digits, no exponent.
QString TextoLargura(double largura)
{
    // Shortest form that reads back as the same number, with a decimal comma: 120.5 becomes 120,5
    // and 751 stays 751.
    return QString::number(largura, 'f', QLocale::FloatingPointShortest).replace(u'.', u',');
}

// The width that shows the caption on one line in the font and a space after it, within the
// column's limits.
double LarguraDoTitulo(const QString &caption, const TFonteRelatorio &fonte, bool paisagem)
{
    const QFontMetricsF medida(FonteQtRelatorio(fonte), DispositivoMedidaRelatorio());
    // Measures the caption without its markup, since tags take no room on the page.
    const QString texto = TextoSimplesHtmlRelatorio(caption);
    double maior = 0;
    for (const QString &linha : texto.split(QRegularExpression(u"[\\r\\n\\x{2028}\\x{2029}]"_s)))
        maior = std::max(maior, medida.horizontalAdvance(linha + u' '));
    // The widest line counts, with one unit to spare and rounded up: an advance of 61.3 becomes
    // 62.3 and then 63. The result is then held to the column limits, so a very long caption still
    // wraps.
    return LarguraNaPagina(std::ceil(maior + 1), paisagem, fonte);
}

// A design text (caption, formula) past the rich-text cost bound prints as plain text; `avisos`
// gets a line naming the column.
void LimitaTextoDesenho(TControle &memo, const QString &texto, const QString &oque, const QString &coluna,
                        QStringList &avisos)
{
    const TCustoTextoRicoRelatorio custo = AvaliaTextoRicoRelatorio(texto);
    if (custo.Dentro())
        return;
    memo.permiteHtml = false;
    // The message has to agree in gender with its subject: "A fórmula" takes "impressa", "O
    // título" takes "impresso". A new caller must pass the article as the first letter.
    const bool feminino = oque.startsWith(u'A');
    const QString aviso = u"%1 %2 tem %3 e foi %4 como texto simples."_s.arg(
        oque, coluna, custo.Excesso(), feminino ? u"impressa"_s : u"impresso"_s);
    // A calculated column checks its formula twice, for the cell and for the total, and both can
    // produce the same sentence; it is reported once.
    if (!avisos.contains(aviso))
        avisos << aviso;
}

// The stored report laid on its template; `avisos` names the columns printed as plain text.
TRelatorio MontaRelatorioDefinido(TDMRelatorio &dm, QStringList &avisos)
{
    const bool paisagem = OrientacaoPaisagem(dm.QRelatorio.FieldByName(u"orientacao"_s).AsString());
    TRelatorio r = paisagem ? frxBasicoPaisagem() : frxBasicoRetrato();
    const QString nome = dm.QRelatorio.FieldByName(u"nomerelatorio"_s).AsString();
    r.titulo = nome;
    r.Controle(u"TITULO"_s)->texto = nome;
    r.DefineCaixa(u"CHECKBOX1"_s, dm.QRelatorio.FieldByName(u"zebrado"_s).AsBoolean());
    const int tamanho = dm.QRelatorio.FieldByName(u"tamanhofonte"_s).AsInteger();
    const double h = AlturaBanda(tamanho);
    AjustaAlturas(r, h, true);
    r.dados = std::make_shared<TFonteDataSet>(dm.QImprimeRelatorio);
    // The key must match the alias written in the template's company-name text.
    r.fontes[u"frxDBEmitente"_s] = FonteEmitente();
    CriaMoldurasBasicas(r);
    TBanda &cabecalho = *r.Banda(TTipoBanda::CabecalhoPagina);
    TBanda &dados = *r.Banda(TTipoBanda::Detalhe);
    TBanda &rodape = *r.Banda(TTipoBanda::RodapeColuna);
    const TFonteRelatorio fonte = FonteColuna(tamanho);
    const double minima = LarguraMinimaColuna(fonte, paisagem);
    const double maxima = LarguraMaximaColuna(paisagem);
    // A stored width the page or the font cannot take (typed before it was refused, or for the
    // other orientation or size) prints at the nearest it can; the definition stays as stored.
    // None stored (0, the column's default) prints at its caption's width.
    std::vector<double> larguras;
    QStringList nomes;
    for (dm.QCampos.First(); !dm.QCampos.Eof(); dm.QCampos.Next()) {
        const double guardada = dm.QCampos.FieldByName(u"largura"_s).AsFloat();
        nomes << NomeColunaRelatorio(int(nomes.size()) + 1, dm.QCampos.FieldByName(u"campo"_s).AsString());
        // Checked before the clamp, which would otherwise turn an unset width into the minimum and
        // print a one-character column with a warning.
        if (guardada == 0) {
            larguras.push_back(LarguraDoTitulo(dm.QCampos.FieldByName(u"caption"_s).AsString(), fonte, paisagem));
            continue;
        }
        larguras.push_back(LarguraNaPagina(guardada, paisagem, fonte));
        if (larguras.back() != guardada)
            avisos << u"A largura da %1 é %2, fora de %3 a %4 (a menor largura que mostra um caractere da fonte de "
                      "tamanho %5 e a largura útil da página em %6): foi impressa com %7."_s.arg(
                          nomes.back(), TextoLargura(guardada), TextoLargura(minima), TextoLargura(maxima),
                          TextoLargura(fonte.tamanho), NomeOrientacao(paisagem), TextoLargura(larguras.back()));
    }
    const TColunasNaPagina naPagina = EncaixaColunas(r, larguras, std::vector<double>(larguras.size(), minima));
    // Names from position `cabem` on are the columns left out; with all of them fitting, the list
    // is empty and so is the text.
    if (const QString fora = AvisoColunasFora(nomes.mid(qsizetype(naPagina.cabem)), paisagem); !fora.isEmpty())
        avisos << fora;
    double x = 2;
    int coluna = 0;
    // Stops at the first column that did not fit. `coluna` follows the dataset position and
    // indexes both the names and the fitted widths.
    for (dm.QCampos.First(); !dm.QCampos.Eof() && std::size_t(coluna) < naPagina.cabem; dm.QCampos.Next()) {
        const QString campo = dm.QCampos.FieldByName(u"campo"_s).AsString();
        const QString nomeColuna = u"da "_s + nomes[coluna];
        // The increment belongs after the name above has been read; moving it up would pair each
        // column with its neighbour's name.
        const double largura = naPagina.larguras[std::size_t(coluna++)];
        const QString tipo = dm.QCampos.FieldByName(u"tipocampo"_s).AsString();
        const QString alinhamento = dm.QCampos.FieldByName(u"alinhamento"_s).AsString();
        const QString formato = dm.QCampos.FieldByName(u"formato"_s).AsString();
        const QString formula = dm.QCampos.FieldByName(u"formula"_s).AsString();
        TControle &titulo = CriaMemo(cabecalho, dm.QCampos.FieldByName(u"caption"_s).AsString());
        CresceComOTexto(titulo);
        LimitaTextoDesenho(titulo, titulo.texto, u"O título"_s, nomeColuna, avisos);
        titulo.fonte = fonte;
        titulo.ret = QRectF(x, 0, largura, cabecalho.altura);
        TControle &celula = CriaMemo(dados, QString());
        CresceComOTexto(celula);
        FormataMemo(celula, alinhamento, formato);
        // A stored field is bound by source and name, while a calculated column has no field and
        // prints an expression.
        if (tipo != u"Calculado"_s) {
            celula.fonteDados = NomeDados;
            celula.campo = campo;
        } else {
            celula.texto = MontaFormula(formula, false);
            LimitaTextoDesenho(celula, celula.texto, u"A fórmula"_s, nomeColuna, avisos);
        }
        celula.fonte = fonte;
        celula.ret = QRectF(x, 0, largura, dados.altura);
        TControle &total = CriaMemo(rodape, QString());
        CresceComOTexto(total);
        FormataMemo(total, alinhamento, formato);
        // A plain field is summed only when `totalizar` is set. A calculated column gets its total
        // without that flag being read, and a field without it keeps an empty memo in the footer.
        if (tipo != u"Calculado"_s && dm.QCampos.FieldByName(u"totalizar"_s).AsBoolean())
            total.texto = u"[SUM(<%1.\"%2\">,MasterData1)]"_s.arg(NomeDados, campo);
        else if (tipo == u"Calculado"_s) {
            total.texto = MontaFormula(formula, true);
            LimitaTextoDesenho(total, total.texto, u"A fórmula"_s, nomeColuna, avisos);
        }
        total.fonte = fonte;
        total.ret = QRectF(x, 0, largura, rodape.altura);
        // The same gap of 2 that EncaixaColunas reserved after each column; the two must change
        // together or the last column could pass the frame.
        x += largura + 2;
    }
    return r;
}

// The width the grid shows for its column i (of Columns()).
double LarguraColunaGrid(const TDBGridC &grid, std::size_t i)
{
    const auto &colunas = grid.Columns();
    DataSet *ds = DataSetDoGrid(grid);
    int modelo = 0;
    for (std::size_t j = 0; j < i; ++j)
        if (colunas[j].Visible && ds && ds->FindField(colunas[j].FieldName))
            ++modelo;
    const int mostrada = grid.columnWidth(modelo);
    // A grid that reports no width falls back to the column's own setting, and then to 64.
    return mostrada > 0 ? mostrada : (colunas[i].Width > 0 ? colunas[i].Width : 64);
}

TFonteRelatorio FonteDoGrid(const TDBGridC &grid)
{
    TFonteRelatorio f;
    f.familia = grid.font().family();
    // Qt reports a point size of -1 for a font set in pixels; the pixel size is then converted at
    // 0.75 point each, so 16 pixels give 12 points.
    f.tamanho = grid.font().pointSizeF() > 0 ? grid.font().pointSizeF() : grid.font().pixelSize() * 0.75;
    f.negrito = grid.font().bold();
    return f;
}

// The grid's visible columns and rows laid on a template; `avisos` names the columns left out.
TRelatorio MontaRelatorioGrid(TDBGridC &Grid, const QString &ModuloGrid, const QString &TextoPesquisa,
                              const QString &FiltroAplicado, bool paisagem, QStringList &avisos)
{
    TRelatorio r = paisagem ? frxBasicoPaisagem() : frxBasicoRetrato();
    r.titulo = u"Relatório de "_s + ModuloGrid;
    r.Controle(u"TITULO"_s)->texto = r.titulo;
    DataSet *ds = DataSetDoGrid(Grid);
    // Ends the print before any column is read; ImprimirGrid relies on this when it later uses the
    // dataset without testing it.
    if (!ds)
        throw Exception(u"Não Existe Informação Para Ser Impressa!"_s);
    const QString nomeFonte = u"DSGrid"_s;
    // The report and each cell must name the same source, otherwise the cells would not be bound
    // to the grid's rows.
    r.nomeDados = nomeFonte;
    r.dados = std::make_shared<TFonteDataSet>(*ds);
    r.fontes[u"frxDBEmitente"_s] = FonteEmitente();
    const TFonteRelatorio fonte = FonteDoGrid(Grid);
    // Band heights take whole sizes, so 9.75 points count as 10 and get the standard height. Only
    // header and data bands change here.
    const double h = AlturaBanda(qRound(fonte.tamanho));
    AjustaAlturas(r, h, false);
    CriaMoldurasBasicas(r);
    TBanda &cabecalho = *r.Banda(TTipoBanda::CabecalhoPagina);
    TBanda &dados = *r.Banda(TTipoBanda::Detalhe);
    // Each column as the grid shows it, within what the page and the font allow.
    const auto &colunas = Grid.Columns();
    const double minima = LarguraMinimaColuna(fonte, paisagem);
    std::vector<std::size_t> mostradas;
    std::vector<double> larguras;
    QStringList titulos;
    for (std::size_t i = 0; i < colunas.size(); ++i) {
        const TField *campo = ds->FindField(colunas[i].FieldName);
        // The same test LarguraColunaGrid uses for counting; if they differ, widths shift to the
        // wrong columns. It also means the second loop can use FindField without a null check.
        if (!colunas[i].Visible || !campo)
            continue;
        // Keeps the position in Columns(), because the widths and captions gathered here skip the
        // columns that are not shown.
        mostradas.push_back(i);
        larguras.push_back(LarguraNaPagina(LarguraColunaGrid(Grid, i), paisagem, fonte));
        titulos << (colunas[i].Caption.isEmpty() ? campo->DisplayLabel() : colunas[i].Caption);
    }
    const TColunasNaPagina naPagina = EncaixaColunas(r, larguras, std::vector<double>(larguras.size(), minima));
    if (const QString fora = AvisoColunasFora(titulos.mid(qsizetype(naPagina.cabem)), paisagem); !fora.isEmpty())
        avisos << fora;
    double x = 2;
    for (std::size_t k = 0; k < naPagina.cabem; ++k) {
        const TColumn &coluna = colunas[mostradas[k]];
        const TField *campo = ds->FindField(coluna.FieldName);
        const double largura = naPagina.larguras[k];
        TControle &titulo = CriaMemo(cabecalho, titulos[qsizetype(k)]);
        CresceComOTexto(titulo);
        titulo.fonte = fonte;
        titulo.ret = QRectF(x, 0, largura, cabecalho.altura);
        TControle &celula = CriaMemo(dados, QString());
        CresceComOTexto(celula);
        celula.fonte = fonte;
        celula.fonteDados = nomeFonte;
        celula.campo = coluna.FieldName;
        // The currency flag alone is not enough: only float and BCD fields get the money format,
        // and other types keep the default one.
        if (campo->Moeda() && (campo->DataType() == FieldType::Float || campo->DataType() == FieldType::BCD))
            celula.formato = u"%2.2m"_s;
        celula.ret = QRectF(x, 0, largura, h);
        x += largura + 2;
    }
    if (!TextoPesquisa.isEmpty() || !FiltroAplicado.isEmpty()) {
        TBanda &rodape = *r.Banda(TTipoBanda::RodapeColuna);
        // What the user searched prints as typed.
        TControle &filtro = CriaMemo(rodape,
                                     u"Filtro Aplicado: "_s + EscapaHtmlRelatorio(TextoPesquisa) + u' '
                                         + EscapaHtmlRelatorio(FiltroAplicado));
        filtro.ret = QRectF(0, 0, r.AreaUtil().width(), 19);
        filtro.bordas.Todas(true);
        // The footer still has the template height of about 17, less than the filter box of 19, so
        // it is raised to hold it.
        rodape.altura = std::max(rodape.altura, 19.0);
    }
    return r;
}

// Turns the stored field class name into the kind of value the filter edit works with. The match
// is exact, and a name outside these lists, such as a text field's, gives TNenhum.
TTipoValor TipoValorDoCampo(const QString &tipocampo)
{
    static const QStringList inteiros{u"TIntegerField"_s, u"TSmallintField"_s, u"TLargeintField"_s,
                                      u"TWordField"_s, u"TAutoIncField"_s};
    if (inteiros.contains(tipocampo))
        return TTipoValor::TInteiro;
    if (tipocampo == u"TFloatField"_s || tipocampo == u"TBCDField"_s || tipocampo == u"TCurrencyField"_s)
        return TTipoValor::TFloat;
    if (tipocampo == u"TDateField"_s || tipocampo == u"TDateTimeField"_s || tipocampo == u"TSQLTimeStampField"_s)
        return TTipoValor::TData;
    return TTipoValor::TNenhum;
}

// The prompt's conditions; nullopt when it was cancelled.
std::optional<QStringList> PerguntaFiltros(TDMRelatorio &dm, const DataSet &lista, bool mysql)
{
    TFFiltroRelatorio prompt;
    int t = 4;
    for (dm.QFiltro.First(); !dm.QFiltro.Eof(); dm.QFiltro.Next()) {
        const QString caption = dm.QFiltro.FieldByName(u"caption"_s).AsString();
        const QString filtro = dm.QFiltro.FieldByName(u"filtro"_s).AsString();
        const QString campo = dm.QFiltro.FieldByName(u"campo"_s).AsString();
        const TField *campoLista = lista.FindField(campo);
        // A filter can outlive a change in the list's query; refusing here names the filter
        // instead of leaving a null field to be used below.
        if (!campoLista)
            throw Exception(u"O filtro %1 usa um campo que a lista não tem: %2."_s.arg(caption, campo));
        auto *rotulo = new QLabel(caption + u" ("_s + filtro + u')', prompt.ScrollBox());
        // The caption is data, so markup in it must show as typed.
        rotulo->setTextFormat(Qt::PlainText);
        rotulo->setGeometry(4, t, 220, 13);
        t += 16;
        auto *edit = new TEditFiltroC(prompt.ScrollBox());
        edit->setGeometry(4, t, 220, 21);
        // The condition is built on the field's Origin, not on its name in the list, because a
        // WHERE clause cannot in general use a select alias.
        edit->SetCampo(campoLista->Origin());
        edit->SetFiltro(filtro);
        edit->SetCaption(caption);
        edit->SetTipoValor(TipoValorDoCampo(dm.QFiltro.FieldByName(u"tipocampo"_s).AsString()));
        edit->setText(dm.QFiltro.FieldByName(u"valorpadrao"_s).AsString());
        t += 24;
    }
    // Each filter takes 40 in height, 16 for the label and 24 for the edit. Fourteen filters give
    // t = 564 and H = 649, so the window grows to fit; fifteen give H = 689, so the height stays
    // and the outer width is set to 255.
    const int H = t + 85;
    // The frame is known once the window exists; the sizes are outer ones.
    prompt.winId();
    if (H >= 650)
        prompt.resize(255 - (prompt.frameGeometry().width() - prompt.width()), prompt.height());
    else
        prompt.resize(prompt.width(), H - (prompt.frameGeometry().height() - prompt.height()));
    prompt.exec();
    if (!prompt.Confirmou)
        return std::nullopt;
    QStringList condicoes;
    for (const TEditFiltroC *edit : prompt.Edits()) {
        const QString condicao = edit->FormulaWhare(mysql);
        if (!condicao.isEmpty())
            condicoes << condicao;
    }
    return condicoes;
}

void ReabreRelatorio(DataSet &ds, int codigo)
{
    // The parameter takes effect when the query is opened, so the old result is closed first and
    // the report's code set in between.
    ds.Close();
    ds.ParamByName(u"codrelatorio"_s).SetValue(codigo);
    ds.Open();
}

} // namespace

// Creates the data module on first use and returns the same one afterwards. The reference is valid
// until LiberaDM, which must not run while a report is being built or shown.
TDMRelatorio &CriarDM()
{
    auto &dm = InstanciaDM();
    if (!dm)
        dm = std::make_unique<TDMRelatorio>();
    return *dm;
}

void LiberaDM()
{
    InstanciaDM().reset();
}

TRelatorio frxBasicoRetrato()
{
    return ModeloBasico(false);
}

TRelatorio frxBasicoPaisagem()
{
    return ModeloBasico(true);
}

bool OrientacaoPaisagem(const QString &orientacao)
{
    // Only the exact text "Retrato" is portrait; an empty or unknown orientation prints as
    // landscape.
    return orientacao != u"Retrato"_s;
}

double LarguraMaximaColuna(bool paisagem)
{
    const TRelatorio pagina = paisagem ? frxBasicoPaisagem() : frxBasicoRetrato();
    // Leaves 2 on each side, as EncaixaColunas does, so a single column of the greatest width
    // still fits. Rounding down makes the limit a whole number: a usable width of 755.9 gives 751.
    return std::floor(pagina.AreaUtil().width() - 4);
}

TFonteRelatorio FonteColuna(int tamanhoFonte)
{
    TFonteRelatorio fonte;
    // A size that is missing or not positive prints as 10, in step with AlturaBanda, which gives
    // such sizes the standard height.
    fonte.tamanho = tamanhoFonte > 0 ? tamanhoFonte : 10;
    return fonte;
}

double LarguraMinimaColuna(const TFonteRelatorio &fonte, bool paisagem)
{
    // Capped at the greatest width because std::clamp in LarguraNaPagina is undefined when the
    // lower limit is above the upper, which a huge font could cause.
    return std::min(LarguraUmCaractereRelatorio(fonte), LarguraMaximaColuna(paisagem));
}

double LarguraNaPagina(double largura, bool paisagem, const TFonteRelatorio &fonte)
{
    return std::clamp(largura, LarguraMinimaColuna(fonte, paisagem), LarguraMaximaColuna(paisagem));
}

// Refuses a width that printing would have to adjust, using the same limits as the layout. A width
// of 0, which the layout reads as "none stored", has no exception here, so a caller that accepts
// it must test for it first.
void VerificaLarguraColuna(double largura, bool paisagem, int tamanhoFonte)
{
    const TFonteRelatorio fonte = FonteColuna(tamanhoFonte);
    // Exact comparison is right here: the clamp returns an in-range value unchanged.
    if (LarguraNaPagina(largura, paisagem, fonte) == largura)
        return;
    const QString minima = TextoLargura(LarguraMinimaColuna(fonte, paisagem));
    const QString maxima = TextoLargura(LarguraMaximaColuna(paisagem));
    throw Exception(u"Largura inválida: %1. A menor largura que mostra um caractere da fonte de tamanho %2 é %3 e a "
                    "largura útil da página em %4 é %5: informe uma largura de %3 a %5."_s.arg(
                        TextoLargura(largura), TextoLargura(fonte.tamanho), minima, NomeOrientacao(paisagem), maxima));
}

double AlturaBanda(int Tamanho)
{
    if (Tamanho <= 0 || Tamanho == 10)
        return AlturaPadraoBanda;
    // Proportional to the size: 12 gives about 20.41 and 8 gives about 13.61.
    return Tamanho * AlturaPadraoBanda / 10;
}

// An alignment outside the three known ones leaves the memo as it was, whereas an unknown format
// clears the format.
void FormataMemo(TControle &Memo, const QString &Alinhamento, const QString &Formato)
{
    if (Alinhamento == u"Esquerda"_s)
        Memo.alinhamento = TAlinhamento::Esquerda;
    else if (Alinhamento == u"Centralizado"_s)
        Memo.alinhamento = TAlinhamento::Centro;
    else if (Alinhamento == u"Direita"_s)
        Memo.alinhamento = TAlinhamento::Direita;
    if (Formato == u"2 Casas Decimais"_s)
        Memo.formato = u"%2.2f"_s;
    else if (Formato == u"4 Casas Decimais"_s)
        Memo.formato = u"%2.4f"_s;
    else if (Formato == u"R$ 2 Casas Decimais"_s)
        Memo.formato = u"%2.2m"_s;
    else if (Formato == u"R$ 4 Casas Decimais"_s)
        Memo.formato = u"%2.4m"_s;
    else
        Memo.formato.clear();
}

// With a caption Valor whose field is valor, the formula "Valor" * 2 becomes a bracketed
// expression in which the quoted caption is replaced by the reference to that field in NomeDados.
// For a total the expression is wrapped in a sum over MasterData1. Captions match in any letter
// case, but only inside double quotes.
QString MontaFormula(const QString &Formula, bool Total)
{
    try {
        QString texto = Total ? u"[sum("_s + Formula + u" ,MasterData1)]"_s : u'[' + Formula + u']';
        DataSet &lista = CriarDM().QListaCampoCalcular;
        // Without the open list there is nothing to translate captions with, so the formula goes
        // out wrapped but otherwise as stored.
        if (!lista.Active())
            return texto;
        for (lista.First(); !lista.Eof(); lista.Next()) {
            const QString caption = lista.FieldByName(u"caption"_s).AsString();
            const QString campo = lista.FieldByName(u"campo"_s).AsString();
            texto.replace(u'"' + caption + u'"', u"<%1.\"%2\">"_s.arg(NomeDados, campo), Qt::CaseInsensitive);
        }
        return texto;
    } catch (const std::exception &) {
        // A failure here costs only this text, which comes out empty; the rest of the report still
        // prints.
        return {};
    }
}

// Rows "nome" and "data", the second descending, give " nome,data desc". The leading space is
// there for use after other text, so the index setting trims it. Leaves the dataset's cursor at
// the end.
QString TextoOrdenacao(DataSet &Ordenacao)
{
    if (!Ordenacao.Active() || Ordenacao.IsEmpty())
        return {};
    QString texto = u" "_s;
    for (Ordenacao.First(); !Ordenacao.Eof(); Ordenacao.Next()) {
        texto += Ordenacao.FieldByName(u"campo"_s).AsString();
        if (Ordenacao.FieldByName(u"decrescente"_s).AsBoolean())
            texto += u" desc"_s;
        if (Ordenacao.RecNo() < Ordenacao.RecordCount())
            texto += u',';
    }
    return texto;
}

// Prepares and opens QImprimeRelatorio from the query behind the list. Needs QFiltro and
// QOrdenacao open for the report. Returns false only when the filter prompt was cancelled, with
// the query left closed.
bool MontaDadosRelatorio(TDBGridC &DGListaModulo)
{
    TDMRelatorio &dm = CriarDM();
    DataSet *lista = DataSetDoGrid(DGListaModulo);
    if (!lista)
        throw Exception(u"Não Existe Lista Para o Relatório."_s);
    const bool mysql = false;
    dm.QImprimeRelatorio.Close();
    // Starts from the list's query passed through RemoveWhere; the conditions confirmed in the
    // prompt are added afterwards.
    dm.QImprimeRelatorio.SetSQL(ClausulasSql::RemoveWhere(lista->SQLText(), mysql));
    if (!dm.QFiltro.IsEmpty()) {
        const std::optional<QStringList> condicoes = PerguntaFiltros(dm, *lista, mysql);
        if (!condicoes)
            return false;
        QString sql = dm.QImprimeRelatorio.SQLText();
        for (const QString &condicao : *condicoes)
            sql = ClausulasSql::AdicionaWhere(sql, condicao, mysql);
        dm.QImprimeRelatorio.SetSQL(sql);
    }
    // Done after the last SetSQL, on the parameters of the final text. Those the list also has
    // take its values, matched by name; the others are left as they are.
    for (Param &p : dm.QImprimeRelatorio.GetParams())
        if (const Param *origem = lista->GetParams().FindParam(p.Name()))
            p = *origem;
    // Carries the list's display options over, so a field prints as the list shows it. An inactive
    // list has no fields to read and the loop is skipped.
    for (int i = 0; lista->Active() && i < lista->FieldCount(); ++i) {
        const TField &f = lista->FieldAt(i);
        dm.QImprimeRelatorio.FieldOptions(f.FieldName()) = f.Options();
    }
    // The query is reused between reports, so the previous order is cleared before opening, as its
    // fields may not exist in the new result; the new order is set once the fields are there.
    dm.QImprimeRelatorio.SetIndexFieldNames(QString());
    dm.QImprimeRelatorio.Open();
    dm.QImprimeRelatorio.SetIndexFieldNames(TextoOrdenacao(dm.QOrdenacao).trimmed());
    return true;
}

void ImprimirRelatorio(int codrelatorio, TDBGridC *DGListaModulo)
{
    try {
        TDMRelatorio &dm = CriarDM();
        if (codrelatorio <= 0) {
            ExibeAlerta(u"Não Existe Relatório Para Ser Impresso!"_s, TTipoAlerta::TAPressioneESC);
            return;
        }
        // QCampos, QFiltro and the others all depend on the report's code, so they are reopened
        // together; leaving one out would mix in rows of the report printed before.
        for (DataSet *ds : {&dm.QRelatorio, &dm.QCampos, &dm.QFiltro, &dm.QOrdenacao, &dm.QListaCampoCalcular})
            ReabreRelatorio(*ds, codrelatorio);
        if (dm.QRelatorio.IsEmpty() || !DGListaModulo) {
            ExibeAlerta(u"Não Existe Relatório Para Ser Impresso!"_s, TTipoAlerta::TAPressioneESC);
            return;
        }
        // False means the clerk cancelled the filters, so it ends without a message.
        if (!MontaDadosRelatorio(*DGListaModulo))
            return;
        QStringList avisos;
        TRelatorio relatorio = MontaRelatorioDefinido(dm, avisos);
        if (!avisos.isEmpty())
            ExibeAlerta(avisos.join(u"\r\n"_s), TTipoAlerta::TAPressioneESC);
        dm.QImprimeRelatorio.DisableControls();
        // Turns the controls back on when the block is left, including by an exception from the
        // preview, before the handler below runs.
        struct Religa
        {
            DataSet &ds;
            ~Religa() { ds.EnableControls(); }
        } religa{dm.QImprimeRelatorio};
        VisualizaRelatorio(PreparaRelatorio(relatorio));
    } catch (const std::exception &e) {
        GravaLogErro(Modulo, Tabela, u"ImprimirRelatorio"_s, QString::fromUtf8(e.what()), true, false);
    }
}

void ImprimirGrid(TDBGridC *Grid, const QString &ModuloGrid, const QString &TextoPesquisa,
                  const QString &FiltroAplicado)
{
    try {
        CriarDM();
        if (!Grid)
            throw Exception(u"Não Existe Informação Para Ser Impressa!"_s);
        // The prompt lives in its own block so that it is destroyed before the report is built. A
        // value of 1 means landscape and any other prints as portrait.
        int orientacao = 0;
        {
            TFSelecionaOrientacao prompt;
            prompt.exec();
            orientacao = prompt.orientacao;
        }
        QStringList avisos;
        TRelatorio relatorio =
            MontaRelatorioGrid(*Grid, ModuloGrid, TextoPesquisa, FiltroAplicado, orientacao == 1, avisos);
        if (!avisos.isEmpty())
            ExibeAlerta(avisos.join(u"\r\n"_s), TTipoAlerta::TAPressioneESC);
        DataSet *ds = DataSetDoGrid(*Grid);
        // The report reads the dataset the grid is showing, so its controls are held off while the
        // rows are walked; the guard below releases them on every way out.
        ds->DisableControls();
        struct Religa
        {
            DataSet &ds;
            ~Religa() { ds.EnableControls(); }
        } religa{*ds};
        VisualizaRelatorio(PreparaRelatorio(relatorio));
    } catch (const std::exception &e) {
        GravaLogErro(Modulo, Tabela, u"ImprimirGrid"_s, QString::fromUtf8(e.what()), true, false);
    }
}

} // namespace ModuloRelatorio
