/*
 * Carries out what a user can do with a message: reply, edit, delete, react, forward, copy,
 * download, and open its media, links and files. connectRow() ties a row's signals to these
 * methods, and a long press opens a sheet whose chosen key reaches _onMessageAction(). Deletes and
 * reactions show at once through local overrides that overridesFor() hands to the rows; a failed
 * call restores them, and settle() drops a reaction override once the backend's own copy can
 * replace it. Coroutines hold a QPointer to this object and check it after waits before touching
 * members.
 */
#include "app/chats/chat_message_actions.h"

#include "app/chats/chat.h"
#include "app/chats/chat_media_addresses.h"
#include "app/chats/chat_reactions.h"
#include "app/chats/chats_api.h"
#include "app/chats/chats_logging.h"
#include "app/chats/sheet_option.h"
#include "app/core/app_notifiers.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/route_table.h"
#include "app/core/screen_opener.h"
#include "app/media/media_save_service.h"
#include "platform/media/mime_table.h"
#include "platform/media/safe_download.h"
#include "platform/media/zoom_image_view.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/confirm.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/network_image.h"
#include "platform/ui/router.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
QLabel* boldTitle(const QString& text, QWidget* parent) {
    auto* title = new QLabel(text, parent);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    title->setFont(f);
    return title;
}

SheetOption* sheetRow(const QString& icon, const QString& text, const QString& name,
                      QWidget* parent) {
    auto* row = new SheetOption(icon, text, parent);
    row->setObjectName(name);
    return row;
}
} // namespace

ChatMessageActions::ChatMessageActions(Context context, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context)) {}

// Collects the local changes that lie over a stored message. A field is set only when an entry
// exists, so an unset reaction means no local change, while a set but empty one means the user has
// just removed theirs.
ChatMessageRow::Overrides ChatMessageActions::overridesFor(const QString& messageId) const {
    ChatMessageRow::Overrides o;
    o.locallyDeleted = m_locallyDeleted.contains(messageId);
    if (m_reactionCounts.contains(messageId))
        o.counts = m_reactionCounts.value(messageId);
    if (m_myReactions.contains(messageId))
        o.myReaction = m_myReactions.value(messageId);
    return o;
}

void ChatMessageActions::settle(const QList<Message>& delivered) {
    // Once the backend answered a reaction, its next copy of the message shows the truth
    // (other members' reactions included).
    for (const Message& m : delivered) {
        // remove() is true only for ids whose reaction was answered, and it forgets them in the
        // same step. If a list refresh brings an old copy while the call is still running, the id
        // is not in the set yet and the user's choice stays visible. The first copy after the
        // answer clears both overrides.
        if (!m_settledReactions.remove(m.id))
            continue;
        m_myReactions.remove(m.id);
        m_reactionCounts.remove(m.id);
        Q_EMIT overridesChanged(m.id);
    }
}

void ChatMessageActions::showFailure(const QString& text) {
    showSnackBar(m_context.page, text);
}

// Rows mostly report an id rather than a message. The message is looked up when the signal
// arrives, so the action works on its current state, and one that has left the list is ignored.
void ChatMessageActions::connectRow(ChatMessageRow* row) {
    connect(row, &ChatMessageRow::longPressed, this, &ChatMessageActions::_onMessageLongPress);
    connect(row, &ChatMessageRow::swiped, this,
            [this](const QString& id, MessageBubbleRules::Swipe action) {
                const auto m = m_context.messageById(id);
                if (!m)
                    return;
                // Any message can be swiped to reply, but a delete swipe counts only on the user's
                // own. Another member's message is left untouched without a notice.
                if (action == MessageBubbleRules::Swipe::Reply)
                    Q_EMIT replyRequested(*m);
                else if (action == MessageBubbleRules::Swipe::Delete &&
                         m->senderId == m_context.myId())
                    spawn(_deleteForEveryone(*m), u"delete message"_s);
            });
    connect(row, &ChatMessageRow::reactorsRequested, this, [this](const QString& id) {
        if (const auto m = m_context.messageById(id))
            spawn(_showReactorsList(*m), u"reactors"_s);
    });
    connect(row, &ChatMessageRow::imageRequested, this,
            [this](const QString& id, const QString& address) {
                if (const auto m = m_context.messageById(id))
                    _showImageViewer(*m, address);
            });
    connect(row, &ChatMessageRow::fileRequested, this,
            [this](const QString& url, const QString& name) {
                spawn(_openFileExternalUrl(url, name), u"open chat file"_s);
            });
    connect(row, &ChatMessageRow::videoRequested, this, [this](const QString& address) {
        if (m_context.targets.openVideo)
            m_context.targets.openVideo(m_context.page, address);
        else
            ScreenOpener::showNotAvailable(m_context.page, u"الفيديو"_s);
    });
    connect(row, &ChatMessageRow::officialVideoRequested, this,
            &ChatMessageActions::openOfficialVideo);
    connect(row, &ChatMessageRow::linkActivated, this,
            [this](const QUrl& url) { spawn(openLink(url), u"open link"_s); });
    connect(row, &ChatMessageRow::postRequested, this, &ChatMessageActions::openPost);
}

