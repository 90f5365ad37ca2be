/*
 * Runs the screen of one conversation and holds its messages in _messages, which the device's
 * copy, the live stream, older pages, a refresh and pending local sends all feed. Each of these
 * changes _messages first and then calls rebuildList(), because the list widget reads it through a
 * pointer. A pending copy is also named in _pendingLocalIds until its stored message arrives or
 * the copy is removed. The helpers reach the page through callbacks set in createParts() and
 * buildColumn(), which run before startLive() begins the live work. Blocks, recording and the
 * official account meet in showBottom(), which picks the bottom bar.
 */
#include "app/chats/chat_page.h"

#include "app/chats/audio_playback_keeper.h"
#include "app/chats/chat.h"
#include "app/chats/chat_attachments.h"
#include "app/chats/chat_composer.h"
#include "app/chats/chat_header.h"
#include "app/chats/chat_media_addresses.h"
#include "app/chats/chat_menu.h"
#include "app/chats/chat_message_actions.h"
#include "app/chats/chat_message_list.h"
#include "app/chats/chat_message_row.h"
#include "app/chats/chat_theme_service.h"
#include "app/chats/chats_api.h"
#include "app/chats/chats_logging.h"
#include "app/chats/message_skeleton.h"
#include "app/chats/message_stream.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/offline/offline_cache_service.h"
#include "platform/supabase/realtime_channel.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

constexpr int kSkeletonRows = 10;
// Counted from each typing event, as no event says that the typing ended.
constexpr int kTypingShownMs = 3000;
constexpr int kTypingRetryMs = 3000;
// Distance from the top of the list, in scroll units, within which older messages are asked for.
constexpr int kPagingEdgePx = 120;
// Pause after a failed request to mark messages read, during which no further one is sent.
constexpr int kMarkBackoffMs = 5000;
// Largest difference, in whole seconds and in either direction, between a pending copy and the
// stored message taken to be the same.
constexpr int kPendingMatchSeconds = 20;

// The sort is stable, so messages with equal times keep their order and one just appended stays
// behind those of the same time.
void sortByTime(QList<Message>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const Message& a, const Message& b) { return a.createdAt < b.createdAt; });
}

} // namespace

// The validity check reads the members and not the parameters, which have been moved from by then.
// An invalid chat still gets all its widgets, so the methods that use them need no null checks for
// that case, but it gets no stream and no typing channel.
ChatPage::ChatPage(QString chatId, QString otherUserId, QString otherUserName,
                   QString otherUserAvatar, Options options, QWidget* parent)
    : QWidget(parent)
    , m_chatId(std::move(chatId))
    , m_otherUserId(std::move(otherUserId))
    , m_otherUserName(std::move(otherUserName))
    , m_otherUserAvatar(std::move(otherUserAvatar))
    , m_options(std::move(options))
    , m_validChat(ChatsApi::isValidId(m_chatId) && m_options.api) {
    setObjectName(u"chatPage"_s);
    setAutoFillBackground(true);
    m_host.otherUserName = m_otherUserName;
    m_host.otherUserAvatar = m_otherUserAvatar;
    m_host.officialChat = _isOfficialChat();
    // The helpers come first because buildColumn() hands m_actions, m_menu and m_attachments to
    // the header, list and composer, and the connections there need the objects to exist.
    createParts();
    buildColumn();
    AppTheme::onThemeChange(this, [this] { applyTheme(); });
    // Started by _markRead() after a failure. When it fires, _markReadIfNeeded() gathers the
    // unread messages again, so those that arrived during the pause go along with the failed ones.
    m_markBackoff.setSingleShot(true);
    m_markBackoff.setInterval(kMarkBackoffMs);
    connect(&m_markBackoff, &QTimer::timeout, this, [this] { _markReadIfNeeded(); });

    if (!m_validChat) {
        // A malformed id names no chat: nothing is asked of the backend.
        m_listNotice->setText(u"المحادثة غير موجودة أو الرابط غير صالح."_s);
        m_listNotice->show();
        m_skeleton->hide();
        m_composer->hideBottom();
        return;
    }
    startLive();
}

ChatPage::~ChatPage() {
    // The rows go first: a voice note still playing in one is handed to the keeper, which the
    // page's end then stops.
    delete m_list;
    // Other children are deleted by the base destructor, after this class's members are gone. The
    // list goes here instead, while m_host and _messages, to which the rows and the list hold
    // pointers, still exist. The null makes rowOf() answer null from now on.
    m_list = nullptr;
    m_attachments->closeMenu();
    if (_typingChannel && m_options.api)
        m_options.api->client().removeChannel(_typingChannel);
}

