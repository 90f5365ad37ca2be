#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

namespace halvio {

// One role of the roles screens' showcase (spaces and communities): its icon, label and description
// in its colour, filled when selected. Without a tap action it does not react to taps.
class RoleCard : public QWidget {
    Q_OBJECT
public:
    RoleCard(QString label, QString description, QColor colour, QString icon, bool selected,
             std::function<void()> onTap, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    bool isTappable() const { return bool(m_onTap); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_colour;
    bool m_selected;
    std::function<void()> m_onTap;
};

} // namespace halvio