void ChatMessageActions::openOfficialVideo(const QString& path) {
    QPointer self{this};
    // The lambda captures nothing and takes its values as parameters, because a coroutine copies
    // its parameters into its own frame. Captures would live in the lambda object, which is
    // destroyed when this statement ends, while the coroutine may still be waiting for the signed
    // address.
    spawn(
        [](QPointer<ChatMessageActions> actions, QString p) -> QCoro::Task<> {
            try {
                const QString url = co_await actions->m_context.media->_resolveOfficialMediaUrl(p);
                if (!actions || url.isEmpty())
                    co_return;
                QWidget* page = actions->m_context.page;
                if (actions->m_context.targets.openVideo)
                    actions->m_context.targets.openVideo(page, url);
                else
                    ScreenOpener::showNotAvailable(page, u"الفيديو"_s);
            } catch (const std::exception& e) {
                // A failed signing opens nothing.
                qCDebug(lcChats) << "official video not signed:" << ErrorUtils::errorText(e);
            }
        }(self, path),
        u"official video"_s);
}

void ChatMessageActions::openPost(const QString& postId) {
    // The shared post opens on its own screen where the window routes.
    QWidget* page = m_context.page;
    // The application's router comes first, then one found among the window's children. With
    // neither, or with a blank post id, the user is told that the post is not available.
    Router* router = appRouter();
    if (!router && page->window())
        router = page->window()->findChild<Router*>();
    if (router && !postId.trimmed().isEmpty())
        router->push(routes::post(postId.trimmed()));
    else
        ScreenOpener::showNotAvailable(page, u"المنشور"_s);
}

// ---- The action sheet ----

QStringList ChatMessageActions::actionKeys(const Message& message, bool own) const {
    // A message counts as deleted when its stored text is the deletion text or when it was deleted
    // here and the stored copy has not caught up.
    const bool deleted =
        message.content == ChatsApi::deletedMessageText() || m_locallyDeleted.contains(message.id);
    QStringList keys;
    // Only texts are edited; a deleted message is neither edited nor deleted again.
    if (own && !deleted && message.type == MediaType::Text)
        keys << u"edit"_s;
    if (own && !deleted)
        keys << u"delete"_s;
    keys << u"reply"_s << u"reactions"_s;
    // Someone else's picture with an address thus offers reply, reactions, download, forward and
    // copy. An own text offers edit, delete, reply, reactions, forward and copy.
    if ((message.type == MediaType::Image || message.type == MediaType::Video) &&
        message.mediaUrl && !message.mediaUrl->isEmpty() && !deleted)
        keys << u"download"_s;
    keys << u"forward"_s << u"copy"_s;
    return keys;
}

// Opens the action sheet for a stored message. A pending copy has a temporary id of its own that
// the backend calls could not use, so it gets no sheet.
void ChatMessageActions::_onMessageLongPress(const QString& messageId) {
    const std::optional<Message> message = m_context.messageById(messageId);
    if (!message || message->isPending())
        return;
    const bool own = message->senderId == m_context.myId();
    // Maps each key from actionKeys() to its icon and label. The same key names the row and comes
    // back as the sheet's result, so a new action needs an entry here, in actionKeys() and in
    // _onMessageAction().
    static const QHash<QString, QPair<QString, QString>> rows{
        {u"edit"_s, {u"edit"_s, u"تعديل"_s}},
        {u"delete"_s, {u"delete_forever"_s, u"حذف للجميع"_s}},
        {u"reply"_s, {u"reply"_s, u"رد"_s}},
        {u"reactions"_s, {u"emoji_emotions"_s, u"ردود الفعل"_s}},
        {u"download"_s, {u"download"_s, u"تنزيل"_s}},
        {u"forward"_s, {u"forward"_s, u"إعادة توجيه"_s}},
        {u"copy"_s, {u"content_copy"_s, u"نسخ"_s}},
    };
    auto* sheet = new QWidget;
    sheet->setObjectName(u"chatActionSheet"_s);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(8, 4, 8, 12);
    column->setSpacing(0);
    for (const QString& key : actionKeys(*message, own)) {
        auto* row =
            sheetRow(rows.value(key).first, rows.value(key).second, u"chatAction_"_s + key, sheet);
        // Only the delete row is marked as destructive.
        row->setDestructive(key == u"delete"_s);
        connect(row, &QPushButton::clicked, sheet, [sheet, key] { closeSheet(sheet, key); });
        column->addWidget(row);
    }
    QPointer self{this};
    // The message is copied because the choice comes later, when the list may have replaced or
    // dropped it. The action then works on the message as it was when pressed.
    const Message chosenFor = *message;
    // A sheet closed without a choice gives an invalid result, and nothing is started.
    showBottomSheet(m_context.page, sheet).then(this, [self, chosenFor](const QVariant& result) {
        if (self && result.isValid())
            spawn(self->_onMessageAction(chosenFor, result.toString()), u"message action"_s);
    });
}

