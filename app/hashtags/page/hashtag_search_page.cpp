/*
 * Runs the hashtag search screen: a field on top and a scrolled column below that is redrawn from
 * the page's state. Typing goes through a pause timer to a search coroutine, while the followed
 * and popular lists load on their own from the constructor. Each of these paths first updates its
 * list and flag and then calls rebuild(), which alone decides what is visible. Searches carry a
 * ticket from a shared generation counter, so an answer that comes too late is dropped. A tile's
 * click pushes the hashtag's page on the navigator.
 */
#include "app/hashtags/page/hashtag_search_page.h"

#include "app/core/error_utils.h"
#include "app/hashtags/hashtags_api.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcHashtagSearch, "halvio.hashtags.search")

HashtagSearchPage::HashtagSearchPage(HashtagPageOptions options, QWidget* parent)
    : QWidget(parent)
    , m_options(options) {
    setObjectName(u"hashtagSearchPage"_s);
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    // Only the api is used on this page; the rest of the options is carried along for the hashtag
    // pages opened from the tiles.
    Q_ASSERT(m_options.api);
    const ThemeData& theme = ThemeData::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName(u"hashtagSearchBar"_s);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 8);
    auto* back = new QToolButton(bar);
    back->setObjectName(u"hashtagSearchBack"_s);
    back->setAutoRaise(true);
    back->setToolTip(u"رجوع"_s);
    back->setIcon(Icons::icon(u"arrow_forward"_s, theme.colors.icon));
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::maybeOf(this); navigator && navigator->canPop())
            navigator->pop();
    });
    row->addWidget(back);
    m_field = new QLineEdit(bar);
    m_field->setObjectName(u"hashtagSearchField"_s);
    m_field->setPlaceholderText(u"البحث عن الهاشتاجات..."_s);
    m_field->setClearButtonEnabled(true);
    m_field->addAction(Icons::icon(u"search"_s, theme.colors.icon), QLineEdit::LeadingPosition);
    m_field->setFrame(false);
    row->addWidget(m_field, 1);
    column->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_body = new QWidget(scroll);
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(m_body);
    column->addWidget(scroll, 1);

    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_pause->setInterval(kTypingPauseMs);
    // A text change only (a caret move sends nothing), after a pause in typing.
    connect(m_field, &QLineEdit::textChanged, this, [this] {
        // An emptied field brings the default lists back at once, with no pause. Otherwise start()
        // restarts a running timer: with keys at 0, 100 and 200 ms and a pause of 300, the one
        // search begins at about 500 ms.
        if (m_field->text().trimmed().isEmpty()) {
            m_pause->stop();
            _onSearchChanged();
        } else {
            m_pause->start();
        }
    });
    connect(m_pause, &QTimer::timeout, this, &HashtagSearchPage::_onSearchChanged);
    // Needs the field, the body and its column, so it comes after they are made. Both default
    // lists still count as loading here, so this first drawing shows the busy line.
    rebuild();
    spawn(_loadPopularHashtags(), u"popular hashtags"_s);
    spawn(_loadFollowedHashtags(), u"followed hashtags"_s);
    // The field is the timer's context object: if it is destroyed within the 300 ms, the call is
    // dropped.
    QTimer::singleShot(300, m_field, [field = m_field] { field->setFocus(); });
}

HashtagSearchPage::~HashtagSearchPage() = default;

QString HashtagSearchPage::tileCounts(qint64 posts, qint64 followers) {
    return HashtagPage::formatCount(posts) + u" منشور · "_s + HashtagPage::formatCount(followers) +
           u" متابع"_s;
}

void HashtagSearchPage::_onSearchChanged() {
    const QString query = m_field->text().trimmed();
    if (query.isEmpty()) {
        // Makes the ticket of a running search stale, so its answer cannot refill the list cleared
        // below. That search then returns without touching the busy flag, which is why the flag is
        // reset here.
        m_searches.invalidate();
        _searchResults.clear();
        _isSearching = false;
        rebuild();
        return;
    }
    spawn(_searchHashtags(query), u"hashtag search"_s);
}

