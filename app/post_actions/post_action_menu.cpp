/*
 * Builds the action menu of a post card and carries out the action the reader picks. openMenu
 * gathers the state the rows depend on, entries() turns it into rows, and the key of the chosen
 * row goes to handleMenu, which starts the matching action. Most actions call the API first, then
 * update the card's post, tell the host through its callbacks and show a short message. A card can
 * disappear during a wait, so the actions that await hold a guarded pointer, and what must outlive
 * the card is copied beforehand.
 */
#include "app/post_actions/post_action_menu.h"

#include "app/core/app_config.h"
#include "app/core/app_notifiers.h"
#include "app/core/error_utils.h"
#include "app/core/screen_opener.h"
#include "app/offline/offline_cache_service.h"
#include "app/post_actions/post_actions_sheet.h"
#include "app/post_actions/post_hide_options_sheet.h"
#include "app/post_actions/report_reason_sheet.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/post_card/post_card_loader.h"
#include "app/post_card/post_card_rules.h"
#include "app/posts/post_writes_api.h"
#include "app/posts/posts_parts.h"
#include "app/social_graph/follow_request_service.h"
#include "app/social_graph/social_graph_api.h"
#include "platform/ui/confirm.h"
#include "platform/ui/dialog.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcPostActions, "halvio.post_actions")

namespace {

// Ends with a slash, so that entries() can append a bare file name.
const QString kMenuAssets = u"assets/Published items icon svg/"_s;
const QColor kMenuSnackGreen(0x38, 0x8E, 0x3C);
const QColor kMenuSnackRed(0xD3, 0x2F, 0x2F);

// A request still waiting for an answer counts as following, so the menu offers to end it. Other
// values, including the empty string used when the card has no loader, count as not following.
bool menuIsFollowing(const QString& status) {
    return status == u"accepted" || status == u"pending";
}

// The extensions count just at the end of the address, but "video" counts anywhere in it, folder
// names included. Both "clip.MP4" and "a/video/1.bin" are taken as videos.
bool menuIsVideoAddress(const QString& address) {
    const QString lower = address.toLower();
    return lower.endsWith(u".mp4"_s) || lower.endsWith(u".mov"_s) || lower.endsWith(u".webm"_s) ||
           lower.contains(u"video"_s);
}

// storyMedia is used when mediaUrl is absent. A post with neither gives an empty string, which the
// callers test for.
QString menuMediaOf(const Post& post) {
    if (post.mediaUrl)
        return *post.mediaUrl;
    return post.storyMedia.value_or(QString());
}

void menuSnack(QWidget* context, const QString& text) {
    showSnackBar(context, text);
}

void menuColouredSnack(QWidget* context, const QString& text, const QColor& colour,
                       int durationMs = 4000) {
    SnackBarOptions options;
    options.durationMs = durationMs;
    options.background = colour;
    options.textColor = Qt::white;
    showSnackBar(context, text, options);
}

void menuErrorSnack(QWidget* context, const std::exception& error, const QString& fallback) {
    menuSnack(context, ErrorUtils::userFriendlyMessage(error, fallback));
}

// The reader's writes through the card's client; none without one.
PostWritesApi* menuWrites(PostCard* card) {
    PostsParts* posts = card->context().posts;
    // The result points into the PostsParts object and is valid just as long as that object is.
    return posts ? &posts->writes : nullptr;
}

// The reader's id as the card's own client knows it.
std::optional<QString> menuViewer(PostCard* card) {
    PostWritesApi* posts = menuWrites(card);
    return posts ? posts->currentUserId() : std::nullopt;
}

void menuChanged(PostCard* card) {
    if (const auto& changed = card->options().onChanged)
        changed();
}

// An exception from the host's callback is logged and stopped here. The action has already
// succeeded by then, and its remaining steps, such as menuChanged in togglePin, still have to run.
void menuPostUpdated(PostCard* card) {
    const auto& updated = card->options().onPostUpdated;
    if (!updated)
        return;
    try {
        updated(card->post());
    } catch (const std::exception& e) {
        qCDebug(lcPostActions) << "post update callback failed:" << e.what();
    }
}

// The edit dialog: the text trimmed when saved, none when cancelled.
QCoro::Task<std::optional<QString>> menuAskForText(QWidget* context, QString current) {
    auto* content = new QWidget;
    content->setObjectName(u"editPostDialog"_s);
    content->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 16);
    auto* title = new QLabel(u"تعديل المنشور"_s, content);
    title->setFont(ThemeData::of(title).font({18, QFont::Bold, {}}));
    column->addWidget(title);
    auto* field = new QPlainTextEdit(current, content);
    field->setObjectName(u"editPostField"_s);
    // Leaves room for five lines of text in the field's own font, plus 16 pixels.
    field->setFixedHeight(field->fontMetrics().lineSpacing() * 5 + 16);
    column->addWidget(field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(u"إلغاء"_s, content);
    cancel->setObjectName(u"editPostCancel"_s);
    // Closing without a value is what marks a cancel: the awaited answer is then an invalid
    // QVariant.
    QObject::connect(cancel, &QPushButton::clicked, content, [content] { closeDialog(content); });
    buttons->addWidget(cancel);
    auto* save = new QPushButton(u"حفظ"_s, content);
    save->setObjectName(u"editPostSave"_s);
    QObject::connect(save, &QPushButton::clicked, content,
                     [content, field] { closeDialog(content, field->toPlainText().trimmed()); });
    buttons->addWidget(save);
    column->addLayout(buttons);
    const PageResult result = showDialog(context, content);
    const QVariant answer = co_await result;
    // Tells a cancel from an empty save. Saving an empty field gives a valid variant holding "",
    // which is returned as text and then dropped by editPost.
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toString();
}

} // namespace

