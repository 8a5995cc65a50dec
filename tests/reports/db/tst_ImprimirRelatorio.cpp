#include "RelatorioTeste.h"
#include "TestSupport.h"
#include "TestePdf.h"

#include "dbDMRelatorio.h"
#include "uEditFiltroC.h"
#include "uFiltroRelatorio.h"

#include "report/FontesRelatorio.h"
#include "report/TextoRicoRelatorio.h"
#include "util/FusoHorario.h"
#include "util/Relogio.h"

#include <QImage>
#include <QRegularExpression>
#include <QLabel>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

class ImprimirRelatorioTest : public TesteRelatorio
{
protected:
    // "Cidades de Rondônia": city, UF, hidden IBGE code, money value summed, a calculated
    // double; filtered by UF (default RO) and an IBGE code; sorted by name descending.
    int CriaRelatorioCidades(const QString &valorUf = u"RO"_s)
    {
        const int codigo = Numero(u"insert into relatorio (nomerelatorio, modulo, orientacao, tamanhofonte, zebrado) "
                                  "values ('Cidades de Rondônia', 'Cidade', 'Retrato', 12, true) returning codrelatorio"_s);
        Empresa().Executa(
            u"insert into relatoriocampo (codrelatorio, campo, caption, posicao, visivel, largura, totalizar, tipocampo, "
            "alinhamento, formula, formato) values "
            "(%1, 'nomecidade', 'Cidade', 0, true, 300, false, 'TStringField', 'Esquerda', '', 'Nenhuma'), "
            "(%1, 'uf', 'UF', 1, true, 40, false, 'TStringField', 'Centralizado', '', 'Nenhuma'), "
            "(%1, 'codigomunicipio', 'Código IBGE', 2, false, 80, false, 'TIntegerField', 'Esquerda', '', 'Nenhuma'), "
            "(%1, 'valor', 'Valor', 3, true, 150, true, 'TFloatField', 'Direita', '', 'R$ 2 Casas Decimais'), "
            "(%1, '', 'Dobro', 4, true, 150, false, 'Calculado', 'Direita', '\"valor\" * 2', '2 Casas Decimais')"_s
                .arg(codigo));
        Empresa().Executa(u"insert into relatoriofiltro (codrelatorio, filtro, campo, caption, valorpadrao, tipocampo) "
                          "values (%1, 'Igual', 'uf', 'UF', '%2', 'TStringField'), "
                          "(%1, 'Maior', 'codigomunicipio', 'Código IBGE', '', 'TIntegerField')"_s.arg(QString::number(codigo), valorUf));
        Empresa().Executa(u"insert into relatorioordenacao (codrelatorio, campo, caption, decrescente, posicao) "
                          "values (%1, 'nomecidade', 'Cidade', true, 0)"_s.arg(codigo));
        return codigo;
    }

    // The insurers' list: code, CNPJ, phone and name, and a second row "FIM" in each.
    void ListaSeguradoras()
    {
        m_lista->Close();
        m_lista->SetSQL(u"select codigo, cnpj, telefone, nome from (values (1, '11.444.777/0001-90', '(11)4004-1234', "
                        "'SEGURADORA ALFA'), (2, 'FIM', 'FIM', 'FIM')) as v (codigo, cnpj, telefone, nome) "
                        "order by codigo"_s);
        m_lista->Open();
    }

    // A report without filters of that font size in portrait.
    int CriaRelatorioSemFiltro(int tamanhoFonte)
    {
        return Numero(u"insert into relatorio (nomerelatorio, modulo, orientacao, tamanhofonte, zebrado) "
                      "values ('Seguradoras', 'Cidade', 'Retrato', %1, true) returning codrelatorio"_s.arg(tamanhoFonte));
    }

    // A visible left-aligned column (`campo` empty: a calculated one of `formula`).
    void InsereColuna(int codigo, int posicao, const QString &campo, const QString &caption, double largura,
                      const QString &tipo, const QString &formula = {})
    {
        Empresa().Executa(
            u"insert into relatoriocampo (codrelatorio, campo, caption, posicao, visivel, largura, totalizar, tipocampo, "
            "alinhamento, formula, formato) values (%1, '%2', '%3', %4, true, %5, false, '%6', 'Esquerda', '%7', "
            "'Nenhuma')"_s.arg(QString::number(codigo), campo, caption, QString::number(posicao),
                               QString::number(largura, 'f'), tipo, formula));
    }

    // Prints through the prompt, typing the values into its edits in order (null: leave it).
    void Imprime(int codigo, const QList<std::optional<QString>> &valores, bool confirma = true)
    {
        RespostaModalRelatorio resposta(u"FFiltroRelatorio"_s, [&](QWidget &janela) {
            auto &prompt = static_cast<TFFiltroRelatorio &>(janela);
            const QList<TEditFiltroC *> edits = prompt.Edits();
            for (int i = 0; i < valores.size() && i < edits.size(); ++i)
                if (valores[i])
                    edits[i]->setText(*valores[i]);
            (confirma ? prompt.BtnConfirmar() : prompt.BtnCancelar())->click();
        });
        ModuloRelatorio::ImprimirRelatorio(codigo, m_grid.get());
        EXPECT_TRUE(resposta.Atendeu());
    }
};

TEST_F(ImprimirRelatorioTest, CidadesFiltradasOrdenadasEmPdf)
{
    const int codigo = CriaRelatorioCidades();
    Imprime(codigo, {std::nullopt, u"1100000"_s});
    ASSERT_TRUE(m_respondedor.Textos().isEmpty()) << m_respondedor.Textos().join(u" | "_s).toStdString();
    ASSERT_EQ(SaidasGuardadas().size(), 1u);
    const TSaidaGuardada &saida = SaidasGuardadas().front();
    const int cidades = Numero(u"select count(*) from cidade where uf = 'RO' and codigomunicipio > 1100000"_s);
    ASSERT_GT(cidades, 40);
    EXPECT_EQ(ModuloRelatorio::CriarDM().QImprimeRelatorio.RecordCount(), cidades);
    ASSERT_EQ(saida.lista.paginas.size(), 2u);
    const QString texto = TextoPdf(saida.arquivoPdf);
    EXPECT_TRUE(texto.contains(u"Cidades de Rondônia"_s));
    EXPECT_TRUE(texto.contains(u"TRANSPORTES PANDRIVEL LTDA"_s));
    EXPECT_TRUE(texto.contains(u"R$ 1.234,56"_s));
    EXPECT_TRUE(texto.contains(u"2469,12"_s));
    EXPECT_TRUE(texto.contains(u"1 de 2"_s));
    EXPECT_TRUE(texto.contains(u"2 de 2"_s));
    EXPECT_FALSE(texto.contains(u"Código IBGE"_s));   // hidden field
    EXPECT_FALSE(texto.contains(u"Rio Branco"_s));    // the list's own WHERE (AC) is gone, the filter holds
    // Sorted by name, descending.
    const QString primeira = Empresa().Valor(
        u"select nomecidade from cidade where uf = 'RO' order by nomecidade desc limit 1"_s);
    const QString ultima = Empresa().Valor(u"select nomecidade from cidade where uf = 'RO' order by nomecidade limit 1"_s);
    ASSERT_TRUE(texto.contains(primeira) && texto.contains(ultima));
    EXPECT_LT(texto.indexOf(primeira), texto.indexOf(ultima));
    // The totals: the money column summed, the calculated column always summed.
    const QString total = u"R$ %1"_s.arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(1234.56 * cidades, 'f', 2));
    EXPECT_TRUE(texto.contains(total)) << total.toStdString();
    const QString totalDobro = QString::number(2 * 1234.56 * cidades, 'f', 2).replace(u'.', u',');
    EXPECT_TRUE(texto.contains(totalDobro)) << totalDobro.toStdString();
    EXPECT_EQ(saida.lista.titulo, u"Cidades de Rondônia"_s);
}