// The query is taken by value because the coroutine outlives the caller's local string. Each call
// takes a new ticket, which makes the earlier ones stale: if "ab" is answered after "abc" was
// sent, the answer for "ab" is ignored.
QCoro::Task<> HashtagSearchPage::_searchHashtags(QString query) {
    QPointer self{this};
    const Generation::Ticket ticket = m_searches.next();
    _isSearching = true;
    rebuild();
    HashtagsApi* api = m_options.api;
    try {
        const QList<HashtagSummary> rows = co_await api->searchHashtags(query, 20);
        // A stale search leaves the list and the busy flag alone, since they now belong to the
        // newer search or were reset when the field was cleared.
        if (!self || !ticket.isCurrent())
            co_return;
        _searchResults = rows;
    } catch (const std::exception& e) {
        if (!self || !ticket.isCurrent())
            co_return;
        qCDebug(lcHashtagSearch) << "hashtag search failed:" << ErrorUtils::errorText(e);
    }
    // Reached by the current search whether it succeeded or failed, so the busy line goes away in
    // both cases.
    _isSearching = false;
    rebuild();
    Q_EMIT resultsShown();
}

// A failure is only logged: the list stays as it was and the loading flag is still cleared, so the
// page does not wait forever. If there is text in the field by then, rebuild() keeps showing the
// search and the list appears once the field is emptied.
QCoro::Task<> HashtagSearchPage::_loadFollowedHashtags() {
    QPointer self{this};
    HashtagsApi* api = m_options.api;
    try {
        const QList<HashtagSummary> rows = co_await api->getUserFollowedHashtags(10);
        if (!self)
            co_return;
        _followedHashtags = rows;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcHashtagSearch) << "followed hashtags not read:" << ErrorUtils::errorText(e);
    }
    _isLoadingFollowed = false;
    rebuild();
}

// Works like the followed list but with its own flag, so the two may finish in either order;
// rebuild() fixes their order on the page.
QCoro::Task<> HashtagSearchPage::_loadPopularHashtags() {
    QPointer self{this};
    HashtagsApi* api = m_options.api;
    try {
        const QList<HashtagSummary> rows = co_await api->getPopularHashtags(10);
        if (!self)
            co_return;
        _popularHashtags = rows;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcHashtagSearch) << "popular hashtags not read:" << ErrorUtils::errorText(e);
    }
    _isLoadingPopular = false;
    rebuild();
}

void HashtagSearchPage::_navigateToHashtag(const QString& name) {
    Navigator::of(this).push(new HashtagPage(name, m_options));
}

// The tile is a flat button with a layout of labels inside. The badge is the caller's choice and
// is not worked out from the tag.
QWidget* HashtagSearchPage::_buildHashtagTile(const HashtagSummary& tag, bool showFollowedBadge,
                                              QWidget* parent) {
    const ThemeData& theme = ThemeData::of(this);
    auto* tile = new QPushButton(parent);
    tile->setObjectName(u"hashtagTile_"_s + tag.name);
    tile->setFlat(true);
    // The button has no text of its own, so assistive tools get the full name from here, even when
    // the visible one is shortened.
    tile->setAccessibleName(u"#"_s + tag.name);
    // A push button takes its size hint from its own text and icon, not from a layout put inside
    // it, so the height for the two lines is set by hand.
    tile->setMinimumHeight(60);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 6, 12, 6);
    auto* mark = new QLabel(u"#"_s, tile);
    mark->setFixedSize(40, 40);
    mark->setAlignment(Qt::AlignCenter);
    mark->setStyleSheet(u"background: %1; color: %2; border-radius: 8px; font-weight: bold;"_s.arg(
        theme.colors.surfaceContainerHighest.name(), theme.colors.primary.name()));
    row->addWidget(mark);
    auto* texts = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    auto* name = new QLabel(tile);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    // Measured after the bold font is set, since bold text is wider; a name over 260 pixels ends
    // in an ellipsis.
    name->setText(name->fontMetrics().elidedText(u"#"_s + tag.name, Qt::ElideRight, 260));
    nameRow->addWidget(name);
    if (showFollowedBadge) {
        auto* badge = new QLabel(u"متابع"_s, tile);
        badge->setObjectName(u"hashtagFollowedBadge"_s);
        badge->setStyleSheet(
            u"background: %1; color: %2; border-radius: 6px; padding: 1px 6px;"_s.arg(
                theme.colors.primary.name(), theme.colors.onPrimary.name()));
        nameRow->addWidget(badge);
    }
    nameRow->addStretch(1);
    texts->addLayout(nameRow);
    auto* counts = new QLabel(tileCounts(tag.postsCount, tag.followersCount), tile);
    counts->setObjectName(u"hashtagTileCounts"_s);
    texts->addWidget(counts);
    row->addLayout(texts, 1);
    auto* arrow = new QLabel(tile);
    arrow->setPixmap(Icons::pixmap(u"chevron_left"_s, theme.colors.icon, 20));
    row->addWidget(arrow);
    // A copy for the click handler: `tag` refers to a list entry that a later load or search may
    // replace while the tile still exists.
    const QString target = tag.name;
    connect(tile, &QPushButton::clicked, this, [this, target] { _navigateToHashtag(target); });
    return tile;
}

