/*
 * Shows the people who visited a profile as a scrolling list of cards. The constructor settles
 * whether the profile is the reader's own, builds the fixed parts and starts the first load; the
 * refresh button runs the same load again. A load raises m_loading, awaits the API, stores the
 * outcome in m_visitors and redraws. show_() is the one place that fills m_list, and it works
 * purely from m_loading, m_visitors and m_own, so those must be set before it is called.
 */
#include "app/profiles/manage/profile_visitors_page.h"

#include "app/core/screen_opener.h"
#include "app/profiles/manage/person_row_skeleton.h"
#include "app/profiles/manage/profile_manage_api.h"
#include "app/profiles/manage/profile_manage_rules.h"
#include "app/social_graph/person_row.h"
#include "app/social_graph/screen_title.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

ProfileVisitorsPage::ProfileVisitorsPage(ProfileManageApi& api, std::optional<QString> userId,
                                         QWidget* parent)
    : ProfileVisitorsPage(api, std::move(userId), Options{}, parent) {}

ProfileVisitorsPage::ProfileVisitorsPage(ProfileManageApi& api, std::optional<QString> userId,
                                         Options options, QWidget* parent)
    : QWidget(parent)
    , m_api(api)
    , m_userId(std::move(userId))
    , m_options(std::move(options)) {
    setObjectName(u"profileVisitorsPage"_s);
    setLayoutDirection(Qt::RightToLeft);
    // Has to come before the title and the refresh button, since both depend on m_own.
    _checkIfOwnProfile();
    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    m_title = makeScreenTitle(m_own ? u"من زار ملفي الشخصي"_s : u"زوار الملف الشخصي"_s, this);
    bar->addWidget(m_title, 1);
    // On someone else's profile there is no refresh button and m_refreshButton stays null.
    if (m_own) {
        m_refreshButton = new QToolButton(this);
        m_refreshButton->setObjectName(u"visitorsRefresh"_s);
        m_refreshButton->setIcon(Icons::icon(u"refresh"_s));
        m_refreshButton->setToolTip(u"تحديث"_s);
        connect(m_refreshButton, &QToolButton::clicked, this,
                [this] { spawn(_refresh(), u"visitors refresh"_s); });
        bar->addWidget(m_refreshButton);
    }
    root->addLayout(bar);
    auto* scroll = new QScrollArea(this);
    // Lets the body grow to the viewport, which gives the stretches added in show_() room to push
    // the rows up or centre the empty message.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    m_list = new QVBoxLayout(body);
    m_list->setSpacing(6);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);
    // Needs m_list to exist. m_loading starts out true, so this first draw shows skeletons.
    show_();
    spawn(_loadVisitors(), u"profile visitors"_s);
}

ProfileManageApi& ProfileVisitorsPage::api() const {
    return m_api;
}

void ProfileVisitorsPage::_checkIfOwnProfile() {
    // A missing id, an empty id and the signed-in user's id all count as own. The order matters:
    // the dereference is reached only when m_userId holds a value.
    m_own = !m_userId || m_userId->isEmpty() || m_userId == api().currentUserId();
}

QCoro::Task<> ProfileVisitorsPage::_refresh() {
    co_await _loadVisitors();
}

QCoro::Task<> ProfileVisitorsPage::_loadVisitors() {
    // The page can be deleted while the request is out, so no member may be touched after the
    // await until this pointer has been checked.
    QPointer self{this};
    m_loading = true;
    show_();
    // The error text waits in a local because the catch block runs before the check that the page
    // still exists.
    std::optional<QString> failure;
    QList<ProfileVisitor> visitors;
    try {
        // A copy in the coroutine's own frame, so the argument stays valid for the whole request
        // even if the page goes away.
        const std::optional<QString> owner = m_userId;
        visitors = co_await api().getProfileVisitors(owner);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    // A failed load also drops visitors loaded earlier: the page then shows the empty state
    // together with the error message.
    m_visitors = failure ? QList<ProfileVisitor>{} : std::move(visitors);
    m_loading = false;
    show_();
    if (failure)
        showSnackBar(this, u"خطأ في تحميل الزوار: "_s + *failure);
}

// Returns a row without a parent; adding it to m_list in show_() gives it one.
QWidget* ProfileVisitorsPage::_buildVisitorCard(const ProfileVisitor& visitor) {
    auto* row = new PersonRow(visitor.id, visitor.name, visitor.avatarUrl, visitor.isVerified);
    row->setObjectName(u"visitorCard"_s);
    row->setAccessibleName(u"visitorCard_"_s + visitor.id);
    // Worded relative to the moment the card is built, so the text stays as it is until the next
    // show_().
    row->addLine(u"آخر زيارة: "_s + ProfileManageRules::formatVisitTime(
                                        visitor.lastVisitAt, QDateTime::currentDateTimeUtc()),
                 u"visitorLastVisit"_s);
    // A single visit gets no count line; from 2 upwards the number is shown.
    if (visitor.visitCount > 1)
        row->addLine(u"عدد الزيارات: "_s + QString::number(visitor.visitCount), u"visitorCount"_s);
    auto* arrow = new QLabel;
    arrow->setPixmap(Icons::pixmap(u"arrow_back_ios"_s, ThemeData::of(this).colors.icon, 16));
    row->addTrailing(arrow);
    connect(row, &PersonRow::activated, this, &ProfileVisitorsPage::_navigateToProfile);
    return row;
}

void ProfileVisitorsPage::_navigateToProfile(const QString& userId) {
    if (m_options.openProfile)
        m_options.openProfile(this, userId);
    else
        ScreenOpener::of(this).openProfile(this, userId, QString());
}

// Throws away the whole content of m_list and builds it again for the current state.
void ProfileVisitorsPage::show_() {
    // takeAt() hands the layout item to the caller, so it is deleted here, while its widget needs
    // separate removal. deleteLater() lets a widget finish an event it may still be handling.
    // Stretches have no widget.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // Loading wins over existing data, so a refresh replaces the cards with skeletons although
    // m_visitors still holds the previous list.
    if (m_loading) {
        for (int i = 0; i < 8; ++i)
            m_list->addWidget(new PersonRowSkeleton);
    } else if (m_visitors.isEmpty()) {
        auto* icon = new QLabel;
        icon->setPixmap(Icons::pixmap(u"visibility_off"_s, ThemeData::of(this).colors.hint, 64));
        icon->setAlignment(Qt::AlignCenter);
        auto* line = new QLabel(m_own ? u"لا يوجد زوار بعد"_s : u"لا يوجد زوار"_s);
        line->setObjectName(u"visitorsEmpty"_s);
        line->setAlignment(Qt::AlignCenter);
        QFont bold = line->font();
        bold.setBold(true);
        line->setFont(bold);
        auto* under =
            new QLabel(m_own ? u"لم يزر أحد ملفك الشخصي بعد"_s : u"لم يزر أحد هذا الملف الشخصي"_s);
        under->setObjectName(u"visitorsEmptyDetail"_s);
        under->setAlignment(Qt::AlignCenter);
        // Together with the stretch at the end, this centres the message vertically.
        m_list->addStretch(1);
        m_list->addWidget(icon);
        m_list->addWidget(line);
        m_list->addWidget(under);
    } else {
        for (const ProfileVisitor& v : m_visitors)
            m_list->addWidget(_buildVisitorCard(v));
    }
    // Keeps a short list at the top instead of spreading its rows over the full height.
    m_list->addStretch(1);
}

} // namespace halvio
