#include "ScriptSql.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {
bool CaractereDeNome(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Splits in one pass. Quoted parts are copied whole; comments are skipped.
class Divisor
{
public:
    explicit Divisor(const QString &script) : m_s(script) {}

    QList<ComandoSql> Divide()
    {
        while (m_i < m_s.size()) {
            const QChar c = m_s.at(m_i);
            if (c == u';') {
                Fecha();
                ++m_i;
            } else if (c == u'\'') {
                CopiaTexto(EhTextoComEscape());
            } else if (c == u'"') {
                CopiaAte(u"\""_s, true);
            } else if (c == u'-' && Proximo() == u'-') {
                PulaComentarioDeLinha();
            } else if (c == u'/' && Proximo() == u'*') {
                PulaComentarioDeBloco();
            } else if (c == u'$' && !DepoisDeNome()) {
                CopiaCifrao();
            } else {
                Copia(1);
            }
        }
        Fecha();
        return m_comandos;
    }

private:
    QChar Proximo() const { return m_i + 1 < m_s.size() ? m_s.at(m_i + 1) : QChar(); }

    bool DepoisDeNome() const { return !m_atual.isEmpty() && CaractereDeNome(m_atual.back()); }

    // E'...' (or e'...') not preceded by another name character takes backslash escapes.
    bool EhTextoComEscape() const
    {
        const qsizetype n = m_atual.size();
        return n > 0 && (m_atual.at(n - 1) == u'E' || m_atual.at(n - 1) == u'e')
               && (n == 1 || !CaractereDeNome(m_atual.at(n - 2)));
    }

    void Copia(qsizetype n)
    {
        if (!m_temConteudo && !m_s.at(m_i).isSpace()) {
            m_temConteudo = true;
            m_linhaInicio = m_linha;
        }
        for (qsizetype k = 0; k < n && m_i < m_s.size(); ++k, ++m_i) {
            if (m_s.at(m_i) == u'\n')
                ++m_linha;
            m_atual.append(m_s.at(m_i));
        }
    }

    void CopiaTexto(bool comEscape)
    {
        Copia(1);
        while (m_i < m_s.size()) {
            const QChar c = m_s.at(m_i);
            if (comEscape && c == u'\\') {
                Copia(2);
            } else if (c == u'\'') {
                if (Proximo() != u'\'') {
                    Copia(1);
                    return;
                }
                Copia(2);
            } else {
                Copia(1);
            }
        }
    }

    // Copies from the opening delimiter up to and including the closing one; with `dobrado`
    // a doubled delimiter stands for itself.
    void CopiaAte(const QString &delimitador, bool dobrado)
    {
        Copia(delimitador.size());
        while (m_i < m_s.size()) {
            if (QStringView(m_s).sliced(m_i).startsWith(delimitador)) {
                if (dobrado && QStringView(m_s).sliced(m_i + delimitador.size()).startsWith(delimitador)) {
                    Copia(2 * delimitador.size());
                    continue;
                }
                Copia(delimitador.size());
                return;
            }
            Copia(1);
        }
    }

    void CopiaCifrao()
    {
        qsizetype fim = m_i + 1;
        while (fim < m_s.size() && (m_s.at(fim).isLetterOrNumber() || m_s.at(fim) == u'_'))
            ++fim;
        if (fim < m_s.size() && m_s.at(fim) == u'$')
            CopiaAte(m_s.mid(m_i, fim - m_i + 1), false);
        else
            Copia(1);
    }

    void PulaComentarioDeLinha()
    {
        while (m_i < m_s.size() && m_s.at(m_i) != u'\n')
            ++m_i;
    }

    // Block comments nest, as on the server.
    void PulaComentarioDeBloco()
    {
        int nivel = 0;
        while (m_i < m_s.size()) {
            if (m_s.at(m_i) == u'/' && Proximo() == u'*') {
                ++nivel;
                m_i += 2;
            } else if (m_s.at(m_i) == u'*' && Proximo() == u'/') {
                m_i += 2;
                if (--nivel == 0)
                    break;
            } else {
                if (m_s.at(m_i) == u'\n')
                    ++m_linha;
                ++m_i;
            }
        }
        m_atual.append(u' ');
    }

    void Fecha()
    {
        const QString texto = m_atual.trimmed();
        if (!texto.isEmpty())
            m_comandos.append({texto, m_linhaInicio});
        m_atual.clear();
        m_temConteudo = false;
    }

    const QString &m_s;
    qsizetype m_i = 0;
    int m_linha = 1;
    int m_linhaInicio = 1;
    QString m_atual;
    bool m_temConteudo = false; // m_atual holds more than blanks
    QList<ComandoSql> m_comandos;
};
} // namespace

QList<ComandoSql> DivideScriptSql(const QString &script)
{
    return Divisor(script).Divide();
}

EScriptSql::EScriptSql(const ComandoSql &comando, const QString &erroServidor)
    : Exception(u"Erro no comando da linha %1 do script: %2\n%3"_s.arg(comando.linha).arg(erroServidor, comando.texto))
    , m_comando(comando)
    , m_erroServidor(erroServidor)
{
}

int ExecutaScriptSql(QSqlDatabase conexao, const QString &script,
                     const std::function<bool(const EScriptSql &)> &aoFalhar)
{
    int executados = 0;
    for (const ComandoSql &comando : DivideScriptSql(script)) {
        QSqlQuery q(conexao);
        if (q.exec(comando.texto)) {
            ++executados;
            continue;
        }
        const EScriptSql erro(comando, q.lastError().text());
        if (!aoFalhar || !aoFalhar(erro))
            throw erro;
    }
    return executados;
}
