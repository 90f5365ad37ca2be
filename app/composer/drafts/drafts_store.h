#pragma once

#include "app/composer/drafts/draft_entry.h"

#include <QList>
#include <QString>

namespace halvio {

class Box;

// The drafts one user keeps in the box "cache": the main draft of the draft composer and the
// space drafts of the main composer ("draft_space_post_" + space id, with "_timestamp" and
// "_space_name" companions). Local data is per user: every key ends with ":" and the user's id,
// and another user's drafts are never listed or touched. Community drafts are not listed.
class DraftsStore {
public:
    static constexpr const char* kSpacePrefix = "draft_space_post_";
    static constexpr const char* kTimestampSuffix = "_timestamp";
    static constexpr const char* kSpaceNameSuffix = "_space_name";

    DraftsStore(Box& box, QString userId);

    // Every non-empty draft, newest first; undated drafts after the dated ones.
    QList<DraftEntry> load() const;
    // Empties the draft's text and removes its companions.
    void remove(const DraftEntry& draft);

    QString userKey(const QString& key) const;

private:
    std::optional<QString> textAt(const QString& key) const;

    Box& m_box;
    QString m_userId;
};

} // namespace halvio
