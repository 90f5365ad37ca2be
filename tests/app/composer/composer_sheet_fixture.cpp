/*
 * Opens the composer sheet in its own window and drives its link sheet for tests. The constructor
 * returns once the sheet is visible or the wait gives up, so a test checks ready() before it uses
 * anything else.
 */
#include "tests/app/composer/composer_sheet_fixture.h"

#include "app/composer/link_composer_sheet.h"
#include "platform/ui/spawn.h"
#include "tests/support/test_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio::test {

OpenComposer::OpenComposer(const ComposerServices& services, int width)
    : window(std::make_unique<QWidget>()) {
    window->resize(width, 900);
    window->setLayoutDirection(Qt::RightToLeft);
    window->show();
    // The callback keeps this, so the fixture must stay at the same address while the sheet can
    // still post.
    result = openNewPostSheet(
        window.get(), [this] { ++posted; }, services);
    waitFor([this] {
        sheet = window->findChild<NewPostSheet*>();
        return sheet && sheet->isVisible();
    });
}

bool addLinkThroughSheet(OpenComposer& open, const QString& label, const QString& url) {
    // An earlier link sheet may still be on its way out.
    const QList<LinkComposerSheet*> earlier = open.window->findChildren<LinkComposerSheet*>();
    spawn(open.sheet->attachments()->_addLink());
    LinkComposerSheet* linkSheet = nullptr;
    if (!waitFor([&] {
            // Only a visible sheet missing from the earlier list counts, so a closing one is not
            // filled in.
            for (LinkComposerSheet* s : open.window->findChildren<LinkComposerSheet*>())
                if (!earlier.contains(s) && s->isVisible())
                    linkSheet = s;
            return linkSheet != nullptr;
        }))
        return false;
    linkSheet->labelField()->setText(label);
    linkSheet->urlField()->setText(url);
    linkSheet->save();
    // Success means the attachments section holds this url.
    return waitFor([&] { return open.sheet->attachments()->_linkUrl() == url; });
}

} // namespace halvio::test
