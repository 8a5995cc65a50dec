#include "documento/ROZaZEDo.RegrasEsquema.h"

#include "documento/ROZaZEDo.XmlWriter.Textos.h"
#include "util/FiltroTexto.h"

#include <QHash>
#include <QRegularExpression>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

const TRegraEsquemaMDFe kRegras[] = {
#include "documento/ROZaZEDo.RegrasEsquema.inc"
};

// One step of a children's order that is a plain sequence: a name, once or repeated.
struct PassoOrdem
{
    QByteArray nome;
    bool repete;
};

using FilhosRegra = std::vector<std::pair<QByteArray, const TRegraEsquemaMDFe *>>;

bool SoDigitosEntre(QStringView valor, qsizetype minimo, qsizetype maximo)
{
    return valor.size() >= minimo && valor.size() <= maximo && (valor.isEmpty() || SoDigitos(valor));
}

// A run of characters of one class ("[A-Z0-9]"): its ranges as pairs of ends, and how many
// (maximo -1: no limit).
struct Trecho
{
    QString faixas;
    qsizetype minimo = 1;
    qsizetype maximo = 1;

    bool Aceita(QChar c) const
    {
        for (qsizetype i = 0; i + 1 < faixas.size(); i += 2)
            if (c >= faixas[i] && c <= faixas[i + 1])
                return true;
        return false;
    }
};

// A pattern checked without the regular expression: the schemas' text of printable Latin-1
// characters without blanks at the ends; runs of character classes, each of a fixed length but
// the last ("[0-9]{6}[A-Z0-9]{12}[0-9]{26}", "[A-Z0-9]+", "[0-9]{1,6}"); or a run of digits
// with an optional fraction, each of a length in a range.
struct PadraoSimples
{
    enum Tipo { Expressao, Texto, Trechos, Decimal } tipo = Expressao;
    std::vector<Trecho> trechos;
    qsizetype minimo = 0;
    qsizetype maximo = 0;
    qsizetype minimoFracao = 0;
    qsizetype maximoFracao = 0;

    bool Aceita(QStringView valor) const
    {
        if (tipo == Texto) {
            if (valor.isEmpty() || valor.front() == u' ' || valor.back() == u' ')
                return false;
            for (const QChar c : valor)
                if (c.unicode() < 0x20 || c.unicode() > 0xFF)
                    return false;
            return true;
        }
        if (tipo == Trechos) {
            qsizetype i = 0;
            for (size_t t = 0; t < trechos.size(); ++t) {
                const Trecho &trecho = trechos[t];
                const qsizetype n = t + 1 == trechos.size() ? valor.size() - i : trecho.minimo;
                if (n < trecho.minimo || (trecho.maximo >= 0 && n > trecho.maximo) || i + n > valor.size())
                    return false;
                for (const qsizetype fim = i + n; i < fim; ++i)
                    if (!trecho.Aceita(valor[i]))
                        return false;
            }
            return i == valor.size();
        }
        const qsizetype ponto = valor.indexOf(u'.');
        if (ponto < 0)
            return SoDigitosEntre(valor, minimo, maximo);
        return SoDigitosEntre(valor.first(ponto), minimo, maximo)
            && SoDigitosEntre(valor.sliced(ponto + 1), minimoFracao, maximoFracao);
    }
};

