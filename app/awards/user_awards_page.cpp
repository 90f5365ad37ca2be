/*
 * Shows one user's medals as a grid of cards that each open a detail page. The constructor puts a
 * loading skeleton into a stacked layout and starts _loadState(), which syncs statistics, merges
 * local and server grants, fills the progress and eligibility tables and may grant medals locally.
 * showContent() then builds a new widget tree from these members, which the card and header
 * builders only read. Closing a detail page runs the load again. The page may be destroyed while a
 * load is suspended, so a QPointer is checked after each await.
 */
#include "app/awards/user_awards_page.h"

#include "app/awards/awards_api.h"
#include "app/awards/awards_logging.h"
#include "app/awards/awards_ui.h"
#include "app/awards/medal_detail_page.h"
#include "app/awards/progress_ring.h"
#include "app/awards/user_stats_sync.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "platform/ui/icons.h"
#include "platform/ui/line_cap.h"
#include "platform/ui/navigator.h"
#include "platform/ui/shimmer.h"
#include "platform/ui/spawn.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QColor kAwardsGreenAccent(0x69F0AE);

// The labels on a card leave mouse events unhandled, so Qt passes those up to the card, while the
// button consumes its own click and the detail page opens once.
class MedalCardFrame : public QFrame {
public:
    // May be empty, and a click then does nothing. It must not delete the card directly, because
    // the base handler still runs on it afterwards.
    std::function<void()> onTap;
    using QFrame::QFrame;

protected:
    // Acts on release and only with the pointer still inside, so dragging off the card before
    // letting go cancels the click.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            onTap)
            onTap();
        QFrame::mouseReleaseEvent(event);
    }
};

} // namespace

UserAwardsPage::UserAwardsPage(QString userId, AwardsServices services, QWidget* parent)
    : QWidget(parent)
    , m_userId(std::move(userId))
    , m_services(services) {
    // Both services are required; the check is gone in builds that compile assertions out.
    Q_ASSERT(m_services.api && m_services.sync);
    QVBoxLayout* body = AwardsUi::scaffold(this, u"الجوائز"_s, u"userAwardsPage"_s);
    auto* holder = new QWidget(this);
    m_stack = new QStackedLayout(holder);
    // The skeleton takes index 0 and keeps it, since content is added after it; _loadState()
    // relies on that index.
    m_stack->addWidget(_buildLoadingSkeleton());
    body->addWidget(holder, 1);
    // Comes last because a QCoro task runs at once up to its first suspension, and _loadState()
    // already uses m_stack.
    spawn(_loadState(), u"awards page"_s);
}

QString UserAwardsPage::cardPercent(double percent) {
    // The cast drops the fraction: 99.6 gives "99%", and "100%" appears only once the value
    // reaches 100.
    return QString::number(int(percent)) + u"%"_s;
}

// Compares ids against m_granted, which _loadState() fills; before the first load the answer is
// false for any medal.
bool UserAwardsPage::_isGranted(const MedalEntry& entry) const {
    for (const MedalEntry& g : m_granted)
        if (g.id == entry.id)
            return true;
    return false;
}

QCoro::Task<> UserAwardsPage::_onRefresh() {
    co_await _loadState();
}

