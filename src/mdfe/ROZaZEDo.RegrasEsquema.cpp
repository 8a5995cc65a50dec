/*
 * Checks MDF-e values and child elements against a table of schema rules built into the program.
 * Regras turns the rules' texts into regular expressions and lists once, on first use, and indexes
 * them by path and by the rule's address. A caller gets a rule from RegraEsquemaMDFe and hands
 * that same object to the other functions, which look up its compiled form. An empty message, an
 * empty list or -1 means there is nothing to report.
 */
#include "ROZaZEDo.RegrasEsquema.h"

#include "ROZaZEDo.XmlWriter.Textos.h"

#include <QHash>
#include <QRegularExpression>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

const TRegraEsquemaMDFe kRegras[] = {
#include "ROZaZEDo.RegrasEsquema.inc"
};

struct Compilada
{
    const TRegraEsquemaMDFe *regra;
    std::vector<QRegularExpression> padroes;
    QStringList enumeracao;
    QList<QStringList> obrigatorios;
    QRegularExpression ordem;
};

// The schemas' patterns match the whole value.
QRegularExpression Padrao(const char16_t *padrao)
{
    // The group makes both anchors hold for every alternative: without it, a|b would also accept
    // "ax". Unlike $, \z refuses a line break after the value.
    QRegularExpression re(u"\\A(?:"_s + QString::fromUtf16(padrao) + u")\\z"_s);
    re.optimize();
    return re;
}

struct Tabela
{
    QHash<QString, const TRegraEsquemaMDFe *> porCaminho;
    QHash<const TRegraEsquemaMDFe *, Compilada> compiladas;
};

const Tabela &Regras()
{
    static const Tabela tabela = [] {
        Tabela t;
        for (const TRegraEsquemaMDFe &r : kRegras) {
            Compilada c{&r, {}, {}, {}, {}};
            for (const char16_t *p : r.padroes)
                if (p[0] != u'\0')
                    c.padroes.push_back(Padrao(p));
            if (r.enumeracao[0] != u'\0')
                c.enumeracao = QString::fromUtf16(r.enumeracao).split(u'|');
            // The text "a|b;c" becomes two lists, {a, b} and {c}.
            if (r.obrigatorios[0] != u'\0')
                for (const QString &conjunto : QString::fromUtf16(r.obrigatorios).split(u';'))
                    c.obrigatorios.append(conjunto.split(u'|'));
            if (r.ordem[0] != u'\0')
                c.ordem = Padrao(r.ordem);
            t.porCaminho.insert(QString::fromUtf16(r.caminho), &r);
            t.compiladas.insert(&r, std::move(c));
        }
        return t;
    }();
    return tabela;
}

QString Colapsa(const QString &valor)
{
    QString s = valor;
    s.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
    return s.simplified();
}

QString ConfereValor(const TRegraEsquemaMDFe &regra, const Compilada &c, const QString &valor)
{
    // A negative limit means no limit. Sizes count UTF-16 units, and a length message comes before
    // a content one.
    if (regra.minTamanho >= 0 && valor.size() < regra.minTamanho)
        return u"Tamanho menor que o mínimo permitido"_s;
    if (regra.maxTamanho >= 0 && valor.size() > regra.maxTamanho)
        return u"Tamanho maior que o máximo permitido"_s;
    if (!c.enumeracao.isEmpty() && !c.enumeracao.contains(valor))
        return TextosXmlWriter::kConteudoInvalido;
    // Takes "1.", ".5" and "-2.30", but not a lone point, a comma or an exponent.
    static const QRegularExpression kDecimal(u"\\A[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)\\z"_s);
    if (regra.decimal && !kDecimal.match(valor).hasMatch())
        return TextosXmlWriter::kConteudoInvalido;
    for (const QRegularExpression &re : c.padroes)
        if (!re.match(valor).hasMatch())
            return TextosXmlWriter::kConteudoInvalido;
    return {};
}

} // namespace

const TRegraEsquemaMDFe *RegraEsquemaMDFe(const QString &caminho)
{
    return Regras().porCaminho.value(caminho);
}

QString ConferirValorEsquemaMDFe(const TRegraEsquemaMDFe &regra, const QString &valorBruto)
{
    if (!regra.conferido || regra.grupo)
        return {};
    // The key is the address, not the content: a copy of a rule has no compiled form here and
    // passes without a message.
    const auto it = Regras().compiladas.constFind(&regra);
    if (it == Regras().compiladas.cend())
        return {};
    const QString valor = regra.colapsaBrancos ? Colapsa(valorBruto) : valorBruto;
    const QString mensagem = ConfereValor(regra, *it, valor);
    // An empty value that breaks a rule gets the message for no value instead of the specific one.
    return !mensagem.isEmpty() && valor.isEmpty() ? TextosXmlWriter::kNenhumValor : mensagem;
}

const QList<QStringList> &FilhosObrigatoriosMDFe(const TRegraEsquemaMDFe &regra)
{
    static const QList<QStringList> kNenhum;
    const auto it = Regras().compiladas.constFind(&regra);
    return it == Regras().compiladas.cend() ? kNenhum : it->obrigatorios;
}

qsizetype ForaDeOrdemEsquemaMDFe(const TRegraEsquemaMDFe &regra, const QStringList &filhos)
{
    const auto it = Regras().compiladas.constFind(&regra);
    if (it == Regras().compiladas.cend() || it->ordem.pattern().isEmpty())
        return -1;
    QString tokens;
    QList<qsizetype> fim; // where the tokens of the first i + 1 children end
    for (const QString &nome : filhos) {
        tokens += u'<' + nome + u'>';
        fim.append(tokens.size());
    }
    if (it->ordem.match(tokens).hasMatch())
        return -1;
    // Every part of the pattern is optional, so a good order's every beginning is good too:
    // the first child whose beginning fails is the one out of place.
    qsizetype bom = 0;
    // Halves the range between a beginning that matches (bom children) and one that does not (ruim
    // children). With the order a, b, c and the children a, c, b, the beginnings of 1 and 2
    // children match and that of 3 fails, so the answer is index 2, the child b.
    qsizetype ruim = filhos.size();
    while (ruim - bom > 1) {
        const qsizetype meio = (bom + ruim) / 2;
        if (it->ordem.match(QStringView(tokens).left(fim[meio - 1])).hasMatch())
            bom = meio;
        else
            ruim = meio;
    }
    return ruim - 1;
}
