/*
 * Runs the search screen: a text field over a scrolled column that shows recent searches,
 * suggestions or people. Typing filters the people read at the start right away and, after a
 * pause, asks SearchApi for suggestions; return opens the results page. The handlers and reads
 * change shared members, and rebuild turns those into widgets, so a change shows once rebuild has
 * run. The reads are coroutines that may end after the page is gone, so they test a QPointer
 * before touching it again. Opened hits go into the history, which is read again whenever the page
 * is shown.
 */
#include "app/search/search_page.h"

#include "app/core/error_utils.h"
#include "app/core/navigation.h"
#include "app/core/screen_opener.h"
#include "app/search/search_api.h"
#include "app/search/search_card.h"
#include "app/search/search_results_page.h"
#include "app/social_graph/person_row.h"
#include "app/social_graph/social_graph_api.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"
#include "platform/ui/text_direction.h"
#include "platform/ui/theme_data.h"

#include <QDateTime>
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

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcSearchPage, "halvio.search.page")

namespace {

QString pageOrElse(const QString& value, const QString& fallback) {
    return value.isEmpty() ? fallback : value;
}

} // namespace

SearchPage::SearchPage(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_history(m_options.history) {
    setObjectName(u"searchPage"_s);
    setLayoutDirection(Qt::RightToLeft);
    Q_ASSERT(m_options.search);
    const ThemeData& theme = ThemeData::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    m_field = new QLineEdit(bar);
    m_field->setObjectName(u"searchField"_s);
    m_field->setPlaceholderText(u"ابحث عن أشخاص، منشورات، مساحات..."_s);
    m_field->setClearButtonEnabled(true);
    m_field->addAction(Icons::icon(u"search"_s, theme.colors.icon), QLineEdit::LeadingPosition);
    m_field->setMinimumHeight(40);
    row->addWidget(m_field, 1);
    column->addWidget(bar);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_body = new QWidget(scroll);
    // The body and its column last as long as the page; rebuild swaps their contents, so the
    // scroll area keeps the same widget.
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(12, 4, 12, 12);
    m_column->setSpacing(6);
    scroll->setWidget(m_body);
    column->addWidget(scroll, 1);

    // Starting a running timer begins its interval anew, so a burst of keystrokes leads to one
    // search after the last of them.
    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_pause->setInterval(kTypingPauseMs);
    connect(m_field, &QLineEdit::textChanged, this, &SearchPage::_onSearchChanged);
    // The text is read when the pause ends, not when it began.
    connect(m_pause, &QTimer::timeout, this,
            [this] { spawn(_performSuggestions(m_field->text()), u"search suggestions"_s); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        const QString text = m_field->text().trimmed();
        if (text.isEmpty())
            return;
        // The results page remembers the query itself.
        Navigator::of(this).push(new SearchResultsPage(text, m_options));
    });
    // The history is read before the first rebuild, which shows it under the empty field. Both
    // need the field and the column made above, and _loadAllUsers rebuilds again as soon as it
    // starts.
    _loadRecentSearches();
    rebuild();
    spawn(_loadAllUsers(), u"search directory"_s);
    // The focus waits for the event loop, after the code that creates the page has returned. With
    // the field as context the call is dropped if the field is gone by then.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(); });
}

SearchPage::~SearchPage() = default;

QString SearchPage::typeLabel(const QString& type) {
    return SearchSuggestion::typeLabel(type);
}

QList<SearchSuggestion> SearchPage::suggestionsFor(const SearchResults& r) {
    QList<SearchSuggestion> out;
    for (const QString& kind : SearchSuggestion::kinds()) {
        // With six people and six jobs found, six people and four jobs are kept. A section with
        // fewer hits gives what it has, and the sections follow the order of kinds().
        const int count = kind == u"user"_s || kind == u"post"_s ? 6 : 4;
        out.append(SearchSuggestion::ofKind(r, kind).mid(0, count));
    }
    return out;
}

// Keeps the people whose name or username contains the text, and puts names that begin with it
// first, each group by name. For "al", Alma and Alice come out as Alice, Alma, and then Omar Ali,
// who has it further in. The comparison ignores case but, unlike SearchMatch, does not fold marks
// or letter forms, and spaces in the text count.
QList<DirectoryUser> SearchPage::rankUsers(const QList<DirectoryUser>& users, const QString& text) {
    const QString q = text.toLower();
    QList<DirectoryUser> out;
    for (const DirectoryUser& u : users)
        if (u.name.toLower().contains(q) || u.username.toLower().contains(q))
            out.append(u);
    std::stable_sort(out.begin(), out.end(), [&q](const DirectoryUser& a, const DirectoryUser& b) {
        const bool af = a.name.toLower().startsWith(q), bf = b.name.toLower().startsWith(q);
        if (af != bf)
            return af;
        return a.name.toLower() < b.name.toLower();
    });
    return out;
}

QCoro::Task<> SearchPage::_loadAllUsers() {
    if (!m_options.directory)
        co_return;
    // The page can be closed while the directory is read; the pointer turns null then, and the
    // members must not be touched.
    QPointer self{this};
    // While this is set rebuild shows the loading line and nothing else, so it has to be cleared
    // on success and on failure alike.
    _loadingUsers = true;
    rebuild();
    SocialGraphApi* directory = m_options.directory;
    try {
        // Read once per page, bounded.
        const QList<DirectoryUser> users = co_await directory->fetchUsers(kDirectoryLimit);
        if (!self)
            co_return;
        _allUsers = users;
        // Text may have been typed during the read, so the filter is applied now. With an empty
        // field the directory keeps the order it came in, which rankUsers would change.
        _shownUsers = m_field->text().isEmpty() ? users : rankUsers(users, m_field->text());
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // A failed read is not shown to the user: the list of people stays empty, while history
        // and suggestions go on working.
        qCDebug(lcSearchPage) << "users directory not read:" << ErrorUtils::errorText(e);
    }
    _loadingUsers = false;
    rebuild();
}

void SearchPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Another page may have added to the history since, as the results page does with its query,
    // so it is read again on every show.
    _loadRecentSearches();
    // The history is visible only under an empty field; with text there the cards already shown
    // can stay.
    if (m_field->text().isEmpty())
        rebuild();
}

