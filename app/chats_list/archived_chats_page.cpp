/*
 * Builds the page of archived chats and fills it from the backend. A stacked widget switches
 * between three pages: skeletons while loading, a message for an empty list or an error, and the
 * rows. The constructor builds all three before it spawns _load(), which fetches the chats and
 * hands them to show(). Restoring a chat goes through _unarchive(), which changes the backend
 * first, then the shared hidden set, and then loads the list again. Both coroutines can outlive
 * the page, so they check a QPointer after waiting.
 */
#include "app/chats_list/archived_chats_page.h"

#include "app/chats/chats_api.h"
#include "app/chats_list/chats_list_api.h"
#include "app/chats_list/chats_list_logging.h"
#include "app/core/error_utils.h"
#include "app/notifications/notification_skeleton.h"
#include "app/profiles/identity/avatar_helper.h"
#include "app/profiles/identity/plain_avatar.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

ArchivedChatsPage::ArchivedChatsPage(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options)) {
    setObjectName(u"archivedChatsPage"_s);
    setWindowTitle(u"الدردشات المؤرشفة"_s);
    auto* root = new QVBoxLayout(this);
    auto* title = new QLabel(u"الدردشات المؤرشفة"_s, this);
    QFont f = title->font();
    f.setPixelSize(20);
    f.setBold(true);
    title->setFont(f);
    root->addWidget(title);
    // The pages are switched by index, so the order of the addWidget calls matters: 0 is loading,
    // 1 the message, 2 the rows.
    m_stack = new QStackedWidget(this);
    auto* loading = new QWidget(m_stack);
    auto* lc = new QVBoxLayout(loading);
    for (int i = 0; i < 8; ++i)
        lc->addWidget(new NotificationSkeleton(loading));
    lc->addStretch(1);
    m_stack->addWidget(loading);
    m_message = new QLabel(m_stack);
    m_message->setObjectName(u"archivedMessage"_s);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    // A wrapped label's own minimum can be far wider than its text (an empty one's most of
    // all): it gives way to the window and wraps instead.
    m_message->setMinimumWidth(1);
    m_stack->addWidget(m_message);
    auto* scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    m_rows = new QVBoxLayout(inner);
    // This stretch stays the last item of m_rows for good: show() clears and inserts only in front
    // of it, which keeps a short list at the top.
    m_rows->addStretch(1);
    scroll->setWidget(inner);
    m_stack->addWidget(scroll);
    root->addWidget(m_stack, 1);
    spawn(_load(), u"archived chats"_s);
}

QCoro::Task<> ArchivedChatsPage::_load() {
    QPointer self{this};
    m_stack->setCurrentIndex(0);
    try {
        const QList<Chat> chats = co_await m_options.api->fetchArchivedChats();
        // The page may have been closed during the wait; no member may be touched before this
        // check, here or in the handler below.
        if (!self)
            co_return;
        show(chats);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcChatsList) << "archived_chats_error: " << ErrorUtils::errorText(e);
        m_message->setText(ErrorUtils::isNetworkError(&e)
                               ? u"التطبيق غير متصل بالإنترنت. تحقق من اتصالك وحاول مرة أخرى."_s
                               : u"خطأ: خطأ أثناء"_s);
        m_stack->setCurrentIndex(1);
    }
}

void ArchivedChatsPage::show(const QList<Chat>& chats) {
    // Stops at one item, the trailing stretch. Deleting a layout item leaves its widget alive, so
    // the row is deleted first, and its labels and buttons go with it as children.
    while (m_rows->count() > 1) {
        QLayoutItem* item = m_rows->takeAt(0);
        delete item->widget();
        delete item;
    }
    if (chats.isEmpty()) {
        m_message->setText(u"لا توجد دردشات مؤرشفة"_s);
        m_stack->setCurrentIndex(1);
        return;
    }
    QWidget* host = m_rows->parentWidget();
    int at = 0;
    for (const Chat& chat : chats) {
        auto* row = new QPushButton(host);
        row->setObjectName(u"archivedRow_"_s + chat.id);
        row->setFlat(true);
        row->setMinimumHeight(64);
        auto* l = new QHBoxLayout(row);
        l->addWidget(AvatarHelper::buildAvatar(chat.avatarUrl, 22, std::nullopt, row));
        auto* names = new QVBoxLayout;
        names->addWidget(new QLabel(chat.name, row));
        // Only the first line is shown: "a\nb" gives "a".
        auto* last = new QLabel(chat.lastMessage.section(u'\n', 0, 0), row);
        ThemeData::setRole(last, ThemeData::Role::secondaryText);
        // An empty label would ask for thousands of pixels of width.
        if (last->text().isEmpty())
            last->hide();
        names->addWidget(last);
        l->addLayout(names, 1);
        auto* restore = new QPushButton(u"إلغاء الأرشفة"_s, row);
        restore->setObjectName(u"unarchive_"_s + chat.id);
        ThemeData::setRole(restore, ThemeData::Role::textButton);
        l->addWidget(restore);
        // The button sits inside the row's button but takes its own mouse clicks, so restoring a
        // chat does not also open it.
        connect(restore, &QPushButton::clicked, this,
                [this, chat] { spawn(_unarchive(chat), u"unarchive"_s); });
        connect(row, &QPushButton::clicked, this, [this, chat] {
            if (m_options.openChat)
                m_options.openChat(this, chat);
        });
        m_rows->insertWidget(at++, row);
    }
    m_stack->setCurrentIndex(2);
}

// Takes the chat by value: the reload deletes the row whose click handler holds the other copy,
// while this coroutine is still running.
QCoro::Task<> ArchivedChatsPage::_unarchive(Chat chat) {
    QPointer self{this};
    try {
        co_await m_options.api->chats().archiveChat(chat.id, false);
        if (!self)
            co_return;
        if (m_options.hiddenChatIds) {
            // The set is copied, changed and set back as a whole through the notifier. This
            // happens only after the backend call succeeded, so a failure leaves the chat hidden.
            QSet<QString> hidden = m_options.hiddenChatIds->value();
            hidden.remove(chat.id);
            m_options.hiddenChatIds->set(hidden);
        }
        showSnackBar(this, u"تم إلغاء أرشفة المحادثة"_s);
        // _load() handles its own exceptions, so a failed reload ends on the message page and not
        // in the snack bar below.
        co_await _load();
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(this, u"خطأ عند إلغاء الأرشفة: "_s + ErrorUtils::errorText(e));
    }
}

} // namespace halvio
