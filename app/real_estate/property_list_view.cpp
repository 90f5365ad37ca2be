#include "app/real_estate/property_list_view.h"

#include "app/real_estate/property_skeleton.h"
#include "platform/ui/lazy_list.h"

#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

PropertyListView::PropertyListView(QWidget* emptyState, EntryBuilder build, QWidget* parent)
    : QWidget(parent)
    , m_build(std::move(build)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    auto* skeletons = new QScrollArea(m_stack);
    skeletons->setObjectName(u"propertyListSkeletons"_s);
    skeletons->setWidgetResizable(true);
    skeletons->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* l = new QVBoxLayout(inner);
    l->setContentsMargins(16, 8, 16, 8);
    for (int i = 0; i < 8; ++i)
        l->addWidget(new PropertySkeleton(inner));
    l->addStretch();
    skeletons->setWidget(inner);
    m_stack->addWidget(skeletons);
    emptyState->setParent(m_stack);
    m_stack->addWidget(emptyState);
    m_list = new LazyList(LazyList::Mode::Vertical, m_stack);
    m_list->setObjectName(u"propertyList"_s);
    m_list->setSpacing(16);
    m_list->setEstimatedExtent(460);
    m_list->setDelegate([this] { return int(m_listings.size()); },
                        [this](int index) { return m_build(m_listings.value(index)); });
    m_stack->addWidget(m_list);
    column->addWidget(m_stack);
    show();
}

void PropertyListView::setBusy(bool busy) {
    m_busy = busy;
    show();
}

void PropertyListView::setListings(QList<RealEstateProperty> listings) {
    m_listings = std::move(listings);
    show();
}

void PropertyListView::show() {
    if (m_busy) {
        m_stack->setCurrentIndex(0);
        return;
    }
    if (m_listings.isEmpty()) {
        m_stack->setCurrentIndex(1);
        return;
    }
    // A new list starts from its top.
    m_list->reset();
    m_stack->setCurrentIndex(2);
}

} // namespace halvio
