/*
 * Runs the conversation screen of one group. Deliveries from the service's stream enter through
 * onList, which stores them, writes the offline copy and requests addresses for stored files;
 * showList then picks what to display, and buildRow turns a message into a widget. The composer
 * and the action sheet send and delete through the service without editing the list, so a change
 * appears with the next delivery. The coroutines keep a QPointer to the page, because it can be
 * closed while they wait, and must test it before using members again.
 */
#include "app/groups/group_chat_page.h"

#include "app/chats/audio_player_bubble.h"
#include "app/chats/message_skeleton.h"
#include "app/chats/sheet_option.h"
#include "app/chats/voice_note_recorder.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/user_facing_error.h"
#include "app/groups/group_messages_stream.h"
#include "app/groups/group_rules.h"
#include "app/groups/group_service.h"
#include "app/groups/groups_logging.h"
#include "app/media/media_save_service.h"
#include "app/offline/offline_cache_service.h"
#include "platform/media/media_picker.h"
#include "platform/media/mime_table.h"
#include "platform/media/safe_download.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/network_image.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QToolButton* barIcon(const QString& icon, const QString& tip, const QString& name, QWidget* parent,
                     int size = 22) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setToolTip(tip);
    b->setIcon(Icons::icon(icon, ThemeData::of(parent).colors.icon, size));
    b->setIconSize(QSize(size, size));
    return b;
}

// A row that opens the action sheet on the desktop's long press, the right button.
class GroupMessageRow : public QWidget {
public:
    // The row is created without a parent by buildRow and returned to the list. The callback is
    // stored by value, so it may hold its own copy of the message.
    GroupMessageRow(std::function<void()> onMenu, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_onMenu(std::move(onMenu)) {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (m_onMenu)
            m_onMenu();
        // Accepting the event ends it here, so no parent widget answers the same click with a
        // menu.
        event->accept();
    }

private:
    std::function<void()> m_onMenu;
};

} // namespace

// Group "42" gives "group_chat_42_cache". readCache and writeCache both go through this, so the
// two cannot drift apart; changing the form orphans copies already stored.
QString GroupChatPage::cacheKey(const QString& groupId) {
    return u"group_chat_"_s + groupId + u"_cache"_s;
}

GroupChatPage::GroupChatPage(ChatGroup group, Options options, QWidget* parent)
    : QWidget(parent)
    , _group(std::move(group))
    , m_options(std::move(options)) {
    setObjectName(u"groupChatPage"_s);
    // Read once when the page opens, and empty when nobody is signed in. It decides which rows
    // count as own, whether the requests button appears and whether anything can be sent.
    m_myId = m_options.service->currentUserId();
    m_voice = new VoiceNoteRecorder(m_options.recorder, this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildBar());

    auto* body = new QWidget(this);
    auto* stack = new QStackedLayout(body);
    m_placeholder = new QWidget(body);
    m_placeholder->setObjectName(u"groupMessagesLoading"_s);
    auto* skeletons = new QVBoxLayout(m_placeholder);
    skeletons->addStretch(1);
    for (int i = 0; i < 10; ++i)
        skeletons->addWidget(new MessageSkeleton(i % 2 == 0, m_placeholder));
    // A stacked layout shows its first widget until told otherwise, so the skeleton rows stay up
    // until showList switches to the list.
    stack->addWidget(m_placeholder);
    m_list = new LazyList(LazyList::Mode::Vertical, body);
    m_list->setObjectName(u"groupMessages"_s);
    m_list->setSpacing(6);
    m_list->setEstimatedExtent(48);
    // Both callbacks read m_shown at the moment they are called. After m_shown changes, the list
    // must be reset or its row numbers no longer match.
    m_list->setDelegate([this] { return int(m_shown.size()); },
                        [this](int i) { return buildRow(m_shown.at(i)); });
    stack->addWidget(m_list);
    root->addWidget(body, 1);
    root->addWidget(buildComposer());

    // Listening starts after the list and its stack are built, because a delivery goes straight to
    // onList, which resets m_list and switches the stack.
    _messagesStream = m_options.service->messagesStream(_group.id, this);
    _messagesStream->listen([this](const QList<ChatGroupMessage>& list) { onList(list); });
    readCache();
}

// A recording still running when the page closes is cancelled, so it is not sent.
GroupChatPage::~GroupChatPage() {
    if (m_voice && m_voice->isRecording())
        m_voice->cancel();
}

