#pragma once

#include <QFrame>

class QVBoxLayout;

namespace halvio {

// A rounded surface-coloured box holding one section of the studio screens.
class AnalyticsCard : public QFrame {
    Q_OBJECT
public:
    explicit AnalyticsCard(QWidget* parent = nullptr, const QString& objectName = {});
    QVBoxLayout* column() const { return m_column; }

private:
    QVBoxLayout* m_column = nullptr;
};

} // namespace halvio
