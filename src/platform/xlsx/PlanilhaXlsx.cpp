/*
 * Loads the first sheet of an .xlsx workbook into a sparse table of typed cell values addressed by
 * row and column. LePrimeiraPlanilha screens the file and hands it to a LeitorPlanilha, which
 * finds the workbook part through the package relationships, then follows the workbook's own
 * relationships to the shared texts, the styles and the sheet. Those texts, the style flags and
 * the 1904 setting are members that cell decoding consults, so Le fills them before LeAba walks
 * the rows. Damage found on the way ends the load with an Exception naming the workbook, so no
 * partly filled sheet is returned.
 */
#include "PlanilhaXlsx.h"

#include "Exception.h"
#include "util/DateTime.h"
#include "util/LimitesEntrada.h"
#include "util/PonteiroLibXml.h"
#include "zip/ZipArquivo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
using XmlDocPtr = PtrLibXml<xmlDoc>;

// The grid limits of the .xlsx format; column 16384 is XFD. Positions read from the file are
// checked against them.
constexpr int kMaxLinhas = 1048576;
constexpr int kMaxColunas = 16384;

// The node type is tested as well as the name, because libxml2 also gives names to nodes that are
// not elements, such as text.
bool EhElemento(const xmlNode *no, const char *nome)
{
    return no->type == XML_ELEMENT_NODE && xmlStrEqual(no->name, BAD_CAST nome);
}

// Child elements by local name; namespaces are ignored, so strict and transitional files read alike.
template<typename F>
void ParaCadaFilho(const xmlNode *pai, const char *nome, F &&f)
{
    // A null parent simply gives no iterations, so the result of Filho can be passed on without a
    // check when an optional element is absent.
    for (const xmlNode *n = pai ? pai->children : nullptr; n; n = n->next) {
        if (EhElemento(n, nome))
            f(n);
    }
}

// Returns the first match in document order, or null; a null parent also gives null, which lets
// calls be nested as in Filho(Filho(raiz, "sheets"), "sheet").
const xmlNode *Filho(const xmlNode *pai, const char *nome)
{
    for (const xmlNode *n = pai ? pai->children : nullptr; n; n = n->next) {
        if (EhElemento(n, nome))
            return n;
    }
    return nullptr;
}

// libxml2 keeps an attribute's value as a list of child nodes, so the text pieces are joined; an
// entity reference node adds nothing.
QString ValorAtributo(const xmlAttr *a)
{
    QString texto;
    for (const xmlNode *n = a->children; n; n = n->next) {
        if (n->type == XML_TEXT_NODE && n->content)
            texto += QString::fromUtf8(reinterpret_cast<const char *>(n->content));
    }
    return texto;
}

// An attribute without namespace, or (comNs) one in any namespace such as r:id.
QString Atributo(const xmlNode *no, const char *nome, bool comNs = false)
{
    // The namespace test separates attributes that share a local name, such as id and r:id. A
    // missing attribute and an empty one both come back as an empty string.
    for (const xmlAttr *a = no->properties; a; a = a->next) {
        if (xmlStrEqual(a->name, BAD_CAST nome) && (a->ns != nullptr) == comNs)
            return ValorAtributo(a);
    }
    return {};
}

// Joins the text directly under the element, CDATA included, without going into child elements and
// without trimming. A null node gives an empty string.
QString TextoDe(const xmlNode *no)
{
    QString texto;
    for (const xmlNode *n = no ? no->children : nullptr; n; n = n->next) {
        if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && n->content)
            texto += QString::fromUtf8(reinterpret_cast<const char *>(n->content));
    }
    return texto;
}