QWidget* GroupChatPage::buildBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(u"groupChatBar"_s);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    auto* picture = new NetworkImage(bar);
    picture->setFixedSize(40, 40);
    if (!_group.avatarUrl.isEmpty())
        picture->setUrl(QUrl(_group.avatarUrl));
    row->addWidget(picture);
    // Without a picture, the first letter of the name takes its place, or "?" when the name is
    // empty. It has the same 40 px size, and a radius of 20 makes it a circle.
    if (_group.avatarUrl.isEmpty()) {
        picture->hide();
        auto* initial = new QLabel(_group.name.isEmpty() ? u"?"_s : _group.name.left(1), bar);
        initial->setObjectName(u"groupChatInitial"_s);
        initial->setFixedSize(40, 40);
        initial->setAlignment(Qt::AlignCenter);
        initial->setStyleSheet(u"background: %1; color: %2; border-radius: 20px;"_s.arg(
            AppTheme::css(initial, u"initialFill"_s), AppTheme::css(initial, u"initialText"_s)));
        row->addWidget(initial);
    }
    auto* name = new QLabel(_group.name, bar);
    name->setObjectName(u"groupChatName"_s);
    QFont f = name->font();
    f.setPixelSize(17);
    f.setBold(true);
    name->setFont(f);
    row->addWidget(name, 1);
    auto* members = barIcon(u"group"_s, u"الأعضاء"_s, u"groupChatMembers"_s, bar);
    // The members page comes from the host as an optional callback; when it is unset, the click
    // does nothing.
    connect(members, &QToolButton::clicked, this, [this] {
        if (m_options.openMembers)
            m_options.openMembers(this, _group);
    });
    row->addWidget(members);
    // The requests button is for the group's owner. This is decided once, when the bar is built,
    // from the group the page was opened with.
    if (m_myId && *m_myId == _group.ownerId) {
        auto* requests = barIcon(u"checklist"_s, u"طلبات الانضمام"_s, u"groupChatRequests"_s, bar);
        connect(requests, &QToolButton::clicked, this, [this] {
            if (m_options.openJoinRequests)
                m_options.openJoinRequests(this, _group.id);
        });
        row->addWidget(requests);
    }
    auto* settings = barIcon(u"settings"_s, u"إعدادات المجموعة"_s, u"groupChatSettings"_s, bar);
    connect(settings, &QToolButton::clicked, this,
            [this] { spawn(_openSettings(), u"group settings"_s); });
    row->addWidget(settings);
    return bar;
}

QWidget* GroupChatPage::buildComposer() {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(10, 6, 10, 10);
    // Built once and hidden; setReplyTarget shows it, fills its text and hides it again.
    m_replyBanner = new QFrame(box);
    m_replyBanner->setObjectName(u"groupReplyBanner"_s);
    m_replyBanner->setAttribute(Qt::WA_StyledBackground);
    m_replyBanner->setStyleSheet(
        u"#groupReplyBanner { background: %1; border-radius: 12px; border-right: 4px solid %2; }"_s
            .arg(AppTheme::css(m_replyBanner, u"infoFill"_s),
                 AppTheme::css(m_replyBanner, u"infoAccent"_s)));
    auto* banner = new QHBoxLayout(m_replyBanner);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(u"رد على"_s, m_replyBanner);
    title->setStyleSheet(u"color: %1;"_s.arg(AppTheme::css(title, u"infoAccent"_s)));
    texts->addWidget(title);
    m_replyText = new QLabel(m_replyBanner);
    m_replyText->setObjectName(u"groupReplyText"_s);
    m_replyText->setWordWrap(true);
    texts->addWidget(m_replyText);
    banner->addLayout(texts, 1);
    auto* close = barIcon(u"close"_s, u"إلغاء الرد"_s, u"groupReplyClose"_s, m_replyBanner, 18);
    connect(close, &QToolButton::clicked, this, [this] { setReplyTarget(std::nullopt); });
    banner->addWidget(close);
    m_replyBanner->hide();
    column->addWidget(m_replyBanner);

    auto* row = new QHBoxLayout;
    // Appends each button to the row as it is called, so the order of the calls below is the order
    // on screen. It captures locals by reference and must not outlive this method.
    const auto add = [&](const QString& icon, const QString& tip, const QString& name) {
        auto* b = barIcon(icon, tip, name, box, 20);
        b->setFixedSize(32, 32);
        row->addWidget(b);
        return b;
    };
    connect(add(u"image"_s, u"إرسال صورة"_s, u"groupSendImage"_s), &QToolButton::clicked, this,
            [this] { spawn(_sendImage(), u"group picture"_s); });
    connect(add(u"gif"_s, u"إرسال ملصق"_s, u"groupSendSticker"_s), &QToolButton::clicked, this,
            [this] { spawn(_openStickerPickerAndSend(), u"group sticker"_s); });
    connect(add(u"attach_file"_s, u"إرسال ملف"_s, u"groupSendFile"_s), &QToolButton::clicked, this,
            [this] { spawn(_pickAndSendFile(), u"group file"_s); });
    // Kept in a member, unlike the other buttons, because _toggleRecording swaps its icon and tip.
    m_mic = add(u"mic"_s, u"رسالة صوتية"_s, u"groupRecord"_s);
    connect(m_mic, &QToolButton::clicked, this,
            [this] { spawn(_toggleRecording(), u"group voice note"_s); });
    m_input = new QPlainTextEdit(box);
    m_input->setObjectName(u"groupInput"_s);
    m_input->setPlaceholderText(u"اكتب رسالة..."_s);
    // The field grows from one line to four. With a line spacing of 20 px it may be 36 to 96 px
    // high, and longer text scrolls inside it.
    const int line = m_input->fontMetrics().lineSpacing();
    m_input->setMinimumHeight(line + 16);
    m_input->setMaximumHeight(line * 4 + 16);
    row->addWidget(m_input, 1);
    auto* send = barIcon(u"send"_s, u"إرسال"_s, u"groupSend"_s, box);
    connect(send, &QToolButton::clicked, this, [this] { spawn(_send(), u"group send"_s); });
    row->addWidget(send);
    column->addLayout(row);
    return box;
}