TEST_F(ImprimirRelatorioTest, CaptionEmHtmlEDadoComoDigitado)
{
    const int codigo = CriaRelatorioCidades();
    Empresa().Executa(u"update relatoriocampo set caption = '<b>Valor</b> &amp; Total' "
                      "where codrelatorio = %1 and campo = 'valor'"_s.arg(codigo));
    Empresa().Executa(u"update cidade set nomecidade = 'Vila <i>Nova</i> & Cia' "
                      "where codigomunicipio = (select max(codigomunicipio) from cidade where uf = 'RO')"_s);
    Imprime(codigo, {std::nullopt, u"1100000"_s});
    ASSERT_EQ(SaidasGuardadas().size(), 1u) << m_respondedor.Textos().join(u" | "_s).toStdString();
    const QString texto = TextoPdf(SaidasGuardadas().front().arquivoPdf);
    EXPECT_TRUE(texto.contains(u"Valor & Total"_s));
    EXPECT_FALSE(texto.contains(u"<b>"_s) || texto.contains(u"&amp;"_s));
    EXPECT_TRUE(texto.contains(u"Vila <i>Nova</i> & Cia"_s)) << texto.toStdString();
}

// A caption or a formula past the rich-text cost bound (tables nested too deep, spans too wide
// or too tall, too many tables; elements nested too deep; style rules too many for the elements
// they match) prints as plain text, a message names its column, and the rest of the report prints
// as always; an ordinary table in a caption stays rich text. Captions hold 150 characters,
// formulas 1,000 with their expression.
TEST_F(ImprimirRelatorioTest, AlemDoCustoDeTextoRicoImpressoComoTexto)
{
    const QString titulo = u"O título da coluna 2 (campo uf) tem %1 e foi impresso como texto simples."_s;
    const QString formula = u"A fórmula da coluna 4 (campo calculado) tem %1 e foi impressa como texto simples."_s;
    const QString niveis = u"tabelas aninhadas em mais de 4 níveis"_s;
    const QString grandes = u"tabelas grandes demais"_s;
    const QString comum = u"<table><tr><td>U</td><td>F</td></tr></table>"_s;
    const QString elementos = u"elementos aninhados em mais de 100 níveis"_s;
    const QString estilos = u"regras de estilo demais para os seus elementos"_s;
    const QString regras = u"<style>"_s + u"i b{}"_s.repeated(59) + u"</style>"_s;
    const QString media = u"<style>@media screen{b{}%1"_s + u"b{}"_s.repeated(100) + u"}</style>"_s + u"<i>"_s.repeated(40)
        + u"<i>x</i>"_s.repeated(66);
    const struct
    {
        const char *nome;
        QString caption, formula;
        QStringList avisos;
        // What the plain text shows.
        QString impresso = u"<table>"_s;
    } casos[] = {
        {"aninhadas", u"<table><tr><td>"_s.repeated(10), u"<table><tr><td>"_s.repeated(25) + u"x"_s,
         {titulo.arg(niveis), formula.arg(niveis)}},
        {"largas", u"<table><tr>"_s + u"<td colspan=99999>"_s.repeated(7),
         u"<table><tr>"_s + u"<td colspan=99999>"_s.repeated(54), {titulo.arg(grandes), formula.arg(grandes)}},
        {"altas", comum, u"<table>"_s + u"<tr><td rowspan=99999>x"_s.repeated(40), {formula.arg(grandes)}},
        {"largas_aninhadas", u"<table><tr><td><table><tr><td colspan=400>UF"_s,
         u"<table><tr><td><table><tr>"_s + u"<td colspan=99999>"_s.repeated(50), {titulo.arg(grandes), formula.arg(grandes)}},
        {"muitas_pequenas", u"<table><td colspan=999></table>"_s.repeated(4),
         u"<table><tr><td colspan=99>x</table>"_s.repeated(27), {titulo.arg(grandes), formula.arg(grandes)}},
        {"referencias_com_sinal_e_hexa", u"<tr>"_s + u"<t&#+100; colspan=&#+57;9999>"_s.repeated(4),
         u"<table><tr>"_s + u"<t&#x64; col&#X73;pan=&#x39;9999>"_s.repeated(20), {titulo.arg(grandes), formula.arg(grandes)}},
        {"tabelas_por_referencia", u"<t&#97;ble><tr><t&#+100;>"_s.repeated(5),
         u"<table><tr><td rowspan=2 colspan=300><table><tr><td colspan=300>x"_s, {titulo.arg(niveis), formula.arg(grandes)}},
        // Style rules matched against deep inline nesting, in the body or the head; nesting alone;
        // both. A caption with a style sheet of its own stays rich text.
        {"regras_sobre_aninhamento", u"<style>b { color: red }</style><b>UF</b>"_s,
         regras + u"<b>"_s.repeated(40) + u"x"_s, {formula.arg(estilos)}, u"<style>"_s},
        {"regras_na_cabeca", u"UF"_s,
         u"<head><style>"_s + u"p b{}"_s.repeated(60) + u"</style></head>"_s + u"<b>"_s.repeated(40) + u"x"_s,
         {formula.arg(estilos)}, u"<head>"_s},
        {"inline_aninhado", u"UF"_s, u"<i><u>"_s.repeated(51) + u"x"_s, {formula.arg(elementos)}, u"<i><u>"_s},
        {"regras_e_aninhamento", u"UF"_s, regras + u"<b>"_s.repeated(225) + u"x"_s, {formula.arg(elementos)}, u"<style>i"_s},
        {"regras_em_media", u"UF"_s,
         u"<style>@media screen{"_s + u"b{}"_s.repeated(100) + u"}</style>"_s + u"<i>"_s.repeated(40) + u"<i>x</i>"_s.repeated(66),
         {formula.arg(estilos)}, u"<style>@media"_s},
        // A comment, an escape, ";" or ")" inside "@media" leave the rules after it in the block.
        {"comentario_em_media", u"UF"_s, media.arg(u"/*}*/"_s), {formula.arg(estilos)}, u"<style>@media"_s},
        {"escape_em_media", u"UF"_s, media.arg(u"\\}"_s), {formula.arg(estilos)}, u"<style>@media"_s},
        {"ponto_e_virgula_em_media", u"UF"_s, media.arg(u";"_s), {formula.arg(estilos)}, u"<style>@media"_s},
        {"parentese_em_media", u"UF"_s, media.arg(u")"_s), {formula.arg(estilos)}, u"<style>@media"_s},
    };
    const int codigo = CriaRelatorioCidades();
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        const qsizetype antes = m_respondedor.Textos().size();
        LimpaSaidasGuardadas();
        Empresa().Executa(u"update relatoriocampo set caption = '%2' where codrelatorio = %1 and campo = 'uf'"_s.arg(
            QString::number(codigo), caso.caption));
        Empresa().Executa(u"update relatoriocampo set formula = '\"valor\" * 2]%2' "
                          "where codrelatorio = %1 and caption = 'Dobro'"_s.arg(QString::number(codigo), caso.formula));
        Imprime(codigo, {std::nullopt, u"1100000"_s});
        ASSERT_EQ(SaidasGuardadas().size(), 1u) << m_respondedor.Textos().join(u" | "_s).toStdString();
        EXPECT_EQ(m_respondedor.Textos().mid(antes), QStringList{caso.avisos.join(u"\r\n"_s)});
        const TListaExibicao &lista = SaidasGuardadas().front().lista;
        int ricos = 0;
        for (const TPaginaExibicao &pagina : lista.paginas)
            for (const TItemExibicao &item : pagina.itens)
                ricos += item.html && item.texto.contains(u"table"_s) ? 1 : 0;
        // The ordinary caption, once on each page.
        EXPECT_EQ(ricos, caso.caption == comum ? int(lista.paginas.size()) : 0);
        const QString texto = TextoPdf(SaidasGuardadas().front().arquivoPdf);
        for (const QString &impresso : {u"Cidades de Rondônia"_s, u"TRANSPORTES PANDRIVEL LTDA"_s, u"Cidade"_s,
                                        u"R$ 1.234,56"_s, u"2469,12"_s, caso.impresso,
                                        u"1 de %1"_s.arg(lista.paginas.size())})
            EXPECT_TRUE(texto.contains(impresso)) << impresso.toStdString() << "\n" << texto.toStdString();
        const QString primeira = Empresa().Valor(
            u"select nomecidade from cidade where uf = 'RO' order by nomecidade desc limit 1"_s);
        EXPECT_TRUE(texto.contains(primeira));
        if (caso.caption == comum) {
            EXPECT_FALSE(texto.contains(u"<td>U"_s));
        }
    }
}

