/*
 * Reads contact details from the application settings and turns a phone number or an e-mail
 * address into a link that an opener can follow. The builders return an empty QUrl when there is
 * nothing to link to and launch() ignores such a link, so a caller can chain the steps without
 * checks of its own.
 */
#include "app/info/support_contacts.h"

#include "app/core/app_config.h"

#include <QDesktopServices>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace halvio {

QString SupportContacts::setting(const QString& key) {
    return AppConfig::instance().raw.value(key).toString().trimmed();
}

QString SupportContacts::email() {
    return setting(u"support_email"_s);
}

QString SupportContacts::phone() {
    return setting(u"support_phone"_s);
}

QString SupportContacts::founderName() {
    return setting(u"founder_name"_s);
}

QString SupportContacts::socialHandle() {
    return setting(u"social_handle"_s);
}

QString SupportContacts::apkUrl() {
    return setting(u"apk_url"_s);
}

QUrl SupportContacts::phoneUrl(const QString& number) {
    if (number.trimmed().isEmpty())
        return {};
    QUrl url;
    url.setScheme(u"tel"_s);
    url.setPath(number.trimmed());
    return url;
}

QUrl SupportContacts::mailUrl(const QString& address, const QString& subject) {
    if (address.trimmed().isEmpty())
        return {};
    QUrl url;
    url.setScheme(u"mailto"_s);
    url.setPath(address.trimmed());
    QUrlQuery query;
    // Encoded before it is added, so that a & or # in the subject cannot end the value: "a & b"
    // becomes "a%20%26%20b".
    query.addQueryItem(u"subject"_s, QString::fromUtf8(QUrl::toPercentEncoding(subject)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

bool SupportContacts::openWithSystem(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

void SupportContacts::launch(const QUrl& url, const Opener& opener) {
    // Calling an empty std::function would throw, so a missing opener is handled like a missing
    // link.
    if (!url.isValid() || url.isEmpty() || !opener)
        return;
    opener(url);
}

} // namespace halvio
