#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

namespace halvio::supabase {

class HttpTransport;

// The body of a function call: JSON (application/json), text (text/plain) or bytes
// (application/octet-stream), or none.
class FunctionBody {
public:
    enum class Kind { None, Json, Text, Bytes };
    FunctionBody() = default;
    FunctionBody(const QJsonObject& json)
        : m_kind(Kind::Json)
        , m_json(json) {}
    FunctionBody(const QJsonArray& json)
        : m_kind(Kind::Json)
        , m_json(json) {}
    FunctionBody(const QString& text)
        : m_kind(Kind::Text)
        , m_text(text) {}
    FunctionBody(const QByteArray& bytes)
        : m_kind(Kind::Bytes)
        , m_bytes(bytes) {}

    Kind kind() const { return m_kind; }
    QByteArray bytes() const;
    QByteArray contentType() const;

private:
    Kind m_kind = Kind::None;
    QJsonValue m_json;
    QString m_text;
    QByteArray m_bytes;
};

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct FunctionInvokeOptions {
    FunctionBody body{};
    HeaderList headers{}; // win over the defaults
    QByteArray method = "POST";
    QString region{}; // empty or "any": no region
    std::optional<std::chrono::milliseconds> timeout{};
    // Destroyed first, it aborts the call and the awaiter gets CancelledError.
    QObject* owner = nullptr;
};

// The answer of a function: JSON for application/json, text for other text, raw bytes kept.
struct FunctionResponse {
    int status = 0;
    HeaderList headers{};
    QByteArray contentType{};
    QJsonValue data{};
    QByteArray raw{};
};

// `client.functions()`: calls edge functions at {url}/functions/v1/{name}. A non-2xx answer
// throws BackendError (Functions) whose `body` holds the answer; a relay failure has code
// "relay_error".
class FunctionsClient {
public:
    FunctionsClient(QPointer<HttpTransport> transport, QString functionsUrl);

    QCoro::Task<FunctionResponse> invoke(const QString& name, const FunctionBody& body = {},
                                         const HeaderList& headers = {}) const;
    QCoro::Task<FunctionResponse> invoke(const QString& name,
                                         const FunctionInvokeOptions& options) const;

private:
    QPointer<HttpTransport> m_transport;
    QString m_functionsUrl;
};

} // namespace halvio::supabase
