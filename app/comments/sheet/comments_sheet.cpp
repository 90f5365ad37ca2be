/*
 * Runs the comments of one post: a live stream delivers the tree, the sheet lays its local changes
 * over it, and the composer's content is sent from here. The local changes are comments not yet
 * delivered, removed ids and reactions; redraw() computes the shown list from them and the last
 * delivered tree, so a change to them is followed by a redraw. Coroutines hold a QPointer to the
 * sheet and test it after an await before they redraw or show a message, because the sheet can be
 * closed meanwhile.
 */
#include "app/comments/sheet/comments_sheet.h"

#include "app/comments/comment_stream.h"
#include "app/comments/comments_api.h"
#include "app/comments/sheet/comment_composer_bar.h"
#include "app/comments/sheet/comments_list_view.h"
#include "app/comments/sheet/comments_sheet_header.h"
#include "app/comments/sheet/comments_sheet_rules.h"
#include "app/comments/sheet/comments_sheet_widgets.h"
#include "app/comments/thread/hierarchical_comment_widget.h"
#include "app/core/error_utils.h"
#include "app/core/screen_opener.h"
#include "app/media/media_api.h"
#include "app/offline/offline_queue_service.h"
#include "app/offline/unsent_texts.h"
#include "app/posts/post_views_api.h"
#include "app/social_graph/sound_service.h"
#include "platform/async/one_shot.h"
#include "platform/media/media_picker.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcCommentsSheet, "halvio.comments.sheet")

namespace halvio {

namespace {

using namespace comments_sheet;

constexpr int kFirstTreeTimeoutMs = 15000;

// The offline queue's entry of a comment whose sheet is gone.
QJsonObject queuedComment(const QString& postId, const QString& text, CommentType type,
                          const std::optional<QString>& address, bool voice, int voiceSeconds,
                          const QString& parentId) {
    QJsonObject action{{QStringLiteral("type"), QStringLiteral("comment")},
                       {QStringLiteral("postId"), postId},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("commentType"), toString(type)}};
    // The address goes under one of two keys: a voice comment's under voiceUrl together with its
    // length, any other under mediaUrl. A text alone gets neither.
    if (address && voice) {
        action.insert(QStringLiteral("voiceUrl"), *address);
        action.insert(QStringLiteral("voiceDuration"), voiceSeconds);
    } else if (address) {
        action.insert(QStringLiteral("mediaUrl"), *address);
    }
    if (!parentId.isEmpty())
        action.insert(QStringLiteral("parentId"), parentId);
    return action;
}

// What makes two presses the same send: a press after a write that did not reach the server
// goes again under the same id only when this is unchanged.
QString sendSignature(const QString& text, CommentType type, const QString& localFile,
                      const QString& sticker, int voiceSeconds, const QString& replyToId) {
    // The control character keeps neighbouring fields apart: without it, 1 second answering id
    // "23" and 12 seconds answering id "3" would both end in "123".
    return QStringList{text,     toString(type), localFile, sticker, QString::number(voiceSeconds),
                       replyToId}
        .join(QChar(0x1f));
}

} // namespace

