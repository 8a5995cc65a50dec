#include "RORuVUVOSegredos.h"

#include "Exception.h"
#include "util/uLogErro.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QString kNomesSegredo[] = {u"Senha"_s, u"Token"_s, u"Integrador"_s, u"Password"_s, u"SenhaCertificado"_s};

// Characters that may begin an XML name; a surrogate stands for a character past U+FFFF.
bool EhInicioNomeXml(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_' || u == u':';
    return (u >= 0xC0 && u <= 0xD6) || (u >= 0xD8 && u <= 0xF6) || (u >= 0xF8 && u <= 0x2FF)
        || (u >= 0x370 && u <= 0x37D) || (u >= 0x37F && u <= 0x1FFF) || u == 0x200C || u == 0x200D
        || (u >= 0x2070 && u <= 0x218F) || (u >= 0x2C00 && u <= 0x2FEF) || (u >= 0x3001 && u <= 0xFDCF)
        || (u >= 0xFDF0 && u <= 0xFFFD);
}

bool EhNomeXml(QChar c)
{
    const char16_t u = c.unicode();
    return EhInicioNomeXml(c) || (u >= u'0' && u <= u'9') || u == u'-' || u == u'.' || u == 0xB7
        || (u >= 0x300 && u <= 0x36F) || u == 0x203F || u == 0x2040;
}

