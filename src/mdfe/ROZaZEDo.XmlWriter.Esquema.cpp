/*
 * Builds and checks the fields of the MDF-e XML. GerarCampo cleans each text, evens out numbers
 * that round to zero, lets the base writer create the element and then records its id, description
 * and alert state under the element's handle. Once the document is built, ConferirEsquema walks
 * the tree with ConferirElemento and compares names, values, counts, required children and order
 * with the schema rules. The records in m_campos, m_ultimoCampo and m_tagsAlertadas link the two
 * stages, so a problem alerted during generation is not alerted again by the walk.
 */
#include "ROZaZEDo.XmlWriter.h"

#include "ROZaZEDo.RegrasEsquema.h"
#include "ROZaZEDo.XmlWriter.Textos.h"
#include "util/Currency.h"
#include "util/FiltroTexto.h"

#include <cmath>

using namespace Qt::StringLiterals;
using namespace TextosXmlWriter;

namespace {

// Judges one UTF-16 unit. Both surrogate ranges are refused, so a caller that wants to keep a
// character outside the basic plane must recognise the pair first, as LimparTexto does.
bool PermitidoEmXml(char16_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
}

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
    double numero = 0;
    // Currency, double and float are examined; a string or an integer takes the last branch and
    // gives false.
    if (valor.metaType() == QMetaType::fromType<Currency>())
        numero = valor.value<Currency>().ToDouble();
    else if (valor.metaType().id() == QMetaType::Double || valor.metaType().id() == QMetaType::Float)
        numero = valor.toDouble();
    else
        return false;
    // An exact zero gives false because it needs no change; EscritoComoZero adds that case for its
    // callers.
    if (!std::isfinite(numero) || numero == 0)
        return false;
    // Formats exactly as many places as will be written: 0.004 with two places gives "0.00" and
    // true, 0.006 gives "0.01" and false. The absolute value keeps a minus sign out of the
    // character test.
    const QString texto = QString::number(std::fabs(numero), 'f', casas);
    for (const QChar c : texto)
        if (c != u'0' && c != u'.')
            return false;
    return true;
}
} // namespace

// True when at least one character is both permitted and not a space. Surrogate halves count as
// not permitted, so they alone do not make a text.
bool TemTextoXml(const QString &texto)
{
    for (const QChar c : texto)
        if (PermitidoEmXml(c.unicode()) && !c.isSpace())
            return true;
    return false;
}

bool EscritoComoZero(double valor, int casas)
{
    return valor == 0 || ArredondaParaZero(valor, casas);
}

// Marks the tag, and the latest field generated under it, before passing the alert on.
// ConferirElemento relies on these marks; code that must not set them calls the base method
// directly.
void TMDFeXmlWriter::wAlerta(const QString &id, const QString &tag, const QString &descricao,
                             const QString &alerta)
{
    if (!alerta.trimmed().isEmpty()) {
        m_tagsAlertadas.insert(tag.trimmed());
        if (const auto it = m_ultimoCampo.constFind(tag.trimmed()); it != m_ultimoCampo.cend())
            m_campos[*it].alertado = true;
    }
    TZORoXmlWriter::wAlerta(id, tag, descricao, alerta);
}

QString TMDFeXmlWriter::LimparTexto(const QString &texto, bool preparar, const QString &id, const QString &tag,
                                    const QString &descricao)
{
    QString s;
    s.reserve(texto.size());
    bool removido = false;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        // A valid pair is copied whole and the index moves past both halves; a lone half falls to
        // the next branch and is removed.
        if (c.isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate()) {
            s.append(c);
            s.append(texto.at(++i));
        } else if (!PermitidoEmXml(c.unicode())) {
            removido = true;
        } else {
            s.append(c == u'\t' ? QChar(u' ') : c);
        }
    }
    // Goes to the base so the tag is not marked: the cleaned value still has to pass the schema
    // check.
    if (removido)
        TZORoXmlWriter::wAlerta(id, tag, descricao, kCaracteresRemovidos);
    // Sizes are counted on what the document will hold.
    s = FiltrarLatin1(s);
    // The filter runs again because PreparaTexto returns a new text.
    return preparar ? FiltrarLatin1(PreparaTexto(s)) : s;
}

