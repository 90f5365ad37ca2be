#pragma once

#include "app/composer/mention/mention_user.h"

#include <QString>

namespace halvio::mention_rules {

// The index of the "@" that starts the mention the cursor is in, or -1. A mention starts at
// the text's start or after a space or line break, and runs up to the cursor without one.
int findLastAtSymbol(const QString& text, int cursor);
// What a chosen user is written as: the username, else the name, else "مستخدم".
QString handleFor(const MentionUser& user);
// A "contains" pattern for a case-blind match of `query` taken literally: the wildcards of
// the pattern language are escaped, the request's "*" dropped.
QString containsPattern(const QString& query);

} // namespace halvio::mention_rules