bool EhEspacoXml(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Whether the qualified name (prefix:local) names a secret.
bool EhNomeSegredo(QStringView nome)
{
    const QStringView local = nome.mid(nome.lastIndexOf(u':') + 1);
    for (const QString &s : kNomesSegredo)
        if (local.compare(s, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

[[noreturn]] void FalhaOcultar(const QString &motivo)
{
    throw Exception(u"Não foi possível ocultar as senhas do texto: %1."_s.arg(motivo));
}

// A stretch whose text is no markup: its start and its end.
struct TrechoOpaco
{
    QString inicio, fim;
};
const TrechoOpaco kTrechosOpacos[] = {
    {u"<![CDATA["_s, u"]]>"_s},
    {u"<!--"_s, u"-->"_s},
    {u"<?"_s, u"?>"_s},
};

const TrechoOpaco *TrechoEm(QStringView resto)
{
    for (const TrechoOpaco &t : kTrechosOpacos)
        if (resto.startsWith(t.inicio))
            return &t;
    return nullptr;
}

class OcultadorSegredos
{
public:
    // `trecho`: the text of a CDATA section, comment or instruction, where another one's start
    // is plain text.
    explicit OcultadorSegredos(QStringView texto, bool trecho = false) : m_t(texto), m_trecho(trecho)
    {
        m_saida.reserve(texto.size());
    }

    QString Oculta()
    {
        while (m_pos < m_t.size()) {
            const qsizetype abre = m_t.indexOf(u'<', m_pos);
            if (abre < 0)
                break;
            if (const TrechoOpaco *trecho = m_trecho ? nullptr : TrechoEm(m_t.mid(abre))) {
                Opaco(abre, *trecho);
                continue;
            }
            Copia(abre + 1);
            if (m_pos < m_t.size() && EhInicioNomeXml(m_t.at(m_pos)))
                Etiqueta();
        }
        Copia(m_t.size());
        return m_saida;
    }

private:
    // Copies the text up to `ate` to the output.
    void Copia(qsizetype ate)
    {
        m_saida += m_t.mid(m_pos, ate - m_pos);
        m_pos = ate;
    }
    qsizetype FimNome(qsizetype i) const
    {
        while (i < m_t.size() && EhNomeXml(m_t.at(i)))
            ++i;
        return i;
    }
    qsizetype PulaEspacos(qsizetype i) const
    {
        while (i < m_t.size() && EhEspacoXml(m_t.at(i)))
            ++i;
        return i;
    }
    // Whether the rest of the text names a secret anywhere.
    bool RestoNomeiaSegredo(qsizetype de) const
    {
        const QStringView resto = m_t.mid(de);
        for (const QString &s : kNomesSegredo)
            if (resto.contains(s, Qt::CaseInsensitive))
                return true;
        return false;
    }

    // A CDATA section, comment or processing instruction outside a secret, starting at `abre`:
    // nothing in it opens a tag or a value, so its end is the first end of its kind (without
    // one, the end of the text). What looks like a secret inside is hidden all the same; when
    // that cannot be told apart, its whole text.
    void Opaco(qsizetype abre, const TrechoOpaco &trecho)
    {
        const qsizetype dentro = abre + trecho.inicio.size();
        const qsizetype fim = m_t.indexOf(trecho.fim, dentro);
        const qsizetype fimTexto = fim < 0 ? m_t.size() : fim;
        Copia(dentro);
        const QStringView texto = m_t.mid(dentro, fimTexto - dentro);
        try {
            m_saida += OcultadorSegredos(texto, true).Oculta();
        } catch (const Exception &) {
            m_saida += kSegredoOculto;
        }
        m_pos = fimTexto;
        Copia(fim < 0 ? fimTexto : fim + trecho.fim.size());
    }

    // A value without quotes starting at i: up to a blank or ">" (a "/" just before the ">" ends
    // an empty element), hidden when it belongs to a secret.
    void ValorSemAspas(qsizetype i, bool segredo)
    {
        qsizetype fim = i;
        while (fim < m_t.size() && !EhEspacoXml(m_t.at(fim)) && m_t.at(fim) != u'>')
            ++fim;
        if (fim < m_t.size() && m_t.at(fim) == u'>' && fim > i && m_t.at(fim - 1) == u'/')
            --fim;
        Copia(i);
        if (segredo && fim > i) {
            m_saida += kSegredoOculto;
            m_pos = fim;
        } else {
            Copia(fim);
        }
    }

    // A start tag whose name begins at m_pos (just after "<"): masks its secret attributes,
    // and the content of a secret element.
    void Etiqueta()
    {
        const qsizetype inicioNome = m_pos;
        const qsizetype fimNome = FimNome(m_pos);
        const QString nome = m_t.mid(inicioNome, fimNome - inicioNome).toString();
        const bool segredo = EhNomeSegredo(nome);
        Copia(fimNome);
        // Attributes: name = "value" or 'value', up to ">" or "/>".
        for (;;) {
            const qsizetype i = PulaEspacos(m_pos);
            if (i >= m_t.size()) {
                if (segredo || RestoNomeiaSegredo(inicioNome))
                    FalhaOcultar(u"a marca <%1> não termina"_s.arg(nome));
                return;
            }
            const QChar c = m_t.at(i);
            if (c == u'>' || (c == u'/' && i + 1 < m_t.size() && m_t.at(i + 1) == u'>')) {
                const bool vazio = c == u'/';
                Copia(i + (vazio ? 2 : 1));
                if (segredo && !vazio)
                    Conteudo(nome);
                return;
            }
            if (!EhInicioNomeXml(c))
                break;
            const qsizetype fimAtributo = FimNome(i);
            const QStringView atributo = m_t.mid(i, fimAtributo - i);
            const qsizetype igual = PulaEspacos(fimAtributo);
            if (igual >= m_t.size() || m_t.at(igual) != u'=') {
                // A name without a value holds nothing to hide.
                Copia(fimAtributo);
                continue;
            }
            const qsizetype aspas = PulaEspacos(igual + 1);
            if (aspas >= m_t.size()) {
                if (segredo || EhNomeSegredo(atributo) || RestoNomeiaSegredo(inicioNome))
                    FalhaOcultar(u"o atributo %1 da marca <%2> não termina"_s.arg(atributo, nome));
                Copia(m_t.size());
                return;
            }
            if (m_t.at(aspas) != u'"' && m_t.at(aspas) != u'\'') {
                ValorSemAspas(aspas, EhNomeSegredo(atributo));
                continue;
            }
            const qsizetype fecha = m_t.indexOf(m_t.at(aspas), aspas + 1);
            if (fecha < 0) {
                if (segredo || EhNomeSegredo(atributo) || RestoNomeiaSegredo(aspas))
                    FalhaOcultar(u"o atributo %1 da marca <%2> não termina"_s.arg(atributo, nome));
                Copia(m_t.size());
                return;
            }
            Copia(aspas + 1);
            if (EhNomeSegredo(atributo) && fecha > aspas + 1) {
                m_saida += kSegredoOculto;
                m_pos = fecha;
            } else {
                Copia(fecha);
            }
            Copia(fecha + 1);
        }
        // Not a tag after all: the scan goes on from here, unless it hid a secret's end.
        if (segredo)
            FalhaOcultar(u"a marca <%1> não termina"_s.arg(nome));
    }

    // Where a start tag whose name begins at i ends: just after its ">", read past its quoted
    // values; `vazia` when it ends with "/>". -1 when it is no tag; throws when a value or the
    // tag runs to the end of the text.
    qsizetype FimMarcaInicial(qsizetype i, bool &vazia, const std::function<void()> &semFim) const
    {
        vazia = false;
        qsizetype j = FimNome(i);
        for (;;) {
            j = PulaEspacos(j);
            if (j >= m_t.size())
                semFim();
            const QChar c = m_t.at(j);
            if (c == u'>')
                return j + 1;
            if (c == u'/' && j + 1 < m_t.size() && m_t.at(j + 1) == u'>') {
                vazia = true;
                return j + 2;
            }
            if (!EhInicioNomeXml(c))
                return -1;
            j = PulaEspacos(FimNome(j));
            if (j >= m_t.size() || m_t.at(j) != u'=')
                continue;
            j = PulaEspacos(j + 1);
            if (j >= m_t.size())
                semFim();
            if (m_t.at(j) == u'"' || m_t.at(j) == u'\'') {
                const qsizetype fecha = m_t.indexOf(m_t.at(j), j + 1);
                if (fecha < 0)
                    semFim();
                j = fecha + 1;
                continue;
            }
            const qsizetype inicioValor = j;
            while (j < m_t.size() && !EhEspacoXml(m_t.at(j)) && m_t.at(j) != u'>')
                ++j;
            if (j < m_t.size() && m_t.at(j) == u'>' && j > inicioValor && m_t.at(j - 1) == u'/') {
                vazia = true;
                return j + 1;
            }
        }
    }

    // The content of a secret element, from m_pos up to its own end tag: the same name, letter
    // for letter, with elements of that name inside counted; CDATA sections, comments and
    // processing instructions skipped whole, tags read past their quoted values.
    void Conteudo(const QString &nome)
    {
        qsizetype i = m_pos;
        int nivel = 1;
        const std::function<void()> semFim = [&nome] {
            FalhaOcultar(u"o elemento <%1> não tem a marca de fim"_s.arg(nome));
        };
        for (;;) {
            i = m_t.indexOf(u'<', i);
            if (i < 0)
                semFim();
            if (const TrechoOpaco *trecho = TrechoEm(m_t.mid(i))) {
                const qsizetype fim = m_t.indexOf(trecho->fim, i + trecho->inicio.size());
                if (fim < 0)
                    semFim();
                i = fim + trecho->fim.size();
                continue;
            }
            const bool fecha = i + 1 < m_t.size() && m_t.at(i + 1) == u'/';
            const qsizetype inicioNome = i + (fecha ? 2 : 1);
            if (inicioNome >= m_t.size() || !EhInicioNomeXml(m_t.at(inicioNome))) {
                ++i;
                continue;
            }
            const qsizetype fimNome = FimNome(inicioNome);
            const bool mesmoNome = m_t.mid(inicioNome, fimNome - inicioNome) == nome;
            if (!fecha) {
                bool vazia = false;
                const qsizetype fimTag = FimMarcaInicial(inicioNome, vazia, semFim);
                if (fimTag < 0) {
                    ++i;
                    continue;
                }
                if (mesmoNome && !vazia)
                    ++nivel;
                i = fimTag;
                continue;
            }
            const qsizetype fimTag = PulaEspacos(fimNome);
            if (!mesmoNome || fimTag >= m_t.size() || m_t.at(fimTag) != u'>') {
                ++i;
                continue;
            }
            if (--nivel > 0) {
                i = fimTag + 1;
                continue;
            }
            if (i > m_pos)
                m_saida += kSegredoOculto;
            m_pos = i;
            Copia(fimTag + 1);
            return;
        }
    }

    QStringView m_t;
    bool m_trecho = false;
    QString m_saida;
    qsizetype m_pos = 0;
};

} // namespace

QString OcultarSegredosCIOT(const QString &texto)
{
    return OcultadorSegredos(texto).Oculta();
}

std::optional<QString> TextoSemSegredosParaGravar(const QString &texto, const QString &destino)
{
    try {
        return OcultarSegredosCIOT(texto);
    } catch (const Exception &e) {
        GravaLogFuncao(u"OcultarSegredosCIOT"_s, u"%1 não foi gravado. %2"_s.arg(destino, e.Message()), false);
        return std::nullopt;
    }
}