QCoro::Task<> UserAwardsPage::_loadState() {
    QPointer self{this};
    m_loading = true;
    // The skeleton shows only until there is content; a refresh leaves the old cards up until
    // showContent() replaces them.
    if (!m_content)
        m_stack->setCurrentIndex(0);
    // These copies live in the coroutine frame, so they stay valid if the page is destroyed during
    // an await.
    const QString userId = m_userId;
    AwardsServices services = m_services;
    co_await services.sync->syncUserStats(userId, true);
    if (!self)
        co_return;
    QList<int> serverIds;
    // A failed fetch is only logged: serverIds stays empty and the page goes on with the grants
    // stored on this device.
    try {
        serverIds = co_await services.api->fetchGrantedMedalIds(userId);
    } catch (const std::exception& e) {
        qCDebug(lcAwards) << "granted medals not read:" << ErrorUtils::errorText(e);
    }
    if (!self)
        co_return;
    try {
        m_medals = MedalCatalogue::_fallbackMedals();
        m_dataSource = u"local"_s;
        m_loadFailed = false;
        // Joins both sources without duplicates: local ids 3 and 5 with server ids 5 and 9 give 3,
        // 5, 9. The result follows the catalogue's order, and ids the catalogue lacks drop out.
        // The store is read on each call, so calling it again picks up new grants.
        auto grantedList = [&] {
            QList<int> ids = LocalAwardsStore::getGrantedMedalIds(userId);
            for (int id : serverIds)
                if (!ids.contains(id))
                    ids.append(id);
            QList<MedalEntry> out;
            for (const MedalEntry& e : m_medals)
                if (ids.contains(e.id))
                    out.append(e);
            return out;
        };
        m_granted = grantedList();
        const LocalAwardsStore::Stats stats = LocalAwardsStore::getUserStats(userId);
        m_progress.clear();
        m_eligible.clear();
        bool newlyGranted = false;
        for (const MedalEntry& e : m_medals) {
            const MedalProgress p =
                MedalCatalogue::_computeProgressAndEligibility(e.conditions, stats);
            m_progress.insert(e.id, p.percent);
            m_eligible.insert(e.id, p.eligible);
            // Since m_granted includes the server's grants, a medal granted there is not granted
            // again on this device.
            if (p.eligible && e.id != MedalCatalogue::kManager &&
                e.id != MedalCatalogue::kFounder && !MedalCatalogue::needsReview(e.id) &&
                !_isGranted(e)) {
                if (LocalAwardsStore::grantMedalLocally(userId, e.id))
                    newlyGranted = true;
                else
                    qCDebug(lcAwards) << "medal not granted on this device:" << e.id;
            }
        }
        // m_granted was built before the loop; building it again lets the new grants show on the
        // cards of this same load.
        if (newlyGranted)
            m_granted = grantedList();
    } catch (const std::exception& e) {
        // After a failure the page is still built, from whatever was filled by then, with the
        // error text in the header's banner.
        qCDebug(lcAwards).noquote() << u"خطأ في تحميل حالة الجوائز: "_s + ErrorUtils::errorText(e);
        m_dataSource = u"error: "_s + ErrorUtils::errorText(e);
        m_loadFailed = true;
    }
    // The flag is cleared and the new widgets are in place before loaded() goes out, on failure
    // too, so a listener can inspect the finished page.
    m_loading = false;
    showContent();
    Q_EMIT loaded();
}

QWidget* UserAwardsPage::_buildLoadingSkeleton() {
    return AwardsUi::gridSkeleton(this, u"awardsSkeleton"_s, 90, 12, 150);
}

