/*
 * Decides whether an address may receive a user after an e-mail link, from built-in rules plus a
 * list of extra entries. A caller builds the policy once, from the settings file or a given list,
 * and then asks about one address at a time; asking changes nothing. The built-in rules are tried
 * first, then the entries in list order, and the first match wins. Entries without '*' are
 * compared as raw text, while wildcard entries and the address are both cut into parts, so a '*'
 * cannot widen the host.
 */
#include "backend/server/auth_redirect_policy.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <optional>

namespace halvio::backend {

AuthRedirectPolicy::AuthRedirectPolicy(QStringList extra)
    : m_extra(std::move(extra)) {}

AuthRedirectPolicy AuthRedirectPolicy::fromSettingsFile(const QString& dataDir) {
    QFile f(dataDir + QStringLiteral("/settings.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A malformed file parses to an empty document, so this chain ends in an empty array instead
    // of an error. Items that are not strings, or are empty, are dropped one by one and the others
    // still count.
    const QJsonArray list = QJsonDocument::fromJson(f.readAll())
                                .object()
                                .value(QLatin1String("auth_redirect_allow_list"))
                                .toArray();
    QStringList extra;
    for (const auto& v : list)
        if (v.isString() && !v.toString().isEmpty())
            extra << v.toString();
    return AuthRedirectPolicy(extra);
}

namespace {

// An absolute address cut into what a wildcard entry may not vary (scheme, host, port) and
// the rest (path, query, fragment). In a pattern a '*' closing the host stands for any path;
// any other '*' in the host makes the entry unusable.
struct RedirectParts {
    QString scheme;
    QString host;
    int port = -1;
    QString rest;
};

std::optional<RedirectParts> redirectParts(const QString& url, bool pattern) {
    const qsizetype sep = url.indexOf(QLatin1String("://"));
    if (sep <= 0)
        return std::nullopt;
    RedirectParts p;
    p.scheme = url.left(sep).toLower();
    const QString after = url.mid(sep + 3);
    qsizetype end = after.size();
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = after.indexOf(c);
        if (at >= 0 && at < end)
            end = at;
    }
    QString authority = after.left(end);
    p.rest = after.mid(end);
    if (pattern && authority.endsWith(QLatin1Char('*'))) {
        authority.chop(1);
        p.rest.prepend(QLatin1Char('*'));
    }
    if (authority.contains(QLatin1Char('*')) || authority.contains(QLatin1Char('@')))
        return std::nullopt;
    const QUrl u(p.scheme + QLatin1String("://") + authority, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty())
        return std::nullopt;
    p.host = u.host().toLower();
    // The scheme's default port is filled in, so an https address with ":443" equals one without a
    // port. Other schemes that name no port share -1.
    const int defaultPort = p.scheme == QLatin1String("https")  ? 443
                            : p.scheme == QLatin1String("http") ? 80
                                                                : -1;
    p.port = u.port(defaultPort);
    return p;
}

// '*' matches any run of characters; everything else matches itself.
bool globMatches(const QString& pattern, const QString& text) {
    const QStringList pieces = pattern.split(QLatin1Char('*'));
    QString regex = QStringLiteral("\\A");
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            regex += QLatin1String(".*");
        regex += QRegularExpression::escape(pieces[i]);
    }
    regex += QLatin1String("\\z");
    return QRegularExpression(regex, QRegularExpression::DotMatchesEverythingOption)
        .match(text)
        .hasMatch();
}

} // namespace

bool AuthRedirectPolicy::allowed(const QString& url) const {
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.scheme().isEmpty() || !u.userInfo().isEmpty())
        return false;
    const QString scheme = u.scheme().toLower();
    if (scheme == QLatin1String("halvio"))
        return true;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        const QString host = u.host().toLower();
        if (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1"))
            return true;
    }
    const auto candidate = redirectParts(url, false);
    for (const QString& entry : m_extra) {
        // Letter case and a trailing slash count in an exact entry. It may also lack "://", since
        // the cut-up candidate is used for wildcard entries only.
        if (!entry.contains(QLatin1Char('*'))) {
            if (url == entry)
                return true;
            continue;
        }
        // Wildcards reach the path only: scheme, host and port must be the entry's own.
        const auto allowedParts = redirectParts(entry, true);
        if (candidate && allowedParts && candidate->scheme == allowedParts->scheme &&
            candidate->host == allowedParts->host && candidate->port == allowedParts->port &&
            globMatches(allowedParts->rest, candidate->rest))
            return true;
    }
    return false;
}

} // namespace halvio::backend
