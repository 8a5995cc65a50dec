#pragma once

#include "LimiteTamanhoArquivo.h"
#include "TestSupport.h"
#include "util/GravacaoArquivo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

// The reason a write cut by LimiteTamanhoArquivo gives, in the system's words.
inline const QString MotivoLimiteArquivo = QStringLiteral("o arquivo passa do tamanho que o sistema permite");

// Puts the bytes in the file (and its folder) as an older version of it.
inline void PlantaArquivo(const QString &caminho, const QByteArray &bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(caminho).absolutePath()));
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << caminho.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Bytes that do not compress, so a packed copy is as large as the file.
inline QByteArray BytesSemPadrao(qsizetype tamanho)
{
    QByteArray bytes(tamanho, Qt::Uninitialized);
    quint32 x = 12345;
    for (char &c : bytes)
        c = char((x = x * 1103515245u + 12345u) >> 24);
    return bytes;
}

// The routine's temporary files left in the folder.
inline QStringList TemporariosGravacao(const QString &pasta)
{
    QStringList nomes = QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System);
    nomes.removeIf([](const QString &nome) { return !EhArquivoTemporarioGravacao(nome); });
    return nomes;
}

// What a write the disk cut leaves: the file with its old bytes (no file when there was none),
// no temporary file beside it, and a message naming the file and the disk's reason.
inline void ConfereEscritaCortada(const QString &arquivo, const std::optional<QByteArray> &antigo,
                                  const QString &mensagem)
{
    if (antigo) {
        EXPECT_EQ(LeArquivo(arquivo), *antigo);
    } else {
        EXPECT_FALSE(QFileInfo::exists(arquivo));
    }
    EXPECT_EQ(TemporariosGravacao(QFileInfo(arquivo).absolutePath()), QStringList());
    EXPECT_TRUE(mensagem.contains(u'"' + QDir::toNativeSeparators(arquivo) + u'"')) << mensagem.toStdString();
    EXPECT_TRUE(mensagem.contains(MotivoLimiteArquivo)) << mensagem.toStdString();
}
