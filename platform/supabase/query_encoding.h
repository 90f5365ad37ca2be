#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

namespace halvio::supabase {

// Query strings as an HTML form builds them: unreserved `A-Z a-z 0-9 * - . _` stay, a space
// becomes `+`, every other byte of the UTF-8 text is `%XX`. The REST filters, the auth
// `redirect_to` and the realtime REST topics all travel this way.
class QueryEncoding {
public:
    static QByteArray encodeComponent(const QString& text);
    static QByteArray encode(const QList<QPair<QString, QString>>& params);
    // Decodes a form-encoded query (`+` is a space) into its pairs, keeping order.
    static QList<QPair<QString, QString>> decode(const QByteArray& query);
    // The text a JavaScript template literal makes of a JSON value: numbers in shortest form,
    // `true`/`false`/`null`, strings as they are, arrays joined by `,`, objects as JSON.
    static QString valueText(const QJsonValue& value);
    // Shortest text of a double that reads back to the same number ("4.5", "24.7", "10").
    static QString numberText(double value);
};

} // namespace halvio::supabase
