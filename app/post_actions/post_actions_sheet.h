#pragma once

#include "app/post_actions/post_action_item.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

namespace halvio {

class ActionSheetRow;

// The action menu of a post: one row per entry, in order; a tap closes the sheet with that
// entry's key. The sheet knows nothing of posts.
class PostActionsSheet : public QWidget {
    Q_OBJECT
public:
    explicit PostActionsSheet(QList<PostActionItem> items, QWidget* parent = nullptr);

    const QList<PostActionItem>& items() const { return m_items; }
    ActionSheetRow* rowFor(const QString& key) const;

    // Opens the sheet over the window of `context`; the tapped key, or none when dismissed.
    static QCoro::Task<std::optional<QString>> show(QWidget* context, QList<PostActionItem> items);

private:
    QList<PostActionItem> m_items;
};

} // namespace halvio
