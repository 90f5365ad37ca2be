#include "app/comments/sheet/comments_sheet.h"

#include "app/comments/comment_stream.h"
#include "app/comments/comments_api.h"
#include "app/comments/older_comments_footer.h"
#include "app/comments/sheet/comment_attachment_strip.h"
#include "app/comments/sheet/comments_sheet_rules.h"
#include "app/comments/sheet/voice_recording_dialog.h"
#include "app/comments/thread/comment_thread_text.h"
#include "app/comments/thread/hierarchical_comment_widget.h"
#include "app/composer/mention/mention_search_api.h"
#include "app/composer/mention/simple_mention_text_field.h"
#include "app/core/error_utils.h"
#include "app/core/screen_opener.h"
#include "app/media/media_api.h"
#include "app/offline/offline_queue_service.h"
#include "app/offline/unsent_texts.h"
#include "app/posts/post_views_api.h"
#include "app/social_graph/sound_service.h"
#include "platform/async/one_shot.h"
#include "platform/media/device_audio_recorder.h"
#include "platform/media/media_picker.h"
#include "platform/stickers/giphy_stickers.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/network_image.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/shimmer.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPlainTextDocumentLayout>
#include <QRadioButton>
#include <QStackedLayout>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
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
    return QStringList{text,     toString(type), localFile, sticker, QString::number(voiceSeconds),
                       replyToId}
        .join(QChar(0x1f));
}

QToolButton* composerButton(const QString& icon, const QString& tip, const QString& name,
                            QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setIcon(Icons::icon(icon, ThemeData::of(parent).colors.onSurfaceVariant, 22));
    b->setIconSize(QSize(22, 22));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

SnackBarOptions sheetSnack(const QColor& colour) {
    SnackBarOptions o;
    o.background = colour;
    return o;
}

} // namespace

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
    if (!m_threadContext.openUrl)
        m_threadContext.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    m_threadContext.expandedReplies = &m_expandedReplies;
    buildUi();
    restoreUnsentText();
    _refreshCommentsStream();
    redraw();
}

QString CommentsSheet::unsentPlace() const {
    return QStringLiteral("sheet:") + m_post.id;
}

void CommentsSheet::restoreUnsentText() {
    const std::optional<UnsentTexts::Entry> kept =
        UnsentTexts::read(m_api->currentUserId().value_or(QString()), unsentPlace());
    if (!kept)
        return;
    m_field->setPlainText(kept->text);
    // The next press is the same send as the one that never ended.
    m_unreachedRowId = kept->rowId;
    m_unreachedSend = sendSignature(kept->text, CommentType::Text, {}, {}, 0, {});
}

void CommentsSheet::followUnsentText() {
    if (!_isSending)
        UnsentTexts::follow(m_api->currentUserId().value_or(QString()), unsentPlace(),
                            m_field->toPlainText());
}

CommentsSheet::~CommentsSheet() = default;

