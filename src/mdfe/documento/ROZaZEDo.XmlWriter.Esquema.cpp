/*
 * Overrides how fields are generated and alerts are raised, and checks the finished tree against
 * the schema rules. GerarCampo cleans the value, lets the base build the element and attaches a
 * record with the field's id, description and alert state to the libxml2 node. wAlerta updates
 * those records and the set of alerted tags. ConferirEsquema runs once the tree is complete and
 * walks it recursively, using the same records to name the field and to avoid a second alert for a
 * problem already reported while writing.
 */
#include "documento/ROZaZEDo.XmlWriter.h"

#include "documento/ROZaZEDo.RegrasEsquema.h"
#include "documento/ROZaZEDo.XmlWriter.Textos.h"
#include "util/Currency.h"
#include "util/FiltroTexto.h"

#include <QVarLengthArray>

#include <libxml/tree.h>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace TextosXmlWriter;

namespace {

// Judges one UTF-16 unit by the characters XML 1.0 allows. Surrogates fall in the gap between
// 0xD7FF and 0xE000 and are refused, so callers that want to keep characters above 0xFFFF have to
// recognise the pair themselves.
bool PermitidoEmXml(char16_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
}

// Printable ASCII without blanks at the ends or two in a row: what cleaning and preparing
// leave as it is.
bool TextoJaLimpo(QStringView texto)
{
    // Starting with a blank lets the test for two blanks in a row also catch a leading one: " AB"
    // fails at its first character, "A  B" at the second blank, and "AB " at the final test. An
    // empty text fails there too and takes the long way.
    char16_t anterior = u' ';
    for (const QChar c : texto) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E || (c == u' ' && anterior == u' '))
            return false;
        anterior = c.unicode();
    }
    return !texto.isEmpty() && anterior != u' ';
}

// The kinds whose value goes through LimparTexto and, if needed, the CDATA treatment in
// GerarCampo. A kind missing here reaches the base with its value as given.
bool TipoTexto(TZORoTipoCampo tipo)
{
    return tipo == tcStr || tipo == tcStrOrig || tipo == tcNumStr || tipo == tcEsp;
}

bool TipoDecimal(TZORoTipoCampo tipo)
{
    switch (tipo) {
    case tcDe2: case tcDe3: case tcDe4: case tcDe5: case tcDe6: case tcDe7: case tcDe8: case tcDe10:
        return true;
    default:
        return false;
    }
}

// A number the decimal kinds write as zero ("0.00", "-0.00"); false for texts and for values
// that are no number, which the base reads and alerts itself.
bool ArredondaParaZero(const QVariant &valor, int casas)
{
    // Only Currency, double and float are looked at. An exact zero answers false because there is
    // nothing to normalise, and EscritoComoZero covers that case by itself.
    double numero = 0;
    if (valor.metaType() == QMetaType::fromType<Currency>())
        numero = valor.value<Currency>().ToDouble();
    else if (valor.metaType().id() == QMetaType::Double || valor.metaType().id() == QMetaType::Float)
        numero = valor.toDouble();
    else
        return false;
    if (!std::isfinite(numero) || numero == 0)
        return false;
    // The sign is dropped and the digits are examined as printed, so the rounding is that of the
    // output. With two places -0.004 gives "0.00" and answers true, while 0.006 gives "0.01" and
    // answers false at the 1.
    const QString texto = QString::number(std::fabs(numero), 'f', casas);
    for (const QChar c : texto)
        if (c != u'0' && c != u'.')
            return false;
    return true;
}
} // namespace

// One permitted character that is not a blank is enough. Surrogate halves are not permitted
// singly, so a text made only of characters above 0xFFFF counts as having none.
bool TemTextoXml(const QString &texto)
{
    for (const QChar c : texto)
        if (PermitidoEmXml(c.unicode()) && !c.isSpace())
            return true;
    return false;
}

// Lets writers decide on a group by what the document would show instead of by the raw number.
// With six places 0.0000004 counts as zero and 0.000001 does not.
bool EscritoComoZero(double valor, int casas)
{
    // A value that is no finite number is written as 0 (with its alert).
    return !std::isfinite(valor) || valor == 0 || ArredondaParaZero(valor, casas);
}

// Remembers what was alerted before passing the alert on. The tag goes into a set that covers the
// whole document, and the field last recorded under that tag is marked, which makes
// ConferirElemento skip its value. A blank alert text marks nothing. Code that must leave these
// marks alone calls the base version directly.
void TMDFeXmlWriter::wAlerta(const QString &id, const QString &tag, const QString &descricao,
                             const QString &alerta)
{
    if (!alerta.trimmed().isEmpty()) {
        m_tagsAlertadas.insert(tag.trimmed());
        if (const auto it = m_ultimoCampo.constFind(tag.trimmed()); it != m_ultimoCampo.cend())
            (*it)->alertado = true;
    }
    TZORoXmlWriter::wAlerta(id, tag, descricao, alerta);
}