// Flat tables up to 1,000 cells in a formula print as rich text in every row, with no message.
TEST_F(ImprimirRelatorioTest, TabelasComunsAteOLimiteImpressasComoTextoRico)
{
    const QString tabelas[] = {
        u"<table>"_s + (u"<tr>"_s + u"<td>"_s.repeated(10)).repeated(22),
        u"<table>"_s + u"<tr><td>k<td>w"_s.repeated(50),
        u"<table>"_s + u"<tr><td>k"_s.repeated(71),
        u"<table><tr><td colspan=500>k<tr><td colspan=500>w</table>"_s,
    };
    const int codigo = CriaRelatorioCidades();
    for (const QString &tabela : tabelas) {
        SCOPED_TRACE(tabela.left(40).toStdString());
        LimpaSaidasGuardadas();
        Empresa().Executa(u"update relatoriocampo set formula = '\"valor\" * 2]%2' "
                          "where codrelatorio = %1 and caption = 'Dobro'"_s.arg(QString::number(codigo), tabela));
        Imprime(codigo, {std::nullopt, u"1100000"_s});
        ASSERT_EQ(SaidasGuardadas().size(), 1u);
        EXPECT_TRUE(m_respondedor.Textos().isEmpty()) << m_respondedor.Textos().join(u" | "_s).toStdString();
        int ricos = 0;
        for (const TPaginaExibicao &pagina : SaidasGuardadas().front().lista.paginas)
            for (const TItemExibicao &item : pagina.itens)
                ricos += item.html && item.texto.contains(u"<table>"_s) ? 1 : 0;
        // One in every row and in the totals.
        EXPECT_GT(ricos, 40);
        const QString texto = TextoPdf(SaidasGuardadas().front().arquivoPdf);
        EXPECT_FALSE(texto.contains(u"<t"_s)) << texto.toStdString();
        EXPECT_TRUE(texto.contains(u"R$ 1.234,56"_s));
    }
}

// Items of emptied tables inside items, in a formula printed in one row and in two: rich text with
// no message, and the layout builds from each printed text the tables judged, 973 weighted cells
// (read as the text came, 78,891 cells a row).
TEST_F(ImprimirRelatorioTest, ItensDeTabelasEsvaziadasImpressosComoJulgados)
{
    const QString itens = u"<th colspan=490></tr><li><td><li><table style=\"-qt-table-type: frame\"><li></table>"_s
        + u"<tr/>"_s.repeated(160);
    const int codigo = CriaRelatorioCidades();
    Empresa().Executa(u"update relatoriocampo set formula = '\"valor\" * 2]%2' "
                      "where codrelatorio = %1 and caption = 'Dobro'"_s.arg(QString::number(codigo), itens));
    for (const int linhas : {1, 2}) {
        SCOPED_TRACE(linhas);
        LimpaSaidasGuardadas();
        const QString acima = Empresa().Valor(u"select codigomunicipio from cidade where uf = 'RO' "
                                              "order by codigomunicipio desc offset %1 limit 1"_s.arg(linhas));
        Imprime(codigo, {std::nullopt, acima});
        ASSERT_EQ(SaidasGuardadas().size(), 1u);
        EXPECT_TRUE(m_respondedor.Textos().isEmpty()) << m_respondedor.Textos().join(u" | "_s).toStdString();
        int ricos = 0;
        for (const TPaginaExibicao &pagina : SaidasGuardadas().front().lista.paginas)
            for (const TItemExibicao &item : pagina.itens) {
                if (!item.html || !item.texto.contains(u"<li>"_s))
                    continue;
                ++ricos;
                const TTextoRicoRelatorio julgado = JulgaTextoRicoRelatorio(item.texto);
                ASSERT_TRUE(julgado.custo.Dentro());
                EXPECT_EQ(julgado.custo.celulas, 973);
                TDocumentoTextoRelatorio documento;
                MontaDocumentoRelatorio(documento, item.texto, item.fonte, item.alinhamento, item.quebraLinha,
                                        item.ret.width(), DispositivoMedidaRelatorio());
                std::vector<std::pair<int, int>> montadas;
                std::vector<QTextFrame *> pendentes{documento.rootFrame()};
                while (!pendentes.empty()) {
                    QTextFrame *quadro = pendentes.back();
                    pendentes.pop_back();
                    if (const auto *tabela = qobject_cast<QTextTable *>(quadro))
                        montadas.emplace_back(tabela->rows(), tabela->columns());
                    for (QTextFrame *filho : quadro->childFrames())
                        pendentes.push_back(filho);
                }
                std::vector<std::pair<int, int>> julgadas;
                for (const TTabelaJulgadaRelatorio &t : julgado.tabelas)
                    julgadas.emplace_back(t.linhas, t.colunas);
                std::sort(montadas.begin(), montadas.end());
                std::sort(julgadas.begin(), julgadas.end());
                EXPECT_EQ(montadas, julgadas);
            }
        // One in every row and one in the totals.
        EXPECT_EQ(ricos, linhas + 1);
        const QString texto = TextoPdf(SaidasGuardadas().front().arquivoPdf);
        EXPECT_TRUE(texto.contains(u"R$ 1.234,56"_s)) << texto.toStdString();
        EXPECT_FALSE(texto.contains(u"<li>"_s)) << texto.toStdString();
    }
}

