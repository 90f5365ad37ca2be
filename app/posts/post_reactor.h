#pragma once

#include "app/posts/post_person.h"

#include <QDateTime>

namespace halvio {

// One person who reacted to a post, with the time of the reaction.
struct PostReactor {
    PostPerson person;
    QDateTime reactedAt; // invalid when the row carried none
};

} // namespace halvio
