#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSizeF>

#include <vector>

// The dark modules of a bar code as rectangles, in the symbol's own units.
struct TSimboloCodigo
{
    QSizeF tamanho;
    std::vector<QRectF> modulos;
};

// Code 128 without text and without quiet zone. Throws Exception when zint refuses the data.
TSimboloCodigo SimboloCode128(const QByteArray &dados);
// QR code of the bytes (UTF-8 text in byte mode, marked UTF-8 by ECI when not ASCII) with a
// quiet zone of one module.
TSimboloCodigo SimboloQRCode(const QByteArray &dados);
