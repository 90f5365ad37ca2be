#pragma once

#include <QFrame>
#include <QPixmap>

class QLabel;

namespace halvio {

// One tappable line of the main menu: a leading picture, a title, an optional subtitle and a
// trailing arrow. The whole line is the tap target.
class MenuEntryRow : public QFrame {
    Q_OBJECT
public:
    MenuEntryRow(const QPixmap& icon, const QString& title, const QString& subtitle = {},
                 QWidget* parent = nullptr);

    QString title() const;
    QLabel* iconLabel() const { return m_icon; }
    void setTitleStyle(const QString& css);
    // The trailing arrow: a font icon name; empty hides it.
    void setTrailingIcon(const QString& name);

    // The arrow that points onwards in the current reading direction.
    static QString forwardIcon(const QWidget* widget);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void alignTexts();
    void showTrailing(const QString& name);

    QLabel* m_icon;
    QLabel* m_subtitle = nullptr;
    QLabel* m_title;
    QLabel* m_trailing;
    bool m_forwardArrow = true; // the default arrow, turned with the reading direction
};

} // namespace halvio