// Editing passes on just the id, while replying hands over the whole message. An unknown key does
// nothing.
QCoro::Task<> ChatMessageActions::_onMessageAction(Message message, QString key) {
    if (key == u"edit"_s) {
        Q_EMIT editRequested(message.id);
    } else if (key == u"reply"_s) {
        Q_EMIT replyRequested(message);
    } else if (key == u"delete"_s) {
        co_await _deleteForEveryone(message);
    } else if (key == u"reactions"_s) {
        _showReactionPicker(message);
    } else if (key == u"download"_s) {
        co_await _downloadMessage(message);
    } else if (key == u"forward"_s) {
        co_await _forwardMessage(message);
    } else if (key == u"copy"_s) {
        QApplication::clipboard()->setText(message.content);
    }
}

QCoro::Task<> ChatMessageActions::_deleteForEveryone(Message message, bool ask) {
    QPointer self{this};
    // Ownership is checked here as well as by the callers, so every path into a delete obeys it.
    if (message.senderId != m_context.myId())
        co_return;
    if (ask) {
        ConfirmOptions options;
        options.title = u"حذف للجميع"_s;
        options.message = u"ستُحذف هذه الرسالة عند الطرفين. هل تريد المتابعة؟"_s;
        options.confirmText = u"حذف"_s;
        options.objectName = u"chatDeleteConfirm"_s;
        options.confirmObjectName = u"chatDeleteConfirmYes"_s;
        options.cancelObjectName = u"chatDeleteConfirmNo"_s;
        const bool yes = co_await confirm(m_context.page, options);
        if (!self || !yes)
            co_return;
    }
    // Shown as deleted at once; the backend's copy follows through the stream.
    m_locallyDeleted.insert(message.id, true);
    Q_EMIT overridesChanged(message.id);
    try {
        // The local mark stays after a successful call. Taking it away here could show the old
        // text again until the stored copy arrives.
        co_await m_context.api->deleteMessageForAll(message.id);
    } catch (const std::exception& e) {
        qCDebug(lcChats) << "Failed to delete message on server:" << ErrorUtils::errorText(e);
        // When this object is gone, its overrides went with it and there is nothing to restore.
        if (!self)
            co_return;
        // A refused delete gives the message back instead of showing it deleted.
        m_locallyDeleted.remove(message.id);
        Q_EMIT overridesChanged(message.id);
        showFailure(u"فشل حذف الرسالة على الخادم"_s);
    }
}

// ---- Reactions ----

void ChatMessageActions::_showReactionPicker(const Message& message) {
    // Shows one button per known reaction and a last one that removes the user's own. Each closes
    // the sheet with its key, and the remove key travels the same way as a reaction type, so
    // _applyReaction() handles both.
    auto* sheet = new QWidget;
    sheet->setObjectName(u"chatReactionPicker"_s);
    auto* row = new QHBoxLayout(sheet);
    row->setContentsMargins(12, 8, 12, 16);
    row->setSpacing(12);
    row->addStretch(1);
    auto add = [&](const QString& key, QToolButton* button) {
        button->setObjectName(u"chatReactionPick_"_s + key);
        button->setFixedSize(40, 40);
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, sheet, [sheet, key] { closeSheet(sheet, key); });
        row->addWidget(button);
    };
    for (const ReactionMeta& meta : ChatReactions::table()) {
        auto* button = new QToolButton(sheet);
        button->setText(meta.emoji);
        QFont f = button->font();
        f.setPixelSize(22);
        button->setFont(f);
        add(meta.type, button);
    }
    auto* remove = new QToolButton(sheet);
    remove->setToolTip(u"إزالة التفاعل"_s);
    remove->setIcon(
        Icons::icon(u"remove_circle_outline"_s, ThemeData::of(m_context.page).colors.icon, 20));
    add(ChatReactions::removeKey(), remove);
    row->addStretch(1);
    QPointer self{this};
    // Copied because the reference belongs to the caller and may be gone by the time a button is
    // pressed.
    const Message target = message;
    showBottomSheet(m_context.page, sheet).then(this, [self, target](const QVariant& result) {
        if (self && result.isValid())
            spawn(self->_applyReaction(target, result.toString()), u"chat reaction"_s);
    });
}

