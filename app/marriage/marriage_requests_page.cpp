/*
 * Shows the contact requests in two tabs, sent and received, and runs the actions their cards
 * offer. _loadRequests fetches both lists, stores them and calls showState, which rebuilds the
 * cards from the stored lists and picks what each tab shows. The card buttons start coroutines
 * that ask a service and, after an answer or a withdrawal, load both lists again. Each coroutine
 * may resume after the page is gone, so it holds a QPointer to the page and checks it before
 * touching members or widgets.
 */
#include "app/marriage/marriage_requests_page.h"

#include "app/core/error_utils.h"
#include "app/marriage/marriage_chat.h"
#include "app/marriage/marriage_chat_page.h"
#include "app/marriage/marriage_chat_service.h"
#include "app/marriage/marriage_service.h"
#include "app/marriage/marriage_widgets.h"
#include "app/profiles/identity/user_skeleton.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// One tab page: the skeletons, the empty state and the scrolling cards.
QStackedLayout* tabPage(QWidget* parent, QWidget* empty, QVBoxLayout** column) {
    // The order of the pages is a contract with showState: index 0 holds the skeletons, 1 the
    // empty state, 2 the cards. Adding a page in between would shift what showState selects.
    auto* page = new QWidget(parent);
    auto* stack = new QStackedLayout(page);
    auto* skeletons = new QWidget(page);
    auto* skeletonColumn = new QVBoxLayout(skeletons);
    for (int i = 0; i < 8; ++i)
        skeletonColumn->addWidget(new UserSkeleton(skeletons));
    skeletonColumn->addStretch(1);
    stack->addWidget(skeletons);
    empty->setParent(page);
    stack->addWidget(empty);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    *column = new QVBoxLayout(inner);
    (*column)->setContentsMargins(12, 8, 12, 8);
    // The card column belongs to the widget inside the scroll area and goes back through the out
    // parameter, because fill refills that column while the stack around it stays for the life of
    // the tab.
    scroll->setWidget(inner);
    stack->addWidget(scroll);
    return stack;
}

} // namespace

// Builds the whole frame first, with empty card columns, then draws the loading state and starts
// the first load. showState writes to the tabs, both stacks and both columns, so it may run only
// once these exist.
MarriageRequestsPage::MarriageRequestsPage(const MarriageService& service,
                                           const MarriageChatService& chats, QWidget* parent)
    : QWidget(parent)
    , m_service(service.ownedBy(this))
    , m_chats(chats.ownedBy(this)) {
    setObjectName(u"marriageRequestsPage"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* banner = new QWidget(this);
    auto* bannerRow = new QHBoxLayout(banner);
    auto* icon = new QLabel(banner);
    icon->setPixmap(Icons::pixmap(u"forum"_s, MarriageWidgets::pink(), 32));
    bannerRow->addWidget(icon);
    auto* titles = new QVBoxLayout;
    titles->addWidget(MarriageWidgets::text(u"طلبات التواصل"_s, banner, 17, true));
    titles->addWidget(MarriageWidgets::text(u"إدارة طلبات التواصل المرسلة والمستلمة"_s, banner));
    bannerRow->addLayout(titles, 1);
    auto* refresh = new QToolButton(banner);
    refresh->setObjectName(u"marriageRequestsRefresh"_s);
    refresh->setAutoRaise(true);
    refresh->setToolTip(u"تحديث"_s);
    refresh->setIcon(Icons::icon(u"refresh"_s, ThemeData::of(this).colors.icon));
    connect(refresh, &QToolButton::clicked, this,
            [this] { spawn(_loadRequests(), u"marriage requests"_s); });
    bannerRow->addWidget(refresh);
    column->addWidget(banner);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(u"marriageRequestsTabs"_s);
    m_tabs->setExpanding(true);
    // The labels start empty because showState writes them together with the current counts.
    m_tabs->addTab(Icons::icon(u"send"_s), {});
    m_tabs->addTab(Icons::icon(u"inbox"_s), {});
    column->addWidget(m_tabs);

    auto* pages = new QWidget(this);
    m_pages = new QStackedLayout(pages);
    auto* sentHolder = new QWidget(pages);
    auto* sentLayout = new QVBoxLayout(sentHolder);
    sentLayout->setContentsMargins(0, 0, 0, 0);
    m_sentStack = tabPage(sentHolder,
                          MarriageWidgets::emptyState(u"send"_s, u"لم ترسل أي طلبات تواصل بعد"_s,
                                                      u"تصفح الملفات وأرسل طلبات التواصل"_s,
                                                      u"marriageSentEmpty"_s, nullptr),
                          &m_sentColumn);
    // tabPage hands back only the layout; its parentWidget is the page it was installed on, and
    // that page is what goes into the holder.
    sentLayout->addWidget(m_sentStack->parentWidget());
    auto* receivedHolder = new QWidget(pages);
    auto* receivedLayout = new QVBoxLayout(receivedHolder);
    receivedLayout->setContentsMargins(0, 0, 0, 0);
    m_receivedStack =
        tabPage(receivedHolder,
                MarriageWidgets::emptyState(u"inbox"_s, u"لم تستلم أي طلبات تواصل بعد"_s,
                                            u"عندما يرسل لك أحد طلب تواصل ستجده هنا"_s,
                                            u"marriageReceivedEmpty"_s, nullptr),
                &m_receivedColumn);
    receivedLayout->addWidget(m_receivedStack->parentWidget());
    // Sent comes before received here, in the tab bar and in showState. The tab index is passed
    // straight on as the page index, so the three orders must match.
    m_pages->addWidget(sentHolder);
    m_pages->addWidget(receivedHolder);
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedLayout::setCurrentIndex);
    column->addWidget(pages, 1);
    // m_loading starts as true, so this first call shows skeletons and a count of 0 in both tabs.
    showState();
    spawn(_loadRequests(), u"marriage requests"_s);
}