void UserAwardsPage::showContent() {
    // removeWidget() only takes the widget out of the layout; it still has to be unparented and
    // deleted.
    if (m_content) {
        m_stack->removeWidget(m_content);
        // Out of the tree at once: a look-up meanwhile finds only the new content.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    QVBoxLayout* col = nullptr;
    QScrollArea* area = AwardsUi::scroll(this, &col);
    col->addWidget(_buildHeader(area->widget()));
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    // Counts shown cards only, so skipping manager and founder leaves no gap: the third card shown
    // has i = 2 and lands in row 1, column 0.
    int i = 0;
    for (const MedalEntry& e : m_medals) {
        if (e.id == MedalCatalogue::kManager || e.id == MedalCatalogue::kFounder)
            continue;
        grid->addWidget(medalCard(e, area->widget()), i / 2, i % 2);
        ++i;
    }
    col->addLayout(grid);
    col->addStretch();
    m_content = area;
    m_stack->addWidget(m_content);
    m_stack->setCurrentWidget(m_content);
}

QWidget* UserAwardsPage::_buildHeader(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(AwardsUi::label(u"نظام الجوائز"_s, box, 20, true));
    col->addWidget(AwardsUi::label(
        u"الميداليات تُمنح كمكافأة على النشاط، التفاعل، والإبداع. الهدف هو التحفيز وتشجيع "
        u"المُساهمات القيّمة، وليست وسيلة للتمييز."_s,
        box, 14));
    col->addWidget(AwardsUi::label(
        u"هذا النظام يدوي في المرحلة الأولى — يمكن منح أو سحب الميداليات. سيصبح آليًا لاحقًا."_s, box,
        12));
    if (m_dataSource != u"unknown"_s) {
        const bool error = m_loadFailed;
        auto* banner = AwardsUi::label(error ? u"خطأ في جلب البيانات: "_s + m_dataSource.mid(6)
                                             : u"مصدر البيانات: fallback (محلي)"_s,
                                       box, 12, false, error ? QColor(0xC62828) : QColor(0x1565C0));
        banner->setObjectName(u"awardsSourceBanner"_s);
        const QColor tint = error ? AppTheme::getErrorColor(this) : AppTheme::getInfoColor(this);
        AwardsUi::chip(banner, QColor(tint.red(), tint.green(), tint.blue(), 30),
                       error ? QColor(0xC62828) : QColor(0x1565C0));
        banner->setWordWrap(true);
        col->addWidget(banner);
    }
    return box;
}

QWidget* UserAwardsPage::medalCard(const MedalEntry& entry, QWidget* parent) {
    const bool granted = _isGranted(entry);
    const bool eligible = m_eligible.value(entry.id, false);
    const double percent = m_progress.value(entry.id, 0);
    const auto [from, to] = MedalCatalogue::_gradientForMedal(entry.key);
    auto* card = new MedalCardFrame(parent);
    card->setObjectName(u"medalCard_"_s + entry.key);
    card->setProperty("granted", granted);
    card->setCursor(Qt::PointingHandCursor);
    card->setMinimumHeight(180);
    // The object name confines the style to this card; a bare QFrame rule would also reach the
    // labels, as QLabel derives from QFrame. Without a grant the border turns transparent but
    // keeps its 2px, so the contents do not shift.
    card->setStyleSheet(
        u"QFrame#%1{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 %2,stop:1 %3);"
        u"border:2px solid %4;border-radius:14px;}"_s.arg(
            card->objectName(), from.name(QColor::HexArgb), to.name(QColor::HexArgb),
            granted ? AwardsUi::rgba(QColor(0x4CAF50), 56) : u"transparent"_s));
    auto* col = new QVBoxLayout(card);
    auto* top = new QHBoxLayout;
    auto* picture = new QLabel(card);
    picture->setPixmap(
        MedalCatalogue::picture(entry, 56, 40, 30, QColor(0xB71C1C), devicePixelRatioF()));
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addStretch();
    auto* ringBox = new QVBoxLayout;
    // The ring takes a fraction and its text a whole percent: 45.7 becomes 0.457 and "45%".
    auto* ring =
        new ProgressRing(percent / 100.0, Qt::white, QColor(255, 255, 255, 61), 4, 52, card);
    ring->setObjectName(u"medalRing_"_s + entry.key);
    ring->setText(cardPercent(percent));
    ringBox->addWidget(ring, 0, Qt::AlignCenter);
    auto* status = new QLabel(card);
    status->setObjectName(u"medalStatus_"_s + entry.key);
    // Being eligible is enough for the check mark, while the chip at the bottom needs an actual
    // grant. A medal that needs review can thus show the mark without the chip.
    status->setProperty("unlocked", granted || eligible);
    status->setPixmap(
        granted || eligible
            ? Icons::pixmap(u"check_circle"_s, kAwardsGreenAccent, 18, devicePixelRatioF())
            : Icons::pixmap(u"lock"_s, QColor(255, 255, 255, 179), 18, devicePixelRatioF()));
    ringBox->addWidget(status, 0, Qt::AlignCenter);
    top->addLayout(ringBox);
    col->addLayout(top);
    auto* name = AwardsUi::label(entry.name, card, 15, true, Qt::white);
    col->addWidget(name);
    auto* desc = AwardsUi::label(entry.description, card, 12, false, QColor(255, 255, 255, 179));
    LineCap::apply(desc, 2);
    col->addWidget(desc);
    col->addStretch();
    auto* bottom = new QHBoxLayout;
    auto* more = new QPushButton(u"عرض المزيد"_s, card);
    more->setObjectName(u"medalMore_"_s + entry.key);
    AwardsUi::filledButton(more, QColor(255, 255, 255, 31), Qt::white, 8);
    QFont moreFont = more->font();
    moreFont.setPixelSize(13);
    moreFont.setBold(true);
    more->setFont(moreFont);
    bottom->addWidget(more);
    bottom->addStretch();
    if (granted) {
        auto* chip = AwardsUi::label(u"ممنوحة"_s, card, 12, true);
        chip->setObjectName(u"medalGranted_"_s + entry.key);
        AwardsUi::chip(chip, QColor(255, 255, 255, 61), kAwardsGreenAccent);
        bottom->addWidget(chip);
    }
    col->addLayout(bottom);
    // The entry is captured by value, because a reload replaces m_medals, where the reference
    // points, while the old cards still exist.
    connect(more, &QPushButton::clicked, this, [this, entry] { openDetail(entry); });
    card->onTap = [this, entry] { openDetail(entry); };
    return card;
}

void UserAwardsPage::openDetail(const MedalEntry& entry) {
    const PageResult closed =
        Navigator::of(this).push(new MedalDetailPage(entry, m_userId, *m_services.api));
    QPointer self{this};
    // Reloads whatever result the detail page closes with; the guard skips it if this page is gone
    // by then.
    closed.then(this, [self](const QVariant&) {
        if (self)
            spawn(self->_onRefresh(), u"awards page"_s);
    });
}

} // namespace halvio
