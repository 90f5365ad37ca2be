#pragma once

#include <QCoro/QCoroTask>
#include <QFrame>

class QCheckBox;
class QLabel;

namespace halvio {

// A switch row: an icon in the theme's primary colour, the title with its subtitle under it,
// and the switch at the end. `toggled` runs only for the user's changes; setValue is silent.
class SwitchTile : public QFrame {
    Q_OBJECT
public:
    SwitchTile(const QString& title, const QString& subtitle, bool value, const QString& icon = {},
               QWidget* parent = nullptr);

    bool value() const;
    void setValue(bool value);
    // Waits for `storing`, the save of the value the user set: on a failure says so
    // («فشل الحفظ: …») and puts the switch back. True when stored.
    QCoro::Task<bool> keep(bool value, QCoro::Task<> storing);
    QCheckBox* checkBox() const { return m_switch; }
    void setIcon(const QString& icon);

Q_SIGNALS:
    void toggled(bool value);

private:
    QLabel* m_icon;
    QCheckBox* m_switch;
    QString m_iconName;
};

} // namespace halvio
