#pragma once

#include "app/social_graph/picker_user.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLineEdit;
class QVBoxLayout;

namespace halvio {

// The composer's mention picker: the user's mutual followers, searchable by name, each with a
// checkbox and an insert button. "تم" closes the sheet with the selection (ids in the order
// they were chosen); the insert button writes the handle into the post at once.
class MentionPickerSheet : public QWidget {
    Q_OBJECT
public:
    MentionPickerSheet(QList<PickerUser> users, QStringList selected,
                       std::function<void(const PickerUser&)> onInsert, QWidget* parent = nullptr);

    const QStringList& selection() const { return m_selected; }
    // The users the list shows for the query now.
    QList<PickerUser> shownUsers() const;
    void setQuery(const QString& text);
    void toggle(const QString& userId);
    // Adds the user (after an insert) without toggling.
    void add(const QString& userId);

private:
    void rebuild();

    QList<PickerUser> m_users;
    QStringList m_selected;
    std::function<void(const PickerUser&)> m_onInsert;
    QString m_query;
    QLineEdit* m_search;
    QVBoxLayout* m_rows;
};

} // namespace halvio
