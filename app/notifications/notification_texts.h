#pragma once

#include "app/notifications/app_notification.h"

#include <QColor>
#include <QDateTime>
#include <QString>

namespace halvio {

// The words of the notifications tab: the plain title of each kind, the parts of the title
// that shows the sender's name with its badges, the relative time, and the badge of each kind.
// Reads only the item and the clock.
class NotificationTexts {
public:
    static QString _titleFor(const AppNotification& n);

    // The title around the sender's name: `before` + name + `after`; `hasName` false when the
    // plain title stands alone (a placeholder name or a kind without a rich form).
    struct TitleParts {
        bool hasName = false;
        QString before;
        QString name;
        QString after;
        bool goldBadge = true; // off for follow_multiple
    };
    static TitleParts titleParts(const AppNotification& n);

    static QString _timeAgo(const QDateTime& time,
                            const QDateTime& now = QDateTime::currentDateTimeUtc());

    // "محرر", "مؤلف", "مسؤول" for editor, author and admin; empty for anything else.
    static QString _roleLabel(const QString& role);
    // A trimmed name that stands for nobody: empty, "مستخدم" or "User".
    static bool isPlaceholderName(const QString& trimmed);

    struct Badge {
        QString icon; // icon font ligature
        QColor colour;
    };
    static Badge badgeFor(const QString& type);
};

} // namespace halvio
