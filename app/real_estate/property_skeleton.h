#pragma once

#include <QFrame>

namespace halvio {

// The shimmering placeholder of one listing card while a list loads.
class PropertySkeleton : public QFrame {
    Q_OBJECT
public:
    explicit PropertySkeleton(QWidget* parent = nullptr);
};

} // namespace halvio
