/*
 * Shows a preview of a post with a field for the user's own thought, and either publishes a
 * re-share or hands the text to other applications. One flag switches between a quick mode without
 * the field and a mode with it, another marks a running re-share, and refreshMode derives the
 * texts and enabled states of the buttons from both, so it has to follow each change to them. A
 * re-share goes in by reference to the post, and its outcome is told by a signal carrying the new
 * id, or an empty one on failure.
 */
#include "app/share/share_post_sheet.h"

#include "app/core/button_spinner.h"
#include "app/core/error_utils.h"
#include "app/core/time_utils.h"
#include "app/media/feed_image.h"
#include "app/media/feed_video_player.h"
#include "app/post_card/body/link_preview.h"
#include "app/posts/post_create_api.h"
#include "app/posts/post_views_api.h"
#include "app/share/share_logging.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

constexpr int kPreviewMediaHeight = 200;

} // namespace

// Keeps re-shares from chaining: a shared post "b" whose original is "a" gives "a", so the new
// post names the original. It looks one level down only. If the original is absent or has an empty
// id, the post's own id is used.
QString SharePostSheet::sharedTarget(const Post& post) {
    if (post.type == PostType::Shared && post.originalPost && !post.originalPost->id.isEmpty())
        return post.originalPost->id;
    return post.id;
}

QString SharePostSheet::externalText(const Post& post, const ShareServices& services) {
    // The link leads to the post itself, even where sharedTarget would choose the original.
    return post.content + u"\n\n"_s + services.postWebLink(post.id);
}

SharePostSheet::SharePostSheet(Post post, std::function<void()> onShared, ShareServices services,
                               QWidget* parent)
    : QWidget(parent)
    , m_post(std::move(post))
    , m_onShared(std::move(onShared))
    , m_services(std::move(services)) {
    setObjectName(u"share_post_sheet"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 8);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(u"مشاركة المنشور"_s, this);
    title->setObjectName(u"share_post_title"_s);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    title->setFont(bold);
    header->addWidget(title, 1);
    m_modeButton = new QPushButton(this);
    m_modeButton->setObjectName(u"share_post_mode"_s);
    ThemeData::setRole(m_modeButton, ThemeData::Role::textButton);
    connect(m_modeButton, &QPushButton::clicked, this, &SharePostSheet::toggleMode);
    header->addWidget(m_modeButton);
    column->addLayout(header);

    m_thought = new QPlainTextEdit(this);
    m_thought->setObjectName(u"share_post_thought"_s);
    m_thought->setPlaceholderText(u"أضف فكرتك حول هذا المنشور..."_s);
    // Room for three lines of text plus 16 pixels: with a line spacing of 20 the field is 76
    // pixels high.
    m_thought->setFixedHeight(m_thought->fontMetrics().lineSpacing() * 3 + 16);
    column->addWidget(m_thought);

    column->addWidget(buildPreview());

    auto* buttons = new QHBoxLayout;
    m_main = new QPushButton(this);
    m_main->setObjectName(u"share_post_main"_s);
    m_main->setMinimumHeight(40);
    m_spinner = new ButtonSpinner(m_main, ThemeData::of(this).colors.onPrimary, 18);
    connect(m_main, &QPushButton::clicked, this, [this] { spawn(_sharePost(), u"re-share"_s); });
    buttons->addWidget(m_main, 1);
    m_external = new QPushButton(Icons::icon(u"share"_s, ThemeData::of(this).colors.primary, 18),
                                 u"مشاركة خارجية"_s, this);
    m_external->setObjectName(u"share_post_external"_s);
    m_external->setMinimumHeight(40);
    ThemeData::setRole(m_external, ThemeData::Role::outlinedButton);
    connect(m_external, &QPushButton::clicked, this, &SharePostSheet::_shareExternal);
    buttons->addWidget(m_external, 1);
    column->addLayout(buttons);

    // Must come last: it writes to the mode button, the thought field and the main button, and
    // gives both buttons their first text.
    refreshMode();
}

