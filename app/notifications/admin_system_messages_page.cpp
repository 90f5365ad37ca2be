/*
 * A page on which administrators send system messages, browse and delete sent ones, and see counts
 * by kind. The constructor builds all widgets hidden behind an administrator check, and the result
 * reveals either the tabs or a refusal label. Sending and deleting both end in a reload, which
 * fetches messages and counts and then redraws the list and the figures from those two members.
 * The work runs in coroutines that can outlast the page, so each one that uses the page after an
 * await first checks a QPointer to it.
 */
#include "app/notifications/admin_system_messages_page.h"

#include "app/core/app_theme.h"
#include "app/notifications/outcome_message.h"
#include "app/notifications/system_messages_page.h"
#include "app/notifications/system_messages_service.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The content limit is also written out as "1000" in the counter's texts, so change them together.
constexpr int kAdminTitleLimit = 100;
constexpr int kAdminContentLimit = 1000;

QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

// Builds everything before starting the check, because the coroutine touches the tabs, the refusal
// label, the list and the figures. The service pointer is required and is used without a further
// test.
AdminSystemMessagesPage::AdminSystemMessagesPage(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(options) {
    Q_ASSERT(m_options.service);
    setObjectName(u"admin_system_messages_page"_s);
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    auto* back = new QToolButton(this);
    back->setObjectName(u"admin_system_messages_back"_s);
    back->setAutoRaise(true);
    back->setToolTip(u"رجوع"_s);
    connect(back, &QToolButton::clicked, this, [this] { Navigator::of(this).pop(); });
    AppTheme::onThemeChange(back, [back] {
        back->setIcon(Icons::icon(u"arrow_forward"_s, AppTheme::getIconColor(back), 24));
    });
    auto* title = heading(u"إدارة رسائل النظام"_s, this);
    QFont tf = title->font();
    tf.setPixelSize(19);
    title->setFont(tf);
    bar->addWidget(back);
    bar->addWidget(title, 1);
    col->addLayout(bar);

    // Both this label and the tabs start hidden, so neither is seen until the check has answered.
    m_refused = new QLabel(u"هذه الصفحة للمسؤولين فقط"_s, this);
    m_refused->setObjectName(u"admin_system_messages_refused"_s);
    m_refused->setAlignment(Qt::AlignCenter);
    m_refused->hide();
    col->addWidget(m_refused, 1);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"admin_system_messages_tabs"_s);
    // The three builders return widgets without a parent; the tab widget takes ownership of them.
    m_tabs->addTab(_buildSendMessageTab(), Icons::icon(u"send"_s), u"إرسال رسالة"_s);
    m_tabs->addTab(_buildMessagesListTab(), Icons::icon(u"list"_s), u"الرسائل المرسلة"_s);
    m_tabs->addTab(_buildStatsTab(), Icons::icon(u"bar_chart"_s), u"الإحصائيات"_s);
    m_tabs->hide();
    col->addWidget(m_tabs, 1);

    // A QCoro task runs at once up to its first suspension, so this has to stay the last step of
    // the constructor.
    spawn(start(), u"system messages administration"_s);
}

// Decides what the page shows, then loads the data for an administrator. ready() is emitted in
// both outcomes, after the load if there is one, and is skipped if the page was destroyed
// meanwhile.
QCoro::Task<> AdminSystemMessagesPage::start() {
    QPointer self{this};
    const bool admin = co_await m_options.service->isAdministrator();
    if (!self)
        co_return;
    m_admin = admin;
    m_checked = true;
    m_tabs->setVisible(admin);
    m_refused->setVisible(!admin);
    if (admin)
        co_await _loadData();
    // The page may also have gone during the load, so the pointer is tested again before emitting.
    if (self)
        Q_EMIT ready();
}

void AdminSystemMessagesPage::message(const QString& text, const QColor& colour) {
    showOutcome(this, text, colour);
}

