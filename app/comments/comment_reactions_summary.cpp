/*
 * Draws the reaction summary of one comment. The constructor picks the kinds and formats the total
 * once, and measuring and painting then work from those stored values. An empty total text marks a
 * comment without reactions, and both stop on it. The finished discs lie in Qt's application-wide
 * pixmap cache, so summaries that show the same kind share them.
 */
#include "app/comments/comment_reactions_summary.h"

#include "app/core/number_format_util.h"
#include "app/reactions/reaction_visuals.h"
#include "platform/ui/svg_system.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

constexpr int kSummaryIcon = 16;
// Smaller than the icon, so neighbours overlap by 16 - 12 = 4 pixels.
constexpr int kSummaryStep = 12;
constexpr int kSummaryGap = 6;

// One reaction's disc of the strip: white, the reaction's picture clipped to it and a white
// ring. Every summary of a scrolling list paints it on each frame; reading and parsing the
// picture each time cost more than the rest of the comment's paint.
QPixmap summaryDisc(ReactionType kind, qreal dpr) {
    const QString asset = ReactionVisuals::assetPath(kind);
    // Size and pixel ratio belong to the key: a disc made for one screen scale must not be reused,
    // blurred, on another.
    const QString key = u"halvio_reaction_disc_%1_%2_%3"_s.arg(asset).arg(kSummaryIcon).arg(dpr);
    QPixmap out;
    if (QPixmapCache::find(key, &out))
        return out;
    // Allocated in device pixels: at ratio 2 the pixmap is 32 by 32, and once the ratio is set on
    // it the painter still draws in coordinates from 0 to 16.
    out = QPixmap(QSize(kSummaryIcon, kSummaryIcon) * dpr);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, kSummaryIcon, kSummaryIcon);
    QPainterPath clip;
    clip.addEllipse(circle);
    p.save();
    p.setClipPath(clip);
    p.fillPath(clip, Qt::white);
    QFile file(ReactionVisuals::resourcePath(asset));
    const QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const auto picture = SvgSystem::instance().read(data);
    // When the picture is not valid the white disc stays as it is, and it is cached in that state
    // too.
    if (picture->isValid())
        picture->render(&p, circle, Qt::IgnoreAspectRatio);
    p.restore();
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel inwards, so the one pixel wide ring lies wholly inside the pixmap instead of
    // being cut at its edge.
    p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    p.end();
    QPixmapCache::insert(key, out);
    return out;
}

QFont summaryFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(12);
    f.setWeight(QFont::Medium);
    return f;
}

} // namespace

// m_kinds is worked out from m_comment, since the parameter has been moved from by then. This
// relies on m_comment being declared before m_kinds, because members are initialised in the order
// of declaration.
CommentReactionsSummary::CommentReactionsSummary(Comment comment, std::function<void()> onTap,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_comment(std::move(comment))
    , m_onTap(std::move(onTap))
    , m_kinds(topKinds(m_comment.reactionCounts)) {
    setObjectName(u"commentReactionsSummary"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    const int total = m_comment.totalReactions();
    if (total <= 0) {
        setFixedSize(0, 0);
        hide();
        return;
    }
    m_total = NumberFormatUtil::prettyCount(total);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

QList<ReactionType> CommentReactionsSummary::topKinds(const QMap<ReactionType, int>& counts) {
    QList<QPair<ReactionType, int>> kinds;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > 0)
            kinds.append({it.key(), it.value()});
    std::stable_sort(kinds.begin(), kinds.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    QList<ReactionType> out;
    for (qsizetype i = 0; i < kinds.size() && i < 3; ++i)
        out.append(kinds[i].first);
    return out;
}

int CommentReactionsSummary::stripWidth() const {
    // The first icon counts in full and each further one adds a step: three kinds take 16 + 12 * 2
    // = 40 pixels.
    return m_kinds.isEmpty() ? 0 : kSummaryIcon + kSummaryStep * int(m_kinds.size() - 1);
}

QSize CommentReactionsSummary::sizeHint() const {
    if (m_total.isEmpty())
        return {0, 0};
    const QFontMetrics metrics(summaryFont(font()));
    return {stripWidth() + kSummaryGap + metrics.horizontalAdvance(m_total),
            std::max(kSummaryIcon, metrics.height())};
}

void CommentReactionsSummary::paintEvent(QPaintEvent*) {
    if (m_total.isEmpty())
        return;
    QPainter p(this);
    const int top = (height() - kSummaryIcon) / 2;
    // The strip starts at the leading (right) edge; each icon overlaps the one before it.
    const int stripRight = width();
    const qreal dpr = devicePixelRatioF();
    // In a widget 100 wide the icons start at 84, 72 and 60, so the most frequent kind is
    // rightmost and each later one is painted over its edge.
    for (qsizetype i = 0; i < m_kinds.size(); ++i)
        p.drawPixmap(QPoint(stripRight - kSummaryIcon - kSummaryStep * int(i), top),
                     summaryDisc(m_kinds[i], dpr));
    p.setFont(summaryFont(font()));
    p.setPen(QColor(0xFF757575));
    // What is left of the strip, less the gap. sizeHint adds up the same parts with the same font,
    // so the two must change together or the total gets cut.
    const QRect text(0, 0, width() - stripWidth() - kSummaryGap, height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignRight, m_total);
}

void CommentReactionsSummary::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the widget is not a tap, so a press can be called off by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_onTap)
        m_onTap();
    QWidget::mouseReleaseEvent(event);
}

} // namespace halvio