// Shows the new reaction first and then asks the backend. The overrides in force before the choice
// are saved, so that a failure can bring back exactly what was shown, including the case where
// there was no override at all.
QCoro::Task<> ChatMessageActions::_applyReaction(Message message, QString chosen) {
    QPointer self{this};
    const QString id = message.id;
    const std::optional<QString> previousOverride =
        m_myReactions.contains(id) ? std::optional<QString>(m_myReactions.value(id)) : std::nullopt;
    const std::optional<QMap<QString, int>> previousCounts =
        m_reactionCounts.contains(id)
            ? std::optional<QMap<QString, int>>(m_reactionCounts.value(id))
            : std::nullopt;
    // The local override wins over the stored reaction. If the stored copy still holds a reaction
    // the user has just removed, the override is present but empty, so the previous reaction is
    // none and not the stored one.
    const QString previous =
        previousOverride.value_or(message.currentUserReaction.value_or(QString()));
    const QMap<QString, int> shown = previousCounts.value_or(message.reactionCounts);
    // The choice yields the user's new reaction, the new counts and the type to send. Choosing
    // something that changes nothing ends here, without a request.
    const ChatReactions::Choice choice = ChatReactions::choose(previous, chosen, shown);
    if (choice.noop)
        co_return;
    m_myReactions.insert(id, choice.mine);
    m_reactionCounts.insert(id, choice.counts);
    // An earlier reaction to this message may already be answered and waiting for its stored copy.
    // Without this removal, settle() would take the next copy as settling the new choice and drop
    // it before the backend has answered.
    m_settledReactions.remove(id);
    Q_EMIT overridesChanged(id);
    try {
        const bool on = co_await m_context.api->toggleMessageReactionOrThrow(id, choice.toggleType);
        if (!self)
            co_return;
        qCDebug(lcChats) << "toggleMessageReaction returned:" << on << "for message" << id;
        // An empty own reaction is passed on as no value, so listeners need not know the empty
        // string used in the overrides.
        Q_EMIT reactionAnswered(
            id, choice.mine.isEmpty() ? std::nullopt : std::optional<QString>(choice.mine),
            choice.counts);
        // Marked after the answer, which lets settle() hand the message back to the stored copy.
        m_settledReactions.insert(id);
        showSnackBar(m_context.page, on ? u"تم التفاعل مع الرسالة"_s : u"تمت إزالة التفاعل"_s);
    } catch (const std::exception& e) {
        qCDebug(lcChats) << "Failed toggling reaction:" << ErrorUtils::errorText(e);
        if (!self)
            co_return;
        // What was shown before this choice comes back.
        if (previousOverride)
            m_myReactions.insert(id, *previousOverride);
        else
            m_myReactions.remove(id);
        // The counts are restored separately from the user's reaction, since each has its own map
        // and may or may not have had an entry.
        if (previousCounts)
            m_reactionCounts.insert(id, *previousCounts);
        else
            m_reactionCounts.remove(id);
        Q_EMIT overridesChanged(id);
        showFailure(u"خطأ عند إضافة التفاعل: "_s + ErrorUtils::errorText(e));
    }
}