QString TMDFeXmlWriter::LimparTexto(const QString &texto, bool preparar, const QString &id, const QString &tag,
                                    const QString &descricao)
{
    if (TextoJaLimpo(texto))
        return texto;
    QString s;
    s.reserve(texto.size());
    bool removido = false;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        // A complete pair is copied as a unit and the index moves past its second half. A lone
        // half drops to the next test and is removed.
        if (c.isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate()) {
            s.append(c);
            s.append(texto.at(++i));
        } else if (!PermitidoEmXml(c.unicode())) {
            removido = true;
        } else {
            s.append(c == u'\t' ? QChar(u' ') : c);
        }
    }
    // Goes to the base, so losing characters does not mark the tag as alerted and the schema check
    // still judges what is left.
    if (removido)
        TZORoXmlWriter::wAlerta(id, tag, descricao, kCaracteresRemovidos);
    // Sizes are counted on what the document will hold.
    s = FiltrarLatin1(s);
    // The Latin-1 filter comes last on both paths, so whatever PreparaTexto returns is filtered as
    // well.
    return preparar ? FiltrarLatin1(PreparaTexto(s)) : s;
}

std::unique_ptr<TZORoXmlNode> TMDFeXmlWriter::CreateElement(const QString &nome, const QString &ns,
                                                            const QString &prefixo)
{
    auto elemento = TZORoXmlWriter::CreateElement(nome, ns, prefixo);
    // A new element under this name makes the older record stale as "the last field". Without the
    // removal, a later alert on the tag would mark a field written earlier and silence its schema
    // check.
    m_ultimoCampo.remove(nome);
    return elemento;
}

std::unique_ptr<TZORoXmlNode> TMDFeXmlWriter::GerarCampo(TZORoTipoCampo tipo, const QString &id, const QString &tag,
                                                         int tamanhoMinimo, int tamanhoMaximo, int ocorrencia,
                                                         const QVariant &valor, const QString &descricao,
                                                         bool prepararTexto, const QString &atributo)
{
    QVariant valorFinal = valor;
    QString texto;
    // A null value is not turned into an empty text; it goes to the base as it came.
    const bool ehTexto = TipoTexto(tipo) && !valor.isNull();
    if (ehTexto) {
        texto = LimparTexto(valor.toString(), prepararTexto, id, tag, descricao);
        valorFinal = texto;
    } else if (TipoDecimal(tipo) && ArredondaParaZero(valor, CasasDecimaisTipoCampo(tipo))) {
        // One form for values that round to zero: left out when optional, "0.00" when required.
        valorFinal = 0.0;
    }
    // Taken after the cleaning, so the notice about removed characters does not count as an alert
    // on the field's value.
    const qsizetype antes = ListaDeAlertas().size();
    // Preparation is switched off here because LimparTexto has already applied it when asked;
    // leaving it on would prepare the text twice.
    auto elemento = TZORoXmlWriter::GerarCampo(tipo, id, tag, tamanhoMinimo, tamanhoMaximo, ocorrencia,
                                               valorFinal, descricao, false, atributo);
    if (!elemento)
        return elemento;
    // The base reads a CDATA marker as markup; a field's text is only ever text.
    if (ehTexto && texto.contains(u"<![CDATA["_s)) {
        // Whatever the base built from the marker is discarded and the text set again as plain
        // content. Trimming and zero padding are repeated by hand because the content is replaced:
        // the 10 characters of "<![CDATA[1" with a minimum of 14 get four zeros in front.
        while (elemento->Childrens().Count() > 0)
            elemento->Childrens().Remove(elemento->Childrens().Items(0));
        QString conteudo = tipo == tcStrOrig ? texto : texto.trimmed();
        if (tipo == tcNumStr)
            conteudo = conteudo.rightJustified(tamanhoMinimo, u'0');
        elemento->SetText(conteudo);
    }
    CampoGerado &campo = CampoDoElemento(*elemento);
    // The record is filled after the base has run, so growth of the alert list in between tells
    // that this field was alerted. Both the node and m_ultimoCampo point at the same record.
    campo = {id.trimmed(), descricao, ListaDeAlertas().size() > antes};
    m_ultimoCampo.insert(tag.trimmed(), &campo);
    return elemento;
}