// Builds the form and keeps its input widgets in members, from which sendOnce() reads the values
// when the button is pressed.
QWidget* AdminSystemMessagesPage::_buildSendMessageTab() {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* tab = new QWidget(scroll);
    auto* col = new QVBoxLayout(tab);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(10);
    col->addWidget(heading(u"نوع الإرسال"_s, tab));
    auto* audience = new QHBoxLayout;
    m_everyone = new QRadioButton(u"جميع المستخدمين"_s, tab);
    m_everyone->setObjectName(u"admin_target_everyone"_s);
    m_oneUser = new QRadioButton(u"مستخدم محدد"_s, tab);
    m_oneUser->setObjectName(u"admin_target_one"_s);
    // Radio buttons with the same parent exclude each other, so exactly one audience is chosen.
    // Starting on everyone matches the user id field being hidden below.
    m_everyone->setChecked(true);
    audience->addWidget(m_everyone);
    audience->addWidget(m_oneUser);
    audience->addStretch(1);
    col->addLayout(audience);
    auto* idLabel = heading(u"معرف المستخدم"_s, tab);
    m_userId = new QLineEdit(tab);
    m_userId->setObjectName(u"admin_user_id"_s);
    m_userId->setPlaceholderText(u"أدخل معرف المستخدم المراد إرساله إليه"_s);
    idLabel->hide();
    m_userId->hide();
    // Choosing the other button toggles this one off as well, so a single connection both shows
    // and hides the id field with its label.
    connect(m_oneUser, &QRadioButton::toggled, this, [this, idLabel](bool one) {
        idLabel->setVisible(one);
        m_userId->setVisible(one);
    });
    col->addWidget(idLabel);
    col->addWidget(m_userId);
    col->addWidget(heading(u"نوع الرسالة"_s, tab));
    m_type = new QComboBox(tab);
    m_type->setObjectName(u"admin_message_type"_s);
    // The second argument is the value handed to the service; the first is only what the user
    // reads.
    m_type->addItem(u"عام"_s, u"general"_s);
    m_type->addItem(u"إعلان"_s, u"announcement"_s);
    m_type->addItem(u"تحديث"_s, u"update"_s);
    m_type->addItem(u"ترحيب"_s, u"welcome"_s);
    col->addWidget(m_type);
    col->addWidget(heading(u"عنوان الرسالة *"_s, tab));
    m_title = new QLineEdit(tab);
    m_title->setObjectName(u"admin_message_title"_s);
    m_title->setPlaceholderText(u"أدخل عنوان الرسالة"_s);
    m_title->setMaxLength(kAdminTitleLimit);
    col->addWidget(m_title);
    col->addWidget(heading(u"محتوى الرسالة *"_s, tab));
    m_content = new QPlainTextEdit(tab);
    m_content->setObjectName(u"admin_message_content"_s);
    m_content->setPlaceholderText(u"أدخل محتوى الرسالة"_s);
    m_content->setMinimumHeight(m_content->fontMetrics().lineSpacing() * 8 + 12);
    auto* counter = new QLabel(u"0/1000"_s, tab);
    counter->setObjectName(u"admin_message_counter"_s);
    // Cuts overlong content back to the limit. Setting the text fires this handler again, and that
    // inner call updates the counter, which is why the outer one returns early. Pasting 1005
    // characters leaves 1000 and shows "1000/1000". Sizes are UTF-16 units, so an emoji outside
    // the basic plane counts as two.
    connect(m_content, &QPlainTextEdit::textChanged, this, [this, counter] {
        const QString text = m_content->toPlainText();
        if (text.size() > kAdminContentLimit) {
            m_content->setPlainText(text.left(kAdminContentLimit));
            // Replacing the text puts the cursor at the start, so it is moved back to the end for
            // typing to go on.
            m_content->moveCursor(QTextCursor::End);
            return;
        }
        counter->setText(QString::number(text.size()) + u"/1000"_s);
    });
    col->addWidget(m_content);
    col->addWidget(counter, 0, Qt::AlignLeading);
    m_sendButton = new QPushButton(u"إرسال الرسالة"_s, tab);
    m_sendButton->setObjectName(u"admin_send"_s);
    m_sendButton->setMinimumHeight(44);
    connect(m_sendButton, &QPushButton::clicked, this,
            [this] { spawn(_sendMessage(), u"send system message"_s); });
    col->addWidget(m_sendButton);
    col->addStretch(1);
    scroll->setWidget(tab);
    return scroll;
}

// Creates only the empty frame of the list; refreshList() fills it.
QWidget* AdminSystemMessagesPage::_buildMessagesListTab() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"admin_messages_list"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* host = new QWidget(scroll);
    auto* col = new QVBoxLayout(host);
    col->setContentsMargins(12, 12, 12, 12);
    // The cards get a layout of their own, so clearing it leaves the stretch below in place, which
    // keeps a short list at the top.
    m_list = new QVBoxLayout;
    m_list->setSpacing(8);
    col->addLayout(m_list);
    col->addStretch(1);
    scroll->setWidget(host);
    return scroll;
}

