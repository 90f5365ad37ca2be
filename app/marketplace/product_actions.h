#pragma once

#include "app/marketplace/marketplace_context.h"
#include "app/marketplace/marketplace_product.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

class QWidget;

namespace halvio {

// The actions the product card and the details page share: the in-app chat with the seller,
// the report dialog, the share text, the delete confirmation and the telephone and WhatsApp
// links. Each takes the widget it works over and shows nothing once that widget is gone.
class ProductActions {
public:
    static constexpr int kSnackMs = 4000;

    // `failurePrefix`: the card's "فشل فتح المحادثة: " or the page's "فشل في فتح المحادثة: ".
    static QCoro::Task<> openChat(QPointer<QWidget> from, MarketplaceContext context,
                                  MarketplaceProduct product, QString failurePrefix);
    // The dialog, then the report; a repeat is told so.
    static QCoro::Task<> report(QPointer<QWidget> from, MarketplaceContext context,
                                QString productId);
    static QCoro::Task<> _submitReport(QPointer<QWidget> from, MarketplaceContext context,
                                       QString productId, QString reason, QString details);
    static void share(QWidget* from, const MarketplaceContext& context,
                      const MarketplaceProduct& product);
    // True when the owner confirmed and the listing went.
    static QCoro::Task<bool> confirmAndDelete(QPointer<QWidget> from, MarketplaceContext context,
                                              QString productId);
    // Opens the link when the desktop can; nothing happens otherwise.
    // A number this machine cannot open says so over `from`.
    static void call(QWidget* from, const MarketplaceContext& context,
                     const MarketplaceProduct& product);
    static void whatsApp(QWidget* from, const MarketplaceContext& context,
                         const MarketplaceProduct& product);

    static void success(QWidget* from, const QString& text);
    static void failure(QWidget* from, const QString& text);
    // The error's own text: a UserFacingError's message, else the error's description.
    static QString describe(const std::exception& e);
};

} // namespace halvio