// Creates the record on first use and hangs it on _private, the libxml2 slot for application data.
// The node keeps a raw pointer into m_campos, so that container must not move its elements when it
// grows and has to stay alive as long as the records are read.
TMDFeXmlWriter::CampoGerado &TMDFeXmlWriter::CampoDoElemento(TZORoXmlNode &no)
{
    xmlNode *x = no.Handle();
    if (!x->_private)
        x->_private = &m_campos.emplace_back();
    return *static_cast<CampoGerado *>(x->_private);
}

// Elements without a record share one empty record, which spares callers a null test. Whatever is
// in _private is taken for a CampoGerado, so nothing else may be stored there on these nodes.
const TMDFeXmlWriter::CampoGerado &TMDFeXmlWriter::CampoOuVazio(const xmlNode *no)
{
    static const CampoGerado kVazio;
    const void *campo = no->_private;
    return campo ? *static_cast<const CampoGerado *>(campo) : kVazio;
}

namespace {
QByteArrayView Bytes(const xmlChar *texto)
{
    return QByteArrayView(reinterpret_cast<const char *>(texto));
}

// The element's name in UTF-8, with the prefix of its namespace when it has one.
QByteArray NomeUtf8(const xmlNode *no)
{
    if (no->ns && no->ns->prefix)
        return Bytes(no->ns->prefix).toByteArray() + ':' + Bytes(no->name).toByteArray();
    // Without a prefix the array borrows the node's own name and copies nothing, so it is valid
    // only while the node exists and keeps its name.
    return QByteArray::fromRawData(reinterpret_cast<const char *>(no->name), Bytes(no->name).size());
}
} // namespace

// Works on the finished document and only for layout 3.00. Under an mdfeProc wrapper each child
// element is looked up as a root of its own; the wrapper itself is not checked.
void TMDFeXmlWriter::ConferirEsquema()
{
    TZORoXmlNode *raiz = Document().Root();
    if (!Versao300() || !raiz)
        return;
    const xmlNode *x = raiz->Handle();
    const QByteArray nome = NomeUtf8(x);
    if (nome != "mdfeProc") {
        ConferirElemento(x, RegraFilhaEsquemaMDFe(nullptr, nome));
        return;
    }
    for (const xmlNode *filho = x->children; filho; filho = filho->next)
        if (filho->type == XML_ELEMENT_NODE)
            ConferirElemento(filho, RegraFilhaEsquemaMDFe(nullptr, NomeUtf8(filho)));
}

