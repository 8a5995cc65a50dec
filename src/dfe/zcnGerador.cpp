/*
 * Writes XML as plain text by appending to ArquivoFormatoXML and, when a layout is loaded, fills a
 * TXT version beside it. wGrupo opens and closes groups, keeping the indentation level and the
 * path that alerts quote; wCampo formats and checks a value, records alerts and appends the
 * element. Both feed the TXT side: gtNivel copies the layout lines of a record id, and gtCampo
 * puts values into their placeholders. Calls must therefore follow document order, with wGrupo
 * setting the record before its fields. gtAjustarRegistros comes last, because it strips the
 * markers gtCampo searches for.
 */
#include "zcnGerador.h"

#include "Exception.h"
#include "ZORoValorCampo.h"
#include "ZORoConversao.h"
#include "util/Currency.h"
#include "util/DateTime.h"
#include "util/FiltroTexto.h"
#include "util/GravacaoArquivo.h"
#include "util/ValidadorDocumento.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace ValorCampo;

namespace {
// A whole number in range out of the value; false (and 0) when the value is not one.
bool LeInteiroExato(const QVariant &valor, bool de64, qint64 &inteiro)
{
    inteiro = 0;
    if (!valor.isValid() || valor.isNull())
        return true;
    bool ok = true;
    switch (valor.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = valor.toDouble();
        // A fraction makes the value invalid instead of being rounded: 3.0 gives 3, while 2.5 is
        // refused. The bound under 2^63 keeps the cast in range.
        ok = std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18;
        inteiro = ok ? qint64(d) : 0;
        break;
    }
    case QMetaType::QString: {
        const QString texto = valor.toString().trimmed();
        inteiro = texto.isEmpty() ? 0 : texto.toLongLong(&ok);
        break;
    }
    case QMetaType::ULongLong:
        // A value above the signed maximum does not fit in qint64, so it is refused before the
        // conversion.
        ok = valor.toULongLong() <= quint64(std::numeric_limits<qint64>::max());
        inteiro = ok ? valor.toLongLong() : 0;
        break;
    default: inteiro = valor.toLongLong(&ok);
    }
    if (ok && !de64 && (inteiro > std::numeric_limits<int>::max() || inteiro < std::numeric_limits<int>::min()))
        ok = false;
    // A refused value counts as 0, which wCampo writes or leaves out by occurrence, next to its
    // alert.
    if (!ok)
        inteiro = 0;
    return ok;
}

// True when the tag begins with one of the "|"-separated entries of the list.
bool CasaLista(const QString &lista, const QString &tag)
{
    // Empty entries are skipped because startsWith is true for an empty text; an empty list thus
    // matches nothing. Entries work as prefixes, so "det" also matches "detPag". wGrupo passes
    // closing tags with their slash, so those need entries of their own such as "/det".
    const QStringList entradas = lista.split(u'|', Qt::SkipEmptyParts);
    return std::any_of(entradas.begin(), entradas.end(), [&](const QString &e) { return tag.startsWith(e); });
}

// The lines of a TXT rendering; a final line break starts no line.
QStringList LinhasTxtGerador(const QString &texto)
{
    // The different breaks do occur together: gtNivel ends its lines with a lone CR, gtCampo with
    // CR LF.
    static const QRegularExpression quebra(u"\r\n|\r|\n"_s);
    QStringList linhas = texto.split(quebra);
    if (!linhas.isEmpty() && linhas.back().isEmpty())
        linhas.removeLast();
    return linhas;
}

// Every field placeholder ("|" + TAG + "¨") of the layout lines, in order.
QStringList MarcadoresTxtGerador(const QStringList &layout)
{
    QStringList marcadores;
    for (const QString &linha : layout) {
        // Works back from each end mark to the nearest "|": "A|CUF¨|CNF¨" gives "|CUF¨" and
        // "|CNF¨". An end mark with no "|" before it is passed over.
        qsizetype fim = linha.indexOf(u'¨');
        while (fim >= 0) {
            const qsizetype inicio = linha.lastIndexOf(u'|', fim);
            if (inicio >= 0)
                marcadores << linha.mid(inicio, fim - inicio + 1);
            fim = linha.indexOf(u'¨', fim + 1);
        }
    }
    return marcadores;
}