// The sheet is built after the list has been read, so it shows the reactors as they were at that
// moment and does not follow later changes.
QCoro::Task<> ChatMessageActions::_showReactorsList(Message message) {
    QPointer self{this};
    const QList<QJsonObject> reactors = co_await m_context.api->getMessageReactions(message.id);
    if (!self)
        co_return;
    auto* sheet = new QWidget;
    sheet->setObjectName(u"chatReactorsList"_s);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(16, 8, 16, 16);
    column->addWidget(boldTitle(u"التفاعلات"_s, sheet));
    for (const QJsonObject& r : reactors) {
        auto* row = new QWidget(sheet);
        row->setObjectName(u"chatReactor"_s);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 6, 0, 6);
        const QString name = r.value(u"name"_s).toString();
        const QString avatar = r.value(u"avatar_url"_s).toString();
        QWidget* picture;
        if (!avatar.isEmpty()) {
            auto* image = new NetworkImage(QUrl(avatar), row);
            image->setCircle(true);
            picture = image;
        } else {
            // Without a picture the first letter of the name stands in, or "?" when the name is
            // empty. The 18 px corner radius is half of the 36 px size set below, which makes it a
            // circle.
            auto* letter = new QLabel(name.isEmpty() ? u"?"_s : name.left(1), row);
            letter->setAlignment(Qt::AlignCenter);
            letter->setStyleSheet(u"background: %1; color: %2; border-radius: 18px;"_s.arg(
                AppTheme::css(QColor(Qt::gray)), AppTheme::css(QColor(Qt::white))));
            picture = letter;
        }
        picture->setFixedSize(36, 36);
        line->addWidget(picture);
        line->addWidget(new QLabel(name.isEmpty() ? u"مستخدم"_s : name, row), 1);
        auto* type = new QLabel(r.value(u"type"_s).toString(), row);
        type->setObjectName(u"chatReactorType"_s);
        line->addWidget(type);
        column->addWidget(row);
    }
    column->addStretch(1);
    BottomSheetOptions options;
    options.maxHeightFraction = 0.9;
    showBottomSheet(m_context.page, sheet, options);
}

// ---- Forwarding ----

QCoro::Task<> ChatMessageActions::_forwardMessage(Message message) {
    // Reads the chats, lets the user tick some of them, and sends the message to each once the
    // sheet is confirmed. The chats are read before the sheet is built, so a failed or empty read
    // ends with a notice and no sheet.
    QPointer self{this};
    QList<Chat> chats;
    try {
        chats = co_await m_context.api->fetchChats();
    } catch (const std::exception& e) {
        qCDebug(lcChats) << "forward targets not read:" << ErrorUtils::errorText(e);
        if (self)
            showFailure(u"Failed to load chats"_s);
        co_return;
    }
    if (!self)
        co_return;
    if (chats.isEmpty()) {
        showFailure(u"No chats found"_s);
        co_return;
    }
    auto* sheet = new QWidget;
    sheet->setObjectName(u"chatForwardSheet"_s);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(16, 8, 16, 12);
    column->addWidget(boldTitle(u"اختر محادثات لإعادة التوجيه"_s, sheet));
    // Shared between the tick boxes and this coroutine, because it is read after the sheet has
    // closed and its boxes may be gone.
    auto selection = std::make_shared<QStringList>();
    auto* send = new QPushButton(u"إرسال"_s, sheet);
    send->setObjectName(u"chatForwardSend"_s);
    send->setEnabled(false);
    for (const Chat& chat : chats) {
        auto* box = new QCheckBox(chat.name + u"\n"_s + chat.lastMessage, sheet);
        box->setObjectName(u"chatForwardTarget_"_s + chat.id);
        const QString id = chat.id;
        // The order of ticking is the order of sending. Ticking A, B, then clearing A and ticking
        // it again gives B, A. The send button is usable only while something is ticked.
        connect(box, &QCheckBox::toggled, sheet, [selection, send, id](bool on) {
            // A chat ticked again goes to the end of the order.
            selection->removeAll(id);
            if (on)
                selection->append(id);
            send->setEnabled(!selection->isEmpty());
        });
        column->addWidget(box);
    }
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(u"إلغاء"_s, sheet);
    cancel->setObjectName(u"chatForwardCancel"_s);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(send, 1);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, sheet, [sheet] { closeSheet(sheet, false); });
    connect(send, &QPushButton::clicked, sheet, [sheet] { closeSheet(sheet, true); });
    BottomSheetOptions options;
    options.maxHeightFraction = 0.95;
    const PageResult result = showBottomSheet(m_context.page, sheet, options);
    // Cancel gives false, and a sheet closed in another way gives an invalid value, which also
    // reads as false. Both end without sending.
    const QVariant confirmed = co_await result;
    if (!self || !confirmed.toBool() || selection->isEmpty())
        co_return;
    // Copied out of the shared list, so the forwards run over a fixed set of chats.
    const QStringList targets = *selection;
    const QPair<int, int> outcome = co_await _forwardTo(message, targets);
    if (!self)
        co_return;
    // With three chats and one failure, the second message shows 2 forwarded and 1 failed. The
    // shorter message is used when none failed.
    if (outcome.second == 0)
        showSnackBar(m_context.page,
                     u"تمت إعادة التوجيه إلى "_s + QString::number(outcome.first) + u" محادثة"_s);
    else
        showSnackBar(m_context.page, u"تمت إعادة التوجيه: "_s + QString::number(outcome.first) +
                                         u"، وفشل: "_s + QString::number(outcome.second));
}

