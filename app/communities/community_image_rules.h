#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace halvio {

// A picture chosen for a community's avatar or cover, checked before it is decoded: the file's
// size against the bucket's limit, its type from its content (JPEG, PNG, WebP or GIF, whatever
// its name says) and its dimensions; an accepted one is decoded at most at the kind's size and
// encoded again, so what is stored is a plain picture of a known type.
class CommunityImageRules {
public:
    // The same number as the bucket's file_size_limit.
    static constexpr qint64 kMaxFileBytes = 104'857'600;
    static constexpr qint64 kMaxPixels = 40'000'000;
    static constexpr int kAvatarSide = 400;
    static constexpr int kCoverSide = 1920;

    struct Type {
        QString extension;
        QString mime;
    };
    // The type of picture the bytes hold, when it is one of the allowed ones.
    static std::optional<Type> typeOf(const QByteArray& bytes);

    struct Prepared {
        QByteArray bytes;
        Type type;
    };
    // `kind` is "avatar" or "cover". The bytes to store, or the Arabic message.
    static std::variant<Prepared, QString> prepare(const QString& path, const QString& kind);

    static QString tooLargeText();
    static QString unsupportedText();
};

} // namespace halvio