// Defined here and not in the header, since there the two services are only forward declared and
// unique_ptr needs the complete types to delete them.
MarriageRequestsPage::~MarriageRequestsPage() = default;

// The time is measured against the present at the moment the card is built, so the text on a card
// stays as it is until the next showState.
QString MarriageRequestsPage::_formatDate(const QDateTime& time) {
    return MarriageChat::relativeTime(time, QDateTime::currentDateTimeUtc());
}

// Redraws everything from m_sent, m_received, m_loading and m_deleting; a change to one of these
// becomes visible only after this call.
void MarriageRequestsPage::showState() {
    m_tabs->setTabText(0, u"المرسلة ("_s + QString::number(m_sent.size()) + u")"_s);
    m_tabs->setTabText(1, u"المستلمة ("_s + QString::number(m_received.size()) + u")"_s);
    fill(m_sentColumn, m_sent, true);
    fill(m_receivedColumn, m_received, false);
    // Loading wins over empty, so nobody reads that there are no requests before the answer came.
    // With 3 sent requests a reload selects 0 and then 2; with none it selects 0 and then 1.
    m_sentStack->setCurrentIndex(m_loading ? 0 : m_sent.isEmpty() ? 1 : 2);
    m_receivedStack->setCurrentIndex(m_loading ? 0 : m_received.isEmpty() ? 1 : 2);
}

void MarriageRequestsPage::fill(QVBoxLayout* column, const QList<ContactRequest>& requests,
                                bool sent) {
    MarriageWidgets::clearLayout(column);
    for (const ContactRequest& r : requests)
        column->addWidget(_buildRequestCard(r, sent));
    // The stretch takes the spare height, so a few cards stay at the top at their own size.
    column->addStretch(1);
}

