#pragma once

#include <QWidget>

namespace halvio {

// The shimmering placeholder of one row of a space list while it loads.
class SpaceSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit SpaceSkeleton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {320, 84}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace halvio
