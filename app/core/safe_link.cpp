/*
 * Turns user-written addresses into URLs that may be opened, and tells which pieces of text count
 * as addresses. resolve is the gate: it parses in strict mode, adds https where no scheme is given
 * and passes the result to checkedLink, whose refusal is an invalid URL. open goes through it
 * before calling an opener, and labelWithHost uses it to see whether a label already is the
 * target. openWithSystem and hostText check no scheme themselves, so give them resolved URLs.
 */
#include "app/core/safe_link.h"

#include <QDesktopServices>
#include <QRegularExpression>

#include <algorithm>

namespace halvio {

namespace {

QUrl checkedLink(const QUrl& url) {
    if (!url.isValid() || !SafeLink::isAllowedScheme(url.scheme()))
        return {};
    // A plain comparison works since QUrl keeps the scheme in lower case. Web addresses need a
    // host and mail addresses a path, so "mailto:" alone is refused.
    if (url.scheme() == u"mailto") {
        if (url.path().isEmpty())
            return {};
    } else if (url.host().isEmpty()) {
        return {};
    }
    return url;
}

// "example.com:8080/x" and "localhost:3000" read as a scheme followed by a path; they are
// addresses without a scheme.
bool looksLikeHostAndPort(const QString& text) {
    static const QRegularExpression hostPort(QStringLiteral("^[A-Za-z0-9.-]+:[0-9]+(?:[/?#]|$)"));
    return hostPort.match(text).hasMatch();
}

} // namespace

bool SafeLink::isAllowedScheme(const QString& scheme) {
    const QString s = scheme.toLower();
    return s == u"http" || s == u"https" || s == u"mailto";
}

QUrl SafeLink::resolve(const QString& address) {
    const QString text = address.trimmed();
    if (text.isEmpty())
        return {};
    const QUrl parsed(text, QUrl::StrictMode);
    if (parsed.isValid() && !parsed.scheme().isEmpty() && !looksLikeHostAndPort(text))
        return checkedLink(parsed); // a scheme of its own: allowed or refused, never rewritten
    return checkedLink(QUrl(QStringLiteral("https://") + text, QUrl::StrictMode));
}

QString SafeLink::hostText(const QUrl& url) {
    if (!url.isValid())
        return {};
    if (url.scheme().compare(u"mailto", Qt::CaseInsensitive) == 0)
        return url.path();
    return url.host(QUrl::FullyDecoded);
}

QString SafeLink::labelWithHost(const QString& label, const QUrl& url) {
    const QString host = hostText(url);
    const QString shown = label.trimmed();
    if (shown.isEmpty())
        return host;
    if (host.isEmpty())
        return shown;
    // A label that is the address itself already names its host.
    QString bare = shown;
    bare.remove(QRegularExpression(QStringLiteral("^(?:https?://|mailto:)"),
                                   QRegularExpression::CaseInsensitiveOption));
    if (bare.endsWith(u'/'))
        bare.chop(1);
    // Unless a user part ("google.com@evil.com") makes the label lie about where it goes.
    const bool plainUrl = url.userInfo().isEmpty();
    if (plainUrl && (bare.compare(host, Qt::CaseInsensitive) == 0 || resolve(shown) == url))
        return shown;
    return shown + QStringLiteral(" (") + host + u')';
}

bool SafeLink::standsAlone(const QString& text, qsizetype start) {
    static const QString opening = QStringLiteral("([{<\"'\u00AB\u2018\u201C");
    // Walks back from start, clamped to the text: in "see (example.com" with start 5 it skips "("
    // and stops at the space, so the answer is true.
    for (qsizetype i = std::min(start, text.size()) - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c.isSpace())
            return true;
        if (!opening.contains(c))
            return false;
    }
    return true;
}

bool SafeLink::namesASite(const QString& run) {
    static const QRegularExpression scheme(QStringLiteral("^https?://"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (scheme.match(run).hasMatch())
        return true;
    // A dot must be followed by two or more letters up to a delimiter or the end; the Unicode
    // option makes letters of other scripts count too.
    static const QRegularExpression host(QStringLiteral(R"(^[^/:?#]*\.([^\W\d_]{2,})(?:[/:?#]|$))"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    return host.match(run).hasMatch();
}

bool SafeLink::open(const QString& address, const LinkOpenFunction& opener) {
    const QUrl url = resolve(address);
    if (!url.isValid())
        return false;
    return opener ? opener(url) : openWithSystem(url);
}

bool SafeLink::openWithSystem(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

} // namespace halvio