void TMDFeXmlWriter::ConferirElemento(const xmlNode *no, const TRegraEsquemaMDFe *regra)
{
    const CampoGerado &campo = CampoOuVazio(no);
    // An element without a rule is alerted once and not descended into, so its children do not add
    // alerts of their own.
    if (!regra) {
        wAlerta(campo.id, QString::fromUtf8(NomeUtf8(no)), {}, kForaDoEsquema);
        return;
    }
    auto alerta = [&](const QString &nome, const QString &texto, const QString &mensagem) {
        const QString descricao = campo.descricao.isEmpty() ? QString::fromUtf16(regra->descricao) : campo.descricao;
        const bool comValor = mensagem != kNenhumValor && !texto.isEmpty();
        // Uses the base so that a bad value in one place does not put the tag into the
        // document-wide set, which would hide count and presence problems elsewhere. The value
        // follows in brackets, except when it is empty or the alert says there is none.
        TZORoXmlWriter::wAlerta(campo.id, nome, descricao, comValor ? mensagem + u" ["_s + texto + u"]"_s : mensagem);
    };
    for (const xmlAttr *a = no->properties; a; a = a->next) {
        // Attribute rules are stored among the element's children with an @ before the name, so
        // versao is looked up as "@versao". Attributes without a rule are passed over.
        const TRegraEsquemaMDFe *regraAtributo = RegraFilhaEsquemaMDFe(regra, "@" + Bytes(a->name).toByteArray());
        if (!regraAtributo)
            continue;
        const QString valor = ConteudoDoNo(reinterpret_cast<const xmlNode *>(a));
        const QString mensagem = ConferirValorEsquemaMDFe(*regraAtributo, valor);
        if (!mensagem.isEmpty())
            alerta(QString::fromUtf8(Bytes(a->name)), valor, mensagem);
    }
    if (!regra->grupo) {
        // The value was already alerted when the field was written, so a second alert on it is
        // avoided. Attributes have been checked by this point either way.
        if (campo.alertado)
            return;
        const QString valor = ConteudoDoNo(no);
        const QString mensagem = ConferirValorEsquemaMDFe(*regra, valor);
        if (!mensagem.isEmpty())
            alerta(QString::fromUtf8(NomeUtf8(no)), valor, mensagem);
        return;
    }

    // The modal group inside infModal has rules of its own, from its own schema.
    const bool modal = NomeUtf8(no) == "infModal";
    struct Contagem
    {
        QByteArray nome;
        int quantos;
        const TRegraEsquemaMDFe *regra;
    };
    QVarLengthArray<Contagem, 16> contagem;
    QVarLengthArray<QByteArrayView, 16> nomes;
    QVarLengthArray<const xmlNode *, 16> elementos;
    // Index of the entry used for the previous sibling. A run of equal names, such as thousands of
    // documents in one municipality, reuses it and skips both the search and the rule lookup.
    qsizetype ultima = -1;
    for (const xmlNode *filho = no->children; filho; filho = filho->next) {
        if (filho->type != XML_ELEMENT_NODE)
            continue;
        QByteArray nome = NomeUtf8(filho);
        if (ultima < 0 || contagem[ultima].nome != nome) {
            ultima = 0;
            while (ultima < contagem.size() && contagem[ultima].nome != nome)
                ++ultima;
            if (ultima == contagem.size())
                contagem.append({nome, 0, RegraFilhaEsquemaMDFe(modal ? nullptr : regra, nome)});
        }
        Contagem &c = contagem[ultima];
        ++c.quantos;
        // The view is taken from the stored entry and not from the local name, which ends with
        // this turn of the loop. nomes and elementos grow together, so an index into one is valid
        // for the other.
        nomes.append(c.nome);
        elementos.append(filho);
        // A signature is counted and takes part in the order check, but its content is left
        // unexamined.
        if (nome != "Signature")
            ConferirElemento(filho, c.regra);
    }
    if (modal)
        return;
    // Taken after the recursion, so alerts from deeper levels do not stop the order check of this
    // group.
    const qsizetype antes = ListaDeAlertas().size();
    // A negative maximum means no limit. A tag already alerted anywhere in the document is
    // skipped, and the alert raised here adds the tag to that set.
    for (const Contagem &c : contagem)
        if (c.regra && c.regra->maxOcorrencias >= 0 && c.quantos > c.regra->maxOcorrencias
            && !m_tagsAlertadas.contains(QString::fromUtf8(c.nome)))
            wAlerta({}, QString::fromUtf8(c.nome), QString::fromUtf16(c.regra->descricao),
                    kMaximoOcorrencias.arg(c.regra->maxOcorrencias));
    const QList<QList<QByteArray>> &obrigatorios = FilhosObrigatoriosUtf8MDFe(*regra);
    for (qsizetype k = 0; k < obrigatorios.size(); ++k) {
        // Each set holds alternatives, and one of them is enough. The UTF-8 sets and the QString
        // sets are read with the same index k, so both lists must hold the same sets in the same
        // order.
        const QList<QByteArray> &conjunto = obrigatorios[k];
        bool presente = false;
        for (const QByteArray &nome : conjunto)
            for (const Contagem &c : contagem)
                presente = presente || c.nome == nome;
        const QStringList &nomesDoConjunto = FilhosObrigatoriosMDFe(*regra)[k];
        // A name alerted while writing counts as present, otherwise a missing field would be
        // reported a second time.
        for (const QString &nome : nomesDoConjunto)
            presente = presente || m_tagsAlertadas.contains(nome);
        if (presente)
            continue;
        const TRegraEsquemaMDFe *regraFilho = RegraFilhaEsquemaMDFe(regra, conjunto.first());
        wAlerta({}, nomesDoConjunto.join(u'/'), regraFilho ? QString::fromUtf16(regraFilho->descricao) : QString(),
                kNenhumValor);
    }
    // The order is judged once the counts and required children are right.
    if (ListaDeAlertas().size() > antes)
        return;
    // Gives the position of the offending child, or a negative number when the order is right.
    const qsizetype i =
        ForaDeOrdemEsquemaMDFe(*regra, std::span<const QByteArrayView>(nomes.data(), size_t(nomes.size())));
    if (i < 0)
        return;
    // An element the layout does not have was alerted as such.
    const TRegraEsquemaMDFe *regraFilho = RegraFilhaEsquemaMDFe(regra, nomes[i]);
    if (!regraFilho && nomes[i] != "Signature")
        return;
    const CampoGerado &filho = CampoOuVazio(elementos[i]);
    wAlerta(filho.id, QString::fromUtf8(nomes[i]),
            !filho.descricao.isEmpty() ? filho.descricao
                : regraFilho           ? QString::fromUtf16(regraFilho->descricao)
                                       : QString(),
            kForaDeOrdem);
}
