/*
 * Shows the user directory in two sections, new members and the rest, loaded page by page and
 * filtered by name. _loadUsers() starts the list over and _loadMoreUsers() continues from
 * m_cursor; both feed append(), which updates the shared profile cache and builds the cards.
 * applyFilter() then sets the visibility of cards, sections and spinners from the loading flags
 * and the filter text, so it must run after any of these change. A generation ticket taken before
 * each request lets answers that a newer load has overtaken be dropped.
 */
#include "app/social_graph/users_page.h"

#include "app/accounts/accounts_api.h"
#include "app/core/app_theme.h"
#include "app/core/loading_spinner.h"
#include "app/core/screen_opener.h"
#include "app/social_graph/follow_button.h"
#include "app/social_graph/follow_button_look.h"
#include "app/social_graph/follow_request_service.h"
#include "app/social_graph/person_row.h"
#include "app/social_graph/screen_title.h"
#include "app/social_graph/social_graph_rules.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icon_label.h"
#include "platform/ui/icons.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QColor kNewMemberGreen(0x43, 0xA0, 0x47);

// Made without a parent; adding it to the page's list layout gives it one.
QWidget* usersSectionHeader(const QString& title, const QString& name, const QString& icon,
                            const QColor& color) {
    auto* header = new QWidget;
    header->setObjectName(name);
    auto* l = new QHBoxLayout(header);
    l->setContentsMargins(4, 8, 4, 4);
    l->addWidget(new IconLabel(icon, 18, color, header));
    auto* label = new QLabel(title, header);
    QFont f = label->font();
    f.setBold(true);
    f.setPixelSize(16);
    label->setFont(f);
    l->addWidget(label);
    auto* line = new QFrame(header);
    line->setFrameShape(QFrame::HLine);
    l->addWidget(line, 1);
    return header;
}

QWidget* usersColumn(const QString& name) {
    auto* box = new QWidget;
    box->setObjectName(name);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    return box;
}

} // namespace