// Makes one card in two steps: the status picks the chip, then status and direction together pick
// the lower part. A pending request offers the answer if received and the withdrawal if sent, an
// accepted one offers the chat, and what remains gets the box about a refusal. The card has no
// parent until fill adds it to the column.
QWidget* MarriageRequestsPage::_buildRequestCard(const ContactRequest& request, bool sent) {
    auto* card = new QFrame;
    card->setObjectName(u"marriageRequestCard_"_s + request.id);
    card->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    auto* head = new QHBoxLayout;
    auto* badge = new QLabel(card);
    badge->setPixmap(Icons::pixmap(sent ? u"send"_s : u"person"_s, MarriageWidgets::pink(), 28));
    head->addWidget(badge);
    auto* titles = new QVBoxLayout;
    titles->addWidget(MarriageWidgets::text(sent ? u"طلب مرسل"_s : u"طلب مستلم"_s, card, 15, true));
    titles->addWidget(MarriageWidgets::text(_formatDate(request.sent_at), card));
    head->addLayout(titles, 1);
    // The waiting look is the starting value, so a status that is neither accepted nor rejected
    // keeps it.
    QColor colour = MarriageWidgets::orange();
    QString icon = u"schedule"_s;
    QString label = u"قيد الانتظار"_s;
    if (request.status == ContactRequestStatus::accepted) {
        colour = MarriageWidgets::green();
        icon = u"check_circle"_s;
        label = u"مقبول"_s;
    } else if (request.status == ContactRequestStatus::rejected) {
        colour = MarriageWidgets::red();
        icon = u"cancel"_s;
        label = u"مرفوض"_s;
    }
    QWidget* status = MarriageWidgets::chip(colour, icon, label, card);
    status->setObjectName(u"marriageRequestStatus"_s);
    head->addWidget(status, 0, Qt::AlignTop);
    column->addLayout(head);
    // A message that is absent and one that is empty are treated alike: no framed label appears.
    if (request.message && !request.message->isEmpty()) {
        QLabel* message = MarriageWidgets::userText(*request.message, card);
        message->setObjectName(u"marriageRequestMessage"_s);
        message->setFrameShape(QFrame::StyledPanel);
        message->setContentsMargins(8, 6, 8, 6);
        column->addWidget(message);
    }
    // The click handlers take a copy of the id, since the request itself is a reference into a
    // list that the next load replaces.
    const QString id = request.id;
    if (request.status == ContactRequestStatus::pending && !sent) {
        auto* row = new QHBoxLayout;
        QPushButton* reject =
            MarriageWidgets::outlinedButton(u"رفض"_s, u"close"_s, MarriageWidgets::red(), card);
        reject->setObjectName(u"marriageRequestReject"_s);
        connect(reject, &QPushButton::clicked, this, [this, id] {
            spawn(_respondToRequest(id, ContactRequestStatus::rejected), u"marriage answer"_s);
        });
        row->addWidget(reject, 1);
        QPushButton* accept =
            MarriageWidgets::filledButton(u"قبول"_s, u"check"_s, MarriageWidgets::green(), card);
        accept->setObjectName(u"marriageRequestAccept"_s);
        connect(accept, &QPushButton::clicked, this, [this, id] {
            spawn(_respondToRequest(id, ContactRequestStatus::accepted), u"marriage answer"_s);
        });
        row->addWidget(accept, 1);
        column->addLayout(row);
    } else if (request.status == ContactRequestStatus::pending) {
        // A card can be drawn again while its withdrawal is still running, for example after a
        // refresh. The set then keeps the button disabled, so the same request is not withdrawn
        // twice.
        const bool deleting = m_deleting.contains(id);
        QPushButton* remove = MarriageWidgets::outlinedButton(
            deleting ? u"جاري الحذف..."_s : u"حذف الطلب"_s,
            deleting ? u"hourglass_empty"_s : u"delete"_s, MarriageWidgets::red(), card);
        remove->setObjectName(u"marriageRequestDelete"_s);
        remove->setEnabled(!deleting);
        connect(remove, &QPushButton::clicked, this,
                [this, id] { spawn(_deleteRequest(id), u"marriage withdraw"_s); });
        column->addWidget(remove);
    } else if (request.status == ContactRequestStatus::accepted) {
        column->addWidget(MarriageWidgets::box(MarriageWidgets::green(), u"check_circle"_s,
                                               u"تم قبول الطلب! يمكنكم الآن التواصل."_s, card));
        QPushButton* open = MarriageWidgets::filledButton(u"فتح المحادثة"_s, u"chat"_s,
                                                          MarriageWidgets::green(), card);
        open->setObjectName(u"marriageRequestOpenChat"_s);
        connect(open, &QPushButton::clicked, this,
                [this, id] { spawn(_openChat(id), u"marriage open chat"_s); });
        column->addWidget(open);
    } else {
        column->addWidget(MarriageWidgets::box(
            MarriageWidgets::red(), u"info"_s,
            sent ? u"تم رفض طلبك. يمكنك المحاولة مع أشخاص آخرين."_s : u"تم رفض هذا الطلب."_s,
            card));
    }
    return card;
}

