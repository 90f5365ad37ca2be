/*
 * Opens a profile's address outside the application in a fixed order: check it, ask the viewer,
 * then hand it to the replaced opener or the system's. A refused address ends before the question
 * is asked.
 */
#include "app/profiles/card/profile_link_opener.h"

#include "app/core/safe_link.h"
#include "app/profiles/card/profile_card_text.h"
#include "platform/ui/confirm.h"
#include "platform/ui/snack_bar.h"

#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

ProfileLinkOpener::SystemOpener& linkSystemOpener() {
    // Created on first use and shared by all launches; it starts empty, which selects the system's
    // opener.
    static ProfileLinkOpener::SystemOpener opener;
    return opener;
}

} // namespace

void ProfileLinkOpener::setSystemOpener(SystemOpener opener) {
    linkSystemOpener() = std::move(opener);
}

const QString& ProfileLinkOpener::refusedText() {
    static const QString text = u"خطأ في فتح الرابط: العنوان ليس رابط ويب (http أو https)"_s;
    return text;
}

QCoro::Task<> ProfileLinkOpener::launch(QWidget* context, QString address, bool quiet) {
    // The widget may be deleted while the question is open. This pointer then turns null, and the
    // launch ends without opening anything.
    QPointer<QWidget> self{context};
    const QUrl url = ProfileCardText::openableUrl(address);
    if (!url.isValid()) {
        if (!quiet && self)
            showSnackBar(self, refusedText());
        co_return;
    }
    ConfirmOptions ask;
    ask.title = u"فتح رابط خارجي"_s;
    ask.message = url.toDisplayString();
    ask.confirmText = u"فتح"_s;
    ask.objectName = u"profileLinkConfirm"_s;
    ask.confirmObjectName = u"profileLinkOpen"_s;
    ask.cancelObjectName = u"profileLinkCancel"_s;
    const bool agreed = co_await confirm(context, ask);
    if (!self || !agreed)
        co_return;
    const auto& opener = linkSystemOpener();
    const bool opened = opener ? opener(url) : SafeLink::openWithSystem(url);
    // Checked again because the opener ran in between.
    if (!opened && !quiet && self)
        showSnackBar(self, u"تعذّر فتح الرابط"_s);
}

} // namespace halvio
