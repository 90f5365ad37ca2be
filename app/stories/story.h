#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace halvio {

enum class StoryType { text, image, video };

// One story as readers get it: its author's name and avatar come with it. Built only from rows.
class Story {
public:
    QString id;
    QString userId;
    QString name;
    QString avatarUrl;
    StoryType type = StoryType::text;
    std::optional<QString> text;
    std::optional<QString> mediaUrl;
    std::optional<QString> bgColor;
    std::optional<QString> fontFamily;
    std::optional<QString> fontWeight;
    std::optional<QString> textColor;
    std::optional<double> fontSize;
    std::optional<QString> gradientColors;
    std::optional<QString> pattern;
    std::optional<QString> overlayText;
    std::optional<QString> overlayLink;
    std::optional<QString> effect;
    std::optional<double> overlayX;
    std::optional<double> overlayY;
    QDateTime createdAt;
    QDateTime expiresAt;

    // The backend names of the kinds; anything else reads as text.
    static QString toString(StoryType type);
    static StoryType typeFromString(const QString& value);

    // A row with its author's profile under "profiles"; none when it cannot be read (a missing
    // id or time, an optional text that is not a text, a number that does not parse).
    static std::optional<Story> fromMap(const QJsonObject& row);
    QJsonObject toMap() const;
    // The rows that read, in order; the others are counted in `skipped` and left out.
    static QList<Story> listFromRows(const QJsonArray& rows, int* skipped = nullptr);

    bool isActiveAt(const QDateTime& now) const { return expiresAt > now; }
};

} // namespace halvio