// Red pixels of a page drawn at `dpi` within the box of a word (in points).
int PixelsVermelhos(const QImage &pagina, const QRectF &caixa, int dpi)
{
    const QRect area = QRectF(caixa.topLeft() * dpi / 72, caixa.bottomRight() * dpi / 72).toAlignedRect() & pagina.rect();
    int vermelhos = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb cor = pagina.pixel(x, y);
            vermelhos += qRed(cor) > 150 && qGreen(cor) < 90 && qBlue(cor) < 90 ? 1 : 0;
        }
    return vermelhos;
}

// A style sheet in a formula's text prints as the layout reads it written back from the rules
// read: in the head, or with a stray piece after a rule (a brace or ";" left out, so the rule
// after it holds; a ")" or an escape left out with the rule it stands in; a string or a "{"
// take the rest), or inside "@media" with a comment or an escape in it. The word "um" is red in
// every row, or black in every row, and the words before it in the column's black.
TEST_F(ImprimirRelatorioTest, EstilosImpressosComoOLayoutLe)
{
    const struct
    {
        const char *nome;
        QString estilo;
        bool vermelho = true;
    } casos[] = {
        {"na_cabeca", u"<head><style>b { color: red }</style></head>"_s},
        {"chave_sobrando", u"<style>b,b{}} b{color:red}</style>"_s},
        {"ponto_e_virgula_sobrando", u"<style>b,b{}; b{color:red}</style>"_s},
        {"parentese_sobrando", u"<style>b,b{}) b{color:red}</style>"_s, false},
        {"escape_sobrando", u"<style>b,b{}\\} b{color:red}</style>"_s, false},
        {"comentario_sobrando", u"<style>b,b{}/*}*/ b{color:red}</style>"_s},
        {"referencia_sobrando", u"<style>b,b{}&#125; b{color:red}</style>"_s},
        {"aspas_sobrando", u"<style>b,b{}\" b{color:red}</style>"_s, false},
        {"chave_aberta_sobrando", u"<style>b,b{}{ b{color:red}</style>"_s, false},
        {"comentario_em_media", u"<style>@media screen{i{}/*}*/ b{color:red}}</style>"_s},
        {"escape_em_media", u"<style>@media screen{i{}\\} u{} b{color:red}}</style>"_s},
    };
    const int codigo = CriaRelatorioCidades();
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        LimpaSaidasGuardadas();
        Empresa().Executa(u"update relatoriocampo set formula = '\"valor\" * 2]%2 antes <b>um</b>' "
                          "where codrelatorio = %1 and caption = 'Dobro'"_s.arg(QString::number(codigo), caso.estilo));
        Imprime(codigo, {std::nullopt, u"1100000"_s});
        ASSERT_EQ(SaidasGuardadas().size(), 1u);
        EXPECT_TRUE(m_respondedor.Textos().isEmpty()) << m_respondedor.Textos().join(u" | "_s).toStdString();
        const QString arquivo = SaidasGuardadas().front().arquivoPdf;
        constexpr int dpi = 144;
        const QImage pagina = PaginaPdf(arquivo, 1, dpi);
        ASSERT_FALSE(pagina.isNull());
        int uns = 0;
        int outras = 0;
        for (const PalavraPdf &palavra : PalavrasPdf(arquivo)) {
            if (palavra.pagina != 1)
                continue;
            SCOPED_TRACE(palavra.texto.toStdString());
            if (palavra.texto.startsWith(u"um"_s)) {
                ++uns;
                if (caso.vermelho) {
                    EXPECT_GT(PixelsVermelhos(pagina, palavra.caixa, dpi), 20);
                } else {
                    EXPECT_EQ(PixelsVermelhos(pagina, palavra.caixa, dpi), 0);
                }
            } else if (palavra.texto == u"antes"_s || palavra.texto == u"2469,12"_s) {
                ++outras;
                EXPECT_EQ(PixelsVermelhos(pagina, palavra.caixa, dpi), 0);
            }
        }
        // One in every row of the first page.
        EXPECT_GT(uns, 20);
        EXPECT_EQ(outras, 2 * uns);
    }
}

// The words of a page whose middle falls inside a box of the display list (report units), line by
// line from the top and left to right, joined without spaces.
QString PalavrasNaCaixa(const std::vector<PalavraPdf> &palavras, int pagina, const QRectF &caixa)
{
    const double ponto = 72.0 / 96.0;
    const QRectF area = QRectF(caixa.topLeft() * ponto, caixa.bottomRight() * ponto).adjusted(-0.5, -0.5, 0.5, 0.5);
    std::vector<const PalavraPdf *> dentro;
    for (const PalavraPdf &palavra : palavras)
        if (palavra.pagina == pagina && area.contains(palavra.caixa.center()))
            dentro.push_back(&palavra);
    std::sort(dentro.begin(), dentro.end(),
              [](const PalavraPdf *a, const PalavraPdf *b) { return a->caixa.center().y() < b->caixa.center().y(); });
    // Lines: words whose middles stand within 2 points of the line's first one.
    for (std::size_t inicio = 0; inicio < dentro.size();) {
        std::size_t fim = inicio + 1;
        while (fim < dentro.size() && dentro[fim]->caixa.center().y() - dentro[inicio]->caixa.center().y() < 2)
            ++fim;
        std::sort(dentro.begin() + std::ptrdiff_t(inicio), dentro.begin() + std::ptrdiff_t(fim),
                  [](const PalavraPdf *a, const PalavraPdf *b) { return a->caixa.left() < b->caixa.left(); });
        inicio = fim;
    }
    QString texto;
    for (const PalavraPdf *palavra : dentro)
        texto += palavra->texto;
    return texto;
}

QString SemEspacos(QString texto)
{
    return texto.remove(QRegularExpression(u"\\s"_s));
}

