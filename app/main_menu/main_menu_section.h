#pragma once

namespace halvio {

// The feature sections of the main menu's grid, in their order.
enum class MainMenuSection {
    Spaces,
    Community,
    Users,
    Marketplace,
    RealEstate,
    Jobs,
    Marriage,
    Charity,
    Notes,
    Tables,
};

} // namespace halvio
