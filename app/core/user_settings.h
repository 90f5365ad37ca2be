#pragma once

#include <QJsonObject>
#include <QString>

namespace halvio {

// The user settings map: the built-in defaults, the overlay of stored values, and the device's
// local copy, which is kept per user id (one account's values never reach another account).
class UserSettings {
public:
    // The preference key of the local copies.
    static const QString localKey;

    // A fresh map of the 27 defaults.
    static QJsonObject defaults();
    // `base` with every entry of `top` laid over it (nulls included).
    static QJsonObject overlay(QJsonObject base, const QJsonObject& top);

    // The local copy of one user (an empty object when there is none or it is unreadable);
    // `storedText` is the preference value. An empty user id stands for "signed out".
    static QJsonObject localCopyFor(const QString& storedText, const QString& userId);
    // The preference value after merging `changes` into the copy of `userId`.
    static QString mergeLocalCopy(const QString& storedText, const QString& userId,
                                  const QJsonObject& changes);
};

} // namespace halvio