QWidget* SharePostSheet::buildPreview() {
    const ThemeData& theme = ThemeData::of(this);
    auto* card = new QFrame(this);
    card->setObjectName(u"share_post_preview"_s);
    card->setAttribute(Qt::WA_StyledBackground);
    // The selector names the card's object name, so the border stays off the labels inside it.
    // Renaming the object without the selector would lose the border.
    card->setStyleSheet(u"#share_post_preview{border:1px solid %1;border-radius:12px;}"_s.arg(
        theme.colors.border.name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* avatar = new QLabel(card);
    avatar->setFixedSize(36, 36);
    avatar->setAlignment(Qt::AlignCenter);
    const QString name = m_post.userName.trimmed();
    // Without a name the avatar shows a person rather than an empty circle.
    if (name.isEmpty())
        avatar->setPixmap(Icons::pixmap(u"person"_s, theme.colors.icon, 20));
    else
        avatar->setText(name.left(1));
    // A radius of 18 on the fixed 36 by 36 label makes it a circle; the two sizes have to change
    // together.
    avatar->setStyleSheet(u"background:%1;border-radius:18px;font-weight:bold;"_s.arg(
        theme.colors.surfaceContainerHighest.name()));
    header->addWidget(avatar);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    auto* author = new QLabel(m_post.userName, card);
    // Names and post texts come from users, so they are set as plain text; otherwise a label could
    // read markup in them as formatting.
    author->setTextFormat(Qt::PlainText);
    author->setObjectName(u"share_post_author"_s);
    QFont bold = author->font();
    bold.setBold(true);
    author->setFont(bold);
    names->addWidget(author);
    auto* time = new QLabel(formatRelativeTime(m_post.createdAt), card);
    time->setStyleSheet(u"color:%1;"_s.arg(theme.colors.textSecondary.name()));
    names->addWidget(time);
    header->addLayout(names, 1);
    column->addLayout(header);

    if (!m_post.content.isEmpty()) {
        auto* text = new QLabel(card);
        text->setObjectName(u"share_post_content"_s);
        text->setWordWrap(true);
        text->setTextFormat(Qt::PlainText);
        // At most three lines, ending with an ellipsis.
        const QFontMetrics metrics(text->font());
        QString shown = m_post.content;
        QStringList lines = shown.split(u'\n');
        // Counts line breaks only: "a\nb\nc\nd" becomes "a\nb\nc…". A single long line that wraps
        // is not shortened here but cut off by the maximum height below, which is 64 pixels at a
        // line spacing of 20.
        if (lines.size() > 3)
            shown = lines.mid(0, 3).join(u'\n') + u"…"_s;
        text->setText(shown);
        text->setMaximumHeight(metrics.lineSpacing() * 3 + 4);
        column->addWidget(text);
    }

    QWidget* media = nullptr;
    // A link post is previewed from linkUrl alone, even if it has a mediaUrl. Of the other types
    // only images and videos with a non-empty mediaUrl get a preview; for the rest media stays
    // null and the card ends after the text.
    if (m_post.type == PostType::Link) {
        if (m_post.linkUrl && !m_post.linkUrl->isEmpty())
            media = new LinkPreview(*m_post.linkUrl, m_post.linkMeta, card);
    } else if (m_post.mediaUrl && !m_post.mediaUrl->isEmpty()) {
        if (m_post.type == PostType::Image) {
            media = new FeedImage(*m_post.mediaUrl, {.chats = m_services.chats}, true, card);
        } else if (m_post.type == PostType::Video) {
            FeedVideoPlayer::Options options;
            options.postId = m_post.id;
            options.isSensitive = m_post.isSensitive;
            options.sensitivityTitle = m_post.sensitivityTitle.value_or(QString());
            options.sensitivityDescription = m_post.sensitivityDescription.value_or(QString());
            media = new FeedVideoPlayer(*m_post.mediaUrl, options, card);
        }
    }
    if (media) {
        media->setObjectName(u"share_post_media"_s);
        media->setMaximumHeight(kPreviewMediaHeight);
        column->addWidget(media);
    }
    return card;
}

void SharePostSheet::toggleMode() {
    // The mode stays fixed while a re-share runs. refreshMode disables the button as well, and
    // this check covers a direct call.
    if (m_sharing)
        return;
    m_quick = !m_quick;
    refreshMode();
}

void SharePostSheet::refreshMode() {
    m_modeButton->setText(m_quick ? u"إضافة فكرة"_s : u"مشاركة سريعة"_s);
    // The thought survives while the field is hidden and is sent in either mode.
    m_thought->setVisible(!m_quick);
    // While a re-share runs the label is left as it was. It is written again once m_sharing is
    // false, which is why _sharePost clears the flag before it calls this method.
    if (!m_sharing)
        m_main->setText(m_quick ? u"مشاركة للمتابعين"_s : u"نشر"_s);
    m_main->setEnabled(!m_sharing);
    m_modeButton->setEnabled(!m_sharing);
    updateGeometry();
}

QCoro::Task<> SharePostSheet::_sharePost() {
    if (m_sharing || !m_services.posts)
        co_return;
    // Set before the first wait, so a second click returns at the check above. After a success it
    // is not cleared, which keeps the button disabled while the sheet closes.
    m_sharing = true;
    m_spinner->setRunning(true);
    refreshMode();
    QPointer self{this};
    // What is needed around the wait is taken from the members first, since the sheet may be
    // destroyed before the call returns.
    PostCreateApi* posts = m_services.posts;
    PostViewsApi* views = m_services.views;
    NewPost reshare;
    reshare.content = m_thought->toPlainText();
    reshare.type = PostType::Shared;
    reshare.sharedPostId = sharedTarget(m_post);
    // A community post is re-shared into its community, by reference: nobody else's content
    // is copied under the sharer's name.
    if (m_post.isCommunityPost && m_post.communityId && !m_post.communityId->isEmpty())
        reshare.communityId = *m_post.communityId;
    const QString filter = m_services.feedFilter ? m_services.feedFilter() : QString();
    const QJsonObject meta{{u"filter"_s, filter}, {u"post_id"_s, m_post.id}};
    // Started without waiting for it, so the event does not delay the post, and it goes out before
    // the outcome is known. It carries the id of the post shown, which for a re-share of a shared
    // post differs from sharedPostId.
    if (views)
        spawn(views->trackFeedEvent(u"post_share"_s, meta), u"share event"_s);

    QString newId;
    std::optional<QString> failure;
    try {
        newId = co_await posts->createPostAndReturnId(reshare);
    } catch (const std::exception& e) {
        failure = ErrorUtils::errorText(e);
        qCDebug(lcShare) << "re-share refused:" << *failure;
    }
    // The post may have been created even though the sheet has gone; in that case there is no
    // sound, callback or signal.
    if (!self)
        co_return;
    // An empty id without an exception is a failure too. It has no error text of its own, so
    // value_or supplies one.
    if (failure || newId.isEmpty()) {
        m_sharing = false;
        m_spinner->setRunning(false);
        refreshMode();
        Q_EMIT shareFinished({});
        const QString reason = failure.value_or(u"لم يُنشأ المنشور"_s);
        // This QColor constructor ignores the alpha byte and makes the colour opaque, so the value
        // needs no leading FF, unlike one passed to QColor::fromRgba.
        showSnackBar(window(), u"فشل إعادة النشر: "_s + reason,
                     SnackBarOptions{.background = QColor(0xC62828), .textColor = Qt::white});
        co_return;
    }
    if (m_services.playShareSound)
        m_services.playShareSound();
    if (m_onShared)
        m_onShared();
    Q_EMIT shareFinished(newId);
    // Directly connected slots run inside the emit and may destroy the sheet, so self is checked
    // once more before closing it.
    if (!self)
        co_return;
    closeSheet(this);
}

void SharePostSheet::_shareExternal() {
    // Uses the post as shown, without the thought typed into the field. The sheet stays open
    // afterwards.
    const QString text = externalText(m_post, m_services);
    if (m_services.shareText)
        m_services.shareText(text, {});
}

PageResult openSharePostSheet(QWidget* context, const Post& post, std::function<void()> onShared,
                              ShareServices services) {
    BottomSheetOptions options;
    // At most four fifths of the available height: 640 of 800 pixels.
    options.maxHeightFraction = 0.8;
    return showBottomSheet(
        context, new SharePostSheet(post, std::move(onShared), std::move(services)), options);
}

} // namespace halvio