// "I05A" is written "I05a": the layouts hold the record names in upper case.
QString RegistroTxtGerador(const QString &linha)
{
    // Drops the leading marker up to the first ">", so "<I05A>I05A|1|" ends as "I05a|1|".
    QString registro = linha.mid(linha.indexOf(u'>') + 1).trimmed();
    const qsizetype tamanho = registro.indexOf(u'|') < 0 ? registro.size() : registro.indexOf(u'|');
    const QString nome = registro.left(tamanho);
    // Names of one or two characters and names ending in a digit keep their case.
    if (nome.size() > 2 && nome.toUpper() != u"NOTA FISCAL"_s && !nome.back().isDigit())
        registro[tamanho - 1] = registro[tamanho - 1].toLower();
    return registro;
}

} // namespace

QString PrepararTextoXml(bool retirarEspacos, const QString &texto, bool retirarAcentos, bool substituirQuebrasLinha,
                         const QString &quebraLinha)
{
    QString s = retirarAcentos ? RemoverAcentos(texto) : texto;
    s = FiltrarWindows1252(s);
    // The ampersand goes first; otherwise the one in "&lt;" would be escaped again into
    // "&amp;lt;".
    s.replace(u'&', u"&amp;"_s);
    s.replace(u'<', u"&lt;"_s);
    s.replace(u'>', u"&gt;"_s);
    s.replace(u'"', u"&quot;"_s);
    s.replace(u'\'', u"&#39;"_s);
    if (retirarEspacos)
        while (s.contains(u"  "_s))
            s.replace(u"  "_s, u" "_s);
    // Breaks are brought to LF first so that CR LF yields one separator. quebraLinha goes in after
    // the escaping, so it must already be valid XML text.
    if (substituirQuebrasLinha && !s.trimmed().isEmpty()) {
        s.replace(u"\r\n"_s, u"\n"_s);
        s.replace(u'\r', u'\n');
        if (quebraLinha != u"\n"_s)
            s.replace(u'\n', quebraLinha);
    }
    return s.trimmed();
}

QString TGerador::Recuo() const
{
    // Should the level drop below zero, qMax gives no indent.
    return QString(qMax(0, Opcoes.TamanhoIdentacao * Opcoes.NivelIdentacao), u' ');
}

void TGerador::Escreve(const QString &texto)
{
    // The text goes in as it is, so callers pass finished markup; when indenting, each call makes
    // one line.
    if (Opcoes.IdentarXML)
        ArquivoFormatoXML += Recuo() + texto + u"\r\n"_s;
    else
        ArquivoFormatoXML += texto;
}

void TGerador::wGrupo(const QString &tag, const QString &id, bool identar)
{
    const bool fecha = tag.startsWith(u'/');
    // The prefix goes after the slash: with "ns:", "/ide" becomes "/ns:ide".
    const QString t = fecha ? u"/"_s + Prefixo + tag.mid(1) : Prefixo + tag;
    // Comes before gtCampo below, which fills lines of the record id set here.
    gtNivel(id);
    static const QRegularExpression atributo(u"= ?\""_s);
    if (!LayoutArquivoTXT.isEmpty() && t.contains(atributo)) {
        // The first attribute goes to the TXT like a field: det nItem="1" gives the tag nItem and
        // the content 1. Without a closing quote the length -1 takes the rest of the text.
        const qsizetype espaco = t.indexOf(u' ');
        const qsizetype igual = t.indexOf(u'=', espaco + 1);
        const qsizetype aspas = t.indexOf(u'"');
        const qsizetype fimAspas = t.indexOf(u'"', aspas + 1);
        gtCampo(t.mid(espaco + 1, igual - espaco - 1).trimmed(),
                t.mid(aspas + 1, fimAspas < 0 ? -1 : fimAspas - aspas - 1));
    }
    // m_tagNivel holds the open groups as a chain of tags for the alerts; tags matched by
    // IgnorarTagNivel leave it unchanged.
    if (!CasaLista(IgnorarTagNivel, t)) {
        if (!fecha) {
            m_tagNivel += u'<' + t + u'>';
        } else if (t.mid(1).startsWith(u"det"_s)) {
            // An opening det with an attribute, as in det nItem="1", would not equal the name in
            // the closing tag. Cutting at the first "<det" avoids that comparison and also drops
            // what was opened inside it.
            const qsizetype p = m_tagNivel.indexOf(u"<det"_s);
            if (p >= 0)
                m_tagNivel.truncate(p);
        } else {
            const QString marca = u'<' + t.mid(1) + u'>';
            const qsizetype p = m_tagNivel.indexOf(marca);
            if (p >= 0)
                m_tagNivel.remove(p, marca.size());
        }
    }
    // A closing tag steps back before it is written and an opening tag steps in afterwards, so
    // both stand at the same indent with their contents one level deeper.
    if (identar && fecha)
        --Opcoes.NivelIdentacao;
    if (CasaLista(IgnorarTagIdentacao, t))
        --Opcoes.NivelIdentacao;
    // Validation alone still tracks the path above, since the alerts quote it.
    if (!Opcoes.SomenteValidar)
        Escreve(u'<' + t + u'>');
    if (identar && !fecha)
        ++Opcoes.NivelIdentacao;
}

