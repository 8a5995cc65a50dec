#include "RORuVUVOSegredos.h"

#include "Exception.h"
#include "util/uLogErro.h"

using namespace Qt::StringLiterals;

namespace {

const QString kNomesSegredo[] = {u"Senha"_s, u"Token"_s, u"Integrador"_s, u"Password"_s, u"SenhaCertificado"_s};

bool EhInicioNomeXml(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool EhNomeXml(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.' || c == u':';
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

class OcultadorSegredos
{
public:
    explicit OcultadorSegredos(const QString &texto) : m_t(texto) { m_saida.reserve(texto.size()); }

    QString Oculta()
    {
        while (m_pos < m_t.size()) {
            const qsizetype abre = m_t.indexOf(u'<', m_pos);
            if (abre < 0)
                break;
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
        m_saida += QStringView(m_t).mid(m_pos, ate - m_pos);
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
        while (i < m_t.size() && m_t.at(i).isSpace())
            ++i;
        return i;
    }
    // Whether the rest of the text names a secret anywhere.
    bool RestoNomeiaSegredo(qsizetype de) const
    {
        const QStringView resto = QStringView(m_t).mid(de);
        for (const QString &s : kNomesSegredo)
            if (resto.contains(s, Qt::CaseInsensitive))
                return true;
        return false;
    }

    // A value without quotes starting at i: up to a blank or ">" (a "/" just before the ">" ends
    // an empty element), hidden when it belongs to a secret.
    void ValorSemAspas(qsizetype i, bool segredo)
    {
        qsizetype fim = i;
        while (fim < m_t.size() && !m_t.at(fim).isSpace() && m_t.at(fim) != u'>')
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
        const QString nome = m_t.mid(inicioNome, fimNome - inicioNome);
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
            const QStringView atributo = QStringView(m_t).mid(i, fimAtributo - i);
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

    // The content of a secret element, from m_pos up to its own end tag: the same name, letter
    // for letter, with elements of that name inside counted; CDATA sections and comments skipped.
    void Conteudo(const QString &nome)
    {
        qsizetype i = m_pos;
        int nivel = 1;
        const auto semFim = [&nome] { FalhaOcultar(u"o elemento <%1> não tem a marca de fim"_s.arg(nome)); };
        for (;;) {
            i = m_t.indexOf(u'<', i);
            if (i < 0)
                semFim();
            const QStringView resto = QStringView(m_t).mid(i);
            if (resto.startsWith(u"<![CDATA[") || resto.startsWith(u"<!--")) {
                const bool cdata = resto.startsWith(u"<![CDATA[");
                const qsizetype fim = m_t.indexOf(cdata ? u"]]>"_s : u"-->"_s, i + (cdata ? 9 : 4));
                if (fim < 0)
                    semFim();
                i = fim + 3;
                continue;
            }
            const bool fecha = resto.startsWith(u"</");
            const qsizetype inicioNome = i + (fecha ? 2 : 1);
            const qsizetype fimNome = FimNome(inicioNome);
            if (QStringView(m_t).mid(inicioNome, fimNome - inicioNome) != nome) {
                ++i;
                continue;
            }
            const qsizetype fimTag = m_t.indexOf(u'>', fimNome);
            if (fimTag < 0)
                semFim();
            if (!fecha) {
                if (m_t.at(fimTag - 1) != u'/')
                    ++nivel;
                i = fimTag + 1;
                continue;
            }
            if (PulaEspacos(fimNome) != fimTag) {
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

    const QString &m_t;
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
