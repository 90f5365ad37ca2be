/*
 * Turns each light tap into a signal from one lasting, process-wide object.
 */
#include "platform/device/haptic_feedback.h"

namespace halvio {

HapticFeedback& HapticFeedback::instance() {
    static HapticFeedback* feedback = new HapticFeedback();
    return *feedback;
}

void HapticFeedback::lightImpact() {
    Q_EMIT tapped();
}

} // namespace halvio
