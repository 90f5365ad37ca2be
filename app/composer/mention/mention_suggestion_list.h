#pragma once

#include "app/composer/mention/mention_user.h"

#include <QFrame>
#include <QList>

#include <functional>

class QListWidget;
class QStackedWidget;

namespace halvio {

// The floating list under a mention field: a spinner while a search runs, "لا توجد نتائج"
// when it found nobody, else one row per user (avatar, name, "@username"). A tap on a row
// hands that user over.
class MentionSuggestionList : public QFrame {
    Q_OBJECT
public:
    explicit MentionSuggestionList(std::function<void(const MentionUser&)> onChosen,
                                   QWidget* parent = nullptr);

    void setContent(const QList<MentionUser>& users, bool loading);
    int rowCount() const;
    const QList<MentionUser>& users() const { return m_users; }
    // Taps the row (tests and keyboard).
    void choose(int row);

private:
    std::function<void(const MentionUser&)> m_onChosen;
    QList<MentionUser> m_users;
    QStackedWidget* m_stack;
    QListWidget* m_list;
};

} // namespace halvio