QCoro::Task<QPair<int, int>> ChatMessageActions::_forwardTo(Message message, QStringList chatIds) {
    // The API outlives the screen: forwards already started run to their end.
    ChatsApi* api = m_context.api;
    int done = 0;
    int failed = 0;
    // Chats are served one after another, and a failure is counted without stopping the rest. If
    // the second of three throws, the third is still tried and the result is {2, 1}.
    for (const QString& chatId : chatIds) {
        try {
            // A forwarded file names the one stored object; nothing is uploaded again.
            co_await api->forwardMessageToChat(chatId, message.mediaUrl, message.type,
                                               message.content);
            ++done;
        } catch (const std::exception& e) {
            qCDebug(lcChats) << "Forward error:" << ErrorUtils::errorText(e);
            ++failed;
        }
    }
    co_return QPair<int, int>{done, failed};
}

// ---- Downloads, files and the viewer ----

QCoro::Task<> ChatMessageActions::_downloadMessage(Message message) {
    // Saves a picture or a video; other types and messages without media are ignored. Pictures get
    // a short notice, while videos get a dialog with a progress bar.
    QPointer self{this};
    const QString media = message.mediaUrl.value_or(QString());
    if (media.isEmpty() || (message.type != MediaType::Image && message.type != MediaType::Video))
        co_return;
    // Stays empty when the address could not be obtained. The code below then skips the saving
    // call and reports the failure in the same way as a save that did not work.
    QString url;
    try {
        // The official chat's paths have their own signer, which the ordinary resolver does not
        // use.
        if (m_context.officialChat)
            url = co_await m_context.media->_resolveOfficialMediaUrl(media);
        else
            url = co_await m_context.media->resolveMediaUrl(media);
    } catch (const std::exception& e) {
        qCDebug(lcChats) << "download address not signed:" << ErrorUtils::errorText(e);
    }
    if (!self)
        co_return;
    if (message.type == MediaType::Image) {
        showSnackBar(m_context.page, u"بدء تنزيل الصورة..."_s);
        bool saved = false;
        // A save function from the context takes precedence over the built-in service, here and
        // for videos below.
        if (!url.isEmpty() && m_context.targets.saveImage)
            saved = co_await m_context.targets.saveImage(url);
        else if (!url.isEmpty())
            saved = co_await MediaSaveService::saveImageFromUrl(url);
        if (self)
            MediaSaveService::showSaveResult(m_context.page, saved, u"الصورة"_s);
        co_return;
    }
    auto* box = new QWidget;
    box->setObjectName(u"chatVideoDownload"_s);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(20, 16, 20, 16);
    column->addWidget(boldTitle(u"تنزيل الفيديو"_s, box));
    auto* bar = new QProgressBar(box);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    column->addWidget(bar);
    column->addSpacing(12);
    auto* percent = new QLabel(u"0%"_s, box);
    percent->setObjectName(u"chatVideoDownloadPercent"_s);
    column->addWidget(percent);
    DialogOptions options;
    // The user cannot close the dialog, so it stays until the save call returns and the code below
    // closes it.
    options.dismissible = false;
    showDialog(m_context.page, box, options);
    // The bar and the label are children of this box, so one guarded pointer covers all three.
    // Progress that arrives after the box is gone is dropped.
    QPointer<QWidget> dialog = box;
    auto progress = [dialog, bar, percent](double fraction) {
        if (!dialog)
            return;
        // The fraction is held between 0 and 1 before it becomes a percentage: 0.426 shows 43%,
        // and 1.2 shows 100%.
        const int value = qRound(qBound(0.0, fraction, 1.0) * 100);
        bar->setValue(value);
        percent->setText(QString::number(value) + u"%"_s);
    };
    bool saved = false;
    if (!url.isEmpty() && m_context.targets.saveVideo)
        saved = co_await m_context.targets.saveVideo(url, progress);
    else if (!url.isEmpty())
        saved = co_await MediaSaveService::saveVideoFromUrl(url, progress);
    // The dialog is closed even when this object is gone, since it would otherwise stay open with
    // no way to dismiss it.
    if (dialog)
        closeDialog(dialog);
    if (self)
        MediaSaveService::showSaveResult(m_context.page, saved, u"الفيديو"_s);
}

