#pragma once

#include <QString>

// Alert messages shared by the parts of the MDF-e XML writer.
namespace TextosXmlWriter {
inline const QString kConteudoInvalido = QStringLiteral("Conteúdo inválido");
inline const QString kNenhumValor = QStringLiteral("Nenhum valor informado");
// A group the model holds that layout 3.00 does not have.
inline const QString kForaDoLeiaute = QStringLiteral("Grupo inexistente no leiaute 3.00, não gerado");
inline const QString kCaracteresRemovidos = QStringLiteral("Caracteres não permitidos em XML removidos");
inline const QString kMaximoOcorrencias = QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo %1");
inline const QString kForaDoEsquema = QStringLiteral("Elemento inexistente no leiaute 3.00");
// Out of order, or a second branch of a choice.
inline const QString kForaDeOrdem = QStringLiteral("Elemento em posição não permitida pelo leiaute 3.00");
} // namespace TextosXmlWriter