// Loads the offline copy into m_cached without showing anything; showList uses it when a delivery
// turns out empty. A missing or unreadable copy leaves m_cached as it is, and the page goes on
// without it.
void GroupChatPage::readCache() {
    try {
        const std::optional<QJsonValue> stored = OfflineCacheService::loadJson(cacheKey(_group.id));
        if (!stored || !stored->isArray())
            return;
        QList<ChatGroupMessage> list;
        for (const QJsonValue& v : stored->toArray()) {
            auto m = ChatGroupMessage::fromMap(v.toObject());
            if (!m)
                return; // a malformed copy is no copy
            list.append(*m);
        }
        // Assigned after the whole array was read, so a bad row part way through leaves no half
        // list behind.
        m_cached = list;
    } catch (const std::exception& e) {
        qCDebug(lcGroups) << "group copy not read:" << e.what();
    }
}

// The lambda holds its own copy of the list, since the writing may happen after this call has
// returned. QList shares its data until one side changes, so that copy costs little.
void GroupChatPage::writeCache(const QList<ChatGroupMessage>& list) {
    // Written out aside: every delivery of a busy group rewrites it.
    const auto copy = [list] {
        QJsonArray rows;
        for (const ChatGroupMessage& m : list)
            rows.append(m.toCacheMap());
        return QJsonValue(rows);
    };
    spawn(OfflineCacheService::saveJsonAside(cacheKey(_group.id), copy), u"group copy"_s);
}

void GroupChatPage::onList(const QList<ChatGroupMessage>& list) {
    m_delivered = true;
    // A delivery is the full list and replaces the one before it; nothing is merged.
    m_live = list;
    // An empty delivery does not overwrite the offline copy, which showList falls back on in
    // exactly that case.
    if (!list.isEmpty())
        writeCache(list);
    // Stored files need an address before they can be displayed. Text messages are skipped even if
    // their content looks like a stored path, and contents with a known address are not asked for
    // again.
    for (const ChatGroupMessage& m : list)
        if (GroupService::isGroupFile(m.content) && !m_addresses.contains(m.content) &&
            m.messageType != u"text"_s)
            spawn(resolveAddress(m.content), u"group file address"_s);
    // Called without waiting for the addresses: rows of stored files appear at once, and
    // resolveAddress refreshes them as each address arrives.
    showList();
}