UsersPage::UsersPage(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(options) {
    setObjectName(u"usersPage"_s);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->addWidget(makeScreenTitle(u"المستخدمون"_s, this));

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(u"usersFilter"_s);
    m_filter->setPlaceholderText(u"ابحث عن مستخدمين..."_s);
    m_filter->setClearButtonEnabled(true);
    root->addWidget(m_filter);
    // Typing filters at once, while only Return stores the text as a recent filter.
    connect(m_filter, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(m_filter, &QLineEdit::returnPressed, this, [this] { addRecentFilter(); });

    m_chips = new QWidget(this);
    m_chips->setObjectName(u"recentFilters"_s);
    m_chipsLayout = new QHBoxLayout(m_chips);
    m_chipsLayout->setContentsMargins(0, 0, 0, 0);
    m_chips->setFixedHeight(40);
    m_chips->hide();
    root->addWidget(m_chips);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"usersList"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(m_scroll);
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(0, 0, 0, 0);
    m_loadingBox = new QWidget(body);
    m_loadingBox->setObjectName(u"usersLoading"_s);
    auto* ll = new QHBoxLayout(m_loadingBox);
    ll->addStretch(1);
    ll->addWidget(new LoadingSpinner(24, QColor(0x9E, 0x9E, 0x9E), 2, m_loadingBox));
    ll->addStretch(1);
    m_newHeader = usersSectionHeader(u"أعضاء جدد"_s, u"newMembersHeader"_s, u"new_releases"_s,
                                     kNewMemberGreen);
    m_newBox = usersColumn(u"newMembers"_s);
    m_divider = new QFrame;
    m_divider->setObjectName(u"sectionDivider"_s);
    static_cast<QFrame*>(m_divider)->setFrameShape(QFrame::HLine);
    m_oldHeader =
        usersSectionHeader(u"الأعضاء"_s, u"membersHeader"_s, u"people"_s, FollowButtonLook::blue());
    m_oldBox = usersColumn(u"members"_s);
    m_moreBox = new QWidget;
    m_moreBox->setObjectName(u"usersLoadingMore"_s);
    auto* ml = new QHBoxLayout(m_moreBox);
    ml->addStretch(1);
    ml->addWidget(new LoadingSpinner(24, QColor(0x9E, 0x9E, 0x9E), 2, m_moreBox));
    ml->addStretch(1);
    for (QWidget* w :
         {m_loadingBox, m_newHeader, m_newBox, m_divider, m_oldHeader, m_oldBox, m_moreBox})
        list->addWidget(w);
    list->addStretch(1);
    m_scroll->setWidget(body);
    root->addWidget(m_scroll, 1);
    // Both signals are needed: a resize or hidden cards can bring the end of the list into view by
    // changing the range alone, without moving the value.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { _onScroll(); });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { _onScroll(); });
    // Pulling past the top starts the directory over.
    new PullToRefresh(
        m_scroll, [this] { return m_scroll->verticalScrollBar()->value() <= 0; },
        [this] {
            // A pull during a full load is ignored, while one during a page load is let through
            // and makes that page stale.
            if (!m_loading)
                reload();
        });

    // Needs every section widget above to exist, as it sets the visibility of each.
    applyFilter();
    spawn(_loadUsers(), u"directory"_s);
}

SocialGraphApi& UsersPage::api() const {
    // The first load already needs this, so the API must be set when the page is constructed.
    return *m_options.api;
}

FollowRequestService& UsersPage::follows() const {
    return *m_options.follows;
}

void UsersPage::reload() {
    spawn(_loadUsers(), u"directory"_s);
}

void UsersPage::loadMore() {
    spawn(_loadMoreUsers(), u"directory page"_s);
}

QCoro::Task<> UsersPage::_loadUsers() {
    QPointer self{this};
    // A new ticket makes requests still under way stale, both an earlier full load and a further
    // page.
    const Generation::Ticket generation = m_generation.next();
    m_loading = true;
    m_loadingMore = false;
    m_hasMore = true;
    m_users.clear();
    m_cursor = {};
    // Cards and users are cleared together: append() skips ids that still have a card, and
    // applyFilter() expects a card for each user in m_users.
    for (QWidget* card : std::as_const(m_cards))
        card->deleteLater();
    m_cards.clear();
    applyFilter();
    DirectoryPage page;
    try {
        page = co_await api().fetchUsersPaginated(kPageSize);
    } catch (const std::exception& e) {
        // Checks that the page still exists and that no newer load has begun. A stale answer must
        // leave the flags alone, because they now describe the newer load.
        if (!self || !generation.isCurrent())
            co_return;
        m_loading = false;
        // Keeps scrolling from asking for a further page when there is no first one; the next
        // reload sets it again.
        m_hasMore = false;
        applyFilter();
        showSnackBar(this, u"خطأ في تحميل المستخدمين: "_s + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!self || !generation.isCurrent())
        co_return;
    m_cursor = page.next;
    m_hasMore = page.hasMore;
    // Cleared before append(), whose applyFilter() call would otherwise keep the sections hidden.
    m_loading = false;
    append(page.users);
}

QCoro::Task<> UsersPage::_loadMoreUsers() {
    // Scrolling can ask many times near the end, so only one page is fetched at a time, and none
    // during a full load or after the last page.
    if (m_loading || m_loadingMore || !m_hasMore)
        co_return;
    QPointer self{this};
    // Takes the current ticket rather than a new one: paging belongs to the list on screen, and
    // only a reload overtakes it.
    const Generation::Ticket generation = m_generation.current();
    m_loadingMore = true;
    applyFilter();
    DirectoryPage page;
    try {
        page = co_await api().fetchUsersPaginated(kPageSize, m_cursor);
    } catch (const std::exception& e) {
        if (!self || !generation.isCurrent())
            co_return;
        // The cursor and m_hasMore stay as they were, so the next scroll near the end asks for the
        // same page again.
        m_loadingMore = false;
        applyFilter();
        showSnackBar(this, u"خطأ في تحميل المزيد: "_s + QString::fromUtf8(e.what()));
        co_return;
    }
    // A refresh started meanwhile: this page belongs to the list before it.
    if (!self || !generation.isCurrent())
        co_return;
    m_cursor = page.next;
    m_hasMore = page.hasMore;
    m_loadingMore = false;
    append(page.users);
}

// Adds a page's users below those already listed, each in the section for new or older members. An
// id that already has a card is skipped: after a page with a and b, one with b and c adds only c.
void UsersPage::append(const QList<DirectoryUser>& users) {
    mergeIntoProfileCache(users);
    for (const DirectoryUser& u : users) {
        if (m_cards.contains(u.id))
            continue;
        m_users.append(u);
        QWidget* card = buildCard(u);
        m_cards.insert(u.id, card);
        (u.isNewUser ? m_newBox : m_oldBox)->layout()->addWidget(card);
    }
    applyFilter();
    // A page shortened by left-out users may not fill the view: go on while it does not.
    QTimer::singleShot(0, this, [this] { _onScroll(); });
}

void UsersPage::mergeIntoProfileCache(const QList<DirectoryUser>& users) {
    Notifier<QHash<QString, UserProfile>>& profiles = m_options.api->accounts().profileCache();
    auto cache = profiles.value();
    for (const DirectoryUser& u : users) {
        const auto known = cache.constFind(u.id);
        // Starts from what the cache knows, so fields the directory doesn't carry survive, while
        // those it does carry are overwritten: {a: 1, b: 2} with {b: 3} becomes {a: 1, b: 3}.
        QJsonObject entry = known == cache.constEnd() ? QJsonObject{} : known->toMap();
        const QJsonObject fresh = u.cacheEntry();
        for (auto it = fresh.begin(); it != fresh.end(); ++it)
            entry.insert(it.key(), it.value());
        // An entry that can't be turned into a profile is left out, and whatever the cache held
        // for that id stays.
        if (auto merged = UserProfile::fromMap(entry))
            cache.insert(u.id, *merged);
    }
    // Set once for the whole page rather than once per user.
    profiles.set(cache);
}

// Returns a row without a parent; append() puts it into a section's layout, which takes it over.
QWidget* UsersPage::buildCard(const DirectoryUser& user) {
    auto* row = new PersonRow(user.id, user.name, user.avatarUrl,
                              {user.isVerified, user.isGoldVerified}, nullptr, 64);
    row->setObjectName(u"userCard"_s);
    if (user.isNewUser)
        row->addNameChip(u"جديد"_s, kNewMemberGreen, u"newMemberChip"_s);
    if (!user.bio.isEmpty())
        row->addLine(user.bio, u"userBio"_s);
    row->addLine(social_graph_rules::joinDate(user.createdAt, QDateTime::currentDateTimeUtc()),
                 u"joinDate"_s);
    auto* actions = new QWidget;
    auto* al = new QVBoxLayout(actions);
    al->setContentsMargins(0, 0, 0, 0);
    al->addWidget(
        new FollowButton(user.id, user.name, FollowButton::Options{.follows = m_options.follows}));
    auto* message = new QPushButton(u"رسالة"_s);
    message->setObjectName(u"messageButton"_s);
    ThemeData::setRole(message, ThemeData::Role::outlinedButton);
    // The icon is drawn in a fixed colour, so it has to be made again when the theme changes.
    AppTheme::onThemeChange(message, [message] {
        message->setIcon(Icons::icon(u"message"_s, AppTheme::getTextPrimaryColor(message), 16));
    });
    message->setAccessibleName(u"messageButton_"_s + user.id);
    al->addWidget(message);
    row->addTrailing(actions);
    // The handler keeps its own copy of the user, since a reload clears m_users.
    connect(message, &QPushButton::clicked, this,
            [this, user] { spawn(_message(user), u"message button"_s); });
    // Without a receiver (the page pushed from a suggestions card) the row opens the profile.
    connect(row, &PersonRow::activated, this, [this, id = user.id, name = user.name] {
        if (isSignalConnected(QMetaMethod::fromSignal(&UsersPage::profileRequested)))
            Q_EMIT profileRequested(id, name);
        else
            ScreenOpener::of(this).openProfile(this, id, name);
    });
    return row;
}

// Asks the service at each tap whether messaging is allowed, then opens the chat or explains the
// refusal. The user is taken by value so that it lives through the wait.
QCoro::Task<> UsersPage::_message(DirectoryUser user) {
    QPointer self{this};
    const bool allowed = co_await follows().canMessageUser(user.id);
    if (!self)
        co_return;
    if (allowed) {
        ScreenOpener::of(this).openChat(this, user.id, user.name, user.avatarUrl);
        co_return;
    }
    ConfirmOptions refusal;
    refusal.title = u"غير مسموح بالمراسلة"_s;
    refusal.message = u"لا يمكنك مراسلة هذا المستخدم إلا بعد قبول طلب متابعتك.\n\n"
                      "يرجى إرسال طلب متابعة أولاً وانتظار الموافقة."_s;
    refusal.confirmText = u"حسنًا"_s;
    refusal.cancelText.clear();
    refusal.objectName = u"messageRefused"_s;
    co_await confirm(this, refusal);
}

// Filters only the users loaded so far, without asking the server. The match is a case-sensitive
// substring, and surrounding spaces in the filter are ignored.
void UsersPage::applyFilter() {
    const QString text = m_filter->text().trimmed();
    int newShown = 0, oldShown = 0;
    for (const DirectoryUser& u : std::as_const(m_users)) {
        QWidget* card = m_cards.value(u.id);
        const bool shown = text.isEmpty() || u.name.contains(text);
        card->setVisible(shown);
        if (shown)
            ++(u.isNewUser ? newShown : oldShown);
    }
    m_loadingBox->setVisible(m_loading);
    m_newHeader->setVisible(!m_loading && newShown > 0);
    m_newBox->setVisible(!m_loading && newShown > 0);
    // The divider needs a shown card on both sides: three new members and no older ones leave it
    // hidden.
    m_divider->setVisible(!m_loading && newShown > 0 && oldShown > 0);
    m_oldHeader->setVisible(!m_loading && oldShown > 0);
    m_oldBox->setVisible(!m_loading && oldShown > 0);
    m_moreBox->setVisible(m_loadingMore);
}

void UsersPage::addRecentFilter() {
    const QString text = m_filter->text().trimmed();
    // A text already stored keeps its place; a new one goes to the front.
    if (text.isEmpty() || m_recentFilters.contains(text))
        return;
    m_recentFilters.prepend(text);
    rebuildChips();
}

void UsersPage::rebuildChips() {
    while (QLayoutItem* item = m_chipsLayout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // Only the ten newest become chips, though m_recentFilters keeps them all and the duplicate
    // check covers them all.
    for (const QString& text : m_recentFilters.mid(0, 10)) {
        auto* chip = new QPushButton(text, m_chips);
        chip->setObjectName(u"recentFilterChip"_s);
        connect(chip, &QPushButton::clicked, this, [this, text] {
            // Changing the text fires textChanged, which applies the filter.
            m_filter->setText(text);
            m_filter->setCursorPosition(int(text.size()));
        });
        m_chipsLayout->addWidget(chip);
    }
    // The loop above also took out the old stretch, so each rebuild adds one again.
    m_chipsLayout->addStretch(1);
    m_chips->setVisible(!m_recentFilters.isEmpty());
}

void UsersPage::_onScroll() {
    const QScrollBar* bar = m_scroll->verticalScrollBar();
    if (m_loading || m_loadingMore || !m_hasMore || !isVisible())
        return;
    // Loads on within 200 pixels of the end: with a maximum of 1000, from 800. When the list
    // doesn't fill the view the maximum is 0, so the test passes without any scrolling and pages
    // follow until it fills or none are left.
    if (bar->value() >= bar->maximum() - 200)
        loadMore();
}

QStringList UsersPage::visibleUserIds() const {
    QStringList ids;
    // New members come first, as on screen. Visibility is tested relative to the page, so the
    // filter's result can be read even while the page itself isn't shown.
    for (const QWidget* box : {m_newBox, m_oldBox}) {
        if (!box->isVisibleTo(this))
            continue;
        for (int i = 0; i < box->layout()->count(); ++i) {
            const auto* row = qobject_cast<const PersonRow*>(box->layout()->itemAt(i)->widget());
            if (row && row->isVisibleTo(this))
                ids.append(row->userId());
        }
    }
    return ids;
}

} // namespace halvio
