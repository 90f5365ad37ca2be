#include "platform/device/html_head.h"

#include "platform/modules/run_time_module.h"

#include <QLoggingCategory>

namespace halvio {

namespace {

Q_LOGGING_CATEGORY(lcHtmlSystem, "halvio.html.system")

bool g_moduleLoaded = false;

class AbsentHtmlHead : public HtmlHead {
public:
    Found read(const QByteArray&) override { return {}; }
};

HtmlHead* load() {
    if (HtmlHead* head = RunTimeModule::create<HtmlHead>(
            QStringLiteral(HALVIO_HTML_SYSTEM_INSTALLED_PATH),
            QStringLiteral(HALVIO_HTML_SYSTEM_BUILD_PATH), HtmlHead::kModuleEntry, lcHtmlSystem)) {
        g_moduleLoaded = true;
        return head;
    }
    qCWarning(lcHtmlSystem) << "no HTML module: links are shown without their details";
    return new AbsentHtmlHead;
}

} // namespace

HtmlHead& HtmlHead::instance() {
    // The static initializer runs load() once, so a failed load is not tried again.
    static HtmlHead* const head = load();
    return *head;
}

bool HtmlHead::moduleLoaded() {
    return g_moduleLoaded;
}

} // namespace halvio
