/*
 * Turns what the user typed in a filter edit into an SQL condition made of column, operator and
 * value. The owner sets column, operator name, value kind and caption; keyPressEvent then limits
 * the keys by kind, and FormulaWhare parses the whole text again, since text can also arrive
 * without key presses.
 */
#include "uEditFiltroC.h"

#include "DBControlesC.h"

#include "Exception.h"
#include "qxFuncoesTexto.h"

#include <QDate>
#include <QKeyEvent>

using namespace Qt::Literals::StringLiterals;

QString OperadorFiltroRelatorio(const QString &filtro)
{
    // The operators carry their own spaces, as FormulaWhare joins the parts directly.
    static const QList<std::pair<QString, QString>> operadores{
        {u"Maior ou Igual"_s, u" >= "_s}, {u"Menor ou Igual"_s, u" <= "_s}, {u"Maior"_s, u" > "_s},
        {u"Menor"_s, u" < "_s}, {u"Igual"_s, u" = "_s}, {u"Diferente"_s, u" <> "_s},
        {u"Contém"_s, u" ilike "_s}, {u"Não Contém"_s, u" not ilike "_s}};
    for (const auto &[nome, operador] : operadores)
        if (nome == filtro)
            return operador;
    return {};
}

TEditFiltroC::TEditFiltroC(QWidget *parent) : QLineEdit(parent)
{
}

QString TEditFiltroC::FormulaWhare(bool mysql) const
{
    const QString invalido = u"Valor inválido no filtro %1."_s.arg(m_caption.isEmpty() ? m_campo : m_caption);
    const QString operador = OperadorFiltroRelatorio(m_filtro);
    // Tested before the value, so an unknown operator throws even when the edit is empty.
    if (operador.isEmpty())
        throw Exception(invalido);
    const QString valor = text();
    switch (m_tipoValor) {
    case TTipoValor::TInteiro: {
        if (valor.trimmed().isEmpty())
            return {};
        bool ok = false;
        // The condition uses the parsed number, not the text: with column idade and "Maior", "007"
        // gives "idade > 7 ". A number beyond 64 bits fails to parse and throws.
        const qlonglong numero = valor.trimmed().toLongLong(&ok);
        if (!ok)
            throw Exception(invalido);
        return m_campo + operador + QString::number(numero) + u' ';
    }
    case TTipoValor::TFloat: {
        if (valor.trimmed().isEmpty())
            return {};
        QString numero = valor.trimmed();
        numero.replace(u',', u'.');
        bool ok = false;
        numero.toDouble(&ok);
        static const QRegularExpression decimal(u"^-?\\d+(\\.\\d+)?$"_s);
        if (!ok || !decimal.match(numero).hasMatch())
            throw Exception(invalido);
        return m_campo + operador + numero + u' ';
    }
    case TTipoValor::TData: {
        if (valor.trimmed().isEmpty())
            return {};
        const QDate data = QDate::fromString(valor.trimmed(), u"dd/MM/yyyy"_s);
        // The test for "Contém" also catches "Não Contém": text matching is refused for dates.
        // Otherwise 05/03/2024 is written as '2024-03-05'.
        if (!data.isValid() || m_filtro.contains(u"Contém"_s))
            throw Exception(invalido);
        return m_campo + u"::date"_s + operador + u'\'' + data.toString(u"yyyy-MM-dd"_s) + u"' "_s;
    }
    case TTipoValor::TNenhum:
        break;
    }
    // Only text values get here, and an empty one still yields a condition.
    if (m_filtro == u"Contém"_s || m_filtro == u"Não Contém"_s) {
        // MySQL has no ilike; the replacement also turns " not ilike " into " not like ".
        const QString like = mysql ? QString(operador).replace(u"ilike"_s, u"like"_s) : operador;
        return m_campo + like + LiteralContemSQL(valor, !mysql);
    }
    return m_campo + operador + LiteralTextoSQL(valor, !mysql);
}

void TEditFiltroC::keyPressEvent(QKeyEvent *evento)
{
    QString permitidos;
    switch (m_tipoValor) {
    case TTipoValor::TInteiro:
        permitidos = u"0123456789"_s;
        break;
    case TTipoValor::TFloat:
        permitidos = u"0123456789,"_s;
        break;
    case TTipoValor::TData:
        permitidos = u"0123456789/"_s;
        break;
    case TTipoValor::TNenhum:
        QLineEdit::keyPressEvent(evento);
        return;
    }
    if (TeclaRecusada(evento->text(), evento->key(), permitidos)) {
        // Accepting the event keeps the refused key from going on to the parent widget.
        evento->accept();
        return;
    }
    QLineEdit::keyPressEvent(evento);
}