// The word selects the noun in the save wording, both in the menu row and in the message after
// saving. What is neither a video post nor a true picture is called a post.
QString PostActionMenu::mediaWord(const Post& post) {
    if (post.type == PostType::Video)
        return u"video"_s;
    // A picture post whose media is a video is not offered as a picture.
    if (post.type == PostType::Image && !PostCardRules::postHasVideoContent(post))
        return u"image"_s;
    return u"post"_s;
}

// The sources are tried in order: the content of a text post, the custom text, then the content of
// a post with a coloured background. For the rest, such as a picture with a caption, the result is
// empty.
QString PostActionMenu::copyableText(const Post& post) {
    if (post.type == PostType::Text)
        return post.content.trimmed();
    if (post.customText && !post.customText->trimmed().isEmpty()) {
        // The custom text is stored with its size and alignment; only its words are copied.
        const QJsonDocument document = QJsonDocument::fromJson(post.customText->toUtf8());
        // An object gives the value under "text", so {"text":" hi "} is copied as "hi", and an
        // object without that key gives an empty string. A value that is not a JSON object, such
        // as hello, is taken as the words themselves.
        if (document.isObject())
            return document.object().value(u"text"_s).toString().trimmed();
        return post.customText->trimmed();
    }
    if (!post.content.trimmed().isEmpty() && (post.customBackgroundColor || post.bgColor))
        return post.content.trimmed();
    return {};
}

// Looks at which fields are filled, not at the text that would result. The row can therefore
// appear for a post whose copyable text is empty, and copyPostText handles that case with a
// message.
bool PostActionMenu::offersCopy(const Post& post) {
    return post.type == PostType::Text ||
           (post.customText && !post.customText->trimmed().isEmpty()) ||
           (post.customBackgroundColor && !post.customBackgroundColor->isEmpty()) ||
           (post.bgColor && !post.bgColor->isEmpty());
}