void TGerador::wCampo(TZORoTipoCampo tipo, const QString &idCampo, const QString &tagCampo, int minimo, int maximo,
                      int ocorrencias, const QVariant &valor, const QString &descricao, bool parseTextoXML,
                      const QString &atributoCampo)
{
    if (ocorrencias < 0)
        return;
    const QString id = idCampo.trimmed();
    const QString tag = Prefixo + tagCampo.trimmed();
    const QString atributo = atributoCampo.trimmed();
    Campo c;
    c.minimo = minimo;
    c.maximo = maximo;

    switch (tipo) {
    case tcStr:
        c.texto = valor.toString().trimmed();
        c.vazio = c.texto.isEmpty();
        break;
    case tcStrOrig:
        c.texto = valor.toString();
        c.vazio = c.texto.isEmpty();
        break;
    case tcNumStr:
        c.texto = valor.toString().trimmed();
        // Judged before the padding turns an empty text into zeros; those zeros are cleared again
        // below.
        c.vazio = c.texto.isEmpty();
        c.texto = c.texto.rightJustified(c.minimo, u'0');
        break;
    case tcEsp:
        c.texto = valor.isNull() ? QString() : valor.toString().trimmed();
        if (!SoDigitos(c.texto))
            wAlerta(id, tag, descricao, kConteudoInvalido);
        c.vazio = c.texto.isEmpty();
        break;
    case tcInt:
    case tcInt64: {
        qint64 inteiro = 0;
        c.invalido = !LeInteiroExato(valor, tipo == tcInt64, inteiro);
        c.texto = QString::number(inteiro);
        // An optional zero is left out; a required one is written, as "000" with minimum 3.
        c.vazio = inteiro == 0 && ocorrencias == 0;
        c.texto = c.texto.rightJustified(c.minimo, u'0');
        break;
    }
    case tcDat:
    case tcDatCFe:
    case tcDatHor:
    case tcDatHorCFe:
    case tcDatVcto: {
        const TDateTime data = LeDataHora(valor);
        c.vazio = data.IsDateZero();
        const QDateTime dt = data.ToDateTime();
        if (tipo == tcDat)
            c.texto = dt.toString(u"yyyy-MM-dd"_s);
        else if (tipo == tcDatCFe)
            c.texto = dt.toString(u"yyyyMMdd"_s);
        else if (tipo == tcDatHor)
            c.texto = dt.toString(u"yyyy-MM-ddTHH:mm:ss"_s);
        else if (tipo == tcDatHorCFe)
            c.texto = dt.toString(u"yyyyMMddHHmmss"_s);
        else
            c.texto = dt.toString(u"dd/MM/yyyy"_s);
        break;
    }
    case tcHor:
    case tcHorCFe: {
        const QTime hora = LeDataHora(valor).Time();
        // A time of 00:00:00 counts as no value, even in a required field.
        c.vazio = hora.hour() == 0 && hora.minute() == 0 && hora.second() == 0;
        c.texto = hora.toString(tipo == tcHor ? u"HH:mm:ss"_s : u"HHmmss"_s);
        break;
    }
    case tcBoolStr: c.texto = valor.toBool() ? u"true"_s : u"false"_s; break;
    case tcDe1:
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe5:
    case tcDe6:
    case tcDe8:
    case tcDe10: {
        const int casas = CasasDecimaisTipoCampo(tipo);
        // Makes room for the separator, which the sizes passed in leave out: with minimum 4 and
        // two decimals, 12.5 needs 5 characters and has them in "12.50".
        if (!Opcoes.SuprimirDecimais) {
            ++c.minimo;
            ++c.maximo;
        }
        double numero = 0;
        c.invalido = !LeDecimal(valor, numero);
        // With SuprimirDecimais a whole number loses its decimals, 10.00 giving "10"; 10.5 goes on
        // to the branches below.
        if (Opcoes.SuprimirDecimais && numero == std::trunc(numero) && std::fabs(numero) < 9.2e18) {
            c.texto = QString::number(qint64(numero));
        } else if (EhTipo(valor, QMetaType::fromType<Currency>()) && casas <= 4) {
            c.texto = valor.value<Currency>().ToFixed(casas, Opcoes.DecimalChar);
        } else {
            c.texto = QString::number(numero, 'f', casas);
            c.texto.replace(u'.', Opcoes.DecimalChar);
        }
        c.texto = c.texto.rightJustified(c.minimo, u'0');
        c.vazio = numero == 0 && ocorrencias == 0;
        break;
    }
    case tcDe7:
    case tcBool:
    case tcDatUSA:
    case tcDatBol:
        c.vazio = true; // no formatting for these kinds: they read as empty
        break;
    }
    if (c.vazio)
        c.texto.clear();
    if (c.invalido)
        wAlerta(id, tag, descricao, kConteudoInvalido + u" ["_s + ComoTexto(valor) + u"]"_s);

    // The sizes are compared before escaping, so "&" counts as one character and not as the five
    // of its entity. The maximum is tested last and replaces an earlier message.
    QString alerta;
    if (c.vazio && ocorrencias == 1 && c.minimo > 0)
        alerta = kNenhumValor;
    else if (!c.texto.isEmpty() && c.texto.size() < c.minimo)
        alerta = u"Tamanho menor que o mínimo permitido"_s;
    if (c.texto.size() > c.maximo)
        alerta = u"Tamanho maior que o máximo permitido"_s;
    if (!alerta.isEmpty() && !alerta.contains(kNenhumValor) && !c.vazio)
        alerta += u" ["_s + ComoTexto(valor) + u"]"_s;
    wAlerta(id, tag, descricao, alerta);

    // Leaves after the alerts and before both outputs, so neither the XML nor the TXT gets the
    // field.
    if (Opcoes.SomenteValidar)
        return;
    // Runs for an empty optional field too: the empty text clears its placeholder in the TXT,
    // although the XML gets no element.
    gtCampo(tag, c.texto);
    // Put verbatim into the start tag, so it must be a complete attribute with its quotes.
    const QString comAtributo = atributo.isEmpty() ? QString() : u' ' + atributo;
    if (c.vazio && ocorrencias == 1) {
        // An empty element carries its attribute only when the output is not indented.
        const QString a = Opcoes.IdentarXML ? QString() : comAtributo;
        Escreve(Opcoes.TagVaziaNoFormatoResumido ? u'<' + tag + a + u"/>"_s : u'<' + tag + a + u"></"_s + tag + u'>');
    } else if (!c.vazio) {
        // With parseTextoXML off the text goes out without escaping, so the caller must supply
        // valid XML content.
        const QString conteudo = parseTextoXML
            ? PrepararTextoXml(Opcoes.RetirarEspacos, c.texto, Opcoes.RetirarAcentos, true, Opcoes.QuebraLinha)
            : c.texto;
        Escreve(u'<' + tag + comAtributo + u'>' + conteudo + u"</"_s + tag + u'>');
    }
}

