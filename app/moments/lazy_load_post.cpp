/*
 * Stands in for a post card with a cheap outline until enough of it is on screen, then builds the
 * real PostCard in its place. A visibility detector triggers load, which swaps the widgets inside
 * the layout once and is not undone when the post scrolls away. Until then showEvent sizes the
 * outline from the window.
 */
#include "app/moments/lazy_load_post.h"

#include "app/core/app_theme.h"
#include "app/post_card/post_card.h"
#include "platform/media/visibility_detector.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The outline of a card: two text bars at the top, an avatar and a name bar at the bottom.
QFrame* placeholderCard(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(u"moments_placeholder"_s);
    card->setStyleSheet(u"#moments_placeholder{background:palette(base);border-radius:12px;}"
                        "QFrame[bar=\"true\"]{background:%1;border-radius:5px;}"_s.arg(
                            AppTheme::css(card, u"placeholderFill"_s)));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    // A width of 0 or less sets no fixed width, so the bar stretches with the card.
    auto bar = [card](int w, int h) {
        auto* b = new QFrame(card);
        b->setProperty("bar", true);
        b->setFixedHeight(h);
        if (w > 0)
            b->setFixedWidth(w);
        return b;
    };
    column->addWidget(bar(140, 12));
    column->addWidget(bar(0, 10));
    column->addStretch();
    auto* bottom = new QHBoxLayout;
    auto* avatar = bar(36, 36);
    // Half of 36 makes the bar a circle; the fill still comes from the card's style sheet.
    avatar->setStyleSheet(u"border-radius:18px;"_s);
    bottom->addWidget(avatar);
    bottom->addWidget(bar(0, 10), 1);
    column->addLayout(bottom);
    return card;
}

} // namespace

LazyLoadPost::LazyLoadPost(const Post& post, PostCardOptions options, PostCardContext& cards,
                           QWidget* parent)
    : QWidget(parent)
    , m_post(post)
    , m_options(std::move(options))
    , m_cards(cards) {
    setObjectName(u"moments_item_"_s + post.id);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(12, 8, 12, 8);
    m_placeholder = placeholderCard(this);
    l->addWidget(m_placeholder);
    auto* detector = new media::VisibilityDetector(this);
    connect(detector, &media::VisibilityDetector::visibilityChanged, this,
            [this, detector](qreal f) {
                // deleteLater takes effect only back in the event loop, so another signal may
                // still arrive; load then returns at once.
                if (f <= kRevealFraction)
                    return;
                load();
                detector->deleteLater(); // the card is built: nothing more to watch for
            });
}

int LazyLoadPost::placeholderHeight(const QSize& window) {
    // The height of a 16:9 picture across the window, at most three quarters of the window's
    // height and at least 280. A 1280x800 window gives min(720, 600) = 600; a 400x800 one gives
    // 225, raised to 280.
    const int fromWidth = window.width() * 9 / 16;
    const int upper = window.height() * 3 / 4;
    return std::max(280, std::min(fromWidth, upper));
}

void LazyLoadPost::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!_isLoaded && window())
        m_placeholder->setFixedHeight(placeholderHeight(window()->size()));
}

void LazyLoadPost::load() {
    if (_isLoaded)
        return;
    // Set before the card is built, so a nested call cannot build a second one and showEvent no
    // longer touches the placeholder.
    _isLoaded = true;
    m_card = new PostCard(m_post, m_options, m_cards, this);
    m_card->setObjectName(u"post_"_s + m_post.id);
    // The side margins of 12 belonged to the outline; the real card gets the full width.
    layout()->setContentsMargins(0, 8, 0, 8);
    // The placeholder's item comes back to its caller to free.
    delete layout()->replaceWidget(m_placeholder, m_card);
    // replaceWidget takes the placeholder out of the layout but leaves it a visible child, so it
    // is hidden until its deletion runs.
    m_placeholder->hide();
    m_placeholder->deleteLater();
    m_placeholder = nullptr;
}

} // namespace halvio
