#pragma once

#include "app/real_estate/real_estate_property.h"

#include <QList>
#include <QWidget>

#include <functional>

class QStackedWidget;

namespace halvio {

class LazyList;

// The body of the own and favourite lists: eight placeholders while busy, the page's empty
// state, or one entry per listing built as it nears the viewport.
class PropertyListView : public QWidget {
    Q_OBJECT
public:
    using EntryBuilder = std::function<QWidget*(const RealEstateProperty&)>;

    PropertyListView(QWidget* emptyState, EntryBuilder build, QWidget* parent = nullptr);

    void setBusy(bool busy);
    void setListings(QList<RealEstateProperty> listings);
    const QList<RealEstateProperty>& listings() const { return m_listings; }
    bool isBusy() const { return m_busy; }
    LazyList* list() const { return m_list; }

private:
    void show();

    EntryBuilder m_build;
    QList<RealEstateProperty> m_listings;
    bool m_busy = true;
    QStackedWidget* m_stack = nullptr;
    LazyList* m_list = nullptr;
};

} // namespace halvio
