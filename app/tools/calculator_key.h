#pragma once

#include <QAbstractButton>
#include <QColor>

namespace halvio {

// One key of the calculator: a rounded button with its caption in white.
class CalculatorKey : public QAbstractButton {
    Q_OBJECT
public:
    CalculatorKey(const QString& caption, const QColor& background, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
};

} // namespace halvio