QWidget* AdminSystemMessagesPage::_buildStatsTab() {
    auto* tab = new QWidget;
    auto* col = new QVBoxLayout(tab);
    col->setContentsMargins(16, 16, 16, 16);
    // The order matters: each count label is appended in this order and refreshList() fills the
    // labels by position from its own list of keys. A card added or moved here needs the same
    // change there.
    const QList<std::pair<QString, QString>> cards{{u"إجمالي الرسائل"_s, u"mail"_s},
                                                   {u"رسائل الترحيب"_s, u"waving_hand"_s},
                                                   {u"الإعلانات"_s, u"campaign"_s},
                                                   {u"التحديثات"_s, u"update"_s}};
    for (const auto& [title, icon] : cards) {
        auto* card = new QFrame(tab);
        card->setFrameShape(QFrame::StyledPanel);
        auto* row = new QHBoxLayout(card);
        auto* mark = new QLabel(card);
        mark->setPixmap(Icons::pixmap(icon, QColor(0x1E, 0x88, 0xE5), 28));
        auto* count = new QLabel(u"0"_s, card);
        QFont big = count->font();
        big.setBold(true);
        big.setPixelSize(22);
        count->setFont(big);
        m_statLabels.append(count);
        row->addWidget(mark);
        row->addWidget(new QLabel(title, card), 1);
        row->addWidget(count);
        col->addWidget(card);
    }
    col->addStretch(1);
    return tab;
}

// Redraws the list and the figures from m_messages and m_stats without fetching anything. It can
// be repeated, since it empties the list first.
void AdminSystemMessagesPage::refreshList() {
    // Deleting a layout item does not delete its widget, so both are deleted; takeAt() returns
    // null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_messages.isEmpty()) {
        auto* none = new QLabel(u"لا توجد رسائل مرسلة"_s);
        none->setAlignment(Qt::AlignCenter);
        m_list->addWidget(none);
    }
    // Every sign-up adds a welcome message: the list shows the newest ones only, since a card
    // per message ever sent would take the page minutes to lay out; the counts cover them all.
    constexpr qsizetype kShownMessages = 200;
    // Takes from the front, so the newest are shown only as long as the service lists them newest
    // first. With 350 messages 200 cards are built; with 12, all 12, as the minimum keeps first()
    // within the list.
    for (const SystemMessage& m : m_messages.first(std::min(kShownMessages, m_messages.size()))) {
        const auto look = SystemMessagesPage::typeLook(m.type);
        auto* card = new QFrame;
        card->setObjectName(u"admin_message_card"_s);
        card->setFrameShape(QFrame::StyledPanel);
        auto* row = new QHBoxLayout(card);
        auto* mark = new QLabel(card);
        mark->setPixmap(Icons::pixmap(look.icon, look.colour, 28));
        auto* texts = new QVBoxLayout;
        auto* title = heading(m.title, card);
        // Keeps the first two lines as a preview: "a\nb\nc" becomes "a\nb". Word wrap may still
        // spread them over more rows.
        auto* content = new QLabel(m.content.section(u'\n', 0, 1), card);
        content->setWordWrap(true);
        // The day is the viewer's local one, written without padding, as in "5/3/2025".
        const QDate day = m.createdAt.toLocalTime().date();
        auto* audience =
            new QLabel((m.targetUserId ? u"مستخدم محدد"_s : u"جميع المستخدمين"_s) + u" • "_s +
                           QString::number(day.day()) + u'/' + QString::number(day.month()) + u'/' +
                           QString::number(day.year()),
                       card);
        texts->addWidget(title);
        texts->addWidget(content);
        texts->addWidget(audience);
        auto* remove = new QToolButton(card);
        remove->setObjectName(u"admin_message_delete"_s);
        remove->setToolTip(u"حذف"_s);
        remove->setIcon(Icons::icon(u"delete"_s, OutcomeColour::failure, 22));
        remove->setAutoRaise(true);
        // The button holds its own copy because a reload replaces m_messages, which would leave a
        // reference dangling.
        const SystemMessage copy = m;
        connect(remove, &QToolButton::clicked, this,
                [this, copy] { spawn(_deleteMessage(copy), u"delete system message"_s); });
        row->addWidget(mark, 0, Qt::AlignTop);
        row->addLayout(texts, 1);
        row->addWidget(remove, 0, Qt::AlignTop);
        m_list->addWidget(card);
    }
    // Positions match the cards of the statistics tab: index 2, "announcements", goes to the third
    // card. A key absent from the counts shows 0.
    const QStringList keys{u"total"_s, u"welcome"_s, u"announcements"_s, u"updates"_s};
    for (qsizetype i = 0; i < keys.size(); ++i)
        m_statLabels.at(i)->setText(QString::number(m_stats.value(keys.at(i), 0)));
}

