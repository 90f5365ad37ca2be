#pragma once

#include "app/profiles/profile_page.h"

#include <QString>

#include <functional>

namespace halvio {

// What a profile page is built on, filled by the composition root.
struct ProfileServices {
    // The page's reads, cards, the other areas' pieces and the granted medals.
    ProfilePage::Options page;
    // Runs as a profile opens (the user's medal statistics kept fresh); may be empty.
    std::function<void(const QString& userId)> opened;
};

} // namespace halvio
