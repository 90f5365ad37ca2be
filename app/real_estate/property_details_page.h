#pragma once

#include "app/real_estate/real_estate_context.h"
#include "app/real_estate/real_estate_property.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>

class QLabel;
class QToolButton;

namespace halvio {

// One listing in full: photos, title and price, location with its map link, facts,
// description, features, nearby amenities, owner and the contact actions. Visitors favourite,
// share, report and write to the owner; the owner opens the listing's settings instead.
class PropertyDetailsPage : public QWidget {
    Q_OBJECT
public:
    PropertyDetailsPage(RealEstateContext context, RealEstateProperty listing,
                        QWidget* parent = nullptr);

    // Reads listing `propertyId` and pushes its page over `from`, or says it is not there. The
    // page keeps `context`, and what it points into, alive.
    static void openById(QWidget* from, std::shared_ptr<const RealEstateContext> context,
                         const QString& propertyId);

    const RealEstateProperty& property() const { return _property; }
    bool isFavorite() const { return _isFavorite; }
    bool isOwner() const { return _isOwner; }

    QCoro::Task<> _incrementViews();
    QCoro::Task<> _toggleFavorite();
    void _shareProperty();
    QCoro::Task<> _showReportDialog();
    QCoro::Task<> _openPropertySettings();
    void _openMap();
    void _primaryContact();
    void _makePhoneCall(const QString& number);
    void _openWhatsApp(const QString& number);
    QCoro::Task<> _sendAppMessage();

Q_SIGNALS:
    void viewsCounted();

private:
    QWidget* _buildImageSliver();
    QWidget* _buildTitleAndPrice();
    QWidget* _buildLocation();
    QWidget* _buildPropertyDetails();
    QWidget* _buildDetailItem(const QString& icon, const QString& text, QWidget* parent);
    QWidget* _buildDescription();
    QWidget* _buildFeatures(const QString& title, const QStringList& items, const QColor& colour,
                            const QString& icon, const QString& objectName);
    QWidget* _buildOwnerInfo();
    QWidget* _buildContactButtons();
    QWidget* _buildBottomActions();
    void showFavorite();

    RealEstateContext m_context;
    RealEstateProperty _property;
    bool _isFavorite = false;
    bool _isOwner = false;
    int _currentImageIndex = 0;
    QLabel* m_views = nullptr;
    QToolButton* m_topHeart = nullptr;
    QToolButton* m_bottomHeart = nullptr;
    QList<QLabel*> m_dots;
};

} // namespace halvio
