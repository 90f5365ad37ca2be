#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace halvio {

// One entry of the TV list: its display name and its stream address (a setting; empty when
// this machine has none). A channel is its position in the list.
struct TvChannel {
    QString name;
    QString url;

    static constexpr int kCount = 199;
    // The names in list order; several channels occur more than once.
    static const QStringList& names();
    // The list with the addresses of the settings (position → address).
    static QList<TvChannel> channels(const QHash<int, QString>& addresses);
};

} // namespace halvio
