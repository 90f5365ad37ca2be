#pragma once

#include "app/marketplace/marketplace_context.h"
#include "app/marketplace/marketplace_product.h"
#include "platform/async/generation.h"
#include "platform/async/single_flight.h"

#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace halvio {

// The full screen of one listing, opened by its id: pictures, price, description, facts,
// further details, the seller and the contacts; the heart and a menu (the owner edits,
// deletes and shares; anyone else shares and reports). Offline, or when the read fails, the
// copy of the last 24 hours shows.
class ProductDetailsPage : public QWidget {
    Q_OBJECT
public:
    ProductDetailsPage(MarketplaceContext context, QString productId, QWidget* parent = nullptr);

    const std::optional<MarketplaceProduct>& product() const { return m_product; }
    bool isLoading() const { return m_loading; }
    QList<QPair<QString, QString>> _buildMenuItems() const;
    void _handleMenuAction(const QString& value);
    void _openChatSafe();

    static QString cacheKey(const QString& productId);

Q_SIGNALS:
    void loaded();

private:
    QCoro::Task<> _loadProduct();
    QCoro::Task<> _toggleFavorite();
    QCoro::Task<> _openEditPage();
    QCoro::Task<> _deleteProduct();
    void rebuild();
    QWidget* _buildImageSection();
    QWidget* _buildTitleAndPrice();
    QWidget* _buildDescription();
    QWidget* _buildBasicInfo();
    QWidget* _buildShowDetailsButton();
    QWidget* _buildAdditionalDetails();
    QWidget* _buildInfoRow(const QString& label, const QString& value);
    QWidget* _buildSellerInfo();
    QWidget* _buildContactButtons();
    bool isOwner() const;

    MarketplaceContext m_context;
    QString m_productId;
    std::optional<MarketplaceProduct> m_product;
    bool m_loading = true;
    bool m_detailsExpanded = false;
    QLabel* m_title = nullptr;
    QToolButton* m_heart = nullptr;
    QToolButton* m_menu = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    Generation m_loads;
    SingleFlight<> m_chat;
    SingleFlight<> m_favorite;
};

} // namespace halvio
