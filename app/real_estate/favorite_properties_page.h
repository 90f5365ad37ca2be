#pragma once

#include "app/real_estate/real_estate_context.h"
#include "app/real_estate/real_estate_property.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace halvio {

class PropertyListView;

// The listings the user marked as favourites, newest mark first; the heart removes one.
class FavoritePropertiesPage : public QWidget {
    Q_OBJECT
public:
    explicit FavoritePropertiesPage(RealEstateContext context, QWidget* parent = nullptr);

    const QList<RealEstateProperty>& listings() const;
    bool isBusy() const;

    QCoro::Task<> _loadFavoriteProperties();
    QCoro::Task<> _toggleFavorite(QString id);
    void _openPropertyDetails(const RealEstateProperty& listing);

Q_SIGNALS:
    void loaded();
    // The empty list's "تصفح العقارات": the host shows its first tab.
    void browseRequested();

private:
    QWidget* emptyState();

    RealEstateContext m_context;
    PropertyListView* m_view = nullptr;
};

} // namespace halvio
