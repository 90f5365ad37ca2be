/*
 * Shows a horizontal strip of story cards, one per author, behind a card for adding a story. A
 * stories stream delivers the list, which is reduced to each author's newest active story and
 * rebuilt into cards; tapping one opens the viewer for that author. Changes to the refresh
 * counter, blocks or story mutes replace the stream, and the old cards stay until the new one
 * delivers. Whether the bar is visible is held in the shared context, so hiding it leaves its
 * subscriptions running.
 */
#include "app/stories/stories_bar.h"

#include "app/social_graph/social_graph_events.h"
#include "app/stories/add_story_sheet.h"
#include "app/stories/stories_api.h"
#include "app/stories/stories_context.h"
#include "app/stories/stories_stream.h"
#include "app/stories/stories_visibility.h"
#include "app/stories/story_card.h"
#include "app/stories/story_viewer_page.h"
#include "platform/ui/icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    line->setStyleSheet(u"color: palette(mid);"_s);
    return line;
}

// A horizontal strip that the mouse wheel scrolls sideways.
class WheelToSide : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel)
            return false;
        // The filter's parent must be the scroll area: it is both the owner that deletes the
        // filter and the target to scroll.
        auto* area = qobject_cast<QScrollArea*>(parent());
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (!area || wheel->angleDelta().y() == 0)
            return false;
        QScrollBar* bar = area->horizontalScrollBar();
        // Turning the wheel down gives a negative delta, so -120 raises the bar's value by 120.
        // The bar clamps at its ends, yet the event is still consumed there, so a surrounding page
        // does not scroll. Purely sideways wheel events have a y of 0 and pass through above.
        bar->setValue(bar->value() - wheel->angleDelta().y());
        Q_UNUSED(watched);
        return true;
    }
};

} // namespace

