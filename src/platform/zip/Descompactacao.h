#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Inflates a zlib or gzip stream held in memory (the header tells which). Never trusts a size
// the stream declares: the output grows as it is produced and stops past
// LimitesEntrada::LimiteDescompactado(dados.size()) with LimitesEntrada::EEntradaExcedida
// naming oQue ("O documento compactado"). nullopt for an empty, damaged or truncated stream.
std::optional<QByteArray> InflaComLimite(const QByteArray &dados, const QString &oQue);