// `options` is moved into m_options, so the later initialisers read the member and not the
// parameter. They depend on the declaration order of the members: m_options before m_client and
// m_api, m_api before m_reads, and m_client before m_media. options.comments is dereferenced at
// once and must not be null.
CommentsSheet::CommentsSheet(const Post& post, std::function<void()> onCommentAdded,
                             std::function<void(QString)> onCommentDeleted, Options options,
                             QWidget* parent)
    : QWidget(parent)
    , m_post(post)
    , m_onCommentAdded(std::move(onCommentAdded))
    , m_onCommentDeleted(std::move(onCommentDeleted))
    , m_options(std::move(options))
    , m_client(m_options.comments->client())
    , m_api(m_options.comments)
    , m_reads(m_api->ownedBy(this))
    , m_media(m_options.media ? m_options.media : std::make_shared<MediaApi>(m_client))
    , m_posts(m_options.posts)
    , m_window(CommentStream::kPage) {
    setObjectName(QStringLiteral("commentsSheet"));
    m_picker = m_options.picker ? m_options.picker : new media::DesktopMediaPicker(this);
    if (m_options.thread)
        m_threadContext = *m_options.thread;
    m_threadContext.comments = m_api.get();
    if (m_threadContext.storageUrl.isEmpty())
        m_threadContext.storageUrl = QUrl(m_client.storageUrl());
    if (m_options.openUrl)
        m_threadContext.openUrl = m_options.openUrl;
    // The opener from the options wins over the one in the thread context, and the desktop's own
    // is the last resort.
    if (!m_threadContext.openUrl)
        m_threadContext.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    m_threadContext.expandedReplies = &m_expandedReplies;
    // The order matters: the composer takes its storage address and opener from the finished
    // thread context, the unsent text needs the composer to go into, and the stream's listener and
    // redraw() need the list.
    buildUi();
    restoreUnsentText();
    _refreshCommentsStream();
    redraw();
}

QString CommentsSheet::unsentPlace() const {
    // One place for each post: id "42" gives "sheet:42", so the unsent texts of two posts do not
    // replace each other.
    return QStringLiteral("sheet:") + m_post.id;
}

void CommentsSheet::restoreUnsentText() {
    const std::optional<UnsentTexts::Entry> kept =
        UnsentTexts::read(m_api->currentUserId().value_or(QString()), unsentPlace());
    if (!kept)
        return;
    m_composer->setText(kept->text);
    // The next press is the same send as the one that never ended.
    m_unreachedRowId = kept->rowId;
    // This is the signature of a text alone that answers nothing. A changed text, an added
    // attachment or a chosen reply target no longer matches it, and _addComment() then makes a new
    // row id.
    m_unreachedSend = sendSignature(kept->text, CommentType::Text, {}, {}, 0, {});
}

void CommentsSheet::followUnsentText() {
    // During a send the kept entry belongs to that send, and a change of the field must not
    // overwrite or drop it.
    if (!m_composer->isSending())
        UnsentTexts::follow(m_api->currentUserId().value_or(QString()), unsentPlace(),
                            m_composer->text());
}

CommentsSheet::~CommentsSheet() = default;

const QList<Comment>& CommentsSheet::shownComments() const {
    return m_list->shown();
}

bool CommentsSheet::offersOlder() const {
    return m_list->offersOlder();
}

bool CommentsSheet::isSending() const {
    return m_composer->isSending();
}

const std::optional<Comment>& CommentsSheet::replyingTo() const {
    return m_composer->replyingTo();
}

CommentType CommentsSheet::selectedType() const {
    return m_composer->selectedType();
}

const std::optional<QString>& CommentsSheet::selectedFilePath() const {
    return m_composer->selectedFilePath();
}

const std::optional<QString>& CommentsSheet::selectedStickerUrl() const {
    return m_composer->selectedStickerUrl();
}

std::optional<int> CommentsSheet::voiceDuration() const {
    return m_composer->voiceDuration();
}

// ---- Layout ----

