#pragma once

#include <QFrame>

namespace halvio {

// The message a section shows when it has nothing to draw.
class EmptyAnalyticsState : public QFrame {
    Q_OBJECT
public:
    explicit EmptyAnalyticsState(const QString& message, QWidget* parent = nullptr);
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace halvio
