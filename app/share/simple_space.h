#pragma once

#include <QJsonObject>
#include <QString>

namespace halvio {

// One space as the share picker lists it.
struct SimpleSpace {
    QString id;
    QString name;
    QString imageUrl; // empty when the space has no picture
    int followersCount = 0;

    static SimpleSpace fromMap(const QJsonObject& map);
};

} // namespace halvio
