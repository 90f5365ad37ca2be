/*
 * Builds the whole sheet of reactors once, in the constructor: a header with the total, a tab bar
 * and a stack of pages. Tab and page indexes run in parallel, 0 for everybody and i + 1 for
 * m_kinds[i], and each of the two widgets follows the other's changes. The rows come from
 * ReactionDetailsRules by way of rowsOf, and buildList turns them into a scrolling column or a
 * grey message. Counts and reactors are separate inputs, so a kind with a count can still have an
 * empty page.
 */
#include "app/comments/controls/reaction_details_sheet.h"

#include "app/core/app_theme.h"
#include "app/reactions/reaction_visuals.h"
#include "app/social_graph/follow_button.h"
#include "app/social_graph/person_row.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/lottie_view.h"
#include "platform/ui/text_direction.h"
#include "platform/ui/theme_data.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Centred message used in place of a list. The colour is looked up inside the callback, so it is
// read afresh whenever that runs.
QLabel* detailsGreyText(const QString& text, int size, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(ThemeData::of(parent).font({qreal(size), QFont::Normal, {}}));
    AppTheme::onThemeChange(label, [label] {
        label->setStyleSheet(u"color: %1;"_s.arg(AppTheme::css(label, u"faintText"_s)));
    });
    return label;
}

} // namespace