bool CommentsSheet::eventFilter(QObject* watched, QEvent* event) {
    // Enter sends, unless it is choosing a person from the mention list.
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        MentionSuggestionList* list = m_field->suggestionList();
        if (enter && !(list && list->isVisible())) {
            spawn(_addComment(), QStringLiteral("comment send"));
            return true;
        }
    }
    if (watched == m_composerAvatar && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        openOwnProfile();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Layout ----

void CommentsSheet::buildUi() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    auto* listArea = new QWidget(this);
    auto* stack = new QStackedLayout(listArea);
    stack->setStackingMode(QStackedLayout::StackAll);
    m_list = new LazyList(LazyList::Mode::Vertical, listArea);
    m_list->setObjectName(QStringLiteral("commentsList"));
    // Pulling the list down reads it again, without the refresh button's new stream.
    new PullToRefresh(
        m_list, [this] { return m_list->scrollOffset() <= 0; },
        [this] { spawn(_refreshComments(), QStringLiteral("comments pull")); });
    m_list->setSpacing(8);
    m_list->setEstimatedExtent(90);
    m_list->setDelegate([this] { return int(m_shown.size()) + (m_offersOlder ? 1 : 0); },
                        [this](int i) -> QWidget* {
                            if (m_offersOlder && i == m_shown.size())
                                return new OlderCommentsFooter([this] { _loadOlderComments(); });
                            if (i < 0 || i >= m_shown.size())
                                return nullptr;
                            const Comment& c = m_shown[i];
                            QWidget* row = new HierarchicalCommentWidget(c, rowHandlers(), true,
                                                                         &m_threadContext);
                            auto* cell = new QWidget;
                            auto* l = new QVBoxLayout(cell);
                            l->setContentsMargins(8, 4, 8, 4);
                            l->addWidget(row);
                            return cell;
                        });
    m_listMessage = new QLabel(listArea);
    m_listMessage->setObjectName(QStringLiteral("commentsMessage"));
    m_listMessage->setAlignment(Qt::AlignCenter);
    m_listMessage->setWordWrap(true);
    // A wrapped message takes the sheet's width: as part of the list's stack it would otherwise
    // hold the whole sheet to the width of its longest line, hidden or not.
    QSizePolicy messagePolicy = m_listMessage->sizePolicy();
    messagePolicy.setHorizontalPolicy(QSizePolicy::Ignored);
    m_listMessage->setSizePolicy(messagePolicy);
    m_skeleton = new QWidget(listArea);
    m_skeleton->setObjectName(QStringLiteral("commentsSkeleton"));
    auto* skeletonRows = new QVBoxLayout(m_skeleton);
    for (int i = 0; i < 8; ++i) {
        auto* row = new QHBoxLayout;
        auto* avatar = new Shimmer(m_skeleton);
        avatar->setCircle(true);
        avatar->setFixedSize(40, 40);
        auto* line = new Shimmer(m_skeleton);
        line->setFixedHeight(14);
        row->addWidget(avatar);
        row->addWidget(line, 1);
        skeletonRows->addLayout(row);
    }
    skeletonRows->addStretch();
    stack->addWidget(m_list);
    stack->addWidget(m_listMessage);
    stack->addWidget(m_skeleton);
    column->addWidget(listArea, 1);

    m_strip = new CommentAttachmentStrip(this);
    m_strip->setOpening(m_threadContext.storageUrl, m_threadContext.openUrl);
    connect(m_strip, &CommentAttachmentStrip::cleared, this, &CommentsSheet::clearPending);
    auto* stripBox = new QHBoxLayout;
    stripBox->setContentsMargins(8, 8, 8, 8);
    stripBox->addWidget(m_strip);
    column->addLayout(stripBox);

    m_replyBanner = new QFrame(this);
    m_replyBanner->setObjectName(QStringLiteral("replyBanner"));
    m_replyBanner->setAutoFillBackground(true);
    QPalette bannerPal = m_replyBanner->palette();
    // A light blue band that stays readable in the dark theme too.
    QColor band = ThemeData::of(this).colors.info;
    band.setAlphaF(0.15);
    bannerPal.setColor(QPalette::Window, band);
    bannerPal.setColor(QPalette::WindowText, ThemeData::of(this).colors.textPrimary);
    m_replyBanner->setPalette(bannerPal);
    auto* banner = new QHBoxLayout(m_replyBanner);
    banner->setContentsMargins(12, 6, 8, 6);
    auto* replyIcon = new QLabel(m_replyBanner);
    replyIcon->setPixmap(Icons::pixmap(QStringLiteral("reply"), QColor(0x19, 0x76, 0xD2), 18));
    m_replyLabel = new QLabel(m_replyBanner);
    m_replyLabel->setObjectName(QStringLiteral("replyLabel"));
    m_replyLabel->setTextFormat(Qt::PlainText);
    QFont medium = m_replyLabel->font();
    medium.setPixelSize(14);
    medium.setWeight(QFont::Medium);
    m_replyLabel->setFont(medium);
    auto* cancel = new QToolButton(m_replyBanner);
    cancel->setObjectName(QStringLiteral("replyCancel"));
    cancel->setIcon(Icons::icon(QStringLiteral("close"), QColor(0x65, 0x67, 0x6B), 18));
    cancel->setAutoRaise(true);
    connect(cancel, &QToolButton::clicked, this, &CommentsSheet::_cancelReply);
    banner->addWidget(replyIcon);
    banner->addWidget(m_replyLabel, 1);
    banner->addWidget(cancel);
    m_replyBanner->hide();
    column->addWidget(m_replyBanner);

    column->addWidget(buildComposer());
}

