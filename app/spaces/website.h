#pragma once

#include <QJsonObject>
#include <QString>

namespace halvio {

// One named link of a space's websites list. Two entries are equal when their name and url
// are; the id takes no part.
class Website {
public:
    QString id;
    QString name;
    QString url;

    // A missing id becomes the current time in epoch milliseconds.
    static Website fromJson(const QJsonObject& map);
    QJsonObject toJson() const;

    bool operator==(const Website& other) const { return name == other.name && url == other.url; }
};

size_t qHash(const Website& w, size_t seed = 0) noexcept;

} // namespace halvio
