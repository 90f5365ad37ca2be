#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <initializer_list>

namespace halvio::supabase {

// Named arguments of a database function. Kept in the order given: a GET or HEAD call puts
// them in the query string in that order (a QJsonObject would sort them by name).
class RpcArguments {
public:
    RpcArguments() = default;
    RpcArguments(std::initializer_list<QPair<QString, QJsonValue>> args)
        : m_args(args) {}
    RpcArguments(const QJsonObject& object);

    RpcArguments& add(const QString& name, const QJsonValue& value);
    const QList<QPair<QString, QJsonValue>>& items() const { return m_args; }
    bool isEmpty() const { return m_args.isEmpty(); }
    // The JSON body, members in the given order; undefined values are left out.
    QByteArray toJson() const;

private:
    QList<QPair<QString, QJsonValue>> m_args;
};

} // namespace halvio::supabase