// A value longer than its squeezed column wraps and its row grows to show every line, a rich text
// of a table and a list within the bound too; a stored width past the page prints at the page's
// width with a message; a row taller than the page's body is cut at the page's end, marked
// "(cortado)". Each read back from the PDF inside the cell it belongs to, the next row under it.
TEST_F(ImprimirRelatorioTest, ValorInteiroOuCortadoComMarca)
{
    ListaSeguradoras();
    QString itens;
    for (int i = 1; i <= 90; ++i)
        itens += u"<li>%1"_s.arg(i);
    QString numeros;
    for (int i = 1; i <= 90; ++i)
        numeros += QString::number(i);
    const QString tabelaELista = u"2]<table border=1><tr><td>Apólice</td><td>Vencimento</td></tr>"
                                 "<tr><td>778899</td><td>31/12/2026</td></tr></table>"
                                 "<ul><li>Carga seca</li><li>Carga frigorificada</li><li>Último item</li></ul>[3"_s;
    const QString impressoTabela = u"2 Apólice Vencimento 778899 31/12/2026 Carga seca Carga frigorificada Último item 3"_s;
    const struct
    {
        const char *nome;
        QString campo;          // empty: a calculated column of `formula`
        QString formula;
        double largura;
        double larguraCodigos;  // of the three columns Código beside it
        QString valor;          // as the first row prints it, whitespace aside
        QString proximo;        // the second row
        QString aviso;
        bool cortado = false;
    } casos[] = {
        {"cnpj", u"cnpj"_s, {}, 150, 700, u"11.444.777/0001-90"_s, u"FIM"_s, {}},
        {"telefone", u"telefone"_s, {}, 110, 700, u"(11)4004-1234"_s, u"FIM"_s, {}},
        {"nome", u"nome"_s, {}, 120, 700, u"SEGURADORA ALFA"_s, u"FIM"_s, {}},
        {"tabela_e_lista", {}, tabelaELista, 250, 150, impressoTabela, impressoTabela, {}},
        {"largura_alem_da_pagina", u"nome"_s, {}, 65200, 30, u"SEGURADORA ALFA"_s, u"FIM"_s,
         u"A largura da coluna 1 (campo nome) é 65200, fora de 15 a 751 (a menor largura que mostra um caractere da "
         "fonte de tamanho 10 e a largura útil da página em Retrato): foi impressa com 751."_s},
        // The list from its start down to the page's end, then the mark; the next row the same
        // on the next page.
        {"mais_alta_que_a_pagina", {}, u"2]<ul>"_s + itens + u"</ul>[3"_s, 300, 30, u"2"_s + numeros + u"3"_s, {}, {},
         true},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        LimpaSaidasGuardadas();
        const qsizetype antes = m_respondedor.Textos().size();
        const int codigo = CriaRelatorioSemFiltro(10);
        InsereColuna(codigo, 0, caso.campo, u"Valor"_s, caso.largura,
                     caso.campo.isEmpty() ? u"Calculado"_s : u"TStringField"_s, caso.formula);
        for (int i = 1; i <= 3; ++i)
            InsereColuna(codigo, i, u"codigo"_s, u"Código"_s, caso.larguraCodigos, u"TIntegerField"_s);
        ModuloRelatorio::ImprimirRelatorio(codigo, m_grid.get());
        ASSERT_EQ(SaidasGuardadas().size(), 1u) << m_respondedor.Textos().join(u" | "_s).toStdString();
        EXPECT_EQ(m_respondedor.Textos().mid(antes), caso.aviso.isEmpty() ? QStringList() : QStringList{caso.aviso});
        const TListaExibicao &saida = SaidasGuardadas().front().lista;
        const std::vector<PalavraPdf> palavras = PalavrasPdf(SaidasGuardadas().front().arquivoPdf);
        // Each column's cells with their pages, row by row; the value's column first.
        std::vector<QString> nomes;
        std::map<QString, std::vector<std::pair<int, const TItemExibicao *>>> colunas;
        double fimDoCorpo = 0;
        for (const TPaginaExibicao &pagina : saida.paginas)
            for (const TItemExibicao &item : pagina.itens) {
                if (item.nome == u"SysMemo3"_s)
                    fimDoCorpo = item.ret.top();
                if (item.banda != u"MasterData1"_s || item.nome == u"MemoZebra"_s)
                    continue;
                if (!colunas.count(item.nome))
                    nomes.push_back(item.nome);
                colunas[item.nome].emplace_back(pagina.numero, &item);
            }
        ASSERT_EQ(nomes.size(), 4u);
        const auto &valor = colunas[nomes.front()];
        ASSERT_EQ(valor.size(), 2u);
        const auto &[pagina, celula] = valor.front();
        const auto &[proxima, outra] = valor.back();
        for (const auto &[numero, item] : valor) {
            const QString impresso = PalavrasNaCaixa(palavras, numero, item->ret);
            if (!caso.cortado) {
                EXPECT_EQ(impresso, SemEspacos(item == celula ? caso.valor : caso.proximo));
                continue;
            }
            ASSERT_TRUE(impresso.endsWith(u"(cortado)"_s)) << impresso.toStdString();
            const QString mostrado = impresso.chopped(9);
            EXPECT_TRUE(caso.valor.startsWith(mostrado)) << mostrado.toStdString();
            EXPECT_GT(mostrado.size(), 60);
            EXPECT_LT(mostrado.size(), caso.valor.size());
            EXPECT_LE(item->ret.bottom(), fimDoCorpo + 0.01);
        }
        for (std::size_t i = 1; i < nomes.size(); ++i) {
            const auto &codigos = colunas[nomes[i]];
            ASSERT_EQ(codigos.size(), 2u);
            EXPECT_EQ(PalavrasNaCaixa(palavras, codigos.front().first, codigos.front().second->ret), u"1"_s);
            EXPECT_EQ(PalavrasNaCaixa(palavras, codigos.back().first, codigos.back().second->ret), u"2"_s);
        }
        // The next row starts under the first, on the next page when the first was cut.
        EXPECT_EQ(proxima, caso.cortado ? pagina + 1 : pagina);
        EXPECT_TRUE(proxima > pagina || outra->ret.top() >= celula->ret.bottom() - 0.01);
    }
}

// Every column the clerk set prints its caption and its values whole, at font 30: a stored width of
// 0 (the column's default) at its caption's width, the caption on one line; one narrower than a
// character at the narrowest that shows one, with a message; the narrowest accepted as stored.
// Read back from the PDF inside each cell's box.
TEST_F(ImprimirRelatorioTest, ColunaEstreitaImprimeTituloEValores)
{
    ListaSeguradoras();
    const double minima = ModuloRelatorio::LarguraMinimaColuna(ModuloRelatorio::FonteColuna(30), false);
    ASSERT_GT(minima, 30);
    const QString aviso = u"A largura da coluna %1 (campo %2) é 1, fora de %3 a 751 (a menor largura que mostra um "
                          "caractere da fonte de tamanho 30 e a largura útil da página em Retrato): foi impressa com %3."_s;
    const struct
    {
        QString campo, caption;
        QStringList valores;   // the two rows, whitespace aside
    } colunas[] = {
        {u"nome"_s, u"Nome"_s, {u"SEGURADORAALFA"_s, u"FIM"_s}},
        {u"telefone"_s, u"Fone"_s, {u"(11)4004-1234"_s, u"FIM"_s}},
        {u"codigo"_s, u"Cód"_s, {u"1"_s, u"2"_s}},
    };
    QStringList avisosUm;
    for (int i = 0; i < 3; ++i)
        avisosUm << aviso.arg(i + 1).arg(colunas[i].campo, QString::number(minima));
    const struct
    {
        const char *nome;
        double largura;
        QStringList avisos;
    } casos[] = {
        {"zero", 0, {}},
        {"um", 1, avisosUm},
        {"menor_aceita", minima, {}},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        LimpaSaidasGuardadas();
        const qsizetype antes = m_respondedor.Textos().size();
        const int codigo = CriaRelatorioSemFiltro(30);
        for (int i = 0; i < 3; ++i)
            InsereColuna(codigo, i, colunas[i].campo, colunas[i].caption, caso.largura,
                         i == 2 ? u"TIntegerField"_s : u"TStringField"_s);
        ModuloRelatorio::ImprimirRelatorio(codigo, m_grid.get());
        ASSERT_EQ(SaidasGuardadas().size(), 1u) << m_respondedor.Textos().join(u" | "_s).toStdString();
        EXPECT_EQ(m_respondedor.Textos().mid(antes),
                  caso.avisos.isEmpty() ? QStringList() : QStringList{caso.avisos.join(u"\r\n"_s)});
        const TListaExibicao &saida = SaidasGuardadas().front().lista;
        const QString arquivo = SaidasGuardadas().front().arquivoPdf;
        const std::vector<PalavraPdf> palavras = PalavrasPdf(arquivo);
        const QString texto = TextoPdf(arquivo);
        EXPECT_FALSE(texto.contains(u"(cortado)"_s) || texto.contains(u"\u2026"_s)) << texto.toStdString();
        // Each column's caption on every page and its cells in order, by the items' left edge.
        std::map<int, std::vector<std::pair<int, const TItemExibicao *>>> titulos, celulas;
        for (const TPaginaExibicao &pagina : saida.paginas)
            for (const TItemExibicao &item : pagina.itens) {
                const int esquerda = qRound(item.ret.left());
                if (item.banda == u"PageHeader1"_s && !item.texto.isEmpty())
                    titulos[esquerda].emplace_back(pagina.numero, &item);
                else if (item.banda == u"MasterData1"_s && item.nome != u"MemoZebra"_s)
                    celulas[esquerda].emplace_back(pagina.numero, &item);
            }
        ASSERT_EQ(titulos.size(), 3u);
        ASSERT_EQ(celulas.size(), 3u);
        auto titulo = titulos.begin();
        auto celula = celulas.begin();
        for (const auto &coluna : colunas) {
            SCOPED_TRACE(coluna.campo.toStdString());
            for (const auto &[pagina, item] : titulo->second)
                EXPECT_EQ(PalavrasNaCaixa(palavras, pagina, item->ret), coluna.caption);
            if (caso.largura > 0) {
                EXPECT_NEAR(titulo->second.front().second->ret.width(), minima, 1e-6);
            }
            ASSERT_EQ(celula->second.size(), 2u);
            for (std::size_t linha = 0; linha < 2; ++linha) {
                const auto &[pagina, item] = celula->second[linha];
                EXPECT_EQ(PalavrasNaCaixa(palavras, pagina, item->ret), coluna.valores[qsizetype(linha)]);
            }
            ++titulo;
            ++celula;
        }
        // At its caption's width, a caption prints on one line: one word, not a letter a line.
        const bool inteiro = std::any_of(palavras.begin(), palavras.end(),
                                         [](const PalavraPdf &p) { return p.texto == u"Nome"_s; });
        EXPECT_EQ(inteiro, caso.largura == 0);
    }
}