// Creates the objects without a place in the column and the callbacks that tie them to the page.
// Several lambdas use m_composer, m_header or m_list, which do not exist until buildColumn() has
// run, so they must not be called from within this method.
void ChatPage::createParts() {
    m_media = new ChatMediaAddresses(m_options.api, m_options.signOfficialMedia, this);
    {
        // The guarded pointer lets a row ask for an address while the page is being torn down and
        // get an empty answer. QCoro tasks start running at once, so the captured pointer is read
        // before the task first suspends and not from the closure afterwards.
        QPointer<ChatMediaAddresses> media = m_media;
        m_host.resolveMedia = [media](QString path) -> QCoro::Task<QString> {
            if (!media)
                co_return QString();
            co_return co_await media->resolveMediaUrl(std::move(path));
        };
        m_host.resolveOfficialMedia = [media](QString path) -> QCoro::Task<QString> {
            if (!media)
                co_return QString();
            co_return co_await media->_resolveOfficialMediaUrl(std::move(path));
        };
        m_host.officialVideoThumb = [media](QString path) -> QCoro::Task<QByteArray> {
            if (!media)
                co_return QByteArray();
            co_return co_await media->_getOfficialVideoThumb(std::move(path));
        };
    }
    m_host.sharedPost = m_options.sharedPost;
    m_host.knownMediaUrl = [this](QString path) { return m_media->knownMediaUrl(path); };
    ChatMessageActions::Context actions;
    actions.page = this;
    actions.api = m_options.api;
    actions.media = m_media;
    actions.officialChat = _isOfficialChat();
    // A callback and not a stored id, so that each use sees the user of that moment.
    actions.myId = [this] { return _myId(); };
    actions.messageById = [this](const QString& id) { return messageById(id); };
    actions.targets = m_options;
    m_actions = new ChatMessageActions(std::move(actions), this);
    connect(m_actions, &ChatMessageActions::replyRequested, this,
            [this](const Message& message) { m_composer->setReplyingTo(message); });
    connect(m_actions, &ChatMessageActions::editRequested, this,
            [this](const QString& id) { m_composer->startEditing(id); });
    connect(m_actions, &ChatMessageActions::overridesChanged, this, &ChatPage::applyOverrides);
    connect(m_actions, &ChatMessageActions::reactionAnswered, this,
            [this](const QString& id, const std::optional<QString>& mine,
                   const QMap<QString, int>& counts) {
                // The stream exists once startLive() has run, so an answer without one has nothing
                // to be passed to.
                if (m_stream)
                    m_stream->reactionAnswered(id, mine, counts);
            });
    m_audio = new AudioPlaybackKeeper(this);
    m_host.audio = m_audio;
    ChatAttachments::Context attach;
    attach.page = this;
    attach.api = m_options.api;
    attach.chatId = m_chatId;
    attach.otherUserId = m_otherUserId;
    attach.picker = m_options.picker;
    attach.recorder = m_options.recorder;
    attach.pickFile = m_options.pickFile;
    attach.pickSticker = m_options.pickSticker;
    attach.stickerServiceUrl = m_options.stickerServiceUrl;
    attach.canMessageUser = m_options.canMessageUser;
    attach.playSentSound = m_options.playSentSound;
    attach.canSend = [this] { return _canSendInThisChat(); };
    // Building and showing are separate steps: this only makes the message, and it appears in the
    // list when addPending is called with it.
    attach.newPending = [this](const QString& content, MediaType type) {
        return _buildPendingLocalMessage(content, _newPendingLocalMessageId(), type);
    };
    attach.addPending = [this](const Message& message) { _addPendingLocalMessage(message); };
    attach.removePending = [this](const QString& id) { _removePendingLocalMessage(id); };
    m_attachments = new ChatAttachments(std::move(attach), this);
    ChatMenu::Context menu;
    menu.page = this;
    menu.api = m_options.api;
    menu.themes = m_options.themes;
    menu.chatId = m_chatId;
    menu.otherUserId = m_otherUserId;
    menu.officialChat = _isOfficialChat();
    menu.isBlocked = [this] { return _isBlocked; };
    menu.chatTheme = [this] { return _chatTheme; };
    menu.blockUser = m_options.blockUser;
    menu.unblockUser = m_options.unblockUser;
    menu.openChatSettings = m_options.openChatSettings;
    menu.openArchivedChats = m_options.openArchivedChats;
    menu.openBlockedUsers = m_options.openBlockedUsers;
    m_menu = new ChatMenu(std::move(menu), this);
    // The flag is changed here without asking the backend again; showBottom() then chooses anew,
    // so a block by the other side still shows if there is one.
    connect(m_menu, &ChatMenu::unblocked, this, [this] {
        _isBlocked = false;
        showBottom();
    });
    connect(m_menu, &ChatMenu::themeChosen, this,
            [this](const QJsonObject& theme) { setChatTheme(theme); });
    connect(m_attachments, &ChatAttachments::recordingChanged, this, &ChatPage::showBottom);
    connect(m_attachments, &ChatAttachments::sent, this, &ChatPage::_scrollToBottom);
}

