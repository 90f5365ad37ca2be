/*
 * Creates plain avatars and picks their background colour when the caller gives none.
 */
#include "app/profiles/identity/avatar_helper.h"

#include "app/profiles/identity/avatar_painting.h"
#include "app/profiles/identity/plain_avatar.h"

namespace halvio {

PlainAvatar* AvatarHelper::buildAvatar(const QString& address, int radius,
                                       std::optional<QColor> backgroundColor, QWidget* parent) {
    // An address of blanks alone counts as none for the colour, though it is passed on unchanged.
    const bool hasAddress = !address.trimmed().isEmpty();
    const QColor background =
        backgroundColor.value_or(hasAddress ? AvatarPainting::grey300 : AvatarPainting::grey100);
    return new PlainAvatar(address, radius, background, parent);
}

} // namespace halvio
