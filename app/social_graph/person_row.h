#pragma once

#include <QFrame>
#include <QString>

class QHBoxLayout;
class QVBoxLayout;

namespace halvio {

// One person in a list: a round picture, the name with its badge, lines under it, and room at
// the end for the row's buttons.
class PersonRow : public QFrame {
    Q_OBJECT
public:
    PersonRow(const QString& userId, const QString& name, const QString& avatarUrl, bool verified,
              QWidget* parent = nullptr);

    void addLine(const QString& text, const QString& objectName = {});
    // Widgets at the row's end, in order.
    void addTrailing(QWidget* widget);
    const QString& userId() const { return m_userId; }

Q_SIGNALS:
    void activated(const QString& userId);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_userId;
    QVBoxLayout* m_lines = nullptr;
    QHBoxLayout* m_trailing = nullptr;
};

} // namespace halvio
