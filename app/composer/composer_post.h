#pragma once

#include "app/posts/post_type.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// What the draft composer hands to its publish job: the sheet's content at the moment the
// publish button was pressed.
struct ComposerPost {
    QString text; // trimmed
    QStringList media;
    std::optional<PostType> mediaType{};
    QStringList sliderImages;
    bool isSlider = false;
    std::optional<QString> linkUrl{};
    std::optional<QJsonObject> linkMeta{};
    std::optional<QString> bgColorHex{};
    std::optional<QList<QColor>> gradient{};
    bool isBeforeAfter = false;
    bool isAnonymous = false;
    std::optional<int> feelingId{};
    QString feelingText;
    QStringList mentionedUserIds;
    // A file already in storage that the post shows (a sticker's address, an uploaded voice
    // message), with its storage path when this publish stored it (removed after a failure).
    std::optional<QString> mediaAddress{};
    std::optional<QString> storedPath{};
    // The post's audience from the user's setting instead of everyone.
    bool followPrivacySetting = false;

    // A publish of the main composer into the home feed, a space or a community; none for the
    // draft composer's own publish.
    struct Target {
        enum class Route { Plain, Space, Community };
        Route route = Route::Plain;
        QString id; // the space or community
        // The media and then the voice clip, each with where it is stored; an address is
        // there when an earlier try of this publish stored the file already.
        struct Upload {
            QString localPath;
            QString storagePath;
            QString contentType;
            std::optional<QString> address{};
        };
        QList<Upload> uploads;
        PostPrivacy privacy = PostPrivacy::Everyone;
        std::optional<QString> commentPermission{};
        bool isAiContent = false;
        QString publishKey;
    };
    std::optional<Target> target{};
};

} // namespace halvio
