#pragma once

#include <QFrame>
#include <QList>

class QVBoxLayout;

namespace halvio {

// A panel of the settings screens: an optional row of the section's icon and bold title, then
// its rows with a thin divider between each two (none after the last).
class SettingsSection : public QFrame {
    Q_OBJECT
public:
    SettingsSection(const QString& title, const QString& icon, const QList<QWidget*>& rows,
                    QWidget* parent = nullptr);
    void addRow(QWidget* row);

private:
    QVBoxLayout* m_rows;
    int m_count = 0;
};

} // namespace halvio
