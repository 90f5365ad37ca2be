/*
 * Replays recorded client calls through SupabaseClient and compares requests, results, stored
 * secrets, events and websocket frames with the recording. Each entry of the JSON file becomes one
 * data row. For a row, the secure store is seeded, the recorded answers are queued in order and
 * the client is built last, since it reads both while starting. The call's op then picks a branch
 * for tables, auth, storage, functions or realtime. HTTP is answered by a capturing network
 * manager, and realtime talks to a local websocket peer. Mismatches gather in one list that is
 * checked at the end.
 */
#include "wire_vectors_test.h"

#include "capture_network_manager.h"
#include "tests/support/await_outcome.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_support.h"

#include "platform/store/secure_store.h"
#include "platform/supabase/pkce.h"
#include "platform/supabase/query_encoding.h"
#include "platform/supabase/supabase_client.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

namespace halvio::supabase::test {

using namespace Qt::StringLiterals;

namespace {

// The base that recorded urls start with. compareRequest() replaces it with the base of the run,
// which differs for realtime, where the peer picks its own port.
const QString kRecordedBase = u"http://127.0.0.1:54321"_s;
// In milliseconds, while a session's expires_at is in seconds, so it is divided by 1000 there.
constexpr qint64 kNowMs = 1767225600000; // the recording's fixed clock

// Gives one line of JSON for any value, used both for canned bodies and for failure texts.
QString compact(const QJsonValue& value) {
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // A QJsonDocument holds an object or an array at its top, so a plain value is wrapped in an
    // array and the brackets are cut off: null becomes [null] and then null, and a string keeps
    // its quotes.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// Brackets around the bytes let plain values parse as well: 5 is read as [5] and its one element
// returned. Empty input gives [] with no element and "1,2" gives two, so both set ok to false.
QJsonValue parseJson(const QByteArray& bytes, bool* ok = nullptr) {
    const QJsonDocument doc = QJsonDocument::fromJson("[" + bytes + "]");
    const bool good = doc.isArray() && doc.array().size() == 1;
    if (ok)
        *ok = good;
    return good ? doc.array().at(0) : QJsonValue();
}

CannedResponse cannedFrom(const QJsonObject& recorded) {
    CannedResponse response;
    // A recorded answer without a status counts as 200.
    response.status = recorded.value(u"status").toInt(200);
    const QJsonObject headers = recorded.value(u"headers").toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        response.headers.append({it.key().toUtf8(), it.value().toString().toUtf8()});
    // A body of the form {"json": ...} is written out as compact JSON and a string is sent as it
    // is. With anything else, such as null, the answer has an empty body.
    const QJsonValue body = recorded.value(u"body");
    if (body.isObject() && body.toObject().contains(u"json"))
        response.body = compact(body.toObject().value(u"json")).toUtf8();
    else if (body.isString())
        response.body = body.toString().toUtf8();
    return response;
}

// A list of pairs and not a map, because the order of parameters and repeated names count in the
// comparison. A url without a question mark gives an empty list.
QList<QPair<QString, QString>> decodedQuery(const QByteArray& url) {
    const qsizetype q = url.indexOf('?');
    return q < 0 ? QList<QPair<QString, QString>>() : QueryEncoding::decode(url.mid(q + 1));
}

// For failure texts alone; the indent puts each parameter on its own line under the first.
QString queryText(const QList<QPair<QString, QString>>& query) {
    QStringList parts;
    for (const auto& [k, v] : query)
        parts.append(k + u" = " + v);
    return parts.join(u"\n      "_s);
}

// Parts of a multipart body: name, filename, content type and content.
QJsonArray multipartParts(const QByteArray& contentType, const QByteArray& body) {
    QJsonArray parts;
    // Without a boundary there is nothing to split and the result is empty. Everything after the
    // nine characters of "boundary=" is taken, so the boundary has to be the last parameter and
    // unquoted.
    const qsizetype b = contentType.indexOf("boundary=");
    if (b < 0)
        return parts;
    const QByteArray boundary = "--" + contentType.mid(b + 9);
    qsizetype pos = body.indexOf(boundary);
    while (pos >= 0) {
        // After a delimiter comes either a line break and a part, or "--", which closes the body
        // and ends the loop.
        const qsizetype start = pos + boundary.size();
        if (body.mid(start, 2) == "--")
            break;
        const qsizetype next = body.indexOf(boundary, start);
        if (next < 0)
            break;
        // The four bytes are the line break behind this delimiter and the one before the next.
        // With start at 10 and next at 50, the part is the 36 bytes from 12 up to 48.
        QByteArray chunk = body.mid(start + 2, next - start - 4); // skip CRLF before/after
        // The first blank line parts the headers from the content, and its four bytes belong to
        // neither.
        const qsizetype split = chunk.indexOf("\r\n\r\n");
        const QByteArray head = chunk.left(split);
        const QByteArray content = chunk.mid(split + 4);
        QJsonObject part;
        // This pattern also matches inside filename="...", so the field name is found because the
        // first match is used and the name is written before the file name.
        static const QRegularExpression nameRe(u"name=\"([^\"]*)\""_s);
        static const QRegularExpression fileRe(u"filename=\"([^\"]*)\""_s);
        static const QRegularExpression typeRe(u"Content-Type: ([^\r\n]*)"_s);
        const QString headText = QString::fromUtf8(head);
        part.insert(u"name", nameRe.match(headText).captured(1));
        const auto file = fileRe.match(headText);
        // The keys built here must be the ones the recording uses, since the arrays are compared
        // as a whole. File parts have filename, type, size and text; plain fields have just a
        // value next to the name.
        if (file.hasMatch()) {
            part.insert(u"filename", file.captured(1));
            part.insert(u"type", typeRe.match(headText).captured(1));
            part.insert(u"size", content.size());
            part.insert(u"text", QString::fromUtf8(content));
        } else {
            part.insert(u"value", QString::fromUtf8(content));
        }
        parts.append(part);
        // The delimiter that ends this part also opens the following one.
        pos = next;
    }
    return parts;
}

// The name is compared byte for byte, case included, so callers pass it in lower case. The first
// match counts, and a missing header gives an empty array.
QByteArray headerOf(const CapturedRequest& request, const QByteArray& name) {
    for (const auto& [k, v] : request.headers) {
        if (k == name)
            return v;
    }
    return {};
}

// Differences between a recorded request and ours, one readable line each.
QStringList compareRequest(const QJsonObject& expected, const CapturedRequest& actual,
                           const QString& base) {
    QStringList diffs;
    const QByteArray method = expected.value(u"method").toString().toUtf8();
    if (method != actual.method)
        diffs << u"method: expected %1, got %2"_s.arg(QString::fromUtf8(method),
                                                      QString::fromUtf8(actual.method));
    // The url is compared as encoded text first, so a difference in escaping is found even when
    // the parameters mean the same.
    QString url = expected.value(u"url").toString();
    url.replace(kRecordedBase, base);
    if (url.toUtf8() != actual.url) {
        diffs << u"url:\n    expected %1\n    got      %2"_s.arg(url,
                                                                 QString::fromUtf8(actual.url));
        // The decoded lists are shown just when they differ. A url line without a query line
        // therefore points at the path or the escaping, not at the parameters.
        const auto eq = decodedQuery(url.toUtf8());
        const auto aq = decodedQuery(actual.url);
        if (eq != aq)
            diffs << u"query (decoded, in order):\n    expected %1\n    got      %2"_s.arg(
                queryText(eq), queryText(aq));
    }

    const QJsonObject body = expected.value(u"body").toObject();
    const QString kind = body.value(u"kind").toString();
    // Both sides go into maps by header name, so the order of headers does not count, and of a
    // repeated name the last value remains.
    QMap<QString, QString> want;
    const QJsonObject headers = expected.value(u"headers").toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        want.insert(it.key(), it.value().toString());
    QMap<QString, QString> got;
    for (const auto& [k, v] : actual.headers)
        got.insert(QString::fromUtf8(k), QString::fromUtf8(v));
    want.remove(u"x-client-info"_s); // ours is halvio/<version>
    got.remove(u"x-client-info"_s);
    if (kind == u"multipart/form-data")
        got.remove(u"content-type"_s); // carries the boundary; the recording omits it
    // The headers must match in both directions: this pass finds missing and different ones, the
    // next one finds those that the recording does not have.
    for (auto it = want.begin(); it != want.end(); ++it) {
        if (!got.contains(it.key()))
            diffs << u"header %1 missing (expected \"%2\")"_s.arg(it.key(), it.value());
        else if (got.value(it.key()) != it.value())
            diffs << u"header %1: expected \"%2\", got \"%3\""_s.arg(it.key(), it.value(),
                                                                     got.value(it.key()));
    }
    for (auto it = got.begin(); it != got.end(); ++it) {
        if (!want.contains(it.key()))
            diffs << u"header %1 not expected (got \"%2\")"_s.arg(it.key(), it.value());
    }

    if (kind == u"none") {
        if (!actual.body.isEmpty())
            diffs << u"body: expected none, got %1"_s.arg(QString::fromUtf8(actual.body));
    } else if (kind == u"json") {
        // Compared as parsed values, so key order and spacing do not count. A body that does not
        // parse is a difference even if the expected value is null, which is why ok is looked at
        // too.
        bool ok = false;
        const QJsonValue ours = parseJson(actual.body, &ok);
        const QJsonValue theirs = body.value(u"json");
        if (!ok || ours != theirs)
            diffs << u"body:\n    expected %1\n    got      %2"_s.arg(
                body.value(u"raw").toString(), QString::fromUtf8(actual.body));
    } else if (kind == u"text") {
        if (actual.body != body.value(u"raw").toString().toUtf8())
            diffs << u"body: expected \"%1\", got \"%2\""_s.arg(body.value(u"raw").toString(),
                                                                QString::fromUtf8(actual.body));
    } else if (kind == u"bytes") {
        // The recording keeps bytes either as base64 or as plain text. The failure text shows them
        // in hex, since they need not be printable.
        const QByteArray theirs =
            body.contains(u"base64")
                ? QByteArray::fromBase64(body.value(u"base64").toString().toLatin1())
                : body.value(u"text").toString().toUtf8();
        if (actual.body != theirs)
            diffs << u"body bytes differ: expected %1, got %2"_s.arg(
                QString::fromLatin1(theirs.toHex()), QString::fromLatin1(actual.body.toHex()));
    } else if (kind == u"multipart/form-data") {
        // The boundary is read from the request itself; the content type was taken out of the
        // comparison map above, not out of the request.
        const QJsonArray ours = multipartParts(headerOf(actual, "content-type"), actual.body);
        if (ours != body.value(u"parts").toArray())
            diffs << u"multipart parts:\n    expected %1\n    got      %2"_s.arg(
                compact(body.value(u"parts")), compact(ours));
    } else {
        // A kind that is not handled here becomes a difference, so a new kind in the file cannot
        // pass unchecked.
        diffs << u"body kind %1 not understood by the test"_s.arg(kind);
    }
    return diffs;
}

// No count is written as null, just as compact() writes a JSON null, so both sides can be compared
// as text: a count of 3 is "3" on each side.
QString countText(const std::optional<qint64>& count) {
    return count ? QString::number(*count) : u"null"_s;
}

// The words are those the recording uses for step results. Error leaves the switch for the final
// return, which also covers a value outside the enum.
QString sendResultText(ChannelSendResult result) {
    switch (result) {
    case ChannelSendResult::Ok:
        return u"ok"_s;
    case ChannelSendResult::TimedOut:
        return u"timed out"_s;
    case ChannelSendResult::Error:
        break;
    }
    return u"error"_s;
}

// A missing value reads as an empty string and, like an unknown word, ends up as None: no count is
// asked for.
Count countFrom(const QJsonValue& value) {
    const QString text = value.toString();
    if (text == u"exact")
        return Count::Exact;
    if (text == u"planned")
        return Count::Planned;
    if (text == u"estimated")
        return Count::Estimated;
    return Count::None;
}

// A word that is not in the table falls back to Email.
OtpType otpTypeFrom(const QString& text) {
    static const QHash<QString, OtpType> types{{u"signup"_s, OtpType::Signup},
                                               {u"invite"_s, OtpType::Invite},
                                               {u"magiclink"_s, OtpType::Magiclink},
                                               {u"recovery"_s, OtpType::Recovery},
                                               {u"email_change"_s, OtpType::EmailChange},
                                               {u"email"_s, OtpType::Email},
                                               {u"sms"_s, OtpType::Sms},
                                               {u"phone_change"_s, OtpType::PhoneChange}};
    return types.value(text, OtpType::Email);
}

// A missing value or one that is not an array gives an empty list.
QStringList toStringList(const QJsonValue& value) {
    QStringList out;
    for (const QJsonValue& v : value.toArray())
        out.append(v.toString());
    return out;
}

// Takes a missing value too: it reads as an empty object and leaves the table name empty. Callers
// rely on this when the optional last element of an array is not there.
ReferencedTableOptions referenced(const QJsonValue& options) {
    ReferencedTableOptions out;
    out.referencedTable = options.toObject().value(u"referencedTable").toString();
    return out;
}

// Ascending is the default when the key is missing. nullsFirst is set just when the recording
// names it, so "not given" stays apart from false.
OrderOptions orderOptions(const QJsonObject& o) {
    OrderOptions out;
    out.ascending = o.value(u"ascending").toBool(true);
    if (o.contains(u"nullsFirst"))
        out.nullsFirst = o.value(u"nullsFirst").toBool();
    out.referencedTable = o.value(u"referencedTable").toString();
    return out;
}

// An entry is mostly operator, column, value. "match" and "or" have their object or expression at
// 1 instead of a column, while "not" and "filter" have an operator at 2 and the value at 3. QFAIL
// for an unknown name leaves just this function; the caller goes on.
void applyFilter(PostgrestFilterBuilder& q, const QJsonArray& f) {
    const QString op = f.at(0).toString();
    const QString col = f.at(1).toString();
    const QJsonValue v = f.at(2);
    if (op == u"eq")
        q.eq(col, v);
    else if (op == u"neq")
        q.neq(col, v);
    else if (op == u"gt")
        q.gt(col, v);
    else if (op == u"gte")
        q.gte(col, v);
    else if (op == u"lt")
        q.lt(col, v);
    else if (op == u"lte")
        q.lte(col, v);
    else if (op == u"like")
        q.like(col, v.toString());
    else if (op == u"ilike")
        q.ilike(col, v.toString());
    else if (op == u"likeAnyOf")
        q.likeAnyOf(col, toStringList(v));
    else if (op == u"likeAllOf")
        q.likeAllOf(col, toStringList(v));
    else if (op == u"ilikeAnyOf")
        q.ilikeAnyOf(col, toStringList(v));
    else if (op == u"ilikeAllOf")
        q.ilikeAllOf(col, toStringList(v));
    else if (op == u"regexMatch")
        q.regexMatch(col, v.toString());
    else if (op == u"regexIMatch")
        q.regexIMatch(col, v.toString());
    else if (op == u"is")
        q.is(col, v);
    else if (op == u"isDistinct")
        q.isDistinct(col, v);
    else if (op == u"in")
        q.in(col, v.toArray());
    else if (op == u"notIn")
        q.notIn(col, v.toArray());
    else if (op == u"contains")
        q.contains(col, v);
    else if (op == u"containedBy")
        q.containedBy(col, v);
    else if (op == u"overlaps")
        q.overlaps(col, v);
    else if (op == u"rangeLt")
        q.rangeLt(col, v.toString());
    else if (op == u"rangeGt")
        q.rangeGt(col, v.toString());
    else if (op == u"rangeLte")
        q.rangeLte(col, v.toString());
    else if (op == u"rangeGte")
        q.rangeGte(col, v.toString());
    else if (op == u"rangeAdjacent")
        q.rangeAdjacent(col, v.toString());
    else if (op == u"textSearch") {
        // The search type and config sit in a fourth element. Without it the object is empty, the
        // type becomes Default and the config an empty string.
        TextSearchOptions options;
        const QJsonObject o = f.at(3).toObject();
        const QString type = o.value(u"type").toString();
        options.type = type == u"plain"       ? TextSearchOptions::Type::Plain
                       : type == u"phrase"    ? TextSearchOptions::Type::Phrase
                       : type == u"websearch" ? TextSearchOptions::Type::Websearch
                                              : TextSearchOptions::Type::Default;
        options.config = o.value(u"config").toString();
        q.textSearch(col, v.toString(), options);
    } else if (op == u"match") {
        // The pairs come in the sorted key order of QJsonObject, not in the order of the file.
        QList<QPair<QString, QJsonValue>> pairs;
        const QJsonObject o = f.at(1).toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            pairs.append({it.key(), it.value()});
        q.match(pairs);
    } else if (op == u"not")
        q.not_(col, v.toString(), f.at(3));
    else if (op == u"or")
        q.or_(f.at(1).toString(), referenced(f.at(2)));
    else if (op == u"filter")
        q.filter(col, v.toString(), f.at(3));
    else
        QFAIL(qPrintable(u"filter %1 not understood by the test"_s.arg(op)));
}

// Applies the parts of a recorded call in a fixed order: filters, order, limit, range, result
// form, then the chain. The order of keys in the vector has no say in this, as QJsonObject does
// not keep it.
void applyTransforms(PostgrestFilterBuilder& q, const QJsonObject& call) {
    for (const QJsonValue& f : call.value(u"filters").toArray())
        applyFilter(q, f.toArray());
    const QJsonArray order = call.value(u"order").toArray();
    if (!order.isEmpty()) {
        // Two forms occur: ["a", {...}] is a single column with its options, and [["a", {...}],
        // ["b", {...}]] is several columns. A string in first place tells them apart.
        if (order.at(0).isString()) {
            q.order(order.at(0).toString(), orderOptions(order.at(1).toObject()));
        } else {
            for (const QJsonValue& o : order)
                q.order(o.toArray().at(0).toString(), orderOptions(o.toArray().at(1).toObject()));
        }
    }
    // Either a bare number such as 10 or [10, {"referencedTable": ...}]. A missing limit is
    // neither a number nor an array, so no call is made.
    const QJsonValue limit = call.value(u"limit");
    if (limit.isDouble())
        q.limit(limit.toInteger());
    else if (limit.isArray())
        q.limit(limit.toArray().at(0).toInteger(), referenced(limit.toArray().at(1)));
    // The first two elements are the bounds; the third may name a referenced table and may be
    // missing.
    const QJsonArray range = call.value(u"range").toArray();
    if (!range.isEmpty())
        q.range(range.at(0).toInteger(), range.at(1).toInteger(), referenced(range.at(2)));
    if (call.value(u"single").toBool())
        q.single();
    if (call.value(u"maybeSingle").toBool())
        q.maybeSingle();
    if (call.value(u"csv").toBool())
        q.csv();
    // Steps that the recording called after the rest, such as a select on the finished builder;
    // they run last for that reason.
    for (const QJsonValue& step : call.value(u"chain").toArray()) {
        const QJsonArray c = step.toArray();
        if (c.at(0).toString() == u"maxAffected")
            q.maxAffected(c.at(1).toInteger());
        else if (c.at(0).toString() == u"select")
            q.select(c.at(1).toString());
    }
}

// The session the recording starts from when a call says "session": the answer of the
// recorded password sign-in.
QJsonObject recordedSession(const QJsonArray& vectors) {
    // The vector is found by its name, so that name in the file must stay as it is. If it is not
    // found the result is empty, and the caller stops the row on that.
    for (const QJsonValue& v : vectors) {
        const QJsonObject o = v.toObject();
        if (o.value(u"name").toString() == u"auth: signInWithPassword")
            return o.value(u"requests")
                .toArray()
                .at(0)
                .toObject()
                .value(u"cannedResponse")
                .toObject()
                .value(u"body")
                .toObject()
                .value(u"json")
                .toObject();
    }
    return {};
}

// Reads {"$bytes": {...}} with base64 or text, or {"$blob": {...}} with text and a type. blobType
// is written just for a blob; with bytes it keeps what the caller put there.
QByteArray bytesArg(const QJsonValue& value, QString* blobType = nullptr) {
    const QJsonObject o = value.toObject();
    if (o.contains(u"$bytes")) {
        const QJsonObject b = o.value(u"$bytes").toObject();
        return b.contains(u"base64")
                   ? QByteArray::fromBase64(b.value(u"base64").toString().toLatin1())
                   : b.value(u"text").toString().toUtf8();
    }
    const QJsonObject blob = o.value(u"$blob").toObject();
    if (blobType)
        *blobType = blob.value(u"type").toString();
    return blob.value(u"text").toString().toUtf8();
}

// cacheControl and metadata are touched just when the recording has them, so the defaults of
// FileOptions stay in force otherwise.
FileOptions fileOptions(const QJsonObject& o) {
    FileOptions options;
    options.contentType = o.value(u"contentType").toString();
    if (o.contains(u"cacheControl"))
        options.cacheControl = o.value(u"cacheControl").toString();
    options.upsert = o.value(u"upsert").toBool();
    if (o.contains(u"metadata"))
        options.metadata = o.value(u"metadata").toObject();
    return options;
}

// Width, height and quality stay unset when missing, which is not the same as 0. resize and format
// become empty strings.
TransformOptions transformFrom(const QJsonObject& o) {
    TransformOptions t;
    if (o.contains(u"width"))
        t.width = o.value(u"width").toInt();
    if (o.contains(u"height"))
        t.height = o.value(u"height").toInt();
    t.resize = o.value(u"resize").toString();
    t.format = o.value(u"format").toString();
    if (o.contains(u"quality"))
        t.quality = o.value(u"quality").toInt();
    return t;
}

// A filter string as the web client's realtime filter builder writes it.
QString realtimeFilter(const QJsonValue& filter) {
    // A plain string is passed on unchanged. Otherwise each entry is operator, column, value and
    // becomes column=operator.value, joined by commas: eq on a and gt on b give a=eq.X,b=gt.Y,
    // where X and Y are what valueText() returns. The list of "in" gets parentheses around it.
    if (filter.isString())
        return filter.toString();
    QStringList parts;
    for (const QJsonValue& f : filter.toObject().value(u"$filter").toArray()) {
        const QJsonArray a = f.toArray();
        const QString op = a.at(0).toString();
        QString value = QueryEncoding::valueText(a.at(2));
        if (op == u"in")
            value = u'(' + value + u')';
        parts.append(a.at(1).toString() + u'=' + op + u'.' + value);
    }
    return parts.join(u',');
}

// A websocket peer that plays the recorded server side of a realtime conversation.
class ScriptedServer : public QObject {
public:
    ScriptedServer()
        : m_server(u"wire"_s, QWebSocketServer::NonSecureMode) {
        // Port 0 asks for any free port. The test reads it back for the client's base url, so the
        // server has to exist before the client.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(&m_server); // freed with the server if still open
                // One url per connection, reconnects included, in the order they came. The list is
                // compared with the recorded sockets at the end.
                urls.append(socket->requestUrl());
                // The newest connection is the one that server frames are sent to.
                m_socket = socket;
                // Text and binary frames share one list, so their order among each other is kept
                // for the test, which takes them from the front.
                connect(socket, &QWebSocket::textMessageReceived, this,
                        [this](const QString& text) {
                            frames.append({false, text.toUtf8()});
                        });
                connect(socket, &QWebSocket::binaryMessageReceived, this,
                        [this](const QByteArray& data) {
                            frames.append({true, data});
                        });
                connect(socket, &QWebSocket::disconnected, this, [this, socket] {
                    // After a reconnect m_socket may already be the new connection when the old
                    // one reports its end, and then it must not be cleared.
                    if (m_socket == socket)
                        m_socket = nullptr;
                    socket->deleteLater();
                });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    bool connected() const { return m_socket && m_socket->isValid(); }
    void sendText(const QByteArray& text) {
        if (m_socket)
            m_socket->sendTextMessage(QString::fromUtf8(text));
    }
    void sendBinary(const QByteArray& data) {
        if (m_socket)
            m_socket->sendBinaryMessage(data);
    }
    // abort() ends the connection without the closing handshake, so to the client it looks like a
    // lost connection and not like an orderly close.
    void drop() {
        if (m_socket)
            m_socket->abort();
    }

    struct Frame {
        bool binary;
        QByteArray data;
    };
    // Frames that the script has not looked at yet. What is left here at the end of the script is
    // reported as unexpected.
    QList<Frame> frames;
    QList<QUrl> urls;

private:
    QWebSocketServer m_server;
    QPointer<QWebSocket> m_socket;
};

// Recorded refs and ours are different counters; the pairing must stay one to one.
class RefMap {
public:
    // If recorded ref "1" first comes with our "3", the two are paired. From then on "1" must come
    // with "3", and "3" may not come with a recorded "2". Failures add a line to diffs, with
    // "what" naming the field.
    bool match(const QJsonValue& expected, const QString& actual, QStringList& diffs,
               const QString& what) {
        // A null or missing recorded ref asks for an empty one on our side and makes no pair.
        if (expected.isNull() || expected.isUndefined()) {
            if (!actual.isEmpty())
                diffs << u"%1: expected null, got \"%2\""_s.arg(what, actual);
            return actual.isEmpty();
        }
        const QString theirs = expected.toString();
        // A known recorded ref must come with the same partner as before.
        if (m_theirsToOurs.contains(theirs)) {
            if (m_theirsToOurs.value(theirs) != actual) {
                diffs << u"%1: recorded ref %2 pairs with our %3, got %4"_s.arg(
                    what, theirs, m_theirsToOurs.value(theirs), actual);
                return false;
            }
            return true;
        }
        // The other direction: the recorded ref is new, so our ref must be new too. Without this,
        // two recorded refs could share one of ours.
        if (m_oursToTheirs.contains(actual)) {
            diffs << u"%1: our ref %2 already stands for recorded %3, not %4"_s.arg(
                what, actual, m_oursToTheirs.value(actual), theirs);
            return false;
        }
        m_theirsToOurs.insert(theirs, actual);
        m_oursToTheirs.insert(actual, theirs);
        return true;
    }
    // Translates a recorded ref for a frame sent to the client. Null, and a ref that has not been
    // paired yet, are returned unchanged.
    QJsonValue ours(const QJsonValue& theirs) const {
        if (!theirs.isString() || !m_theirsToOurs.contains(theirs.toString()))
            return theirs;
        return m_theirsToOurs.value(theirs.toString());
    }

private:
    QHash<QString, QString> m_theirsToOurs;
    QHash<QString, QString> m_oursToTheirs;
};

QStringList compareFrame(const QJsonObject& expected, const ScriptedServer::Frame& actual,
                         const QString& vsn, RefMap& refs) {
    QStringList diffs;
    const bool binary = expected.value(u"kind").toString() == u"binary";
    const QJsonObject d = expected.value(u"decoded").toObject();
    // Text and binary frames need different decoders, so with the wrong kind there is nothing
    // further to compare.
    if (binary != actual.binary) {
        diffs << u"frame kind: expected %1, got %2: %3"_s.arg(
            binary ? u"binary"_s : u"text"_s, actual.binary ? u"binary"_s : u"text"_s,
            actual.binary ? QString::fromLatin1(actual.data.toHex())
                          : QString::fromUtf8(actual.data));
        return diffs;
    }
    if (binary) {
        // Decoding comes first, so a frame that the decoder refuses is reported before single
        // bytes are read.
        const auto message = RealtimeMessage::decodeBinary(actual.data);
        if (!message) {
            diffs << u"binary frame unreadable: %1"_s.arg(QString::fromLatin1(actual.data.toHex()));
            return diffs;
        }
        const QByteArray theirs = QByteArray::fromHex(expected.value(u"hex").toString().toLatin1());
        // Three header bytes are compared as they are. The refs, topic, event and payload are
        // compared after decoding, because our refs are other strings than the recorded ones and
        // the raw frames may differ there.
        if (actual.data.at(0) != theirs.at(0) || actual.data.at(5) != theirs.at(5) ||
            actual.data.at(6) != theirs.at(6))
            diffs << u"binary header: expected %1, got %2"_s.arg(
                QString::fromLatin1(theirs.left(7).toHex()),
                QString::fromLatin1(actual.data.left(7).toHex()));
        refs.match(d.value(u"join_ref"), message->joinRef, diffs, u"join_ref"_s);
        refs.match(d.value(u"ref"), message->ref, diffs, u"ref"_s);
        // A decoded binary message holds the user's event name and payload one level down, inside
        // its own payload.
        const QJsonObject payload = message->payload.toObject();
        if (message->topic != d.value(u"topic").toString() ||
            payload.value(u"event").toString() != d.value(u"userEvent").toString() ||
            payload.value(u"payload") != d.value(u"payload"))
            diffs << u"binary frame:\n    expected %1\n    got      %2"_s.arg(
                QString::fromLatin1(theirs.toHex()), QString::fromLatin1(actual.data.toHex()));
        return diffs;
    }
    // The protocol version decides how the text is laid out: as an object with keys in 1.0.0, as
    // an array in 2.0.0.
    const auto message = RealtimeMessage::decodeText(vsn, QString::fromUtf8(actual.data));
    if (!message) {
        diffs << u"text frame unreadable: %1"_s.arg(QString::fromUtf8(actual.data));
        return diffs;
    }
    const QString raw = expected.value(u"raw").toString();
    if (vsn == u"2.0.0" && !actual.data.startsWith('['))
        diffs << u"expected an array frame, got %1"_s.arg(QString::fromUtf8(actual.data));
    if (vsn == u"1.0.0") {
        // RefMap treats a null join_ref and a missing one alike, so whether the key is there at
        // all has to be looked up in the raw object.
        const QJsonObject ours = QJsonDocument::fromJson(actual.data).object();
        if (ours.contains(u"join_ref") != d.contains(u"join_ref"))
            diffs << u"join_ref key presence differs: expected %1, got %2"_s.arg(
                raw, QString::fromUtf8(actual.data));
    }
    // The refs are paired before the rest is compared, so a later server reply can be translated
    // even if this frame's payload differs.
    refs.match(d.value(u"join_ref"), message->joinRef, diffs, u"join_ref"_s);
    refs.match(d.value(u"ref"), message->ref, diffs, u"ref"_s);
    if (message->topic != d.value(u"topic").toString() ||
        message->event != d.value(u"event").toString() || message->payload != d.value(u"payload"))
        diffs << u"frame:\n    expected %1\n    got      %2"_s.arg(raw,
                                                                   QString::fromUtf8(actual.data));
    return diffs;
}

// Puts our refs into a recorded server frame; otherwise the client would get replies to refs it
// never sent. compareFrame() must have seen the client's frame first, since that is where the pair
// is made.
QByteArray rewriteServerFrame(const QJsonObject& frame, const QString& vsn, const RefMap& refs) {
    const QJsonObject d = frame.value(u"decoded").toObject();
    if (vsn == u"1.0.0") {
        QJsonObject o = QJsonDocument::fromJson(frame.value(u"raw").toString().toUtf8()).object();
        // If the frame has no such key, value() is undefined, and inserting undefined leaves the
        // key out. A frame without refs therefore stays without them.
        o.insert(u"ref", refs.ours(o.value(u"ref")));
        o.insert(u"join_ref", refs.ours(o.value(u"join_ref")));
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    }
    // Version 2.0.0 has no keys, so the position gives the meaning: join ref, ref, topic, event,
    // payload.
    const QJsonArray a{refs.ours(d.value(u"join_ref")), refs.ours(d.value(u"ref")),
                       d.value(u"topic"), d.value(u"event"), d.value(u"payload")};
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

// The keys of a vector's `args` object in the order the file writes them.
QStringList orderedKeys(const QByteArray& raw, const QString& name, const QJsonObject& args) {
    // Writes the name as a JSON string, escapes included, by making a one-element array and
    // cutting its brackets.
    const QByteArray quoted =
        QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    // The search relies on the file's layout: one space after the colon of "name", none needed
    // after "args", and the args behind the name in the same vector. If either is not found, the
    // sorted keys are returned.
    const qsizetype at = raw.indexOf(QByteArray("\"name\": " + quoted));
    const qsizetype start = at < 0 ? -1 : raw.indexOf("\"args\":", at);
    QStringList keys = args.keys();
    if (start < 0)
        return keys;
    // Keys are ordered by their first place in the text after "args". For {"b": 1, "a": 2} the
    // object gives a, b and the text gives b, a. A key must not show up earlier inside a nested
    // value, as its first place counts.
    std::sort(keys.begin(), keys.end(), [&](const QString& x, const QString& y) {
        return raw.indexOf(QByteArray("\"" + x.toUtf8() + "\":"), start) <
               raw.indexOf(QByteArray("\"" + y.toUtf8() + "\":"), start);
    });
    return keys;
}

// The client holds a plain pointer to the network manager. Members are destroyed from last to
// first, so with the network declared above the client, the client goes first.
struct VectorRun {
    QString base = kRecordedBase;
    std::unique_ptr<CaptureNetworkManager> network = std::make_unique<CaptureNetworkManager>();
    std::unique_ptr<SupabaseClient> client;
    QStringList events;
    QStringList diffs;
};

} // namespace

WireVectorsTest::WireVectorsTest(QString vectorsPath)
    : m_path(std::move(vectorsPath)) {}

void WireVectorsTest::initTestCase() {
    QFile file(m_path);
    QVERIFY2(file.open(QIODevice::ReadOnly),
             qPrintable(u"wire vectors not found at %1 (pass the file as the first argument)"_s.arg(
                 m_path)));
    QJsonParseError error{};
    // The raw text is kept next to the parsed object because orderedKeys() needs the order of keys
    // as written.
    m_raw = file.readAll();
    m_file = QJsonDocument::fromJson(m_raw, &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    // Without this check an empty list would give vector() no rows, and nothing would be compared.
    QVERIFY2(!m_file.value(u"vectors").toArray().isEmpty(), "the file holds no vectors");
    SecureStore::useInMemoryBackend();
}

void WireVectorsTest::vector_data() {
    QTest::addColumn<QJsonObject>("vector");
    for (const QJsonValue& v : m_file.value(u"vectors").toArray()) {
        const QJsonObject o = v.toObject();
        // The vector's name becomes the row's name, so a single recorded call can be run by naming
        // it on the command line.
        QTest::newRow(o.value(u"name").toString().toUtf8().constData()) << o;
    }
}

// Two ways to fail are used on purpose. QVERIFY and QFAIL leave the row at once, for setup that
// went wrong or a call that never ended; mismatches go into diffs, so that one row can report
// several.
void WireVectorsTest::vector() {
    QFETCH(QJsonObject, vector);
    const QJsonObject call = vector.value(u"call").toObject();
    const QString op = call.value(u"op").toString();
    const QString anonKey = m_file.value(u"anonKey").toString();
    SecureStore::useInMemoryBackend();

    VectorRun run;
    std::unique_ptr<ScriptedServer> server;
    // Realtime needs a live socket and so a base of its own. Other calls keep the recorded base,
    // and their answers come from the queue of the network manager.
    if (op == u"realtime") {
        server = std::make_unique<ScriptedServer>();
        run.base = u"http://127.0.0.1:"_s + QString::number(server->port());
    }

    // What the recorded client had in its storage before the call.
    SupabaseClientOptions options;
    options.networkAccessManager = run.network.get();
    // Session expiry is judged by this clock, so a recorded session does not run out as real time
    // passes.
    options.clock = [] { return kNowMs; };
    // A retry would use up the answer meant for the next request and add a request that the
    // recording does not have.
    options.rest.maxRetries = 0;
    // A refresh on a timer could slip a request in between the recorded ones.
    options.auth.autoRefreshToken = false;
    options.auth.flowType =
        call.value(u"flowType").toString() == u"pkce" ? AuthFlowType::Pkce : AuthFlowType::Implicit;
    const QJsonObject storageChanges = vector.value(u"storageChanges").toObject();
    for (auto it = storageChanges.begin(); it != storageChanges.end(); ++it) {
        // The recording's verifier was made at random, so it is taken from what the call stored
        // and handed to the client's generator. A stored "abc/recovery" gives the verifier "abc";
        // the suffix is checked later, with the stored value.
        if (it.key().endsWith(u"-code-verifier") && it.value().isString()) {
            QString verifier = it.value().toString();
            verifier.remove(u"/recovery"_s);
            // Captured by value, since the string lives for this turn of the loop and the
            // generator is called later.
            options.auth.codeVerifierGenerator = [verifier] { return verifier; };
        }
    }
    const QJsonObject clientOptions = call.value(u"clientOptions").toObject();
    if (clientOptions.value(u"realtime").toObject().contains(u"vsn"))
        options.realtime.vsn = clientOptions.value(u"realtime").toObject().value(u"vsn").toString();
    const QString storageKey = SupabaseClient::defaultStorageKey(QUrl(run.base));
    // The session is seeded under this key, so it has to be the key that the client will read. The
    // realtime base with its other port must lead to the same key.
    QCOMPARE(storageKey, u"sb-127-auth-token"_s);

    const QJsonValue sessionPreset = call.value(u"session");
    // The preset is either true or a word such as "expired". A string is not true for toBool(),
    // hence both checks.
    if (sessionPreset.toBool() || sessionPreset.isString()) {
        QJsonObject session = recordedSession(m_file.value(u"vectors").toArray());
        QVERIFY(!session.isEmpty());
        // One minute before the fixed clock, in seconds: 1767225600 - 60 = 1767225540.
        if (sessionPreset.toString() == u"expired")
            session.insert(u"expires_at", kNowMs / 1000 - 60);
        auto write = halvio::test::start(SecureStore::instance().write(
            storageKey, QString::fromUtf8(QJsonDocument(session).toJson(QJsonDocument::Compact))));
        // The write has to be finished before the client is built, because the client looks for
        // its session while starting.
        QVERIFY(write->wait());
    }
    // Further values to find in the store at the start. A verifier is put under our own key name,
    // other entries under the name in the recording.
    const QJsonObject storagePreset = call.value(u"storage").toObject();
    for (auto it = storagePreset.begin(); it != storagePreset.end(); ++it) {
        const QString key =
            it.key().endsWith(u"-code-verifier") ? options.auth.codeVerifierKey : it.key();
        auto write = halvio::test::start(SecureStore::instance().write(key, it.value().toString()));
        QVERIFY(write->wait());
    }

    // Canned answers in the order the recording got them.
    QJsonArray recorded = vector.value(u"requestsAtStartup").toArray();
    // Requests made while starting come before those of the call. The joined list serves twice:
    // for the queue of answers here and for comparing requests at the end.
    for (const QJsonValue& r : vector.value(u"requests").toArray())
        recorded.append(r);
    for (const QJsonValue& r : std::as_const(recorded))
        run.network->responses.append(cannedFrom(r.toObject().value(u"cannedResponse").toObject()));

    run.client = std::make_unique<SupabaseClient>(run.base, anonKey, options);
    SupabaseClient& client = *run.client;
    // Connected before the event loop runs again, so that events from starting up are seen. States
    // that carry an error are not counted as events.
    connect(&client.auth(), &AuthClient::authStateChanged, this, [&run](const AuthState& state) {
        if (!state.error)
            run.events.append(toString(state.event));
    });
    QVERIFY(halvio::test::waitFor([&] { return client.auth().isInitialized(); }, 5000));
    // Events from starting up are compared on their own. The list is then emptied, so the later
    // check sees just those that the call caused.
    const QStringList startupEvents = run.events;
    run.events.clear();
    QStringList expectedStartup = toStringList(vector.value(u"authEventsAtStartup"));
    QCOMPARE(startupEvents, expectedStartup);

    const QJsonObject result = vector.value(u"result").toObject();
    QStringList& diffs = run.diffs;
    // Empty for rpc, whose args are an object; that branch reads them again in its own way.
    const QJsonArray args = call.value(u"args").toArray();

    if (op == u"from" || op == u"rpc") {
        const QJsonObject o = call.value(u"options").toObject();
        // Each action assigns its own builder, so it starts empty; filters and transforms are then
        // applied in one place.
        std::optional<PostgrestFilterBuilder> builder;
        if (op == u"rpc") {
            RpcArguments rpcArgs;
            const QJsonObject a = call.value(u"args").toObject();
            // A QJsonObject sorts its keys; the call's own order decides the query string of
            // GET and HEAD calls, so it is read from the file text.
            for (const QString& key : orderedKeys(m_raw, vector.value(u"name").toString(), a)) {
                const QJsonValue value = a.value(key);
                // JSON has no undefined, so the recording marks it with {"$undefined": ...}. It is
                // passed on as Undefined and not as null, so that the two stay apart.
                if (value.isObject() && value.toObject().contains(u"$undefined"))
                    rpcArgs.add(key, QJsonValue(QJsonValue::Undefined));
                else
                    rpcArgs.add(key, value);
            }
            RpcOptions rpcOptions;
            rpcOptions.head = o.value(u"head").toBool();
            rpcOptions.get = o.value(u"get").toBool();
            rpcOptions.count = countFrom(o.value(u"count"));
            builder = client.rpc(call.value(u"fn").toString(), rpcArgs, rpcOptions);
        } else {
            const PostgrestQueryBuilder table =
                client.from(call.value(u"table").toString(), call.value(u"schema").toString());
            const QString action = call.value(u"action").toString();
            const Count count = countFrom(o.value(u"count"));
            if (action == u"insert") {
                InsertOptions io;
                io.count = count;
                // True unless the recording says otherwise, both here and for upsert.
                io.defaultToNull = o.value(u"defaultToNull").toBool(true);
                builder = table.insert(call.value(u"values"), io);
            } else if (action == u"upsert") {
                UpsertOptions uo;
                uo.count = count;
                uo.onConflict = o.value(u"onConflict").toString();
                uo.ignoreDuplicates = o.value(u"ignoreDuplicates").toBool();
                uo.defaultToNull = o.value(u"defaultToNull").toBool(true);
                builder = table.upsert(call.value(u"values"), uo);
            } else if (action == u"update") {
                UpdateOptions uo;
                uo.count = count;
                builder = table.update(call.value(u"values").toObject(), uo);
            } else if (action == u"delete") {
                DeleteOptions d;
                d.count = count;
                builder = table.remove(d);
            } else {
                // Also taken when no action is given, which is how a plain read is recorded.
                // Without a column list it asks for "*".
                SelectOptions so;
                so.count = count;
                so.head = o.value(u"head").toBool();
                builder = table.select(call.value(u"select").toString(u"*"_s), so);
            }
            // After a write, select asks for the changed rows to be returned. For a plain read the
            // columns were already passed to table.select().
            if (!action.isEmpty() && call.contains(u"select"))
                builder->select(call.value(u"select").toString());
        }
        applyTransforms(*builder, call);
        auto task = halvio::test::start(builder->execute());
        QVERIFY(task->wait());
        // Checks the data, the count and the status of a success separately, so each gets its own
        // line when it differs.
        if (result.value(u"success").toBool()) {
            if (task->backendError)
                diffs << u"unexpected error: %1 %2"_s.arg(task->backendError->code,
                                                          task->backendError->message);
            else {
                if (task->value->data != result.value(u"data"))
                    diffs << u"data: expected %1, got %2"_s.arg(compact(result.value(u"data")),
                                                                compact(task->value->data));
                // Both sides are compared as text, which covers a missing count as "null" as well
                // as a number.
                if (countText(task->value->count) != compact(result.value(u"count")))
                    diffs << u"count: expected %1, got %2"_s.arg(compact(result.value(u"count")),
                                                                 countText(task->value->count));
                if (task->value->status != result.value(u"status").toInt())
                    diffs << u"status: expected %1, got %2"_s.arg(result.value(u"status").toInt())
                                 .arg(task->value->status);
            }
        } else {
            // Code, message and details come from the error object, but the status is read from
            // the result around it.
            const QJsonObject e = result.value(u"error").toObject();
            if (!task->backendError)
                diffs << u"expected error %1, got success"_s.arg(e.value(u"code").toString());
            else if (task->backendError->code != e.value(u"code").toString() ||
                     task->backendError->message != e.value(u"message").toString() ||
                     task->backendError->details != e.value(u"details").toString() ||
                     task->backendError->status != result.value(u"status").toInt())
                diffs << u"error: expected %1 (status %2), got %3 %4 %5 (status %6)"_s
                             .arg(compact(e))
                             .arg(result.value(u"status").toInt())
                             .arg(task->backendError->code, task->backendError->message,
                                  task->backendError->details)
                             .arg(task->backendError->status);
        }
    } else if (op == u"auth") {
        const QString method = call.value(u"method").toString();
        const QJsonObject a0 = args.at(0).toObject();
        const QJsonObject opts = a0.value(u"options").toObject();
        // One variable for all methods, so that waiting and the check of the error can be shared
        // below.
        std::shared_ptr<halvio::test::Pending<bool>> done;
        // Turns tasks with different results into a Task<bool>. The result itself is dropped; what
        // counts is whether the call ended or threw. The task is a parameter of the inner lambda
        // because parameters live in the coroutine frame, while the lambda is gone after the call.
        auto wrap = [](auto task) {
            return [](auto t) -> QCoro::Task<bool> {
                co_await std::move(t);
                co_return true;
            }(std::move(task));
        };
        AuthClient& auth = client.auth();
        if (method == u"signUp") {
            SignUpOptions so;
            so.data = opts.value(u"data").toObject();
            so.emailRedirectTo = opts.value(u"emailRedirectTo").toString();
            done = halvio::test::start(wrap(
                auth.signUp(a0.value(u"email").toString(), a0.value(u"password").toString(), so)));
        } else if (method == u"signInWithPassword") {
            done = halvio::test::start(wrap(auth.signInWithPassword(
                a0.value(u"email").toString(), a0.value(u"password").toString())));
        } else if (method == u"signInWithOtp") {
            SignInWithOtpOptions so;
            // Missing means true, so a recording that leaves it out still asks for the user to be
            // created.
            so.shouldCreateUser = opts.value(u"shouldCreateUser").toBool(true);
            so.emailRedirectTo = opts.value(u"emailRedirectTo").toString();
            done = halvio::test::start(wrap(auth.signInWithOtp(a0.value(u"email").toString(), so)));
        } else if (method == u"verifyOtp") {
            VerifyOtpParams p;
            p.email = a0.value(u"email").toString();
            p.token = a0.value(u"token").toString();
            p.tokenHash = a0.value(u"token_hash").toString();
            p.type = otpTypeFrom(a0.value(u"type").toString());
            done = halvio::test::start(wrap(auth.verifyOtp(p)));
        } else if (method == u"refreshSession") {
            done = halvio::test::start(wrap(auth.refreshSession()));
        } else if (method == u"exchangeCodeForSession") {
            done = halvio::test::start(wrap(auth.exchangeCodeForSession(args.at(0).toString())));
        } else if (method == u"getSession") {
            done = halvio::test::start(wrap(auth.getSession()));
        } else if (method == u"getUser") {
            done = halvio::test::start(wrap(auth.getUser()));
        } else if (method == u"updateUser") {
            // Just the attributes that the recording names are set, so an empty value can be told
            // from one that is left alone.
            UserAttributes attributes;
            if (a0.contains(u"email"))
                attributes.email = a0.value(u"email").toString();
            if (a0.contains(u"password"))
                attributes.password = a0.value(u"password").toString();
            if (a0.contains(u"data"))
                attributes.data = a0.value(u"data").toObject();
            done = halvio::test::start(wrap(auth.updateUser(
                attributes, args.at(1).toObject().value(u"emailRedirectTo").toString())));
        } else if (method == u"resetPasswordForEmail") {
            done = halvio::test::start(wrap(auth.resetPasswordForEmail(
                args.at(0).toString(), args.at(1).toObject().value(u"redirectTo").toString())));
        } else if (method == u"resend") {
            ResendParams p;
            p.type = otpTypeFrom(a0.value(u"type").toString());
            p.email = a0.value(u"email").toString();
            p.emailRedirectTo = opts.value(u"emailRedirectTo").toString();
            done = halvio::test::start(wrap(auth.resend(p)));
        } else if (method == u"reauthenticate") {
            done = halvio::test::start(wrap(auth.reauthenticate()));
        } else if (method == u"signOut") {
            // A missing scope, like an unknown one, signs out globally.
            const QString scope = a0.value(u"scope").toString();
            done = halvio::test::start(
                wrap(auth.signOut(scope == u"local"    ? SignOutScope::Local
                                  : scope == u"others" ? SignOutScope::Others
                                                       : SignOutScope::Global)));
        } else if (method == u"mfa.enroll") {
            auto enroll = halvio::test::start(auth.mfa().enroll(
                a0.value(u"friendlyName").toString(), a0.value(u"issuer").toString()));
            // Awaited here and not through wrap(), since the result is needed to compare the QR
            // code.
            QVERIFY(enroll->wait());
            QVERIFY(!enroll->backendError);
            QCOMPARE(enroll->value->qrCode, result.value(u"data")
                                                .toObject()
                                                .value(u"totp")
                                                .toObject()
                                                .value(u"qr_code")
                                                .toString());
            // The call is over and checked, so an empty outcome marked as done lets the shared
            // wait and error check below pass.
            done = std::make_shared<halvio::test::Pending<bool>>();
            done->done = true;
        } else if (method == u"mfa.challenge") {
            done =
                halvio::test::start(wrap(auth.mfa().challenge(a0.value(u"factorId").toString())));
        } else if (method == u"mfa.verify") {
            done = halvio::test::start(wrap(auth.mfa().verify(a0.value(u"factorId").toString(),
                                                              a0.value(u"challengeId").toString(),
                                                              a0.value(u"code").toString())));
        } else if (method == u"mfa.unenroll") {
            done = halvio::test::start(wrap(auth.mfa().unenroll(a0.value(u"factorId").toString())));
        } else if (method == u"mfa.listFactors") {
            // Like enroll: the lists of factors are compared on the spot and the shared part gets
            // an outcome that is already done.
            auto list = halvio::test::start(auth.mfa().listFactors());
            QVERIFY(list->wait());
            QVERIFY(!list->backendError);
            const QJsonObject data = result.value(u"data").toObject();
            QCOMPARE(list->value->all, data.value(u"all").toArray());
            QCOMPARE(list->value->totp, data.value(u"totp").toArray());
            done = std::make_shared<halvio::test::Pending<bool>>();
            done->done = true;
        } else {
            QFAIL(qPrintable(u"auth method %1 not understood by the test"_s.arg(method)));
        }
        QVERIFY(done->wait());
        const QJsonObject e = result.value(u"error").toObject();
        // With a recorded error, the code, message and status must all match; without one, an
        // error of ours is a difference.
        if (!e.isEmpty()) {
            if (!done->backendError)
                diffs << u"expected error %1, got success"_s.arg(compact(e));
            else if (done->backendError->code != e.value(u"code").toString() ||
                     done->backendError->message != e.value(u"message").toString() ||
                     done->backendError->status != e.value(u"status").toInt())
                diffs << u"error: expected %1, got %2 %3 %4"_s
                             .arg(compact(e), done->backendError->code, done->backendError->message)
                             .arg(done->backendError->status);
        } else if (done->backendError) {
            diffs << u"unexpected error: %1 %2"_s.arg(done->backendError->code,
                                                      done->backendError->message);
        }
        // Secrets the call left in the secure store: the verifier under our key, the session
        // under the session key.
        for (auto it = storageChanges.begin(); it != storageChanges.end(); ++it) {
            const bool verifier = it.key().endsWith(u"-code-verifier");
            auto read = halvio::test::start(
                SecureStore::instance().read(verifier ? options.auth.codeVerifierKey : storageKey));
            QVERIFY(read->wait());
            // Two optionals are nested: the outer one is the result of the read, the inner one
            // tells whether the key holds a value.
            const std::optional<QString> stored = *read->value;
            // A null in the recording means that the call removed the key.
            if (it.value().isNull()) {
                if (stored)
                    diffs << u"%1 should be removed, still holds a value"_s.arg(it.key());
            } else if (verifier) {
                // The whole stored text is compared, so a "/recovery" suffix has to be there again
                // if the recording has it.
                if (stored != it.value().toString())
                    diffs << u"verifier: expected %1, got %2"_s.arg(it.value().toString(),
                                                                    stored.value_or(u"none"_s));
            } else if (!stored ||
                       QJsonDocument::fromJson(stored->toUtf8()).object().value(u"access_token") !=
                           it.value().toObject().value(u"access_token")) {
                // The stored session is compared by its access token alone; a missing session ends
                // up here as well.
                diffs << u"stored session differs from the recording"_s;
            }
        }
    } else if (op == u"storage") {
        const QString method = call.value(u"method").toString();
        const StorageFileApi files = client.storage().from(call.value(u"bucket").toString());
        // The options follow the path and the body at index 2. For uploadToSignedUrl the token
        // comes in between and moves them to 3. An index past the end gives undefined and so an
        // empty object.
        const QJsonObject opts = args.at(method == u"uploadToSignedUrl" ? 3 : 2).toObject();
        std::shared_ptr<halvio::test::Pending<QJsonValue>> done;
        // Awaits a task and lets "convert" turn its result into JSON, so that methods with
        // different results share one type of outcome. Task and converter are parameters of the
        // coroutine and thus live as long as it does.
        auto asJson = [](auto task, auto convert) {
            return [](auto t, auto c) -> QCoro::Task<QJsonValue> {
                co_return c(co_await std::move(t));
            }(std::move(task), convert);
        };
        auto uploadJson = [](const FileUploadResponse& r) {
            QJsonObject o{{u"path"_s, r.path}, {u"fullPath"_s, r.fullPath}};
            // Left out when empty, so that the object equals a recorded one without an id.
            if (!r.id.isEmpty())
                o.insert(u"id", r.id);
            return QJsonValue(o);
        };
        const QString path = args.at(0).toString();
        if (method == u"upload") {
            QString blobType;
            const QByteArray data = bytesArg(args.at(1), &blobType);
            FileOptions fo = fileOptions(opts);
            // A blob is sent as a form with "blob" as its file name, and its own type replaces the
            // content type of the options. Plain bytes go out as the body itself.
            if (args.at(1).toObject().contains(u"$blob")) {
                fo.contentType = blobType;
                done = halvio::test::start(
                    asJson(files.uploadForm(path, data, u"blob"_s, fo), uploadJson));
            } else {
                done = halvio::test::start(asJson(files.upload(path, data, fo), uploadJson));
            }
        } else if (method == u"update") {
            done = halvio::test::start(
                asJson(files.update(path, bytesArg(args.at(1)), fileOptions(opts)), uploadJson));
        } else if (method == u"uploadToSignedUrl") {
            done = halvio::test::start(
                asJson(files.uploadToSignedUrl(path, args.at(1).toString(), bytesArg(args.at(2)),
                                               fileOptions(opts)),
                       uploadJson));
        } else if (method == u"download") {
            std::optional<TransformOptions> transform;
            if (args.at(1).toObject().contains(u"transform"))
                transform = transformFrom(args.at(1).toObject().value(u"transform").toObject());
            done = halvio::test::start(
                asJson(files.download(path, transform), [](const QByteArray& bytes) {
                    return QJsonValue(QJsonObject{
                        {u"$blob"_s, QJsonObject{{u"text"_s, QString::fromUtf8(bytes)}}}});
                }));
        } else if (method == u"getPublicUrl" || method == u"createSignedUrl") {
            // The options are at 1 for getPublicUrl and at 2 for createSignedUrl, which has the
            // lifetime at 1.
            const QJsonObject o = args.at(method == u"getPublicUrl" ? 1 : 2).toObject();
            UrlOptions uo;
            // Three cases: a string is the file name to download as, true sets an empty name, and
            // false or nothing leaves the option unset.
            if (o.value(u"download").isString())
                uo.download = o.value(u"download").toString();
            else if (o.value(u"download").toBool())
                uo.download = QString();
            if (o.contains(u"transform"))
                uo.transform = transformFrom(o.value(u"transform").toObject());
            if (method == u"getPublicUrl") {
                // This call returns at once, so the url is compared here. The outcome below is
                // done but has no value, and the comparison of data further down skips it for that
                // reason.
                const QString url = files.getPublicUrl(path, uo);
                if (url != result.value(u"data").toObject().value(u"publicUrl").toString())
                    diffs << u"publicUrl: expected %1, got %2"_s.arg(
                        result.value(u"data").toObject().value(u"publicUrl").toString(), url);
                done = std::make_shared<halvio::test::Pending<QJsonValue>>();
                done->done = true;
            } else {
                done = halvio::test::start(asJson(
                    files.createSignedUrl(path, args.at(1).toInt(), uo), [](const QString& url) {
                        return QJsonValue(QJsonObject{{u"signedUrl"_s, url}});
                    }));
            }
        } else if (method == u"createSignedUrls") {
            done = halvio::test::start(
                asJson(files.createSignedUrls(toStringList(args.at(0)), args.at(1).toInt()),
                       [](const QList<SignedUrl>& urls) {
                           QJsonArray out;
                           // Just the urls are kept; the recorded entries are cut down in the same
                           // way before the comparison.
                           for (const SignedUrl& u : urls)
                               out.append(u.signedUrl);
                           return QJsonValue(out);
                       }));
        } else if (method == u"createSignedUploadUrl") {
            done = halvio::test::start(asJson(
                files.createSignedUploadUrl(path, args.at(1).toObject().value(u"upsert").toBool()),
                [](const SignedUploadUrl& u) {
                    return QJsonValue(QJsonObject{
                        {u"signedUrl"_s, u.signedUrl}, {u"path"_s, u.path}, {u"token"_s, u.token}});
                }));
        } else if (method == u"list") {
            const QJsonObject o = args.at(1).toObject();
            SearchOptions so;
            // Defaults for what the recording leaves out: 100 entries from offset 0, sorted by
            // name in ascending order.
            so.limit = o.value(u"limit").toInt(100);
            so.offset = o.value(u"offset").toInt();
            so.sortColumn = o.value(u"sortBy").toObject().value(u"column").toString(u"name"_s);
            so.sortOrder = o.value(u"sortBy").toObject().value(u"order").toString(u"asc"_s);
            if (o.contains(u"search"))
                so.search = o.value(u"search").toString();
            done = halvio::test::start(
                asJson(files.list(path, so), [](const QJsonArray& a) { return QJsonValue(a); }));
        } else if (method == u"remove") {
            done = halvio::test::start(asJson(files.remove(toStringList(args.at(0))),
                                              [](const QJsonArray& a) { return QJsonValue(a); }));
        } else if (method == u"move") {
            // move() returns no value, but asJson() has to hand one to its converter, so an inner
            // coroutine returns true once the move is over. The message is a constant from here; a
            // failed move shows up as an error instead.
            done = halvio::test::start(asJson(
                [](QCoro::Task<> t) -> QCoro::Task<bool> {
                    co_await std::move(t);
                    co_return true;
                }(files.move(path, args.at(1).toString(),
                                    args.at(2).toObject().value(u"destinationBucket").toString())),
                [](bool) {
                    return QJsonValue(QJsonObject{{u"message"_s, u"Successfully moved"_s}});
                }));
        } else if (method == u"copy") {
            done = halvio::test::start(
                asJson(files.copy(path, args.at(1).toString(),
                                  args.at(2).toObject().value(u"destinationBucket").toString()),
                       [](const QString& key) {
                           return QJsonValue(QJsonObject{{u"path"_s, key}});
                       }));
        } else if (method == u"info") {
            done = halvio::test::start(
                asJson(files.info(path), [](const QJsonObject& o) { return QJsonValue(o); }));
        } else if (method == u"exists") {
            done = halvio::test::start(
                asJson(files.exists(path), [](bool b) { return QJsonValue(b); }));
        } else if (method == u"getBucket") {
            // Asked of the storage client and not of a bucket's files, so the first argument is
            // the bucket's name here and not a path.
            done = halvio::test::start(asJson(client.storage().getBucket(path),
                                              [](const QJsonObject& o) { return QJsonValue(o); }));
        } else {
            QFAIL(qPrintable(u"storage method %1 not understood by the test"_s.arg(method)));
        }
        QVERIFY(done->wait());
        // Storage errors have their code under "statusCode", unlike those of auth and tables.
        const QJsonObject e = result.value(u"error").toObject();
        if (!e.isEmpty()) {
            if (!done->backendError)
                diffs << u"expected error %1, got success"_s.arg(compact(e));
            else if (done->backendError->code != e.value(u"statusCode").toString() ||
                     done->backendError->message != e.value(u"message").toString() ||
                     done->backendError->status != e.value(u"status").toInt())
                diffs << u"error: expected %1, got %2 %3 %4"_s
                             .arg(compact(e), done->backendError->code, done->backendError->message)
                             .arg(done->backendError->status);
        } else if (done->backendError) {
            diffs << u"unexpected error: %1 %2"_s.arg(done->backendError->code,
                                                      done->backendError->message);
        } else if (done->value) {
            const QJsonValue expected = result.value(u"data");
            QJsonValue ours = *done->value;
            // The recorded entries are objects with more in them than the url, so the urls are
            // taken out first. Their order counts.
            if (method == u"createSignedUrls") {
                QJsonArray urls;
                for (const QJsonValue& entry : expected.toArray())
                    urls.append(entry.toObject().value(u"signedUrl"));
                if (ours != QJsonValue(urls))
                    diffs << u"signed urls: expected %1, got %2"_s.arg(compact(urls),
                                                                       compact(ours));
            } else if (method == u"download") {
                // Both sides hold the content as text inside "$blob". Other keys, such as a
                // recorded type, do not take part.
                const QString text =
                    expected.toObject().value(u"$blob").toObject().value(u"text").toString();
                if (ours.toObject().value(u"$blob").toObject().value(u"text").toString() != text)
                    diffs << u"downloaded bytes differ"_s;
            } else if (method != u"list" && ours != expected) {
                // Reached by methods whose whole result is compared. For list, the request and the
                // absence of an error are what is checked.
                diffs << u"data: expected %1, got %2"_s.arg(compact(expected), compact(ours));
            }
        }
    } else if (op == u"functions") {
        const QJsonObject o = call.value(u"options").toObject();
        FunctionInvokeOptions fo;
        // The kind of JSON value decides which kind of body is set. When there is none, the
        // default of FunctionInvokeOptions stays.
        const QJsonValue body = o.value(u"body");
        if (body.isObject())
            fo.body = body.toObject();
        else if (body.isArray())
            fo.body = body.toArray();
        else if (body.isString())
            fo.body = body.toString();
        const QJsonObject headers = o.value(u"headers").toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it)
            fo.headers.append({it.key().toUtf8(), it.value().toString().toUtf8()});
        fo.region = o.value(u"region").toString();
        // Set just when it is recorded, so the default method applies otherwise.
        if (o.contains(u"method"))
            fo.method = o.value(u"method").toString().toUtf8();
        auto done =
            halvio::test::start(client.functions().invoke(call.value(u"fn").toString(), fo));
        QVERIFY(done->wait());
        const QJsonValue e = result.value(u"error");
        if (e.isObject()) {
            // The recorded error keeps the HTTP status deep inside, under context and "$response".
            const int status = e.toObject()
                                   .value(u"context")
                                   .toObject()
                                   .value(u"$response")
                                   .toObject()
                                   .value(u"status")
                                   .toInt();
            // The kind has to be right as well, so an error from another part of the client does
            // not pass even with the same status.
            if (!done->backendError || done->backendError->kind != BackendError::Kind::Functions ||
                done->backendError->status != status ||
                done->backendError->message != e.toObject().value(u"message").toString())
                diffs << u"expected a function error with status %1"_s.arg(status);
        } else if (done->backendError) {
            diffs << u"unexpected error: %1"_s.arg(done->backendError->message);
        } else if (done->value->data != result.value(u"data")) {
            diffs << u"data: expected %1, got %2"_s.arg(compact(result.value(u"data")),
                                                        compact(done->value->data));
        }
    } else if (op == u"realtime") {
        const QJsonObject config = call.value(u"config").toObject();
        RealtimeChannelConfig cc;
        const QJsonObject broadcast = config.value(u"broadcast").toObject();
        // self and ack are set just when they are recorded, so that the channel's own defaults
        // hold otherwise.
        if (broadcast.contains(u"self"))
            cc.broadcastSelf = broadcast.value(u"self").toBool();
        if (broadcast.contains(u"ack"))
            cc.broadcastAck = broadcast.value(u"ack").toBool();
        cc.presenceKey = config.value(u"presence").toObject().value(u"key").toString();
        cc.isPrivate = config.value(u"private").toBool();
        RealtimeChannel* channel = client.channel(call.value(u"channel").toString(), cc);
        // Callbacks of all kinds go into one list, which means that their order across kinds is
        // compared too.
        QJsonArray callbacks;
        QStringList statuses;
        for (const QJsonValue& on : call.value(u"on").toArray()) {
            const QString kind = on.toArray().at(0).toString();
            const QJsonObject filter = on.toArray().at(1).toObject();
            if (kind == u"postgres_changes") {
                PostgresChangeFilter pf;
                const QString event = filter.value(u"event").toString();
                // A missing event, "*" or another word becomes All.
                pf.event = event == u"INSERT"   ? PostgresChangeEvent::Insert
                           : event == u"UPDATE" ? PostgresChangeEvent::Update
                           : event == u"DELETE" ? PostgresChangeEvent::Delete
                                                : PostgresChangeEvent::All;
                pf.schema = filter.value(u"schema").toString();
                pf.table = filter.value(u"table").toString();
                pf.filter = realtimeFilter(filter.value(u"filter"));
                channel->onPostgresChanges(pf, [&callbacks](const PostgresChangePayload& p) {
                    callbacks.append(
                        QJsonObject{{u"on"_s, u"postgres_changes"_s}, {u"payload"_s, p.toMap()}});
                });
            } else if (kind == u"broadcast") {
                channel->onBroadcast(
                    filter.value(u"event").toString(), [&callbacks](const QJsonObject& p) {
                        callbacks.append(QJsonObject{{u"on"_s, u"broadcast"_s}, {u"payload"_s, p}});
                    });
            } else if (kind == u"system") {
                channel->onSystem([&callbacks](const QJsonObject& p) {
                    callbacks.append(QJsonObject{{u"on"_s, u"system"_s}, {u"payload"_s, p}});
                });
            } else if (kind == u"presence") {
                const QString event = filter.value(u"event").toString();
                if (event == u"sync") {
                    // A sync has no key and no lists, so the entry holds the event name alone.
                    channel->onPresenceSync([&callbacks] {
                        callbacks.append(
                            QJsonObject{{u"on"_s, u"presence"_s},
                                        {u"payload"_s, QJsonObject{{u"event"_s, u"sync"_s}}}});
                    });
                } else {
                    // Join and leave have the same signature and share one recorder. The flag is
                    // captured by value and picks both the event name and the key under which the
                    // changed entries go.
                    const bool join = event == u"join";
                    auto record = [&callbacks, join](const QString& key, const QJsonArray& current,
                                                     const QJsonArray& changed) {
                        callbacks.append(
                            QJsonObject{{u"on"_s, u"presence"_s},
                                        {u"payload"_s,
                                         QJsonObject{{u"event"_s, join ? u"join"_s : u"leave"_s},
                                                     {u"key"_s, key},
                                                     {u"currentPresences"_s, current},
                                                     {join ? u"newPresences"_s : u"leftPresences"_s,
                                                      changed}}}});
                    };
                    if (join)
                        channel->onPresenceJoin(record);
                    else
                        channel->onPresenceLeave(record);
                }
            }
        }
        // A channel is subscribed unless the recording says no. A status with an error is written
        // as "status: error", the form that the expected list is brought into below.
        if (call.value(u"subscribe").toBool(true)) {
            channel->subscribe([&statuses](RealtimeSubscribeStatus status, const QString& error) {
                statuses.append(error.isEmpty() ? toString(status)
                                                : toString(status) + u": "_s + error);
            });
        }

        const QString vsn = options.realtime.vsn;
        RefMap refs;
        QJsonArray steps = call.value(u"steps").toArray();
        // Shared by each run of runStep(), so a step is played once, whichever part of the script
        // asks for it.
        qsizetype nextStep = 0;
        // Sends are started and kept, not awaited: their reply may be a later frame of this very
        // script, and waiting here would hold that frame back. They are awaited after the script,
        // in the order they were started.
        QList<std::pair<QString, std::shared_ptr<halvio::test::Pending<ChannelSendResult>>>> sends;
        QJsonArray presenceResults;
        bool ended = false;
        // Removing the channels makes the client leave and close. The flag keeps this from running
        // twice, as several places below may want it.
        auto end = [&] {
            ended = true;
            client.removeAllChannels();
        };
        // Runs the next step that makes the client act; false when none is left.
        auto runStep = [&]() -> bool {
            // Plays at most one acting step per call, so the caller can look for frames in
            // between. presenceState just reads and the loop goes on, as it does for steps that
            // belong to the server.
            while (nextStep < steps.size()) {
                const QJsonArray step = steps.at(nextStep++).toArray();
                const QString what = step.at(0).toString();
                if (what == u"send") {
                    const QJsonObject m = step.at(1).toObject();
                    sends.append({what, halvio::test::start(channel->sendBroadcast(
                                            m.value(u"event").toString(), m.value(u"payload")))});
                    return true;
                }
                if (what == u"track") {
                    sends.append(
                        {what, halvio::test::start(channel->track(step.at(1).toObject()))});
                    return true;
                }
                if (what == u"untrack") {
                    sends.append({what, halvio::test::start(channel->untrack())});
                    return true;
                }
                if (what == u"heartbeat") {
                    client.realtime().sendHeartbeat();
                    return true;
                }
                if (what == u"setAuth") {
                    client.realtime().setAuth(step.at(1).toString());
                    return true;
                }
                if (what == u"unsubscribe") {
                    channel->unsubscribe();
                    return true;
                }
                if (what == u"httpSend") {
                    // Awaited at once, unlike the socket sends: it goes over HTTP and its answer
                    // comes from the queue, not from a later frame.
                    auto sent =
                        halvio::test::start(channel->httpSend(step.at(1).toString(), step.at(2)));
                    if (!sent->wait())
                        diffs << u"httpSend did not finish"_s;
                    else if (sent->backendError)
                        diffs << u"httpSend failed: %1"_s.arg(sent->backendError->message);
                    return true;
                }
                if (what == u"presenceState") {
                    // Taken now, because later frames can change the state; it is compared after
                    // the script.
                    presenceResults.append(channel->presenceState());
                    continue;
                }
                // "server", "wait" and "drop" are played from the frame script.
            }
            return false;
        };

        for (const QJsonValue& fv : vector.value(u"frames").toArray()) {
            const QJsonObject frame = fv.toObject();
            const QString dir = frame.value(u"dir").toString();
            if (dir == u"client->server") {
                QElapsedTimer waited;
                waited.start();
                // The client gets 300 ms to send a frame of its own accord, and just if it stays
                // quiet is the next step played. This keeps frames like a join ahead of the steps.
                // The whole wait for one frame starts no new turn after 8 seconds.
                while (server->frames.isEmpty() && waited.elapsed() < 8000) {
                    if (halvio::test::waitFor([&] { return !server->frames.isEmpty(); }, 300))
                        break;
                    // runStep() comes first in the condition, so a step that is left always wins
                    // and the loop waits again. The channels are removed just when no step is left
                    // and the script expects a leave.
                    if (!runStep() && !ended && server->frames.isEmpty() &&
                        frame.value(u"decoded").toObject().value(u"event").toString() ==
                            u"phx_leave" &&
                        nextStep >= steps.size())
                        end();
                }
                // The rest of the script builds on this frame and its refs, so it is not played
                // any further.
                if (server->frames.isEmpty()) {
                    diffs << u"missing client frame: %1"_s.arg(
                        frame.value(u"raw").toString(frame.value(u"hex").toString()));
                    break;
                }
                // Taken from the front, so the order of client frames is checked. The refs paired
                // here are needed for the server frames that follow.
                diffs << compareFrame(frame, server->frames.takeFirst(), vsn, refs);
            } else if (dir == u"server->client") {
                // Binary frames go out byte for byte as recorded; text frames get our refs first.
                if (frame.value(u"kind").toString() == u"binary")
                    server->sendBinary(
                        QByteArray::fromHex(frame.value(u"hex").toString().toLatin1()));
                else
                    server->sendText(rewriteServerFrame(frame, vsn, refs));
            } else if (dir == u"server drops socket") {
                QTest::qWait(200); // let what was sent arrive first
                server->drop();
            } else if (dir == u"client closes socket") {
                // Steps that are left must run while the channel is still there. After that the
                // channels are removed and the client has three seconds to close the socket.
                while (runStep()) {
                }
                if (!ended)
                    end();
                if (!halvio::test::waitFor([&] { return !server->connected(); }, 3000))
                    diffs << u"the client did not close the socket"_s;
            }
        }
        // Plays steps that no frame was waiting for, so their results exist when they are compared
        // below.
        while (runStep()) {
        }
        if (!ended)
            end();
        // Keeps the event loop running for a moment so that late frames come in. The result is not
        // needed, because the loop after it reports each frame that is left.
        halvio::test::staysTrue([&] { return server->frames.isEmpty(); },
                                std::chrono::milliseconds(200));
        for (const auto& frame : std::as_const(server->frames))
            diffs << u"unexpected client frame: %1"_s.arg(
                frame.binary ? QString::fromLatin1(frame.data.toHex())
                             : QString::fromUtf8(frame.data));

        const QJsonArray sockets = vector.value(u"websockets").toArray();
        if (sockets.size() != server->urls.size())
            diffs << u"websocket connections: expected %1, got %2"_s.arg(sockets.size())
                         .arg(server->urls.size());
        // Runs to the shorter of the two lists; a difference in their length was reported just
        // above.
        for (qsizetype i = 0; i < qMin(sockets.size(), server->urls.size()); ++i) {
            QString expected = sockets.at(i).toObject().value(u"url").toString();
            // Scheme, host and port are cut from the recorded url, since our port changes with
            // each run. What is left is the path and the encoded query, which must match exactly.
            expected.replace(u"ws://127.0.0.1:54321"_s, QString());
            const QUrl& got = server->urls.at(i);
            const QString ours = got.path() + u'?' + got.query(QUrl::FullyEncoded);
            if (ours != expected)
                diffs << u"socket url: expected %1, got %2"_s.arg(expected, ours);
        }

        QStringList expectedStatuses;
        // A recorded status is a string or an object with status and error; the object is written
        // as "status: error", as in the subscribe callback.
        for (const QJsonValue& s : vector.value(u"subscribeStatuses").toArray())
            expectedStatuses.append(s.isString()
                                        ? s.toString()
                                        : s.toObject().value(u"status").toString() + u": "_s +
                                              s.toObject().value(u"error").toString());
        if (statuses != expectedStatuses)
            diffs << u"statuses:\n    expected %1\n    got      %2"_s.arg(
                expectedStatuses.join(u", "_s), statuses.join(u", "_s));
        QJsonArray expectedCallbacks;
        // Just the kind and the payload are taken over, so other keys of a recorded callback do
        // not get in the way.
        for (const QJsonValue& c : vector.value(u"callbacks").toArray())
            expectedCallbacks.append(QJsonObject{{u"on"_s, c.toObject().value(u"on")},
                                                 {u"payload"_s, c.toObject().value(u"payload")}});
        if (callbacks != expectedCallbacks)
            diffs << u"callbacks:\n    expected %1\n    got      %2"_s.arg(
                compact(expectedCallbacks), compact(callbacks));
        // The recorded results mix two kinds while ours are kept in two lists, so each list has
        // its own index. For send, presenceState, send the results are sends 0, presence 0 and
        // sends 1.
        qsizetype sendIndex = 0;
        qsizetype presenceIndex = 0;
        for (const QJsonValue& r : vector.value(u"stepResults").toArray()) {
            const QJsonObject sr = r.toObject();
            const QString step = sr.value(u"step").toString();
            if (step == u"presenceState") {
                if (presenceResults.at(presenceIndex++) != sr.value(u"result"))
                    diffs << u"presence state: expected %1, got %2"_s.arg(
                        compact(sr.value(u"result")),
                        compact(presenceResults.at(presenceIndex - 1)));
            } else if (step == u"send" || step == u"track" || step == u"untrack") {
                // Fewer sends than recorded means that a step was not reached, for instance after
                // the script broke off.
                if (sendIndex >= sends.size()) {
                    diffs << u"step %1 did not run"_s.arg(step);
                    continue;
                }
                const auto& sent = sends.at(sendIndex++).second;
                // Here the pending sends are awaited, each for up to three seconds, now that the
                // script has played the replies.
                if (!sent->wait(3000) || !sent->value ||
                    sendResultText(*sent->value) != sr.value(u"result").toString())
                    diffs << u"%1: expected %2, got %3"_s.arg(
                        step, sr.value(u"result").toString(),
                        sent->value ? sendResultText(*sent->value) : u"nothing"_s);
            }
        }
    } else {
        QFAIL(qPrintable(u"call op %1 not understood by the test"_s.arg(op)));
    }

    // Every recorded request, in order, and no others.
    const QList<CapturedRequest>& sent = run.network->requests;
    // Runs to the longer of the two lists, so both missing and extra requests are found. With
    // three recorded and two sent, index 2 is reported as not sent.
    for (qsizetype i = 0; i < qMax(recorded.size(), sent.size()); ++i) {
        if (i >= sent.size()) {
            diffs << u"request %1 not sent: %2 %3"_s.arg(i).arg(
                recorded.at(i).toObject().value(u"method").toString(),
                recorded.at(i).toObject().value(u"url").toString());
            continue;
        }
        if (i >= recorded.size()) {
            diffs << u"extra request %1: %2 %3"_s.arg(i).arg(QString::fromUtf8(sent.at(i).method),
                                                             QString::fromUtf8(sent.at(i).url));
            continue;
        }
        // Requests are compared by position, so the right requests in the wrong order are reported
        // too. The base of the run is needed to swap the recorded one in the url.
        const QStringList d = compareRequest(recorded.at(i).toObject(), sent.at(i), run.base);
        for (const QString& line : d)
            diffs << u"request %1: %2"_s.arg(i).arg(line);
    }
    // Compared for auth calls alone, after the startup events were taken out of the list.
    if (op == u"auth") {
        const QStringList expectedEvents = toStringList(vector.value(u"authEvents"));
        if (run.events != expectedEvents)
            diffs << u"auth events: expected %1, got %2"_s.arg(expectedEvents.join(u", "_s),
                                                               run.events.join(u", "_s));
    }
    // The single check for everything gathered above; its text lists the differences one below the
    // other.
    QVERIFY2(diffs.isEmpty(), qPrintable(u"\n  "_s + diffs.join(u"\n  "_s)));
}

} // namespace halvio::supabase::test
