/*
 * Lays out one line with a post's overlapping reaction circles and their total, then its comment,
 * share, copy and view counters. The constructor and setPost() both lead to rebuild(), which
 * empties the row and makes its widgets again from m_post; setPost() skips that when no count has
 * changed. rebuild() also records what it drew in m_kinds, m_total and m_circlesWidth, so the
 * getters agree with the widgets in the row.
 */
#include "app/post_card/post_stats_row.h"

#include "app/core/number_format_util.h"
#include "app/post_card/post_card_rules.h"
#include "app/post_card/tap_area.h"
#include "app/reactions/reaction_visuals.h"
#include "platform/ui/icon_label.h"
#include "platform/ui/lottie_view.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// One circle of the summary: the kind's animation (once) or still, with a white ring.
class StatsReactionCircle : public QWidget {
public:
    StatsReactionCircle(ReactionType kind, QWidget* parent)
        : QWidget(parent) {
        setFixedSize(18, 18);
        setObjectName(u"statsReaction_"_s + toString(kind));
        const QString animation =
            ReactionVisuals::hasLottie(kind)
                ? ReactionVisuals::resourcePath(ReactionVisuals::lottiePath(kind))
                : QString();
        auto* icon = new LottieView(animation,
                                    ReactionVisuals::resourcePath(ReactionVisuals::assetPath(kind)),
                                    QSize(15, 15), this);
        icon->move(1, 1);
        // The animation covers most of the circle, so presses must pass through it to reach the
        // tappable summary around the circles.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(Qt::white);
        // The 1.5 px pen straddles the outline: an ellipse from 0.75 to 17.25 paints out to 0 and
        // 18, which fills the widget without cutting the ring.
        painter.drawEllipse(QRectF(0.75, 0.75, 16.5, 16.5));
    }
};

// Empties a layout for good. takeAt() hands over the item but not the widget it manages, so both
// are deleted here; an inner layout is emptied first, then deleted as the item itself.
void statsClear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            delete w;
        if (QLayout* inner = item->layout())
            statsClear(inner);
        delete item;
    }
}

} // namespace

PostStatsRow::PostStatsRow(const Post& post, QWidget* parent)
    : QWidget(parent)
    , m_post(post) {
    setObjectName(u"postStatsRow"_s);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    rebuild();
}

void PostStatsRow::setPost(const Post& post) {
    // Compares only the counts this row draws, and must do so before m_post is overwritten below.
    const bool same =
        post.reactionCounts == m_post.reactionCounts &&
        post.commentsCount == m_post.commentsCount && post.sharesCount == m_post.sharesCount &&
        post.copiesCount == m_post.copiesCount && post.viewsCount == m_post.viewsCount;
    // Stored even when the counts are equal, so the row's copy keeps up with the post's other
    // fields.
    m_post = post;
    if (!same)
        rebuild();
}

// Starts from an empty row and reset getters, so a post that lost its reactions reports no kinds,
// an empty total and width 0.
void PostStatsRow::rebuild() {
    statsClear(m_row);
    m_kinds.clear();
    m_total.clear();
    m_circlesWidth = 0;
    const bool dark = ThemeData::of(this).isDark();
    const QColor tint = dark ? QColor(Qt::white) : QColor(0x757575);

    if (!m_post.reactionCounts.isEmpty()) {
        const auto top = PostCardRules::topReactions(m_post.reactionCounts, 3);
        auto* summary = new TapArea(this);
        summary->setObjectName(u"reactionSummary"_s);
        auto* line = new QHBoxLayout(summary);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto* circles = new QWidget(summary);
        // The first circle takes 18 px and each further one adds 12, since neighbours overlap by
        // 6: three kinds give 18 + 12 × 2 = 42.
        m_circlesWidth = 18 + 12 * (int(top.size()) - 1);
        circles->setFixedSize(m_circlesWidth, 18);
        // Rank i stands i × 12 from the right edge; later circles are drawn over earlier ones.
        for (int i = 0; i < top.size(); ++i) {
            auto* circle = new StatsReactionCircle(top.at(i).first, circles);
            // With three kinds the circles land at x 24, 12 and 0, so the first kind is rightmost.
            circle->move(m_circlesWidth - 18 - i * 12, 0);
            m_kinds.append(top.at(i).first);
        }
        line->addWidget(circles);
        // The total is taken from the whole map, so it also counts kinds beyond the three that
        // have a circle.
        m_total =
            NumberFormatUtil::prettyCount(PostCardRules::totalReactions(m_post.reactionCounts));
        auto* total = new QLabel(m_total, summary);
        total->setObjectName(u"reactionTotal"_s);
        QFont font = total->font();
        font.setPixelSize(13);
        font.setWeight(QFont::Medium);
        total->setFont(font);
        line->addWidget(total);
        connect(summary, &TapArea::tapped, this, &PostStatsRow::reactionDetailsRequested);
        m_row->addWidget(summary);
    }
    // Added even without a summary, so the counters keep to the far end of the row.
    m_row->addStretch(1);

    struct Counter {
        const char16_t* name;
        const char16_t* icon;
        int value;
    };
    const Counter counters[] = {
        {u"commentsCounter", u"chat_bubble_outline", m_post.commentsCount},
        {u"sharesCounter", u"share", m_post.sharesCount},
        {u"copiesCounter", u"content_copy", m_post.copiesCount},
        {u"viewsCounter", u"visibility", m_post.viewsCount},
    };
    // Stays true until a counter is drawn. It keeps the 8 px gap between counters only, and at the
    // end tells whether there were any.
    bool first = true;
    for (const Counter& counter : counters) {
        if (counter.value < 1)
            continue;
        if (!first)
            m_row->addSpacing(8);
        first = false;
        auto* group = new QWidget(this);
        group->setObjectName(QString::fromUtf16(counter.name));
        auto* line = new QHBoxLayout(group);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        line->addWidget(new IconLabel(QString::fromUtf16(counter.icon), 14, tint, group));
        auto* value = new QLabel(NumberFormatUtil::prettyCount(counter.value), group);
        QFont font = value->font();
        font.setPixelSize(12);
        value->setFont(font);
        value->setStyleSheet(u"color: "_s + tint.name() + u";"_s);
        line->addWidget(value);
        m_row->addWidget(group);
    }
    // With no reactions and no counter of at least 1, `first` is still true and the whole row
    // hides, taking no space in the card.
    setVisible(!m_post.reactionCounts.isEmpty() || !first);
}

} // namespace halvio