QWidget* CommentsSheet::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 4, 8, 4);
    auto* title = new QLabel(QStringLiteral("التعليقات"), header);
    QFont bold = title->font();
    bold.setPixelSize(16);
    bold.setBold(true);
    title->setFont(bold);
    m_filterLabel = new QLabel(filterLabel(_filter), header);
    m_filterLabel->setObjectName(QStringLiteral("filterLabel"));
    QFont small = m_filterLabel->font();
    small.setPixelSize(12);
    m_filterLabel->setFont(small);
    setCommentTextColour(m_filterLabel, ThemeData::of(this).colors.textSecondary);
    auto* filterButton = composerButton(QStringLiteral("filter_list"), QStringLiteral("الفلاتر"),
                                        QStringLiteral("filterButton"), header);
    connect(filterButton, &QToolButton::clicked, this,
            [this] { spawn(_showFilterPicker(), QStringLiteral("comments filter")); });
    auto* refresh = composerButton(QStringLiteral("refresh"), QStringLiteral("تحديث"),
                                   QStringLiteral("refreshButton"), header);
    connect(refresh, &QToolButton::clicked, this,
            [this] { spawn(refreshButton(), QStringLiteral("comments refresh")); });
    row->addWidget(title);
    row->addSpacing(8);
    row->addWidget(m_filterLabel);
    row->addStretch();
    row->addWidget(filterButton);
    row->addWidget(refresh);
    return header;
}

QWidget* CommentsSheet::buildComposer() {
    const auto& theme = ThemeData::of(this);
    auto* composer = new QWidget(this);
    auto* row = new QHBoxLayout(composer);
    row->setContentsMargins(8, 6, 8, 8);
    const auto user = m_client.auth().currentUser();
    const QString avatarUrl =
        user ? user->userMetadata.value(QStringLiteral("avatar_url")).toString() : QString();
    if (!avatarUrl.isEmpty()) {
        auto* avatar = new NetworkImage(QUrl(avatarUrl), composer);
        avatar->setCircle(true);
        avatar->setFixedSize(36, 36);
        m_composerAvatar = avatar;
    } else {
        auto* avatar = new QLabel(composer);
        avatar->setPixmap(Icons::pixmap(QStringLiteral("account_circle"), QColor(0x9E9E9E), 36));
        m_composerAvatar = avatar;
    }
    m_composerAvatar->setObjectName(QStringLiteral("composerAvatar"));
    if (user) {
        m_composerAvatar->setCursor(Qt::PointingHandCursor);
        m_composerAvatar->installEventFilter(this);
    }
    row->addWidget(m_composerAvatar);

    auto* box = new QFrame(composer);
    box->setObjectName(QStringLiteral("composerBox"));
    box->setFrameShape(QFrame::StyledPanel);
    auto* inner = new QHBoxLayout(box);
    inner->setContentsMargins(4, 0, 4, 0);
    inner->setSpacing(0);
    auto* image = composerButton(QStringLiteral("image"), QStringLiteral("أضف صورة"),
                                 QStringLiteral("addImage"), box);
    connect(image, &QToolButton::clicked, this,
            [this] { spawn(_pickMedia(false), QStringLiteral("comment image")); });
    m_text = new QTextDocument(this);
    m_text->setDocumentLayout(new QPlainTextDocumentLayout(m_text));
    m_field = new SimpleMentionTextField(m_text, QStringLiteral("اكتب تعليقاً..."), 1, {},
                                         MentionSearchApi::searchOf(m_client), box);
    m_field->setObjectName(QStringLiteral("commentField"));
    m_field->setFrameShape(QFrame::NoFrame);
    // The box around it is the frame: the application's padded, bordered text style would
    // leave one line no room inside the field's one-line height.
    m_field->setStyleSheet(
        QStringLiteral("QPlainTextEdit{border:none;padding:0 4px;background:transparent;}"));
    m_field->setFixedHeight(m_field->fontMetrics().lineSpacing() +
                            2 * int(m_text->documentMargin()) + 8);
    m_field->installEventFilter(this);
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] { followUnsentText(); });
    auto* sticker = composerButton(QStringLiteral("emoji_emotions"), QStringLiteral("ملصقات"),
                                   QStringLiteral("addSticker"), box);
    connect(sticker, &QToolButton::clicked, this,
            [this] { spawn(_openStickerPicker(), QStringLiteral("comment sticker")); });
    auto* video = composerButton(QStringLiteral("videocam"), QStringLiteral("أضف فيديو"),
                                 QStringLiteral("addVideo"), box);
    connect(video, &QToolButton::clicked, this,
            [this] { spawn(_pickMedia(true), QStringLiteral("comment video")); });
    auto* file = composerButton(QStringLiteral("attach_file"), QStringLiteral("أرفق ملف"),
                                QStringLiteral("addFile"), box);
    connect(file, &QToolButton::clicked, this,
            [this] { spawn(_pickFile(), QStringLiteral("comment file")); });
    auto* voice = composerButton(QStringLiteral("mic"), QStringLiteral("تسجيل صوتي"),
                                 QStringLiteral("addVoice"), box);
    connect(voice, &QToolButton::clicked, this, &CommentsSheet::_startVoiceRecording);
    m_send = new QToolButton(box);
    m_send->setObjectName(QStringLiteral("sendComment"));
    m_send->setToolTip(QStringLiteral("إرسال"));
    m_send->setAccessibleName(QStringLiteral("إرسال"));
    m_send->setFixedSize(36, 36);
    m_send->setIconSize(QSize(20, 20));
    connect(m_send, &QToolButton::clicked, this,
            [this] { spawn(_addComment(), QStringLiteral("comment send")); });
    inner->addWidget(image);
    inner->addWidget(m_field, 1);
    inner->addWidget(sticker);
    inner->addWidget(video);
    inner->addWidget(file);
    inner->addWidget(voice);
    inner->addWidget(m_send);
    row->addWidget(box, 1);
    Q_UNUSED(theme);
    updateComposer();
    return composer;
}

