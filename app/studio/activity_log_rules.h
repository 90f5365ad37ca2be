#pragma once

#include "app/studio/activity_log_entry.h"

#include <QList>
#include <QString>

#include <exception>
#include <optional>
#include <utility>

namespace halvio {

// What the activity log shows of an entry, and the words of its failures.
class ActivityLogRules {
public:
    static QString titleForType(const QString& type);
    // The icon font's name.
    static QString iconForType(const QString& type);
    static std::optional<QString> subtitle(const ActivityLogEntry& entry);
    // "yyyy/MM/dd  HH:mm" in local time.
    static QString formatTime(const ActivityLogEntry& entry);
    // The post an entry opens: its extra data's post_id, else its target; none for a profile.
    static std::optional<QString> postIdToOpen(const ActivityLogEntry& entry);
    // A line for the user: never the backend's own text nor the names of its objects.
    static QString friendlyErrorMessage(const std::exception& error);
    // The filter chips: label and target type (none for all).
    static QList<std::pair<QString, std::optional<QString>>> filters();
};

} // namespace halvio