// Depends on its arguments alone, so the caller has to fetch the follow and watch-later states
// first. The order of the appends is the order of the rows, and each key must have a branch in
// handleMenu.
QList<PostActionItem> PostActionMenu::entries(const Post& post,
                                              const std::optional<QString>& viewerId,
                                              const QString& followStatus, bool hasVideoContent,
                                              bool inWatchLater) {
    QList<PostActionItem> items;
    // Without a viewer id the reader is treated as someone else, so the owner's rows stay out.
    const bool owner = viewerId && *viewerId == post.userId;
    if (owner) {
        if (post.type == PostType::Text)
            items.append(PostActionItem::make(u"edit"_s, u"edit"_s, kMenuAssets + u"edit.svg"_s,
                                              u"تعديل المحتوى"_s,
                                              u"تعديل نص المنشور الذى كتبته"_s));
        items.append(PostActionItem::make(
            u"toggle_pin"_s, u"push_pin"_s, kMenuAssets + u"pin.svg"_s,
            post.isPinned ? u"إلغاء تثبيت المنشور"_s : u"تثبيت في الملف الشخصي"_s,
            post.isPinned ? u"إلغاء تثبيت هذا المنشور من أعلى ملفك الشخصي"_s
                          : u"تثبيت هذا المنشور في أعلى ملفك الشخصي"_s));
        items.append(PostActionItem::make(u"comment_permission"_s, u"comments_disabled"_s,
                                          kMenuAssets + u"settings-comments.svg"_s,
                                          u"إعدادات التعليقات"_s,
                                          u"من يمكنه التعليق على هذا المنشور"_s));
        items.append(PostActionItem::make(u"delete"_s, u"delete"_s, kMenuAssets + u"delete.svg"_s,
                                          u"حذف"_s, u"إزالة المنشور نهائياً"_s, true));
    } else {
        const QString name = post.userName;
        const bool following = menuIsFollowing(followStatus);
        // The explicit QString gives both branches of the conditional the same type. With Qt's
        // string builder switched on, a concatenation has a type that depends on its operands, and
        // the two branches would not match.
        const QString followTitle =
            following ? QString(u"إلغاء متابعة "_s + name) : QString(u"متابعة "_s + name);
        const QString followLine =
            following
                ? QString(u"سيتم إلغاء متابعة "_s + name + u" ولن تتمكن من مراسلته بعد الآن"_s)
                : QString(u"ستتابع "_s + name + u" وستظهر منشوراته في خلاصتك"_s);
        // The stand-in glyph says what the tap does: follow, or end the follow.
        items.append(PostActionItem::make(
            u"toggle_follow"_s, following ? u"person_remove"_s : u"person_add"_s,
            kMenuAssets + u"follow-user.svg"_s, followTitle, followLine));
        items.append(PostActionItem::make(u"report"_s, u"flag"_s, kMenuAssets + u"report.svg"_s,
                                          u"الإبلاغ عن المنشور"_s, u"سيتم مراجعته من الإدارة"_s));
        items.append(PostActionItem::make(u"block"_s, u"block"_s, kMenuAssets + u"user-block.svg"_s,
                                          u"حظر المستخدم"_s,
                                          u"لن ترى محتوى هذا المستخدم بعد الآن"_s, true));
    }
    items.append(PostActionItem::make(u"share_to_story"_s, u"add_circle_outline"_s,
                                      kMenuAssets + u"share-story.svg"_s, u"مشاركة كقصة"_s,
                                      u"شارك هذا المنشور كقصة"_s));
    items.append(PostActionItem::make(u"share_as_image"_s, u"image"_s,
                                      kMenuAssets + u"share-picturs.svg"_s, u"مشاركة كصورة"_s,
                                      u"شارك المنشور كصورة"_s));
    // The noun comes from the same word that toggleSave uses, so that the row and the later
    // message name the same thing.
    const QString word = mediaWord(post);
    const QString noun = word == u"image"   ? u"الصورة"_s
                         : word == u"video" ? u"الفيديو"_s
                                            : u"المنشور"_s;
    const QString saveTitle =
        post.isSaved ? QString(u"إزالة "_s + noun + u" من المحفوظات"_s) : QString(u"حفظ "_s + noun);
    const QString saveLine = post.isSaved
                                 ? QString(u"سيتم إزالة "_s + noun + u" من قائمة المحفوظات"_s)
                                 : QString(u"سيتم حفظ "_s + noun + u" في قسم المحفوظات"_s);
    items.append(PostActionItem::make(u"toggle_save"_s, u"bookmark_border"_s,
                                      kMenuAssets + u"save.svg"_s, saveTitle, saveLine));
    if (offersCopy(post))
        items.append(PostActionItem::make(u"copy_text"_s, u"content_copy"_s,
                                          kMenuAssets + u"copy-text.svg"_s, u"نسخ نص المنشور"_s,
                                          u"نسخ نص المنشور إلى الحافظة"_s));
    // No asset path is given here, so the row falls back to its glyph. The title follows
    // inWatchLater, which stays false when the lookup failed.
    if (hasVideoContent)
        items.append(PostActionItem::make(u"watch_later"_s, u"watch_later"_s, QString(),
                                          inWatchLater ? u"إزالة من المشاهدة لاحقًا"_s
                                                       : u"حفظ للمشاهدة لاحقًا"_s,
                                          u"ستجده في \"للمشاهدة لاحقًا\" داخل الإعدادات"_s));
    return items;
}

// With media the content of the post becomes the caption. Without media the content is the story
// text itself and the caption is empty.
PostActionMenu::StoryDraft PostActionMenu::storyDraft(const Post& post) {
    const QString media = menuMediaOf(post);
    if (!media.isEmpty())
        return {menuIsVideoAddress(media) ? u"video"_s : u"image"_s, media, {}, post.content};
    return {u"text"_s, {}, post.content, {}};
}