void SearchPage::_loadRecentSearches() {
    _recentSearches = m_history.load();
}

// Brings the page in line with the field after a change. An empty field goes back to the whole
// directory and the history, a text of spaces filters people but asks for no suggestions, and
// other text filters people and starts the pause. The cards of the last suggestions stay up during
// the pause, until a new answer replaces them.
void SearchPage::_onSearchChanged() {
    const QString text = m_field->text();
    if (text.isEmpty()) {
        m_pause->stop();
        // Stopping the timer does not reach a search already under way; this makes its late answer
        // count as outdated, or it would put suggestions back after the field was cleared.
        m_suggestionLoads.invalidate();
        _shownUsers = _allUsers;
        _suggestions.clear();
    } else {
        _shownUsers = rankUsers(_allUsers, text);
        if (text.trimmed().isEmpty()) {
            m_pause->stop();
            m_suggestionLoads.invalidate();
            _suggestions.clear();
        } else {
            m_pause->start();
        }
    }
    rebuild();
}

QCoro::Task<> SearchPage::_performSuggestions(QString text) {
    QPointer self{this};
    // The ticket is taken before the wait and tested after it. If "ca" is asked, then "cairo", and
    // "ca" answers last, its results are dropped instead of replacing the newer ones.
    const Generation::Ticket ticket = m_suggestionLoads.next();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        _suggestions.clear();
        rebuild();
        co_return;
    }
    SearchApi* search = m_options.search;
    // Six is the largest number suggestionsFor keeps of one kind, so a higher limit would show
    // nothing more.
    const SearchResults results = co_await search->searchEverything(trimmed, 6);
    if (!self || !ticket.isCurrent())
        co_return;
    _suggestions = suggestionsFor(results);
    // Kept beside the suggestions because the field may already hold other text when the cards are
    // built again.
    m_suggestedFor = trimmed;
    rebuild();
    // Sent after rebuild, so a receiver finds the new cards in place.
    Q_EMIT suggestionsShown();
}

QCoro::Task<> SearchPage::_addToRecentSearches(QString text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return;
    QPointer self{this};
    try {
        co_await m_history.addQuery(trimmed);
    } catch (const std::exception& e) {
        qCDebug(lcSearchPage) << "search not remembered:" << ErrorUtils::errorText(e);
    }
    if (!self)
        co_return;
    _loadRecentSearches();
    rebuild();
}

// Remembers an opened hit. The texts are taken by value because a coroutine can outlive the
// caller's strings. A failed write is logged and does not hinder the opening. The list is read
// again but not rebuilt, so the cards stay as they are while the hit opens.
QCoro::Task<> SearchPage::_addHitToHistory(QString refId, QString title, QString kind,
                                           QString subtitle) {
    QPointer self{this};
    // A hit without a title is remembered under its kind's name.
    const QString shown = title.trimmed().isEmpty() ? typeLabel(kind) : title;
    try {
        co_await m_history.addHit(refId, shown, kind, subtitle);
    } catch (const std::exception& err) {
        qCDebug(lcSearchPage) << "hit not remembered:" << ErrorUtils::errorText(err);
    }
    if (!self)
        co_return;
    _loadRecentSearches();
}

