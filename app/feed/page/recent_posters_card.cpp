/*
 * Turns the posts held by the feed into a pill of overlapping avatars that opens a page when
 * clicked. setPosts reduces the posts to one per author, compares what would be drawn with what is
 * drawn now, and calls rebuild on a difference; rebuild deletes the old pill and lays out a new
 * one, or leaves none when too few authors are held. m_authors is the state the avatars, the extra
 * count, the size hint and the click read, so it has to be in place before rebuild runs. A click
 * hands over the ids of the whole list, then emits pageOpened.
 */
#include "app/feed/page/recent_posters_card.h"

#include "app/core/app_theme.h"
#include "app/feed/page/recent_posters_page.h"
#include "app/post_card/post_avatar.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The picture sits 2 px inside the ring on each side (28 + 2 + 2 = 32), and a step of 18 lets
// neighbouring rings overlap by 14 px. The offsets in RecentPosterRing depend on these diameters
// and must change with them.
constexpr int kRingDiameter = 32;
constexpr int kPictureDiameter = 28;
constexpr int kAvatarStep = 18;

// One avatar of the group: the picture inside a white ring.
class RecentPosterRing : public QWidget {
public:
    RecentPosterRing(const Post& post, QWidget* parent)
        : QWidget(parent) {
        setFixedSize(kRingDiameter, kRingDiameter);
        setObjectName(u"recent_poster_"_s + post.userId);
        auto* avatar = new PostAvatar(post.userAvatar, post.userName, kPictureDiameter,
                                      QColor(0xE3F2FD), this);
        avatar->setFallbackLetter(post.userName.isEmpty() ? u"?"_s : post.userName.left(1));
        avatar->setGeometry(2, 2, kPictureDiameter, kPictureDiameter);
    }

protected:
    // Paints just the white disc. The avatar is a child widget, which Qt paints after its parent,
    // so it covers the middle and leaves the rim as the ring.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(rect());
    }
};

QLabel* recentPostersWhiteText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setStyleSheet(
        u"color: %1; background: transparent;"_s.arg(AppTheme::css(label, u"onScrim"_s)));
    return label;
}

} // namespace