// Lays the text out first to learn its height and then paints it on a white picture of that size.
// Blank text gives a null image.
QImage PostActionMenu::renderTextPicture(const QString& text) {
    if (text.trimmed().isEmpty())
        return {};
    QFont font;
    // A size in pixels keeps the picture the same whatever the resolution of the screen.
    font.setPixelSize(40);
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    option.setAlignment(Qt::AlignRight);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A text layout breaks lines only at line separators, not at the post's new lines.
    QString lines = text;
    lines.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(lines, font);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    // Stops when the layout has no text left, or after 1000 lines, which bounds the height of the
    // picture for a very long post.
    for (int lines = 0; lines < 1000; ++lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(1000);
        line.setPosition(QPointF(0, height));
        // The running height places the next line under this one and, after the loop, gives the
        // height of the whole text.
        height += line.height();
    }
    layout.endLayout();
    // The width is the 1000 of a line plus 40 on both sides. The height gets 80 more for the same
    // margins above and below: three lines of 50 pixels give 150 + 80 = 230.
    QImage image(1080, int(height + 80), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    layout.draw(&painter, QPointF(40, 40));
    return image;
}

// Adds the slash itself and appends the id as it stands: id "42" ends in "/posts/42".
QString PostActionMenu::postWebLink(const QString& postId) {
    return AppConfig::instance().webSiteUrl + u"/posts/"_s + postId;
}

QCoro::Task<> PostActionMenu::openMenu(PostCard* card) {
    QPointer<PostCard> guard{card};
    // A copy, because the card's post may be replaced during the waits below while the menu should
    // describe one consistent state.
    const Post post = card->post();
    const std::optional<QString> viewer = menuViewer(card);
    PostCardLoader* loader = card->context().loader;
    const QString followStatus = loader ? loader->authorFollowStatus(post.userId) : QString();
    const bool video = PostCardRules::postHasVideoContent(post);
    bool inWatchLater = false;
    // Testing the client here is what allows the result of menuWrites to be used without a check.
    // Posts without video skip the call, since they get no watch-later row.
    if (video && card->context().posts) {
        try {
            const QString postId = post.id;
            inWatchLater = co_await menuWrites(card)->isInWatchLater(postId);
        } catch (const std::exception& e) {
            // A failed lookup must not keep the menu from opening. The row then offers to add the
            // video.
            qCDebug(lcPostActions) << "watch-later state unknown:" << e.what();
        }
        if (!guard)
            co_return;
    }
    const QList<PostActionItem> items = entries(post, viewer, followStatus, video, inWatchLater);
    const std::optional<QString> key = co_await PostActionsSheet::show(card, items);
    // The sheet can stay open for a long time, so the card is tested again before it is handed on.
    if (!guard || !key)
        co_return;
    const QString chosen = *key;
    co_await handleMenu(card, chosen);
}

// The card must exist on entry; the actions that wait set up their own guard before their first
// await. A key with no branch does nothing. The keys have to match those in entries() letter for
// letter.
QCoro::Task<> PostActionMenu::handleMenu(PostCard* card, QString key) {
    if (key == u"edit")
        co_await editPost(card);
    else if (key == u"delete")
        co_await deletePost(card);
    else if (key == u"report")
        co_await reportPost(card);
    else if (key == u"toggle_pin")
        co_await togglePin(card);
    else if (key == u"block")
        co_await blockAuthor(card);
    else if (key == u"toggle_follow")
        co_await toggleFollow(card);
    else if (key == u"toggle_save")
        co_await toggleSave(card);
    else if (key == u"comment_permission")
        openCommentPermission(card);
    else if (key == u"watch_later")
        co_await toggleWatchLater(card);
    else if (key == u"share_to_story")
        shareToStory(card);
    else if (key == u"share_as_image")
        co_await shareAsImage(card);
    else if (key == u"copy_text")
        copyPostText(card);
}

QCoro::Task<> PostActionMenu::editPost(PostCard* card) {
    QPointer<PostCard> guard{card};
    const Post post = card->post();
    const std::optional<QString> text = co_await menuAskForText(card, post.content);
    // Nothing is sent when the dialog was cancelled, the text is empty after trimming, or it
    // equals the stored content.
    if (!guard || !text || text->isEmpty() || *text == post.content)
        co_return;
    PostWritesApi* posts = menuWrites(card);
    const QString postId = post.id;
    const QString newText = *text;
    try {
        co_await posts->updatePostContent(postId, newText);
    } catch (const std::exception& e) {
        if (guard)
            menuErrorSnack(card, e, u"فشل في تعديل المنشور"_s);
        co_return;
    }
    if (!guard)
        co_return;
    // The host's reload brings the new text.
    menuChanged(card);
}

// The post leaves the list before the call is made, so the reader sees the effect at once. If the
// call then fails, the host is told to refresh.
QCoro::Task<> PostActionMenu::deletePost(PostCard* card) {
    QPointer<PostCard> guard{card};
    ConfirmOptions question;
    question.title = u"حذف المنشور؟"_s;
    question.message = u"لا يمكن التراجع بعد الحذف."_s;
    question.confirmText = u"حذف"_s;
    question.objectName = u"deletePostDialog"_s;
    question.confirmObjectName = u"deletePostConfirm"_s;
    const bool sure = co_await confirm(card, question);
    if (!guard || !sure)
        co_return;
    // Everything taken from the card is read here, after the question is answered and before
    // onHide, since hiding the post may destroy the card.
    const QString postId = card->post().id;
    PostWritesApi* posts = menuWrites(card);
    // The host keeps running its callbacks after the card is gone.
    const PostCardOptions options = card->options();
    QPointer<QWidget> window{card->window()};
    if (options.onHide)
        options.onHide(postId);
    try {
        co_await posts->deletePost(postId);
    } catch (const std::exception& e) {
        // The card is the preferred place for the message; once it is gone its window is used, and
        // if that has closed too nothing is shown.
        QWidget* where = guard ? static_cast<QWidget*>(guard) : window.data();
        if (where)
            menuErrorSnack(where, e, u"فشل في حذف المنشور"_s);
        // The post was already hidden above, so the host is told that its list no longer matches.
        if (options.onChanged)
            options.onChanged();
        co_return;
    }
    QWidget* where = guard ? static_cast<QWidget*>(guard) : window.data();
    if (where)
        menuSnack(where, u"تم حذف المنشور"_s);
}

QCoro::Task<> PostActionMenu::togglePin(PostCard* card) {
    QPointer<PostCard> guard{card};
    const Post post = card->post();
    PostWritesApi* posts = menuWrites(card);
    const QString postId = post.id;
    const bool wanted = !post.isPinned;
    // The value returned by the call decides the final state, the message and the card, even if it
    // differs from the one asked for.
    bool pinned = wanted;
    try {
        pinned = co_await posts->setPostPinned(postId, wanted);
    } catch (const std::exception& e) {
        if (guard)
            menuErrorSnack(card, e, u"فشل تحديث حالة التثبيت"_s);
        co_return;
    }
    if (!guard)
        co_return;
    Post::Changes changes;
    changes.isPinned = pinned;
    // The change is applied to the post the card holds now, not to the copy taken before the wait,
    // so that other updates made meanwhile are kept.
    card->setPost(card->post().copyWith(changes));
    menuSnack(card, pinned ? u"تم تثبيت المنشور في الملف الشخصي"_s : u"تم إلغاء تثبيت المنشور"_s);
    try {
        // Stores no value for the author's cached profile posts, because their pin state has just
        // changed. A failure is merely logged, since the pin itself has already been set.
        OfflineCacheService::saveJson(u"profile_posts_"_s + post.userId + u"_cache"_s,
                                      std::nullopt);
    } catch (const std::exception& e) {
        qCDebug(lcPostActions) << "profile cache kept:" << e.what();
    }
    menuPostUpdated(card);
    menuChanged(card);
}

QCoro::Task<> PostActionMenu::blockAuthor(PostCard* card) {
    QPointer<PostCard> guard{card};
    const QString authorId = card->post().userId;
    // The host's callbacks and the window are taken before the wait, because the card can vanish
    // as a result of the block.
    const PostCardOptions options = card->options();
    QPointer<QWidget> window{card->window()};
    // Blocking also adds the author to the blocked set the cards hide by.
    SocialGraphApi* social = card->context().socialGraph;
    // Without the social graph no request can be made, so the reader gets the error text and the
    // host is not told anything.
    if (!social) {
        menuSnack(card, u"خطأ عند حظر المستخدم"_s);
        co_return;
    }
    try {
        co_await social->blockUser(authorId);
        if (options.onUserBlocked)
            options.onUserBlocked(authorId);
    } catch (const std::exception& e) {
        if (guard)
            menuErrorSnack(card, e, u"خطأ عند حظر المستخدم"_s);
        co_return;
    }
    // The card hides itself once its author is blocked; the window still shows the word.
    if (QWidget* where = guard ? static_cast<QWidget*>(guard) : window.data())
        menuSnack(where, u"تم حظر المستخدم"_s);
}

QCoro::Task<> PostActionMenu::toggleFollow(PostCard* card) {
    QPointer<PostCard> guard{card};
    const QString authorId = card->post().userId;
    PostCardLoader* loader = card->context().loader;
    // Read once, before the wait. The request, the wording and the fallback status all use this
    // value, so they agree even if the status changes in between.
    const bool wasFollowing =
        menuIsFollowing(loader ? loader->authorFollowStatus(authorId) : QString());
    // A card without the follow model (another client's root) cannot change the relation.
    FollowRequestService* model = card->context().follows;
    if (!model) {
        menuSnack(card, wasFollowing ? FollowRequestService::cancelFailedText()
                                     : FollowRequestService::sendFailedText());
        co_return;
    }
    FollowRequestService& follows = *model;
    FollowAnswer answer;
    try {
        if (wasFollowing)
            answer = co_await follows.cancelFollow(authorId);
        else
            answer = co_await follows.sendFollowRequest(authorId);
    } catch (const std::exception& e) {
        if (guard)
            menuErrorSnack(card, e, u"خطأ عند تغيير حالة المتابعة"_s);
        co_return;
    }
    if (!guard)
        co_return;
    // The service's own message comes first. If it is empty, one of four sentences is picked from
    // whether the call succeeded and whether it was a follow or an unfollow.
    QString text = answer.message;
    if (text.isEmpty())
        text = answer.success
                   ? (wasFollowing ? u"تم إلغاء المتابعة"_s : u"تم إرسال طلب المتابعة"_s)
                   : (wasFollowing ? u"فشل في إلغاء المتابعة"_s : u"فشل في إرسال طلب المتابعة"_s);
    menuSnack(card, text);
    // After a refusal the stored status is still right, so neither the loader nor the host is told
    // of a change.
    if (!answer.success)
        co_return;
    QString status;
    try {
        // The new status is asked for instead of assumed, because a follow can be accepted at once
        // or stay pending.
        status = co_await follows.getFollowStatus(authorId);
    } catch (const std::exception&) {
        // The change itself succeeded, so a failed query is replaced by the likely result: "none"
        // after an unfollow, "pending" after a request.
        status = wasFollowing ? u"none"_s : u"pending"_s;
    }
    if (!guard)
        co_return;
    // The next openMenu reads the status from the loader, so without this it would still offer the
    // old action.
    if (loader)
        loader->setAuthorFollowStatus(authorId, status);
    menuChanged(card);
}

QCoro::Task<> PostActionMenu::toggleSave(PostCard* card) {
    QPointer<PostCard> guard{card};
    const Post post = card->post();
    // Fixes the direction before the wait. The new state is the opposite of this value, because
    // the call's result is not used here.
    const bool wasSaved = post.isSaved;
    PostWritesApi* posts = menuWrites(card);
    const QString postId = post.id;
    try {
        co_await posts->setPostSaved(postId, !wasSaved);
    } catch (const std::exception& e) {
        if (guard)
            menuErrorSnack(card, e, u"فشل تحديث المحفوظات"_s);
        co_return;
    }
    if (!guard)
        co_return;
    Post::Changes changes;
    changes.isSaved = !wasSaved;
    // Built from the card's present post, so a pin or permission changed during the wait is not
    // undone. The host is told after the card is up to date.
    card->setPost(card->post().copyWith(changes));
    menuChanged(card);
    const QString word = mediaWord(post);
    const QString noun = word == u"image"   ? u"الصورة"_s
                         : word == u"video" ? u"الفيديو"_s
                                            : u"المنشور"_s;
    const QString done = wasSaved ? QString(u"تم إزالة "_s + noun + u" من المحفوظات"_s)
                                  : QString(u"تم حفظ "_s + noun + u" في المحفوظات"_s);
    menuSnack(card, done);
}

QCoro::Task<> PostActionMenu::toggleWatchLater(PostCard* card) {
    QPointer<PostCard> guard{card};
    const Post post = card->post();
    // The menu shows this row for videos alone, but handleMenu can be given the key directly, so
    // the rule is checked here as well.
    if (!PostCardRules::postHasVideoContent(post)) {
        menuSnack(card, u"هذه الميزة متاحة للفيديوهات فقط"_s);
        co_return;
    }
    PostWritesApi* posts = menuWrites(card);
    const QString postId = post.id;
    bool nowIn = false;
    try {
        nowIn = co_await posts->toggleWatchLater(postId);
    } catch (const std::exception& e) {
        if (guard)
            menuErrorSnack(card, e, u"فشل تحديث قائمة المشاهدة لاحقًا"_s);
        co_return;
    }
    if (!guard)
        co_return;
    menuSnack(card, nowIn ? u"تم حفظه للمشاهدة لاحقًا"_s : u"تمت إزالته من المشاهدة لاحقًا"_s);
    // Works as a counter: going from 3 to 4 tells the listeners that the list changed, and the
    // number means nothing more. A failed call returns earlier and leaves it as it was.
    Notifier<int>& refresh = watchLaterRefreshNotifier();
    refresh.set(refresh.value() + 1);
}

// Returns as soon as the sheet has been requested; the result arrives later through the callback.
// That callback holds the guarded pointer, because the card may be gone by then.
void PostActionMenu::openCommentPermission(PostCard* card) {
    QPointer<PostCard> guard{card};
    const Post post = card->post();
    try {
        ScreenOpener::of(card).openCommentPermissionSheet(
            card, post.commentPermission, post.id, [guard](QString permission) {
                if (!guard)
                    return;
                Post::Changes changes;
                changes.commentPermission = permission;
                // Based on the post the card holds when the choice arrives, not on the copy used
                // to open the sheet.
                guard->setPost(guard->post().copyWith(changes));
                menuPostUpdated(guard);
            });
    } catch (const std::exception& e) {
        menuErrorSnack(card, e, u"فشل فتح إعدادات التعليقات"_s);
    }
}

void PostActionMenu::shareToStory(PostCard* card) {
    // The window's opener builds the composer on the root the card belongs to.
    const StoryDraft draft = storyDraft(card->post());
    try {
        // The media address comes last in this call but second in the draft, so the fields are
        // passed by name and the order matters when either side changes.
        ScreenOpener::of(card).openStoryComposer(card, draft.kind, draft.text, draft.caption,
                                                 draft.mediaUrl);
    } catch (const std::exception& e) {
        menuErrorSnack(card, e, u"فشل فتح مشاركة القصة"_s);
    }
}

// Takes one of three routes: a video is shared as a link to the post, a picture through its
// address, and a post without media as a PNG drawn from its text.
QCoro::Task<> PostActionMenu::shareAsImage(PostCard* card) {
    QPointer<PostCard> guard{card};
    const Post post = card->post();
    const QString media = menuMediaOf(post);
    // A reference into the card, so it may not be used after a wait. The single await is in the
    // picture branch, which returns without touching it again.
    const PostCardContext& reach = card->context();
    const auto share = reach.shareFiles;
    try {
        if (!media.isEmpty() && menuIsVideoAddress(media)) {
            share({}, postWebLink(post.id));
            co_return;
        }
        if (!media.isEmpty()) {
            auto shareImage = reach.shareImageFromUrl;
            const QString content = post.content;
            const bool shared = co_await shareImage(media, content);
            if (guard && !shared)
                menuSnack(card, u"فشل مشاركة الصورة"_s);
            co_return;
        }
        // Words from the custom text are preferred. When there are none, the plain content is
        // drawn instead, so a custom text holding just spaces does not give an empty picture.
        const QString custom = post.customText ? copyableText(post) : QString();
        const QString text = !custom.trimmed().isEmpty() ? custom : post.content;
        if (text.trimmed().isEmpty()) {
            menuSnack(card, u"لا يوجد محتوى للمشاركة كصورة"_s);
            co_return;
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        renderTextPicture(text).save(&buffer, "PNG");
        // No bytes means that the picture could not be drawn or encoded, so no file is created.
        if (bytes.isEmpty()) {
            menuSnack(card, u"فشل إنشاء الصورة"_s);
            co_return;
        }
        // The time in milliseconds keeps a new picture from reusing the file name of an earlier
        // one that another program may still be reading.
        const QString path =
            QDir(reach.temporaryFolder())
                .filePath(u"shared_post_%1.png"_s.arg(QDateTime::currentMSecsSinceEpoch()));
        QFile file(path);
        // A short write counts as a failure too, so that a cut-off picture is not shared.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            if (guard)
                menuSnack(card, u"فشل مشاركة كصورة"_s);
            co_return;
        }
        // Closing writes out what is still buffered. The receiver may open the file as soon as
        // share() is called, so this has to come first.
        file.close();
        share({path}, post.content);
    } catch (const std::exception& e) {
        if (guard)
            menuErrorSnack(card, e, u"فشل مشاركة كصورة"_s);
    }
}

void PostActionMenu::copyPostText(PostCard* card) {
    const QString text = copyableText(card->post());
    // Reached when the row was offered for a post whose text turns out to be empty, for instance a
    // coloured background with no words.
    if (text.isEmpty()) {
        menuSnack(card, u"لا يوجد نص لنسخه"_s);
        return;
    }
    const PostCardContext& reach = card->context();
    try {
        reach.copyText(text);
    } catch (const std::exception& e) {
        menuErrorSnack(card, e, u"فشل نسخ النص"_s);
        return;
    }
    SnackBarOptions options;
    options.actionLabel = u"مشاركة"_s;
    // The button can be pressed after this function has returned, so the action keeps its own
    // copies of the share function and the text and does not refer to the card.
    options.action = [share = reach.shareFiles, text] {
        if (share)
            share({}, text);
    };
    showSnackBar(card, u"تم نسخ نص المنشور"_s, options);
}

// Both callbacks run after this function has returned, when the reader has chosen. They capture
// the guarded pointer, and a choice made after the card is gone has no effect.
void PostActionMenu::showHideOptions(PostCard* card) {
    QPointer<PostCard> guard{card};
    showPostHideOptions(
        card, card->post(),
        [guard](HideReason reason) {
            if (guard)
                spawn(hidePost(guard, reason), u"hide post"_s);
        },
        [guard] {
            if (guard)
                spawn(reportPost(guard), u"report post"_s);
        });
}

// The author-wide reasons need a successful call before the post is hidden. For the other reasons
// no call is made here, and the host's onHide does the work.
QCoro::Task<> PostActionMenu::hidePost(PostCard* card, HideReason reason) {
    QPointer<PostCard> guard{card};
    const Post post = card->post();
    const PostCardOptions options = card->options();
    QPointer<QWidget> window{card->window()};
    // The author-wide reasons do what they say: the author's posts stay out of the feed,
    // for good or for the temporary period.
    if (reason == HideReason::HideUser || reason == HideReason::HideUserTemporary) {
        PostWritesApi* posts = menuWrites(card);
        const QString authorId = post.userId;
        // No number means without an end; the temporary reason passes 30.
        const std::optional<int> days = reason == HideReason::HideUserTemporary
                                            ? std::optional<int>(HideReasons::temporaryDays)
                                            : std::nullopt;
        try {
            co_await posts->hideAuthorPosts(authorId, days);
        } catch (const std::exception& e) {
            if (guard)
                menuColouredSnack(
                    card, ErrorUtils::userFriendlyMessage(e, u"فشل إخفاء منشورات المستخدم"_s),
                    kMenuSnackRed);
            // Returns before onHide, so the post stays visible when the author's posts could not
            // be hidden.
            co_return;
        }
    }
    // Comes from the copy made before the wait, so the host is told even if the card was destroyed
    // meanwhile.
    if (options.onHide)
        options.onHide(post.id);
    // The card may have been removed by the callback just above, so the guard is read again here
    // and the window stands in for it.
    if (QWidget* where = guard ? static_cast<QWidget*>(guard) : window.data())
        menuColouredSnack(where, u"تم إخفاء المنشور - يمكنك إعادته من الإعدادات"_s, kMenuSnackGreen,
                          3000);
}

QCoro::Task<> PostActionMenu::reportPost(PostCard* card) {
    QPointer<PostCard> guard{card};
    QPointer<QWidget> window{card->window()};
    PostWritesApi* posts = menuWrites(card);
    const QString postId = card->post().id;
    // Not a coroutine: the call takes its own copies, so the callback may go first.
    ReportReasonSheet::Submit submit = [posts, postId](QString reason, QString details) {
        // The details are passed as a present value even when they are empty.
        return posts->reportPost(postId, reason, std::optional<QString>(details));
    };
    const bool sent = co_await ReportReasonSheet::show(card, u"الإبلاغ عن المنشور"_s, submit);
    // Closing the sheet without sending a report ends here without a message.
    if (!sent)
        co_return;
    // The backend hands the report to the moderators; the author is not told who reported.
    // The list may have built the card's row again meanwhile: the window still says so.
    if (QWidget* where = guard ? static_cast<QWidget*>(guard) : window.data())
        menuColouredSnack(where, u"تم إرسال البلاغ، شكراً لك"_s, kMenuSnackGreen);
}

} // namespace halvio