// Fetches both results before storing either, so the list and the figures change together and a
// page destroyed between the two requests is left alone. Does nothing unless the check found an
// administrator.
QCoro::Task<> AdminSystemMessagesPage::_loadData() {
    QPointer self{this};
    if (!m_admin)
        co_return;
    const QList<SystemMessage> all = co_await m_options.service->getAllSystemMessages();
    if (!self)
        co_return;
    const QHash<QString, int> stats = co_await m_options.service->getMessagesStats();
    if (!self)
        co_return;
    m_messages = all;
    m_stats = stats;
    refreshList();
}

// Entry point of the send button; the sending itself is in sendOnce(), which is passed to m_send
// to run.
QCoro::Task<> AdminSystemMessagesPage::_sendMessage() {
    auto once = [this] { return sendOnce(); };
    co_await m_send.run(std::move(once));
}

// Validates the form, sends, and on success clears the fields and reloads. The values are copied
// out before the await, so edits made while the request runs do not alter what is sent.
QCoro::Task<> AdminSystemMessagesPage::sendOnce() {
    QPointer self{this};
    if (!m_admin)
        co_return;
    // Trimming comes before the empty test, so a title of spaces alone is refused, and the trimmed
    // text is what gets sent.
    const QString title = m_title->text().trimmed();
    const QString content = m_content->toPlainText().trimmed();
    if (title.isEmpty() || content.isEmpty()) {
        message(u"يرجى ملء جميع الحقول المطلوبة"_s);
        co_return;
    }
    const bool one = m_oneUser->isChecked();
    const QString userId = m_userId->text().trimmed();
    // The id is required only for a single recipient; text left in the hidden field is ignored
    // when sending to everyone.
    if (one && userId.isEmpty()) {
        message(u"يرجى إدخال معرف المستخدم"_s);
        co_return;
    }
    // Disabled only after validation, so the early returns above never leave the button locked.
    m_sendButton->setEnabled(false);
    m_sendButton->setText(u"جاري الإرسال..."_s);
    const QString type = m_type->currentData().toString();
    bool sent = false;
    if (one)
        sent = co_await m_options.service->sendMessageToUser(content, title, type, userId);
    else
        sent = co_await m_options.service->sendAnnouncementToAll(content, title);
    if (!self)
        co_return;
    // The button is restored before the result is examined, so it is usable again after a failure
    // too, and the fields keep their text for another try.
    m_sendButton->setEnabled(true);
    m_sendButton->setText(u"إرسال الرسالة"_s);
    if (!sent) {
        message(u"فشل في إرسال الرسالة"_s, OutcomeColour::failure);
        co_return;
    }
    message(u"تم إرسال الرسالة بنجاح"_s, OutcomeColour::success);
    m_title->clear();
    m_content->clear();
    m_userId->clear();
    co_await _loadData();
}

// Asks first, then deletes and reloads. The message is taken by value so that the coroutine owns
// it across both awaits.
QCoro::Task<> AdminSystemMessagesPage::_deleteMessage(SystemMessage m) {
    QPointer self{this};
    if (!m_admin)
        co_return;
    ConfirmOptions ask;
    ask.title = u"تأكيد الحذف"_s;
    ask.message = u"هل أنت متأكد من حذف هذه الرسالة؟"_s;
    ask.confirmText = u"حذف"_s;
    ask.objectName = u"admin_delete_confirm"_s;
    ask.confirmObjectName = u"admin_delete_yes"_s;
    ask.cancelObjectName = u"admin_delete_no"_s;
    const bool yes = co_await confirm(this, ask);
    // The page can disappear while the question is open, so its pointer is tested along with the
    // answer.
    if (!self || !yes)
        co_return;
    const bool removed = co_await m_options.service->deleteSystemMessage(m.id);
    if (!self)
        co_return;
    // A failed deletion leaves the list as it was; only a successful one reloads it, which also
    // refreshes the counts.
    if (!removed) {
        message(u"فشل في حذف الرسالة"_s, OutcomeColour::failure);
        co_return;
    }
    message(u"تم حذف الرسالة"_s);
    co_await _loadData();
}

} // namespace halvio
