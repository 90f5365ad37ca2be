#pragma once

#include "app/real_estate/real_estate_context.h"
#include "app/real_estate/real_estate_property.h"
#include "platform/async/generation.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace halvio {

class PropertyListView;

// The user's own listings, active and hidden, each with its status, views and the owner's
// actions: open, edit, show or hide, delete. A load reads the first page; the next ones come
// as the end of the list scrolls near, and a page that fails says so under the list with a
// retry button.
class MyPropertiesPage : public QWidget {
    Q_OBJECT
public:
    explicit MyPropertiesPage(RealEstateContext context, QWidget* parent = nullptr);

    const QList<RealEstateProperty>& listings() const;
    bool isBusy() const;
    // Whether rows follow the ones read; a page is being read.
    bool hasMore() const { return m_more; }
    bool isLoadingMore() const { return m_pages.isRunning(); }
    PropertyListView* view() const { return m_view; }

    QCoro::Task<> _loadMyProperties();
    // Reads the page after the rows read; nothing while a load or a page runs or at the end.
    void loadMore();
    QCoro::Task<> _openPropertyDetails(RealEstateProperty listing);
    QCoro::Task<> _editProperty(RealEstateProperty listing);
    QCoro::Task<> _togglePropertyVisibility(RealEstateProperty listing);
    QCoro::Task<> _deleteProperty(RealEstateProperty listing);
    QCoro::Task<> _addProperty();

Q_SIGNALS:
    void loaded();
    // A further page was read (or failed).
    void moreLoaded();

private:
    QCoro::Task<> _loadMoreProperties();
    QWidget* entry(const RealEstateProperty& listing);
    QWidget* emptyState();

    RealEstateContext m_context;
    PropertyListView* m_view = nullptr;
    Generation m_loads;
    int m_offset = 0; // rows read, converted or not
    bool m_more = false;
    SingleFlight<> m_pages;
};

} // namespace halvio
