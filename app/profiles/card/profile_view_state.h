#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

// What the profile screen knows of the shown profile, as the card, the about tab and the
// locked view draw it. The row holds only what the reader may see: the backend leaves out the
// contact details and the birth date the owner keeps private.
struct ProfileViewState {
    QString userId;
    QString userName; // the name the screen was opened with
    std::optional<QJsonObject> profile;
    bool isOwnProfile = false;
    bool followsYou = false;
    bool profileLocked = false;
    bool isBlockedByMe = false;
    int postsCount = 0;
    qint64 postsViews = 0;
    // "followers", "posts", "views"; none before the profile has loaded.
    std::optional<QJsonObject> stats;
    bool showPhoneNumber = false;
    bool showEmail = false;
    bool showBirthDate = true;

    // The row's value for `key`; undefined without a row.
    QJsonValue field(const QString& key) const {
        return profile ? profile->value(key) : QJsonValue(QJsonValue::Undefined);
    }
    bool lockedForViewer() const { return profileLocked && !isOwnProfile; }
};

} // namespace halvio
