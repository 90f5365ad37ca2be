/*
 * Builds a one-row search field with a clear button and a filter button, and passes the user's
 * actions on through two callbacks, either of which may be empty. A submit sends the trimmed text
 * and swaps the search icon for a ring for a short fixed time; clearing sends an empty text. What
 * is visible is decided in one place, from the searching flag and the field's text.
 */
#include "app/marketplace/marketplace_search_bar.h"

#include "app/core/loading_spinner.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace halvio {

MarketplaceSearchBar::MarketplaceSearchBar(std::function<void(QString)> onSearch,
                                           std::function<void()> onFilter, QWidget* parent)
    : QWidget(parent)
    , m_onSearch(std::move(onSearch))
    , m_onFilter(std::move(onFilter)) {
    setObjectName(u"marketplaceSearchBar"_s);
    setFixedHeight(48);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 4, 0);
    const QColor icon = ThemeData::of(this).colors.textSecondary;
    m_icon = new QLabel(this);
    m_icon->setPixmap(Icons::pixmap(u"search"_s, icon, 20));
    row->addWidget(m_icon);
    m_ring = new QLabel(this);
    m_ring->setObjectName(u"marketplaceSearchRing"_s);
    m_ring->setPixmap(Icons::pixmap(u"autorenew"_s, ThemeData::of(this).colors.info, 20));
    // The ring and the clear button start hidden, matching a flag that is false and a field that
    // is empty. The layout gives hidden widgets no room, so icon and ring appear in the same spot.
    m_ring->hide();
    row->addWidget(m_ring);
    _controller = new QLineEdit(this);
    _controller->setObjectName(u"marketplaceSearchField"_s);
    _controller->setPlaceholderText(u"ابحث عن منتج، خدمة، أو فئة..."_s);
    _controller->setFrame(false);
    row->addWidget(_controller, 1);
    m_clear = new QToolButton(this);
    m_clear->setObjectName(u"marketplaceSearchClear"_s);
    m_clear->setIcon(Icons::icon(u"close"_s, icon, 18));
    m_clear->setAutoRaise(true);
    m_clear->hide();
    row->addWidget(m_clear);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    row->addWidget(line);
    auto* filter = new QToolButton(this);
    filter->setObjectName(u"marketplaceSearchFilter"_s);
    filter->setIcon(Icons::icon(u"tune"_s, ThemeData::of(this).colors.info, 22));
    filter->setToolTip(u"الفلاتر"_s);
    filter->setAutoRaise(true);
    row->addWidget(filter);
    connect(_controller, &QLineEdit::returnPressed, this, &MarketplaceSearchBar::_performSearch);
    connect(m_clear, &QToolButton::clicked, this, &MarketplaceSearchBar::_clearSearch);
    connect(filter, &QToolButton::clicked, this, [this] {
        if (m_onFilter)
            m_onFilter();
    });
}

void MarketplaceSearchBar::redraw() {
    m_icon->setVisible(!m_searching);
    m_ring->setVisible(m_searching);
    m_clear->setVisible(!_controller->text().isEmpty());
}

void MarketplaceSearchBar::_performSearch() {
    const QString text = _controller->text().trimmed();
    // Blank text is not a search; going back to the unfiltered list is the clear button's job.
    if (text.isEmpty())
        return;
    // Noted before the flag is set, because it decides whether a timer is already running. With
    // submits at 0 and 300 ms both texts reach the page, but the ring goes out at 500 ms and not
    // at 800.
    const bool first = !m_searching;
    m_searching = true;
    redraw();
    if (m_onSearch)
        m_onSearch(text);
    // The ring shows for half a second after the first of quick submits.
    if (first) {
        QPointer self{this};
        // The widget is the timer's context object, so its destruction cancels the pending call.
        QTimer::singleShot(500, this, [self] {
            if (!self)
                return;
            self->m_searching = false;
            self->redraw();
        });
    }
}

// Leaves the searching flag alone, so a ring that is showing still ends with its own timer.
void MarketplaceSearchBar::_clearSearch() {
    _controller->clear();
    redraw();
    if (m_onSearch)
        m_onSearch(QString());
}

} // namespace halvio