// Stacks header, list, placeholders, notice and composer from top to bottom. The list and the
// placeholders have the same stretch and are not meant to show together: the list stays hidden
// until rebuildList() removes the placeholders.
void ChatPage::buildColumn() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_header = new ChatHeader({m_otherUserId, m_otherUserName, m_otherUserAvatar},
                              bool(m_options.openProfile), this);
    connect(m_header, &ChatHeader::backRequested, this, [this] {
        // Without a navigator above the page, the back button does nothing.
        if (Navigator* navigator = Navigator::maybeOf(this))
            navigator->pop();
    });
    connect(m_header, &ChatHeader::profileRequested, this,
            [this] { m_options.openProfile(this, m_otherUserId, m_otherUserName); });
    connect(m_header, &ChatHeader::refreshRequested, this,
            [this] { spawn(_refreshMessages(), u"chat refresh"_s); });
    connect(m_header, &ChatHeader::menuRequested, m_menu, &ChatMenu::_openMenu);
    root->addWidget(m_header);

    ChatMessageList::Context list;
    // A pointer to the page's own list, not a copy: every change to _messages has to be followed
    // by rebuildList(), or rows and data no longer agree.
    list.messages = &_messages;
    list.host = &m_host;
    list.myId = [this] { return _myId(); };
    list.overridesFor = [this](const QString& id) { return m_actions->overridesFor(id); };
    list.connectRow = [this](ChatMessageRow* row) { m_actions->connectRow(row); };
    m_list = new ChatMessageList(std::move(list), this);
    m_list->hide();
    root->addWidget(m_list, 1);
    // The placeholders stand where the list will be until it has messages.
    m_skeleton = new QWidget(this);
    m_skeleton->setObjectName(u"chatSkeleton"_s);
    m_skeleton->setAutoFillBackground(true);
    root->addWidget(m_skeleton, 1);
    m_listNotice = new QLabel(this);
    m_listNotice->setWordWrap(true);
    m_listNotice->setAlignment(Qt::AlignCenter);
    ThemeData::setRole(m_listNotice, ThemeData::Role::secondaryText);
    m_listNotice->setObjectName(u"chatListNotice"_s);
    m_listNotice->hide();
    root->addWidget(m_listNotice);

    ChatComposer::Context composer;
    composer.page = this;
    composer.api = m_options.api;
    composer.attachments = m_attachments;
    composer.withMicrophone = m_options.recorder != nullptr;
    composer.chatId = m_chatId;
    composer.otherUserId = m_otherUserId;
    composer.canMessageUser = m_options.canMessageUser;
    composer.playSentSound = m_options.playSentSound;
    composer.myId = [this] { return _myId(); };
    composer.canSend = [this] { return _canSendInThisChat(); };
    composer.messageById = [this](const QString& id) { return messageById(id); };
    // Pending copies are in _messages too, so finding the id there is not enough; it must also not
    // be one of the pending ids.
    composer.isStored = [this](const QString& id) {
        return !_pendingLocalIds.contains(id) && messageById(id).has_value();
    };
    composer.newPending = [this](const QString& content, MediaType type,
                                 std::optional<QString> replyTo) {
        return _buildPendingLocalMessage(content, _newPendingLocalMessageId(), type,
                                         std::move(replyTo));
    };
    composer.addPending = [this](const Message& message) { _addPendingLocalMessage(message); };
    composer.removePending = [this](const QString& id) { _removePendingLocalMessage(id); };
    m_composer = new ChatComposer(std::move(composer), this);
    connect(m_composer, &ChatComposer::typed, this, &ChatPage::_sendTyping);
    connect(m_composer, &ChatComposer::sent, this, &ChatPage::_scrollToBottom);
    connect(m_composer, &ChatComposer::unblockRequested, this,
            [this] { spawn(m_menu->_unblock(), u"unblock"_s); });
    m_composer->addTo(root);
}