void CommentsSheet::updateComposer() {
    m_field->setPlaceholderText(_replyingTo ? QStringLiteral("اكتب رداً...")
                                            : QStringLiteral("اكتب تعليقاً..."));
    const QColor bg = _isSending ? QColor(0xBD, 0xBD, 0xBD) : QColor(0x19, 0x76, 0xD2);
    m_send->setIcon(Icons::icon(QStringLiteral("send"), Qt::white, 20));
    m_send->setStyleSheet(
        QStringLiteral("QToolButton{background:%1;border-radius:18px;}").arg(bg.name()));
    m_send->setEnabled(!_isSending);
    m_replyBanner->setVisible(_replyingTo.has_value());
    if (_replyingTo)
        m_replyLabel->setText(QStringLiteral("رد على ") + _replyingTo->userName);
    m_strip->showPending(_selectedFilePath, _selectedStickerUrl, _selectedType, _voiceDuration);
}

// ---- The list ----

void CommentsSheet::redraw() {
    QSet<QString> reconciled;
    const QList<Comment> next = m_delivered
                                    ? shownList(_localComments, *m_delivered, _removedCommentIds,
                                                _localReactions, _filter, &reconciled)
                                    : _localComments;
    const bool waiting = !m_delivered && _localComments.isEmpty() && m_streamError.isEmpty();
    const bool failed = !m_delivered && _localComments.isEmpty() && !m_streamError.isEmpty();
    m_skeleton->setVisible(waiting);
    QString message;
    if (failed)
        message = m_streamOffline
                      ? QStringLiteral("التطبيق غير متصل بالإنترنت. تحقق من اتصالك وحاول مرة أخرى.")
                      : QStringLiteral("خطأ: خطأ أثناء");
    else if (!waiting && next.isEmpty())
        message = QStringLiteral("لا توجد تعليقات");
    m_listMessage->setText(message);
    m_listMessage->setVisible(!message.isEmpty());
    m_list->setVisible(!waiting && message.isEmpty());
    syncList(next);
    syncOlderFooter(m_delivered && m_streamHasOlder && !next.isEmpty());
    if (!reconciled.isEmpty()) {
        QTimer::singleShot(0, this, [this, reconciled] {
            for (const auto& id : reconciled)
                _localReactions.remove(id);
        });
    }
    Q_EMIT listChanged();
}

