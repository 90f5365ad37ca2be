/*
 * Shows pending requests, followers and a people finder in three tabs, fed by coroutines that run
 * on the GUI side. The constructor draws each list in its loading state, starts three reads and
 * listens to the live request stream. Each answer is stored in a member, its loading flag is
 * cleared, and the matching show method redraws from that state. Answering a request edits the
 * stored list and redraws it. Finder text passes through a debounce timer into a ticketed search,
 * so only the latest search may write results. After a wait, each coroutine checks that the screen
 * still exists before touching members.
 */
#include "app/social_graph/follow_requests_screen.h"

#include "app/core/app_theme.h"
#include "app/core/loading_spinner.h"
#include "app/social_graph/follow_button.h"
#include "app/social_graph/follow_button_look.h"
#include "app/social_graph/follow_request_service.h"
#include "app/social_graph/person_row.h"
#include "app/social_graph/screen_title.h"
#include "app/social_graph/social_graph_api.h"
#include "app/social_graph/social_graph_rules.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/theme_data.h"

#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// A tab's body: optional field on top, then a scrolling column of rows.
QVBoxLayout* requestsTabList(QWidget* tab, QLineEdit* field) {
    // The layout is installed on the tab, so adding the field and the scroll area also makes the
    // tab their parent and owner.
    auto* outer = new QVBoxLayout(tab);
    outer->setContentsMargins(8, 8, 8, 8);
    if (field)
        outer->addWidget(field);
    auto* scroll = new QScrollArea(tab);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    // This stretch stays the last item for the life of the list: it pushes rows to the top, and
    // the two helpers below count on it being there.
    list->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    return list;
}

// Removes rows from the front until only the trailing stretch is left. A layout item does not own
// its widget, so both are released separately; the widget goes through deleteLater because the
// redraw may have been set off by a signal from that very row.
void requestsClearRows(QVBoxLayout* list) {
    while (list->count() > 1) {
        QLayoutItem* item = list->takeAt(0);
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
}

// Inserts just before the stretch. With two rows the count is 3, so the new row lands at index 2;
// in an empty list the count is 1 and it lands at 0.
void requestsAddRow(QVBoxLayout* list, QWidget* row) {
    list->insertWidget(list->count() - 1, row);
}

// The returned box has no parent until a list takes it in. An empty subline adds no second label.
QWidget* requestsEmptyState(const QString& line, const QString& subline, const QString& name) {
    auto* box = new QWidget;
    box->setObjectName(name);
    auto* l = new QVBoxLayout(box);
    l->addStretch(1);
    auto* title = new QLabel(line, box);
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    l->addWidget(title);
    if (!subline.isEmpty()) {
        auto* sub = new QLabel(subline, box);
        sub->setAlignment(Qt::AlignCenter);
        sub->setForegroundRole(QPalette::PlaceholderText);
        l->addWidget(sub);
    }
    l->addStretch(1);
    return box;
}

QWidget* requestsSpinner() {
    auto* box = new QWidget;
    box->setObjectName(u"listLoading"_s);
    auto* l = new QHBoxLayout(box);
    l->addStretch(1);
    l->addWidget(new LoadingSpinner(24, QColor(0x9E, 0x9E, 0x9E), 2, box));
    l->addStretch(1);
    return box;
}

SnackBarOptions requestsColoured(const QColor& background) {
    SnackBarOptions o;
    o.background = background;
    o.textColor = Qt::white;
    return o;
}

} // namespace

