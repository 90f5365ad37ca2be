/*
 * A transform counts as empty only while all five fields are unset; a quality of 0 is set.
 */
#include "platform/supabase/storage_options.h"

namespace halvio::supabase {

bool TransformOptions::isEmpty() const {
    return !width && !height && resize.isEmpty() && format.isEmpty() && !quality;
}

} // namespace halvio::supabase