void CommentsSheet::buildUi() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new CommentsSheetHeader(_filter, this);
    connect(m_header, &CommentsSheetHeader::filterPressed, this,
            [this] { spawn(_showFilterPicker(), QStringLiteral("comments filter")); });
    connect(m_header, &CommentsSheetHeader::refreshPressed, this,
            [this] { spawn(refreshButton(), QStringLiteral("comments refresh")); });
    column->addWidget(m_header);

    m_list = new CommentsListView(
        [this](const Comment& c) {
            return new HierarchicalCommentWidget(c, rowHandlers(), true, &m_threadContext);
        },
        this);
    connect(m_list, &CommentsListView::olderRequested, this, &CommentsSheet::_loadOlderComments);
    // Pulling the list down reads it again, without the refresh button's new stream.
    connect(m_list, &CommentsListView::pulled, this,
            [this] { spawn(_refreshComments(), QStringLiteral("comments pull")); });
    column->addWidget(m_list, 1);

    // Only the composer's part of the options is copied. The picker is then replaced by the one
    // settled in the constructor, because the bar needs one even when the options hold null.
    CommentComposerTools tools = m_options;
    tools.picker = m_picker;
    m_composer = new CommentComposerBar(m_client, std::move(tools), m_threadContext.storageUrl,
                                        m_threadContext.openUrl, this);
    connect(m_composer, &CommentComposerBar::sendRequested, this,
            [this] { spawn(_addComment(), QStringLiteral("comment send")); });
    connect(m_composer, &CommentComposerBar::avatarPressed, this, &CommentsSheet::openOwnProfile);
    connect(m_composer, &CommentComposerBar::textEdited, this, [this] { followUnsentText(); });
    column->addWidget(m_composer);
}

// ---- The list ----

void CommentsSheet::redraw() {
    // Until the first tree arrives there are only local comments to show. From then on shownList()
    // merges them with the delivered tree and takes account of the removals, the local reactions
    // and the filter. A refresh leaves m_delivered in place, so the old tree stays on screen until
    // the new one comes.
    QSet<QString> reconciled;
    const QList<Comment> next = m_delivered
                                    ? shownList(_localComments, *m_delivered, _removedCommentIds,
                                                _localReactions, _filter, &reconciled)
                                    : _localComments;
    // Waiting and failed both need an empty screen: a single local comment is enough to show the
    // list instead of the skeleton or the error.
    const bool waiting = !m_delivered && _localComments.isEmpty() && m_streamError.isEmpty();
    const bool failed = !m_delivered && _localComments.isEmpty() && !m_streamError.isEmpty();
    QString message;
    if (failed)
        message = m_streamOffline
                      ? QStringLiteral("التطبيق غير متصل بالإنترنت. تحقق من اتصالك وحاول مرة أخرى.")
                      : QStringLiteral("خطأ: خطأ أثناء");
    else if (!waiting && next.isEmpty())
        message = QStringLiteral("لا توجد تعليقات");
    m_list->present(next, waiting, message, m_delivered && m_streamHasOlder && !next.isEmpty());
    if (!reconciled.isEmpty()) {
        // The ids that shownList() reported lose their local reaction in the next turn of the
        // event loop, not in the middle of a redraw. With the sheet as context, the call is
        // dropped if the sheet is destroyed first.
        QTimer::singleShot(0, this, [this, reconciled] {
            for (const auto& id : reconciled)
                _localReactions.remove(id);
        });
    }
    Q_EMIT listChanged();
}

void CommentsSheet::_loadOlderComments() {
    // The window grows and does not move: after two presses the stream is asked for three pages
    // from the start, not for the third page alone. Later refreshes keep the wider window.
    m_window += CommentStream::kPage;
    _refreshCommentsStream();
}

void CommentsSheet::_refreshCommentsStream() {
    try {
        // The old stream goes before the new one is made, so only one live stream at a time feeds
        // m_delivered.
        delete _stream.data();
        CommentStream* stream = m_reads->fetchComments(m_post.id, this, m_window);
        _stream = stream;
        m_streamError.clear();
        stream->listen(stream, [this, stream](const QList<Comment>& tree) {
            m_delivered = tree;
            // A pending copy goes once its stored comment has come: kept, it would show again
            // after that comment is removed.
            _localComments.removeIf([&tree](const Comment& local) {
                return isPending(local) &&
                       std::any_of(tree.begin(), tree.end(), [&local](const Comment& stored) {
                           return isStoredCopyOf(stored, local);
                       });
            });
            m_streamHasOlder = stream->hasOlder();
            // Comes before redraw(), whose present() reads the mark and renews the pressed
            // control.
            m_list->olderAnswered();
            m_streamError.clear();
            redraw();
        });
        connect(_stream, &CommentStream::failed, this,
                [this](const QString& message, bool network) {
                    qCWarning(lcCommentsSheet).noquote()
                        << QStringLiteral("comments_stream_error: ") + message;
                    // Once a tree has been delivered, a failure is only logged and the comments
                    // stay on screen. The error is stored for redraw() only while there is no tree
                    // to show.
                    if (!m_delivered) {
                        m_streamError = message;
                        m_streamOffline = network;
                        redraw();
                    }
                });
    } catch (const std::exception& e) {
        qCWarning(lcCommentsSheet).noquote() << "Failed to refresh comments stream: " << e.what();
    }
}

