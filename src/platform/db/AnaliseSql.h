#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// Finds the named ":name" parameters of a statement. Quoted literals and identifiers,
// comments, "::" casts and (on PostgreSQL) dollar-quoted text are never taken for one; on
// MySQL "#" starts a comment and backslashes escape inside quotes.
class AnaliseSql
{
public:
    AnaliseSql(const QString &sql, bool mysql);

    bool MySql() const { return m_mysql; }
    // Distinct names in order of first appearance, as written.
    const QStringList &Nomes() const { return m_nomes; }
    // For each appearance, the index of its name in Nomes().
    std::vector<int> IndicesDasOcorrencias() const;

    // The statement as the driver runs it: comments dropped, quotes escaped with a backslash
    // written doubled, each parameter replaced by the dialect's placeholder ("$n" by name on
    // PostgreSQL, "?" per appearance on MySQL).
    QString TextoExecutavel() const;
    // The same with each parameter replaced by the text given for its name's index.
    QString TextoComLiterais(const QStringList &literais) const;

    // A clause keyword outside parentheses, quotes and comments (WHERE, GROUP, HAVING, WINDOW,
    // ORDER, LIMIT, OFFSET, FETCH, FOR, RETURNING, UNION, INTERSECT, EXCEPT), upper-cased.
    struct PalavraChave
    {
        QString palavra;
        qsizetype inicio;
        qsizetype fim;
    };
    const std::vector<PalavraChave> &PalavrasChave() const { return m_palavras; }

private:
    struct Trecho
    {
        enum Tipo { Comentario, Parametro, TextoComBarra } tipo;
        qsizetype inicio;
        qsizetype tamanho;
        int indiceNome;
    };

    void Analisa();
    void AnotaTexto(qsizetype inicio, qsizetype fim, bool barraEscapa);
    QString Monta(const QStringList *literais) const;
    void AcrescentaTextoComBarra(QString &saida, QStringView texto) const;
    qsizetype PulaAspas(qsizetype i, QChar aspa, bool barraEscapa) const;
    qsizetype PulaCifrao(qsizetype i) const;
    bool ComentarioDeLinha(qsizetype i) const;
    qsizetype FimDoComentario(qsizetype i) const;
    qsizetype FimDoNome(qsizetype i) const;

    QString m_sql;
    bool m_mysql;
    QStringList m_nomes;
    QHash<QString, int> m_indiceDoNome;   // case-folded name -> index in m_nomes
    std::vector<Trecho> m_trechos;
    std::vector<PalavraChave> m_palavras;
};
