#pragma once

#include <QFrame>

class QLabel;

namespace halvio {

// One tile of a main-menu grid: the picture with an optional count badge on its corner, the
// label and an optional subtitle, all centred. The whole tile is the tap target.
class MenuTile : public QFrame {
    Q_OBJECT
public:
    MenuTile(const QPixmap& icon, const QString& label, const QString& subtitle = {},
             QWidget* parent = nullptr);

    QString label() const;
    void setIcon(const QPixmap& icon);
    // 0 or less hides the badge.
    void setCount(int count);
    int count() const { return m_count; }
    QLabel* badge() const { return m_badge; }

    // "" for no badge, the number up to 99, "99+" from 100.
    static QString badgeText(int count);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_label;
    QLabel* m_badge;
    QWidget* m_holder = nullptr;
    QLabel* m_picture = nullptr;
    int m_count = 0;
};

} // namespace halvio