void GroupChatPage::showList() {
    // Until the first delivery the skeletons stay, even if an offline copy was read.
    if (!m_delivered)
        return;
    m_shown = m_live.isEmpty() ? m_cached : m_live;
    static_cast<QStackedLayout*>(m_list->parentWidget()->layout())->setCurrentWidget(m_list);
    // Measured before the reset, which rebuilds the rows. A reader within 4 px of the end is taken
    // to the newest message, while one who scrolled up is not. With a content of 1000 and a
    // viewport of 400, an offset of 596 counts as the end and 500 does not.
    const bool atEnd =
        m_list->scrollOffset() + m_list->viewport()->height() >= m_list->contentExtent() - 4;
    m_list->reset();
    if (atEnd && !m_shown.isEmpty())
        m_list->scrollToRow(int(m_shown.size()) - 1);
}

// Takes the content by value, because the coroutine outlives the loop in onList that starts it. On
// failure the row stays without an address.
QCoro::Task<> GroupChatPage::resolveAddress(QString content) {
    QPointer self{this};
    try {
        const QString url = co_await m_options.service->mediaAddress(content);
        if (!self)
            co_return;
        m_addresses.insert(content, url);
        // The address is stored first, as the rebuilt row looks it up. The whole list is searched
        // because several messages can carry the same content, and m_shown may have changed during
        // the wait.
        for (int i = 0; i < m_shown.size(); ++i)
            if (m_shown.at(i).content == content)
                m_list->rowsChanged(i);
    } catch (const std::exception& e) {
        qCDebug(lcGroups) << "group file not signed:" << ErrorUtils::errorText(e);
    }
}

QWidget* GroupChatPage::buildRow(const ChatGroupMessage& message) {
    const bool own = m_myId && message.senderId == *m_myId;
    // The message is captured by value, so the action applies to the one clicked even after a
    // delivery has replaced m_shown.
    auto* row = new GroupMessageRow([this, message] { _onMessageLongPress(message); });
    row->setObjectName(u"gmsg_"_s + message.id);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 2, 10, 2);
    auto* bubble = new QFrame(row);
    bubble->setObjectName(u"groupBubble"_s);
    bubble->setAttribute(Qt::WA_StyledBackground);
    // The fill follows a theme switch, as the text colour on it does.
    AppTheme::onThemeChange(bubble, [bubble, own] {
        bubble->setStyleSheet(u"#groupBubble { background: %1; border-radius: 12px; }"_s.arg(
            AppTheme::css(bubble, own ? u"infoFill"_s : u"mutedFill"_s)));
    });
    bubble->setMaximumWidth(420);
    auto* inner = new QVBoxLayout(bubble);
    inner->setContentsMargins(10, 8, 10, 8);
    // A stored file uses its resolved address, which is empty until resolveAddress has finished.
    // Other content, such as a sticker's web address, is used as it stands.
    const QString address = GroupService::isGroupFile(message.content)
                                ? m_addresses.value(message.content)
                                : message.content;
    if (message.messageType == u"image"_s) {
        auto* image = new NetworkImage(bubble);
        image->setObjectName(u"groupImage"_s);
        image->setFixedSize(220, 160);
        // With no address yet, the fixed-size frame stays without a picture. The row is rebuilt
        // when the address arrives, and its size does not change.
        if (!address.isEmpty())
            image->setUrl(QUrl(address));
        inner->addWidget(image);
    } else if (message.messageType == u"video"_s) {
        auto* box = new QLabel(bubble);
        box->setFixedSize(200, 120);
        box->setAlignment(Qt::AlignCenter);
        box->setPixmap(
            Icons::icon(u"videocam"_s, ThemeData::of(bubble).colors.icon, 40).pixmap(40));
        inner->addWidget(box);
    } else if (message.messageType == u"audio"_s) {
        inner->addWidget(new AudioPlayerBubble(QUrl(address), own, bubble));
    } else if (message.messageType == u"file"_s) {
        const QString name = group_rules::fileNameOf(message);
        auto* file = new QPushButton(bubble);
        file->setObjectName(u"groupFile"_s);
        file->setFlat(true);
        auto* fl = new QHBoxLayout(file);
        auto* ext = new QLabel(group_rules::extensionLabel(name), file);
        ext->setObjectName(u"groupFileExtension"_s);
        ext->setFixedSize(44, 44);
        ext->setAlignment(Qt::AlignCenter);
        ext->setStyleSheet(
            u"background: %1; border-radius: 22px;"_s.arg(AppTheme::css(ext, u"softEdge"_s)));
        fl->addWidget(ext);
        auto* names = new QVBoxLayout;
        auto* nameLabel = new QLabel(name, file);
        nameLabel->setObjectName(u"groupFileName"_s);
        names->addWidget(nameLabel);
        auto* lower = new QLabel(group_rules::extensionLabel(name).toLower(), file);
        ThemeData::setRole(lower, ThemeData::Role::secondaryText);
        names->addWidget(lower);
        fl->addLayout(names, 1);
        fl->addWidget(new QLabel(file));
        // A button's size hint comes from its own text and icon, not from a layout placed inside
        // it. Without this minimum the 44 px extension badge would not fit.
        file->setMinimumHeight(60);
        connect(file, &QPushButton::clicked, this,
                [this, message] { spawn(_downloadMessage(message), u"group file"_s); });
        inner->addWidget(file);
    } else {
        // Plain text, and also the fallback for a message type that none of the branches above
        // knows.
        auto* text = new QLabel(message.content, bubble);
        text->setObjectName(u"groupText"_s);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A wrapped label asks for a quarter of a line's width: a short message keeps its one
        // line, up to the bubble's width.
        int widest = 0;
        for (const QString& part : message.content.split(u'\n'))
            widest = std::max(widest, text->fontMetrics().horizontalAdvance(part));
        // A widest line of 50 px gives a minimum of 54. A line of 900 px is capped at 400, which
        // is the bubble's 420 less its two 10 px margins, and wraps.
        text->setMinimumWidth(std::min(widest + 4, 400));
        inner->addWidget(text);
    }
    // Own messages at the right edge, the others at the left, whatever the direction.
    const bool right = own == (layoutDirection() == Qt::LeftToRight);
    // A row layout is mirrored in a right-to-left interface, so the stretch changes sides too. Own
    // message, left to right: the stretch comes first and pushes the bubble right. Own message,
    // right to left: the bubble comes first, which is already the right edge.
    if (right)
        line->addStretch(1);
    line->addWidget(bubble);
    if (!right)
        line->addStretch(1);
    return row;
}

