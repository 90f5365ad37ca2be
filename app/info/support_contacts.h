#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace halvio {

// The product's contact settings, read from the settings file (nothing is built in):
//   "support_email", "support_phone", "founder_name", "social_handle", "apk_url",
//   "share_whatsapp_url", "share_facebook_url", "share_telegram_url".
class SupportContacts {
public:
    using Opener = std::function<bool(const QUrl&)>;

    static QString email();
    static QString phone();
    static QString founderName();
    static QString socialHandle();
    static QString apkUrl();
    static QString setting(const QString& key);

    // "tel:<number>"; invalid without a number.
    static QUrl phoneUrl(const QString& number);
    // "mailto:<address>?subject=<subject>", percent-encoded as UTF-8; invalid without an address.
    static QUrl mailUrl(const QString& address, const QString& subject);
    // The system's default handler (QDesktopServices).
    static bool openWithSystem(const QUrl& url);
    // Opens `url` when it is valid; a refusal is silent.
    static void launch(const QUrl& url, const Opener& opener);
};

} // namespace halvio
