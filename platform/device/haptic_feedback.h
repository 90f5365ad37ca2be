#pragma once

#include <QObject>

namespace halvio {

// Light-impact haptic taps. Desktops have no haptic motor: a tap is only announced (tests and a
// device layer that can vibrate listen to it), so it never fails.
class HapticFeedback : public QObject {
    Q_OBJECT
public:
    static HapticFeedback& instance();

    void lightImpact();

Q_SIGNALS:
    void tapped();

private:
    HapticFeedback() = default;
};

} // namespace halvio
