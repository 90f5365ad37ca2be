/*
 * Turns social graph changes into Qt signals, dropping those with an empty id, and decides which
 * content a mute covers. Relation ids are lower-cased before they go out, while block and mute ids
 * pass exactly as given.
 */
#include "app/social_graph/social_graph_events.h"

using namespace Qt::StringLiterals;

namespace halvio {

void SocialGraphEvents::announceRelation(const QString& readerId, const QString& userId) {
    if (readerId.isEmpty() || userId.isEmpty())
        return;
    Q_EMIT relationChanged(readerId.toLower(), userId.toLower());
}

void SocialGraphEvents::announceBlock(const QString& userId, bool blocked) {
    if (!userId.isEmpty())
        Q_EMIT blockChanged(userId, blocked);
}

void SocialGraphEvents::announceMute(const QString& userId, const QString& kind, bool muted) {
    if (!userId.isEmpty())
        Q_EMIT muteChanged(userId, kind, muted);
}

// A "posts" mute hides "posts" but leaves "stories" visible; "__all__" hides both.
bool SocialGraphEvents::hides(const QString& kind, const QString& content) {
    return kind == content || kind == u"__all__"_s;
}

} // namespace halvio