// Expects a valid chat and an api, as the constructor checks, since the stream and the typing
// channel use the api without testing it.
void ChatPage::startLive() {
    _otherTyping.listen(this, [this](bool typing) { m_header->setTyping(typing); });
    if (m_options.onlineUserIds)
        m_header->followPresence(m_options.onlineUserIds);
    _setupTypingChannel();
    spawn(_checkBlocks(), u"chat block checks"_s);
    spawn(_loadTheme(), u"chat theme"_s);
    if (_isOfficialChat())
        spawn(_loadOfficialAccount(), u"official account"_s);
    // The placeholders are filled before the cached copy is read, because a usable copy makes
    // rebuildList() delete m_skeleton, which showSkeleton() needs as parent.
    showSkeleton();
    _loadCachedMessages();
    m_stream = new MessageStream(*m_options.api, m_chatId, ChatsApi::kLiveMessages, this);
    m_stream->listen([this](const QList<Message>& list) { _onDelivered(list); },
                     [this](const std::exception_ptr& error) {
                         // Once something was delivered, a later stream error leaves the screen as
                         // it is.
                         if (_delivered)
                             return;
                         // What the device kept stands in while the backend cannot be read.
                         if (_messages.isEmpty())
                             _loadCachedMessages();
                         m_listNotice->setText(
                             ErrorUtils::isNetworkError(error)
                                 ? u"التطبيق غير متصل بالإنترنت. تحقق من اتصالك وحاول مرة أخرى."_s
                                 : u"خطأ في جلب في الحصول. حاول اعادة المحاولة."_s);
                         // The notice is for an empty screen: with cached or pending messages in
                         // view it stays hidden.
                         m_listNotice->setVisible(_messages.isEmpty());
                     });
    // Asked for after both handlers are in place, so that neither the first delivery nor its error
    // is missed.
    m_stream->reload();
    connect(m_list, &LazyList::scrolled, this, &ChatPage::_onScroll);
    showBottom();
}

// The same key serves reading and writing: the chat "ab12" is kept under "chat_ab12_cache".
QString ChatPage::cacheKey(const QString& chatId) {
    return u"chat_"_s + chatId + u"_cache"_s;
}

// Empty without an api or without a current user, so callers that compare ids must allow for an
// empty one.
QString ChatPage::_myId() const {
    return m_options.api ? m_options.api->currentUserId().value_or(QString()) : QString();
}

bool ChatPage::_isOfficialChat() const {
    return m_chatId == Chat::officialChatId();
}

// The emptiness test matters: before the account id is loaded and with no current user, both ids
// would be empty and compare equal. Until _loadOfficialAccount() has answered this is false, so
// the official chat begins read-only.
bool ChatPage::_isOfficialBroadcaster() const {
    return !m_officialAccountId.isEmpty() && m_officialAccountId == _myId();
}

bool ChatPage::_canSendInThisChat() const {
    return !_isOfficialChat() || _isOfficialBroadcaster();
}

int ChatPage::streamReads() const {
    return m_stream ? m_stream->reads() : 0;
}

// ---- Layout ----

void ChatPage::showBottom() {
    using Bottom = ChatComposer::Bottom;
    // The order is the priority. A running recording keeps its bar whatever else changes, and when
    // both sides have blocked each other the user's own block is shown, as that is the one they
    // can lift. Every change to one of these states has to call this method again.
    if (m_attachments->isRecording())
        m_composer->showBottom(Bottom::Recording);
    else if (_isBlocked)
        m_composer->showBottom(Bottom::BlockedNotice);
    else if (_amBlocked)
        m_composer->showBottom(Bottom::BlockedForMe);
    else if (!_canSendInThisChat())
        m_composer->showBottom(Bottom::ReadOnly);
    else
        m_composer->showBottom(Bottom::Composer);
}

QColor ChatPage::listBackground() const {
    return m_list->background();
}

void ChatPage::applyTheme() {
    // Only the list takes the chat's background: the header and the composer keep the theme's.
    QPalette p = m_skeleton ? m_skeleton->palette() : palette();
    // Later choices win: the theme's background, then black in dark mode, then the chat theme's
    // background if its text can be read as a colour. An unreadable one keeps the colour chosen
    // before it.
    QColor background = ThemeData::of(this).colors.background;
    if (AppTheme::isDark(this))
        background = Qt::black;
    if (_chatTheme)
        if (auto c = ChatThemeService::parseColor(_chatTheme->value(u"background"_s).toString()))
            background = *c;
    p.setColor(QPalette::Window, background);
    if (m_skeleton)
        m_skeleton->setPalette(p);
    // Left without colours when there is no chat theme, which makes the bubbles fall back to the
    // application's.
    ChatMessageRow::Look look;
    if (_chatTheme) {
        look.sent = ChatThemeService::parseColor(_chatTheme->value(u"bubbleSent"_s).toString());
        look.received =
            ChatThemeService::parseColor(_chatTheme->value(u"bubbleReceived"_s).toString());
    }
    m_list->setLook(look, background);
}