// "_x000D_" stands for the character U+000D in spreadsheet texts ("_x005F_" for "_").
QString DecodificaEscapes(const QString &texto)
{
    if (!texto.contains(u"_x"_s))
        return texto;
    QString saida;
    saida.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        // The escape takes seven characters, from i to i + 6, so the last one must still be inside
        // the text.
        if (texto.at(i) == u'_' && i + 6 < texto.size() && texto.at(i + 1) == u'x' && texto.at(i + 6) == u'_') {
            bool ok = false;
            const uint codigo = QStringView(texto).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                saida.append(QChar(char16_t(codigo)));
                // With the loop's own increment this passes the closing underscore, which
                // therefore cannot open another escape: "_x005F_x000D_" becomes the literal text
                // "_x000D_", not a carriage return.
                i += 6;
                continue;
            }
        }
        saida.append(texto.at(i));
    }
    return saida;
}

// Text of a shared or inline string: a plain <t> or the <t> of each rich-text run;
// phonetic runs (<rPh>) are not part of the value.
QString TextoRico(const xmlNode *no)
{
    QString texto;
    for (const xmlNode *n = no->children; n; n = n->next) {
        if (EhElemento(n, "t"))
            texto += TextoDe(n);
        else if (EhElemento(n, "r"))
            texto += TextoDe(Filho(n, "t"));
    }
    return DecodificaEscapes(texto);
}

// Built-in format ids that show a date or time. They need no entry in the styles part, so
// LeEstilos falls back on this test for an id the file does not define.
bool EhFormatoDataEmbutido(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// A number format shows a date or time when it holds d, m, y, h or s outside quoted text,
// escaped characters and bracketed parts (colours, conditions, locales); elapsed-time
// brackets such as [h] count.
bool EhFormatoData(const QString &codigo)
{
    // Scans for the first letter that counts: "dd/mm/yyyy" is a date at once, while 0.00" dias"
    // and [Red]0.00 are not, since their letters are skipped. An unclosed quote or bracket gives
    // false.
    for (qsizetype i = 0; i < codigo.size(); ++i) {
        const QChar c = codigo.at(i);
        if (c == u'"') {
            const qsizetype fim = codigo.indexOf(u'"', i + 1);
            if (fim < 0)
                return false;
            i = fim;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // Each of these three marks takes the character after it as an argument, so that
            // character is skipped too: in 0\d the d is literal text.
            ++i;
        } else if (c == u'[') {
            const qsizetype fim = codigo.indexOf(u']', i + 1);
            if (fim < 0)
                return false;
            const QString dentro = codigo.mid(i + 1, fim - i - 1).toLower();
            // Elapsed time is one letter repeated: in [hh] the count of h equals the length, 2,
            // while in [Red] the first letter occurs once in three, so the bracket is skipped.
            if (!dentro.isEmpty() && (dentro.count(dentro.at(0)) == dentro.size())
                && (dentro.at(0) == u'h' || dentro.at(0) == u'm' || dentro.at(0) == u's'))
                return true;
            i = fim;
        } else if (QStringView(u"dmyhsDMYHS").contains(c)) {
            return true;
        }
    }
    return false;
}

QString PastaDe(const QString &parte)
{
    const qsizetype barra = parte.lastIndexOf(u'/');
    return barra < 0 ? QString() : parte.left(barra);
}

// Gives "xl/_rels/workbook.xml.rels" for "xl/workbook.xml". An empty part name gives
// "_rels/.rels", the relationships of the package itself, which ParteDoWorkbook relies on.
QString RelacoesDe(const QString &parte)
{
    const QString pasta = PastaDe(parte);
    const QString arquivo = parte.mid(pasta.isEmpty() ? 0 : pasta.size() + 1);
    return (pasta.isEmpty() ? QString() : pasta + u'/') + u"_rels/"_s + arquivo + u".rels"_s;
}

// A target starting with "/" counts from the package root, others from the folder of the part that
// names them: "worksheets/sheet1.xml" in "xl" becomes "xl/worksheets/sheet1.xml". The leading
// slash is dropped and ".." steps are resolved to match the names used for zip entries.
QString ResolveAlvo(const QString &pasta, const QString &alvo)
{
    if (alvo.startsWith(u'/'))
        return QDir::cleanPath(alvo.mid(1));
    return QDir::cleanPath(pasta.isEmpty() ? alvo : pasta + u'/' + alvo);
}

struct Relacao
{
    QString id;
    QString tipo;
    QString alvo;   // resolved part name
};

// Compares the first eight bytes with a fixed signature. A file that cannot be opened or is
// shorter gives false, which leaves the decision to the caller's next check.
bool EhArquivoXlsAntigo(const QString &caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        return false;
    return arquivo.read(8) == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
}
} // namespace