// Despite the name, nothing is opened here. The file is saved to the downloads folder, and the
// closing message offers a button to open it or, for programs, to show it in its folder.
QCoro::Task<> ChatMessageActions::_openFileExternalUrl(QString url, QString fileName) {
    QPointer self{this};
    if (url.trimmed().isEmpty())
        co_return;
    // The name is cleaned before its extension is examined, so the decision is made on the very
    // name the file will be saved under.
    const QString safeName = media::SafeDownload::safeFileName(fileName);
    const bool program = media::MimeTable::isExecutable(media::MimeTable::extensionOf(safeName));
    if (program) {
        // Programs and scripts are only ever saved, after the user heard what they are.
        ConfirmOptions options;
        options.title = u"ملف قد يكون ضارًا"_s;
        options.message = u"هذا الملف برنامج أو نص برمجي وقد يضر بجهازك إن شغّلته. سيُحفظ في "
                          u"مجلد التنزيلات ولن يُفتح."_s;
        options.confirmText = u"تنزيل"_s;
        options.objectName = u"chatFileWarning"_s;
        options.confirmObjectName = u"chatFileWarningYes"_s;
        // The question comes before any request, so declining leaves nothing on disk.
        const bool yes = co_await confirm(m_context.page, options);
        if (!self || !yes)
            co_return;
    }
    try {
        QString address = url;
        // A stored chat path is signed first, and anything else is used as it came. Both then pass
        // the same check of the address.
        if (ChatsApi::isChatMediaPath(url))
            address = co_await m_context.media->resolveMediaUrl(url);
        if (!self)
            co_return;
        // Only the project's own storage is fetched: other users choose these addresses.
        const QUrl target(address);
        const QUrl project(m_context.api->client().url());
        // Host and port must match the project's, and the path must lie under its storage. The
        // scheme is https or the project's own, so plain http passes only when the project itself
        // uses it. QUrl::port() gives -1 when no port is written, so an address that spells out
        // 443 does not match a project address that omits it.
        const bool projects =
            target.host() == project.host() && target.port() == project.port() &&
            (target.scheme() == u"https"_s || target.scheme() == project.scheme()) &&
            target.path().startsWith(u"/storage/v1/"_s);
        if (!projects) {
            showFailure(u"لا يمكن تنزيل هذا الملف: العنوان ليس من خادم التطبيق"_s);
            co_return;
        }
        const QString folder = m_context.targets.downloadsFolder.isEmpty()
                                   ? media::SafeDownload::downloadsFolder()
                                   : m_context.targets.downloadsFolder;
        media::SafeDownload::Limits limits;
        // The limit is enforced on this side as well, whatever size the sender's message claimed.
        limits.maxBytes = ChatsApi::kMaxFileBytes;
        const QString saved =
            co_await media::SafeDownload::fetchTo(target, folder, safeName, limits);
        if (!self)
            co_return;
        SnackBarOptions options;
        // The button's action may run much later, so it keeps its own copy of the saved path and
        // checks that this object still exists. For a program, the choice offered is the folder
        // and not the file.
        if (program) {
            options.actionLabel = u"إظهار في المجلد"_s;
            options.action = [self, saved] {
                if (self && self->m_context.targets.showInFolder)
                    self->m_context.targets.showInFolder(saved);
            };
        } else {
            options.actionLabel = u"فتح"_s;
            options.action = [self, saved] {
                if (self && self->m_context.targets.openSavedFile)
                    self->m_context.targets.openSavedFile(saved);
            };
        }
        showSnackBar(m_context.page, u"تم حفظ الملف في التنزيلات: "_s + QFileInfo(saved).fileName(),
                     options);
    } catch (const std::exception& e) {
        qCDebug(lcChats) << "chat file not opened:" << ErrorUtils::errorText(e);
        if (self)
            showFailure(ErrorUtils::userFriendlyMessage(e, u"فشل في فتح الملف"_s));
    }
}

