#pragma once

#include "app/real_estate/real_estate_context.h"
#include "app/real_estate/real_estate_property.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace halvio {

class PropertyListView;

// The user's own listings, active and hidden, each with its status, views and the owner's
// actions: open, edit, show or hide, delete.
class MyPropertiesPage : public QWidget {
    Q_OBJECT
public:
    explicit MyPropertiesPage(RealEstateContext context, QWidget* parent = nullptr);

    const QList<RealEstateProperty>& listings() const;
    bool isBusy() const;

    QCoro::Task<> _loadMyProperties();
    QCoro::Task<> _openPropertyDetails(RealEstateProperty listing);
    QCoro::Task<> _editProperty(RealEstateProperty listing);
    QCoro::Task<> _togglePropertyVisibility(RealEstateProperty listing);
    QCoro::Task<> _deleteProperty(RealEstateProperty listing);
    QCoro::Task<> _addProperty();

Q_SIGNALS:
    void loaded();

private:
    QWidget* entry(const RealEstateProperty& listing);
    QWidget* emptyState();

    RealEstateContext m_context;
    PropertyListView* m_view = nullptr;
};

} // namespace halvio