// Reads the parts of one workbook into a PlanilhaXlsx.
class LeitorPlanilha
{
public:
    explicit LeitorPlanilha(const QString &caminho) : m_caminho(caminho), m_zip(caminho) {}

    // Call it once per reader: the shared texts and style flags are appended to their lists, and
    // their positions there are the indexes the cells use.
    PlanilhaXlsx Le();

private:
    // Being noreturn, it lets callers use a value right after the check that guards it.
    [[noreturn]] void Danificada(const QString &motivo) const
    {
        throw Exception(u"A planilha \"%1\" está danificada: %2"_s.arg(m_caminho, motivo));
    }

    XmlDocPtr LeParte(const QString &parte, bool obrigatoria) const;
    QList<Relacao> LeRelacoes(const QString &parte) const;
    QString ParteDoWorkbook() const;
    void LeTextosCompartilhados(const QString &parte);
    void LeEstilos(const QString &parte);
    void LeAba(const QString &parte, PlanilhaXlsx &planilha) const;
    QVariant ValorCelula(const xmlNode *c, const QString &ref) const;
    QVariant NumeroDaCelula(const QString &texto, int estilo, const QString &ref) const;
    void PosicaoDe(const QString &ref, int &linha, int &coluna) const;

    QString m_caminho;
    ZipArquivo m_zip;
    bool m_data1904 = false;
    QStringList m_textos;
    QList<bool> m_estiloEhData;   // by cell style index
};

