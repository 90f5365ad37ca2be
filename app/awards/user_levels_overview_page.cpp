/*
 * Shows the ladder of user levels: a header with the current level and the progress to the next,
 * and one card per level that opens a sheet with requirements and tips. The constructor starts two
 * independent things, the entrance animation and the loading of the counts; cards built while the
 * animation runs get a scale effect that it drives, later ones appear at full size.
 * _loadUserStats() sets m_stats and m_level together, then showLoaded() builds either the error
 * view or the header and grid. The header and progress builders dereference both members, so they
 * may run only once counts have been loaded.
 */
#include "app/awards/user_levels_overview_page.h"

#include "app/awards/awards_api.h"
#include "app/awards/awards_logging.h"
#include "app/awards/awards_ui.h"
#include "app/awards/scale_in_effect.h"
#include "app/badges/user_level_badge.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/shimmer.h"
#include "platform/ui/spawn.h"

#include <QEasingCurve>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// A card that reports a click on itself.
class LevelTapCard : public QFrame {
public:
    // May be empty. It must not delete the card directly, because the base handler still runs on
    // it afterwards.
    std::function<void()> onTap;
    using QFrame::QFrame;

protected:
    // Needs the release to happen inside the card, so dragging off it cancels the click. Clicks on
    // the labels arrive here too, as Qt passes unhandled mouse events up to the parent.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            onTap)
            onTap();
        QFrame::mouseReleaseEvent(event);
    }
};

// The pixmap is made for the parent's pixel ratio, while the fixed size is in logical pixels, so
// the icon takes the same room on any screen.
QLabel* levelIconOf(UserLevel level, int size, QWidget* parent) {
    auto* icon = new QLabel(parent);
    icon->setPixmap(UserLevelBadge::iconPixmap(level, size, parent->devicePixelRatioF()));
    icon->setFixedSize(size, size);
    return icon;
}

// Expects progress from 0 to 1. QProgressBar ignores a value outside its range, so a larger one
// would leave the bar unset.
QProgressBar* levelBar(double progress, const QColor& color, QWidget* parent) {
    auto* b = new QProgressBar(parent);
    b->setRange(0, 1000);
    // A range of 1000 gives steps of a tenth of a percent: 0.4567 becomes 456.
    b->setValue(int(progress * 1000));
    b->setTextVisible(false);
    b->setFixedHeight(8);
    b->setStyleSheet(AwardsUi::barStyle(color, AppTheme::getBorderColor(parent), 4));
    return b;
}

} // namespace

UserLevelsOverviewPage::UserLevelsOverviewPage(QString userId, AwardsApi& api, QWidget* parent)
    : QWidget(parent)
    , m_userId(std::move(userId))
    , m_api(api) {
    QVBoxLayout* body =
        AwardsUi::scaffold(this, u"مستويات المستخدمين"_s, u"userLevelsOverviewPage"_s);
    auto* holder = new QWidget(this);
    m_stack = new QStackedLayout(holder);
    m_stack->addWidget(_buildLoadingSkeleton());
    body->addWidget(holder, 1);
    // Runs while the counts load; cards shown meanwhile join it where it stands.
    m_entrance = new QVariantAnimation(this);
    // No easing curve is set, so the value runs linearly from 0 to 1 and stands for the elapsed
    // share of the time; cardScale() does the easing for each card.
    m_entrance->setStartValue(0.0);
    m_entrance->setEndValue(1.0);
    m_entrance->setDuration(kEntranceMs);
    connect(m_entrance, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The position in m_cardEffects is the card's index in the grid. An entry turns null when
        // its card is deleted, because the card owns its effect.
        for (int i = 0; i < m_cardEffects.size(); ++i)
            if (m_cardEffects[i])
                m_cardEffects[i]->setScale(cardScale(i, value.toDouble()));
    });
    // Sets full size outright, so no card depends on what cardScale() gives for the last step. The
    // effects stay on their cards; only the list is emptied.
    connect(m_entrance, &QVariantAnimation::finished, this, [this] {
        for (const QPointer<ScaleInEffect>& effect : std::as_const(m_cardEffects))
            if (effect)
                effect->setScale(1.0);
        m_cardEffects.clear();
    });
    m_entrance->start();
    // Started after m_entrance and m_stack exist, because the task runs at once up to its first
    // suspension and showLoaded() reads both.
    spawn(_loadUserStats(), u"levels overview"_s);
}

