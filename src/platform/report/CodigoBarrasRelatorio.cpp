/*
 * Encodes bytes as a barcode with Zint and returns its size and dark rectangles, measured in
 * modules, ready to be drawn at any scale. The public functions only choose the symbology, margin
 * and character set; GeraSimbolo does the work and throws Exception when Zint fails.
 */
#include "report/CodigoBarrasRelatorio.h"

#include "Exception.h"

#include <zint.h>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

struct SimboloZintFree
{
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};
using SimboloZintPtr = std::unique_ptr<zint_symbol, SimboloZintFree>;

TSimboloCodigo GeraSimbolo(int simbologia, const QByteArray &dados, int margem, int eci = 0)
{
    SimboloZintPtr s(ZBarcode_Create());
    if (!s)
        throw Exception(u"Não foi possível gerar o código de barras."_s);
    s->symbology = simbologia;
    s->input_mode = DATA_MODE;
    s->show_hrt = 0;
    s->whitespace_width = margem;
    s->whitespace_height = margem;
    s->scale = 0.5f;   // vector units of one module
    s->eci = eci;
    const int erro = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char *>(dados.constData()),
                                     int(dados.size()));
    // The vector is built only if the encoding succeeded. Zint's warnings lie below ZINT_ERROR and
    // are accepted.
    if (erro >= ZINT_ERROR || ZBarcode_Buffer_Vector(s.get(), 0) >= ZINT_ERROR)
        throw Exception(u"Não foi possível gerar o código de barras: %1"_s.arg(QString::fromUtf8(s->errtxt)));
    TSimboloCodigo simbolo;
    // The size includes the margin on both sides: a QR code of 21 modules with margin 1 measures
    // 23 by 23.
    simbolo.tamanho = QSizeF(s->vector->width, s->vector->height);
    // Colour -1 is the foreground. The rectangles are copied because Zint's list is freed with the
    // symbol.
    for (const zint_vector_rect *r = s->vector->rectangles; r; r = r->next)
        if (r->colour == -1)
            simbolo.modulos.emplace_back(r->x, r->y, r->width, r->height);
    return simbolo;
}

} // namespace

TSimboloCodigo SimboloCode128(const QByteArray &dados)
{
    return GeraSimbolo(BARCODE_CODE128, dados, 0);
}

TSimboloCodigo SimboloQRCode(const QByteArray &dados)
{
    // ECI 26 tells readers the bytes are UTF-8; ASCII data needs no designator.
    const bool ascii = std::all_of(dados.begin(), dados.end(), [](char c) { return uchar(c) < 0x80; });
    // "ABC" goes out with ECI 0, while "é" (bytes C3 A9) needs 26.
    return GeraSimbolo(BARCODE_QRCODE, dados, 1, ascii ? 0 : 26);
}
