/*
 * Turns rows of linked applications into values and decides which of their links may be opened. A
 * missing field is tolerated, a text field of another type refuses the row. Links stay raw text
 * until openableDeepLink or openableStoreLink passes them through parsed and isOpenable, so no row
 * is dropped for a bad link.
 */
#include "app/main_menu/linked_app.h"

#include "app/core/json_row.h"

#include <QJsonArray>
#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The product's own scheme: the one application scheme a linked app may open besides the web.
const QString productScheme = u"halvio"_s;

std::optional<QUrl> parsed(const std::optional<QString>& text, bool allowAppScheme) {
    if (!text)
        return std::nullopt;
    // Strict mode makes a malformed text an invalid URL instead of repairing it, and isOpenable
    // then refuses it.
    const QUrl url(text->trimmed(), QUrl::StrictMode);
    if (!LinkedApp::isOpenable(url, allowAppScheme))
        return std::nullopt;
    return url;
}

} // namespace

std::optional<LinkedApp> LinkedApp::fromMap(const QJsonObject& map) {
    const JsonRow row(map);
    // A text column holding something else makes the row unreadable.
    for (const char16_t* column :
         {u"package_name", u"app_name", u"deep_link", u"store_link", u"icon_url"}) {
        // package_name is checked as well, though no field keeps it.
        if (row.holdsOther(column, QJsonValue::String))
            return std::nullopt;
    }
    LinkedApp app;
    const QJsonValue id = row.value(u"id");
    if (id.isDouble()) {
        const double d = id.toDouble();
        // Only a whole number is taken: 7.0 gives 7, while 7.5 leaves the id empty and the row is
        // still kept.
        if (d == static_cast<double>(static_cast<qint64>(d)))
            app.id = static_cast<qint64>(d);
    } else if (id.isString()) {
        app.id = row.maybeInteger(u"id");
    }
    app.appName = row.text(u"app_name");
    app.deepLink = row.maybeText(u"deep_link");
    app.storeLink = row.maybeText(u"store_link");
    app.iconUrl = row.maybeText(u"icon_url");
    return app;
}

QList<LinkedApp> LinkedApp::listFromRows(const QJsonValue& rows, int* skipped) {
    return halvio::listFromRows<LinkedApp>(rows, skipped);
}

LinkedApp::IconSource LinkedApp::iconSource() const {
    if (!iconUrl)
        return IconSource::DefaultAsset;
    if (iconUrl->startsWith(u"http"_s))
        return IconSource::Network;
    return IconSource::Asset;
}

std::optional<QUrl> LinkedApp::openableDeepLink() const {
    return parsed(deepLink, true);
}

std::optional<QUrl> LinkedApp::openableStoreLink() const {
    return parsed(storeLink, false);
}

bool LinkedApp::isOpenable(const QUrl& url, bool allowAppScheme) {
    // A relative URL has no scheme to judge by, and user info before the host can pass for the
    // host itself.
    if (!url.isValid() || url.isRelative() || !url.userInfo().isEmpty())
        return false;
    // Only what is known to be harmless is opened; any other scheme may start a program.
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https"_s || scheme == u"http"_s)
        return !url.host().isEmpty();
    // halvio:home passes by its path alone; a bare halvio: names nothing to open and is refused.
    if (allowAppScheme && scheme == productScheme)
        return !url.host().isEmpty() || !url.path().isEmpty();
    return false;
}

} // namespace halvio