// Brings the list from what it shows to `next` row by row: rows that did not change keep their
// widgets (and so their open threads and playing voices), the row at the top of the viewport
// stays where it is, and a pending entry gives way to its stored copy in one step. A new order
// starts the list again from the top.
void CommentsSheet::syncList(const QList<Comment>& next) {
    QSet<QString> nextIds;
    for (const Comment& c : next)
        nextIds.insert(c.id);
    QStringList kept;
    for (const Comment& c : std::as_const(m_shown)) {
        if (nextIds.contains(c.id))
            kept.append(c.id);
    }
    QStringList keptInNext;
    QSet<QString> shownIds(kept.begin(), kept.end());
    for (const Comment& c : next) {
        if (shownIds.contains(c.id))
            keptInNext.append(c.id);
    }
    if (kept != keptInNext || nextIds.size() != next.size()) {
        m_shown = next;
        m_list->reset();
        return;
    }
    for (qsizetype i = m_shown.size() - 1; i >= 0; --i) {
        if (!nextIds.contains(m_shown[i].id)) {
            m_shown.removeAt(i);
            m_list->removeRows(int(i), 1);
        }
    }
    for (qsizetype i = 0; i < next.size(); ++i) {
        if (i < m_shown.size() && m_shown[i].id == next[i].id) {
            if (!sameEntry(m_shown[i], next[i])) {
                m_shown[i] = next[i];
                m_list->rowsChanged(int(i));
            }
            continue;
        }
        m_shown.insert(i, next[i]);
        m_list->insertRows(int(i), 1);
    }
}

void CommentsSheet::syncOlderFooter(bool wanted) {
    if (wanted == m_offersOlder) {
        // A tree of the stream came: a pressed control is ready for the next step.
        if (wanted && m_footerStale)
            m_list->rowsChanged(int(m_shown.size()));
        m_footerStale = false;
        return;
    }
    m_footerStale = false;
    m_offersOlder = wanted;
    if (wanted)
        m_list->insertRows(int(m_shown.size()), 1);
    else
        m_list->removeRows(int(m_shown.size()), 1);
}

void CommentsSheet::_loadOlderComments() {
    m_window += CommentStream::kPage;
    _refreshCommentsStream();
}