// No value takes the chat back to the application's colours.
void ChatPage::setChatTheme(const std::optional<QJsonObject>& theme) {
    _chatTheme = theme;
    applyTheme();
}

// Has to follow every change to _messages. The first call swaps the placeholders for the list even
// if there are no messages, so an empty chat does not look as if it were still loading.
void ChatPage::rebuildList() {
    // Placeholders go with the first list.
    if (m_skeleton) {
        delete m_skeleton;
        // The null is what applyTheme() and later calls of this method test, as the widget is gone
        // for good.
        m_skeleton = nullptr;
        m_list->show();
    }
    m_list->sync();
}

void ChatPage::_scrollToBottom() {
    m_list->scrollToBottom();
}

void ChatPage::showSkeleton() {
    auto* column = new QVBoxLayout(m_skeleton);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    for (int i = 0; i < kSkeletonRows; ++i)
        column->addWidget(new MessageSkeleton(i % 2 == 0, m_skeleton));
    // The stretch takes the spare height, so the placeholders keep their own heights at the top.
    column->addStretch(1);
}

ChatMessageRow* ChatPage::rowOf(const QString& messageId) const {
    return m_list ? m_list->rowOf(messageId) : nullptr;
}

// Returns a copy, which stays valid when _messages is later sorted, replaced or shortened.
std::optional<Message> ChatPage::messageById(const QString& messageId) const {
    for (const Message& m : _messages)
        if (m.id == messageId)
            return m;
    return std::nullopt;
}

void ChatPage::applyOverrides(const QString& messageId) {
    m_list->refreshOverrides(messageId);
}

void ChatPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The button moves with the width; the menu follows once the layout placed it.
    QTimer::singleShot(0, this, [this] { m_attachments->placeMenu(); });
}

// ---- The list ----

void ChatPage::_loadCachedMessages() {
    // Every element is read into a list of its own before the page's state is touched, so a
    // missing, empty or unreadable copy leaves the screen as it was.
    const std::optional<QJsonValue> cached = OfflineCacheService::loadJson(cacheKey(m_chatId));
    if (!cached || !cached->isArray() || cached->toArray().isEmpty())
        return;
    QList<Message> messages;
    for (const QJsonValue& v : cached->toArray()) {
        std::optional<Message> m =
            v.isObject() ? Message::fromCacheMap(v.toObject(), m_chatId) : std::nullopt;
        // One unreadable element drops the whole copy.
        if (!m)
            return;
        messages.append(std::move(*m));
    }
    // The device's copy fills an empty screen and does not replace messages already there.
    if (!_messages.isEmpty())
        return;
    _pendingLocalIds.clear();
    _messages = messages;
    // Takes the copy to be ordered oldest first, as do the other places that read the first
    // message's time.
    _oldestLoadedAt = _messages.first().createdAt;
    rebuildList();
    // Put off until control is back in the event loop, so that the new rows can be laid out before
    // the end of the list is looked for.
    QTimer::singleShot(0, this, [this] { _scrollToBottom(); });
}

