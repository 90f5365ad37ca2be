/*
 * Gives the process its single set of openers, created on first use.
 */
#include "app/profiles/identity/profile_image_openers.h"

namespace halvio {

ProfileImageOpeners& ProfileImageOpeners::instance() {
    static ProfileImageOpeners openers;
    return openers;
}

} // namespace halvio