// Null means that an optional part is absent; a part that is present but unreadable throws even
// when optional. A returned document has a root element, so callers do not test for one.
XmlDocPtr LeitorPlanilha::LeParte(const QString &parte, bool obrigatoria) const
{
    const std::optional<QByteArray> dados = m_zip.Le(parte);
    if (!dados) {
        if (obrigatoria)
            Danificada(u"a parte \"%1\" não foi encontrada."_s.arg(parte));
        return nullptr;
    }
    // xmlReadMemory takes the length as an int, so the size must be checked before the cast below.
    if (dados->size() > INT_MAX)
        Danificada(u"a parte \"%1\" é grande demais."_s.arg(parte));
    // No network, no entity substitution, no DTD loading.
    XmlDocPtr doc(xmlReadMemory(dados->constData(), int(dados->size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc || !xmlDocGetRootElement(doc.get())) {
        const xmlError *erro = xmlGetLastError();
        const QString detalhe = erro && erro->message ? QString::fromUtf8(erro->message).trimmed() : QString();
        Danificada(u"a parte \"%1\" não é um XML válido (%2)."_s.arg(parte, detalhe));
    }
    return doc;
}

// A part without a relationships file is normal and gives an empty list.
QList<Relacao> LeitorPlanilha::LeRelacoes(const QString &parte) const
{
    QList<Relacao> relacoes;
    const XmlDocPtr doc = LeParte(RelacoesDe(parte), false);
    if (!doc)
        return relacoes;
    const QString pasta = PastaDe(parte);
    ParaCadaFilho(xmlDocGetRootElement(doc.get()), "Relationship", [&](const xmlNode *r) {
        // An external target lies outside the package, so there is no part name to resolve.
        if (Atributo(r, "TargetMode").compare(u"External"_s, Qt::CaseInsensitive) == 0)
            return;
        relacoes.append({Atributo(r, "Id"), Atributo(r, "Type"), ResolveAlvo(pasta, Atributo(r, "Target"))});
    });
    return relacoes;
}

// The type is matched by its ending because the part before it differs between strict and
// transitional files. Without such a relationship, the conventional name is tried before the file
// is refused.
QString LeitorPlanilha::ParteDoWorkbook() const
{
    for (const Relacao &r : LeRelacoes(QString())) {
        if (r.tipo.endsWith(u"/officeDocument"_s))
            return r.alvo;
    }
    if (m_zip.Le(u"xl/workbook.xml"_s))
        return u"xl/workbook.xml"_s;
    throw Exception(u"O arquivo \"%1\" não é uma planilha .xlsx válida."_s.arg(m_caminho));
}

// Cells refer to these texts by position, so an empty <si> must add its empty string too, or later
// indexes would shift.
void LeitorPlanilha::LeTextosCompartilhados(const QString &parte)
{
    const XmlDocPtr doc = LeParte(parte, true);
    ParaCadaFilho(xmlDocGetRootElement(doc.get()), "si", [&](const xmlNode *si) { m_textos.append(TextoRico(si)); });
}

void LeitorPlanilha::LeEstilos(const QString &parte)
{
    const XmlDocPtr doc = LeParte(parte, true);
    const xmlNode *raiz = xmlDocGetRootElement(doc.get());
    // The custom formats have to be collected first, because the cell styles below look them up by
    // id.
    QHash<int, bool> formatos;
    ParaCadaFilho(Filho(raiz, "numFmts"), "numFmt", [&](const xmlNode *f) {
        formatos.insert(Atributo(f, "numFmtId").toInt(), EhFormatoData(Atributo(f, "formatCode")));
    });
    ParaCadaFilho(Filho(raiz, "cellXfs"), "xf", [&](const xmlNode *xf) {
        const int id = Atributo(xf, "numFmtId").toInt();
        // A format defined in the file wins over the built-in test: id 164 with "dd/mm/yyyy" is a
        // date through the map, id 14 without an entry through the fallback. One flag per <xf>
        // keeps the list aligned with the cells' style index.
        m_estiloEhData.append(formatos.value(id, EhFormatoDataEmbutido(id)));
    });
}

PlanilhaXlsx LeitorPlanilha::Le()
{
    const QString parteWorkbook = ParteDoWorkbook();
    const XmlDocPtr workbook = LeParte(parteWorkbook, true);
    const xmlNode *raiz = xmlDocGetRootElement(workbook.get());
    if (const xmlNode *pr = Filho(raiz, "workbookPr")) {
        const QString v = Atributo(pr, "date1904");
        m_data1904 = v == u"1"_s || v.compare(u"true"_s, Qt::CaseInsensitive) == 0;
    }
    const xmlNode *primeira = Filho(Filho(raiz, "sheets"), "sheet");
    if (!primeira)
        throw Exception(u"A planilha \"%1\" não tem nenhuma aba."_s.arg(m_caminho));
    const QString id = Atributo(primeira, "id", true);

    QString parteAba;
    // Relationships may come in any order, so the sheet's part is just noted here and read after
    // the loop, when texts and styles are loaded. A workbook may lack either: without styles,
    // numeric cells stay plain numbers.
    for (const Relacao &r : LeRelacoes(parteWorkbook)) {
        if (r.id == id)
            parteAba = r.alvo;
        else if (r.tipo.endsWith(u"/sharedStrings"_s))
            LeTextosCompartilhados(r.alvo);
        else if (r.tipo.endsWith(u"/styles"_s))
            LeEstilos(r.alvo);
    }
    if (parteAba.isEmpty())
        Danificada(u"a primeira aba não tem relação no workbook."_s);

    PlanilhaXlsx planilha;
    planilha.m_nome = Atributo(primeira, "name");
    LeAba(parteAba, planilha);
    return planilha;
}

// Reads the letters as base 26 with A = 1: for "BC12", B gives 2, C gives 2 * 26 + 3 = 55, and the
// row is 12. The outputs are set after the checks pass.
void LeitorPlanilha::PosicaoDe(const QString &ref, int &linha, int &coluna) const
{
    qsizetype i = 0;
    int col = 0;
    // Stopping at three letters keeps col small, at most 18278; a fourth letter then fails the
    // digit test below.
    while (i < ref.size() && ref.at(i).isLetter() && ref.at(i).unicode() < 128 && i < 3)
        col = col * 26 + (ref.at(i++).toUpper().unicode() - 'A' + 1);
    bool ok = false;
    const int lin = QStringView(ref).mid(i).toInt(&ok);
    // The digit test also refuses a sign, which toInt would accept, as in "A+5". "XFE1" is refused
    // because its column is 16385.
    if (i == 0 || i >= ref.size() || !ref.at(i).isDigit() || !ok || lin < 1 || lin > kMaxLinhas || col > kMaxColunas)
        Danificada(u"referência de célula inválida \"%1\"."_s.arg(ref));
    linha = lin;
    coluna = col;
}

void LeitorPlanilha::LeAba(const QString &parte, PlanilhaXlsx &planilha) const
{
    const XmlDocPtr doc = LeParte(parte, true);
    const xmlNode *dados = Filho(xmlDocGetRootElement(doc.get()), "sheetData");
    int linha = 0;
    qint64 celulas = 0;
    ParaCadaFilho(dados, "row", [&](const xmlNode *row) {
        const QString r = Atributo(row, "r");
        // A row without a number follows the previous one: after r="5" comes 6.
        int novaLinha = linha + 1;
        if (!r.isEmpty()) {
            bool ok = false;
            novaLinha = r.toInt(&ok);
            if (!ok || novaLinha < 1 || novaLinha > kMaxLinhas)
                Danificada(u"número de linha inválido \"%1\"."_s.arg(r));
        }
        linha = novaLinha;
        int coluna = 0;
        ParaCadaFilho(row, "c", [&](const xmlNode *c) {
            QString ref = Atributo(c, "r");
            // The row in a cell's own reference wins for that cell, while linha keeps the row of
            // the enclosing element. coluna carries over, so an unreferenced cell after "C4" goes
            // to column 4.
            int lin = linha;
            if (ref.isEmpty()) {
                ++coluna;
                if (coluna > kMaxColunas)
                    Danificada(u"coluna além da última na linha %1."_s.arg(linha));
            } else {
                PosicaoDe(ref, lin, coluna);
            }
            if (ref.isEmpty())
                ref = u"%1:%2"_s.arg(linha).arg(coluna);
            ++celulas;
            // Blank cells also widen the sheet's extent, although no value is stored for them.
            planilha.m_linhas = qMax(planilha.m_linhas, lin);
            planilha.m_colunas = qMax(planilha.m_colunas, coluna);
            const QVariant valor = ValorCelula(c, ref);
            if (valor.isValid())
                planilha.m_celulas.insert(PlanilhaXlsx::Chave(lin, coluna), valor);
        });
    });
    // Ties the last row to the number of cell elements, blank ones included, plus a fixed
    // allowance, so that a few cells with far row numbers cannot claim a very long sheet.
    if (planilha.m_linhas > celulas + PlanilhaXlsx::LinhasAlemDasCelulas)
        Danificada(u"a aba vai até a linha %1, mas o número de células que contém é %2."_s
                       .arg(planilha.m_linhas)
                       .arg(celulas));
}

// An invalid QVariant means a blank cell; otherwise the t attribute decides between text, boolean
// and date, and what remains is numeric, possibly a date by its style.
QVariant LeitorPlanilha::ValorCelula(const xmlNode *c, const QString &ref) const
{
    const QString tipo = Atributo(c, "t");
    if (tipo == u"inlineStr"_s) {
        const xmlNode *is = Filho(c, "is");
        return is ? QVariant(TextoRico(is)) : QVariant();
    }
    const xmlNode *v = Filho(c, "v");
    if (!v)
        return {};
    const QString texto = TextoDe(v);
    if (tipo == u"s"_s) {
        bool ok = false;
        const int indice = texto.trimmed().toInt(&ok);
        if (!ok || indice < 0 || indice >= m_textos.size())
            Danificada(u"a célula %1 aponta para um texto compartilhado que não existe."_s.arg(ref));
        return m_textos.at(indice);
    }
    // Formula text results and error codes such as "#N/A" are both returned as text.
    if (tipo == u"str"_s || tipo == u"e"_s)
        return DecodificaEscapes(texto);
    if (tipo == u"b"_s)
        return texto.trimmed() == u"1"_s || texto.trimmed().compare(u"true"_s, Qt::CaseInsensitive) == 0;
    if (tipo == u"d"_s) {
        // Removing the Z makes Qt keep the clock time as written, in local time, instead of
        // marking it as UTC.
        QDateTime quando = QDateTime::fromString(texto.trimmed().remove(u'Z'), Qt::ISODateWithMs);
        if (!quando.isValid())
            Danificada(u"a célula %1 tem uma data inválida \"%2\"."_s.arg(ref, texto));
        return quando;
    }
    // An empty <v> counts as a blank cell; passed on, it would fail as an invalid number.
    if (texto.trimmed().isEmpty())
        return {};
    // A cell without the s attribute gets 0 from toInt, which is the default style.
    return NumeroDaCelula(texto, Atributo(c, "s").toInt(), ref);
}

QVariant LeitorPlanilha::NumeroDaCelula(const QString &texto, int estilo, const QString &ref) const
{
    bool ok = false;
    const double numero = texto.trimmed().toDouble(&ok);
    if (!ok)
        Danificada(u"a célula %1 tem um número inválido \"%2\"."_s.arg(ref, texto));
    // A style index with no entry leaves the value a plain number instead of failing the load.
    if (estilo < 0 || estilo >= m_estiloEhData.size() || !m_estiloEhData.at(estilo))
        return numero;
    // Serial days since 1899-12-30, except that the 1900 system counts a 29 February 1900
    // (serial 60) that never was, so serials before it are one day short.
    double dias = numero;
    // Serial 0 of the 1904 system is 1904-01-01, which is 1462 days after 1899-12-30. In the 1900
    // system serial 1 becomes 2, 1900-01-01, and 59 becomes 60, 1900-02-28; 61 is already right as
    // 1900-03-01. Serials below 1 hold just a time of day and are not moved.
    if (m_data1904)
        dias += 1462;
    else if (dias >= 1 && dias < 60)
        dias += 1;
    const TDateTime quando(dias);
    if (!quando.Valido())
        Danificada(u"a célula %1 tem uma data inválida \"%2\"."_s.arg(ref, texto));
    return quando.ToDateTime();
}

// Rows and columns count from 1. A blank cell and a position outside the sheet both give an
// invalid QVariant.
QVariant PlanilhaXlsx::Valor(int linha, int coluna) const
{
    return m_celulas.value(Chave(linha, coluna));
}

PlanilhaXlsx PlanilhaXlsx::LePrimeiraPlanilha(const QString &caminho)
{
    const QFileInfo info(caminho);
    if (!info.isFile())
        throw Exception(u"O arquivo \"%1\" não foi encontrado."_s.arg(caminho));
    // The size is checked before any content is read.
    if (info.size() > LimitesEntrada::TamanhoMaximo)
        throw Exception(u"O arquivo \"%1\" passa de %2, o tamanho máximo de uma planilha."_s.arg(
            caminho, LimitesEntrada::TextoTamanho(LimitesEntrada::TamanhoMaximo)));
    // This goes before the zip test, which would otherwise answer an old .xls with the general
    // message instead of the advice to save it as .xlsx.
    if (EhArquivoXlsAntigo(caminho))
        throw Exception(u"O arquivo \"%1\" está no formato antigo do Excel (.xls), que não é lido. "
                        "Salve a planilha no formato .xlsx e tente novamente."_s.arg(caminho));
    if (!ZipArquivo::EhZipValido(caminho))
        throw Exception(u"O arquivo \"%1\" não é uma planilha .xlsx válida."_s.arg(caminho));
    LeitorPlanilha leitor(caminho);
    return leitor.Le();
}