std::unique_ptr<TZORoXmlNode> TMDFeXmlWriter::CreateElement(const QString &nome, const QString &ns,
                                                            const QString &prefixo)
{
    auto elemento = TZORoXmlWriter::CreateElement(nome, ns, prefixo);
    // Drops what was recorded under the same handle or name, so a new element cannot inherit an
    // old field's alert state and an early alert cannot mark an earlier field.
    m_campos.remove(elemento->Handle());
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
    // A null value skips the cleaning and reaches the base still null.
    const bool ehTexto = TipoTexto(tipo) && !valor.isNull();
    if (ehTexto) {
        texto = LimparTexto(valor.toString(), prepararTexto, id, tag, descricao);
        valorFinal = texto;
    } else if (TipoDecimal(tipo) && ArredondaParaZero(valor, CasasDecimaisTipoCampo(tipo))) {
        // One form for values that round to zero: left out when optional, "0.00" when required.
        valorFinal = 0.0;
    }
    // Counted after LimparTexto, so its alert on removed characters does not set alertado.
    const qsizetype antes = ListaDeAlertas().size();
    auto elemento = TZORoXmlWriter::GerarCampo(tipo, id, tag, tamanhoMinimo, tamanhoMaximo, ocorrencia,
                                               valorFinal, descricao, false, atributo);
    if (!elemento)
        return elemento;
    // The base reads a CDATA marker as markup; a field's text is only ever text.
    if (ehTexto && texto.contains(u"<![CDATA["_s)) {
        // The children the base made are replaced by a single plain text. Trimming and padding are
        // repeated here: tcStrOrig keeps its outer spaces, and a tcNumStr "12" with minimum 4
        // becomes "0012".
        while (elemento->Childrens().Count() > 0)
            elemento->Childrens().Remove(elemento->Childrens().Items(0));
        QString conteudo = tipo == tcStrOrig ? texto : texto.trimmed();
        if (tipo == tcNumStr)
            conteudo = conteudo.rightJustified(tamanhoMinimo, u'0');
        elemento->SetText(conteudo);
    }
    m_campos.insert(elemento->Handle(), {id.trimmed(), descricao, ListaDeAlertas().size() > antes});
    m_ultimoCampo.insert(tag.trimmed(), elemento->Handle());
    return elemento;
}

void TMDFeXmlWriter::ConferirEsquema()
{
    // Does nothing for versions other than 3.00 or without a root. Under mdfeProc, each child
    // element starts a path of its own.
    TZORoXmlNode *raiz = Document().Root();
    if (!Versao300() || !raiz)
        return;
    if (raiz->Name() != u"mdfeProc"_s) {
        ConferirElemento(*raiz, raiz->Name());
        return;
    }
    for (const auto &filho : raiz->Childrens())
        if (filho->NodeType() == TZORoXmlNodeType::ntElement)
            ConferirElemento(*filho, filho->Name());
}

