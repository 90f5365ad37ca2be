#pragma once

#include "app/reactions/reaction_model.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace halvio {

// The feeling tool of the composers: the picked entry, the label its chip shows and the
// sentence the text takes (the writer's feeling, or for an activity its title and what the user
// typed about it).
struct FeelingStep {
    using Pick = std::function<QCoro::Task<std::optional<ReactionModel>>(QWidget* context)>;

    ReactionModel entry;
    QString label;
    QString sentence;

    // Asks over `context`; `activityHint` is the activity question's hint. An anonymous post
    // does not name its writer in its own text; a writer without a name is "أنت". None when
    // the user gave up or `context` went meanwhile.
    static QCoro::Task<std::optional<FeelingStep>> ask(QWidget* context, Pick pick,
                                                       QString activityHint, bool anonymous,
                                                       std::function<QString()> userName);
};

} // namespace halvio
