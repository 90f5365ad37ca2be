#pragma once

#include <QWidget>

namespace halvio {

// The placeholder card shown while listings load: a picture block and two text bars under a
// sweeping shimmer.
class ProductSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit ProductSkeleton(QWidget* parent = nullptr);
};

} // namespace halvio