// Staggers the cards: each starts a tenth of the run after the one before and takes half of the
// run, cut off at the end. Card 2 moves from 0.2 to 0.7, while card 7 has only 0.7 to 1.0 and so
// grows faster.
double UserLevelsOverviewPage::cardScale(int index, double progress) {
    const double start = 0.1 * index;
    const double end = std::min(0.5 + 0.1 * index, 1.0);
    if (progress <= start)
        return 0.0;
    if (progress >= end)
        return 1.0;
    // OutBack goes past its target before settling, so the scale exceeds 1 for a while: card 2 at
    // progress 0.45 is halfway through its window and stands at about 1.09.
    static const QEasingCurve overshoot(QEasingCurve::OutBack);
    // The divisor cannot be zero here: progress lies strictly between start and end once both
    // checks above have passed.
    return overshoot.valueForProgress((progress - start) / (end - start));
}

bool UserLevelsOverviewPage::isEntering() const {
    return m_entrance && m_entrance->state() == QAbstractAnimation::Running;
}

// All three minimums must be reached, and reaching one exactly counts. Without counts only the
// Newbie level is taken as unlocked.
bool UserLevelsOverviewPage::_isLevelUnlocked(UserLevel level) const {
    if (!m_stats)
        return level == UserLevel::Newbie;
    const UserLevelInfo& info = UserLevelSystem::getLevelInfo(level);
    return m_stats->followers >= info.minFollowers && m_stats->posts >= info.minPosts &&
           m_stats->views >= info.minViews;
}

// Empty without counts and at the highest level, where there is nothing to progress to.
QString UserLevelsOverviewPage::progressText() const {
    if (!m_stats || !m_level || !UserLevelSystem::getNextLevel(*m_level))
        return {};
    // Progress is worked out from the level and the followers alone, so it can be far along while
    // posts or views still fall short of the next level.
    const double p = UserLevelSystem::calculateProgress(*m_level, m_stats->followers);
    // Truncated, not rounded: 0.999 gives "99%".
    return QString::number(int(p * 100)) + u"%"_s;
}

// Picks one of four lists: level already reached, level still locked, current level at the top, or
// current level with a next one. The unlocked flag matters only for a level that is not the
// current one.
QStringList UserLevelsOverviewPage::_getTipsForLevel(UserLevel level, bool isCurrent,
                                                     bool unlocked) {
    if (!isCurrent && unlocked)
        return {u"مبروك! لقد حققت متطلبات هذا المستوى بالفعل"_s,
                u"أدائك في هذا المستوى ممتاز، استمر كذلك"_s,
                u"ابحث عن فرص للتعاون مع المستخدمين الآخرين"_s,
                u"شارك خبراتك مع المبتدئين في المجتمع"_s, u"حافظ على جودة المحتوى وانتظام النشر"_s};
    if (!isCurrent)
        return {u"هذا المستوى مقفل حاليًا"_s,
                u"ركز على تحقيق متطلبات مستواك الحالي أولاً"_s,
                u"انشر محتوى أصلي ومفيد لجذب المتابعين"_s,
                u"تفاعل بانتظام مع المجتمع لزيادة المشاهدات"_s,
                u"استخدم الهاشتاغات المناسبة لوصول أوسع"_s,
                u"شارك تجاربك ومعرفتك مع الآخرين"_s};
    const std::optional<UserLevel> next = UserLevelSystem::getNextLevel(level);
    if (!next)
        return {u"تهانينا! لقد وصلت إلى أعلى مستوى في المنصة 🏆"_s,
                u"استمر في نشر المحتوى المفيد والتفاعل مع المجتمع"_s,
                u"كن قدوة للمستخدمين الجدد وساعدهم في رحلتهم"_s};
    // The figures are the next level's minimums in full, not what the user still lacks.
    const UserLevelInfo& n = UserLevelSystem::getLevelInfo(*next);
    return {u"للانتقال إلى مستوى \""_s + n.name + u"\" تحتاج إلى:"_s,
            u"جمع "_s + QString::number(n.minFollowers) + u" متابع"_s,
            u"نشر "_s + QString::number(n.minPosts) + u" منشور على الأقل"_s,
            u"الحصول على "_s + QString::number(n.minViews) + u" مشاهدة إجمالية"_s,
            u"انشر محتوى متنوع وعالي الجودة بانتظام"_s,
            u"تفاعل مع منشورات الآخرين واترك تعليقات مفيدة"_s,
            u"شارك في المجتمعات والمساحات النشطة"_s};
}