// Merges a delivery into what is shown. With A, B and the pending P on screen, a delivery of a
// changed B and a new C that matches P updates B, removes P and adds C: A stays although it was
// not delivered, which is what keeps older pages in place.
void ChatPage::_onDelivered(const QList<Message>& delivered) {
    // Read before the flag is set. The first delivery plays no sound, as it may just bring what
    // was already in the chat, and it scrolls to the end even if nothing new came.
    const bool first = !_delivered;
    _delivered = true;
    m_listNotice->hide();
    // An empty delivery does not overwrite the stored copy. The closure holds its own list,
    // because it may run after this method has returned.
    if (!delivered.isEmpty()) {
        // Written out aside: a busy chat delivers often, and the copy is only for the next open.
        const auto copy = [delivered] {
            QJsonArray cache;
            for (const Message& m : delivered)
                cache.append(m.toCacheMap());
            return QJsonValue(cache);
        };
        spawn(OfflineCacheService::saveJsonAside(cacheKey(m_chatId), copy), u"chat copy"_s);
    }
    const QString me = _myId();
    bool scroll = false;
    // An empty delivery also comes here and changes no message, so it cannot clear the screen.
    if (!_messages.isEmpty() || delivered.isEmpty()) {
        if (!delivered.isEmpty()) {
            QHash<QString, const Message*> byId;
            for (const Message& m : delivered)
                byId.insert(m.id, &m);
            for (Message& shown : _messages) {
                const Message* fresh = byId.value(shown.id);
                // A message that would look the same is left alone, except that a quoted message
                // it lacked until now is filled in.
                if (fresh && shown.showsDifferentlyFrom(*fresh))
                    shown = *fresh;
                else if (fresh && !shown.replyTo && fresh->replyTo)
                    shown.replyTo = fresh->replyTo;
            }
            QSet<QString> shownIds;
            for (const Message& m : std::as_const(_messages))
                shownIds.insert(m.id);
            QList<Message> arrived;
            for (const Message& m : delivered)
                if (!shownIds.contains(m.id))
                    arrived.append(m);
            if (!arrived.isEmpty()) {
                // Must come before the append: the pending copies have to leave _messages first,
                // or the same message would stand there twice for this rebuild.
                _reconcilePendingLocals(arrived);
                _messages.append(arrived);
                sortByTime(_messages);
                // The user's own messages, for example sent from another device, make no sound and
                // leave the typing sign alone.
                const bool fromOther =
                    std::any_of(arrived.cbegin(), arrived.cend(),
                                [&](const Message& m) { return m.senderId != me; });
                if (fromOther && !first && m_options.playReceivedSound)
                    m_options.playReceivedSound();
                // The message they were typing came: they are no longer typing it.
                if (fromOther)
                    _otherTyping.set(false);
                // Set for new messages only, so that a changed reaction or read time does not pull
                // a reader away from older messages.
                scroll = true;
            }
        }
    } else {
        // Reached with nothing on screen and a delivery that is not empty, so taking the first
        // element is valid.
        _pendingLocalIds.clear();
        _messages = delivered;
        _oldestLoadedAt = _messages.first().createdAt;
        scroll = true;
    }
    // Comes before the rebuild, so that the overrides the rows are given already take this
    // delivery into account.
    m_actions->settle(delivered);
    rebuildList();
    if (scroll || first)
        QTimer::singleShot(0, this, [this] { _scrollToBottom(); });
    _markReadIfNeeded();
}

// Stored messages carry no link to the pending copy, so sender, type, text, media and time decide.
// Both must be the current user's.
bool ChatPage::matchesPending(const Message& pending, const Message& arrived, const QString& me) {
    if (pending.senderId != me || arrived.senderId != me)
        return false;
    if (pending.type != arrived.type || pending.content != arrived.content)
        return false;
    // The address counts only if the pending copy has one; a copy without it matches whatever
    // address the stored message has.
    if (pending.mediaUrl && !pending.mediaUrl->isEmpty() &&
        arrived.mediaUrl.value_or(QString()) != *pending.mediaUrl)
        return false;
    // The division drops the fraction: a difference of 20.9 seconds becomes 20 and still matches,
    // one of 21 seconds does not. The pending time comes from the device's clock, so the stored
    // one may lie before or after it.
    const qint64 seconds = pending.createdAt.msecsTo(arrived.createdAt) / 1000;
    return qAbs(seconds) <= kPendingMatchSeconds;
}

void ChatPage::_reconcilePendingLocals(const QList<Message>& arrived) {
    if (arrived.isEmpty() || _pendingLocalIds.isEmpty())
        return;
    // Copies, so that removing from _messages below does not disturb the search.
    QList<Message> candidates;
    for (const Message& m : std::as_const(_messages))
        if (_pendingLocalIds.contains(m.id))
            candidates.append(m);
    const QString me = _myId();
    for (const Message& a : arrived) {
        for (int i = 0; i < candidates.size(); ++i) {
            if (!_pendingLocalIds.contains(candidates.at(i).id) ||
                !matchesPending(candidates.at(i), a, me))
                continue;
            // Each arrived message uses up at most one pending copy, the earliest that fits. If
            // "ok" was sent twice and one "ok" arrives, the first copy goes and the second waits
            // for its own. The loop ends right after, as the index no longer fits the shortened
            // list.
            const QString id = candidates.takeAt(i).id;
            _pendingLocalIds.remove(id);
            _messages.removeIf([&](const Message& m) { return m.id == id; });
            break;
        }
    }
}

void ChatPage::_markReadIfNeeded() {
    if (m_markBackoff.isActive())
        return;
    const QString me = _myId();
    // Messages asked for earlier are left out through m_markedRead, because their readAt stays
    // empty here until a delivery brings it.
    QList<QString> unread;
    for (const Message& m : std::as_const(_messages))
        if (m.senderId != me && !m.readAt && !m.isPending() && !m_markedRead.contains(m.id))
            unread.append(m.id);
    // Once per newly delivered unread message, not on every rebuild.
    if (unread.isEmpty())
        return;
    // Noted before the request starts, so a delivery that comes while it is under way does not ask
    // again, and a failure finds the ids there to remove.
    for (const QString& id : unread)
        m_markedRead.insert(id);
    spawn(_markRead(unread), u"mark chat read"_s);
}

