#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace halvio {

// One labelled value of the about tab: an icon, a small caption, the value, and a copy button
// for a copyable value. A link value opens outside the application; an empty value shows
// nothing and takes no space.
class ProfileInfoRow : public QWidget {
    Q_OBJECT
public:
    ProfileInfoRow(const QString& label, const QString& value, const QString& icon,
                   bool isLink = false, bool copyable = false, QWidget* parent = nullptr);

    const QString& label() const { return m_label; }
    const QString& value() const { return m_value; }
    QLabel* valueLabel() const { return m_valueLabel; }
    QToolButton* copyButton() const { return m_copy; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void copyValue();

    QString m_label;
    QString m_value;
    bool m_isLink;
    bool m_copyable;
    QLabel* m_valueLabel = nullptr;
    QToolButton* m_copy = nullptr;
};

} // namespace halvio
