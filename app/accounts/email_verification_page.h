#pragma once

#include <QWidget>

namespace halvio {

// Shown after a registration whose address must be confirmed first: it tells so and leads back
// to the sign-in screen.
class EmailVerificationPage : public QWidget {
    Q_OBJECT

public:
    explicit EmailVerificationPage(QWidget* parent = nullptr);
};

} // namespace halvio