// The request marks the chat as a whole; the ids serve to undo the notes in m_markedRead if it
// fails. They are taken by value because the caller's list is gone once the task suspends.
QCoro::Task<> ChatPage::_markRead(QList<QString> ids) {
    QPointer self{this};
    try {
        co_await m_options.api->markMessagesRead(m_chatId);
    } catch (const std::exception& e) {
        // The page may have been closed during the wait, so no member may be touched before this
        // test.
        if (!self)
            co_return;
        qCDebug(lcChats) << "messages not marked read:" << ErrorUtils::errorText(e);
        for (const QString& id : ids)
            m_markedRead.remove(id);
        // The retry comes from this timer, which calls _markReadIfNeeded() again after 5 seconds.
        m_markBackoff.start();
    }
}

// Asks for older messages near the top: a value of 120 does, 121 does not. It waits for a first
// delivery, so the cached copy alone does not page, runs one request at a time, and does nothing
// while the content is no taller than the view.
void ChatPage::_onScroll(int value) {
    if (value <= kPagingEdgePx && !m_olderPage.isRunning() && _hasMore && _delivered &&
        m_list->contentExtent() > m_list->viewport()->height())
        spawn(m_olderPage.run([this] { return _loadMoreMessages(); }), u"older messages"_s);
}

QCoro::Task<> ChatPage::_loadMoreMessages() {
    QPointer self{this};
    // Older than the first message shown; with none on screen, older than the last known start, or
    // than now if there is none.
    QDateTime anchor = !_messages.isEmpty()
                           ? _messages.first().createdAt
                           : _oldestLoadedAt.value_or(QDateTime::currentDateTimeUtc());
    const QList<Message> page = co_await m_options.api->fetchMessagesBefore(m_chatId, anchor);
    if (!self)
        co_return;
    // An empty page means that nothing older is left, and _onScroll() stops asking. A failed
    // request does not get this far, so it leaves _hasMore as it was.
    if (page.isEmpty()) {
        _hasMore = false;
    } else {
        // Gathered after the wait, as a delivery or a send may have changed _messages meanwhile.
        QSet<QString> shown;
        for (const Message& m : std::as_const(_messages))
            shown.insert(m.id);
        QList<Message> older;
        for (const Message& m : page)
            if (!shown.contains(m.id))
                older.append(m);
        // Joined without sorting, so the fetched page has to be in the same order, oldest first.
        _messages = older + _messages;
        _oldestLoadedAt = _messages.first().createdAt;
        // The rows go in above the view: the messages in view stay where they were.
        rebuildList();
    }
}

QCoro::Task<> ChatPage::_refreshMessages() {
    QPointer self{this};
    try {
        QList<Message> list = co_await m_options.api->fetchMessages(m_chatId, 200);
        if (!self)
            co_return;
        // The fetched list, at most 200 messages, replaces everything shown, pending copies and
        // older pages included. The ids are cleared with it, as they may only name messages that
        // are in _messages.
        _pendingLocalIds.clear();
        _messages = std::move(list);
        if (!_messages.isEmpty())
            _oldestLoadedAt = _messages.first().createdAt;
        // Counts as a delivery: paging may start, and a later stream error no longer brings up the
        // notice.
        _delivered = true;
        rebuildList();
        QTimer::singleShot(0, this, [this] { _scrollToBottom(); });
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // The messages on screen stay as they were when the refresh fails.
        showFailure(ErrorUtils::userFriendlyMessage(e, u"فشل في تحديث المحادثة"_s));
    }
}

// ---- Pending copies ----

QString ChatPage::_newPendingLocalMessageId() {
    // Milliseconds times 1000 leave room for ids in between: two sends at millisecond 5 get 5000
    // and 5001, and one at millisecond 6 gets 6000. The ids go on rising even if the clock is set
    // back.
    qint64 micros = QDateTime::currentMSecsSinceEpoch() * 1000;
    // Two sends in one millisecond still get ids of their own.
    if (micros <= m_lastPendingMicros)
        micros = m_lastPendingMicros + 1;
    m_lastPendingMicros = micros;
    return Message::pendingIdPrefix() + QString::number(micros);
}

// Builds the message without adding it to the list. Type and content must be those that will be
// stored, since matchesPending() compares them.
Message ChatPage::_buildPendingLocalMessage(const QString& content, const QString& id,
                                            MediaType type,
                                            std::optional<QString> replyToId) const {
    Message m;
    m.id = id;
    m.chatId = m_chatId;
    m.senderId = _myId();
    m.content = content;
    m.type = type;
    m.createdAt = QDateTime::currentDateTimeUtc();
    m.replyToId = std::move(replyToId);
    return m;
}