void TGerador::wCampoCNPJCPF(const QString &id1, const QString &id2, const QString &cnpjCpf, bool obrigatorio,
                             bool preencheZeros)
{
    // Letters too: the CNPJ may be alphanumeric.
    QString numero = SomenteLetrasENumeros(cnpjCpf.trimmed()).toUpper();
    const int ocorrencias = obrigatorio ? 1 : 0;
    if (numero.isEmpty() || numero.size() > 11) {
        // Fits the number to 14 characters: shorter ones get leading zeros, longer ones lose their
        // end. A required empty number becomes fourteen zeros; an optional one stays empty and
        // writes nothing.
        if (preencheZeros && numero.size() != 14 && (obrigatorio || !numero.isEmpty()))
            numero = numero.size() > 14 ? numero.left(14) : numero.rightJustified(14, u'0');
        wCampo(tcStr, id1, u"CNPJ"_s, 0, 14, ocorrencias, numero);
        if (!numero.isEmpty() && !ValidarCNPJ(numero))
            wAlerta(id1, u"CNPJ"_s, u"CNPJ"_s, kConteudoInvalido);
    } else {
        if (preencheZeros && numero.size() != 11)
            numero = numero.rightJustified(11, u'0');
        wCampo(tcStr, id2, u"CPF"_s, 0, 11, ocorrencias, numero);
        if (!ValidarCPF(numero))
            wAlerta(id2, u"CPF"_s, u"CPF"_s, kConteudoInvalido);
    }
    // With preencheZeros on, the length is 0, 11 or 14 by now, so this alert arises when it is
    // off, for instance with "123".
    if (numero.size() != 0 && numero.size() != 11 && numero.size() != 14)
        wAlerta(id1 + u"-"_s + id2, u"CNPJ-CPF"_s, u"CNPJ/CPF"_s, kConteudoInvalido);
}

