/*
 * Shows one of three stacked pages: placeholders at index 0, the empty state at 1, the lazy list
 * at 2. The setters change the members first and then either call show(), which picks the page and
 * resets the list, or tell the list which rows changed so that it keeps its position. The list
 * holds no data itself; its delegate reads m_listings and m_footer on each call.
 */
#include "app/real_estate/property_list_view.h"

#include "app/real_estate/property_skeleton.h"
#include "platform/ui/lazy_list.h"

#include <QLabel>
#include <QPushButton>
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
    // The stack becomes the parent and so the owner of the empty state, which must not be null.
    emptyState->setParent(m_stack);
    m_stack->addWidget(emptyState);
    m_list = new LazyList(LazyList::Mode::Vertical, m_stack);
    m_list->setObjectName(u"propertyList"_s);
    m_list->setSpacing(16);
    m_list->setEstimatedExtent(460);
    // The footer is one extra row after the listings: 20 listings and a loading footer make 21
    // rows, with the footer at index 20.
    m_list->setDelegate(
        [this] { return int(m_listings.size()) + (m_footer == Footer::None ? 0 : 1); },
        [this](int index) {
            return index < m_listings.size() ? m_build(m_listings.at(index)) : footerRow();
        });
    connect(m_list, &LazyList::nearEnd, this, &PropertyListView::nearEnd);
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
    m_footer = Footer::None;
    m_error.clear();
    show();
}

void PropertyListView::appendListings(const QList<RealEstateProperty>& listings) {
    if (listings.isEmpty())
        return;
    // Taken before the append: with 20 listings shown, 10 more go in at row 20 and a footer moves
    // from row 20 to 30.
    const int at = int(m_listings.size());
    m_listings += listings;
    if (m_busy || m_stack->currentIndex() != 2) {
        show();
        return;
    }
    m_list->insertRows(at, int(listings.size()));
}

void PropertyListView::setFooter(Footer footer, const QString& error) {
    const Footer before = m_footer;
    m_footer = footer;
    m_error = error;
    // With the list page hidden there are no rows to adjust; show() resets the list before it
    // appears, and the delegate then counts the footer.
    if (m_busy || m_stack->currentIndex() != 2)
        return;
    const int at = int(m_listings.size());
    if (before == Footer::None && footer != Footer::None)
        m_list->insertRows(at, 1);
    else if (before != Footer::None && footer == Footer::None)
        m_list->removeRows(at, 1);
    else if (footer != Footer::None)
        m_list->rowsChanged(at);
}

QWidget* PropertyListView::footerRow() {
    auto* row = new QWidget;
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(16, 0, 16, 16);
    // The delegate asks for this row only when the footer isn't None, so whatever is not Loading
    // here is Failed.
    if (m_footer == Footer::Loading) {
        row->setObjectName(u"propertyListMoreLoading"_s);
        column->addWidget(new PropertySkeleton(row));
        return row;
    }
    row->setObjectName(u"propertyListMoreFailed"_s);
    auto* text = new QLabel(m_error, row);
    text->setObjectName(u"propertyListMoreError"_s);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto* retry = new QPushButton(u"إعادة المحاولة"_s, row);
    retry->setObjectName(u"propertyListRetry"_s);
    retry->setCursor(Qt::PointingHandCursor);
    connect(retry, &QPushButton::clicked, this, &PropertyListView::retryRequested);
    column->addWidget(retry, 0, Qt::AlignHCenter);
    return row;
}

// Busy wins over empty, and empty wins over the list, so a footer without listings isn't seen.
// Within this class the name hides QWidget::show().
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
