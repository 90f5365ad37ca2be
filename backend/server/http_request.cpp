/*
 * Looks up query parameters and splits a raw query string into them. Lookups scan the list in
 * order, so the first of several equal names wins.
 */
#include "backend/server/http_request.h"

namespace halvio::backend {

QString HttpRequest::param(const QString& name, const QString& fallback) const {
    for (const auto& p : params)
        if (p.first == name)
            return p.second;
    return fallback;
}

bool HttpRequest::hasParam(const QString& name) const {
    for (const auto& p : params)
        if (p.first == name)
            return true;
    return false;
}

QList<QPair<QString, QString>> HttpRequest::parseQuery(const QByteArray& rawQuery) {
    QList<QPair<QString, QString>> out;
    auto decode = [](QByteArray part) {
        if (!part.contains('%') && !part.contains('+'))
            return QString::fromUtf8(part);
        // Plus signs go first, so an encoded plus survives: "a+b%2Bc" becomes "a b+c".
        part.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    };
    for (const QByteArray& item : rawQuery.split('&')) {
        if (item.isEmpty())
            continue;
        // Only the first '=' splits: "a=b=c" gives "a" and "b=c", while a bare "flag" gets a null
        // value.
        const qsizetype eq = item.indexOf('=');
        if (eq < 0)
            out.append({decode(item), QString()});
        else
            out.append({decode(item.left(eq)), decode(item.mid(eq + 1))});
    }
    return out;
}

} // namespace halvio::backend
