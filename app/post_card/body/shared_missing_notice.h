#pragma once

#include <QFrame>

namespace halvio {

// Stands in for the original of a shared post that is gone or no longer visible to the reader.
class SharedMissingNotice : public QFrame {
    Q_OBJECT
public:
    static QString text();
    explicit SharedMissingNotice(QWidget* parent = nullptr);
};

} // namespace halvio