// Empties the column and fills it again from the current state, so it can be called after any
// change. Text in the field puts the search view before the default lists.
void HashtagSearchPage::rebuild() {
    const ThemeData& theme = ThemeData::of(this);
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Gone from the screen now, freed once the event is over.
            w->hide();
            w->deleteLater();
        }
        // This frees only the layout's item. The widget stays a child of the body until its
        // deferred deletion, and a stretch has no widget at all.
        delete item;
    }
    auto addText = [this](const QString& text, const QString& objectName) {
        auto* label = new QLabel(text, m_body);
        label->setObjectName(objectName);
        label->setAlignment(Qt::AlignCenter);
        m_column->addWidget(label);
    };
    auto section = [this, &theme](const QString& icon, const QString& title) {
        auto* head = new QWidget(m_body);
        auto* row = new QHBoxLayout(head);
        auto* mark = new QLabel(head);
        mark->setPixmap(Icons::pixmap(icon, theme.colors.primary, 20));
        row->addWidget(mark);
        auto* label = new QLabel(title, head);
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        row->addWidget(label, 1);
        m_column->addWidget(head);
    };
    if (!m_field->text().isEmpty()) {
        // Tested before the empty list, so a search still under way is not reported as having
        // found nothing.
        if (_isSearching) {
            addText(u"…"_s, u"hashtagSearchBusy"_s);
        } else if (_searchResults.isEmpty()) {
            auto* icon = new QLabel(m_body);
            icon->setPixmap(Icons::pixmap(u"search_off"_s, theme.colors.hint, 56));
            icon->setAlignment(Qt::AlignCenter);
            m_column->addWidget(icon);
            addText(u"لم يتم العثور على نتائج"_s, u"hashtagSearchNone"_s);
            addText(u"جرّب البحث بكلمات مختلفة"_s, u"hashtagSearchHint"_s);
        } else {
            for (const HashtagSummary& tag : _searchResults)
                m_column->addWidget(_buildHashtagTile(tag, false, m_body));
        }
        m_column->addStretch(1);
        return;
    }
    // A list that is still loading, empty or failed to load gets no heading and no divider.
    if (!_isLoadingFollowed && !_followedHashtags.isEmpty()) {
        section(u"bookmark"_s, u"الهاشتاجات المتابعة"_s);
        for (const HashtagSummary& tag : _followedHashtags)
            m_column->addWidget(_buildHashtagTile(tag, true, m_body));
        auto* divider = new QFrame(m_body);
        divider->setFrameShape(QFrame::HLine);
        divider->setLineWidth(4);
        m_column->addWidget(divider);
    }
    if (!_isLoadingPopular && !_popularHashtags.isEmpty()) {
        section(u"trending_up"_s, u"الهاشتاجات الشائعة"_s);
        for (const HashtagSummary& tag : _popularHashtags)
            m_column->addWidget(_buildHashtagTile(tag, false, m_body));
    }
    // Shown while either list is missing: if the followed tags arrive first, their tiles and the
    // divider stand above this line until the popular ones are in.
    if (isLoadingDefaults())
        addText(u"…"_s, u"hashtagSearchLoading"_s);
    // Takes up the spare height, so a short list stays at the top instead of being spread over the
    // page.
    m_column->addStretch(1);
}

} // namespace halvio
