#pragma once

#include <QWidget>

namespace halvio {

// The placeholder of one charity card while a list loads: a square and three bars.
class CharityCardSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit CharityCardSkeleton(QWidget* parent = nullptr);
};

} // namespace halvio