// Columns that pass the page are narrowed by what they have above their smallest width, so a
// narrow one beside a wide one still shows its characters; those that pass it even at their
// smallest are left out with a message naming them. The rest print caption and values whole.
TEST_F(ImprimirRelatorioTest, ColunasAlemDaPaginaNaoFicamMenoresQueUmCaractere)
{
    ListaSeguradoras();
    const double minima = ModuloRelatorio::LarguraMinimaColuna(ModuloRelatorio::FonteColuna(30), false);
    const struct
    {
        const char *nome;
        double larguraNome;   // of the first column, the insurer's name; 0: none
        int codigos;          // columns of the code beside it, at the smallest width
        int impressas;
        QString aviso;
    } casos[] = {
        {"larga_e_estreitas", 600, 16, 17, {}},
        {"estreitas_demais", 0, 20, 17,
         u"Não couberam na página em Retrato, nem com a menor largura que mostra um caractere, e não foram "
         "impressas: coluna 18 (campo codigo), coluna 19 (campo codigo), coluna 20 (campo codigo)."_s},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        LimpaSaidasGuardadas();
        const qsizetype antes = m_respondedor.Textos().size();
        const int codigo = CriaRelatorioSemFiltro(30);
        QStringList captions;
        if (caso.larguraNome > 0) {
            InsereColuna(codigo, 0, u"nome"_s, u"N"_s, caso.larguraNome, u"TStringField"_s);
            captions << u"N"_s;
        }
        for (int i = 1; i <= caso.codigos; ++i) {
            InsereColuna(codigo, i, u"codigo"_s, u"C%1"_s.arg(i), minima, u"TIntegerField"_s);
            captions << u"C%1"_s.arg(i);
        }
        ModuloRelatorio::ImprimirRelatorio(codigo, m_grid.get());
        ASSERT_EQ(SaidasGuardadas().size(), 1u) << m_respondedor.Textos().join(u" | "_s).toStdString();
        EXPECT_EQ(m_respondedor.Textos().mid(antes), caso.aviso.isEmpty() ? QStringList() : QStringList{caso.aviso});
        const std::vector<PalavraPdf> palavras = PalavrasPdf(SaidasGuardadas().front().arquivoPdf);
        const TPaginaExibicao &pagina = SaidasGuardadas().front().lista.paginas.front();
        // The captions and the first row's cells, left to right.
        std::vector<const TItemExibicao *> titulos;
        std::map<double, std::vector<const TItemExibicao *>> linhas;
        for (const TItemExibicao &item : pagina.itens) {
            if (item.banda == u"PageHeader1"_s && !item.texto.isEmpty())
                titulos.push_back(&item);
            else if (item.banda == u"MasterData1"_s && item.nome != u"MemoZebra"_s)
                linhas[item.ret.top()].push_back(&item);
        }
        ASSERT_FALSE(linhas.empty());
        const std::vector<const TItemExibicao *> &celulas = linhas.begin()->second;
        ASSERT_EQ(titulos.size(), std::size_t(caso.impressas));
        ASSERT_EQ(celulas.size(), std::size_t(caso.impressas));
        for (int i = 0; i < caso.impressas; ++i) {
            SCOPED_TRACE(i);
            EXPECT_GE(titulos[std::size_t(i)]->ret.width(), minima - 1e-6);
            EXPECT_EQ(PalavrasNaCaixa(palavras, 1, titulos[std::size_t(i)]->ret), captions[i]);
            EXPECT_EQ(PalavrasNaCaixa(palavras, 1, celulas[std::size_t(i)]->ret),
                      caso.larguraNome > 0 && i == 0 ? u"SEGURADORAALFA"_s : u"1"_s);
            EXPECT_LE(celulas[std::size_t(i)]->ret.right(), pagina.tamanho.width() - 5 * UnidadesPorMm + 1e-6);
        }
    }
}

