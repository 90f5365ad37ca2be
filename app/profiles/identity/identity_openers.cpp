/*
 * Holds the one process-wide openers object, created on first use.
 */
#include "app/profiles/identity/identity_openers.h"

namespace halvio {

IdentityOpeners& IdentityOpeners::instance() {
    static IdentityOpeners openers;
    return openers;
}

} // namespace halvio
