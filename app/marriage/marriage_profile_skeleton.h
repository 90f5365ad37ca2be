#pragma once

#include <QFrame>

namespace halvio {

// The placeholder card of the marriage list while it loads: a shimmering circle beside three
// bars.
class MarriageProfileSkeleton : public QFrame {
    Q_OBJECT
public:
    explicit MarriageProfileSkeleton(QWidget* parent = nullptr);
};

} // namespace halvio