// Remembers the hit, then tries the ways to open it in order: the notes' search, the opener
// registered for the kind, and last the general SearchSuggestion::open. A listing kind without an
// opener falls through to that last step.
void SearchPage::openSuggestion(const SearchSuggestion& s) {
    spawn(_addHitToHistory(s.refId, s.title, s.type, s.subtitle), u"search history"_s);
    // A note found here leads to the notes' own search.
    if (s.type == u"note"_s) {
        ScreenOpener::of(this).openNotesSearch(this);
        return;
    }
    // A listing hit opens through its area when the area is there.
    SearchApi* search = m_options.search;
    if (!search || !search->openListing(this, s.type, s.refId))
        SearchSuggestion::open(this, s);
}

// Opens a remembered search by its kind. Apart from typed queries and notes, an entry needs its
// ref id to lead anywhere; without one it ends at the notice in the last line.
void SearchPage::openHistoryEntry(const SearchHistoryEntry& e) {
    const QString ref = e.refId.value_or(QString());
    if (e.type == u"query"_s) {
        // This sets off textChanged, so the page filters and suggests as if the text had been
        // typed. It also rebuilds the column before returning; the clicked card, whose lambda owns
        // this entry, survives because rebuild defers its deletion.
        m_field->setText(e.title);
        return;
    }
    if (e.type == u"user"_s && !ref.isEmpty()) {
        ScreenOpener::of(this).openProfile(this, ref, e.title);
        return;
    }
    if (e.type == u"note"_s) {
        ScreenOpener::of(this).openNotesSearch(this);
        return;
    }
    if (e.type == u"property"_s && !ref.isEmpty()) {
        ScreenOpener::of(this).openProperty(this, ref);
        return;
    }
    // Videos open as posts. A kind outside this table, or a route that pushRoute does not open,
    // leads to the notice.
    const QHash<QString, Route> routes{{u"post"_s, Route::Post},
                                       {u"video"_s, Route::Post},
                                       {u"space"_s, Route::Space},
                                       {u"community"_s, Route::Community}};
    if (routes.contains(e.type) && !ref.isEmpty() &&
        pushRoute(this, routes.value(e.type), {{u"id"_s, ref}}))
        return;
    ScreenOpener::showNotAvailable(this, typeLabel(e.type));
}

QWidget* SearchPage::card(const QString& title, const QString& subtitle, const QString& icon,
                          const QString& label, const QString& objectName) {
    // No query is passed, so history cards carry no marks, and no avatar, so they show the icon.
    auto* c = new SearchCard({title, subtitle, icon, label, false, false}, m_body);
    c->setObjectName(objectName);
    return c;
}

QWidget* SearchPage::userTile(const DirectoryUser& u) {
    const QString name = pageOrElse(u.name, u"مستخدم"_s);
    // The name with its level (read by the name itself), the blue mark only.
    auto* row = new PersonRow(u.id, name, u.avatarUrl, {u.isVerified, false}, m_body, 50);
    row->setObjectName(u"searchUser_"_s + u.id);
    if (u.isNewUser)
        row->addNameChip(u"جديد"_s, QColor(0x2E, 0x7D, 0x32), u"searchUserNew"_s);
    // A leading "@" has no direction of its own and would land on the far side of a Latin name in
    // this right-to-left page, hence the isolation.
    row->addLine(TextDirection::isolate(u"@"_s + pageOrElse(u.username, u.name)),
                 u"searchUserHandle"_s);
    // Only the first line of the bio is used: one of 95 characters shows 80 and an ellipsis, and
    // wrapping is turned off to keep it to one row.
    const QString bio = u.bio.section(u'\n', 0, 0).trimmed();
    if (!bio.isEmpty()) {
        row->addLine(bio.size() > 80 ? bio.left(80) + u"…"_s : bio, u"searchUserBio"_s);
        if (auto* line = row->findChild<QLabel*>(u"searchUserBio"_s))
            line->setWordWrap(false);
    }
    auto* message = new QToolButton;
    message->setObjectName(u"searchUserMessage_"_s + u.id);
    message->setAutoRaise(true);
    message->setToolTip(u"مراسلة"_s);
    message->setIcon(Icons::icon(u"chat_bubble_outline"_s, ThemeData::of(this).colors.icon));
    row->addTrailing(message);
    // The row and its message button share this hit, so opening the profile and writing to the
    // same person leave one history entry, "user:" and the id.
    const SearchSuggestion hit{u"user"_s,   name, TextDirection::isolate(u"@"_s + u.username),
                               u"person"_s, u.id, u.avatarUrl,
                               {}};
    connect(row, &PersonRow::activated, this, [this, hit] { openSuggestion(hit); });
    connect(message, &QToolButton::clicked, this, [this, hit] {
        spawn(_addHitToHistory(hit.refId, hit.title, hit.type, hit.subtitle), u"search history"_s);
        ScreenOpener::of(this).openChat(this, hit.refId, hit.title, hit.avatarUrl);
    });
    return row;
}

