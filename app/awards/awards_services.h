#pragma once

namespace halvio {

class AwardsApi;
class UserStatsSync;

// What the medal screens are handed by the composition root.
struct AwardsServices {
    AwardsApi* api = nullptr;      // required
    UserStatsSync* sync = nullptr; // required
};

} // namespace halvio