// Runs once from the constructor and again from the retry button. loaded() is emitted after a
// failure as well, once the error view is in place.
QCoro::Task<> UserLevelsOverviewPage::_loadUserStats() {
    QPointer self{this};
    m_loading = true;
    // Index 0 is the skeleton, added first in the constructor. Showing it also hides the error
    // view, so retry cannot be pressed again during a load.
    m_stack->setCurrentIndex(0);
    std::optional<LevelCounts::Counts> counts;
    // A failure is logged and leaves counts empty, which the code after the await reads as the
    // sign of failure.
    try {
        counts = co_await m_api.fetchLevelCounts(m_userId);
    } catch (const std::exception& e) {
        qCDebug(lcAwards) << "Failed to load stats from Supabase:" << ErrorUtils::errorText(e);
    }
    // The page may have been destroyed during the await; from here on members are used again.
    if (!self)
        co_return;
    m_loading = false;
    // m_stats and m_level are set as a pair, so code that finds m_stats filled may dereference
    // m_level. A failed load leaves both as they were.
    if (counts) {
        m_stats = counts;
        m_level =
            UserLevelSystem::calculateUserLevel(counts->followers, counts->posts, counts->views);
    }
    showLoaded();
    Q_EMIT loaded();
}

void UserLevelsOverviewPage::showLoaded() {
    // The old content may be the error view whose retry button started this load, so it is deleted
    // later, from the event loop, and not on the spot.
    if (m_content) {
        m_stack->removeWidget(m_content);
        // Out of the tree at once: a look-up meanwhile finds only the new content.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    // Depends on m_stats and not on the outcome of the latest load: the error view appears only if
    // no load has brought counts yet.
    if (!m_stats) {
        m_content = _buildErrorView();
    } else {
        QVBoxLayout* col = nullptr;
        QScrollArea* area = AwardsUi::scroll(this, &col);
        col->addWidget(_buildCurrentLevelHeader(area->widget()));
        col->addWidget(_buildLevelsGrid(area->widget()));
        col->addStretch();
        m_content = area;
    }
    m_stack->addWidget(m_content);
    m_stack->setCurrentWidget(m_content);
}

QWidget* UserLevelsOverviewPage::_buildLoadingSkeleton() {
    return AwardsUi::gridSkeleton(this, u"levelsSkeleton"_s, 140, 16, 120);
}

QWidget* UserLevelsOverviewPage::_buildErrorView() {
    auto* box = new QWidget(this);
    box->setObjectName(u"levelsError"_s);
    auto* col = new QVBoxLayout(box);
    col->addStretch();
    auto* text = AwardsUi::label(u"تعذر تحميل المستوى"_s, box, 16);
    text->setObjectName(u"levelsErrorText"_s);
    text->setAlignment(Qt::AlignCenter);
    col->addWidget(text);
    auto* retry = new QPushButton(u"إعادة المحاولة"_s, box);
    retry->setObjectName(u"levelsRetry"_s);
    // With the page as context object, Qt drops the connection when the page goes away.
    connect(retry, &QPushButton::clicked, this,
            [this] { spawn(_loadUserStats(), u"levels overview"_s); });
    col->addWidget(retry, 0, Qt::AlignCenter);
    col->addStretch();
    return box;
}

// Needs m_level to be set, which showLoaded() ensures by calling it only when m_stats is filled.
QWidget* UserLevelsOverviewPage::_buildCurrentLevelHeader(QWidget* parent) {
    const UserLevelInfo& info = UserLevelSystem::getLevelInfo(*m_level);
    auto* frame = new QFrame(parent);
    frame->setObjectName(u"currentLevelHeader"_s);
    // The object name in the selector keeps the gradient and border off the labels inside, which
    // are QFrames too.
    frame->setStyleSheet(
        u"QFrame#currentLevelHeader{background:qlineargradient(x1:0,y1:0,x2:1,"
        u"y2:1,stop:0 %1,stop:1 %2);border:1px solid %3;border-radius:16px;}"_s.arg(
            AwardsUi::rgba(info.color, 38), AwardsUi::rgba(info.color, 10),
            AwardsUi::rgba(info.color, 77)));
    auto* col = new QVBoxLayout(frame);
    col->setContentsMargins(16, 16, 16, 16);
    auto* top = new QHBoxLayout;
    top->addWidget(levelIconOf(*m_level, 56, frame));
    auto* texts = new QVBoxLayout;
    texts->addWidget(AwardsUi::label(u"مستواك الحالي"_s, frame, 13));
    auto* name = AwardsUi::label(info.name, frame, 24, true, info.color);
    name->setObjectName(u"currentLevelName"_s);
    texts->addWidget(name);
    texts->addWidget(AwardsUi::label(info.description, frame, 13));
    top->addLayout(texts, 1);
    col->addLayout(top);
    // _buildProgressBar() dereferences the next level without a check, so this test has to come
    // first; at the highest level the header has no bar.
    if (UserLevelSystem::getNextLevel(*m_level))
        col->addWidget(_buildProgressBar(frame));
    return frame;
}

// Name and colour come from the level being aimed at, not from the current one.
QWidget* UserLevelsOverviewPage::_buildProgressBar(QWidget* parent) {
    const UserLevelInfo& next =
        UserLevelSystem::getLevelInfo(*UserLevelSystem::getNextLevel(*m_level));
    auto* box = new QWidget(parent);
    box->setObjectName(u"levelProgress"_s);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 8, 0, 0);
    auto* line = new QHBoxLayout;
    line->addWidget(AwardsUi::label(u"التقدم نحو "_s + next.name, box, 13), 1);
    auto* percent = AwardsUi::label(progressText(), box, 13, true, next.color);
    percent->setObjectName(u"levelProgressPercent"_s);
    line->addWidget(percent);
    col->addLayout(line);
    // Bar and percent text use the same calculation and so agree: 0.4567 fills 456 of 1000 and
    // reads "45%".
    col->addWidget(levelBar(UserLevelSystem::calculateProgress(*m_level, m_stats->followers),
                            next.color, box));
    return box;
}

