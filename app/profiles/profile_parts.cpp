/*
 * Gives the ProfileParts interface its one out-of-line virtual destructor definition.
 */
#include "app/profiles/profile_parts.h"

namespace halvio {

ProfileParts::~ProfileParts() = default;

} // namespace halvio
