#pragma once

#include <QString>

namespace halvio::test {

// A second instance of the application on the same home folder: it lists the user's drafts
// as the feed's card does and prints one line per draft ("title|text"), then "end".
inline const QString kDraftsChildFlag = QStringLiteral("--list-drafts-child");
int runDraftsChild(const QString& userId);

} // namespace halvio::test
