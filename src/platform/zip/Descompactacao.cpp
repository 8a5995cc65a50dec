/*
 * Inflates zlib, gzip or other window formats from memory into one growing buffer. The
 * two-argument form picks automatic header detection and drops the failure reason; the
 * four-argument form does the work and reports through falha. A bad stream gives nullopt, while
 * output past the limit leaves by exception instead.
 */
#include "Descompactacao.h"

#include "util/LimitesEntrada.h"

#include <QScopeGuard>

#include <zlib.h>

std::optional<QByteArray> InflaComLimite(const QByteArray &dados, const QString &oQue)
{
    TFalhaInflacao falha;
    // 32 + window: zlib or gzip, by the header.
    return InflaComLimite(dados, oQue, 32 + MAX_WBITS, falha);
}

std::optional<QByteArray> InflaComLimite(const QByteArray &dados, const QString &oQue, int janelaBits,
                                         TFalhaInflacao &falha)
{
    z_stream z{};
    // Fills falha and yields nullopt in one step. zlib's own message comes first; z.msg is null
    // when zlib gave none, and then the generic text for the code is used.
    const auto falhou = [&falha, &z](int codigo) {
        falha.codigo = codigo;
        falha.mensagem = z.msg ? QString::fromLatin1(z.msg) : QString::fromLatin1(zError(codigo));
        return std::nullopt;
    };
    if (dados.isEmpty())
        return falhou(Z_BUF_ERROR);
    if (const int r = inflateInit2(&z, janelaBits); r != Z_OK)
        return falhou(r);
    // Set only after inflateInit2 succeeded, so each later exit, the exception included, releases
    // the zlib state exactly once.
    const auto fim = qScopeGuard([&z] { inflateEnd(&z); });
    const qint64 limite = LimitesEntrada::LimiteDescompactado(dados.size());
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(dados.constData()));
    z.avail_in = uInt(dados.size());
    QByteArray saida;
    char bloco[65536];
    int r = Z_OK;
    do {
        z.next_out = reinterpret_cast<Bytef *>(bloco);
        z.avail_out = sizeof bloco;
        r = inflate(&z, Z_NO_FLUSH);
        // A truncated stream ends here: with no input left inflate makes no progress and returns
        // Z_BUF_ERROR, so the loop cannot spin.
        if (r != Z_OK && r != Z_STREAM_END)
            return falhou(r);
        const qsizetype produzidos = qsizetype(sizeof bloco - z.avail_out);
        // Tested before the append, so saida never grows past the limit. With a limit of 100000, a
        // first full block of 65536 is kept and a second one, making 131072, is refused.
        if (saida.size() + produzidos > limite)
            LimitesEntrada::RecusaDescompactado(oQue, dados.size());
        saida.append(bloco, produzidos);
    } while (r != Z_STREAM_END);
    return saida;
}
