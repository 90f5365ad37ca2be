/*
 * Broadcasts follow changes through one object shared by the process.
 */
#include "app/social_graph/follow_relation_events.h"

namespace halvio {

FollowRelationEvents& FollowRelationEvents::instance() {
    static FollowRelationEvents events;
    return events;
}

void FollowRelationEvents::announce(const QString& readerId, const QString& userId) {
    if (readerId.isEmpty() || userId.isEmpty())
        return;
    // Lower-cased here, so listeners can compare ids directly.
    Q_EMIT relationChanged(readerId.toLower(), userId.toLower());
}

} // namespace halvio