// A row taller than the page's body starts on the page it comes to when that page's body is empty,
// the first page too, and is cut at the page's end; after a short row it goes to the next page.
// No page holds headers only (a totals band with nothing to total does not open one), and every
// cell of a row spans the whole row, its zebra fill with it.
TEST_F(ImprimirRelatorioTest, LinhaMaisAltaQueAPaginaNaoDeixaPaginaSoDeCabecalhos)
{
    const QString alta = u"palavra "_s.repeated(2000);
    const struct
    {
        const char *nome;
        QStringList textos;   // the rows' values, coded 101, 102...
        std::vector<int> paginas;
    } casos[] = {
        {"so_ela", {alta}, {1}},
        {"entre_curtas", {u"curta"_s, alta, u"fim"_s}, {1, 2, 3}},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        LimpaSaidasGuardadas();
        QStringList linhas;
        for (qsizetype i = 0; i < caso.textos.size(); ++i)
            linhas << u"(%1, '%2')"_s.arg(101 + i).arg(caso.textos[i]);
        m_lista->Close();
        m_lista->SetSQL(u"select codigo, texto from (values %1) as v (codigo, texto) order by codigo"_s.arg(
            linhas.join(u", "_s)));
        m_lista->Open();
        const int codigo = CriaRelatorioSemFiltro(10);
        InsereColuna(codigo, 0, u"texto"_s, u"Texto"_s, 300, u"TStringField"_s);
        InsereColuna(codigo, 1, u"codigo"_s, u"Código"_s, 60, u"TIntegerField"_s);
        ModuloRelatorio::ImprimirRelatorio(codigo, m_grid.get());
        ASSERT_EQ(SaidasGuardadas().size(), 1u) << m_respondedor.Textos().join(u" | "_s).toStdString();
        const TListaExibicao &saida = SaidasGuardadas().front().lista;
        // The rows by page, each as its items.
        std::vector<int> paginas;
        for (const TPaginaExibicao &pagina : saida.paginas) {
            std::map<double, std::vector<const TItemExibicao *>> porTopo;
            for (const TItemExibicao &item : pagina.itens)
                if (item.banda == u"MasterData1"_s)
                    porTopo[item.ret.top()].push_back(&item);
            EXPECT_FALSE(porTopo.empty()) << "página " << pagina.numero << " só de cabeçalhos";
            for (const auto &[topo, itens] : porTopo) {
                ASSERT_EQ(itens.size(), 3u);
                for (const TItemExibicao *item : itens)
                    EXPECT_NEAR(item->ret.bottom(), itens.front()->ret.bottom(), 1e-6) << item->nome.toStdString();
                paginas.push_back(pagina.numero);
            }
        }
        EXPECT_EQ(paginas, caso.paginas);
        // On paper: each code on the page its row is on.
        const QStringList paginasPdf = TextoPdf(SaidasGuardadas().front().arquivoPdf).split(u'\f', Qt::SkipEmptyParts);
        ASSERT_EQ(paginasPdf.size(), qsizetype(saida.paginas.size()));
        for (std::size_t i = 0; i < caso.paginas.size(); ++i)
            EXPECT_TRUE(paginasPdf[caso.paginas[i] - 1].contains(QString::number(101 + i))) << i;
    }
}

// The date and time a user report and a grid print show are the program's wall clock (the
// issuer's state, Manaus here), not the machine's: 02:30 UTC on New Year's Day is still the eve.
TEST_F(ImprimirRelatorioTest, DataEHoraNoFusoDoPrograma)
{
    const QString ufAntes = UFDoEmitente();
    struct Restaura
    {
        QString uf;
        ~Restaura()
        {
            DefineRelogio({});
            DefinirUFDoEmitente(uf);
        }
    } restaura{ufAntes};
    Empresa().Executa(u"update emitente set codcidade = (select codcidade from cidade where codigomunicipio = 1302603)"_s);
    Empresa().DM().TabEmitente.Close();
    Empresa().DM().TabEmitente.Open();
    Empresa().DM().AplicaFusoDoEmitente();
    ASSERT_EQ(UFDoEmitente(), u"AM"_s);
    DefineRelogio([] { return QDateTime(QDate(2025, 1, 1), QTime(2, 30, 15), Qt::UTC); });
    const int codigo = CriaRelatorioCidades();
    Imprime(codigo, {std::nullopt, u"1100000"_s});
    RespostaModalRelatorio orientacao(u"FSelecionaOrientacao"_s, [](QWidget &janela) {
        janela.findChild<QPushButton *>(u"BtnRetrato"_s)->click();
    });
    ModuloRelatorio::ImprimirGrid(m_grid.get(), u"Cidade"_s, QString(), QString());
    ASSERT_EQ(SaidasGuardadas().size(), 2u) << m_respondedor.Textos().join(u" | "_s).toStdString();
    for (const TSaidaGuardada &saida : SaidasGuardadas()) {
        SCOPED_TRACE(saida.lista.titulo.toStdString());
        const TPaginaExibicao &pagina = saida.lista.paginas.front();
        ASSERT_EQ(pagina.Itens(u"SysMemo2"_s).size(), 1u);
        ASSERT_EQ(pagina.Itens(u"SysMemo1"_s).size(), 1u);
        EXPECT_EQ(pagina.Itens(u"SysMemo2"_s).front()->texto, u"31/12/2024"_s);
        EXPECT_EQ(pagina.Itens(u"SysMemo1"_s).front()->texto, u"22:30:15"_s);
        const QString texto = TextoPdf(saida.arquivoPdf);
        EXPECT_TRUE(texto.contains(u"31/12/2024"_s) && texto.contains(u"22:30:15"_s)) << texto.left(400).toStdString();
    }
}

TEST_F(ImprimirRelatorioTest, SemCampoVisivelPaisagemEGeometria)
{
    const int codigo = CriaRelatorioCidades();
    Empresa().Executa(u"delete from relatoriofiltro where codrelatorio = %1"_s.arg(codigo));
    Empresa().Executa(u"update relatorio set orientacao = 'Qualquer', tamanhofonte = null where codrelatorio = %1"_s.arg(codigo));
    ModuloRelatorio::ImprimirRelatorio(codigo, m_grid.get());
    ASSERT_EQ(SaidasGuardadas().size(), 1u) << m_respondedor.Textos().join(u" | "_s).toStdString();
    const TPaginaExibicao &pagina = SaidasGuardadas().front().lista.paginas.front();
    EXPECT_TRUE(pagina.paisagem);
    // Columns from left 2 with a gap of 2, in the page header and the data band alike; an
    // empty font size prints at 10.
    std::vector<double> esquerdas;
    for (const TItemExibicao &item : pagina.itens)
        if (item.banda == u"PageHeader1"_s && !item.texto.isEmpty())
            esquerdas.push_back(item.ret.left() - 5 * UnidadesPorMm);
    ASSERT_EQ(esquerdas.size(), 4u);
    EXPECT_NEAR(esquerdas[0], 2, 1e-6);
    EXPECT_NEAR(esquerdas[1], 2 + 300 + 2, 1e-6);
    EXPECT_NEAR(esquerdas[2], 2 + 300 + 2 + 40 + 2, 1e-6);
    const auto zebras = pagina.Itens(u"MemoZebra"_s);
    ASSERT_GE(zebras.size(), 2u);
    EXPECT_NEAR(zebras[1]->ret.top() - zebras[0]->ret.top(), 17.00787402, 1e-6);

    // No visible field: title, caption box, totals line and one empty band per row.
    LimpaSaidasGuardadas();
    Empresa().Executa(u"update relatoriocampo set visivel = false where codrelatorio = %1"_s.arg(codigo));
    ModuloRelatorio::ImprimirRelatorio(codigo, m_grid.get());
    ASSERT_EQ(SaidasGuardadas().size(), 1u);
    const TListaExibicao &lista = SaidasGuardadas().front().lista;
    int faixas = 0;
    for (const TPaginaExibicao &p : lista.paginas)
        faixas += int(p.Itens(u"MemoZebra"_s).size());
    EXPECT_EQ(faixas, Numero(u"select count(*) from cidade"_s));
    EXPECT_EQ(lista.paginas.front().Itens(u"TITULO"_s).front()->texto, u"Cidades de Rondônia"_s);
    int molduras = 0;
    for (const TItemExibicao &item : lista.paginas.back().itens)
        if (item.texto.isEmpty() && item.bordas.Alguma() && item.tipo == TTipoControle::Texto)
            ++molduras;
    EXPECT_EQ(molduras, 2);   // the caption box and the line above the totals
}

