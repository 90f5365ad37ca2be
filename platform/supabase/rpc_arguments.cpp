/*
 * Builds the argument list of a database function call and writes it as a JSON object by hand,
 * because a QJsonObject would lose the order the caller gave.
 */
#include "platform/supabase/rpc_arguments.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace halvio::supabase {

RpcArguments::RpcArguments(const QJsonObject& object) {
    for (auto it = object.begin(); it != object.end(); ++it)
        m_args.append({it.key(), it.value()});
}

RpcArguments& RpcArguments::add(const QString& name, const QJsonValue& value) {
    m_args.append({name, value});
    return *this;
}

QByteArray RpcArguments::toJson() const {
    QByteArray out("{");
    bool first = true;
    for (const auto& [name, value] : m_args) {
        if (value.isUndefined())
            continue;
        if (!first)
            out.append(',');
        // Reached only for values that are written, so a skipped undefined one leaves no stray
        // comma.
        first = false;
        // A one-element array gives us QJsonDocument's escaping for the name and the value.
        QByteArray key = QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact);
        QByteArray val = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // Cuts off the array's brackets: ["id"] becomes "id".
        out.append(key.mid(1, key.size() - 2));
        out.append(':');
        out.append(val.mid(1, val.size() - 2));
    }
    out.append('}');
    return out;
}

} // namespace halvio::supabase
