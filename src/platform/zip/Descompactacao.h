#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Inflates a zlib or gzip stream held in memory (the header tells which). Never trusts a size
// the stream declares: the output grows as it is produced and stops past
// LimitesEntrada::LimiteDescompactado(dados.size()) with LimitesEntrada::EEntradaExcedida
// naming oQue ("O documento compactado"). nullopt for an empty, damaged or truncated stream.
std::optional<QByteArray> InflaComLimite(const QByteArray &dados, const QString &oQue);

// Why an inflation failed: zlib's code and message (Z_BUF_ERROR for a stream cut short).
struct TFalhaInflacao
{
    int codigo = 0;
    QString mensagem;
};

// The same for a stream of the kind janelaBits names (as inflateInit2 takes it: 15 zlib, 31
// gzip, 47 either); on failure nullopt with the reason in falha.
std::optional<QByteArray> InflaComLimite(const QByteArray &dados, const QString &oQue, int janelaBits,
                                         TFalhaInflacao &falha);
