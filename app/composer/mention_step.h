#pragma once

#include "app/social_graph/picker_user.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>

#include <functional>

class QWidget;

namespace halvio {

// The mention tool of the composers: the user's mutual followers in the picker, each insert
// written into the text at once and counted as chosen, the choice kept as the picker closes.
struct MentionStep {
    using Load = std::function<QCoro::Task<QList<PickerUser>>()>;

    // Asks over `context`, starting from `selected`: `insert` writes a user's handle into the
    // text, `select` takes the chosen ids after each insert and as the picker closes with its
    // choice. A failed load is told over `context`; nothing runs once `context` is gone.
    static QCoro::Task<> ask(QWidget* context, Load load, QStringList selected,
                             std::function<void(const PickerUser&)> insert,
                             std::function<void(const QStringList&)> select);
};

} // namespace halvio
