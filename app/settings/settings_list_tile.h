#pragma once

#include <QFrame>

class QLabel;

namespace halvio {

// An entry row of the settings screens: an optional icon, a bold title with a smaller subtitle
// under it and a chevron at the end; the whole row is tappable (mouse, Enter or Space).
// A danger row has a red title and outline.
class SettingsListTile : public QFrame {
    Q_OBJECT
public:
    SettingsListTile(const QString& title, const QString& subtitle, const QString& icon = {},
                     QWidget* parent = nullptr);

    QString title() const;
    void setDanger(bool danger);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_title;
    QLabel* m_subtitle;
    QLabel* m_icon = nullptr;
    QLabel* m_chevron;
    bool m_danger = false;
};

} // namespace halvio