void TGerador::wCampoCNPJ(const QString &id, const QString &cnpj, int cPais, bool obrigatorio)
{
    if (cPais != 1058) {
        // Minimum 0 and occurrence 1 write an empty element without an alert.
        wCampo(tcStr, id, u"CNPJ"_s, 0, 0, 1, QString());
        return;
    }
    const QString numero = SomenteLetrasENumeros(cnpj.trimmed()).toUpper();
    // An optional empty number writes nothing to the XML and gets no size alert; a shorter one is
    // reported through the minimum of 14.
    wCampo(tcStr, id, u"CNPJ"_s, 14, 14, obrigatorio ? 1 : 0, numero, u"CNPJ(MF)"_s);
    if (!ValidarCNPJ(numero))
        wAlerta(id, u"CNPJ"_s, u"CNPJ(MF)"_s, kConteudoInvalido);
}

void TGerador::wCampoCPF(const QString &id, const QString &cpf, int cPais, bool obrigatorio)
{
    if (cPais != 1058) {
        wCampo(tcStr, id, u"CPF"_s, 0, 0, 1, QString());
        return;
    }
    // Letters are dropped here, whereas wCampoCNPJ keeps them.
    const QString numero = SomenteNumeros(cpf.trimmed());
    wCampo(tcEsp, id, u"CPF"_s, 11, 11, obrigatorio ? 1 : 0, numero, u"CPF"_s);
    if (!ValidarCPF(numero))
        wAlerta(id, u"CPF"_s, u"CPF"_s, kConteudoInvalido);
}

void TGerador::wAlerta(const QString &id, const QString &tag, const QString &descricao, const QString &alerta)
{
    if (alerta.trimmed().isEmpty())
        return;
    QString texto = Opcoes.FormatoAlerta;
    // The path is that of the groups open at this moment, so an alert about a group has to come
    // before the wGrupo call that closes it.
    texto.replace(u"%TAGNIVEL%"_s, m_tagNivel);
    texto.replace(u"%TAG%"_s, tag);
    texto.replace(u"%ID%"_s, id);
    texto.replace(u"%MSG%"_s, alerta);
    texto.replace(u"%DESCRICAO%"_s, descricao.trimmed());
    ListaDeAlertas.append(texto);
}

