#pragma once

#include <QString>

class QWidget;

namespace halvio {

class ProfilesApi;

// Opens another user's profile from a list inside the profile area (a card's author, a shared
// original's author): by its address "/<username>" when the user has a user name and the
// application's router is reachable, else the profile screen by id on the same navigator.
class ProfileOpener {
public:
    // `api` reads the user name.
    static void open(QWidget* from, const QString& userId, const QString& knownName,
                     ProfilesApi& api);
};

} // namespace halvio
