#pragma once

#include "app/posts/post_reactor.h"
#include "app/reactions/reaction_type.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>

namespace halvio {

// One row of the reaction details sheet: who reacted, with which kind, and whether lately.
struct ReactionDetailsEntry {
    PostReactor reactor;
    ReactionType kind = ReactionType::None;
    bool isNew = false;
};

// The pure rules of the reaction details sheet.
class ReactionDetailsRules {
public:
    using ReactorsByKind = QList<QPair<ReactionType, QList<PostReactor>>>;

    // The kinds that get a page, from the counts alone: largest count first, equal counts in
    // the counts' own order; kinds with a count of 0 (and `none`) included.
    static QList<ReactionType> pageKinds(const QMap<ReactionType, int>& counts);
    // The sum of the counts.
    static int total(const QMap<ReactionType, int>& counts);
    // A reaction at most three whole days old (or in the future) is new; no time is not new.
    static bool isNew(const QDateTime& reactedAt, const QDateTime& now);
    // The rows of one kind (`kind` set), or of everybody (`kind` none) in the loaded order of
    // kinds, marked and sorted: new rows first, then by name in code-unit order (a missing
    // name counts as empty).
    static QList<ReactionDetailsEntry> rows(const ReactorsByKind& loaded,
                                            std::optional<ReactionType> kind, const QDateTime& now);
};

} // namespace halvio
