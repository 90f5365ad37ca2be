/*
 * Shows one of two user lists under a search field: everyone while the field is empty, the matches
 * once it holds text. Typing restarts a single-shot timer whose timeout runs the search;
 * loadAllUsers() fills the full list and has to be called from outside, as the constructor starts
 * no read. Both store their answer and call refresh(), which picks the visible page from the
 * field's text, m_searching and the two lists. A click on a row, or Enter on a single match,
 * leaves as chatRequested.
 */
#include "app/chats_list/chats_users_tab.h"

#include "app/badges/interactive_verified_badge.h"
#include "app/chats_list/chats_list_api.h"
#include "app/chats_list/chats_list_logging.h"
#include "app/chats_list/chats_list_parts.h"
#include "app/chats_list/chats_list_rules.h"
#include "app/core/error_utils.h"
#include "app/profiles/identity/avatar_helper.h"
#include "app/profiles/identity/plain_avatar.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/spawn.h"
#include "platform/ui/text_direction.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

using chats_list_parts::textLabel;

namespace {
// Counted from the last keystroke: letters typed at 0, 200 and 400 ms lead to one search, at 700
// ms.
constexpr int kSearchDebounceMs = 300;
}

ChatsUsersTab::ChatsUsersTab(ChatsListApi& api, PresenceService* presence, QWidget* parent)
    : QWidget(parent)
    , m_api(api)
    , m_presence(presence) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 0);
    m_search = new QLineEdit(this);
    m_search->setObjectName(u"usersSearch"_s);
    m_search->setPlaceholderText(u"ابحث عن مستخدم للبدء بالمراسلة"_s);
    m_search->setClearButtonEnabled(true);
    m_search->addAction(Icons::icon(u"search"_s, ThemeData::of(this).colors.icon),
                        QLineEdit::LeadingPosition);
    column->addWidget(m_search);
    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kSearchDebounceMs);
    connect(m_debounce, &QTimer::timeout, this,
            [this] { spawn(search(m_search->text().trimmed()), u"user search"_s); });
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString& text) { onSearchChanged(text); });
    // Enter with exactly one match opens that user; otherwise it searches without the wait. The
    // timer is stopped first, or the same query would be sent again when it ran out.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        const QString text = m_search->text().trimmed();
        if (text.isEmpty())
            return;
        if (m_results.size() == 1) {
            Q_EMIT chatRequested(m_results.first());
            return;
        }
        m_debounce->stop();
        spawn(search(text), u"user search"_s);
    });
    m_stack = new QStackedWidget(this);
    // The order in which the pages are added gives the indexes refresh() uses: 0 skeletons, 1
    // list, 2 empty text. A page put in between means changing them there.
    m_stack->addWidget(chats_list_parts::skeletons(8, true, m_stack));
    m_list = new LazyList(LazyList::Mode::Vertical, m_stack);
    m_list->setObjectName(u"usersList"_s);
    m_list->setSpacing(8);
    m_list->setEstimatedExtent(72);
    // Returns a reference, so the case with no loaded list needs an object that outlives the call:
    // the static empty list. The delegate's count and rows both go through here, so they cannot
    // come from different lists.
    const auto shown = [this]() -> const QList<ListedUser>& {
        static const QList<ListedUser> none;
        if (!m_search->text().isEmpty())
            return m_results;
        return m_allUsers ? *m_allUsers : none;
    };
    m_list->setDelegate([shown] { return int(shown().size()); },
                        [this, shown](int i) { return userTile(shown().at(i)); });
    m_stack->addWidget(m_list);
    m_empty = chats_list_parts::centred(QString(), u"usersEmpty"_s, m_stack);
    m_stack->addWidget(m_empty);
    column->addWidget(m_stack, 1);
}

// While the timer runs, the previous results stay in m_results. Text that cannot be searched drops
// them, and clearing m_searching takes down the skeletons of a running search, whose answer no
// longer fits the field.
void ChatsUsersTab::onSearchChanged(const QString& text) {
    m_debounce->stop();
    if (chats_list_rules::isSearchable(text)) {
        m_debounce->start();
    } else {
        m_results.clear();
        m_searching = false;
    }
    refresh();
}