// Checks one element, then its children recursively. The path picks the rule: child "ide" of
// "MDFe/infMDFe" is looked up as "MDFe/infMDFe/ide".
void TMDFeXmlWriter::ConferirElemento(TZORoXmlNode &no, const QString &caminho)
{
    const QString tag = no.Name();
    const CampoGerado campo = m_campos.value(no.Handle());
    const TRegraEsquemaMDFe *regra = RegraEsquemaMDFe(caminho);
    if (!regra) {
        // Marks the tag as alerted, so the parent does not also report its count or absence; its
        // children are not visited.
        wAlerta(campo.id, tag, {}, kForaDoEsquema);
        return;
    }
    const QString descricao = campo.descricao.isEmpty() ? QString::fromUtf16(regra->descricao) : campo.descricao;
    auto alerta = [&](const QString &nome, const QString &texto, const QString &mensagem) {
        const bool comValor = mensagem != kNenhumValor && !texto.isEmpty();
        TZORoXmlWriter::wAlerta(campo.id, nome, descricao, comValor ? mensagem + u" ["_s + texto + u"]"_s : mensagem);
    };
    for (const auto &atributo : no.Attributes()) {
        const TRegraEsquemaMDFe *regraAtributo = RegraEsquemaMDFe(caminho + u"/@"_s + atributo->Name());
        if (!regraAtributo)
            continue;
        const QString mensagem = ConferirValorEsquemaMDFe(*regraAtributo, atributo->Content());
        if (!mensagem.isEmpty())
            alerta(atributo->Name(), atributo->Content(), mensagem);
    }
    if (!regra->grupo) {
        if (campo.alertado)
            return;
        const QString valor = no.Content();
        const QString mensagem = ConferirValorEsquemaMDFe(*regra, valor);
        if (!mensagem.isEmpty())
            alerta(tag, valor, mensagem);
        return;
    }

    // The modal group inside infModal has rules of its own, from its own schema.
    const bool modal = tag == u"infModal"_s;
    QHash<QString, int> contagem;
    QStringList nomes;
    QList<TZORoXmlNode *> elementos;
    for (const auto &filho : no.Childrens()) {
        if (filho->NodeType() != TZORoXmlNodeType::ntElement)
            continue;
        const QString nome = filho->Name();
        ++contagem[nome];
        nomes << nome;
        elementos << filho.get();
        // Signature is counted but not entered. Below infModal the path restarts at the child's
        // own name.
        if (nome != u"Signature"_s)
            ConferirElemento(*filho, modal ? nome : caminho + u"/"_s + nome);
    }
    if (modal)
        return;
    // Taken after the recursion, so only count and required-child alerts of this level hold back
    // the order check.
    const qsizetype antes = ListaDeAlertas().size();
    for (auto it = contagem.cbegin(); it != contagem.cend(); ++it) {
        const TRegraEsquemaMDFe *regraFilho = RegraEsquemaMDFe(caminho + u"/"_s + it.key());
        // A negative maximum means no limit.
        if (regraFilho && regraFilho->maxOcorrencias >= 0 && it.value() > regraFilho->maxOcorrencias
            && !m_tagsAlertadas.contains(it.key()))
            wAlerta({}, it.key(), QString::fromUtf16(regraFilho->descricao),
                    kMaximoOcorrencias.arg(regraFilho->maxOcorrencias));
    }
    for (const QStringList &conjunto : FilhosObrigatoriosMDFe(*regra)) {
        bool presente = false;
        // A set lists alternatives: one present name is enough, and a name already alerted counts
        // as present.
        for (const QString &nome : conjunto)
            presente = presente || contagem.contains(nome) || m_tagsAlertadas.contains(nome);
        if (presente)
            continue;
        const TRegraEsquemaMDFe *regraFilho = RegraEsquemaMDFe(caminho + u"/"_s + conjunto.first());
        wAlerta({}, conjunto.join(u'/'), regraFilho ? QString::fromUtf16(regraFilho->descricao) : QString(),
                kNenhumValor);
    }
    // The order is judged once the counts and required children are right.
    if (ListaDeAlertas().size() > antes)
        return;
    const qsizetype i = ForaDeOrdemEsquemaMDFe(*regra, nomes);
    // An element the layout does not have was alerted as such.
    const TRegraEsquemaMDFe *regraFilho = i < 0 ? nullptr : RegraEsquemaMDFe(caminho + u"/"_s + nomes[i]);
    // With a negative index, value() yields an empty string and the method ends here. A misplaced
    // Signature is reported even without a rule.
    if (!regraFilho && nomes.value(i) != u"Signature"_s)
        return;
    const CampoGerado filho = m_campos.value(elementos[i]->Handle());
    wAlerta(filho.id, nomes[i],
            !filho.descricao.isEmpty() ? filho.descricao
                : regraFilho           ? QString::fromUtf16(regraFilho->descricao)
                                       : QString(),
            kForaDeOrdem);
}