// Sets or, with none, clears the message being answered. _send reads m_replyTo, and the banner is
// kept in step with it here, so changes should go through this method.
void GroupChatPage::setReplyTarget(const std::optional<ChatGroupMessage>& message) {
    m_replyTo = message;
    m_replyBanner->setVisible(message.has_value());
    if (message)
        m_replyText->setText(group_rules::replyPreviewText(*message));
    // The focus request is queued and runs after the current handler has returned. The pointer
    // check covers a field destroyed before its turn comes.
    if (message)
        QMetaObject::invokeMethod(
            m_input,
            [input = QPointer(m_input)] {
                if (input)
                    input->setFocus();
            },
            Qt::QueuedConnection);
}

void GroupChatPage::showFailure(const QString& text) {
    showSnackBar(this, text);
}

// ---- Composer ----

QCoro::Task<> GroupChatPage::_send() {
    QPointer self{this};
    // Text made up of nothing but spaces and line breaks trims to empty and is not sent.
    const QString text = m_input->toPlainText().trimmed();
    if (text.isEmpty())
        co_return;
    if (!m_myId) {
        showFailure(u"خطأ إرسال: "_s + u"Not signed in"_s);
        co_return;
    }
    try {
        // An empty array stands for no attachments. A reply sends an object instead, such as
        // {"reply_to": "17"}.
        QJsonValue attachments = QJsonArray();
        if (m_replyTo)
            attachments = QJsonObject{{u"reply_to"_s, m_replyTo->id}};
        const QString me = *m_myId;
        const QString type = u"text"_s;
        co_await m_options.service->sendMessage(text, _group.id, me, type, attachments);
        if (!self)
            co_return;
        // Cleared after the service has accepted the message. On failure the text and the reply
        // target stay, so the user can try again.
        m_input->clear();
        setReplyTarget(std::nullopt);
    } catch (const std::exception& e) {
        if (self)
            showFailure(u"خطأ إرسال: "_s + ErrorUtils::errorText(e));
    }
}

QCoro::Task<> GroupChatPage::_sendImage() {
    if (!m_options.picker)
        co_return;
    QPointer self{this};
    const std::optional<QString> path =
        co_await m_options.picker->pickFile(this, media::MediaPicker::Kind::Image);
    // No path means the picker was left without a choice, which is not an error and shows nothing.
    if (!self || !path)
        co_return;
    co_await _sendLocalFile(*path, u"image"_s);
}

