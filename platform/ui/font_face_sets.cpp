/*
 * Snapshots a configuration's face sets for comparison with a later snapshot.
 */
#include "platform/ui/font_face_sets.h"

namespace halvio {

FontFaceSets FontFaceSets::of(FcConfig* config) {
    FontFaceSets f;
    // No reference is taken: the caller keeps the configuration alive.
    f.config = config;
    f.system = FcConfigGetFonts(config, FcSetSystem);
    // A null set counts as zero faces.
    f.systemCount = f.system ? f.system->nfont : 0;
    f.application = FcConfigGetFonts(config, FcSetApplication);
    f.applicationCount = f.application ? f.application->nfont : 0;
    return f;
}

} // namespace halvio
