/*
 * Reads the three things a live connection needs before any media flows: the claims inside a room
 * token, the token cut into pieces that fit the media server's fields, and the server's two
 * addresses. These are plain value types with no shared state. Bad input yields a default result
 * instead of an exception, so callers test for an empty room or call valid().
 */
#include "platform/live/live_room_token.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace halvio::live {

// A token is three parts joined by dots, and the middle one holds the claims as base64url JSON.
// Text that doesn't decode or parse becomes an empty object, so the fields stay empty and
// canPublish stays false.
LiveRoomToken LiveRoomToken::read(const QString& token) {
    LiveRoomToken out;
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return out;
    const QByteArray json = QByteArray::fromBase64(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QJsonObject claims = QJsonDocument::fromJson(json).object();
    const QJsonObject video = claims.value(QLatin1String("video")).toObject();
    out.identity = claims.value(QLatin1String("sub")).toString();
    out.room = video.value(QLatin1String("room")).toString();
    out.canPublish = video.value(QLatin1String("canPublish")).toBool();
    return out;
}

// A token of 500 characters gives pieces of 240, 200 and 60; one of 100 gives the whole token and
// two empty pieces.
LiveTokenPieces LiveTokenPieces::split(const QString& token) {
    return {token.left(kFirst), token.mid(kFirst, kSecond), token.mid(kFirst + kSecond)};
}

QStringList LiveTokenPieces::ffmpegOptions(const QString& streamBase) const {
    return {QStringLiteral("-rtmp_swfurl"), first, QStringLiteral("-rtmp_tcurl"),
            streamBase + QLatin1Char('?') + second};
}

QString LiveTokenPieces::scrub(QString text) const {
    // Empty pieces are skipped because replacing an empty string would put the mark between all
    // the characters of the text.
    for (const QString* piece : {&first, &second, &third})
        if (!piece->isEmpty())
            text.replace(*piece, QStringLiteral("…"));
    return text;
}

LiveServerAddress LiveServerAddress::fromUrl(const QString& url) {
    LiveServerAddress out;
    const QUrl u(url);
    // A missing port reads as -1 and is refused. 65535 is refused too, because the statistics port
    // is one higher.
    if (u.scheme() != QLatin1String("rtmp") || u.host().isEmpty() || u.port() <= 0 ||
        u.port() >= 65535)
        return out;
    QString path = u.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty())
        path = QStringLiteral("/live");
    out.streamBase = QStringLiteral("rtmp://%1:%2%3").arg(u.host()).arg(u.port()).arg(path);
    out.statistics = QStringLiteral("http://%1:%2/stat").arg(u.host()).arg(u.port() + 1);
    return out;
}

} // namespace halvio::live
