#pragma once

#include <QWidget>

namespace halvio {

// What a profile address shows when it names nobody: a card with the reason, a way back and a
// way home (which replaces the whole page stack).
class UserNotFoundPage : public QWidget {
    Q_OBJECT
public:
    explicit UserNotFoundPage(QWidget* parent = nullptr);
};

} // namespace halvio