// Fetches the sent and then the received requests into locals and stores them together, so the
// tabs never pair a new list with an old one. Until then the previous lists and their counts stay
// in place behind the skeletons.
QCoro::Task<> MarriageRequestsPage::_loadRequests() {
    QPointer self{this};
    m_loading = true;
    showState();
    MarriageService* service = m_service.get();
    QList<ContactRequest> sent = co_await service->getSentRequests();
    // The service is owned by the page, so this check must come before the second call uses the
    // pointer again.
    if (!self)
        co_return;
    QList<ContactRequest> received = co_await service->getReceivedRequests();
    if (!self)
        co_return;
    m_sent = std::move(sent);
    m_received = std::move(received);
    m_loading = false;
    showState();
    // Emitted last, so a listener already finds isLoading false and the new lists in place.
    Q_EMIT loaded();
}

// The id is taken by value: the coroutine outlives the click, and the reload replaces the card
// whose handler held the id.
QCoro::Task<> MarriageRequestsPage::_respondToRequest(QString requestId,
                                                      ContactRequestStatus status) {
    QPointer self{this};
    MarriageService* service = m_service.get();
    try {
        co_await service->respondToContactRequest(requestId, status);
        if (!self)
            co_return;
        if (status == ContactRequestStatus::accepted)
            MarriageWidgets::success(this, u"تم قبول الطلب بنجاح"_s);
        else
            MarriageWidgets::notice(this, u"تم رفض الطلب"_s);
        // The new status is not written into m_received by hand; the card changes when the reload
        // brings the stored state.
        co_await _loadRequests();
    } catch (const std::exception& e) {
        if (self)
            MarriageWidgets::failure(this, ErrorUtils::errorText(e));
    }
}

// Withdraws a sent request after a confirmation. The card disappears at once and comes back if the
// backend refuses, so the list is changed before the call and a copy is kept for the way back.
QCoro::Task<> MarriageRequestsPage::_deleteRequest(QString requestId) {
    QPointer self{this};
    ConfirmOptions options;
    options.title = u"حذف طلب التواصل"_s;
    options.message = u"هل أنت متأكد من حذف هذا الطلب؟ لا يمكن التراجع عن هذا الإجراء."_s;
    options.confirmText = u"حذف"_s;
    options.objectName = u"marriageDeleteRequestDialog"_s;
    options.confirmObjectName = u"marriageDeleteRequestConfirm"_s;
    const bool yes = co_await confirm(this, options);
    // The page may have closed while the dialog was open, so both the page and the answer are
    // checked before the first change.
    if (!self || !yes)
        co_return;
    m_deleting.insert(requestId);
    // The copy must be taken before the removal. With 3 sent requests the tab shows 2 right away,
    // and a failure brings back these 3 in their old order.
    const QList<ContactRequest> kept = m_sent;
    m_sent.removeIf([&](const ContactRequest& r) { return r.id == requestId; });
    showState();
    MarriageService* service = m_service.get();
    try {
        co_await service->deleteContactRequest(requestId);
        if (!self)
            co_return;
        MarriageWidgets::success(this, u"تم حذف طلب التواصل بنجاح"_s);
        co_await _loadRequests();
        if (self)
            m_deleting.remove(requestId);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // List and mark are both reset before the redraw; otherwise the card would be missing or
        // would return with its button still disabled.
        m_sent = kept;
        m_deleting.remove(requestId);
        showState();
        MarriageWidgets::failure(this, ErrorUtils::errorText(e));
    }
}

QCoro::Task<> MarriageRequestsPage::_openChat(QString requestId) {
    QPointer self{this};
    MarriageChatService* chats = m_chats.get();
    try {
        // The backend keeps one chat per request: an ended one opens again, never a second.
        const std::optional<MarriageChat> chat = co_await chats->openChatForRequest(requestId);
        // Without a chat in the answer nothing opens and no message appears.
        if (!self || !chat)
            co_return;
        auto* page = new MarriageChatPage(chat->id, chat->other_user_name.value_or(u"مستخدم"_s),
                                          chat->other_user_avatar, *m_chats);
        Navigator::of(this).push(page);
        // The signal follows the push, so a listener hears of the chat after its page was handed
        // to the navigator.
        Q_EMIT chatOpened(chat->id);
    } catch (const std::exception& e) {
        if (self)
            MarriageWidgets::failure(this, ErrorUtils::errorText(e));
    }
}

} // namespace halvio
