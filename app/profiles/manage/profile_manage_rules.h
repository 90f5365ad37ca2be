#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// One entry of a profile's language list.
struct ProfileLanguage {
    QString name;
    QString level; // empty: not given
    bool operator==(const ProfileLanguage&) const = default;
};

// The pure rules of the profile management screens: texts, labels and field checks, kept apart
// from the widgets so each can be checked on its own.
class ProfileManageRules {
public:
    static constexpr int maxBioLength = 108;
    static constexpr int maxNameLength = 100; // the backend's limit on profiles.name

    // "الآن", "منذ 5 دقيقة", "منذ أسبوع"…; empty for no time.
    static QString formatVisitTime(const std::optional<QDateTime>& time, const QDateTime& now);

    // The interests column: a list of texts, or an array literal text "{a,"b", c}".
    static QStringList parseInterests(const QJsonValue& value);
    // The languages column: maps {"name","level"}, or texts holding one such map as JSON
    // (the column is a text list); anything else is left out.
    static QList<ProfileLanguage> parseLanguages(const QJsonValue& value);
    // The column's form of the list: one JSON text per language.
    static QStringList languageTexts(const QList<ProfileLanguage>& languages);
    static const QStringList& languageLevels();

    // The message of a bio that cannot be saved; none when it can.
    static std::optional<QString> bioError(const QString& bio);
    // The birth-date button's text: "تاريخ الميلاد" or 1990-05-01.
    static QString birthDateLabel(const std::optional<QDate>& date);
    // The picker's first date: the set one, else today 18 years back.
    static QDate birthDatePickerStart(const std::optional<QDate>& date, const QDate& today);

    // Checks of the name and username page. A user name is checked only when it changed, so
    // a name taken before these rules still saves alongside a new display name.
    static std::optional<QString> nameError(const QString& name);
    static std::optional<QString> usernameError(const QString& username);
    // Letters that only look Latin (Cyrillic "а", Greek "ο", full-width forms, …).
    static bool hasLookAlikeCharacters(const QString& username);
    // First path segments the router keeps for itself, and "settings"; compared without case.
    static bool isReservedUsername(const QString& username);

    // The address that opens a profile: web address, "/", the username or the name the
    // screen was opened with.
    static QString profileLink(const QString& webAddress, const QString& username,
                               const QString& openedUserName);

    // Labels of the options sheet, from the profile screen's flags.
    static QString blockLabel(bool blockedByMe);
    static QString muteLabel(bool muted);
    static QString contentMuteLabel(const QString& kind, bool muted);
    static QString relationLabel(const QString& followStatus);
    static const QStringList& reportReasons();
};

} // namespace halvio
