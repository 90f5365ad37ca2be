/*
 * Fetches the chats from a ChatDirectory, shows them as tappable rows and forwards one image
 * address to the chosen chat. The constructor builds a stack of four views and starts load(),
 * which picks the view and sets m_state to match. A tap goes through choose() to send(), which
 * closes the dialog whether or not the send worked and then reports on the page or its window.
 * Both coroutines can outlive the dialog, so they hold QPointers and check them after each wait.
 */
#include "app/media/send_in_chat_dialog.h"

#include "app/core/error_utils.h"
#include "app/core/loading_spinner.h"
#include "app/media/chat_directory.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/network_image.h"
#include "platform/ui/overlay.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <exception>
#include <stdexcept>

namespace halvio {

namespace {
Q_LOGGING_CATEGORY(lcSendInChat, "halvio.media.send")

// One chat of the list: the whole row is the tap target.
class SendInChatRow : public QWidget {
public:
    // onTap must hold a callable: a release calls it without testing for empty.
    SendInChatRow(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A press that is dragged off the row before the release does not count as a tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};
} // namespace

SendInChatDialog::SendInChatDialog(QString mediaUrl, QWidget* page, Options options,
                                   QWidget* parent)
    : QWidget(parent)
    , m_mediaUrl(std::move(mediaUrl))
    , m_page(page)
    , m_options(options)
    , m_box(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("send_in_chat_dialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 10);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("إرسال في الدردشة"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(17);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);

    // The fixed height keeps the dialog the same size whichever view is shown. load() selects
    // views by number, so the order in which they are added below matters: 0 loading, 1 empty, 2
    // unavailable, 3 list.
    m_box->setFixedHeight(320);
    auto* loading = new QWidget(m_box);
    auto* loadingLayout = new QVBoxLayout(loading);
    auto* spinner = m_options.smallSpinner
                        ? new LoadingSpinner(24, QColor(0x9E, 0x9E, 0x9E), 2)
                        : new LoadingSpinner(36, palette().highlight().color(), 4);
    spinner->setObjectName(QStringLiteral("send_in_chat_loading"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_box->addWidget(loading);
    auto* empty = new QLabel(QStringLiteral("لا توجد محادثات"), m_box);
    empty->setObjectName(QStringLiteral("send_in_chat_empty"));
    empty->setAlignment(Qt::AlignCenter);
    m_box->addWidget(empty);
    auto* unavailable = new QLabel(QStringLiteral("المحادثات غير متاحة بعد"), m_box);
    unavailable->setObjectName(QStringLiteral("send_in_chat_unavailable"));
    unavailable->setAlignment(Qt::AlignCenter);
    m_box->addWidget(unavailable);
    auto* scroll = new QScrollArea(m_box);
    scroll->setObjectName(QStringLiteral("send_in_chat_list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    scroll->setWidget(list);
    m_box->addWidget(scroll);
    column->addWidget(m_box);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("إلغاء"), this);
    cancel->setObjectName(QStringLiteral("send_in_chat_cancel"));
    cancel->setFlat(true);
    connect(cancel, &QPushButton::clicked, this, [this] { closeDialog(this); });
    buttons->addWidget(cancel);
    column->addLayout(buttons);

    // Comes last because the coroutine runs at once up to its first wait and uses m_box and
    // m_rows. Without a directory it has already switched to view 2 when the constructor returns.
    spawn(load(), QStringLiteral("load chats"));
}

// The context is also kept as m_page, which send() later uses to place its message and to find the
// page to close.
SendInChatDialog* SendInChatDialog::open(QWidget* context, const QString& mediaUrl,
                                         Options options) {
    auto* content = new SendInChatDialog(mediaUrl, context, options);
    showDialog(context, content);
    return content;
}

SendInChatDialog* SendInChatDialog::shownOn(QWidget* context) {
    if (!context)
        return nullptr;
    // The dialog sits somewhere inside an overlay entry, so the whole tree of each entry is
    // searched.
    for (QWidget* entry : Overlay::entries(context->window()))
        if (auto* dialog = entry->findChild<SendInChatDialog*>())
            return dialog;
    return nullptr;
}

QCoro::Task<> SendInChatDialog::load() {
    // The dialog may be deleted while the fetch is pending. After the wait no member may be
    // touched before this pointer is checked.
    QPointer self{this};
    ChatDirectory* directory = m_options.directory;
    if (!directory) {
        m_state = State::Unavailable;
        m_box->setCurrentIndex(2);
        co_return;
    }
    std::optional<QList<ChatSummary>> chats;
    try {
        chats = co_await directory->fetchChats();
    } catch (const std::exception& error) {
        // A failed fetch leaves chats without a value, so the reader gets the same "no chats" view
        // as for an empty list.
        qCDebug(lcSendInChat) << "chats not read" << error.what();
    }
    if (!self)
        co_return;
    if (!chats || chats->isEmpty()) {
        m_state = State::Empty;
        m_box->setCurrentIndex(1);
        co_return;
    }
    // Must be filled before the rows are made: a row carries only its index, and choose() looks
    // the chat up here.
    m_chats = *chats;
    for (int i = 0; i < m_chats.size(); ++i) {
        if (i > 0) {
            auto* divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            divider->setFixedHeight(1);
            m_rows->addWidget(divider);
        }
        m_rows->addWidget(makeRow(m_chats.at(i), i));
    }
    // The scroll area stretches the list to its own height. This spacer takes up the rest, so a
    // few rows stay at the top.
    m_rows->addStretch(1);
    m_state = State::Listed;
    m_box->setCurrentIndex(3);
}

QWidget* SendInChatDialog::makeRow(const ChatSummary& chat, int index) {
    // Created without a parent; adding it to m_rows gives it one. The row is then a descendant of
    // the dialog, so the captured this stays valid for as long as the row can be tapped.
    auto* row = new SendInChatRow([this, index] { choose(index); }, nullptr);
    row->setObjectName(QStringLiteral("send_in_chat_row_%1").arg(index));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 8, 8, 8);
    line->setSpacing(12);
    if (chat.avatarUrl.isEmpty()) {
        auto* icon = new QLabel(row);
        icon->setPixmap(Icons::pixmap(QStringLiteral("person"), palette().text().color(), 24,
                                      devicePixelRatioF()));
        icon->setFixedSize(40, 40);
        icon->setAlignment(Qt::AlignCenter);
        line->addWidget(icon);
    } else {
        auto* avatar = new NetworkImage(QUrl(chat.avatarUrl), row);
        avatar->setCircle(true);
        avatar->setFixedSize(40, 40);
        line->addWidget(avatar);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(chat.name, row);
    // Without this, QLabel would guess the format and could render a name containing tags as rich
    // text.
    name->setTextFormat(Qt::PlainText);
    QFont nameFont = name->font();
    nameFont.setWeight(QFont::DemiBold);
    name->setFont(nameFont);
    texts->addWidget(name);
    auto* last = new QLabel(chat.lastMessage, row);
    QPalette grey = last->palette();
    grey.setColor(QPalette::WindowText, QColor(0x75, 0x75, 0x75));
    last->setPalette(grey);
    texts->addWidget(last);
    line->addLayout(texts, 1);
    return row;
}

void SendInChatDialog::choose(int index) {
    // m_sending is not reset anywhere, so a dialog sends at most once: further taps are ignored
    // while the first send is pending, and the dialog closes afterwards. Since choose() is public,
    // the index is checked too.
    if (m_sending || index < 0 || index >= m_chats.size())
        return;
    m_sending = true;
    spawn(send(m_chats.at(index)), QStringLiteral("forward image"));
}

// The chat is taken by value, so the coroutine owns its copy even if the dialog and m_chats go
// away during the wait. The options needed afterwards are copied to locals for the same reason.
QCoro::Task<> SendInChatDialog::send(ChatSummary chat) {
    QPointer self{this};
    // The page and its window outlive the dialog; the dialog may go before the answer comes.
    QPointer<QWidget> page = m_page;
    QPointer<QWidget> host = m_page ? m_page->window() : window();
    const bool closePage = m_options.closePageOnSend;
    ChatDirectory* directory = m_options.directory;
    const std::optional<QString> fallback = m_options.failureFallback;
    std::exception_ptr failure;
    QString failureText;
    if (!directory) {
        failure = std::make_exception_ptr(std::runtime_error("no chats"));
        failureText = QStringLiteral("no chats");
    } else {
        try {
            co_await directory->forwardMessageToChat(chat.id, m_mediaUrl, ChatMediaType::Image);
        } catch (const std::exception& error) {
            // The exception is stored because its message is shown only after the dialog has been
            // closed, outside this handler.
            failure = std::current_exception();
            failureText = QString::fromUtf8(error.what());
        }
    }
    if (self)
        closeDialog(self);
    // With the page or its window gone there is nowhere left to show the result, so it is dropped.
    if (!page || !host)
        co_return;
    if (failure) {
        showSnackBar(page, fallback ? ErrorUtils::userFriendlyMessage(failure, *fallback)
                                    : QStringLiteral("فشل في الإرسال: ") + failureText);
        co_return;
    }
    if (closePage) {
        Navigator* navigator = Navigator::maybeOf(page);
        QWidget* top = navigator ? navigator->currentPage() : nullptr;
        // The user may have moved to another page while the send was pending. Popping only when
        // the top page is, or contains, the opening one avoids closing the wrong page.
        if (top && (top == page || top->isAncestorOf(page)))
            navigator->pop();
    }
    // Shown on the window rather than the page, which may just have been popped.
    showSnackBar(host, QStringLiteral("تم الإرسال"));
}

} // namespace halvio