QCoro::Task<> CommentsSheet::_refreshComments() {
    // Reads one tree through a stream of its own, beside the live one in _stream. The first of
    // four events ends the wait: a tree, a failure, the time limit or the stream's destruction.
    QPointer self{this};
    auto* stream = m_reads->fetchComments(m_post.id, this, m_window);
    const OneShot<QList<Comment>> first;
    // A stream destroyed before it answers resolves the wait with an empty tree, so the coroutine
    // does not hang when the sheet goes.
    first.resolveOnDestroy(stream, {});
    stream->listen(stream, [first](const QList<Comment>& tree) { first.resolve(tree); });
    connect(stream, &CommentStream::failed, stream, [first](const QString& message) {
        first.fail(std::make_exception_ptr(std::runtime_error(message.toStdString())));
    });
    // The stream is the timer's context, so deleting it after the first answer also drops the
    // timer.
    QTimer::singleShot(kFirstTreeTimeoutMs, stream, [first] {
        first.fail(std::make_exception_ptr(std::runtime_error("timed out")));
    });
    std::exception_ptr failure;
    QList<Comment> tree;
    try {
        tree = co_await first;
    } catch (...) {
        // The exception is carried out of the handler, so that the check of the sheet comes before
        // the message is shown.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    delete stream;
    if (failure) {
        snack(ErrorUtils::userFriendlyMessage(failure, QStringLiteral("فشل في تحديث التعليقات")),
              Qt::red);
        co_return;
    }
    // The tree read here becomes the new base of the local comments. m_delivered is left to the
    // live stream, and redraw() merges the two.
    _localComments = tree;
    redraw();
}

void CommentsSheet::openOwnProfile() {
    const auto user = m_client.auth().currentUser();
    if (!user || user->id.isEmpty())
        return;
    if (m_threadContext.openProfile) {
        m_threadContext.openProfile(user->id);
        return;
    }
    // The profile opens in the window, not under the sheet: the sheet goes first.
    ScreenOpener& opener = ScreenOpener::of(this);
    // The opener and the window are looked up while the sheet is still in place, because closing
    // it may cut it off from both.
    QWidget* from = window();
    closeSheet(this);
    opener.openProfile(from, user->id, QString());
}

QCoro::Task<> CommentsSheet::refreshButton() {
    QPointer self{this};
    _refreshCommentsStream();
    auto task = _refreshComments();
    co_await std::move(task);
    if (!self)
        co_return;
    snack(QStringLiteral("تم تحديث التعليقات"), ThemeData::of(this).colors.success);
}

QCoro::Task<> CommentsSheet::_showFilterPicker() {
    QPointer self{this};
    auto picking = CommentsSheetHeader::pickFilter(this, _filter);
    const std::optional<QString> chosen = co_await std::move(picking);
    if (!self || !chosen)
        co_return;
    auto task = applyFilter(*chosen);
    co_await std::move(task);
}

QCoro::Task<> CommentsSheet::applyFilter(QString filter) {
    // The filter is taken by value, so the coroutine's own copy lasts across the await. An empty
    // filter or the current one changes nothing and reads nothing.
    if (filter.isEmpty() || filter == _filter)
        co_return;
    QPointer self{this};
    _filter = filter;
    m_header->setFilter(_filter);
    _refreshCommentsStream();
    // The filter is applied in shownList() and not by the stream, so the tree already held shows
    // the choice at once, before the fresh read ends.
    redraw();
    auto task = _refreshComments();
    co_await std::move(task);
    if (!self)
        co_return;
    snack(QStringLiteral("تم تطبيق الفلتر: ") + filterLabel(_filter),
          ThemeData::of(this).colors.success);
}

// ---- Local edits ----

CommentThreadCallbacks CommentsSheet::rowHandlers() {
    // The callbacks hold a QPointer and not the bare sheet, so one that is called after the sheet
    // is destroyed does nothing.
    QPointer self{this};
    CommentThreadCallbacks h;
    h.onReply = [self](const Comment& c) {
        if (self)
            self->_replyToComment(c);
    };
    h.onReactionChanged = [self](const Comment& c, ReactionType r) {
        if (self)
            spawn(self->_toggleCommentReaction(c, r), QStringLiteral("comment reaction"));
    };
    h.onDelete = [self](const QString& id) {
        if (self)
            self->_removeCommentFromList(id);
    };
    // The backend refused a delete, hide or block: the comment shows again.
    // The opener, told of the removal, counts the comment again.
    h.onRestore = [self](const Comment& c) {
        if (!self)
            return;
        // remove() tells whether the comment had been taken out through this sheet. Only then was
        // the opener told of a removal, so a restore without one does not count the comment twice.
        // With the id gone, redraw() can show the comment again from the tree already delivered.
        const bool told = self->_removedCommentIds.remove(c.id);
        self->_refreshCommentsStream();
        self->redraw();
        if (told && self->m_onCommentAdded) {
            try {
                self->m_onCommentAdded();
            } catch (const std::exception& e) {
                qCWarning(lcCommentsSheet).noquote()
                    << "CommentsSheet: error in onCommentAdded callback: " << e.what();
            }
        }
    };
    h.onEdit = [self](const QString& id, const QString& content) {
        if (self)
            self->_updateCommentInList(id, content);
    };
    return h;
}

void CommentsSheet::_replyToComment(const Comment& comment) {
    m_composer->replyTo(comment);
}

void CommentsSheet::_cancelReply() {
    m_composer->cancelReply();
}

void CommentsSheet::_removeCommentFromList(const QString& commentId) {
    removeEverywhere(_localComments, commentId);
    if (m_onCommentDeleted) {
        try {
            // An exception from the opener is dropped here, so that the comment is still hidden by
            // the lines below.
            m_onCommentDeleted(commentId);
        } catch (const std::exception&) {
        }
    }
    // The delivered tree may still hold the comment, so its id is remembered and filtered out of
    // later trees too, until onRestore takes it back.
    _removedCommentIds.insert(commentId);
    redraw();
}

void CommentsSheet::_updateCommentInList(const QString& commentId, const QString& content) {
    updateContent(_localComments, commentId, content);
    redraw();
}

QCoro::Task<> CommentsSheet::_toggleCommentReaction(Comment comment, ReactionType reaction) {
    QPointer self{this};
    // No entry means no local choice, so None removes the entry instead of storing it. The
    // reaction is shown before the server answers, and the stream reopened after a success brings
    // the stored state.
    if (reaction == ReactionType::None)
        _localReactions.remove(comment.id);
    else
        _localReactions.insert(comment.id, reaction);
    applyReaction(_localComments, comment.id, reaction);
    redraw();
    std::exception_ptr failure;
    // The coroutine's own share keeps the service alive if the sheet goes during the request.
    const std::shared_ptr<CommentsApi> api = m_api;
    try {
        auto task = api->toggleCommentReaction(comment.id, reaction);
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        snack(ErrorUtils::userFriendlyMessage(failure, QStringLiteral("خطأ في التفاعل")), Qt::red);
        co_return;
    }
    _refreshCommentsStream();
}

// ---- Sending ----

Comment CommentsSheet::buildPending(const QString& text,
                                    const std::optional<QString>& mediaUrl) const {
    const auto user = m_client.auth().currentUser();
    const QJsonObject meta = user ? user->userMetadata : QJsonObject();
    const std::optional<Comment>& replyingTo = m_composer->replyingTo();
    const CommentType type = m_composer->selectedType();
    Comment c;
    // The id is the temporary prefix followed by the clock in milliseconds. It is not the row id
    // sent to the server, so the stream's listener finds the stored copy with isStoredCopyOf() and
    // not by equal ids.
    c.id = QString(kTempPrefix) + QString::number(QDateTime::currentMSecsSinceEpoch());
    c.postId = m_post.id;
    if (replyingTo)
        c.parentId = replyingTo->id;
    c.userId = user ? user->id : QString();
    const QString name = meta.value(QStringLiteral("name")).toString();
    c.userName = name.isEmpty() ? QStringLiteral("أنت") : name;
    c.userAvatar = meta.value(QStringLiteral("avatar_url")).toString();
    // A file sent without text shows the placeholder. A sticker sent alone keeps an empty content,
    // because it sets no file path.
    c.content = text.isEmpty() && m_composer->selectedFilePath() ? mediaPlaceholder() : text;
    c.createdAt = QDateTime::currentDateTime();
    c.type = type;
    if (type != CommentType::Voice)
        c.mediaUrl = mediaUrl;
    c.depth = replyingTo ? replyingTo->depth + 1 : 0;
    if (replyingTo)
        c.replyToUserName = replyingTo->userName;
    return c;
}

QCoro::Task<QString> CommentsSheet::uploadPending(std::shared_ptr<MediaApi> media, QString path,
                                                  CommentType type, QString target) {
    // Uses no member of the sheet and takes its arguments by value, so it can go on after the
    // sheet is closed. The size is checked before the file is read, and a refusal travels as the
    // text of the exception to the handler in _addComment().
    const QString refusal = attachmentRefusal(type, QFileInfo(path).size());
    if (!refusal.isEmpty())
        throw std::runtime_error(refusal.toStdString());
    auto reading = media->readLocalFileOffThread(path);
    const QByteArray bytes = co_await std::move(reading);
    auto task = media->uploadMedia(bytes, target);
    const QString address = co_await std::move(task);
    co_return address;
}

QCoro::Task<> CommentsSheet::_addComment() {
    // The flag is set below before the first await, so a second press during a send ends here.
    if (m_composer->isSending())
        co_return;
    QPointer self{this};
    const QString text = m_composer->text().trimmed();
    if (text.isEmpty() && !m_composer->selectedFilePath() && !m_composer->selectedStickerUrl()) {
        snack(QStringLiteral("اكتب تعليقاً أو أرفق شيئاً قبل الإرسال"),
              ThemeData::of(this).colors.warning);
        co_return;
    }
    m_composer->setSending(true);
    // Everything the send needs is taken now: a sheet closed during the upload or the write
    // still gets its comment stored.
    const std::optional<Comment> replyTo = m_composer->replyingTo();
    const CommentType type = m_composer->selectedType();
    const bool voice = type == CommentType::Voice;
    // One attachment goes with a send: a voice recording rules out the sticker, and a sticker
    // rules out the file.
    const std::optional<QString> sticker = voice ? std::nullopt : m_composer->selectedStickerUrl();
    const std::optional<QString> localFile =
        sticker ? std::nullopt : m_composer->selectedFilePath();
    const int voiceSeconds = m_composer->voiceDuration().value_or(0);
    const std::optional<Upload> uploadedBefore = m_uploaded;
    const std::shared_ptr<CommentsApi> api = m_api;
    const std::shared_ptr<PostViewsApi> posts = m_posts;
    const std::shared_ptr<MediaApi> media = m_media;
    const QString postId = m_post.id;
    // The row's own id: a write left to the offline queue is replayed under it, and a press
    // after a write that did not reach the server sends the same comment under the same id.
    const QString sent =
        sendSignature(text, type, localFile.value_or(QString()), sticker.value_or(QString()),
                      voiceSeconds, replyTo ? replyTo->id : QString());
    QString rowId = m_unreachedRowId;
    // If "hi" did not reach the server, pressing send again unchanged reuses its row id. Changing
    // the text to "hi!" changes the signature and gives a new id.
    if (rowId.isEmpty() || m_unreachedSend != sent)
        rowId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A text alone is kept until the backend has it: a kill leaves it for the next opening.
    const QString me = m_api->currentUserId().value_or(QString());
    const bool kept = !localFile && !sticker;
    if (kept)
        UnsentTexts::keep(me, unsentPlace(), {text, rowId});
    std::optional<QString> pendingId;
    std::optional<Upload> uploaded;
    std::exception_ptr failure;
    try {
        std::optional<QString> address = sticker;
        if (localFile) {
            // A retry after a write that did not reach the server sends the file stored then.
            if (uploadedBefore && uploadedBefore->localPath == *localFile &&
                uploadedBefore->voice == voice) {
                // The voice flag has to match as well as the path, because it took part in
                // choosing where the file was stored.
                uploaded = uploadedBefore;
            } else {
                const QString target = storagePath(postId, QDateTime::currentMSecsSinceEpoch(),
                                                   storageExtension(*localFile), voice);
                auto task = uploadPending(media, *localFile, type, target);
                const QString stored = co_await std::move(task);
                uploaded = Upload{*localFile, voice, target, stored};
            }
            address = uploaded->address;
        }
        // The pending copy comes after the upload because it carries the stored address. A sheet
        // closed by then has no list to show it in.
        if (self) {
            const Comment pending = buildPending(text, address);
            pendingId = pending.id;
            if (replyTo)
                addReply(_localComments, replyTo->id, pending);
            else
                _localComments.prepend(pending);
            qCDebug(lcCommentsSheet).noquote()
                << QStringLiteral("CommentsSheet: تم إضافة تعليق مؤقت للعرض الفوري: ") + pending.id;
            redraw();
        }

        if (posts) {
            const QJsonObject meta{{QStringLiteral("filter"),
                                    m_options.feedFilter ? m_options.feedFilter() : QString()},
                                   {QStringLiteral("post_id"), postId}};
            spawn(
                [](std::shared_ptr<PostViewsApi> p, QJsonObject m) -> QCoro::Task<> {
                    auto event = p->trackFeedEvent(QStringLiteral("post_comment"), m);
                    co_await std::move(event);
                }(posts, meta),
                QStringLiteral("post_comment event"));
        }

        CommentAttachments attachments;
        if (voice) {
            attachments.voiceUrl = address;
            attachments.voiceDuration = voiceSeconds;
        } else {
            attachments.mediaUrl = address;
        }
        std::optional<QString> parentId;
        if (replyTo)
            parentId = replyTo->id;
        auto task = api->createComment(text, postId, type, attachments, parentId, rowId);
        co_await std::move(task);
        SoundService::instance().playSuccessSound();
    } catch (...) {
        // Failures of the upload and of the write both end up here. The handler only stores the
        // exception, since a coroutine cannot await inside a catch block and the clean-up below
        // depends on more than the error.
        failure = std::current_exception();
    }
    // A write that did not reach the server is tried again: by the open sheet on the next press,
    // or, once the sheet is gone, by the offline queue when the connection comes back (only with
    // its file stored: an attachment that never went up is not sent without it). A stored file
    // whose comment will not be written goes again.
    const bool unreached = failure && ErrorUtils::isNetworkError(failure);
    // enqueue() is the last operand, so nothing enters the queue while the sheet is open, after a
    // refusal by the server, or when a chosen file was never stored.
    const bool queued =
        unreached && !self && (!localFile || uploaded) &&
        OfflineQueueService::instance().enqueue(
            queuedComment(postId, text, type, uploaded ? uploaded->address : sticker, voice,
                          voiceSeconds, replyTo ? replyTo->id : QString()),
            rowId);
    // Stored, or left to the queue: nothing is kept for the composer any more.
    if (kept && (!failure || queued))
        UnsentTexts::forget(me, unsentPlace(), rowId);
    const bool keepUpload = unreached && (self || queued);
    // `uploaded` is set only for a local file, so a sticker's address is not removed here. A file
    // stored for a comment that the server refused is, while one whose write did not reach the
    // server stays for the retry or the queue.
    if (failure && uploaded && !keepUpload) {
        const QStringList paths{uploaded->storagePath};
        // The lambda captures nothing: its arguments are copied into the coroutine's frame, while
        // captures would go with the temporary lambda.
        spawn(
            [](std::shared_ptr<MediaApi> m, QStringList p) -> QCoro::Task<> {
                auto removing = m->removeMedia(p);
                co_await std::move(removing);
            }(media, paths),
            QStringLiteral("comment attachment removal"));
    }
    if (!self)
        co_return;
    m_uploaded = keepUpload ? uploaded : std::nullopt;
    // A success or a refusal by the server empties both, so the next press makes a new id. Only a
    // write that did not reach the server leaves them for the comparison above.
    m_unreachedRowId = unreached ? rowId : QString();
    m_unreachedSend = unreached ? sent : QString();
    if (failure) {
        // There is no pending id when the upload itself failed, because the copy was not yet
        // shown. After a success the copy stays until the live stream delivers the stored comment.
        if (pendingId) {
            if (replyTo)
                removeReply(_localComments, replyTo->id, *pendingId);
            else
                _localComments.removeIf([&](const Comment& c) { return c.id == *pendingId; });
        }
        // The typed text, the attachment and the reply target stay for another try.
        snack(ErrorUtils::userFriendlyMessage(failure, QStringLiteral("فشل نشر التعليق")), Qt::red);
    } else {
        // The field is emptied while isSending() still holds, so followUnsentText() does not take
        // this for an edit by the user.
        m_composer->clearAfterSend();
    }
    m_composer->setSending(false);
    redraw();
    if (!failure && m_onCommentAdded) {
        // Runs in the next turn of the event loop, after this send has finished its own state, and
        // not at all if the sheet is destroyed before then.
        QTimer::singleShot(0, this, [this] {
            try {
                m_onCommentAdded();
            } catch (const std::exception& e) {
                qCWarning(lcCommentsSheet).noquote()
                    << "CommentsSheet: error in onCommentAdded callback: " << e.what();
            }
        });
    }
    // Focus is taken away only from a widget inside the sheet; one elsewhere in the window keeps
    // it.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    qCDebug(lcCommentsSheet)
        << "CommentsSheet: performed safe cleanup (unfocus + hide known overlays)";
}

// ---- Attachments ----

void CommentsSheet::setPendingFile(const QString& path, CommentType type,
                                   std::optional<int> seconds) {
    // The composer alone holds the pending attachment. The sheet reads it when a send starts, and
    // takes the type and path again when it builds the pending copy.
    m_composer->setPendingFile(path, type, seconds);
}

void CommentsSheet::setPendingSticker(const QString& url) {
    m_composer->setPendingSticker(url);
}

void CommentsSheet::clearPending() {
    m_composer->clearPending();
}

// Not a coroutine itself: it hands the composer's task to the caller, who awaits it.
QCoro::Task<> CommentsSheet::_pickMedia(bool isVideo) {
    return m_composer->pickMedia(isVideo);
}

QCoro::Task<> CommentsSheet::_pickFile() {
    return m_composer->pickFile();
}

void CommentsSheet::_startVoiceRecording() {
    m_composer->startVoiceRecording();
}

QCoro::Task<> CommentsSheet::_openStickerPicker() {
    return m_composer->openStickerPicker();
}

void CommentsSheet::snack(const QString& text, const QColor& colour) {
    commentsSheetSnack(this, text, colour);
}

} // namespace halvio
