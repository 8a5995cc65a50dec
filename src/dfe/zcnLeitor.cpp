/*
 * Cuts groups out of an XML text by string search and converts the fields and attributes found in
 * them. Loading fills Arquivo; rExtrai copies that into level 0, searches the level above the one
 * asked for and stores what it cuts both in that level and in Grupo. rCampo and rAtributo read
 * Grupo alone, so they see whichever group was extracted or restored last. Extraction therefore
 * runs from the outside in: level 2 is searched inside whatever level 1 holds at that moment.
 */
#include "zcnLeitor.h"

#include "REZaVOvException.h"
#include "ZORoConversao.h"
#include "util/DateTime.h"
#include "util/EntidadesXml.h"
#include "util/LimitesEntrada.h"
#include "util/TextoArquivo.h"

#include <QFile>
#include <QRegularExpression>

#include <limits>

using namespace Qt::StringLiterals;

namespace {
constexpr int kNiveis = 11;

// The number at 1-based position inicio, tamanho characters long.
int Parte(const QString &texto, int inicio, int tamanho, bool opcional = false)
{
    // mid stops at the end of the text, so a truncated value yields a part shorter than tamanho
    // and is refused. The sign test is needed because toInt would accept "+5" as a two-character
    // number.
    const QString parte = texto.mid(inicio - 1, tamanho);
    // Only a part that is wholly absent counts as 0: "10:20" gives 0 seconds, while "10:20:3" is
    // refused.
    if (opcional && parte.isEmpty())
        return 0;
    bool ok = false;
    const int valor = parte.size() == tamanho ? parte.toInt(&ok) : 0;
    if (!ok || parte.startsWith(u'+') || parte.startsWith(u'-'))
        DataInvalida(texto);
    return valor;
}

QDate Data(const QString &texto, int ano, int mes, int dia, int tamanhoAno = 4)
{
    const QDate d(Parte(texto, ano, tamanhoAno), Parte(texto, mes, 2), Parte(texto, dia, 2));
    if (!d.isValid())
        DataInvalida(texto);
    return d;
}

QTime Hora(const QString &texto, int hora, int minuto, int segundo, bool segundoOpcional = false)
{
    const QTime t(Parte(texto, hora, 2), Parte(texto, minuto, 2), Parte(texto, segundo, 2, segundoOpcional));
    if (!t.isValid())
        DataInvalida(texto);
    return t;
}

TDateTime Junta(const QDate &d, const QTime &t)
{
    return TDateTime::Encode(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

TDateTime DataHora(const QString &c)
{
    // Without a slash the year comes first, as in "2024-05-31T10:20:30"; with one the day comes
    // first. What follows the seconds, such as an offset "-03:00", is not read.
    if (!c.contains(u'/'))
        return Junta(Data(c, 1, 6, 9), Hora(c, 12, 15, 18, true));
    const QChar separador = c.size() > 10 ? c.at(10) : QChar();
    if (separador == u'T' || separador == u' ')
        return Junta(Data(c, 7, 4, 1), Hora(c, 12, 15, 18, true));
    // With no separator after the date, the time starts one position earlier: "31/05/202410:20:30"
    // has its hour at 11, not 12.
    return Junta(Data(c, 7, 4, 1), Hora(c, 11, 14, 17, true));
}

// Integer kinds keep the digits and a leading minus; 0 when empty or out of range.
qint64 Inteiro(const QString &conteudo, bool de64)
{
    // Everything but digits is dropped, so "1.234" becomes 1234 and "12,50" becomes 1250. A minus
    // counts only as the very first character.
    QString digitos;
    for (const QChar c : conteudo)
        if (c >= u'0' && c <= u'9')
            digitos += c;
    if (conteudo.startsWith(u'-'))
        digitos.prepend(u'-');
    bool ok = false;
    const qint64 v = digitos.toLongLong(&ok);
    // The int range is tested here because Converte narrows the result with a cast: "3000000000"
    // gives 0 for tcInt and 3000000000 for tcInt64.
    if (!ok || (!de64 && (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())))
        return 0;
    return v;
}
} // namespace

TLeitor::TLeitor()
{
    // Every level exists from the start, so rExtrai can index any level that Confere accepts; one
    // not yet extracted is an empty text in which nothing is found.
    for (int i = 0; i < kNiveis; ++i)
        m_nivel.append(QString());
}

bool TLeitor::CarregarArquivo(const QString &caminhoArquivo)
{
    QFile arquivo(caminhoArquivo);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Exception(u"Não foi possível ler o arquivo %1: %2"_s.arg(caminhoArquivo, arquivo.errorString()));
    if (arquivo.size() > LimitesEntrada::TamanhoMaximo)
        LimitesEntrada::RecusaTamanho(u"O arquivo %1"_s.arg(caminhoArquivo));
    // CR LF stands first in the pattern so that the pair counts as one break and adds no empty
    // line.
    const QStringList linhas = DecodificaTextoArquivo(arquivo.readAll()).split(QRegularExpression(u"\r\n|\n|\r"_s));
    Arquivo.clear();
    // Text ending in a line break splits into a last empty piece, which is skipped: "a\nb\n" and
    // "a\nb" both load as two lines.
    for (qsizetype i = 0; i < linhas.size(); ++i)
        if (i + 1 < linhas.size() || !linhas.at(i).isEmpty())
            Arquivo += linhas.at(i) + u"\r\n"_s;
    return true;
}

bool TLeitor::CarregarArquivo(QIODevice &stream)
{
    Arquivo = DecodificaTextoArquivo(stream.readAll());
    return true;
}

int TLeitor::Confere(int nivel, int minimo) const
{
    if (nivel < minimo || nivel >= kNiveis)
        throw EREZaVOvException(
            u"Nível de leitura fora dos limites: %1 (%2 a %3)"_s.arg(nivel).arg(minimo).arg(kNiveis - 1));
    return nivel;
}

const QString &TLeitor::Nivel(int nivel) const
{
    return m_nivel.at(Confere(nivel, 0));
}

qsizetype TLeitor::Procura(QStringView texto, QStringView agulha, qsizetype de, qsizetype ate)
{
    // Cutting the view at ate means a match must end before it, while the position returned still
    // counts from the start of texto.
    const qsizetype p = texto.first(ate).indexOf(agulha, de);
    m_percorridos += (p < 0 ? ate : p + agulha.size()) - de;
    return p;
}

QString TLeitor::rExtrai(int nivel, const QString &tagInicio, const QString &tagFim, int item)
{
    Confere(nivel, 1);
    m_nivel[0] = Arquivo;
    Grupo.clear();
    const QString s = tagInicio.trimmed();
    const QString e = tagFim.trimmed().isEmpty() ? s : tagFim.trimmed();
    const QString fim = u"</"_s + e + u'>';
    const QString fimPrefixado = u"</"_s + e + u':';
    // The copy keeps alive the buffer that the view t points into, and the cursor compares that
    // same buffer on the next call.
    const QString fonte = m_nivel.at(nivel - 1);
    const QStringView t(fonte);
    const auto achaFim = [&](qsizetype de, qsizetype ate) {
        const qsizetype p = Procura(t, fim, de, ate);
        return p >= 0 ? p : Procura(t, fimPrefixado, de, ate);
    };

    // Items read one after another continue where the last one ended, so a list is read in
    // one pass.
    qsizetype de = 0;
    int atual = 1;
    // isSharedWith compares buffers, not characters, so the test stays cheap. A replaced or edited
    // parent has another buffer and the search starts over, as it does for an item before the
    // stored one.
    if (m_cursor.nivel == nivel && m_cursor.fim == fim && m_cursor.item <= item && m_cursor.fonte.isSharedWith(fonte)) {
        de = m_cursor.de;
        atual = m_cursor.item;
    }
    // Items are skipped by counting end tags: for item 3 two are passed and de lands after the
    // second. When they run out, de becomes the text size and the result is empty.
    for (; atual < item && de < t.size(); ++atual) {
        const qsizetype p = Procura(t, fim, de, t.size());
        de = p < 0 ? t.size() : p + fim.size();
    }
    m_cursor = {fonte, nivel, fim, atual, de};
    if (de >= t.size())
        return {};
    const qsizetype corte = achaFim(de, t.size());
    if (corte < 0)
        return {};
    // The window closes right after the item's end tag, e.size() + 3 being the length of "</" + e
    // + ">". A start tag belonging to a later item is thus out of reach.
    const qsizetype janela = qMin(t.size(), corte + e.size() + 3);

    // The character after the name is part of the search, so "det" does not match "<detPag>".
    qsizetype inicio = Procura(t, QString(u'<' + s + u'>'), de, janela);
    if (inicio < 0)
        inicio = Procura(t, QString(u'<' + s + u' '), de, janela);
    if (inicio < 0)
        inicio = Procura(t, QString(u'<' + s + u':'), de, janela);
    if (inicio < 0)
        return {};
    const qsizetype final = achaFim(inicio, janela);
    if (final < 0)
        return {};
    QStringView achado = t.mid(inicio, qMin(janela, final + e.size() + 3) - inicio);
    while (!achado.isEmpty() && achado.back().isSpace())
        achado.chop(1);
    QString resultado = achado.toString();
    // The returns above skip this line, so after an empty result the level still holds the
    // previous group. Test the result before extracting a deeper level, or that search runs in the
    // old group.
    m_nivel[nivel] = resultado;
    Grupo = resultado;
    return resultado;
}

QVariant TLeitor::rCampo(TZORoTipoCampo tipo, const QString &tag, const QString &tagParada)
{
    const QString n = tag.trimmed();
    const QString abre = u'<' + n + u'>';
    const QString fecha = u"</"_s + n + u'>';
    const qsizetype b = Grupo.indexOf(abre, 0, Qt::CaseInsensitive);
    const qsizetype e = Grupo.indexOf(fecha, 0, Qt::CaseInsensitive);
    qsizetype l = e;
    if (!tagParada.trimmed().isEmpty()) {
        l = Grupo.indexOf(u'<' + tagParada.trimmed() + u'>', 0, Qt::CaseInsensitive);
        // With no stop tag in Grupo, l equals b and the test below sets no limit. When it is found
        // before the field's start tag, l is less than b and the content stays empty.
        if (l < 0)
            l = b;
    }
    QString conteudo;
    if (e >= 0 && l >= b) {
        // A start tag with attributes: the content begins after the last ">" before the end.
        const qsizetype inicio = b >= 0 ? b + abre.size() : Grupo.lastIndexOf(u'>', e) + 1;
        if (e >= inicio)
            conteudo = Grupo.mid(inicio, e - inicio).trimmed();
    }
    // A missing field is converted like an empty one, so the caller cannot tell them apart.
    return Converte(tipo, n, conteudo);
}

QVariant TLeitor::Converte(TZORoTipoCampo tipo, const QString &tag, const QString &c) const
{
    switch (tipo) {
    case tcStr: return DecodificarEntidadesXml(c);
    case tcEsp: return c;
    case tcInt: return int(Inteiro(c, false));
    case tcInt64: return Inteiro(c, true);
    default: break;
    }
    const int casas = CasasDecimaisTipoCampo(tipo);
    if (casas > 0) {
        if (!FloatIsIntString)
            return LerNumeroFlexivel(c);
        // Padding gives short values their leading zeros: "5" with two decimals becomes "05" and
        // then ".05".
        const QString cheio = c.rightJustified(casas, u'0');
        return LerNumeroFlexivel(cheio.left(cheio.size() - casas) + u'.' + cheio.right(casas));
    }
    // The calculation is passed as a callable so that it runs only for non-empty text; an empty
    // one would be refused by Parte.
    const auto data = [&](auto calcula) { return QVariant::fromValue(c.isEmpty() ? TDateTime() : calcula()); };
    switch (tipo) {
    // The numbers are the 1-based positions of year, month and day: 1, 5, 7 reads "20240531" and
    // 5, 3, 1 reads "31052024".
    case tcDat: return data([&] { return TDateTime::FromDate(Data(c, 1, 6, 9)); });
    case tcDatCFe: return data([&] { return TDateTime::FromDate(Data(c, 1, 5, 7)); });
    case tcDatVcto: return data([&] { return TDateTime::FromDate(Data(c, 7, 4, 1)); });
    case tcDatBol: return data([&] { return TDateTime::FromDate(Data(c, 5, 3, 1)); });
    case tcDatHor: return data([&] { return DataHora(c); });
    case tcDatHorCFe: return data([&] { return Junta(Data(c, 1, 5, 7), Hora(c, 9, 11, 13)); });
    case tcHor: return data([&] { return TDateTime::FromTime(Hora(c, 1, 4, 7)); });
    case tcHorCFe: return data([&] { return TDateTime::FromTime(Hora(c, 1, 3, 5)); });
    default: break;
    }
    throw Exception(u"Tag <"_s + tag.toUpper() + u"> com conteúdo inválido. "_s + c);
}

QString TLeitor::rCampoCNPJCPF(const QString &tagParada)
{
    const QString cnpj = rCampo(tcStr, u"CNPJ"_s, tagParada).toString();
    return cnpj.trimmed().isEmpty() ? rCampo(tcStr, u"CPF"_s, tagParada).toString() : cnpj;
}

QString TLeitor::rAtributo(const QString &atributo, const QString &tag)
{
    if (atributo.trimmed().isEmpty())
        return {};
    QString nomeAchado;
    const auto achaNome = [&](qsizetype de) {
        if (atributo.endsWith(u'=')) {
            nomeAchado = atributo;
            return Grupo.indexOf(atributo, de);
        }
        // The form with "=" is tried first, then the name followed by a blank, for Id ="x".
        // nomeAchado must hold the form that matched, since its length decides where the value
        // search begins.
        nomeAchado = atributo + u'=';
        qsizetype p = Grupo.indexOf(nomeAchado, de);
        if (p < 0) {
            nomeAchado = atributo + u' ';
            p = Grupo.indexOf(nomeAchado, de);
        }
        return p;
    };
    qsizetype p = achaNome(0);
    const QString t = tag.trimmed();
    const qsizetype posTag = t.isEmpty() ? -1 : Grupo.indexOf(t);
    // A hit before the tag belongs to something earlier, so the search is repeated from the tag
    // on. If the tag is not in Grupo, the first hit stands.
    if (posTag >= 0 && p < posTag)
        p = achaNome(posTag);
    if (p < 0)
        return {};
    QString resto = Grupo.mid(p + nomeAchado.size()).trimmed();
    const qsizetype dupla = resto.indexOf(u'"');
    const qsizetype simples = resto.indexOf(u'\'');
    if (dupla < 0 && simples < 0)
        return {};
    // Whichever quote comes first delimits the value, and only the same kind closes it, so
    // "D'Oeste" in double quotes keeps its apostrophe.
    const QChar aspa = simples < 0 || (dupla >= 0 && dupla < simples) ? u'"' : u'\'';
    resto = resto.mid(resto.indexOf(aspa) + 1).trimmed();
    const qsizetype fim = resto.indexOf(aspa);
    if (fim < 0)
        return {};
    // Entities are decoded after the cut, so a &quot; inside the value does not end it.
    return DecodificarEntidadesXml(resto.left(fim)).trimmed();
}

int TLeitor::PosLast(const QString &subStr, const QString &texto)
{
    return int(texto.lastIndexOf(subStr)) + 1;
}

void TLeitor::GroupStore()
{
    // Only Grupo is saved. A restore changes what rCampo and rAtributo read, but not the levels in
    // which rExtrai searches.
    m_pilha.append(Grupo);
}

void TLeitor::GroupRestore(bool removeLast)
{
    if (m_pilha.isEmpty()) {
        Grupo = Arquivo;
        return;
    }
    Grupo = m_pilha.last();
    if (removeLast)
        m_pilha.removeLast();
}
