/*
 * Lays out the pictures of a post in one of four ways, chosen once in the constructor and kept in
 * m_layout, which the size, geometry and mouse methods then branch on. The grid and the
 * before/after pair have no Qt layout: tileRect computes each cell, place applies the cells on
 * every resize, and tileAt uses the same rectangles to turn a tap into a picture index. A single
 * picture is handed to a FeedImage inside an ordinary layout. The grid's height follows from its
 * width alone, and place fixes it to that value.
 */
#include "app/media/feed_multi_image.h"

#include "app/core/app_theme.h"
#include "app/media/cached_image.h"
#include "app/media/feed_image.h"
#include "app/media/full_screen_image_viewer.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace halvio {

namespace {
Q_LOGGING_CATEGORY(lcMultiImage, "halvio.media.images")

constexpr int kBeforeAfterHeight = 200;
constexpr int kBeforeAfterGap = 6;

// The chip of a before/after half: black at 54 %, a thin white border, a soft shadow.
class MultiImageCornerChip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The chip is drawn inside a margin so that its shadow fits in the widget: 4 px are left
        // at the bottom, and the shadow, moved down by 3, ends 1 px above the edge.
        const QRectF r = QRectF(rect()).adjusted(2, 1, -2, -4);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 50));
        p.drawRoundedRect(r.translated(0, 3), 8, 8);
        p.setPen(QPen(QColor(255, 255, 255, 31), 0.5));
        p.setBrush(QColor(0, 0, 0, 138));
        p.drawRoundedRect(r, 8, 8);
    }
};
// Covers the fourth tile: black at 45 % with the count of the pictures not shown.
class MultiImageMoreCover : public QWidget {
public:
    MultiImageMoreCover(const QString& text, QWidget* parent)
        : QWidget(parent)
        , m_text(text) {
        // "+3" reads left to right in an Arabic interface too.
        setLayoutDirection(Qt::LeftToRight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 115));
        QFont font = this->font();
        font.setPixelSize(24);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        // The painter takes the application's direction, not the widget's.
        p.setLayoutDirection(Qt::LeftToRight);
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};
} // namespace