// Empties the column and fills it for the current state. The first case that holds wins: directory
// loading, empty field with the history, suggestions, no matching people, and last the people
// themselves. It starts no read itself, so callers update the members first.
void SearchPage::rebuild() {
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Gone from the screen now, freed once the event is over.
            w->hide();
            w->deleteLater();
        }
        // takeAt hands the item over, so it is freed here; deleting a layout item does not delete
        // its widget, which is why that is handled apart.
        delete item;
    }
    auto text = [this](const QString& t, const QString& name) {
        auto* label = new QLabel(t, m_body);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        m_column->addWidget(label);
    };
    if (_loadingUsers) {
        text(u"…"_s, u"searchLoading"_s);
    } else if (m_field->text().isEmpty()) {
        if (_recentSearches.isEmpty()) {
            text(u"لا توجد عمليات بحث حديثة"_s, u"searchNoHistory"_s);
        } else {
            auto* head = new QWidget(m_body);
            auto* row = new QHBoxLayout(head);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(new QLabel(u"عمليات البحث الأخيرة"_s, head), 1);
            auto* clear = new QPushButton(u"مسح الكل"_s, head);
            clear->setObjectName(u"searchClearHistory"_s);
            clear->setFlat(true);
            connect(clear, &QPushButton::clicked, this, [this] {
                QPointer self{this};
                // The list is read again once the task has finished; before that it could still
                // hold the old rows.
                QCoro::connect(m_history.clearAll(), this, [self] {
                    if (!self)
                        return;
                    self->_loadRecentSearches();
                    self->rebuild();
                });
            });
            row->addWidget(clear);
            m_column->addWidget(head);
            for (const SearchHistoryEntry& e : _recentSearches) {
                auto* line = new QWidget(m_body);
                line->setObjectName(u"searchHistoryRow"_s);
                auto* lineRow = new QHBoxLayout(line);
                lineRow->setContentsMargins(0, 0, 0, 0);
                QWidget* entry =
                    card(e.title, e.subtitle, e.type == u"query"_s ? u"history"_s : u"search"_s,
                         e.type == u"query"_s ? QString() : typeLabel(e.type),
                         u"searchHistory_"_s + e.id);
                // The entry is captured by value, because _recentSearches can be replaced while
                // the card is still on screen.
                connect(qobject_cast<QPushButton*>(entry), &QPushButton::clicked, this,
                        [this, e] { openHistoryEntry(e); });
                lineRow->addWidget(entry, 1);
                auto* remove = SearchCard::removeMark(u"searchHistoryRemove_"_s + e.id, line);
                const QString id = e.id;
                connect(remove, &QToolButton::clicked, this, [this, id] {
                    QPointer self{this};
                    QCoro::connect(m_history.removeById(id), this, [self] {
                        if (!self)
                            return;
                        self->_loadRecentSearches();
                        self->rebuild();
                    });
                });
                lineRow->addWidget(remove);
                m_column->addWidget(line);
            }
        }
    } else if (!_suggestions.isEmpty()) {
        for (int i = 0; i < _suggestions.size(); ++i) {
            const SearchSuggestion s = _suggestions.at(i);
            SearchCard::Fields fields{s.title, s.subtitle, s.icon, typeLabel(s.type)};
            // The marks belong to the text that found these hits. While "cair" grows to "cairo",
            // the old cards stay marked for "cair" until the next answer.
            fields.query = m_suggestedFor;
            if (s.type == u"user"_s) {
                fields.avatarUrl = s.avatarUrl;
                // A name alone is enough for SearchCard::showsAvatar, so a person without a
                // picture address still gets the round picture instead of the icon.
                fields.avatarName = s.title;
            }
            auto* c = new SearchCard(fields, m_body);
            c->setObjectName(u"searchSuggestion_"_s + s.type + u'_' + s.refId);
            connect(qobject_cast<QPushButton*>(c), &QPushButton::clicked, this,
                    [this, s] { openSuggestion(s); });
            m_column->addWidget(c);
        }
    } else if (_shownUsers.isEmpty()) {
        text(u"لا توجد نتائج"_s, u"searchNoResults"_s);
    } else {
        // At most 50 rows are built, and the heading counts those: 120 matches are headed with 50.
        const QList<DirectoryUser> shown = _shownUsers.mid(0, 50);
        auto* heading = new QLabel(u"النتائج ("_s + QString::number(shown.size()) + u")"_s, m_body);
        heading->setObjectName(u"searchUsersHeading"_s);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        m_column->addWidget(heading);
        for (const DirectoryUser& u : shown)
            m_column->addWidget(userTile(u));
    }
    // The stretch takes up the spare height, so a few cards stay at the top. It is a layout item
    // without a widget and goes with the rest at the next rebuild.
    m_column->addStretch(1);
}

} // namespace halvio