// Shows a picture in a dialog that fills most of the window. An empty address, which means none
// could be resolved, opens nothing.
void ChatMessageActions::_showImageViewer(const Message& message, const QString& address) {
    if (address.isEmpty())
        return;
    auto* viewer = new QWidget;
    viewer->setObjectName(u"chatImageViewer"_s);
    viewer->setAttribute(Qt::WA_StyledBackground, true);
    viewer->setStyleSheet(
        u"#chatImageViewer { background: %1; }"_s.arg(AppTheme::css(QColor(Qt::black))));
    // Nine tenths of the window in each direction: a window of 1000 by 800 gives a viewer of at
    // least 900 by 720.
    viewer->setMinimumSize(m_context.page->window()->size() * 0.9);
    auto* stack = new QVBoxLayout(viewer);
    stack->setContentsMargins(8, 8, 8, 8);
    auto* bar = new QHBoxLayout;
    auto button = [viewer](const QString& icon, const QString& tip, const QString& name) {
        auto* b = new QToolButton(viewer);
        b->setObjectName(name);
        b->setAutoRaise(true);
        b->setToolTip(tip);
        b->setIcon(Icons::icon(icon, Qt::white, 24));
        return b;
    };
    auto* close = button(u"close"_s, u"إغلاق"_s, u"chatViewerClose"_s);
    bar->addWidget(close);
    bar->addStretch(1);
    // Official images are only looked at; chat pictures can be shared and saved too.
    const bool official = m_context.officialChat;
    QToolButton* share = official ? nullptr : button(u"share"_s, u"مشاركة"_s, u"chatViewerShare"_s);
    QToolButton* browser =
        official ? nullptr : button(u"open_in_browser"_s, u"فتح في المتصفح"_s, u"chatViewerOpen"_s);
    QToolButton* download =
        official ? nullptr : button(u"download"_s, u"تنزيل"_s, u"chatViewerDownload"_s);
    // In the official chat these three are null and are skipped, which leaves the close button
    // alone in the bar.
    for (QToolButton* b : {share, browser, download})
        if (b)
            bar->addWidget(b);
    stack->addLayout(bar);
    auto* image = new media::ZoomImageView(QUrl(address), viewer);
    image->setObjectName(u"chatViewerImage"_s);
    // From the fitted size up to four times as large.
    image->setScaleRange(1.0, 4.0);
    stack->addWidget(image, 1);
    DialogOptions options;
    options.margin = 0;
    // Large enough to act as no limit, so the width follows the viewer's own size.
    options.maxWidth = 100000;
    options.cornerRadius = 0;
    options.background = Qt::black;
    showDialog(m_context.page, viewer, options);
    connect(close, &QToolButton::clicked, viewer, [viewer] { closeDialog(viewer); });
    QPointer self{this};
    // The buttons work after this call has returned, so they need a copy and not the caller's
    // reference.
    const Message shown = message;
    if (share)
        connect(share, &QToolButton::clicked, viewer, [self, address] {
            if (!self)
                return;
            // A missing share function counts as a failure, just like one that returns false, so
            // the user gets a message in both cases.
            const bool ok =
                self->m_context.targets.shareText && self->m_context.targets.shareText(address);
            if (!ok)
                self->showFailure(u"فشل المشاركة"_s);
        });
    if (browser)
        connect(browser, &QToolButton::clicked, viewer, [self, address] {
            if (self)
                spawn(self->openLink(QUrl(address)), u"open image address"_s);
        });
    if (download)
        connect(download, &QToolButton::clicked, viewer, [self, viewer, shown] {
            // The viewer closes first, so the download's notices appear over the conversation and
            // not behind the picture.
            closeDialog(viewer);
            if (self)
                spawn(self->_downloadMessage(shown), u"download image"_s);
        });
}

// Opens a link from a message and returns whether that worked. Links of a kind that may not be
// opened are refused at once, links to the project's own host open directly, and others need the
// user's consent. Declining returns false without an error message.
QCoro::Task<bool> ChatMessageActions::openLink(QUrl url) {
    QPointer self{this};
    if (!MessageBubbleRules::isOpenableLink(url)) {
        showFailure(u"تعذّر فتح الرابط"_s);
        co_return false;
    }
    const QUrl project(m_context.api ? m_context.api->client().url() : QString());
    // A mailto link has no host, so it is ruled out by name and always asks first. Without an API
    // the project address is empty, and a web link with a host then counts as foreign too.
    const bool ours =
        url.scheme() != u"mailto"_s && url.host() == project.host() && url.port() == project.port();
    if (!ours) {
        // Someone else chose this address: the user sees all of it before it opens.
        ConfirmOptions options;
        options.title = u"فتح رابط خارجي"_s;
        // The fully encoded form writes international host names in their ASCII form and spaces as
        // percent codes, so the text shows the address as it will really be used.
        options.message = url.toString(QUrl::FullyEncoded);
        options.confirmText = u"فتح"_s;
        options.objectName = u"chatLinkConfirm"_s;
        options.confirmObjectName = u"chatLinkConfirmYes"_s;
        const bool yes = co_await confirm(m_context.page, options);
        if (!self || !yes)
            co_return false;
    }
    // The context's opener is used when there is one, otherwise the desktop's default application
    // for the link.
    const bool opened = m_context.targets.openExternal ? m_context.targets.openExternal(url)
                                                       : QDesktopServices::openUrl(url);
    if (!opened && self)
        showFailure(u"تعذّر فتح الرابط"_s);
    co_return opened;
}

} // namespace halvio