void CommentsSheet::_refreshCommentsStream() {
    try {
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
            m_footerStale = true;
            m_streamError.clear();
            redraw();
        });
        connect(_stream, &CommentStream::failed, this,
                [this](const QString& message, bool network) {
                    qCWarning(lcCommentsSheet).noquote()
                        << QStringLiteral("comments_stream_error: ") + message;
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
    QPointer self{this};
    auto* stream = m_reads->fetchComments(m_post.id, this, m_window);
    const OneShot<QList<Comment>> first;
    first.resolveOnDestroy(stream, {});
    stream->listen(stream, [first](const QList<Comment>& tree) { first.resolve(tree); });
    connect(stream, &CommentStream::failed, stream, [first](const QString& message) {
        first.fail(std::make_exception_ptr(std::runtime_error(message.toStdString())));
    });
    QTimer::singleShot(kFirstTreeTimeoutMs, stream, [first] {
        first.fail(std::make_exception_ptr(std::runtime_error("timed out")));
    });
    std::exception_ptr failure;
    QList<Comment> tree;
    try {
        tree = co_await first;
    } catch (...) {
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
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 16);
    auto* title = new QLabel(QStringLiteral("فرز التعليقات"), content);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    auto* group = new QButtonGroup(content);
    for (const char* value : {"newest", "engaged", "all", "oldest"}) {
        const QString v = QLatin1String(value);
        auto* radio = new QRadioButton(filterLabel(v), content);
        radio->setObjectName(QStringLiteral("filter_") + v);
        radio->setChecked(v == _filter);
        group->addButton(radio);
        connect(radio, &QRadioButton::clicked, content, [content, v] { closeSheet(content, v); });
        column->addWidget(radio);
    }
    BottomSheetOptions options;
    options.cornerRadius = 12;
    const PageResult result = showBottomSheet(this, content, options);
    const QVariant chosen = co_await result;
    if (!self || chosen.isNull())
        co_return;
    auto task = applyFilter(chosen.toString());
    co_await std::move(task);
}

QCoro::Task<> CommentsSheet::applyFilter(QString filter) {
    if (filter.isEmpty() || filter == _filter)
        co_return;
    QPointer self{this};
    _filter = filter;
    m_filterLabel->setText(filterLabel(_filter));
    _refreshCommentsStream();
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
    _replyingTo = comment;
    updateComposer();
    m_field->setFocus();
}

void CommentsSheet::_cancelReply() {
    _replyingTo.reset();
    updateComposer();
}

void CommentsSheet::_removeCommentFromList(const QString& commentId) {
    removeEverywhere(_localComments, commentId);
    if (m_onCommentDeleted) {
        try {
            m_onCommentDeleted(commentId);
        } catch (const std::exception&) {
        }
    }
    _removedCommentIds.insert(commentId);
    redraw();
}

void CommentsSheet::_updateCommentInList(const QString& commentId, const QString& content) {
    updateContent(_localComments, commentId, content);
    redraw();
}

QCoro::Task<> CommentsSheet::_toggleCommentReaction(Comment comment, ReactionType reaction) {
    QPointer self{this};
    if (reaction == ReactionType::None)
        _localReactions.remove(comment.id);
    else
        _localReactions.insert(comment.id, reaction);
    applyReaction(_localComments, comment.id, reaction);
    redraw();
    std::exception_ptr failure;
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
    Comment c;
    c.id = QString(kTempPrefix) + QString::number(QDateTime::currentMSecsSinceEpoch());
    c.postId = m_post.id;
    if (_replyingTo)
        c.parentId = _replyingTo->id;
    c.userId = user ? user->id : QString();
    const QString name = meta.value(QStringLiteral("name")).toString();
    c.userName = name.isEmpty() ? QStringLiteral("أنت") : name;
    c.userAvatar = meta.value(QStringLiteral("avatar_url")).toString();
    c.content = text.isEmpty() && _selectedFilePath ? mediaPlaceholder() : text;
    c.createdAt = QDateTime::currentDateTime();
    c.type = _selectedType;
    if (_selectedType != CommentType::Voice)
        c.mediaUrl = mediaUrl;
    c.depth = _replyingTo ? _replyingTo->depth + 1 : 0;
    if (_replyingTo)
        c.replyToUserName = _replyingTo->userName;
    return c;
}

QCoro::Task<QString> CommentsSheet::uploadPending(std::shared_ptr<MediaApi> media, QString path,
                                                  CommentType type, QString target) {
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
    if (_isSending)
        co_return;
    QPointer self{this};
    const QString text = m_field->toPlainText().trimmed();
    if (text.isEmpty() && !_selectedFilePath && !_selectedStickerUrl) {
        snack(QStringLiteral("اكتب تعليقاً أو أرفق شيئاً قبل الإرسال"),
              ThemeData::of(this).colors.warning);
        co_return;
    }
    _isSending = true;
    updateComposer();
    // Everything the send needs is taken now: a sheet closed during the upload or the write
    // still gets its comment stored.
    const std::optional<Comment> replyTo = _replyingTo;
    const CommentType type = _selectedType;
    const bool voice = type == CommentType::Voice;
    const std::optional<QString> sticker = voice ? std::nullopt : _selectedStickerUrl;
    const std::optional<QString> localFile = sticker ? std::nullopt : _selectedFilePath;
    const int voiceSeconds = _voiceDuration.value_or(0);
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
        failure = std::current_exception();
    }
    // A write that did not reach the server is tried again: by the open sheet on the next press,
    // or, once the sheet is gone, by the offline queue when the connection comes back (only with
    // its file stored: an attachment that never went up is not sent without it). A stored file
    // whose comment will not be written goes again.
    const bool unreached = failure && ErrorUtils::isNetworkError(failure);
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
    if (failure && uploaded && !keepUpload) {
        const QStringList paths{uploaded->storagePath};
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
    m_unreachedRowId = unreached ? rowId : QString();
    m_unreachedSend = unreached ? sent : QString();
    if (failure) {
        if (pendingId) {
            if (replyTo)
                removeReply(_localComments, replyTo->id, *pendingId);
            else
                _localComments.removeIf([&](const Comment& c) { return c.id == *pendingId; });
        }
        // The typed text, the attachment and the reply target stay for another try.
        snack(ErrorUtils::userFriendlyMessage(failure, QStringLiteral("فشل نشر التعليق")), Qt::red);
    } else {
        m_field->clear();
        _selectedFilePath.reset();
        _selectedStickerUrl.reset();
        _voiceDuration.reset();
        _replyingTo.reset();
        _selectedType = CommentType::Text;
    }
    _isSending = false;
    updateComposer();
    redraw();
    if (!failure && m_onCommentAdded) {
        QTimer::singleShot(0, this, [this] {
            try {
                m_onCommentAdded();
            } catch (const std::exception& e) {
                qCWarning(lcCommentsSheet).noquote()
                    << "CommentsSheet: error in onCommentAdded callback: " << e.what();
            }
        });
    }
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    qCDebug(lcCommentsSheet)
        << "CommentsSheet: performed safe cleanup (unfocus + hide known overlays)";
}

// ---- Attachments ----

void CommentsSheet::setPendingFile(const QString& path, CommentType type,
                                   std::optional<int> seconds) {
    _selectedFilePath = path;
    _selectedStickerUrl.reset();
    _selectedType = type;
    if (type == CommentType::Voice) {
        _voiceDuration = seconds;
        _replyingTo.reset();
    }
    updateComposer();
}

void CommentsSheet::setPendingSticker(const QString& url) {
    _selectedFilePath.reset();
    _selectedStickerUrl = url;
    _selectedType = CommentType::Sticker;
    _replyingTo.reset();
    updateComposer();
}

void CommentsSheet::clearPending() {
    _selectedFilePath.reset();
    _selectedStickerUrl.reset();
    _selectedType = CommentType::Text;
    updateComposer();
}

QCoro::Task<> CommentsSheet::_pickMedia(bool isVideo) {
    QPointer self{this};
    std::optional<QString> path;
    try {
        auto task = m_picker->pickFile(this, isVideo ? media::MediaPicker::Kind::Video
                                                     : media::MediaPicker::Kind::Image);
        path = co_await std::move(task);
    } catch (const std::exception& e) {
        qCDebug(lcCommentsSheet) << "gallery picker failed:" << e.what();
        co_return;
    }
    if (!self || !path)
        co_return;
    const CommentType type = isVideo ? CommentType::Video : CommentType::Image;
    const QString refusal = attachmentRefusal(type, QFileInfo(*path).size());
    if (!refusal.isEmpty()) {
        snack(refusal, ThemeData::of(this).colors.warning);
        co_return;
    }
    setPendingFile(*path, type);
}

QCoro::Task<> CommentsSheet::_pickFile() {
    QPointer self{this};
    try {
        auto task = m_picker->pickFile(this, media::MediaPicker::Kind::Any);
        const std::optional<QString> picked = co_await std::move(task);
        if (!self || !picked)
            co_return;
        const QFileInfo info(*picked);
        const QString refusal = attachmentRefusal(CommentType::File, info.size());
        if (!refusal.isEmpty()) {
            snack(refusal, ThemeData::of(this).colors.warning);
            co_return;
        }
        const QString copy = QDir::tempPath() + u'/' +
                             tempCopyName(QDateTime::currentMSecsSinceEpoch(), info.fileName());
        auto copying = MediaApi::copyFileOffThread(*picked, copy);
        const bool copied = co_await std::move(copying);
        if (!copied) {
            qCWarning(lcCommentsSheet).noquote() << "Failed to pick file for comment: "
                                                 << "could not copy the file";
            if (self)
                snack(QStringLiteral("فشل اختيار الملف"), Qt::red);
            co_return;
        }
        if (self)
            setPendingFile(copy, CommentType::File);
    } catch (const std::exception& e) {
        qCWarning(lcCommentsSheet).noquote() << "Failed to pick file for comment: " << e.what();
        if (self)
            snack(ErrorUtils::userFriendlyMessage(e, QStringLiteral("فشل اختيار الملف")), Qt::red);
    }
}

void CommentsSheet::_startVoiceRecording() {
    media::AudioRecorder* recorder =
        m_options.makeRecorder ? m_options.makeRecorder() : new media::DeviceAudioRecorder;
    QPointer self{this};
    VoiceRecordingDialog::open(
        this, recorder,
        [self](QString path, int seconds) {
            if (self)
                self->setPendingFile(path, CommentType::Voice, seconds);
        },
        m_options.voiceTickMs);
}

QCoro::Task<> CommentsSheet::_openStickerPicker() {
    QPointer self{this};
    stickers::GifServiceSettings settings =
        m_options.stickers ? *m_options.stickers : stickers::GifServiceSettings::load();
    auto task = stickers::GiphyStickers::pickStickerUrl(this, settings);
    const std::optional<QString> url = co_await std::move(task);
    if (!self || !url)
        co_return;
    setPendingSticker(*url);
}

void CommentsSheet::snack(const QString& text, const QColor& colour) {
    showSnackBar(this, text, sheetSnack(colour));
}

} // namespace halvio
