/*
 * Maps a status word and the busy flag to the button's label, colours and flags, without touching
 * a widget. Hidden statuses return first, so they win over busy and leave fill and content
 * invalid.
 */
#include "app/social_graph/follow_button_look.h"

using namespace Qt::StringLiterals;

namespace halvio {

const QColor& FollowButtonLook::blue() {
    static const QColor c(0x19, 0x76, 0xD2);
    return c;
}

const QColor& FollowButtonLook::orange() {
    static const QColor c(0xFB, 0x8C, 0x00);
    return c;
}

FollowButtonLook FollowButtonLook::of(const QString& status, bool busy) {
    FollowButtonLook look;
    if (status == u"self"_s || status == u"error"_s) {
        look.hidden = true;
        look.enabled = false;
        return look;
    }
    look.fill = blue();
    look.content = Qt::white;
    // Busy is tested before the statuses, so during a command even a followed user gets the blue
    // spinner look and no glow.
    if (busy) {
        look.label = u"جاري..."_s;
        look.spinner = true;
        look.enabled = false;
    } else if (status == u"pending"_s) {
        look.label = u"طلب مرسل"_s;
        look.fill = orange();
        look.enabled = false;
    } else if (status == u"accepted"_s) {
        look.label = u"متابَع"_s;
        look.fill = Qt::white;
        look.content = blue();
        look.bordered = true;
        look.glows = true;
    } else {
        // Covers "not_following", "rejected" and unlisted words, which keep the default enabled
        // state.
        look.label = u"متابعة"_s;
    }
    return look;
}

} // namespace halvio
