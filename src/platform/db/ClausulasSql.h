#pragma once

#include <QString>

// Editing of the WHERE and ORDER BY clauses of a statement's last SELECT (after any UNION),
// found outside parentheses, quotes and comments.
namespace ClausulasSql {

// Adds the condition to the WHERE clause, after the old one: "WHERE (old) AND (cond)";
// without a WHERE clause, one is inserted before GROUP BY, ORDER BY, LIMIT ... or at the end.
QString AdicionaWhere(const QString &sql, const QString &condicao, bool mysql);
// Removes the WHERE clause with its condition.
QString RemoveWhere(const QString &sql, bool mysql);
// Replaces the ORDER BY list (inserting the clause where it belongs); an empty list removes
// the clause. Each item of the list is a column name as ConfereOrdem takes it, or a position or
// an expression of the statement's own select list, written as its position (as its alias when
// a "*" comes before it); anything else throws Exception.
QString DefineOrderBy(const QString &sql, const QString &ordem, bool mysql);
// Throws Exception unless the text is empty or a list of column names separated by commas,
// each optionally qualified ("t.coluna") and followed by ASC or DESC: "c.nome", "a, b DESC".
void ConfereOrdem(const QString &ordem);

} // namespace ClausulasSql