StoriesBar::StoriesBar(StoriesContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context) {
    setObjectName(u"storiesBar"_s);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The content sits in a child of its own, so it can be hidden while the bar itself stays in
    // its parent's layout.
    m_body = new QWidget(this);
    outer->addWidget(m_body);
    outer->addStretch();
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    column->addWidget(divider(m_body));
    auto* top = new QHBoxLayout;
    top->setContentsMargins(8, 0, 8, 0);
    top->addStretch();
    m_close = new QToolButton(m_body);
    m_close->setObjectName(u"storiesBarClose"_s);
    m_close->setIcon(Icons::icon(u"close"_s, palette().windowText().color(), 20));
    m_close->setToolTip(u"إخفاء القصص"_s);
    m_close->setAccessibleName(u"إخفاء القصص"_s);
    m_close->setAutoRaise(true);
    top->addWidget(m_close);
    column->addLayout(top);

    m_scroll = new QScrollArea(m_body);
    m_scroll->setObjectName(u"storiesStrip"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    // The 24 covers the strip's top and bottom margins of 12 each, set below; change them
    // together.
    m_scroll->setFixedHeight(StoryCard::kHeight + 24 + 8);
    // Installed on the viewport because a scroll area receives its wheel events there.
    m_scroll->viewport()->installEventFilter(new WheelToSide(m_scroll));
    m_strip = new QWidget(m_scroll);
    m_cards = new QHBoxLayout(m_strip);
    m_cards->setContentsMargins(12, 12, 12, 12);
    m_cards->setSpacing(8);
    m_scroll->setWidget(m_strip);
    column->addWidget(m_scroll);
    column->addWidget(divider(m_body));

    connect(m_close, &QToolButton::clicked, this, [this] { m_context.visibility.hide(); });
    auto applyHidden = [this](bool hidden) {
        m_body->setVisible(!hidden);
        // Qt reads QWIDGETSIZE_MAX as no constraint, so showing the bar lifts the fixed height of
        // 0 instead of making the bar huge.
        setFixedHeight(hidden ? 0 : QWIDGETSIZE_MAX);
        if (hidden)
            setMinimumHeight(0);
        updateGeometry();
    };
    m_context.visibility.hidden.listen(this, applyHidden);
    // Applies the current value by hand, so a bar created while stories are hidden starts
    // collapsed.
    applyHidden(m_context.visibility.hidden.value());

    showSkeletons();
    if (m_context.refresh)
        m_context.refresh->listen(this, [this] { subscribe(); });
    if (SocialGraphEvents* graph = m_context.socialGraph) {
        connect(graph, &SocialGraphEvents::blockChanged, this, [this] { subscribe(); });
        connect(graph, &SocialGraphEvents::muteChanged, this,
                [this](const QString&, const QString& kind, bool) {
                    // Mutes of other kinds leave the list as it is, so they cost no new read.
                    if (SocialGraphEvents::hides(kind, u"stories"_s))
                        subscribe();
                });
    }
    subscribe();
}

// Keeps each author's newest active story and orders authors by where they first appear. Given A
// at 10:00, B at 9:50 and A at 10:05, the third replaces A's entry in place and the result is A,
// B. On equal times the first one stays.
QList<Story> StoriesBar::groupByAuthor(const QList<Story>& stories, const QDateTime& now) {
    QList<Story> out;
    // Maps an author to an index in out. The indexes stay right because entries are only appended
    // or overwritten, never removed.
    QHash<QString, qsizetype> at;
    for (const Story& s : stories) {
        if (!s.isActiveAt(now))
            continue;
        const auto found = at.constFind(s.userId);
        if (found == at.constEnd()) {
            at.insert(s.userId, out.size());
            out.append(s);
        } else if (s.createdAt > out.at(*found).createdAt) {
            out[*found] = s;
        }
    }
    return out;
}

// Without an api nothing is requested and the placeholders from the constructor stay.
void StoriesBar::subscribe() {
    if (!m_context.api)
        return;
    // The last list stays until the new stream delivers.
    StoriesStream* previous = m_stream;
    m_stream = m_context.api->storiesStream(this);
    connect(m_stream, &StoriesStream::delivered, this,
            [this, stream = m_stream.data()](const QList<Story>& stories) {
                // The replaced stream lives until its deferred deletion runs, so it could still
                // deliver. The captured pointer is only compared, never dereferenced, and a late
                // list is ignored.
                if (stream == m_stream)
                    showStories(stories);
            });
    connect(m_stream, &StoriesStream::failed, this, [this, stream = m_stream.data()] {
        // Unlike a new subscription, a failure of the current stream clears the list already
        // shown.
        if (stream == m_stream)
            showSkeletons();
    });
    if (previous)
        previous->deleteLater();
}

// Expired stories are filtered at the moment of delivery. An empty list still ends the loading
// state and leaves the add card alone in the strip.
void StoriesBar::showStories(const QList<Story>& stories) {
    m_shown = groupByAuthor(stories, QDateTime::currentDateTimeUtc());
    m_skeletons = false;
    rebuild();
    Q_EMIT listShown();
}

void StoriesBar::showSkeletons() {
    m_shown.clear();
    m_skeletons = true;
    rebuild();
}

void StoriesBar::rebuild() {
    // takeAt hands over the layout item but not its widget, so both are released separately.
    // Widgets go through deleteLater because a rebuild may be running inside a card's own signal.
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    if (m_skeletons) {
        for (int i = 0; i < 4; ++i)
            m_cards->addWidget(new StoryCard(StoryCard::Kind::Skeleton, m_strip));
    } else {
        auto* add = new StoryCard(StoryCard::Kind::Add, m_strip);
        connect(add, &StoryCard::tapped, this, &StoriesBar::openAddSheet);
        m_cards->addWidget(add);
        for (const Story& s : m_shown) {
            auto* card = new StoryCard(s, m_strip);
            // Copied for the lambda, which outlives the loop's reference. The viewer is opened by
            // author, not by the story on the card.
            const QString userId = s.userId;
            connect(card, &StoryCard::tapped, this, [this, userId] { openViewer(userId); });
            m_cards->addWidget(card);
        }
    }
    // Keeps the cards together at the leading edge. The loop above removes the stretch too, so
    // each rebuild adds it again.
    m_cards->addStretch();
}

void StoriesBar::openViewer(const QString& userId) {
    StoryViewerPage::open(this, m_context, userId);
}

void StoriesBar::openAddSheet() {
    // The empty prefill names no starting type, text or media.
    AddStorySheet::open(this, m_context, {});
}

} // namespace halvio