// The common way out for pictures, files and voice notes. It checks the file, reads it whole and
// uploads it, showing its own failure messages, so callers do not need to catch anything from the
// upload.
QCoro::Task<> GroupChatPage::_sendLocalFile(QString path, QString messageType) {
    QPointer self{this};
    const QFileInfo info(path);
    // The refusal is worked out for each file but applies to type "file"; pictures and voice notes
    // pass on to the size check below.
    if (auto refusal = group_rules::fileRefusal(info.fileName(), info.size());
        refusal && messageType == u"file"_s) {
        showFailure(*refusal);
        co_return;
    }
    // Checked before reading, because readAll() puts the entire file into memory.
    if (info.size() > group_rules::kMaxFileBytes) {
        showFailure(u"حجم الملف أكبر من الحد المسموح (1000MB)"_s);
        co_return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showFailure(u"فشل قراءة الملف"_s);
        co_return;
    }
    const QByteArray bytes = file.readAll();
    // An empty fallback marks the general file case, whose failures show the error's own text
    // after a prefix. Pictures and voice notes show their fixed sentence or a friendlier wording
    // of the error.
    const QString fallback = messageType == u"image"_s ? u"فشل إرسال الصورة"_s
                             : messageType == u"audio"_s ? u"فشل إرسال المقطع الصوتي"_s
                                                         : QString();
    if (!m_myId) {
        qCDebug(lcGroups) << "group file not sent:" << u"Not signed in"_s;
        showFailure(fallback.isEmpty() ? u"فشل إرسال الملف: "_s + u"Not signed in"_s : fallback);
        co_return;
    }
    try {
        const QString me = *m_myId;
        const QString name = info.fileName();
        // Voice notes name their media type; for the rest an empty type is passed.
        const QString type = messageType == u"audio"_s ? u"audio/m4a"_s : QString();
        co_await m_options.service->sendFile(_group.id, me, messageType, bytes, name, type);
    } catch (const std::exception& e) {
        // With the page gone there is nowhere to show the failure, so it is dropped.
        if (!self)
            co_return;
        qCDebug(lcGroups) << "group file not sent:" << ErrorUtils::errorText(e);
        if (fallback.isEmpty())
            showFailure(u"فشل إرسال الملف: "_s + ErrorUtils::errorText(e));
        else
            showFailure(ErrorUtils::userFriendlyMessage(e, fallback));
    }
}

// A sticker is not uploaded: its web address becomes the content of an "image" message. buildRow
// then displays it directly, as it is no stored group file.
QCoro::Task<> GroupChatPage::_openStickerPickerAndSend() {
    if (!m_options.pickSticker)
        co_return;
    QPointer self{this};
    try {
        const std::optional<QString> url = co_await m_options.pickSticker(this);
        if (!self || !url || url->isEmpty())
            co_return;
        if (!m_myId) {
            qCDebug(lcGroups) << "Failed to send sticker in group: " << u"Not signed in"_s;
            showFailure(u"فشل إرسال الملصق"_s);
            co_return;
        }
        const QString me = *m_myId;
        const QString type = u"image"_s;
        const QJsonValue none = QJsonArray();
        co_await m_options.service->sendMessage(*url, _group.id, me, type, none);
    } catch (const std::exception& e) {
        // Logged before the page check, which is possible because this line uses the exception and
        // no member.
        qCDebug(lcGroups) << "Failed to send sticker in group: " << ErrorUtils::errorText(e);
        if (self)
            showFailure(ErrorUtils::userFriendlyMessage(e, u"فشل إرسال الملصق"_s));
    }
}

QCoro::Task<> GroupChatPage::_pickAndSendFile() {
    if (!m_options.picker)
        co_return;
    QPointer self{this};
    const std::optional<QString> path =
        co_await m_options.picker->pickFile(this, media::MediaPicker::Kind::Any);
    if (!self || !path)
        co_return;
    co_await _sendLocalFile(*path, u"file"_s);
}