FollowRequestsScreen::FollowRequestsScreen(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(options) {
    setObjectName(u"followRequestsScreen"_s);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(makeScreenTitle(u"المستخدمون"_s, this));

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(u"followRequestsTabs"_s);
    auto* pages = new QStackedWidget(this);
    auto* pendingTab = new QWidget;
    auto* followersTab = new QWidget;
    auto* usersTab = new QWidget;
    // Both search fields start without a parent; requestsTabList places them in their tabs, which
    // then own them.
    m_followersField = new QLineEdit;
    m_followersField->setObjectName(u"followersSearch"_s);
    m_followersField->setPlaceholderText(u"ابحث في المتابعين"_s);
    m_followersField->setClearButtonEnabled(true);
    m_usersField = new QLineEdit;
    m_usersField->setObjectName(u"usersSearch"_s);
    m_usersField->setPlaceholderText(u"ابحث عن مستخدم للبدء بالمراسلة"_s);
    m_usersField->setClearButtonEnabled(true);
    m_pendingList = requestsTabList(pendingTab, nullptr);
    m_followersList = requestsTabList(followersTab, m_followersField);
    m_usersList = requestsTabList(usersTab, m_usersField);
    // The order here fixes the tab indexes: showPending writes its count to tab 0, and the icon
    // table below is read by the same index, so all three must be reordered together.
    for (const auto& [page, label] :
         {std::pair{pendingTab, u"الطلبات المعلقة"_s}, std::pair{followersTab, u"المتابعون"_s},
          std::pair{usersTab, u"المستخدمون"_s}}) {
        pages->addWidget(page);
        m_tabs->addTab(label);
    }
    // Whole tabs at every text size: where they do not fit, the strip scrolls sideways.
    root->addWidget(new TabStrip(m_tabs, this));
    root->addWidget(pages, 1);
    connect(m_tabs, &QTabBar::currentChanged, pages, &QStackedWidget::setCurrentIndex);
    // Each tab's icon, filled while it is the tab shown.
    const auto tabIcons = [this] {
        static const std::array<std::pair<QString, QString>, 3> names{
            {{u"schedule"_s, u"watch_later"_s},
             {u"people_outline"_s, u"people"_s},
             {u"person_outline"_s, u"person"_s}}};
        // Looked up on each run, because the same lambda serves a tab change and a theme change.
        const QColor color = AppTheme::getTextPrimaryColor(this);
        for (int i = 0; i < int(names.size()); ++i) {
            const QString& name = i == m_tabs->currentIndex() ? names[i].second : names[i].first;
            m_tabs->setTabIcon(i, Icons::icon(name, color, 24));
        }
    };
    m_tabs->setIconSize(QSize(24, 24));
    connect(m_tabs, &QTabBar::currentChanged, this, tabIcons);
    AppTheme::onThemeChange(this, tabIcons);

    // Each keystroke restarts the single-shot timer, so the filter runs once typing has paused:
    // keys at 0, 100 and 200 ms give one redraw at about 450 ms. The query is trimmed and
    // lowercased here, and showFollowers compares it with lowercased names.
    m_followersTimer = new QTimer(this);
    m_followersTimer->setSingleShot(true);
    m_followersTimer->setInterval(250);
    connect(m_followersTimer, &QTimer::timeout, this, [this] {
        m_followersQuery = m_followersField->text().trimmed().toLower();
        showFollowers();
    });
    // Only a change of the text counts: cursor moves and repeated values start nothing.
    connect(m_followersField, &QLineEdit::textChanged, this, [this] { m_followersTimer->start(); });
    m_usersTimer = new QTimer(this);
    m_usersTimer->setSingleShot(true);
    m_usersTimer->setInterval(300);
    connect(m_usersTimer, &QTimer::timeout, this, [this] { _onUserSearchChanged(); });
    // The redraw does not wait for the timer, so clearing the field brings the directory back at
    // once and rows found for another text are hidden immediately.
    connect(m_usersField, &QLineEdit::textChanged, this, [this] {
        m_usersTimer->start();
        showUsers();
    });
    // Return searches now. Stopping the timer keeps the same text from being handled a second time
    // when the pause ends.
    connect(m_usersField, &QLineEdit::returnPressed, this, [this] {
        m_usersTimer->stop();
        _onUserSearchChanged();
    });

    // The lists are drawn before the reads start, since a QCoro task runs at once up to its first
    // suspension. showUsers also creates the two boxes that the later fillUserBox calls use
    // without a null check.
    showPending();
    showFollowers();
    showUsers();
    spawn(_loadPendingRequests(), u"pending requests"_s);
    // The list follows the live stream the tab strip's badge counts from, so a request that
    // arrives while the screen is open shows at once, as the badge does.
    follows().listenToPendingRequests(this, [this](const QList<FollowPerson>& rows) {
        m_pending = rows;
        m_loadingPending = false;
        showPending();
    });
    spawn(_loadFollowers(), u"followers"_s);
    spawn(_loadDirectory(), u"directory"_s);
}

FollowRequestService& FollowRequestsScreen::follows() const {
    return *m_options.follows;
}

SocialGraphApi& FollowRequestsScreen::api() const {
    return *m_options.api;
}

QCoro::Task<> FollowRequestsScreen::_loadPendingRequests() {
    // The screen may be closed during the wait. The QPointer lives in the coroutine's own frame,
    // so it can still be tested when the screen is gone.
    QPointer self{this};
    ++m_requestsStarted;
    auto rows = co_await follows().getPendingFollowRequests();
    if (!self)
        co_return;
    m_pending = std::move(rows);
    m_loadingPending = false;
    showPending();
}

QCoro::Task<> FollowRequestsScreen::_loadFollowers() {
    QPointer self{this};
    ++m_requestsStarted;
    auto rows = co_await follows().getAcceptedFollowers();
    if (!self)
        co_return;
    m_followers = std::move(rows);
    m_loadingFollowers = false;
    showFollowers();
}

QCoro::Task<> FollowRequestsScreen::_loadDirectory() {
    QPointer self{this};
    ++m_requestsStarted;
    DirectoryPage page;
    try {
        page = co_await api().fetchUsersPaginated(50);
    } catch (const std::exception& e) {
        // A failed read leaves the page empty and goes on, so the spinner gives way to the empty
        // state instead of turning forever.
        qCDebug(lcSocialGraph) << "directory unreadable:" << e.what();
    }
    if (!self)
        co_return;
    m_directory = page.users;
    m_loadingDirectory = false;
    showUsers();
    // Rows are built here, once per load; showUsers only decides whether their box is visible.
    fillUserBox(m_directoryBox, m_directory);
}

// Rebuilds the whole tab from m_pending and m_loadingPending. The tab's label and the signal come
// before the early returns, so they are updated on every call, even when the number is unchanged
// or the list is still loading.
void FollowRequestsScreen::showPending() {
    requestsClearRows(m_pendingList);
    const int count = int(m_pending.size());
    m_tabs->setTabText(0, count > 0 ? u"الطلبات المعلقة (%1)"_s.arg(count) : u"الطلبات المعلقة"_s);
    Q_EMIT pendingCountChanged(count);
    if (m_loadingPending) {
        requestsAddRow(m_pendingList, requestsSpinner());
        return;
    }
    if (m_pending.isEmpty()) {
        requestsAddRow(m_pendingList, requestsEmptyState(u"لا توجد طلبات متابعة معلقة"_s,
                                                         u"ستظهر هنا طلبات المتابعة الجديدة"_s,
                                                         u"pendingEmpty"_s));
        return;
    }
    // One clock reading serves all the rows, so their ages are measured from the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const FollowPerson& p : m_pending) {
        auto* row =
            new PersonRow(p.id, p.name, p.avatarUrl, {p.isVerified, p.isGoldVerified}, nullptr, 48);
        row->setObjectName(u"requestCard"_s);
        row->addLine(u"يريد متابعتك"_s);
        row->addLine(social_graph_rules::relativeTime(p.createdAt, now), u"requestTime"_s);
        auto* accept = new QPushButton(u"قبول"_s);
        accept->setObjectName(u"acceptRequest"_s);
        // The object name is the same on each card; the id makes this name distinct per request.
        accept->setAccessibleName(u"acceptRequest_"_s + p.id);
        accept->setMinimumSize(80, 32);
        accept->setStyleSheet(u"QPushButton{background:%1;color:%3;border:none;border-radius:8px;}"
                              "QPushButton:disabled{background:%2;}"_s.arg(
                                  FollowButtonLook::blue().name(),
                                  FollowButtonLook::blue().lighter(140).name(),
                                  AppTheme::css(accept, u"onBadge"_s)));
        auto* reject = new QPushButton(u"رفض"_s);
        reject->setObjectName(u"rejectRequest"_s);
        reject->setAccessibleName(u"rejectRequest_"_s + p.id);
        reject->setMinimumSize(80, 32);
        reject->setStyleSheet(
            u"QPushButton{background:transparent;color:%1;"
            "border:1px solid %2;border-radius:8px;}"_s.arg(AppTheme::css(reject, u"mutedText"_s),
                                                            AppTheme::css(reject, u"faintText"_s)));
        auto* buttons = new QWidget;
        auto* bl = new QVBoxLayout(buttons);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->addWidget(accept);
        bl->addWidget(reject);
        row->addTrailing(buttons);
        // Copied because p refers into m_pending, which may be replaced or shortened before a
        // button is clicked.
        const QString id = p.id;
        // Both buttons are disabled so one card cannot send two answers. They are not enabled
        // again by hand: success removes the card, and failure redraws the list with new, enabled
        // buttons.
        connect(accept, &QPushButton::clicked, this, [this, id, accept, reject] {
            accept->setEnabled(false);
            reject->setEnabled(false);
            spawn(_respondToRequest(id, u"accept"_s), u"accept request"_s);
        });
        connect(reject, &QPushButton::clicked, this, [this, id, accept, reject] {
            accept->setEnabled(false);
            reject->setEnabled(false);
            spawn(_respondToRequest(id, u"reject"_s), u"reject request"_s);
        });
        connect(row, &PersonRow::activated, this,
                [this, id, name = p.name] { Q_EMIT profileRequested(id, name); });
        requestsAddRow(m_pendingList, row);
    }
}

