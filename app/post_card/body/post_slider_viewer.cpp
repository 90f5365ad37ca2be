/*
 * Shows a post's pictures one at a time, with two arrows over the picture and the card's bars
 * below. The constructor fills a stack with one empty slot per picture, and showPage puts the real
 * page into a slot on the first visit, so a picture that is not reached gets no image widget. The
 * image list, the stack and the page list share one index and must keep the same length and order.
 * Both the arrows and outside callers change pages through showPage, which holds the range check.
 */
#include "app/post_card/body/post_slider_viewer.h"

#include "app/core/app_theme.h"
#include "platform/ui/icons.h"
#include "platform/ui/network_image.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace halvio {

PostSliderViewer::PostSliderViewer(const QStringList& images, const MediaBarBuilder& actionBar,
                                   const MediaBarBuilder& statsBar, QWidget* parent)
    : QWidget(parent)
    , m_images(images) {
    setObjectName(QStringLiteral("postSlider"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // With no pictures the widget stays an empty column: no stack, arrows or bars exist and the
    // current page stays -1. showPage then rejects every index before it touches those null
    // pointers.
    if (images.isEmpty())
        return;

    auto* area = new QWidget(this);
    area->setFixedHeight(kPageHeight);
    AppTheme::onThemeChange(area, [area] {
        area->setStyleSheet(
            QStringLiteral("background:%1;").arg(AppTheme::css(area, QStringLiteral("softEdge"))));
    });
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(area);
    for (int i = 0; i < images.size(); ++i) {
        auto* slot = new QWidget(m_stack);
        auto* slotLayout = new QVBoxLayout(slot);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        m_stack->addWidget(slot);
        // A null entry marks a page not built yet; its index matches the slot just added to the
        // stack.
        m_pages.append(nullptr);
    }
    grid->addWidget(m_stack, 0, 0);
    const auto arrow = [&](const QString& icon, const QString& name, int step) {
        auto* button = new QToolButton(area);
        button->setObjectName(name);
        button->setIcon(Icons::icon(icon, Qt::white, 28));
        button->setIconSize({28, 28});
        button->setAutoRaise(true);
        button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius:18px; }")
                                  .arg(AppTheme::css(area, QStringLiteral("scrimSoft"))));
        button->setFixedSize(36, 36);
        // The target is worked out at click time from the current page, so one connection serves
        // the whole life of the button.
        connect(button, &QToolButton::clicked, this, [this, step] { showPage(m_current + step); });
        return button;
    };
    // Reading order: the next picture lies to the left in Arabic.
    m_next = arrow(QStringLiteral("chevron_left"), QStringLiteral("sliderNext"), 1);
    m_previous = arrow(QStringLiteral("chevron_right"), QStringLiteral("sliderPrevious"), -1);
    // The arrows share the grid cell of the stack and, being created after it, lie on top.
    // AlignAbsolute keeps left and right physical; without it a right-to-left layout would swap
    // the sides and the chevrons would point inwards.
    grid->addWidget(m_next, 0, 0, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    grid->addWidget(m_previous, 0, 0, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    column->addWidget(area);

    auto* bars = new QWidget(this);
    auto* barsLayout = new QVBoxLayout(bars);
    barsLayout->setContentsMargins(12, 12, 12, 12);
    barsLayout->setSpacing(8);
    // A bar is left out both when its builder is empty and when the builder returns null.
    if (statsBar)
        if (QWidget* stats = statsBar(bars))
            barsLayout->addWidget(stats);
    if (actionBar)
        if (QWidget* actions = actionBar(bars))
            barsLayout->addWidget(actions);
    // An empty container would still take up 24 px through its top and bottom margins, so it is
    // deleted instead of added.
    if (barsLayout->count() > 0)
        column->addWidget(bars);
    else
        delete bars;
    // This has to come last, as it uses the stack, the page list and both arrows.
    showPage(0);
}

int PostSliderViewer::builtPages() const {
    return int(
        std::count_if(m_pages.begin(), m_pages.end(), [](QWidget* p) { return p != nullptr; }));
}

void PostSliderViewer::showPage(int index) {
    if (index < 0 || index >= m_images.size())
        return;
    // A built page is kept, so going back to a picture neither creates nor loads it a second time
    // through a new widget.
    if (!m_pages[index]) {
        QWidget* slot = m_stack->widget(index);
        m_pages[index] = buildSliderImage(m_images[index]);
        m_pages[index]->setParent(slot);
        slot->layout()->addWidget(m_pages[index]);
    }
    m_current = index;
    m_stack->setCurrentIndex(index);
    // With three pictures, index 0 hides the previous arrow and index 2 hides the next one, since
    // 2 + 1 is not below 3. A single picture hides both.
    m_previous->setVisible(index > 0);
    m_next->setVisible(index + 1 < m_images.size());
}

// Picture, progress bar and error notice are stacked in one grid cell, and the loader's state
// decides which of them show. The page is returned without a parent; the caller must give it one.
QWidget* PostSliderViewer::buildSliderImage(const QString& address) {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* picture = new NetworkImage(QUrl(address), page);
    picture->setObjectName(QStringLiteral("sliderImage"));
    picture->setFit(NetworkImage::Fit::Cover);
    grid->addWidget(picture, 0, 0);

    auto* loading = new QProgressBar(page);
    loading->setObjectName(QStringLiteral("sliderLoading"));
    loading->setRange(0, 0); // the loader reports no fraction
    loading->setTextVisible(false);
    loading->setFixedSize(120, 4);
    grid->addWidget(loading, 0, 0, Qt::AlignCenter);

    auto* failed = new QWidget(page);
    failed->setObjectName(QStringLiteral("sliderError"));
    auto* failedColumn = new QVBoxLayout(failed);
    failedColumn->setSpacing(8);
    auto* icon = new QLabel(failed);
    icon->setPixmap(Icons::pixmap(QStringLiteral("broken_image"), QColor(0xBD, 0xBD, 0xBD), 48,
                                  devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    auto* text = new QLabel(QStringLiteral("خطأ في تحميل الصورة"), failed);
    text->setStyleSheet(QStringLiteral("color:%1; background:transparent;")
                            .arg(AppTheme::css(failed, QStringLiteral("mutedText"))));
    text->setAlignment(Qt::AlignCenter);
    failedColumn->addWidget(icon);
    failedColumn->addWidget(text);
    grid->addWidget(failed, 0, 0, Qt::AlignCenter);

    const auto follow = [picture, loading, failed](NetworkImage::State state) {
        loading->setVisible(state == NetworkImage::State::Loading);
        failed->setVisible(state == NetworkImage::State::Error);
        picture->setVisible(state != NetworkImage::State::Error);
    };
    // The page is the connection's context, so the handler goes away with the page that owns the
    // three captured widgets.
    connect(picture, &NetworkImage::stateChanged, page, follow);
    // The signal reports changes only, so the present state is applied once by hand. Without this
    // the error notice would be visible from the start.
    follow(picture->state());
    return page;
}

} // namespace halvio