// One button, two roles: the first click starts a recording and returns, the next stops it and
// sends the result. The recorder's own state decides which, so no separate flag can fall out of
// step.
QCoro::Task<> GroupChatPage::_toggleRecording() {
    QPointer self{this};
    if (!m_voice->isRecording()) {
        if (!m_voice->hasMicrophone()) {
            showFailure(VoiceNoteRecorder::noMicrophoneText());
            co_return;
        }
        if (!m_voice->start()) {
            showFailure(u"الصلاحية مطلوبة لتسجيل الصوت"_s);
            co_return;
        }
        m_mic->setIcon(Icons::icon(u"mic_off"_s, ThemeData::of(this).colors.icon, 20));
        m_mic->setToolTip(u"إيقاف التسجيل"_s);
        co_return;
    }
    // The button is put back before the wait for the file, so it shows the idle state even if
    // stopping fails.
    m_mic->setIcon(Icons::icon(u"mic"_s, ThemeData::of(this).colors.icon, 20));
    m_mic->setToolTip(u"رسالة صوتية"_s);
    std::optional<QString> file;
    try {
        file = co_await m_voice->stop();
    } catch (const std::exception& e) {
        if (self)
            showFailure(ErrorUtils::userFriendlyMessage(e, u"فشل إرسال المقطع الصوتي"_s));
        co_return;
    }
    if (!file)
        co_return;
    // The page was closed while the recording was being finished. No one is left to send the file,
    // so it is removed here.
    if (!self) {
        VoiceNoteRecorder::discard(*file);
        co_return;
    }
    // The path is kept in this coroutine and discard is static, so the file can be removed after
    // the upload even if the page was closed meanwhile.
    const QString path = *file;
    co_await _sendLocalFile(path, u"audio"_s);
    // The recording leaves no file behind, sent or not.
    VoiceNoteRecorder::discard(path);
}

// ---- Message actions ----

void GroupChatPage::_onMessageLongPress(const ChatGroupMessage& message) {
    const bool own = m_myId && message.senderId == *m_myId;
    auto* sheet = new QWidget;
    sheet->setObjectName(u"groupMessageSheet"_s);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(8, 4, 8, 12);
    // Each entry is a key with its icon and label. The key names the button and is the result the
    // sheet closes with, so it must match the comparisons in the handler below.
    QList<QPair<QString, QPair<QString, QString>>> rows;
    // Deleting for everyone is offered on the user's own messages; when nobody is signed in, no
    // message counts as own.
    if (own)
        rows.append({u"delete"_s, {u"delete_forever"_s, u"حذف للجميع"_s}});
    rows.append({u"reply"_s, {u"reply"_s, u"رد"_s}});
    // Voice notes and text have no download entry.
    if (message.messageType == u"image"_s || message.messageType == u"video"_s ||
        message.messageType == u"file"_s)
        rows.append({u"download"_s, {u"download"_s, u"تنزيل"_s}});
    rows.append({u"copy"_s, {u"content_copy"_s, u"نسخ"_s}});
    for (const auto& [key, meta] : std::as_const(rows)) {
        auto* b = new SheetOption(meta.first, meta.second, sheet);
        b->setObjectName(u"groupAction_"_s + key);
        b->setDestructive(key == u"delete"_s);
        // The loop's key refers into the local rows list, which is gone when the button is
        // clicked, so the handler takes a copy.
        connect(b, &QPushButton::clicked, sheet, [sheet, k = key] { closeSheet(sheet, k); });
        column->addWidget(b);
    }
    QPointer self{this};
    showBottomSheet(this, sheet).then(this, [self, message](const QVariant& result) {
        // An invalid result means the sheet was closed without a choice.
        if (!self || !result.isValid())
            return;
        const QString key = result.toString();
        if (key == u"delete"_s)
            spawn(self->_deleteMessage(message), u"group delete"_s);
        else if (key == u"reply"_s)
            self->setReplyTarget(message);
        else if (key == u"download"_s)
            spawn(self->_downloadMessage(message), u"group download"_s);
        else if (key == u"copy"_s)
            QApplication::clipboard()->setText(message.content);
    });
}

QCoro::Task<> GroupChatPage::_deleteMessage(ChatGroupMessage message) {
    QPointer self{this};
    try {
        // On success nothing is said and the row stays until a delivery arrives without the
        // message.
        co_await m_options.service->deleteMessageForAll(message.id);
    } catch (const std::exception& e) {
        qCDebug(lcGroups) << "group message not deleted:" << ErrorUtils::errorText(e);
        if (self)
            showFailure(u"فشل حذف الرسالة"_s);
    }
}

