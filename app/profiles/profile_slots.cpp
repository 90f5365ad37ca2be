/*
 * Holds the one shared set of hooks, made on first use.
 */
#include "app/profiles/profile_slots.h"

namespace halvio {

ProfileSlots& ProfileSlots::instance() {
    static ProfileSlots slots;
    return slots;
}

} // namespace halvio
