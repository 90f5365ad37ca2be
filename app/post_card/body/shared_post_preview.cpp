/*
 * Builds the bordered preview of a shared post's original: an author row with its age, the body,
 * and at most one media view. The constructor lays everything out from its own copy of the post,
 * then may start a coroutine that swaps in the profile's name and shows the verified mark. Taps
 * arrive through one event filter installed on the child widgets, which turns them into signals
 * for the card. Expansion runs in two directions: the body text asks through a signal, and the
 * card answers through setExpanded.
 */
#include "app/post_card/body/shared_post_preview.h"

#include "app/core/app_theme.h"
#include "app/core/time_utils.h"
#include "app/media/cached_image.h"
#include "app/media/feed_audio_player.h"
#include "app/media/feed_multi_image.h"
#include "app/media/feed_video_player.h"
#include "app/post_card/body/article_body.h"
#include "app/post_card/body/article_content.h"
#include "app/post_card/body/colored_text_post.h"
#include "app/post_card/body/link_preview.h"
#include "app/post_card/body/post_body_text.h"
#include "app/post_card/body/post_colors.h"
#include "app/post_card/body/post_media.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace halvio {

namespace {

// The parent owns the returned widget. Without an avatar address it becomes a 24 pixel circle
// (radius 12) holding the first character of the name, so "Sara" gives "S"; an empty name gives a
// fixed letter, so the circle isn't left blank.
QWidget* authorAvatar(const Post& original, QWidget* parent) {
    if (!original.userAvatar.isEmpty()) {
        auto* image =
            new CachedImage(QUrl(original.userAvatar), NetworkImage::Fit::Cover, 24, 24, parent);
        image->setCircle(true);
        return image;
    }
    auto* letter = new QLabel(
        original.userName.isEmpty() ? QStringLiteral("م") : original.userName.left(1), parent);
    letter->setFixedSize(24, 24);
    letter->setAlignment(Qt::AlignCenter);
    letter->setFont(ThemeData::of(parent).font({10, QFont::Normal, {}}));
    letter->setStyleSheet(QStringLiteral("background:%1; color:%2; border-radius:12px;")
                              .arg(AppTheme::css(parent, QStringLiteral("initialRed")),
                                   AppTheme::css(parent, QStringLiteral("onBadge"))));
    return letter;
}

// An optional that holds an empty string counts as absent, so the media branches needn't test for
// both cases.
bool isPresent(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

} // namespace

SharedPostPreview::SharedPostPreview(const Post& original, const PostBodyServices& services,
                                     Options options, QWidget* parent)
    : QFrame(parent)
    , m_original(original)
    , m_chats(services.chats)
    , m_author(new QLabel(this))
    , m_verifiedMark(new QLabel(this)) {
    setObjectName(QStringLiteral("sharedPostPreview"));
    setAttribute(Qt::WA_StyledBackground);
    const auto restyle = [this] {
        // The rule is tied to the object name, which keeps the border and background off the
        // labels and frames inside; renaming the object would drop the styling.
        setStyleSheet(QStringLiteral("#sharedPostPreview { background:%1; border:1px solid %2; "
                                     "border-radius:12px; }")
                          .arg(AppTheme::getSurfaceColor(this).name(),
                               AppTheme::css(this, QStringLiteral("placeholderFill"))));
    };
    AppTheme::onThemeChange(this, restyle);
    // White text is used just when the rich layout meets a dark theme. The secondary white has
    // alpha 178, about 70 percent opaque.
    const bool richDark = options.richLayout && AppTheme::isDark(this);
    const QColor primary = richDark ? QColor(Qt::white) : AppTheme::getTextPrimaryColor(this);
    const QColor secondary =
        richDark ? QColor(255, 255, 255, 178) : AppTheme::getTextSecondaryColor(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);

    auto* authorRow = new QHBoxLayout;
    authorRow->setSpacing(8);
    authorRow->addWidget(authorAvatar(original, this), 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(4);
    m_author->setObjectName(QStringLiteral("sharedAuthor"));
    // Names are shown literally, so one that contains markup isn't rendered as rich text.
    m_author->setTextFormat(Qt::PlainText);
    m_author->setText(original.userName);
    m_author->setCursor(Qt::PointingHandCursor);
    m_author->setFont(ThemeData::of(this).font({11, QFont::DemiBold, {}}));
    m_author->setStyleSheet(QStringLiteral("color:%1;").arg(primary.name()));
    // QLabel has no click signal, so the release is caught in eventFilter.
    m_author->installEventFilter(this);
    nameRow->addWidget(m_author);
    m_verifiedMark->setObjectName(QStringLiteral("sharedAuthorVerified"));
    m_verifiedMark->setPixmap(Icons::pixmap(QStringLiteral("verified"), QColor(0x21, 0x96, 0xF3),
                                            12, devicePixelRatioF()));
    m_verifiedMark->hide();
    nameRow->addWidget(m_verifiedMark);
    nameRow->addStretch(1);
    names->addLayout(nameRow);
    auto* time = new QLabel(formatRelativeTime(original.createdAt), this);
    time->setObjectName(QStringLiteral("sharedTime"));
    time->setFont(ThemeData::of(this).font({9, QFont::Normal, {}}));
    // HexArgb carries the alpha into the style sheet; the plain name() form is #rrggbb and would
    // turn the translucent white opaque.
    time->setStyleSheet(QStringLiteral("color:%1;").arg(secondary.name(QColor::HexArgb)));
    names->addWidget(time);
    authorRow->addLayout(names, 1);
    column->addLayout(authorRow);

    if (!original.content.isEmpty()) {
        column->addSpacing(12);
        const std::optional<QList<ArticleBlock>> article = ArticleContent::parse(original.content);
        // The first match wins: an article, then text on a coloured background, then plain body
        // text. m_bodyText is set in the last case alone, while m_text points to whichever widget
        // was made and stays null for empty content.
        if (article) {
            m_text = new ArticleBody(*article, this);
        } else if (PostColors::hasColoredText(original.bgColor)) {
            m_text = new ColoredTextPost(original.content, original.bgColor, this);
        } else {
            // The original's own custom text and inline links: the sharer's would not match it.
            PostBodyText::Options textOptions;
            textOptions.richLayout = options.richLayout;
            textOptions.expanded = options.expanded;
            m_bodyText = new PostBodyText(original, original.content, textOptions, this);
            m_bodyText->setLinkOpener(services.openLink);
            connect(m_bodyText, &PostBodyText::expandRequested, this,
                    &SharedPostPreview::expandRequested);
            m_text = m_bodyText;
        }
        m_text->installEventFilter(this);
        column->addWidget(m_text);
    }

    // An article suppresses the separate media view, even when the post also has a media address.
    m_media = ArticleContent::isArticle(original.content) ? nullptr : buildMedia();
    if (m_media) {
        if (auto* preview = qobject_cast<LinkPreview*>(m_media))
            preview->setLinkOpener(services.openLink);
        column->addSpacing(12);
        column->addWidget(m_media);
    }

    // A QCoro task starts running at once and carries on after the returned task is dropped, so
    // the labels it writes to must exist by now.
    if (services.fetchAuthor && !original.userId.isEmpty())
        loadAuthor(services, original.userId);
}

// Picks one view, or null when nothing fits. The typed branches also need a media address, so an
// image post without one falls through to the mediaUrls list and then to the link. For example, an
// image post with no mediaUrl and two mediaUrls gets a FeedMultiImage.
QWidget* SharedPostPreview::buildMedia() {
    const Post& o = m_original;
    const bool hasMedia = isPresent(o.mediaUrl);
    QWidget* view = nullptr;
    bool tappable = true;
    if (o.type == PostType::Image && hasMedia) {
        view = PostMedia::buildMedia(*o.mediaUrl, m_chats, this);
    } else if (o.type == PostType::Video && hasMedia) {
        FeedVideoPlayer::Options video;
        video.postId = o.id;
        video.isSensitive = o.isSensitive;
        video.sensitivityTitle = o.sensitivityTitle.value_or(QString());
        video.sensitivityDescription = o.sensitivityDescription.value_or(QString());
        view = new FeedVideoPlayer(*o.mediaUrl, video, this);
    } else if ((o.type == PostType::Audio || o.type == PostType::Voice) && hasMedia) {
        view = new FeedAudioPlayer(*o.mediaUrl, o.type == PostType::Voice, this);
        tappable = false;
    } else if (o.mediaUrls && !o.mediaUrls->isEmpty()) {
        // The last flag is set either by the post's own marker or by having both a before and an
        // after image.
        view = new FeedMultiImage(*o.mediaUrls, {.chats = m_chats}, true,
                                  o.isBeforeAfter || (o.beforeImage && o.afterImage), this);
    } else if (!o.inlineLinks() && isPresent(o.linkUrl)) {
        view = new LinkPreview(*o.linkUrl, o.linkMeta, this);
        tappable = false;
    }
    // Audio and link views get no filter, so using them doesn't also ask for the original.
    if (view && tappable)
        view->installEventFilter(this);
    return view;
}

QString SharedPostPreview::authorText() const {
    return m_author->text();
}

// Articles and coloured texts leave m_bodyText null, and the call then does nothing.
void SharedPostPreview::setExpanded(bool expanded) {
    if (m_bodyText)
        m_bodyText->setExpanded(expanded);
}

// The arguments are taken by value because the coroutine outlives the constructor call; references
// could dangle after the first suspension.
QCoro::Task<> SharedPostPreview::loadAuthor(PostBodyServices services, QString userId) {
    // The preview can be destroyed while the fetch is pending, so members are touched only after
    // this pointer has been checked.
    QPointer self{this};
    std::optional<BodyAuthor> author;
    try {
        author = co_await services.fetchAuthor(userId);
    } catch (const std::exception&) {
        // A failed fetch leaves the name from the post and the hidden mark as they are.
        co_return;
    }
    if (!self || !author)
        co_return;
    // An empty profile name keeps the post's name, but the mark is still updated.
    if (!author->name.isEmpty())
        m_author->setText(author->name);
    m_verified = author->isVerified;
    m_verifiedMark->setVisible(m_verified);
}

bool SharedPostPreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // An author tap is consumed here. A tap on the text or media emits its signal and then
        // goes on to the widget, which can still react to it. A null m_text or m_media can't
        // match, since watched is a real object.
        if (watched == m_author) {
            Q_EMIT authorTapped(m_original.userId, m_original.userName);
            return true;
        }
        if (watched == m_text || watched == m_media)
            Q_EMIT openOriginalRequested(m_original);
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace halvio
