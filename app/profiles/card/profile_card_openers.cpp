/*
 * Forwards each tap to the handler registered for it, or pushes a page bearing the screen's title
 * when there is none. Handlers are set on the shared instance and looked up at every call, so one
 * registered later takes effect from the next tap.
 */
#include "app/profiles/card/profile_card_openers.h"

#include "app/core/message_page.h"
#include "platform/ui/navigator.h"

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Until the owning area registers its screen, the tap still leads somewhere that says what
// would open.
void openerPlaceholder(QWidget* context, const QString& title) {
    // A null context has no navigator to look up, so the tap is dropped.
    if (context)
        Navigator::of(context).push(new MessagePage(title));
}

} // namespace

// Built on first use and returned by mutable reference, so entries set through it are seen by
// every caller.
ProfileCardOpeners& ProfileCardOpeners::instance() {
    static ProfileCardOpeners openers;
    return openers;
}

void ProfileCardOpeners::userStatistics(QWidget* context, const QString& userId,
                                        const QString& userName) const {
    // Calling an empty std::function would throw, hence the test before each call.
    if (openUserStatistics)
        openUserStatistics(context, userId, userName);
    else
        openerPlaceholder(context, u"الإحصائيات"_s);
}

void ProfileCardOpeners::userAwards(QWidget* context, const QString& userId) const {
    if (openUserAwards)
        openUserAwards(context, userId);
    else
        openerPlaceholder(context, u"الجوائز"_s);
}

void ProfileCardOpeners::userLevels(QWidget* context, const QString& userId) const {
    if (openUserLevels)
        openUserLevels(context, userId);
    else
        openerPlaceholder(context, u"المستويات"_s);
}

void ProfileCardOpeners::verifyAccount(QWidget* context) const {
    if (openVerifyAccount)
        openVerifyAccount(context);
    else
        openerPlaceholder(context, u"طلب توثيق الحساب"_s);
}

void ProfileCardOpeners::chat(QWidget* context, const QString& userId, const QString& userName,
                              const QString& avatarUrl) const {
    if (openChat)
        openChat(context, userId, userName, avatarUrl);
    else
        openerPlaceholder(context, u"رسالة"_s);
}

} // namespace halvio