QCoro::Task<> GroupChatPage::_downloadMessage(ChatGroupMessage message) {
    QPointer self{this};
    if (message.content.isEmpty())
        co_return;
    try {
        // The address is requested anew for each download instead of being taken from m_addresses,
        // so this also works for a row whose address has not arrived.
        const QString address = co_await m_options.service->mediaAddress(message.content);
        if (!self)
            co_return;
        // Pictures take their own route through MediaSaveService and end here; the storage check
        // and the downloads folder below concern the remaining types.
        if (message.messageType == u"image"_s) {
            showSnackBar(this, u"بدء تنزيل الصورة..."_s);
            const bool saved = co_await MediaSaveService::saveImageFromUrl(address);
            if (self)
                MediaSaveService::showSaveResult(this, saved, u"الصورة"_s);
            co_return;
        }
        // Files and videos: fetched only from the project's own storage into the downloads
        // folder; a program is saved, never run.
        const QUrl target(address);
        const QUrl project(m_options.service->client().url());
        // Host and port must equal the project's and the path must lie under the storage prefix:
        // "/storage/v1/object/a.pdf" passes, "/rest/v1/a" does not. QUrl reports port -1 when an
        // address names none, so both addresses have to state the port in the same way.
        if (target.host() != project.host() || target.port() != project.port() ||
            !target.path().startsWith(u"/storage/v1/"_s)) {
            showFailure(u"لا يمكن تنزيل هذا الملف: العنوان ليس من خادم التطبيق"_s);
            co_return;
        }
        const QString name = media::SafeDownload::safeFileName(group_rules::fileNameOf(message));
        const QString folder = m_options.downloadsFolder.isEmpty()
                                   ? media::SafeDownload::downloadsFolder()
                                   : m_options.downloadsFolder;
        // The download has the same size limit as sending, so a file that could be sent is not
        // refused here for its size.
        media::SafeDownload::Limits limits;
        limits.maxBytes = group_rules::kMaxFileBytes;
        const QString saved = co_await media::SafeDownload::fetchTo(target, folder, name, limits);
        if (!self)
            co_return;
        SnackBarOptions options;
        // The open button is left out for executable types. The test uses the extension of the
        // path actually saved, not of the name that was asked for.
        if (!media::MimeTable::isExecutable(media::MimeTable::extensionOf(saved))) {
            options.actionLabel = u"فتح"_s;
            QPointer page = this;
            // Runs when the button on the snack bar is pressed, possibly after the page was
            // closed, hence the guarded pointer and the copied path.
            options.action = [page, saved] {
                if (page && page->m_options.openSavedFile)
                    page->m_options.openSavedFile(saved);
            };
        }
        showSnackBar(this, u"تم حفظ الملف في التنزيلات: "_s + QFileInfo(saved).fileName(), options);
    } catch (const std::exception& e) {
        if (self)
            showFailure(ErrorUtils::userFriendlyMessage(e, u"فشل في فتح الملف"_s));
    }
}

QCoro::Task<> GroupChatPage::_openSettings() {
    if (!m_options.openSettings)
        co_return;
    QPointer self{this};
    // The settings page receives a copy, so _group stays unchanged until a result is taken over
    // below.
    const ChatGroup current = _group;
    const QVariant result = co_await m_options.openSettings(this, current);
    // An invalid result means the settings were left with nothing to report.
    if (!self || !result.isValid())
        co_return;
    const QVariantMap map = result.toMap();
    const QString action = map.value(u"action"_s).toString();
    // Taken over before the checks below, so they judge the group as the settings left it. A
    // result without a group keeps the current one.
    if (map.value(u"group"_s).canConvert<ChatGroup>())
        _group = map.value(u"group"_s).value<ChatGroup>();
    if (action == u"archived"_s) {
        showSnackBar(this, u"تمت أرشفة المجموعة"_s);
        const QVariantMap out{{u"action"_s, u"archived"_s}, {u"groupId"_s, _group.id}};
        // Emitted before the pop, while the page is still on the navigator. Listeners and the page
        // underneath receive the same map.
        Q_EMIT closedWith(out);
        Navigator::of(this).pop(out);
        co_return;
    }
    // Also reached when the action is something else but the group is no longer active. The text
    // tells archived from disabled, while the result carries the action "disabled" for both.
    if (_group.isArchived || _group.isDisabled) {
        showSnackBar(this, _group.isArchived ? u"المجموعة مؤرشفة"_s : u"تم إيقاف تنشيط المجموعة"_s);
        const QVariantMap out{{u"action"_s, u"disabled"_s}, {u"groupId"_s, _group.id}};
        Q_EMIT closedWith(out);
        Navigator::of(this).pop(out);
    }
}

} // namespace halvio