QWidget* UserLevelsOverviewPage::_buildLevelsGrid(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 8, 0, 0);
    col->addWidget(AwardsUi::label(u"جميع المستويات"_s, box, 17, true));
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    // Effects of a previous grid must go first, or the new ones would be appended behind them and
    // their list positions would no longer match the card indexes.
    m_cardEffects.clear();
    // Read once for the whole grid, so either all cards get an effect or none does.
    const bool entering = isEntering();
    const double progress = entering ? m_entrance->currentValue().toDouble() : 1.0;
    for (int i = 0; i < UserLevelSystem::kLevelCount; ++i) {
        // The cast relies on the level values running from 0 to kLevelCount - 1 without gaps.
        QWidget* card = _buildLevelCard(UserLevel(i), box);
        if (entering) {
            auto* effect = new ScaleInEffect(card);
            // Set at once from the animation's current value, so a card does not flash at full
            // size before the next tick. At progress 0.45 card 2 joins at about 1.09 and card 5,
            // whose window opens at 0.5, at 0.
            effect->setScale(cardScale(i, progress));
            card->setGraphicsEffect(effect);
            m_cardEffects.append(effect);
        }
        // Two cards to a row: card 3 lands in row 1, column 1.
        grid->addWidget(card, i / 2, i % 2);
    }
    col->addLayout(grid);
    return box;
}

