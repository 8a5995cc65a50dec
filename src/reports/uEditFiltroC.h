#pragma once

#include <QLineEdit>
#include <QString>

// The kind of value a filter edit takes. TData (ours) takes a date "dd/mm/yyyy".
enum class TTipoValor { TNenhum, TInteiro, TFloat, TData };

// The filter edit of the report prompt: its value as an SQL condition on `Campo` with the
// operator named by `Filtro` ("Maior ou Igual", "Menor ou Igual", "Maior", "Menor", "Igual",
// "Diferente", "Contém", "Não Contém"). Keys are filtered by TipoValor: digits for TInteiro,
// digits and "," for TFloat, digits and "/" for TData.
class TEditFiltroC : public QLineEdit
{
    Q_OBJECT

public:
    explicit TEditFiltroC(QWidget *parent = nullptr);

    const QString &Campo() const { return m_campo; }
    void SetCampo(const QString &campo) { m_campo = campo; }
    const QString &Filtro() const { return m_filtro; }
    void SetFiltro(const QString &filtro) { m_filtro = filtro; }
    TTipoValor TipoValor() const { return m_tipoValor; }
    void SetTipoValor(TTipoValor tipo) { m_tipoValor = tipo; }
    // The caption that names the filter in messages.
    const QString &Caption() const { return m_caption; }
    void SetCaption(const QString &caption) { m_caption = caption; }

    // The condition, or empty when the value asks for none (an empty number or date). Text
    // values are quoted for the server (quotes doubled, backslashes as it reads them); "Contém" and "Não Contém" match the text as
    // it stands ("%" and "_" in it are no wildcards), for PostgreSQL or, with mysql, for
    // MySQL. Throws Exception "Valor inválido no filtro <caption>." when a number or date does
    // not parse, and for an unknown operator.
    QString FormulaWhare(bool mysql = false) const;

protected:
    void keyPressEvent(QKeyEvent *evento) override;

private:
    QString m_campo;
    QString m_filtro;
    TTipoValor m_tipoValor = TTipoValor::TNenhum;
    QString m_caption;
};

// The SQL operator of an operator name (" >= " ...); empty when unknown.
QString OperadorFiltroRelatorio(const QString &filtro);
