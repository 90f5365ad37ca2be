#pragma once

namespace halvio {

// Registers the picture change flows and the owner's edit sheet with ProfileImageOpeners.
class ProfileImageScreens {
public:
    static void install();
};

} // namespace halvio
