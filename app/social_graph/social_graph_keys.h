#pragma once

#include <QString>

// Preference keys of the social graph, each with the signed-in user's id appended, so one
// account's choices never apply to another on the same device.
namespace halvio::social_graph_keys {

// JSON object: content kind ("__all__", "posts", "stories", "videos") -> array of user ids,
// the last mutes the backend confirmed; read only when the backend cannot be reached.
inline QString mutesCopy(const QString& userId) {
    return QStringLiteral("mutes_local_") + userId;
}

// String list of dismissed suggestion ids, oldest first, capped.
inline QString dismissedSuggestions(const QString& userId) {
    return QStringLiteral("dismissed_suggestions_") + userId;
}
inline constexpr int kDismissedSuggestionsCap = 200;

} // namespace halvio::social_graph_keys