// "(?:[..]{m}[..]{m,n}[..]+...)" as its runs; false for any other form, or when a run other
// than the last can take more than one length.
bool LeTrechos(QStringView padrao, std::vector<Trecho> &trechos)
{
    if (!padrao.startsWith(u"(?:") || !padrao.endsWith(u")"))
        return false;
    QStringView resto = padrao.sliced(3, padrao.size() - 4);
    if (resto.isEmpty())
        return false;
    while (!resto.isEmpty()) {
        if (!trechos.empty() && trechos.back().minimo != trechos.back().maximo)
            return false;
        const qsizetype fecha = resto.indexOf(u']');
        if (!resto.startsWith(u'[') || fecha < 2)
            return false;
        Trecho trecho;
        for (QStringView classe = resto.sliced(1, fecha - 1); !classe.isEmpty();) {
            const bool faixa = classe.size() >= 3 && classe[1] == u'-';
            const QChar de = classe[0];
            const QChar ate = faixa ? classe[2] : de;
            if (!EhLetraOuDigitoAscii(de) || !EhLetraOuDigitoAscii(ate) || ate < de)
                return false;
            trecho.faixas += de;
            trecho.faixas += ate;
            classe = classe.sliced(faixa ? 3 : 1);
        }
        resto = resto.sliced(fecha + 1);
        if (resto.startsWith(u'+') || resto.startsWith(u'*')) {
            trecho.minimo = resto.front() == u'+' ? 1 : 0;
            trecho.maximo = -1;
            resto = resto.sliced(1);
        } else if (resto.startsWith(u'{')) {
            const qsizetype fim = resto.indexOf(u'}');
            if (fim < 0)
                return false;
            const QStringView limites = resto.sliced(1, fim - 1);
            const qsizetype virgula = limites.indexOf(u',');
            bool ok1 = false;
            bool ok2 = true;
            trecho.minimo = (virgula < 0 ? limites : limites.first(virgula)).toLongLong(&ok1);
            trecho.maximo = virgula < 0 ? trecho.minimo : limites.sliced(virgula + 1).toLongLong(&ok2);
            if (!ok1 || !ok2 || trecho.maximo < trecho.minimo)
                return false;
            resto = resto.sliced(fim + 1);
        }
        trechos.push_back(trecho);
    }
    return true;
}

PadraoSimples LePadraoSimples(QStringView padrao)
{
    PadraoSimples p;
    if (padrao == u"(?:[!-\u00FF]{1}[ -\u00FF]{0,}[!-\u00FF]{1}|[!-\u00FF]{1})") {
        p.tipo = PadraoSimples::Texto;
        return p;
    }
    if (LeTrechos(padrao, p.trechos)) {
        p.tipo = PadraoSimples::Trechos;
        return p;
    }
    p.trechos.clear();
    // "(?:[0-9]{m,n}(\.[0-9]{a,b})?)"
    static const QRegularExpression kDigitosComFracao(u"\\A\\(\\?:\\[0-9\\]\\{(\\d+)(?:,(\\d+))?\\}"
                                                      u"\\(\\\\\\.\\[0-9\\]\\{(\\d+)(?:,(\\d+))?\\}\\)\\?\\)\\z"_s);
    const QRegularExpressionMatch m = kDigitosComFracao.match(padrao);
    if (m.hasMatch()) {
        p.tipo = PadraoSimples::Decimal;
        p.minimo = m.captured(1).toLongLong();
        p.maximo = m.hasCaptured(2) ? m.captured(2).toLongLong() : p.minimo;
        p.minimoFracao = m.captured(3).toLongLong();
        p.maximoFracao = m.hasCaptured(4) ? m.captured(4).toLongLong() : p.minimoFracao;
    }
    return p;
}

struct Compilada
{
    std::vector<QRegularExpression> padroes;
    std::vector<PadraoSimples> simples; // one per pattern, in the same order
    QStringList enumeracao;
    QList<QStringList> obrigatorios;
    QList<QList<QByteArray>> obrigatorios8;
    QRegularExpression ordem;
    // The order read as steps, when it is a sequence of optional names only.
    bool sequencia = false;
    std::vector<PassoOrdem> passos;
    FilhosRegra filhos; // the rules one step below, by name ("@name" for attributes)
};

// The schemas' patterns match the whole value.
QRegularExpression Padrao(const char16_t *padrao)
{
    QRegularExpression re(u"\\A(?:"_s + QString::fromUtf16(padrao) + u")\\z"_s);
    re.optimize();
    return re;
}