QWidget* UserLevelsOverviewPage::_buildLevelCard(UserLevel level, QWidget* parent) {
    const UserLevelInfo& info = UserLevelSystem::getLevelInfo(level);
    // Comparing an empty optional with a level gives false, so without a loaded level no card is
    // current.
    const bool current = m_level == level;
    const bool unlocked = _isLevelUnlocked(level);
    auto* card = new LevelTapCard(parent);
    card->setObjectName(u"levelCard_"_s + QString::number(UserLevelSystem::levelNumber(level)));
    // Current takes precedence over unlocked, and the border below follows the same order.
    card->setProperty("levelState", current    ? u"current"_s
                                    : unlocked ? u"unlocked"_s
                                               : u"locked"_s);
    card->setCursor(Qt::PointingHandCursor);
    card->setMinimumHeight(150);
    const QString border = current    ? u"2px solid "_s + info.color.name()
                           : unlocked ? u"1px solid "_s + AwardsUi::rgba(info.color, 77)
                                      : u"1px solid #BDBDBD"_s;
    const QString fill =
        current ? AwardsUi::rgba(info.color, 30) : AppTheme::getSurfaceColor(this).name();
    card->setStyleSheet(u"QFrame#%1{background:%2;border:%3;border-radius:14px;}"_s.arg(
        card->objectName(), fill, border));
    auto* col = new QVBoxLayout(card);
    col->setAlignment(Qt::AlignCenter);
    auto* icon = levelIconOf(level, 44, card);
    if (!unlocked) {
        // QPixmap shares its data until written to, so painting changes this copy alone and not
        // the pixmap held elsewhere.
        QPixmap locked = icon->pixmap();
        QPainter p(&locked);
        // The painter works in logical pixels, hence the division: at ratio 2 a pixmap of 88 by 88
        // is covered by a rectangle of 44 by 44.
        p.fillRect(QRect(QPoint(0, 0), locked.size() / locked.devicePixelRatio()),
                   QColor(0, 0, 0, 110));
        // Centres the lock: (44 - 20) / 2 = 12. The offset has to change with either size.
        p.drawPixmap(12, 12, Icons::pixmap(u"lock"_s, Qt::white, 20, locked.devicePixelRatio()));
        // Painting must be finished before the pixmap is handed to the label.
        p.end();
        icon->setPixmap(locked);
    } else if (current) {
        QPixmap marked = icon->pixmap();
        QPainter p(&marked);
        // Puts the mark flush into the bottom right corner, as 28 + 16 = 44, the icon's size.
        p.drawPixmap(28, 28,
                     Icons::pixmap(u"check_circle"_s, info.color, 16, marked.devicePixelRatio()));
        p.end();
        icon->setPixmap(marked);
    }
    col->addWidget(icon, 0, Qt::AlignCenter);
    auto* name = AwardsUi::label(info.name, card, 15, true,
                                 unlocked || current ? info.color : QColor(0x9E9E9E));
    name->setAlignment(Qt::AlignCenter);
    col->addWidget(name);
    auto* desc = AwardsUi::label(info.description, card, 12);
    desc->setAlignment(Qt::AlignCenter);
    // Leaves room for two lines plus 2 pixels, so a long description cannot stretch its card: a
    // line spacing of 15 allows 32.
    desc->setMaximumHeight(desc->fontMetrics().lineSpacing() * 2 + 2);
    col->addWidget(desc);
    if (current) {
        auto* tag = AwardsUi::label(u"المستوى الحالي"_s, card, 11, true);
        AwardsUi::chip(tag, info.color, Qt::white);
        col->addWidget(tag, 0, Qt::AlignCenter);
    }
    // The level is captured by value; the page outlives the card, which sits in its widget tree
    // until it is replaced.
    card->onTap = [this, level] { _showLevelDetails(level); };
    return card;
}

// Builds the sheet's content without a parent, hands it to showBottomSheet() and returns it, so a
// caller can look into it; the cards ignore the result.
QWidget* UserLevelsOverviewPage::_showLevelDetails(UserLevel level) {
    const UserLevelInfo& info = UserLevelSystem::getLevelInfo(level);
    const bool current = m_level == level;
    auto* content = new QWidget;
    content->setObjectName(u"levelDetailsSheet"_s);
    // Set here because the content has no parent to inherit from at this point; its children take
    // the direction over.
    content->setLayoutDirection(Qt::RightToLeft);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 8, 20, 20);
    col->setSpacing(12);
    auto* top = new QHBoxLayout;
    top->addWidget(levelIconOf(level, 48, content));
    auto* texts = new QVBoxLayout;
    texts->addWidget(AwardsUi::label(info.name, content, 22, true, info.color));
    texts->addWidget(AwardsUi::label(info.description, content, 13));
    top->addLayout(texts, 1);
    // The pill comes after the stretching text column and so sits at the far end of the row.
    if (current) {
        auto* pill = AwardsUi::label(u"المستوى الحالي"_s, content, 12, true);
        AwardsUi::chip(pill, info.color, Qt::white, 10);
        top->addWidget(pill, 0, Qt::AlignTop);
    }
    col->addLayout(top);
    col->addWidget(_buildRequirementsSection(level, content));
    col->addWidget(_buildTipsSection(level, content));
    col->addStretch();
    BottomSheetOptions options;
    options.heightFraction = 0.7;
    options.minDragFraction = 0.5;
    options.maxDragFraction = 0.9;
    showBottomSheet(this, content, options);
    return content;
}