// Sends one answer and applies its outcome. The strings are taken by value because the coroutine's
// frame must own them across the wait; references to the clicked lambda's captures could dangle
// once its row is deleted.
QCoro::Task<> FollowRequestsScreen::_respondToRequest(QString followerId, QString action) {
    QPointer self{this};
    const FollowAnswer answer = co_await follows().respondToFollowRequest(followerId, action);
    if (!self)
        co_return;
    if (answer.success) {
        // The answered request is dropped locally, without waiting for the stream to report it.
        // The counter next to it rises for successful answers only.
        m_pending.removeIf([&](const FollowPerson& p) { return p.id == followerId; });
        ++m_answered;
        showPending();
        showSnackBar(this, answer.message,
                     requestsColoured(action == u"accept"_s ? QColor(0x38, 0x8E, 0x3C)
                                                            : QColor(0xF5, 0x7C, 0x00)));
        // The followers changed: read them again (once).
        if (action == u"accept"_s)
            spawn(_loadFollowers(), u"followers"_s);
    } else {
        showSnackBar(this, answer.message, requestsColoured(QColor(0xD3, 0x2F, 0x2F)));
        // The request is still in m_pending, so this redraw gives it enabled buttons again and the
        // user can retry.
        showPending();
    }
}

// Filters the loaded followers without a backend read. It uses m_followersQuery, which the timer
// sets, and not the field's current text.
void FollowRequestsScreen::showFollowers() {
    requestsClearRows(m_followersList);
    if (m_loadingFollowers) {
        requestsAddRow(m_followersList, requestsSpinner());
        return;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int shown = 0;
    for (const FollowPerson& p : m_followers) {
        // An empty query passes everyone; otherwise the name or the username must contain it. For
        // example, "sam" keeps a follower named "Samir" and one whose username is "x_sam".
        if (!m_followersQuery.isEmpty() && !p.name.toLower().contains(m_followersQuery) &&
            !p.username.toLower().contains(m_followersQuery))
            continue;
        auto* row = new PersonRow(p.id, p.name, p.avatarUrl, {p.isVerified, p.isGoldVerified});
        row->setObjectName(u"followerRow"_s);
        QString since = social_graph_rules::relativeTime(p.createdAt, now);
        // The line added below already ends in this word, so a leading one is cut to avoid saying
        // it twice. Four characters are its three letters and the space.
        if (since.startsWith(u"منذ "_s))
            since = since.mid(4);
        row->addLine(u"يتابعك منذ "_s + since);
        connect(row, &PersonRow::activated, this,
                [this, id = p.id, name = p.name] { Q_EMIT profileRequested(id, name); });
        requestsAddRow(m_followersList, row);
        ++shown;
    }
    // With nobody to search the field is hidden, but it stays while it holds text so that the text
    // can still be cleared.
    m_followersField->setVisible(!m_followers.isEmpty() || !m_followersField->text().isEmpty());
    // Zero rows covers both a user without followers and a filter that matches nobody.
    if (shown == 0)
        requestsAddRow(m_followersList,
                       requestsEmptyState(u"لا يوجد متابعون"_s, {}, u"followersEmpty"_s));
}

// Runs when the pause ends or Return is pressed. Blank text drops the finder's search state; other
// text starts a search unless its answer is already the one shown.
void FollowRequestsScreen::_onUserSearchChanged() {
    const QString query = m_usersField->text().trimmed();
    if (query.isEmpty()) {
        m_searchTurn.invalidate(); // an answer still on its way is for an older text
        m_results.clear();
        m_searching = false;
        m_shownUserQuery.clear();
        showUsers();
        fillUserBox(m_resultsBox, {});
        return;
    }
    // "ali" and "ali " trim to the same query, so no second search is sent. A running search
    // disables this shortcut: with "ali" shown and "alia" on its way, going back to "ali" must
    // take a new ticket, or the answer for "alia" would still be accepted.
    if (query == m_shownUserQuery && !m_searching)
        return;
    spawn(_performUserSearch(query), u"user search"_s);
}

// The ticket is taken before the wait and tested after it, so overlapping searches may finish in
// any order. A failed search counts as an empty answer.
QCoro::Task<> FollowRequestsScreen::_performUserSearch(QString query) {
    QPointer self{this};
    const Generation::Ticket turn = m_searchTurn.next();
    m_searching = true;
    showUsers();
    ++m_requestsStarted;
    QList<DirectoryUser> results;
    try {
        results = co_await api().searchUsers(query, 50);
    } catch (const std::exception& e) {
        qCDebug(lcSocialGraph) << "user search failed:" << e.what();
    }
    // A newer search started meanwhile: its answer is the one to show.
    if (!self || !turn.isCurrent())
        co_return;
    // Only the newest search gets this far, so results, query and flag change together. One that
    // was overtaken leaves m_searching set for its successor to clear.
    m_results = results;
    m_shownUserQuery = query;
    m_searching = false;
    showUsers();
    fillUserBox(m_resultsBox, m_results);
}

// Returns a row without a parent; the layout in fillUserBox gives it one.
QWidget* FollowRequestsScreen::userRow(const DirectoryUser& user) {
    auto* row =
        new PersonRow(user.id, user.name, user.avatarUrl, {user.isVerified, user.isGoldVerified});
    row->setObjectName(u"userRow"_s);
    if (!user.bio.isEmpty())
        row->addLine(user.bio);
    row->addTrailing(
        new FollowButton(user.id, user.name, FollowButton::Options{.follows = m_options.follows}));
    connect(row, &PersonRow::activated, this,
            [this, id = user.id, name = user.name] { Q_EMIT profileRequested(id, name); });
    return row;
}

// Empties the box completely, as it has no trailing stretch to keep, then builds one row per user.
// The cast relies on showUsers having given both boxes a QVBoxLayout.
void FollowRequestsScreen::fillUserBox(QWidget* box, const QList<DirectoryUser>& users) {
    auto* l = static_cast<QVBoxLayout*>(box->layout());
    while (QLayoutItem* item = l->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    for (const DirectoryUser& u : users)
        l->addWidget(userRow(u));
}

// Swaps the spinner or empty message under the two boxes; null means none is needed. The list
// layout drops the old widget by itself when it is destroyed.
void FollowRequestsScreen::setUsersState(QWidget* state) {
    if (m_usersState)
        m_usersState->deleteLater();
    m_usersState = state;
    if (state)
        requestsAddRow(m_usersList, state);
}

// Picks exactly one of three things to show: a state widget, the directory box or the results box.
// Empty text leads to the directory; other text leads to the search, where a running search wins
// over older results.
void FollowRequestsScreen::showUsers() {
    if (!m_directoryBox) {
        m_directoryBox = new QWidget;
        m_directoryBox->setObjectName(u"directoryRows"_s);
        new QVBoxLayout(m_directoryBox);
        m_directoryBox->layout()->setContentsMargins(0, 0, 0, 0);
        m_resultsBox = new QWidget;
        m_resultsBox->setObjectName(u"searchResults"_s);
        new QVBoxLayout(m_resultsBox);
        m_resultsBox->layout()->setContentsMargins(0, 0, 0, 0);
        requestsAddRow(m_usersList, m_directoryBox);
        requestsAddRow(m_usersList, m_resultsBox);
    }
    const QString text = m_usersField->text();
    QWidget* state = nullptr;
    bool directory = false, results = false;
    if (text.isEmpty()) {
        if (m_loadingDirectory)
            state = requestsSpinner();
        else if (m_directory.isEmpty())
            state = requestsEmptyState(u"لا يوجد مستخدمون"_s, {}, u"usersEmpty"_s);
        else
            directory = true;
    } else if (m_searching) {
        state = requestsSpinner();
    } else if (m_results.isEmpty() || m_shownUserQuery != text.trimmed()) {
        // Results are shown only for the text they were fetched for. If m_shownUserQuery is "ali"
        // and the field now holds "alia", the rows stay hidden.
        state = requestsEmptyState(u"لا توجد نتائج"_s, {}, u"noResults"_s);
    } else {
        results = true;
    }
    setUsersState(state);
    m_directoryBox->setVisible(directory);
    m_resultsBox->setVisible(results);
}

} // namespace halvio
