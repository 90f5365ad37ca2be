/*
 * Builds a DraftsWidget over the stored cache box and prints the drafts it collected, without
 * showing it.
 */
#include "tests/app/composer/drafts/drafts_child.h"

#include "app/composer/drafts/drafts_widget.h"
#include "platform/store/box.h"

#include <QStandardPaths>
#include <QTextStream>

namespace halvio::test {

int runDraftsChild(const QString& userId) {
    // Test mode is set per process, so this one must set it as the parent test did.
    QStandardPaths::setTestModeEnabled(true);
    DraftsWidget::Services services;
    services.box = &Box::open(QStringLiteral("cache"));
    services.userId = [userId] { return userId; };
    DraftsWidget widget(services);
    QTextStream out(stdout);
    for (const DraftEntry& draft : widget.drafts())
        out << draft.title << u'|' << draft.text << Qt::endl;
    out << "end" << Qt::endl;
    return 0;
}

} // namespace halvio::test
