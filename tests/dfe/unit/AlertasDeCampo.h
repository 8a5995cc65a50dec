#pragma once

#include <QDateTime>
#include <QString>

// What the field writers say of a field, and the moment their date tables write.
inline const QString kNenhum = QStringLiteral("Nenhum valor informado");
inline const QString kMenor = QStringLiteral("Tamanho menor que o mínimo permitido");
inline const QString kMaior = QStringLiteral("Tamanho maior que o máximo permitido");
inline const QString kInvalido = QStringLiteral("Conteúdo inválido");
inline const QDateTime kMomento(QDate(2024, 3, 5), QTime(14, 7, 9));