// The names of a sequence up to its end or to the ")" that closes a group; an optional group
// of optional names takes the same children as its names one after another.
bool LePassos(QStringView &resto, std::vector<PassoOrdem> &passos)
{
    while (!resto.isEmpty() && resto.front() != u')') {
        if (resto.startsWith(u"(?:(?:")) {
            resto = resto.sliced(3);
            if (!LePassos(resto, passos) || !resto.startsWith(u")?"))
                return false;
            resto = resto.sliced(2);
            continue;
        }
        const qsizetype fim = resto.indexOf(u">)");
        if (!resto.startsWith(u"(?:<") || fim < 5 || fim + 2 >= resto.size())
            return false;
        const QStringView nome = resto.sliced(4, fim - 4);
        for (const QChar c : nome)
            if (c.unicode() >= 0x80 || !(c.isLetterOrNumber() || c == u'_'))
                return false;
        const QChar quantas = resto.at(fim + 2);
        if (quantas != u'?' && quantas != u'*')
            return false;
        const QByteArray nome8 = nome.toUtf8();
        for (const PassoOrdem &p : passos)
            if (p.nome == nome8)
                return false;
        passos.push_back({nome8, quantas == u'*'});
        resto = resto.sliced(fim + 3);
    }
    return true;
}

// "(?:(?:<a>)?(?:<b>)*...)?" as its steps, optional groups of such names included; false for
// any other form (choices, wildcards, a name twice).
bool LeSequencia(QStringView ordem, std::vector<PassoOrdem> &passos)
{
    if (!ordem.startsWith(u"(?:") || !ordem.endsWith(u")?"))
        return false;
    QStringView resto = ordem.sliced(3, ordem.size() - 5);
    return LePassos(resto, passos) && resto.isEmpty();
}

struct Tabela
{
    QHash<QString, const TRegraEsquemaMDFe *> porCaminho;
    std::vector<Compilada> compiladas; // in the order of kRegras
    FilhosRegra raizes;                // the rules of paths of one step
};

const Tabela &Regras()
{
    static const Tabela tabela = [] {
        Tabela t;
        t.compiladas.resize(std::size(kRegras));
        for (const TRegraEsquemaMDFe &r : kRegras)
            t.porCaminho.insert(QString::fromUtf16(r.caminho), &r);
        for (size_t i = 0; i < std::size(kRegras); ++i) {
            const TRegraEsquemaMDFe &r = kRegras[i];
            Compilada &c = t.compiladas[i];
            for (const char16_t *p : r.padroes)
                if (p[0] != u'\0') {
                    c.padroes.push_back(Padrao(p));
                    c.simples.push_back(LePadraoSimples(QStringView(p)));
                }
            if (r.enumeracao[0] != u'\0')
                c.enumeracao = QString::fromUtf16(r.enumeracao).split(u'|');
            if (r.obrigatorios[0] != u'\0')
                for (const QString &conjunto : QString::fromUtf16(r.obrigatorios).split(u';')) {
                    c.obrigatorios.append(conjunto.split(u'|'));
                    QList<QByteArray> nomes;
                    for (const QString &nome : c.obrigatorios.last())
                        nomes.append(nome.toUtf8());
                    c.obrigatorios8.append(nomes);
                }
            if (r.ordem[0] != u'\0') {
                c.ordem = Padrao(r.ordem);
                c.sequencia = LeSequencia(QStringView(r.ordem), c.passos);
            }
            const QString caminho = QString::fromUtf16(r.caminho);
            const qsizetype barra = caminho.lastIndexOf(u'/');
            const TRegraEsquemaMDFe *pai = barra < 0 ? nullptr : t.porCaminho.value(caminho.left(barra));
            if (barra >= 0 && !pai)
                continue;
            FilhosRegra &filhos = pai ? t.compiladas[size_t(pai - kRegras)].filhos : t.raizes;
            filhos.emplace_back(caminho.mid(barra + 1).toUtf8(), &r);
        }
        return t;
    }();
    return tabela;
}

const Compilada &CompiladaDe(const TRegraEsquemaMDFe &regra)
{
    return Regras().compiladas[size_t(&regra - kRegras)];
}