// m_kinds is computed from the member m_counts, so m_counts has to stay declared before it in the
// class. follows is kept as a reference for the follow buttons and must outlive the sheet.
ReactionDetailsSheet::ReactionDetailsSheet(ReactionDetailsRules::ReactorsByKind loaded,
                                           QMap<ReactionType, int> counts, QString currentUserId,
                                           FollowRequestService& follows, QWidget* parent)
    : QWidget(parent)
    , m_loaded(std::move(loaded))
    , m_follows(follows)
    , m_counts(std::move(counts))
    , m_currentUserId(std::move(currentUserId))
    , m_kinds(ReactionDetailsRules::pageKinds(m_counts)) {
    setObjectName(u"reactionDetailsSheet"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(u"التفاعلات"_s, this);
    title->setFont(ThemeData::of(title).font({20, QFont::Bold, {}}));
    header->addWidget(title);
    header->addStretch(1);
    auto* total = new QLabel(QString::number(ReactionDetailsRules::total(m_counts)), this);
    total->setObjectName(u"reactionDetailsTotal"_s);
    total->setFont(ThemeData::of(total).font({16, QFont::Normal, {}}));
    header->addWidget(total);
    column->addLayout(header);

    // Leaves m_tabs and m_pages null, which currentPage and showPage check for. A map holding only
    // zero counts does not come here; its kinds still get tabs.
    if (m_kinds.isEmpty()) {
        auto* empty = detailsGreyText(u"لا توجد تفاعلات بعد"_s, 16, this);
        empty->setObjectName(u"reactionDetailsEmpty"_s);
        column->addWidget(empty, 1);
        return;
    }

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(u"reactionDetailsTabs"_s);
    m_tabs->setFixedHeight(50);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    m_tabs->setFont(ThemeData::of(this).font({14, QFont::DemiBold, {}}));
    AppTheme::onThemeChange(m_tabs, [tabs = m_tabs] {
        tabs->setStyleSheet(
            u"QTabBar::tab { color: %1; padding: 6px 12px; border: none; }"
            " QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }"_s.arg(
                AppTheme::css(tabs, u"mutedText"_s), AppTheme::css(tabs, u"infoAccent"_s)));
    });
    m_tabs->addTab(u"الكل"_s);
    // The kind at position i lands on tab i + 1. With counts of 2 and 5, tab 1 shows 5 and tab 2
    // shows 2.
    for (const ReactionType kind : m_kinds) {
        const int index = m_tabs->addTab(QString::number(m_counts.value(kind)));
        m_tabs->setTabIcon(index,
                           QIcon(ReactionVisuals::resourcePath(ReactionVisuals::assetPath(kind))));
        m_tabs->setTabToolTip(index, ReactionVisuals::displayName(kind));
    }
    m_tabs->setIconSize(QSize(20, 20));
    column->addWidget(m_tabs);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    AppTheme::onThemeChange(divider, [divider] {
        divider->setStyleSheet(u"color: %1;"_s.arg(AppTheme::css(divider, u"hairline"_s)));
    });
    column->addWidget(divider);

    m_pages = new QStackedWidget(this);
    // Pages must be added in the order of the tabs, because index alone ties the two together.
    m_pages->addWidget(_buildAllUsersList());
    for (const ReactionType kind : m_kinds)
        m_pages->addWidget(_buildUsersList(kind));
    column->addWidget(m_pages, 1);
    // Linked after both are filled, when both stand at index 0. The mutual links do not loop, as
    // each widget emits currentChanged only when its index really changes.
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    connect(m_pages, &QStackedWidget::currentChanged, m_tabs, &QTabBar::setCurrentIndex);
}

int ReactionDetailsSheet::currentPage() const {
    return m_pages ? m_pages->currentIndex() : 0;
}

// Moves the stack only; the tab follows through the signal. QStackedWidget ignores an index it
// does not have.
void ReactionDetailsSheet::showPage(int page) {
    if (m_pages)
        m_pages->setCurrentIndex(page);
}

// Works from the loaded reactors, not from the widgets, so page 0 can be asked for even when no
// pages were built.
QList<ReactionDetailsEntry> ReactionDetailsSheet::rowsOf(int page) const {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (page == 0)
        return ReactionDetailsRules::rows(m_loaded, std::nullopt, now);
    // Kind pages run from 1 to m_kinds.size(); page 1 is m_kinds[0], hence the shift by one below.
    if (page < 1 || page > m_kinds.size())
        return {};
    return ReactionDetailsRules::rows(m_loaded, m_kinds.at(page - 1), now);
}

QWidget* ReactionDetailsSheet::_buildAllUsersList() {
    return buildList(rowsOf(0), u"لا توجد تفاعلات بعد"_s, u"reactionDetailsPage_all"_s);
}

// Gets the page number back from the kind. The kinds are map keys and so unique, which makes
// indexOf exact.
QWidget* ReactionDetailsSheet::_buildUsersList(ReactionType kind) {
    const int page = int(m_kinds.indexOf(kind)) + 1;
    return buildList(rowsOf(page), u"لا توجد تفاعلات من هذا النوع"_s,
                     u"reactionDetailsPage_"_s + toString(kind));
}

QWidget* ReactionDetailsSheet::buildList(const QList<ReactionDetailsEntry>& rows,
                                         const QString& emptyText, const QString& objectName) {
    // The message takes the object name the list would have had, so a page is found under the same
    // name with or without rows.
    if (rows.isEmpty()) {
        auto* empty = detailsGreyText(emptyText, 14, this);
        empty->setObjectName(objectName);
        return empty;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(objectName);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(2);
    for (const ReactionDetailsEntry& entry : rows)
        column->addWidget(buildRow(entry, list));
    // Takes up the spare height, so a few rows stay at the top instead of spreading out.
    column->addStretch(1);
    scroll->setWidget(list);
    return scroll;
}

QWidget* ReactionDetailsSheet::buildRow(const ReactionDetailsEntry& entry, QWidget* parent) {
    const PostPerson& person = entry.reactor.person;
    // Only the display name is replaced. Sorting used the empty one, so nameless people come first
    // within the new rows and within the rest.
    const QString name = person.name.isEmpty() ? u"مستخدم"_s : person.name;
    auto* row = new PersonRow(person.id, name, person.avatarUrl,
                              person.isVerified || person.isGoldVerified, parent);
    row->setObjectName(u"reactionDetailsRow"_s);
    if (!person.username.isEmpty())
        row->addLine(TextDirection::isolate(u"@"_s + person.username),
                     u"reactionDetailsUsername"_s);
    if (entry.isNew) {
        auto* fresh = new QLabel(u"جديد"_s);
        fresh->setObjectName(u"reactionDetailsNew"_s);
        fresh->setFont(ThemeData::of(this).font({12, QFont::Bold, {}}));
        fresh->setStyleSheet(
            u"background: %1; color: %2; border-radius: 6px; padding: 1px 6px;"_s.arg(
                AppTheme::css(this, u"badgeRed"_s), AppTheme::css(this, u"onBadge"_s)));
        row->addTrailing(fresh);
    }
    // The current user's own row gets no follow button.
    if (person.id != m_currentUserId)
        row->addTrailing(
            new FollowButton(person.id, name, FollowButton::Options{.follows = &m_follows}));
    auto* picture = new QFrame;
    // The name is set before the style sheet because the selector reads it, and selecting by name
    // keeps the border off child widgets. Radius 16 is half of 32 and gives a circle; margins of 4
    // leave 32 - 2 × 4 = 24 for the picture.
    picture->setObjectName(u"reactionDetailsKind_"_s + toString(entry.kind));
    picture->setFixedSize(32, 32);
    picture->setStyleSheet(u"QFrame#%1 { border: 1px solid %2; border-radius: 16px; }"_s.arg(
        picture->objectName(), AppTheme::css(this, u"faintOutline"_s)));
    auto* inner = new QHBoxLayout(picture);
    inner->setContentsMargins(4, 4, 4, 4);
    inner->addWidget(_reactionAssetWidget(entry.kind, 24, picture));
    row->addTrailing(picture);
    connect(row, &PersonRow::activated, this, [this] { closeSheet(this); });
    return row;
}

QWidget* ReactionDetailsSheet::_reactionAssetWidget(ReactionType kind, int size, QWidget* parent) {
    // Without a usable animation an empty path is passed on; the still is passed in both cases.
    const bool animated =
        ReactionVisuals::hasLottie(kind) && !ReactionVisuals::lottiePath(kind).isEmpty();
    auto* view = new LottieView(
        animated ? ReactionVisuals::resourcePath(ReactionVisuals::lottiePath(kind)) : QString(),
        ReactionVisuals::resourcePath(ReactionVisuals::assetPath(kind)), QSize(size, size), parent);
    view->setLooping(false);
    view->setFixedSize(size, size);
    return view;
}

} // namespace halvio