FeedMultiImage::FeedMultiImage(const QStringList& mediaUrls, MediaPageParts parts,
                               bool /*fullWidth*/, bool isBeforeAfter, QWidget* parent)
    : QWidget(parent)
    , m_urls(mediaUrls)
    , m_parts(std::move(parts)) {
    setObjectName(QStringLiteral("feed_multi_image"));
    // The sizes 0 and 1 are dealt with first, so the code after them can rely on at least two
    // addresses; the before/after loop reads indexes 0 and 1 without a check.
    if (m_urls.isEmpty()) {
        qCDebug(lcMultiImage) << "no picture to show";
        m_layout = Layout::Empty;
        setFixedSize(0, 0);
        return;
    }
    if (m_urls.size() == 1) {
        // No builders: the single view shows no rows under the picture.
        m_layout = Layout::Single;
        m_single = new FeedImage(m_urls.first(), {.chats = m_parts.chats}, true, this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_single);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return;
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (isBeforeAfter) {
        m_layout = Layout::BeforeAfter;
        for (int i = 0; i < 2; ++i) {
            auto* image =
                new CachedImage(QUrl(m_urls.at(i)), CachedImage::Fit::Cover, -1, -1, this);
            image->setObjectName(QStringLiteral("feed_multi_tile_%1").arg(i));
            image->setCornerRadius(8);
            // The tiles take no mouse events themselves. In the grid the tap therefore reaches
            // this widget, which finds the tile from the position.
            image->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_tiles.append(image);
        }
        m_beforeLabel = _cornerLabel(QStringLiteral("قبل"), QStringLiteral("arrow_back"));
        m_afterLabel = _cornerLabel(QStringLiteral("بعد"), QStringLiteral("arrow_forward"));
        setFixedHeight(kBeforeAfterHeight);
        return;
    }
    // Set before moreText is called further down, since moreText returns nothing unless the layout
    // is Grid.
    m_layout = Layout::Grid;
    setCursor(Qt::PointingHandCursor);
    // At most four tiles are made however many addresses there are; the rest can be reached only
    // through the full-screen viewer, which gets the whole list.
    for (int i = 0; i < qMin<qsizetype>(m_urls.size(), 4); ++i) {
        auto* image = new CachedImage(QUrl(m_urls.at(i)), CachedImage::Fit::Cover, -1, -1, this);
        image->setObjectName(QStringLiteral("feed_multi_tile_%1").arg(i));
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_tiles.append(image);
    }
    if (!moreText().isEmpty()) {
        m_more = new MultiImageMoreCover(moreText(), this);
        m_more->setObjectName(QStringLiteral("feed_multi_more"));
        m_more->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

// Builds one chip, with the icon name deciding both the object name and the side the icon stands
// on: "arrow_back" makes the before chip, and another name makes the after chip.
QWidget* FeedMultiImage::_cornerLabel(const QString& text, const QString& icon) {
    auto* chip = new MultiImageCornerChip(this);
    chip->setObjectName(icon == QLatin1String("arrow_back") ? QStringLiteral("feed_before_label")
                                                            : QStringLiteral("feed_after_label"));
    chip->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(chip);
    // The uneven margins make up for the inset in the chip's paintEvent: 5 − 1 at the top and 8 −
    // 4 at the bottom both leave 4 px around the content.
    row->setContentsMargins(10, 5, 10, 8);
    row->setSpacing(6);
    auto* iconLabel = new QLabel(chip);
    iconLabel->setPixmap(Icons::pixmap(icon, Qt::white, 14, devicePixelRatioF()));
    auto* textLabel = new QLabel(text, chip);
    textLabel->setObjectName(chip->objectName() + QStringLiteral("_text"));
    QFont font = textLabel->font();
    font.setPixelSize(13);
    font.setBold(true);
    textLabel->setFont(font);
    // The theme's style sheet outranks a palette: white on the dark chip in both themes.
    textLabel->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                 .arg(AppTheme::css(textLabel, QStringLiteral("onScrim"))));
    // The icon is written first for the back arrow, last for the forward arrow.
    chip->setLayoutDirection(Qt::LeftToRight);
    if (icon == QLatin1String("arrow_back")) {
        row->addWidget(iconLabel);
        row->addWidget(textLabel);
    } else {
        row->addWidget(textLabel);
        row->addWidget(iconLabel);
    }
    // No layout manages the chip itself, so it is given its size here; place later reads its width
    // to align it to the right.
    chip->adjustSize();
    return chip;
}

// Seven pictures give "+3": four have a tile, the fourth of them under the cover, and three have
// none.
QString FeedMultiImage::moreText() const {
    if (m_layout != Layout::Grid || m_urls.size() <= 4)
        return {};
    return QStringLiteral("+") + QString::number(m_urls.size() - 4);
}

bool FeedMultiImage::hasHeightForWidth() const {
    return m_layout == Layout::Grid;
}

int FeedMultiImage::heightForWidth(int width) const {
    if (m_layout != Layout::Grid)
        return QWidget::heightForWidth(width);
    // Rounded up to whole rows: three tiles give (3 + 1) / 2 = 2 rows, so a width of 400 makes a
    // height of 2 × 200 = 400, while two tiles make 200.
    const int rows = (int(m_tiles.size()) + 1) / 2;
    return rows * (width / 2);
}

QSize FeedMultiImage::sizeHint() const {
    if (m_layout == Layout::Grid) {
        const int w = width() > 0 ? width() : 400;
        return {w, heightForWidth(w)};
    }
    return QWidget::sizeHint();
}

// Cells follow the reading direction, so the first picture is on the right in a right-to-left
// layout. An index without a tile gives an empty rectangle.
QRect FeedMultiImage::tileRect(int index) const {
    if (index < 0 || index >= m_tiles.size())
        return {};
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (m_layout == Layout::BeforeAfter) {
        const int half = (width() - kBeforeAfterGap) / 2;
        // True for the first half in right-to-left and for the second half in left-to-right. At a
        // width of 406 each half is (406 − 6) / 2 = 200 wide, and the right one starts at 206.
        const bool right = (index == 0) == rtl;
        return {right ? width() - half : 0, 0, half, height()};
    }
    const int side = width() / 2;
    const int col = index % 2;
    const int row = index / 2;
    // With a width of 400 in right-to-left, column 0 starts at 400 − 200 = 200 and column 1 at 0.
    const int x = rtl ? width() - (col + 1) * side : col * side;
    return {x, row * side, side, side};
}

int FeedMultiImage::tileAt(const QPoint& point) const {
    for (int i = 0; i < m_tiles.size(); ++i)
        if (tileRect(i).contains(point))
            return i;
    // Reached in a three-picture grid by a tap on the vacant fourth cell, which then opens the
    // first picture.
    return 0;
}

void FeedMultiImage::place() {
    // Changing the height brings another resize, but the test stops the repetition: the wanted
    // height depends only on the width, so the second pass finds it already right.
    if (m_layout == Layout::Grid && height() != heightForWidth(width()))
        setFixedHeight(heightForWidth(width()));
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tiles.at(i)->setGeometry(tileRect(i));
    if (m_layout == Layout::BeforeAfter) {
        const QRect first = tileRect(0);
        const QRect second = tileRect(1);
        m_beforeLabel->move(first.left() + 8, first.top() + 8);
        // QRect::right() is left + width − 1, hence the + 1. A half from 206 to 405 and a chip 80
        // wide give x = 318, so the chip ends 8 px before the edge.
        m_afterLabel->move(second.right() - 8 - m_afterLabel->width() + 1, second.top() + 8);
        m_beforeLabel->raise();
        m_afterLabel->raise();
    }
    if (m_more) {
        // The cover exists only with more than four pictures, so tile 3 is there whenever this
        // runs.
        m_more->setGeometry(tileRect(3));
        m_more->raise();
    }
}

void FeedMultiImage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void FeedMultiImage::mouseReleaseEvent(QMouseEvent* event) {
    if (m_layout == Layout::Grid && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()))
        _openFull(tileAt(event->position().toPoint()));
    QWidget::mouseReleaseEvent(event);
}

void FeedMultiImage::_openFull(int index) {
    Navigator::of(this).push(new FullScreenImageViewer(m_urls, index, m_parts));
}

} // namespace halvio
