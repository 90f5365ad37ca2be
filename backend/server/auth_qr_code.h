#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

namespace halvio::backend {

// A QR code (byte mode, error correction M or L, versions 1 to 10, so up to 271 bytes) for the
// otpauth URI of a new TOTP factor, drawn as SVG text as the enrol answer carries it.
class AuthQrCode {
public:
    // The modules, row by row (true = dark); empty when the text is too long.
    static QVector<QVector<bool>> encode(const QByteArray& data);
    // SVG with a four-module quiet zone; empty when the text is too long.
    static QString svg(const QString& text);
};

} // namespace halvio::backend
