#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace halvio {

// Hands an address to the system (default browser or mail program); true when it took it.
using LinkOpenFunction = std::function<bool(const QUrl& url)>;

// The one rule for addresses that come from users (post text, link_url, link meta, attached
// files): only http, https and mailto ever open, and an address written without a scheme gets
// https, never file or a custom scheme. Labels chosen by an author always travel with the host
// the link really goes to.
class SafeLink {
public:
    // The address to open for `address`, or an invalid QUrl when it must not be opened.
    static QUrl resolve(const QString& address);
    static bool isAllowedScheme(const QString& scheme);

    // The host a resolved link goes to ("example.com"), or the mail address of a mailto link;
    // empty for an invalid one.
    static QString hostText(const QUrl& url);
    // `label` with the real host beside it ("Offers (example.com)"), unless the label already is
    // that host or that address. An empty label gives the host alone.
    static QString labelWithHost(const QString& label, const QUrl& url);

    // Whether an address found at `start` of `text` stands as a word of its own: what lies
    // between the previous space (or the text's start) and it is opening signs at most. A run
    // inside another word ("javascript:alert(document.cookie)") is no address.
    static bool standsAlone(const QString& text, qsizetype start);
    // Whether a run found in text names a site: a web scheme, or a host whose last part is
    // letters ("example.com", not "6.5" or "v1.2").
    static bool namesASite(const QString& run);

    // Resolves and opens `address` through `opener` (the system's when empty). False when the
    // address is refused or the opener did not take it.
    static bool open(const QString& address, const LinkOpenFunction& opener = {});
    // The system's opener.
    static bool openWithSystem(const QUrl& url);
};

} // namespace halvio
