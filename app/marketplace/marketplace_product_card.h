#pragma once

#include "app/marketplace/marketplace_context.h"
#include "app/marketplace/marketplace_product.h"
#include "platform/async/single_flight.h"

#include <QWidget>

#include <functional>

class QMenu;
class QToolButton;
class QLabel;

namespace halvio {

// One listing as a compact grid card, a full list card (contacts, details and a menu) or a
// large card. It counts one view per card, reports taps and its heart to the page, and offers
// share, report, and for the owner edit and delete.
class MarketplaceProductCard : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onTap;
        std::function<void()> onFavorite;
        std::function<void()> onRefresh;
    };

    MarketplaceProductCard(MarketplaceContext context, MarketplaceProduct product, QString layout,
                           Callbacks callbacks, QWidget* parent = nullptr);

    const MarketplaceProduct& product() const { return m_product; }
    // The heart is off while its request runs.
    void setFavoriteBusy(bool busy);
    // The menu's entries for the signed-in user: value and label.
    QList<QPair<QString, QString>> _buildMenuItems() const;
    void _handleMenuAction(const QString& value);
    // Starts the chat with the seller unless one is being opened.
    void _openChatSafe();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* _buildImageSection(int height);
    QWidget* _buildGridCard();
    QWidget* _buildListCard(bool large);
    QWidget* _buildAdditionalInfo();
    QWidget* _buildContactButtons();
    QWidget* sellerLine(bool large);
    QWidget* chipsRow();
    QToolButton* favoriteButton(int size);
    QLabel* priceLabel(qreal scale);
    QCoro::Task<> _incrementViews();
    QCoro::Task<> _openEdit();
    QCoro::Task<> _deleteProduct();
    bool isOwner() const;

    MarketplaceContext m_context;
    MarketplaceProduct m_product;
    QString m_layout;
    Callbacks m_callbacks;
    QToolButton* m_heart = nullptr;
    QLabel* m_views = nullptr;
    SingleFlight<> m_chat;
};

} // namespace halvio
