#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace halvio {

// One application listed in the main menu: a row of `linked_apps`.
class LinkedApp {
public:
    enum class IconSource {
        DefaultAsset, // no icon: the application's own icon
        Network,      // a web address
        Asset,        // the path of one of the application's assets
    };

    std::optional<qint64> id;
    QString appName;
    std::optional<QString> deepLink;
    std::optional<QString> storeLink;
    std::optional<QString> iconUrl;

    // A row read leniently (the column, else its camelCase key). None when a present text
    // field holds another type: that row cannot be shown, the others still can.
    static std::optional<LinkedApp> fromMap(const QJsonObject& row);

    // Every readable row of an answer, in its order; a row that fromMap refuses is left out
    // (and counted in `skipped` when given). Anything but an array gives none.
    static QList<LinkedApp> listFromRows(const QJsonValue& rows, int* skipped = nullptr);

    IconSource iconSource() const;

    // The links as they may be opened: the store link over https or http, the deep link also
    // through the product's own scheme. None when missing, unparsable or refused.
    std::optional<QUrl> openableDeepLink() const;
    std::optional<QUrl> openableStoreLink() const;

    // Whether `url` may be handed to the system: https or http with a host and no credentials,
    // or (when `allowAppScheme`) a link of the product's own scheme. Every other scheme is
    // refused, known or not.
    static bool isOpenable(const QUrl& url, bool allowAppScheme);
};

} // namespace halvio
