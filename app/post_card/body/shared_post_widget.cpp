/*
 * Shows a post known by its id as a small box that moves from loading to either failed or ready.
 * The constructor puts up the loading box and starts a coroutine, or fails at once when no loader
 * is supplied. The coroutine stores its result in the members and calls showState, which replaces
 * the single body widget, sets the cursor and announces the state. Taps reach the callback in the
 * ready state alone.
 */
#include "app/post_card/body/shared_post_widget.h"

#include "app/core/app_theme.h"
#include "app/core/loading_spinner.h"
#include "app/core/time_utils.h"
#include "app/media/cached_image.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <exception>

namespace halvio {

namespace {

// The name serves as both object name and style selector, so the border applies to this frame
// while the second rule resets the labels inside it. A label's own style sheet still wins over
// that rule, which lets the time and the closing hint use other colours.
QFrame* boxed(QWidget* parent, const QString& name, const QString& background,
              const QString& border) {
    auto* box = new QFrame(parent);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(
        QStringLiteral("#%1 { background:%2; border:1px solid %3; border-radius:12px; }"
                       "#%1 QLabel { background:transparent; border:none; color:%4; }")
            .arg(name, background, border, AppTheme::css(ThemeData::of(box).colors.textPrimary)));
    return box;
}

} // namespace

// stateChanged can fire in here before a caller is able to connect to it: for Loading, for Failed
// without a loader, and for the final state if the load finishes without suspending. Read state()
// after construction as well as listening.
SharedPostWidget::SharedPostWidget(const QString& postId, const PostBodyServices& services,
                                   std::function<void()> onTap, QWidget* parent)
    : QFrame(parent)
    , m_onTap(std::move(onTap))
    , m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("sharedPostWidget"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    showState(State::Loading);
    if (services.loadPost)
        _loadPost(services, postId);
    else
        showState(State::Failed);
}

// Length is counted in UTF-16 units. Content of 100 comes back unchanged; 101 becomes the first
// 100 plus three dots, so the result can be 103 long.
QString SharedPostWidget::excerptFor(const QString& content) {
    if (content.size() <= kExcerptLength)
        return content;
    return content.left(kExcerptLength) + QStringLiteral("...");
}

// Both arguments are copies held by the coroutine, since the caller's objects may be gone when it
// resumes. A thrown error and an empty result both end in Failed, but the empty result leaves
// errorText() empty.
QCoro::Task<> SharedPostWidget::_loadPost(PostBodyServices services, QString postId) {
    QPointer self{this};
    std::optional<Post> post;
    QString error;
    try {
        post = co_await services.loadPost(postId);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        // An exception without a message still gets a text, so errorText() can tell a thrown error
        // from a post that wasn't found.
        if (error.isEmpty())
            error = QStringLiteral("error");
    }
    // The widget may have been deleted during the wait; the results stay in locals until this
    // check has passed.
    if (!self)
        co_return;
    // The post must be stored before showState, because the Ready branch dereferences m_post.
    m_post = std::move(post);
    m_error = error;
    showState(m_error.isEmpty() && m_post ? State::Ready : State::Failed);
}

// Precondition: Ready needs a filled m_post. Each branch leaves its new box in m_body, which is
// then added to the layout.
void SharedPostWidget::showState(State state) {
    // Deleting the old box at once also takes it out of the layout, so two boxes are never
    // stacked. On the first call m_body is null and the delete does nothing.
    delete m_body;
    m_body = nullptr;
    m_state = state;
    if (state == State::Loading) {
        auto* box = boxed(this, QStringLiteral("sharedLoading"), QStringLiteral("#F5F5F5"),
                          QStringLiteral("#E0E0E0"));
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        row->addWidget(new LoadingSpinner(20, QColor(0x9E, 0x9E, 0x9E), 2, box));
        row->addWidget(new QLabel(QStringLiteral("جاري تحميل المنشور..."), box), 1);
        m_body = box;
    } else if (state == State::Failed) {
        auto* box = boxed(this, QStringLiteral("sharedFailed"), QStringLiteral("#FFEBEE"),
                          QStringLiteral("#EF9A9A"));
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        auto* icon = new QLabel(box);
        icon->setPixmap(Icons::pixmap(QStringLiteral("error_outline"), QColor(0xE5, 0x39, 0x35), 20,
                                      devicePixelRatioF()));
        row->addWidget(icon);
        auto* text = new QLabel(QStringLiteral("لا يمكن تحميل المنشور"), box);
        text->setObjectName(QStringLiteral("sharedFailedText"));
        row->addWidget(text, 1);
        m_body = box;
    } else {
        buildReady(*m_post);
    }
    m_layout->addWidget(m_body);
    setCursor(state == State::Ready ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Emitted last, so listeners find the new body, state and cursor already in place.
    Q_EMIT stateChanged(state);
}

// Fills m_body for showState, which adds it to the layout. The post is read during the build
// alone; the labels keep their own texts.
void SharedPostWidget::buildReady(const Post& post) {
    auto* box = boxed(this, QStringLiteral("sharedReady"), QStringLiteral("#E3F2FD"),
                      QStringLiteral("#90CAF9"));
    // The ready box gets 4 pixels above and below, unlike the other two states, which keep the
    // zero margins set in the constructor.
    m_layout->setContentsMargins(0, 4, 0, 4);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    if (!post.userAvatar.isEmpty()) {
        auto* avatar =
            new CachedImage(QUrl(post.userAvatar), NetworkImage::Fit::Cover, 32, 32, box);
        avatar->setCircle(true);
        header->addWidget(avatar);
    } else {
        // An empty name gives an empty label, so the coloured circle still holds its place in the
        // row. Radius 16 is half of the 32 pixel side.
        auto* letter = new QLabel(post.userName.left(1), box);
        letter->setTextFormat(Qt::PlainText);
        letter->setFixedSize(32, 32);
        letter->setAlignment(Qt::AlignCenter);
        letter->setStyleSheet(QStringLiteral("background:%1; border-radius:16px;")
                                  .arg(AppTheme::css(letter, QStringLiteral("initialFill"))));
        header->addWidget(letter);
    }
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    auto* name = new QLabel(post.userName, box);
    name->setObjectName(QStringLiteral("sharedWidgetAuthor"));
    name->setTextFormat(Qt::PlainText);
    name->setFont(ThemeData::of(name).font({14, QFont::Bold, {}}));
    names->addWidget(name);
    auto* time = new QLabel(formatRelativeTime(post.createdAt), box);
    time->setFont(ThemeData::of(box).font({12, QFont::Normal, {}}));
    time->setStyleSheet(
        QStringLiteral("color:%1;").arg(AppTheme::css(time, QStringLiteral("mutedText"))));
    names->addWidget(time);
    header->addLayout(names, 1);
    auto* share = new QLabel(box);
    share->setPixmap(
        Icons::pixmap(QStringLiteral("share"), QColor(0x21, 0x96, 0xF3), 16, devicePixelRatioF()));
    header->addWidget(share);
    column->addLayout(header);

    if (!post.content.isEmpty()) {
        auto* content = new QLabel(excerptFor(post.content), box);
        content->setObjectName(QStringLiteral("sharedWidgetContent"));
        content->setTextFormat(Qt::PlainText);
        content->setWordWrap(true);
        content->setFont(ThemeData::of(content).font({14, QFont::Normal, {}}));
        // Caps the text at three lines plus 6 pixels: with a line spacing of 20 that is 66. This
        // works alongside the excerpt, since 100 characters can still wrap to more lines in a
        // narrow box.
        content->setMaximumHeight(content->fontMetrics().lineSpacing() * 3 + 6);
        column->addWidget(content);
    }
    if (post.mediaUrl && !post.mediaUrl->isEmpty()) {
        auto* picture =
            new CachedImage(QUrl(*post.mediaUrl), NetworkImage::Fit::Cover, -1, 120, box);
        picture->setObjectName(QStringLiteral("sharedWidgetImage"));
        picture->setCornerRadius(8);
        column->addWidget(picture);
    }
    auto* footer = new QHBoxLayout;
    footer->setSpacing(4);
    // Adds an icon and its number to the end of the footer, so the order of the calls is the order
    // on screen. The object name lets a number label be looked up later.
    const auto counter = [box, footer](const QString& icon, const QColor& color, int count,
                                       const QString& name) {
        auto* glyph = new QLabel(box);
        glyph->setPixmap(Icons::pixmap(icon, color, 16, box->devicePixelRatioF()));
        footer->addWidget(glyph);
        auto* number = new QLabel(QString::number(count), box);
        number->setObjectName(name);
        number->setFont(ThemeData::of(number).font({12, QFont::Normal, {}}));
        footer->addWidget(number);
    };
    counter(QStringLiteral("favorite"), QColor(0xEF, 0x53, 0x50), post.likesCount,
            QStringLiteral("sharedWidgetLikes"));
    footer->addSpacing(16);
    counter(QStringLiteral("chat_bubble_outline"), QColor(0x42, 0xA5, 0xF5), post.commentsCount,
            QStringLiteral("sharedWidgetComments"));
    // The stretch pushes the hint to the far end of the row.
    footer->addStretch(1);
    auto* open = new QLabel(QStringLiteral("اضغط للعرض"), box);
    open->setFont(ThemeData::of(box).font({12, QFont::Medium, {}}));
    open->setStyleSheet(
        QStringLiteral("color:%1;").arg(AppTheme::css(ThemeData::of(open).colors.info)));
    footer->addWidget(open);
    column->addLayout(footer);
    m_body = box;
}

// An empty callback is skipped, as calling an empty std::function throws. The base handler runs
// after the callback, so the widget has to outlive that call.
void SharedPostWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (m_state == State::Ready && event->button() == Qt::LeftButton && m_onTap)
        m_onTap();
    QFrame::mouseReleaseEvent(event);
}

} // namespace halvio
