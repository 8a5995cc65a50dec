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
};

// The schemas' patterns match the whole value.
QRegularExpression Padrao(const char16_t *padrao)
{
    QRegularExpression re(u"\\A(?:"_s + QString::fromUtf16(padrao) + u")\\z"_s);
    re.optimize();
    return re;
}

const QHash<QString, Compilada> &Tabela()
{
    static const QHash<QString, Compilada> tabela = [] {
        QHash<QString, Compilada> t;
        for (const TRegraEsquemaMDFe &r : kRegras) {
            Compilada c{&r, {}, {}};
            for (const char16_t *p : r.padroes)
                if (p[0] != u'\0')
                    c.padroes.push_back(Padrao(p));
            if (r.enumeracao[0] != u'\0')
                c.enumeracao = QString::fromUtf16(r.enumeracao).split(u'|');
            t.insert(QString::fromUtf16(r.caminho), std::move(c));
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
    if (regra.minTamanho >= 0 && valor.size() < regra.minTamanho)
        return u"Tamanho menor que o mínimo permitido"_s;
    if (regra.maxTamanho >= 0 && valor.size() > regra.maxTamanho)
        return u"Tamanho maior que o máximo permitido"_s;
    if (!c.enumeracao.isEmpty() && !c.enumeracao.contains(valor))
        return TextosXmlWriter::kConteudoInvalido;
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
    const auto &tabela = Tabela();
    const auto it = tabela.constFind(caminho);
    return it == tabela.cend() ? nullptr : it->regra;
}

QString ConferirValorEsquemaMDFe(const TRegraEsquemaMDFe &regra, const QString &valorBruto)
{
    if (!regra.conferido || regra.grupo)
        return {};
    const auto it = Tabela().constFind(QString::fromUtf16(regra.caminho));
    if (it == Tabela().cend())
        return {};
    const Compilada &c = *it;
    const QString valor = regra.colapsaBrancos ? Colapsa(valorBruto) : valorBruto;
    const QString mensagem = ConfereValor(regra, c, valor);
    return !mensagem.isEmpty() && valor.isEmpty() ? TextosXmlWriter::kNenhumValor : mensagem;
}

QList<QStringList> FilhosObrigatoriosMDFe(const TRegraEsquemaMDFe &regra)
{
    QList<QStringList> conjuntos;
    const QString texto = QString::fromUtf16(regra.obrigatorios);
    if (texto.isEmpty())
        return conjuntos;
    for (const QString &conjunto : texto.split(u';'))
        conjuntos.append(conjunto.split(u'|'));
    return conjuntos;
}
