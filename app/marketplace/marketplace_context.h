#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QWidget;

namespace halvio {

class LinkOpener;
class MarketplaceService;
namespace media {
class MediaPicker;
}

// What the marketplace screens are handed by the composition root.
struct MarketplaceContext {
    MarketplaceService* service = nullptr; // required
    // The direct chat with a user (its id), made when the backend lets the caller write.
    std::function<QCoro::Task<QString>(QString userId)> getOrCreateChat;
    // The conversation page of that chat.
    std::function<QWidget*(QString chatId, QString userId, QString name, QString avatar)> chatPage;
    media::MediaPicker* picker = nullptr;
    LinkOpener* links = nullptr; // null: the desktop's
    // The platform's sharing; false when nothing took the text.
    std::function<bool(QString text, QString subject)> shareText;
    QString webSiteUrl;
    QString whatsAppUrl;
    // The sign-in page, pushed when a signed-in action finds nobody signed in; null: none here.
    std::function<QWidget*()> loginPage;
    // A pushed page keeps the root alive as long as it lives.
    std::function<QWidget*(QWidget*)> keepAlive;
};

} // namespace halvio
