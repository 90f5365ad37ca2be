#pragma once

#include "app/profiles/card/profile_view_state.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace halvio {

// The texts and decisions of the profile card, the about tab and the locked view, apart from
// the widgets so that each rule can be checked on its own.
class ProfileCardText {
public:
    struct BioSegment {
        QString text;
        QString address; // empty: plain text
    };

    // The text form of a row value: texts as they are, whole numbers without a fraction,
    // booleans as "true"/"false", absent and null as the empty text.
    static QString textOf(const QJsonValue& value);

    // A count of the card's counts row: compact with Eastern Arabic digits; a text that is no
    // number keeps its words with its digits replaced.
    static QString cardCount(const QJsonValue& value);
    // The follower count beside the followers strip ("-" when there is none).
    static QString stripCount(const QJsonValue& value);
    // The row's integer at `key`, else 0 (texts with thousands commas are read).
    static qint64 countOf(const QJsonValue& value);

    // The last-active time from the six candidate keys, in UTC.
    static std::optional<QDateTime> lastActiveFromProfile(const std::optional<QJsonObject>& row);
    static QString formatLastActive(const QDateTime& time, const QDateTime& now);

    // The bio cut into plain and link pieces; a link's address is what opens.
    static QList<BioSegment> bioSegments(const QString& bio);
    // The address an outside link opens: only http and https, an address without a scheme
    // gets https; invalid for anything else.
    static QUrl openableUrl(const QString& address);

    static QString genderWord(const QJsonValue& value);
    static QString maritalWord(const QJsonValue& value);
    // The first ten characters of the value's text form.
    static QString firstTen(const QJsonValue& value);
    // The chips of the interests section; none when the section is not shown.
    static std::optional<QStringList> interestsOf(const QJsonValue& value);

    static QString medalDisplayName(const QString& key);
    // The picture of a medal key; empty for a key outside the table.
    static QString medalAssetForKey(const QString& key);

    // The locked card's follower number: the row's integer, else the stats' integer, else 0.
    static qint64 lockedFollowers(const ProfileViewState& state);
    // The locked notice's body, with the handle when there is one.
    static QString lockedBody(const ProfileViewState& state);
};

} // namespace halvio