// The id goes into the set together with the message; without it the copy would pass as stored and
// no arrival would replace it.
void ChatPage::_addPendingLocalMessage(const Message& message) {
    _pendingLocalIds.insert(message.id);
    _messages.append(message);
    sortByTime(_messages);
    _oldestLoadedAt = _messages.first().createdAt;
    rebuildList();
    QTimer::singleShot(0, this, [this] { _scrollToBottom(); });
}

// An id that is no longer there changes nothing, so a sender may call this after a delivery has
// already replaced the copy.
void ChatPage::_removePendingLocalMessage(const QString& id) {
    _pendingLocalIds.remove(id);
    _messages.removeIf([&](const Message& m) { return m.id == id; });
    if (!_messages.isEmpty())
        _oldestLoadedAt = _messages.first().createdAt;
    rebuildList();
}

// ---- Sending ----

void ChatPage::showFailure(const QString& text) {
    showSnackBar(this, text);
}

// ---- Typing ----

void ChatPage::_setupTypingChannel() {
    supabase::RealtimeChannelConfig config;
    config.isPrivate = true;
    // The user's own broadcasts come back as well; _onTyping() drops them by their sender.
    config.broadcastSelf = true;
    config.broadcastAck = false;
    supabase::SupabaseClient& client = m_options.api->client();
    // Named after the chat, so that both sides' pages meet on the same channel. The destructor
    // removes it.
    _typingChannel = client.channel(u"chat_typing:"_s + m_chatId, config);
    QPointer self{this};
    _typingChannel->onBroadcast(this, u"typing"_s,
                                [this](const QJsonObject& message) { _onTyping(message); });
    // This callback is given no receiver object, unlike the broadcast handler above, so it has to
    // test for itself whether the page is still there.
    _typingChannel->subscribe([self](supabase::RealtimeSubscribeStatus status, const QString&) {
        if (!self)
            return;
        if (status == supabase::RealtimeSubscribeStatus::Subscribed)
            qCDebug(lcChats) << "typing channel joined";
        else
            qCDebug(lcChats) << "typing channel:" << supabase::toString(status);
    });
}

void ChatPage::_onTyping(const QJsonObject& message) {
    // The sender is the one the backend verified, never the payload's own claim.
    const QJsonValue sender = message.value(u"sender_id"_s);
    // A missing or empty sender and the echo of the user's own broadcast are ignored; the next
    // test leaves only the other party of this chat.
    if (!sender.isString() || sender.toString().isEmpty() || sender.toString() == _myId())
        return;
    if (sender.toString() != m_otherUserId)
        return;
    _otherTyping.set(true);
    // The sign goes at the latest 3 seconds after the last event, or sooner when a message of
    // theirs arrives.
    QTimer::singleShot(kTypingShownMs, this, [this] { _otherTyping.set(false); });
}

// Until the channel is joined the event is dropped and not kept for later, as a late typing sign
// would tell the other side nothing.
void ChatPage::_sendTyping() {
    if (!_typingChannel || _typingChannel->state() != supabase::RealtimeChannel::State::Joined)
        return;
    const QJsonObject payload{{u"uid"_s, _myId()}};
    spawn(_typingChannel->sendBroadcast(u"typing"_s, payload), u"typing"_s);
}

// ---- Blocks, theme, menu ----

QCoro::Task<> ChatPage::_checkBlocks() {
    // The two checks run one after the other, and the bar is chosen once both are done. A check
    // that was not supplied leaves its flag as it is.
    QPointer self{this};
    if (m_options.isBlockedByCurrentUser) {
        const bool blocked = co_await m_options.isBlockedByCurrentUser(m_otherUserId);
        if (!self)
            co_return;
        _isBlocked = blocked;
    }
    if (m_options.isBlockedByOtherUser) {
        const bool blocked = co_await m_options.isBlockedByOtherUser(m_otherUserId);
        if (!self)
            co_return;
        _amBlocked = blocked;
    }
    showBottom();
}

QCoro::Task<> ChatPage::_loadTheme() {
    if (!m_options.themes)
        co_return;
    QPointer self{this};
    std::optional<QJsonObject> theme = co_await m_options.themes->loadTheme(m_chatId);
    if (!self)
        co_return;
    // An empty answer is passed on too and stands for the application's colours.
    setChatTheme(theme);
}

QCoro::Task<> ChatPage::_loadOfficialAccount() {
    QPointer self{this};
    const std::optional<QString> official = co_await m_options.api->fetchOfficialAccountId();
    if (!self)
        co_return;
    m_officialAccountId = official.value_or(QString());
    // Now that the account is known, the broadcaster's read-only bar gives way to the composer;
    // for other users the choice stays the same.
    showBottom();
}

} // namespace halvio
