#pragma once

#include "app/composer/drafts/draft_entry.h"

#include <QFrame>

class QAction;
class QLabel;
class QToolButton;

namespace halvio {

// One row of the drafts list: a round badge (home for the main draft, spaces for a space
// draft), the title, up to two lines of the text, its age and a menu with "حذف المسودة".
class DraftRow : public QFrame {
    Q_OBJECT
public:
    DraftRow(const DraftEntry& draft, const QString& age, QWidget* parent = nullptr);

    const DraftEntry& draft() const { return m_draft; }
    QToolButton* menuButton() const { return m_menu; }
    QAction* deleteAction() const { return m_delete; }

Q_SIGNALS:
    void openRequested();
    void deleteRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    DraftEntry m_draft;
    QToolButton* m_menu = nullptr;
    QAction* m_delete = nullptr;
};

} // namespace halvio