TEST_F(ImprimirRelatorioTest, CanceladoOuSemCodigoNaoImprime)
{
    const int codigo = CriaRelatorioCidades();
    Imprime(codigo, {}, false);
    EXPECT_TRUE(SaidasGuardadas().empty());
    EXPECT_TRUE(m_respondedor.Textos().isEmpty());
    ModuloRelatorio::ImprimirRelatorio(0, m_grid.get());
    EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Não Existe Relatório Para Ser Impresso!"_s});
    EXPECT_TRUE(SaidasGuardadas().empty());
}

TEST_F(ImprimirRelatorioTest, AspasECampoEstranhoNaoAlcancamOSql)
{
    const int antes = Numero(u"select count(*) from cidade"_s);
    const int codigo = CriaRelatorioCidades();
    Imprime(codigo, {u"RO' or '1'='1"_s, std::nullopt});
    ASSERT_EQ(SaidasGuardadas().size(), 1u);
    EXPECT_EQ(ModuloRelatorio::CriarDM().QImprimeRelatorio.RecordCount(), 0);
    // A stored filter on a column the list lacks is refused before any SQL runs.
    Empresa().Executa(u"update relatoriofiltro set campo = 'uf = uf; delete from cidade; --' where codrelatorio = %1 "
                      "and campo = 'uf'"_s.arg(codigo));
    ModuloRelatorio::ImprimirRelatorio(codigo, m_grid.get());
    EXPECT_EQ(SaidasGuardadas().size(), 1u);
    ASSERT_EQ(m_respondedor.Textos().size(), 1);
    EXPECT_TRUE(m_respondedor.Textos().front().contains(u"O filtro UF usa um campo que a lista não tem"_s));
    EXPECT_EQ(Numero(u"select count(*) from cidade"_s), antes);
}

TEST_F(ImprimirRelatorioTest, ValorInvalidoMantemOPrompt)
{
    const int codigo = CriaRelatorioCidades();
    bool ficou = false;
    RespostaModalRelatorio resposta(u"FFiltroRelatorio"_s, [&](QWidget &janela) {
        auto &prompt = static_cast<TFFiltroRelatorio &>(janela);
        prompt.Edits()[1]->setText(u"1;drop"_s);
        prompt.BtnConfirmar()->click();
        ficou = prompt.isVisible();
        prompt.BtnCancelar()->click();
    });
    ModuloRelatorio::ImprimirRelatorio(codigo, m_grid.get());
    EXPECT_TRUE(ficou);
    EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Valor inválido no filtro Código IBGE."_s});
    EXPECT_TRUE(SaidasGuardadas().empty());
}

TEST_F(ImprimirRelatorioTest, PromptDeQuatorzeEQuinzeFiltros)
{
    for (const int filtros : {14, 15}) {
        const int codigo = CriaRelatorioCidades();
        Empresa().Executa(u"delete from relatoriofiltro where codrelatorio = %1"_s.arg(codigo));
        for (int i = 0; i < filtros; ++i)
            Empresa().Executa(u"insert into relatoriofiltro (codrelatorio, filtro, campo, caption, tipocampo) "
                              "values (%1, 'Maior', 'codigomunicipio', 'IBGE %2', 'TIntegerField')"_s.arg(codigo).arg(i));
        QSize tamanho;
        QStringList rotulos;
        RespostaModalRelatorio resposta(u"FFiltroRelatorio"_s, [&](QWidget &janela) {
            auto &prompt = static_cast<TFFiltroRelatorio &>(janela);
            tamanho = prompt.frameGeometry().size();
            for (QLabel *l : prompt.ScrollBox()->findChildren<QLabel *>())
                rotulos << l->text();
            prompt.BtnCancelar()->click();
        });
        ModuloRelatorio::ImprimirRelatorio(codigo, m_grid.get());
        ASSERT_TRUE(resposta.Atendeu());
        EXPECT_EQ(rotulos.size(), filtros);
        EXPECT_EQ(rotulos.front(), u"IBGE 0 (Maior)"_s);
        if (filtros == 14) {
            EXPECT_EQ(tamanho.height(), 4 + 14 * 40 + 85);
        } else {
            EXPECT_EQ(tamanho.width(), 255);
            EXPECT_LT(tamanho.height(), 4 + 15 * 40 + 85);
        }
    }
}

TEST_F(ImprimirRelatorioTest, MontaFormulaETextoDeOrdenacao)
{
    const int codigo = CriaRelatorioCidades();
    TDMRelatorio &dm = ModuloRelatorio::CriarDM();
    for (DataSet *ds : {&dm.QListaCampoCalcular, &dm.QOrdenacao}) {
        ds->Close();
        ds->ParamByName(u"codrelatorio"_s).SetValue(codigo);
        ds->Open();
    }
    EXPECT_EQ(ModuloRelatorio::MontaFormula(u"\"VALOR\" * \"Quantidade\""_s, false),
              u"[<DSImprimeRelatorio.\"valor\"> * \"Quantidade\"]"_s);
    EXPECT_EQ(ModuloRelatorio::MontaFormula(u"\"Valor\" * 2"_s, true),
              u"[sum(<DSImprimeRelatorio.\"valor\"> * 2 ,MasterData1)]"_s);
    EXPECT_EQ(ModuloRelatorio::TextoOrdenacao(dm.QOrdenacao), u" nomecidade desc"_s);
    Empresa().Executa(u"insert into relatorioordenacao (codrelatorio, campo, caption, decrescente, posicao) "
                      "values (%1, 'uf', 'UF', false, 1)"_s.arg(codigo));
    dm.QOrdenacao.Refresh();
    EXPECT_EQ(ModuloRelatorio::TextoOrdenacao(dm.QOrdenacao), u" nomecidade desc,uf"_s);
}

TEST_F(ImprimirRelatorioTest, ImprimirGridPulaColunasOcultas)
{
    m_lista->Refresh();
    m_lista->SetRecNo(5);
    for (const bool comFiltro : {false, true}) {
        LimpaSaidasGuardadas();
        RespostaModalRelatorio orientacao(u"FSelecionaOrientacao"_s, [](QWidget &janela) {
            janela.findChild<QPushButton *>(u"BtnPaisagem"_s)->click();
        });
        ModuloRelatorio::ImprimirGrid(m_grid.get(), u"Cidade"_s, comFiltro ? u"Rio <i>& Cia"_s : QString(),
                                      comFiltro ? u"valor < 10"_s : QString());
        ASSERT_TRUE(orientacao.Atendeu());
        ASSERT_EQ(SaidasGuardadas().size(), 1u) << m_respondedor.Textos().join(u" | "_s).toStdString();
        const TSaidaGuardada &saida = SaidasGuardadas().front();
        EXPECT_TRUE(saida.lista.paginas.front().paisagem);
        const QString texto = TextoPdf(saida.arquivoPdf);
        EXPECT_TRUE(texto.contains(u"Relatório de Cidade"_s));
        EXPECT_TRUE(texto.contains(u"Rio Branco"_s));
        EXPECT_TRUE(texto.contains(u"R$ 1.234,56"_s));
        EXPECT_FALSE(texto.contains(u"Região"_s));
        // What was searched prints as typed.
        EXPECT_EQ(texto.contains(u"Filtro Aplicado: Rio <i>& Cia valor < 10"_s), comFiltro) << texto.toStdString();
        EXPECT_EQ(texto.contains(u"Filtro Aplicado"_s), comFiltro);
        EXPECT_EQ(m_lista->RecNo(), 5);   // printing reads the rows without moving the list
    }
}

} // namespace
