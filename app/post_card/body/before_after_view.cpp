/*
 * Lays two equal halves side by side, each stacking a grey rounded background, an optional picture
 * and a caption chip in a single grid cell. The constructor calls makeHalf twice, and the layout
 * direction then settles which side each half takes and which of its corners are round.
 * BeforeAfterHalf uses one outline both for painting and for its mask, so the picture on top is
 * cut to the same corners as the grey beneath it.
 */
#include "app/post_card/body/before_after_view.h"

#include "app/core/app_theme.h"
#include "app/media/cached_image.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace halvio {

namespace {

// A half with two rounded outer corners; paints grey under an empty or loading picture.
class BeforeAfterHalf : public QWidget {
public:
    BeforeAfterHalf(bool roundLeft, QWidget* parent)
        : QWidget(parent)
        , m_roundLeft(roundLeft) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(shape(), QColor(0xEE, 0xEE, 0xEE));
    }
    void resizeEvent(QResizeEvent*) override {
        // The picture is a child widget, which painting here cannot clip; a mask cuts children
        // too. It depends on the size, so each resize computes it again.
        setMask(QRegion(shape().toFillPolygon().toPolygon()));
    }

private:
    // Rounds all four corners, then unites the result with a plain rectangle over the inner half.
    // With roundLeft and a width of 200, that rectangle spans x 100 to 200, so the right corners
    // turn square and the left ones keep their 12 px radius.
    QPainterPath shape() const {
        const QRectF r = rect();
        const qreal k = 12;
        QPainterPath path;
        path.addRoundedRect(r, k, k);
        // Square off the two inner corners.
        QPainterPath inner;
        inner.addRect(m_roundLeft ? QRectF(r.center().x(), r.top(), r.width() / 2, r.height())
                                  : QRectF(r.left(), r.top(), r.width() / 2, r.height()));
        return path.united(inner);
    }
    bool m_roundLeft;
};

// The colours are read from the parent's theme while the chip is built. The QLabel rule in the
// sheet is needed because QLabel is itself a QFrame and would otherwise draw the chip's border and
// background again around the icon and the text.
QWidget* labelChip(const QString& text, bool before, QWidget* parent) {
    auto* chip = new QFrame(parent);
    chip->setObjectName(before ? QStringLiteral("beforeLabel") : QStringLiteral("afterLabel"));
    chip->setStyleSheet(QStringLiteral("QFrame { background: %1; border-radius:8px; "
                                       "border:1px solid %2; }"
                                       "QLabel { border:none; background:transparent; color:%3; }")
                            .arg(AppTheme::css(parent, QStringLiteral("scrim")),
                                 AppTheme::css(parent, QStringLiteral("scrimEdge")),
                                 AppTheme::css(parent, QStringLiteral("onScrim"))));
    auto* shadow = new QGraphicsDropShadowEffect(chip);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 80));
    chip->setGraphicsEffect(shadow);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);
    auto* icon = new QLabel(chip);
    // Rendered for the screen's pixel ratio so that the 14 px arrow stays sharp on dense displays.
    icon->setPixmap(
        Icons::pixmap(before ? QStringLiteral("arrow_back") : QStringLiteral("arrow_forward"),
                      Qt::white, 14, chip->devicePixelRatioF()));
    auto* label = new QLabel(text, chip);
    label->setFont(ThemeData::of(parent).font({13, QFont::Bold, {}}));
    // In reading order: the back arrow, then "قبل"; "بعد", then the forward arrow.
    if (before) {
        row->addWidget(icon);
        row->addWidget(label);
    } else {
        row->addWidget(label);
        row->addWidget(icon);
    }
    chip->adjustSize();
    return chip;
}

} // namespace

BeforeAfterView::BeforeAfterView(const QString& beforeAddress, const QString& afterAddress,
                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("beforeAfterView"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The row mirrors itself in right-to-left layouts, so adding the before half first puts it on
    // the right there without any swap.
    m_beforeHalf = makeHalf(beforeAddress, true, &m_before);
    m_afterHalf = makeHalf(afterAddress, false, &m_after);
    row->addWidget(m_beforeHalf, 1);
    row->addWidget(m_afterHalf, 1);
}

QWidget* BeforeAfterView::makeHalf(const QString& address, bool before, NetworkImage** image) {
    // In right-to-left reading the before half lies on the right, so its outer corners are the
    // right ones; the chip of each half sits at its outer top corner.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Left to right, the before half rounds its left corners and the after half its right ones;
    // right to left, the two swap.
    const bool roundLeft = before ? !rtl : rtl;
    auto* half = new BeforeAfterHalf(roundLeft, this);
    half->setObjectName(before ? QStringLiteral("beforeHalf") : QStringLiteral("afterHalf"));
    auto* stack = new QGridLayout(half);
    stack->setContentsMargins(0, 0, 0, 0);
    // With no address the out parameter is left untouched, so the member keeps its null and the
    // grey background shows.
    if (!address.isEmpty()) {
        auto* picture = new CachedImage(QUrl(address), NetworkImage::Fit::Cover, -1, -1, half);
        *image = picture;
        stack->addWidget(picture, 0, 0);
    }
    auto* chip = labelChip(before ? QStringLiteral("قبل") : QStringLiteral("بعد"), before, half);
    auto* chipBox = new QWidget(half);
    auto* chipRow = new QHBoxLayout(chipBox);
    chipRow->setContentsMargins(8, 8, 8, 8);
    chip->setParent(chipBox);
    chipRow->addWidget(chip, 0, (roundLeft ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute);
    chipRow->addStretch(1);
    // Presses on the chip strip pass through to what lies under it.
    chipBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Shares cell (0, 0) with the picture and is created after it, so it stacks above; the top
    // alignment keeps the strip at its own height.
    stack->addWidget(chipBox, 0, 0, Qt::AlignTop);
    return half;
}

} // namespace halvio