// The first child the steps cannot take in order, -1 when they take all. Every step is
// optional and names differ, so each child has one step and the steps only go forward.
qsizetype ForaDaSequencia(const std::vector<PassoOrdem> &passos, std::span<const QByteArrayView> filhos)
{
    size_t passo = 0;
    for (size_t i = 0; i < filhos.size(); ++i) {
        size_t j = passo;
        while (j < passos.size() && QByteArrayView(passos[j].nome) != filhos[i])
            ++j;
        if (j == passos.size())
            return qsizetype(i);
        passo = passos[j].repete ? j : j + 1;
    }
    return -1;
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
    for (size_t i = 0; i < c.padroes.size(); ++i)
        if (c.simples[i].tipo == PadraoSimples::Expressao ? !c.padroes[i].match(valor).hasMatch()
                                                          : !c.simples[i].Aceita(valor))
            return TextosXmlWriter::kConteudoInvalido;
    return {};
}

} // namespace

const TRegraEsquemaMDFe *RegraEsquemaMDFe(const QString &caminho)
{
    return Regras().porCaminho.value(caminho);
}

const TRegraEsquemaMDFe *RegraFilhaEsquemaMDFe(const TRegraEsquemaMDFe *pai, QByteArrayView nome)
{
    for (const auto &[filho, regra] : pai ? CompiladaDe(*pai).filhos : Regras().raizes)
        if (QByteArrayView(filho) == nome)
            return regra;
    return nullptr;
}

QString ConferirValorEsquemaMDFe(const TRegraEsquemaMDFe &regra, const QString &valorBruto)
{
    if (!regra.conferido || regra.grupo)
        return {};
    const QString valor = regra.colapsaBrancos ? Colapsa(valorBruto) : valorBruto;
    const QString mensagem = ConfereValor(regra, CompiladaDe(regra), valor);
    return !mensagem.isEmpty() && valor.isEmpty() ? TextosXmlWriter::kNenhumValor : mensagem;
}

const QList<QStringList> &FilhosObrigatoriosMDFe(const TRegraEsquemaMDFe &regra)
{
    return CompiladaDe(regra).obrigatorios;
}

const QList<QList<QByteArray>> &FilhosObrigatoriosUtf8MDFe(const TRegraEsquemaMDFe &regra)
{
    return CompiladaDe(regra).obrigatorios8;
}

qsizetype ForaDeOrdemEsquemaMDFe(const TRegraEsquemaMDFe &regra, const QStringList &filhos)
{
    std::vector<QByteArray> nomes;
    nomes.reserve(size_t(filhos.size()));
    for (const QString &nome : filhos)
        nomes.push_back(nome.toUtf8());
    const std::vector<QByteArrayView> vistas(nomes.begin(), nomes.end());
    return ForaDeOrdemEsquemaMDFe(regra, vistas);
}

qsizetype ForaDeOrdemEsquemaMDFe(const TRegraEsquemaMDFe &regra, std::span<const QByteArrayView> filhos)
{
    const Compilada &c = CompiladaDe(regra);
    if (c.ordem.pattern().isEmpty())
        return -1;
    if (c.sequencia)
        return ForaDaSequencia(c.passos, filhos);
    QString tokens;
    QList<qsizetype> fim; // where the tokens of the first i + 1 children end
    for (const QByteArrayView nome : filhos) {
        tokens += u'<' + QString::fromUtf8(nome) + u'>';
        fim.append(tokens.size());
    }
    if (c.ordem.match(tokens).hasMatch())
        return -1;
    // Every part of the pattern is optional, so a good order's every beginning is good too:
    // the first child whose beginning fails is the one out of place.
    qsizetype bom = 0;
    qsizetype ruim = qsizetype(filhos.size());
    while (ruim - bom > 1) {
        const qsizetype meio = (bom + ruim) / 2;
        if (c.ordem.match(QStringView(tokens).left(fim[meio - 1])).hasMatch())
            bom = meio;
        else
            ruim = meio;
    }
    return ruim - 1;
}
