#pragma once

#include "app/settings/space_message.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace halvio {

// What the support inbox derives from its messages: groups, dates, names and initials.
class SupportInboxRules {
public:
    struct Group {
        QString key;
        QString label;
    };
    static const QList<Group>& groups();

    // "اليوم 12:00", "أمس 23:50", "منذ 3 يوم" or "2026-01-31", in local time.
    static QString formatDate(const QDateTime& t, const QDateTime& now);
    // The first character of `name` in upper case, "?" for none.
    static QString initial(const QString& name);
    // A profile is shown only for a signed-in sender who did not ask to stay anonymous.
    static bool showsProfile(const SpaceMessage& message);
    // Plain text of one line at most `maxChars` long, for the preview.
    static QString preview(const QString& content);
};

} // namespace halvio
