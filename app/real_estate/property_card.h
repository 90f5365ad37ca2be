#pragma once

#include "app/real_estate/real_estate_property.h"

#include <QFrame>

class QToolButton;

namespace halvio {

class NetworkImage;

// One listing in the lists: its main photo with the "جديد", "مميز" and photo-count badges,
// title, address, price, purpose, type and facts, description, owner and views, and the heart.
// Tapping the heart runs only the favourite action; anywhere else, the card's.
class PropertyCard : public QFrame {
    Q_OBJECT
public:
    // `withFavorite` false: the heart shows and does nothing.
    PropertyCard(const RealEstateProperty& listing, bool withFavorite, QWidget* parent = nullptr);

    const RealEstateProperty& listing() const { return m_listing; }
    QToolButton* heart() const { return m_heart; }
    NetworkImage* photo() const { return m_photo; }

    static QColor purposeColor(PropertyPurpose purpose);

Q_SIGNALS:
    void tapped();
    void favoriteTapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* _buildPropertyImage();
    QWidget* _buildPlaceholderImage(QWidget* parent);
    QWidget* _buildPropertyDetail(const QString& icon, const QString& text, QWidget* parent);

    RealEstateProperty m_listing;
    NetworkImage* m_photo = nullptr;
    QToolButton* m_heart = nullptr;
};

} // namespace halvio