// The query is taken by value because it is compared again after the wait, when a reference could
// be dangling. A failed request is logged and goes on with an empty list, so it shows the same
// text as a search without matches.
QCoro::Task<> ChatsUsersTab::search(QString query) {
    // The tab can be destroyed while the request runs, so self is checked after the wait, on
    // success and on failure, before a member is touched.
    QPointer self{this};
    m_searching = true;
    refresh();
    QList<ListedUser> found;
    try {
        found = co_await m_api.searchUsers(query);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcChatsList) << "خطأ في بحث المستخدمين: " << ErrorUtils::errorText(e);
    }
    if (!self)
        co_return;
    // An answer to an older query than the field now holds is dropped.
    if (m_search->text().trimmed() != query)
        co_return;
    m_results = found;
    m_searching = false;
    refresh();
}

// Catches nothing: a failed read ends the task with its exception for whoever awaits it, and
// m_allUsers keeps what it had.
QCoro::Task<> ChatsUsersTab::loadAllUsers() {
    QPointer self{this};
    const QList<ListedUser> users = co_await m_api.getAllUsers();
    if (!self)
        co_return;
    m_allUsers = users;
    refresh();
}

void ChatsUsersTab::refresh() {
    const bool searching = !m_search->text().isEmpty();
    // An unset m_allUsers means not loaded yet, an empty one means no users: the first gives the
    // skeletons, the second the empty text. Past this check it can be dereferenced whenever the
    // field is empty.
    if (searching ? m_searching : !m_allUsers) {
        m_stack->setCurrentIndex(0);
        return;
    }
    const bool empty = searching ? m_results.isEmpty() : m_allUsers->isEmpty();
    if (empty) {
        m_empty->setText(searching ? u"لا توجد اقتراحات"_s : u"لا يوجد مستخدمون لعرضهم"_s);
        m_stack->setCurrentIndex(2);
        return;
    }
    m_stack->setCurrentIndex(1);
    m_list->reset();
}

QWidget* ChatsUsersTab::userTile(const ListedUser& user) {
    auto* row = new QPushButton;
    row->setObjectName(u"userRow_"_s + user.id);
    row->setFlat(true);
    row->setMinimumHeight(68);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(12, 6, 12, 6);
    l->addWidget(AvatarHelper::buildAvatar(user.avatarUrl, 24, std::nullopt, row));
    auto* names = new QVBoxLayout;
    auto* title = new QHBoxLayout;
    title->addWidget(textLabel(user.shownName(), 15, true, row));
    if (user.isVerified)
        title->addWidget(new InteractiveVerifiedBadge(16, user.shownName(), user.id, row));
    title->addStretch(1);
    names->addLayout(title);
    if (!user.username.isEmpty()) {
        auto* at = textLabel(TextDirection::isolate(u"@"_s + user.username), 12, false, row);
        ThemeData::setRole(at, ThemeData::Role::secondaryText);
        names->addWidget(at);
    }
    const bool online = chats_list_parts::isOnline(m_presence, user.id);
    auto* presence =
        textLabel(online ? u"نشط الآن"_s : chats_list_parts::presenceText(m_presence, user.id), 12,
                  online, row);
    ThemeData::setRole(presence,
                       online ? ThemeData::Role::successText : ThemeData::Role::secondaryText);
    // A label hidden explicitly stays hidden when its row is shown, and the layout gives it no
    // space.
    if (presence->text().isEmpty())
        presence->hide();
    names->addWidget(presence);
    l->addLayout(names, 1);
    auto* message =
        new QPushButton(Icons::icon(u"chat_bubble_outline"_s, Qt::white, 18), u"مراسلة"_s, row);
    message->setObjectName(u"userMessage_"_s + user.id);
    message->setMinimumSize(72, 36);
    l->addWidget(message);
    // The user is captured by value, as the reference points into a list that a later answer may
    // replace while the row still exists. The message button takes its own clicks, so one click
    // emits the signal once.
    const auto open = [this, user] { Q_EMIT chatRequested(user); };
    connect(row, &QPushButton::clicked, this, open);
    connect(message, &QPushButton::clicked, this, open);
    return row;
}

} // namespace halvio