void TGerador::wTexto(const QString &texto)
{
    // Goes in verbatim, without indent, line break or escaping, and does not reach the TXT.
    if (!Opcoes.SomenteValidar)
        ArquivoFormatoXML += texto;
}

bool TGerador::SalvarArquivo(const QString &caminhoArquivo, TzcnFormatoGravacao formato) const
{
    // Formats other than fgTXT save the XML. The added CR LF also ends the last TXT record, which
    // gtAjustarRegistros leaves open.
    GravaArquivo(caminhoArquivo, ((formato == fgTXT ? ArquivoFormatoTXT : ArquivoFormatoXML) + u"\r\n"_s).toUtf8());
    return true;
}

void TGerador::gtNivel(const QString &id)
{
    if (LayoutArquivoTXT.isEmpty())
        return;
    // Set even for an empty id, so that fields after such a group do not land in lines of the
    // previous record.
    m_idNivel = id.toUpper();
    if (id.isEmpty())
        return;
    const QString marca = u'<' + m_idNivel + u'>';
    // The lines are copied with their placeholders unfilled on each call, so a repeated group gets
    // fresh lines.
    for (const QString &linha : std::as_const(LayoutArquivoTXT))
        if (linha.toUpper().contains(marca))
            ArquivoFormatoTXT += linha + u'\r';
}

void TGerador::gtCampo(const QString &tag, const QString &conteudoProcessado)
{
    if (LayoutArquivoTXT.isEmpty())
        return;
    // Marker and placeholder are searched in upper case, so the layout has to hold them that way
    // for a line to be filled.
    const QString marca = u'<' + m_idNivel + u'>';
    const QString procurado = u'|' + tag.toUpper() + u'¨';
    const QString marcador = u'|' + tag.trimmed().toUpper() + u'¨';
    QString conteudo = conteudoProcessado;
    // A break left inside a value would split its record in two when the text is next cut into
    // lines.
    conteudo.replace(u"\r\n"_s, u" "_s).replace(u'\r', u' ').replace(u'\n', u' ');
    QStringList linhas = LinhasTxtGerador(ArquivoFormatoTXT);
    for (QString &linha : linhas) {
        if (!linha.contains(marca) || !linha.toUpper().contains(procurado))
            continue;
        // The value 35 for cUF turns "|CUF¨|CNF¨" into "|35|CNF¨". The placeholder is then used
        // up, so a later group with the same id fills its own new line.
        const qsizetype p = linha.indexOf(marcador);
        if (p >= 0)
            linha.replace(p, marcador.size(), u'|' + conteudo);
    }
    ArquivoFormatoTXT.clear();
    for (const QString &linha : std::as_const(linhas))
        ArquivoFormatoTXT += linha + u"\r\n"_s;
}

void TGerador::gtAjustarRegistros(const QString &id)
{
    if (LayoutArquivoTXT.isEmpty())
        return;
    QStringList registros;
    // A line that still equals its layout line, placeholders included, received no value and is
    // dropped. This comes before ^ID^ is replaced, because the comparison would fail afterwards.
    for (const QString &linha : LinhasTxtGerador(ArquivoFormatoTXT))
        if (!(linha.contains(u'¨') && LayoutArquivoTXT.contains(linha)))
            registros << linha;
    for (QString &linha : registros)
        if (const qsizetype p = linha.indexOf(u"^ID^"_s); p > 0)
            linha.replace(p, 4, id);
    // Placeholders left in partly filled lines shrink to "|", which keeps the later columns in
    // their places.
    const QStringList marcadores = MarcadoresTxtGerador(LayoutArquivoTXT);
    for (QString &linha : registros) {
        for (const QString &marcador : marcadores)
            if (const qsizetype p = linha.indexOf(marcador); p >= 0)
                linha.replace(p, marcador.size(), u"|"_s);
        // The record marker is removed here, so gtCampo can no longer find these lines and no
        // field may follow.
        if (linha.contains(u'>'))
            linha = RegistroTxtGerador(linha);
    }
    ArquivoFormatoTXT = registros.join(u"\r\n"_s);
}