QWidget* UserLevelsOverviewPage::_buildRequirementsSection(UserLevel level, QWidget* parent) {
    const UserLevelInfo& info = UserLevelSystem::getLevelInfo(level);
    // Without counts all three are treated as zero, so a requirement is then met only where its
    // minimum is zero.
    const LevelCounts::Counts counts = m_stats.value_or(LevelCounts::Counts{});
    auto* box = new QWidget(parent);
    box->setObjectName(u"levelRequirements"_s);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(AwardsUi::label(u"المتطلبات للوصول لهذا المستوى:"_s, box, 15, true));
    col->addWidget(_buildRequirementItem(u"group"_s, u"المتابعون"_s, info.minFollowers,
                                         counts.followers, box));
    col->addWidget(
        _buildRequirementItem(u"article"_s, u"المنشورات"_s, info.minPosts, counts.posts, box));
    col->addWidget(
        _buildRequirementItem(u"visibility"_s, u"المشاهدات"_s, info.minViews, counts.views, box));
    return box;
}

// Shows the minimum, not the user's own number; that one only decides the colour and the check
// mark.
QWidget* UserLevelsOverviewPage::_buildRequirementItem(const QString& icon, const QString& label,
                                                       qint64 minimum, qint64 current,
                                                       QWidget* parent) {
    // Reaching the minimum is enough: 100 of 100 is met, 99 is not.
    const bool met = current >= minimum;
    const QColor color = met ? QColor(0x4CAF50) : QColor(0x9E9E9E);
    auto* row = new QWidget(parent);
    // The icon name doubles as the row's identifier, as in "requirement_group", so the three rows
    // need different icons.
    row->setObjectName(u"requirement_"_s + icon);
    row->setProperty("met", met);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    auto* i = new QLabel(row);
    i->setPixmap(Icons::pixmap(icon, color, 20, devicePixelRatioF()));
    line->addWidget(i);
    line->addWidget(AwardsUi::label(label + u": "_s, row, 14));
    line->addWidget(AwardsUi::label(QString::number(minimum), row, 14, true, color));
    line->addStretch();
    if (met) {
        auto* check = new QLabel(row);
        check->setPixmap(Icons::pixmap(u"check_circle"_s, color, 18, devicePixelRatioF()));
        line->addWidget(check);
    }
    return row;
}

QWidget* UserLevelsOverviewPage::_buildTipsSection(UserLevel level, QWidget* parent) {
    const QColor blue(0x1565C0);
    auto* box = new QFrame(parent);
    box->setObjectName(u"levelTips"_s);
    AwardsUi::box(box, QColor(blue.red(), blue.green(), blue.blue(), 26), QColor(), 12);
    auto* col = new QVBoxLayout(box);
    auto* head = new QHBoxLayout;
    auto* bulb = new QLabel(box);
    bulb->setPixmap(Icons::pixmap(u"lightbulb"_s, blue, 20, devicePixelRatioF()));
    head->addWidget(bulb);
    head->addWidget(AwardsUi::label(u"نصائح وإرشادات"_s, box, 15, true, blue), 1);
    col->addLayout(head);
    // Uses the same two tests as the level's card, so the tips match the state shown there.
    const QStringList tips = _getTipsForLevel(level, m_level == level, _isLevelUnlocked(level));
    for (const QString& tip : tips) {
        auto* line = AwardsUi::label(u"• "_s + tip, box, 13, false, blue);
        // All tip lines share one name, so a look-up has to ask for the list of children and not
        // for a single one.
        line->setObjectName(u"levelTip"_s);
        col->addWidget(line);
    }
    return box;
}

} // namespace halvio
