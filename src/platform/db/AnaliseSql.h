#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// Finds the named ":name" parameters of a statement. Quoted literals and identifiers,
// comments, "::" casts and (on PostgreSQL) dollar-quoted text are never taken for one; on
// MySQL "#" starts a comment and backslashes escape inside quotes.
class AnaliseSql
{
public:
    AnaliseSql(const QString &sql, bool mysql);

    bool MySql() const { return m_mysql; }
    // A letter or "_" starts a name; a letter, a digit or "_" goes on with it.
    static bool InicioDeNome(QChar c) { return c.isLetter() || c == u'_'; }
    static bool ParteDeNome(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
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

    // An item of the select list of the statement's last SELECT (after any UNION).
    struct ItemSelecao
    {
        QString expressao;    // as written, comments blanked, without the alias
        QString nome;         // the alias, or the column of a plain column reference, unquoted;
                              // empty when the server names the result itself
        bool todas = false;   // "*" or "t.*"
    };
    // The select list, leading DISTINCT/ALL (and MySQL's modifiers) left out; empty when the
    // statement has no SELECT outside parentheses.
    std::vector<ItemSelecao> ListaSelecao() const;

    // A statement of the text: [inicio, fim), from its first symbol (past blanks and comments)
    // up to its ";", which is left out.
    struct Comando
    {
        qsizetype inicio;
        qsizetype fim;
    };
    // The statements of the text in order, split at each ";" outside quotes, dollar quotes,
    // comments, parentheses and the body of a BEGIN ... END block (PostgreSQL's BEGIN ATOMIC, a
    // MySQL stored program or BEGIN NOT ATOMIC); where the blocks do not pair up, at every such
    // ";" outside parentheses. Statements of only blanks and comments are left out.
    const std::vector<Comando> &Comandos() const { return m_comandos; }
    // The statement's text, comments replaced by a blank, trimmed.
    QString Texto(const Comando &comando) const;

    // What a statement does to the session's transaction. Outra: a form the connection does not
    // follow (a chained or releasing end, a prepared or XA transaction, MySQL's autocommit or
    // completion type), which would begin or end a transaction unseen.
    enum class Transacao { Nenhuma, Inicio, InicioComModos, Confirmacao, Desfazimento, Outra };
    Transacao ControleDeTransacao(const Comando &comando) const;

    // What the whole text does to the session's transaction: the control of the first statement
    // that has one (Nenhuma when none has); misturada when the text holds other statements
    // beside it; emComentario (with Outra) when a MySQL executable comment ("/*! ... */",
    // "/*!40000 ... */", MariaDB's "/*M! ... */"), which the server may run or not by its version,
    // changes what the text does to it.
    struct ControleDoTexto
    {
        Transacao transacao = Transacao::Nenhuma;
        bool misturada = false;
        bool emComentario = false;
    };
    ControleDoTexto TransacaoDoTexto() const;

    // Whether running the text surely leaves nothing behind its session: each statement a read
    // (SELECT, VALUES, TABLE, SHOW, DESCRIBE) or session setting (SET) that writes its result
    // INTO nothing and calls only the known built-ins that write nothing; or the text one
    // statement that begins or undoes a transaction. Anything else, and anything this cannot
    // tell (a MySQL executable comment), may write. `chamadas` gets the names called as
    // built-ins, lower case: on PostgreSQL a function of such a name in another schema, with
    // other argument types, may be what the server calls, which only the server can tell.
    bool SemEfeitoForaDaSessao(QStringList *chamadas = nullptr) const;
    // The names, lower case, that SemEfeitoForaDaSessao takes for built-ins that write nothing.
    static const QStringList &ChamadasSemEscrita(bool mysql);

private:
    struct Trecho
    {
        enum Tipo { Comentario, Parametro, TextoComBarra } tipo;
        qsizetype inicio;
        qsizetype tamanho;
        int indiceNome;
    };

    // A piece of the statement for the select list: a word, a quoted name, a literal, a
    // parenthesised group (one piece) or a symbol.
    struct Simbolo
    {
        enum Tipo { Palavra, Nome, Literal, Grupo, Sinal } tipo;
        qsizetype inicio;
        qsizetype fim;
    };
    struct Marco
    {
        enum Tipo { Select, From, Virgula } tipo;
        qsizetype inicio;
        qsizetype fim;
    };

    void Analisa();
    // Counts the BEGIN ... END blocks open after a word outside parentheses that ends at `fim`.
    void SegueBloco(const QString &palavra, qsizetype fim, bool inicioDeComando, const QString &primeira,
                    int &bloco) const;
    QString PalavraSeguinte(qsizetype i) const;
    void SeparaComandos(const std::vector<std::pair<qsizetype, int>> &separadores, bool blocosFecham);
    ControleDoTexto ControleDosComandos() const;
    bool ComandoSemEfeito(const Comando &comando, bool textoInteiro, QStringList &chamadas) const;
    std::vector<Simbolo> Simbolos(qsizetype inicio, qsizetype fim) const;
    qsizetype PulaBrancos(qsizetype i, qsizetype fim) const;
    qsizetype FimDoSimbolo(qsizetype i, Simbolo::Tipo &tipo) const;
    ItemSelecao Item(std::vector<Simbolo> simbolos) const;
    bool SoChamadasSemEscrita(qsizetype inicio, qsizetype fim, QStringList &chamadas) const;
    // Where the inside of a parenthesised group ends (before its closing parenthesis, if any).
    qsizetype FimDoInterior(const Simbolo &grupo) const;
    QString SemComentarios(qsizetype inicio, qsizetype fim) const;
    QString SemAspas(const Simbolo &s) const;
    bool E(const Simbolo &s, const QStringList &palavras) const;
    void AnotaTexto(qsizetype inicio, qsizetype fim, bool barraEscapa);
    QString Monta(const QStringList *literais) const;
    void AcrescentaTextoComBarra(QString &saida, QStringView texto) const;
    qsizetype PulaAspas(qsizetype i, QChar aspa, bool barraEscapa) const;
    qsizetype PulaCifrao(qsizetype i) const;
    bool ComentarioDeLinha(qsizetype i) const;
    bool ComentarioExecutavel(qsizetype i) const;
    QString ComComentariosAbertos() const;
    qsizetype FimDoComentario(qsizetype i) const;
    qsizetype FimDoNome(qsizetype i) const;

    QString m_sql;
    bool m_mysql;
    QStringList m_nomes;
    QHash<QString, int> m_indiceDoNome;   // case-folded name -> index in m_nomes
    std::vector<Trecho> m_trechos;
    std::vector<PalavraChave> m_palavras;
    std::vector<Marco> m_marcos;   // SELECT, FROM and commas outside parentheses
    std::vector<Comando> m_comandos;
    std::vector<std::pair<qsizetype, qsizetype>> m_executaveis;   // MySQL executable comments
};