RecentPostersCard::RecentPostersCard(PostCardContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(&context) {
    setObjectName(u"recent_posters_card"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(0);
    setCursor(Qt::PointingHandCursor);
    rebuild();
}

// Walks the newest-first list backwards and keeps the first post met for each author. With posts
// [A2, B1, A1], all in the window, the result is [A1, B1]: A2 is skipped because A is already met.
// A post created exactly at the limit still counts, as the comparison is strict.
QList<Post> RecentPostersCard::recentAuthors(const QList<Post>& posts, const QDateTime& now,
                                             std::chrono::seconds window) {
    const QDateTime limit = now.addSecs(-window.count());
    QList<Post> authors;
    QSet<QString> met;
    for (auto it = posts.crbegin(); it != posts.crend(); ++it) {
        if (it->createdAt < limit || met.contains(it->userId))
            continue;
        met.insert(it->userId);
        authors.append(*it);
    }
    return authors;
}

void RecentPostersCard::setPosts(const QList<Post>& posts, const QDateTime& now) {
    QList<Post> authors =
        recentAuthors(posts, now.isValid() ? now : QDateTime::currentDateTimeUtc());
    // Rebuilding only when what is drawn changes keeps the feed's scrolling cheap.
    const auto drawn = [](const QList<Post>& list) {
        // The key covers the first five authors and, from five on, the total. Going from five to
        // six authors may leave the drawn avatars alike, yet the total turns from 5 to 6 and
        // brings the "+1" label; below five there is no pill, so the count is 0.
        QStringList out;
        for (const Post& p : list.mid(0, kMaxAvatars))
            out << p.userId << p.userName << p.userAvatar;
        out << QString::number(list.size() >= kMaxAvatars ? list.size() : 0);
        return out;
    };
    const bool same = drawn(authors) == drawn(m_authors);
    // Stored even when nothing drawn changed, so a click opens the newest set. It has to follow
    // the comparison, which reads the old list, and precede rebuild, which reads the new one.
    m_authors = std::move(authors);
    if (!same)
        rebuild();
}

QString RecentPostersCard::moreText() const {
    const qsizetype extra = m_authors.size() - kMaxAvatars;
    return extra > 0 ? u"+"_s + QString::number(extra) : QString();
}

void RecentPostersCard::rebuild() {
    // Deleting the pill takes its labels and rings with it and removes it from the layout. The
    // pointer is cleared because the early return below leaves no pill, and mouseReleaseEvent
    // tests for that.
    delete m_pill;
    m_pill = nullptr;
    if (!isShown()) {
        updateGeometry();
        return;
    }
    m_pill = new QFrame(this);
    m_pill->setObjectName(u"recent_posters_pill"_s);
    const QColor primary = ThemeData::of(this).colors.primary;
    m_pill->setStyleSheet(
        u"#recent_posters_pill { background: %1; border-radius: 20px; }"_s.arg(primary.name()));
    auto* row = new QHBoxLayout(m_pill);
    row->setContentsMargins(14, 6, 14, 6);
    row->setSpacing(8);
    row->addWidget(recentPostersWhiteText(u"تم النشر"_s, m_pill));

    // The first author met is drawn last, on top, furthest along.
    auto* group = new QWidget(m_pill);
    group->setObjectName(u"recent_posters_avatars"_s);
    // Four steps of 18 plus one full ring of 32 give a width of 104.
    group->setFixedSize(kAvatarStep * (kMaxAvatars - 1) + kRingDiameter, kRingDiameter);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < kMaxAvatars; ++i) {
        // isShown() has ensured at least five authors, so the index stays in range: i = 0 takes
        // author 4 and i = 4 takes author 0. Later children are stacked above earlier ones. Right
        // to left, the first ring lands at x = 72 and the last at 0.
        auto* ring = new RecentPosterRing(m_authors.at(kMaxAvatars - 1 - i), group);
        const int along = i * kAvatarStep;
        ring->move(rtl ? group->width() - kRingDiameter - along : along, 0);
    }
    row->addWidget(group);
    if (const QString more = moreText(); !more.isEmpty()) {
        auto* label = recentPostersWhiteText(more, m_pill);
        label->setObjectName(u"recent_posters_more"_s);
        // "+3" reads with its sign first, as written.
        label->setLayoutDirection(Qt::LeftToRight);
        row->addWidget(label);
    }
    auto* arrow = new QLabel(m_pill);
    arrow->setPixmap(Icons::pixmap(u"arrow_upward"_s, Qt::white, 18));
    arrow->setStyleSheet(u"background: transparent;"_s);
    row->addWidget(arrow);
    // The cast holds because the constructor installed a QHBoxLayout on the card.
    static_cast<QHBoxLayout*>(layout())->addWidget(m_pill, 0, Qt::AlignCenter);
    m_pill->show();
    updateGeometry();
}

QSize RecentPostersCard::sizeHint() const {
    // A card without a pill asks for no room; rebuild calls updateGeometry so the surrounding
    // layout asks again after each change.
    if (!isShown())
        return {0, 0};
    return QWidget::sizeHint();
}

void RecentPostersCard::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !m_pill ||
        !m_pill->geometry().contains(event->position().toPoint()))
        return;
    // Every recent author, not only the five drawn.
    QStringList ids;
    // The ids are gathered at the click, so a later setPosts does not change the page already
    // opened.
    for (const Post& p : m_authors)
        ids << p.userId;
    if (ids.isEmpty())
        return;
    Navigator::of(this).push(new RecentPostersPage(ids, *m_context));
    Q_EMIT pageOpened(ids);
}

} // namespace halvio
