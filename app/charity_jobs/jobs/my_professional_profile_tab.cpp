/*
 * Shows the user's own professional profile inside the jobs page, or placeholders while the page
 * loads, or a prompt when there is no profile. The tab stores no profile data: the page's
 * stateChanged signal makes refresh throw the column away and build it again from the page.
 * Buttons and menu entries start coroutines on the page, whose reloads end in that same signal and
 * so bring the new state back here.
 */
#include "app/charity_jobs/jobs/my_professional_profile_tab.h"

#include "app/charity_jobs/jobs/jobs_widgets.h"
#include "app/charity_jobs/jobs/new_job_seekers_page.h"
#include "app/charity_jobs/jobs/status_pill.h"
#include "app/profiles/identity/user_skeleton.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio::jobs {

MyProfessionalProfileTab::MyProfessionalProfileTab(NewJobSeekersPage* page, QWidget* parent)
    : QWidget(parent)
    , m_page(page) {
    setObjectName(u"jobsMyProfileTab"_s);
    // The column must exist before refresh runs. Its bottom margin of 72 keeps the last card clear
    // of the page's floating button: one 44 high, placed 16 above the edge, takes up 60.
    m_content = JobsWidgets::scrollColumn(this, QMargins(12, 12, 12, 72), 12);
    connect(page, &NewJobSeekersPage::stateChanged, this, &MyProfessionalProfileTab::refresh);
    // This first call runs while the page is still in its own constructor, so it may read just the
    // state that the page has by then.
    refresh();
}

void MyProfessionalProfileTab::refresh() {
    JobsWidgets::clear(m_content);
    // Loading is tested first, so during a full reload placeholders replace a profile that is
    // still held from before.
    if (m_page->isLoading()) {
        JobsWidgets::addSkeletons(m_content, 6);
    } else if (!m_page->ownProfile()) {
        // This stretch and the one at the end centre the prompt vertically; the cards get just the
        // last one and stay at the top. The next clear removes the stretches too.
        m_content->addStretch();
        m_content->addWidget(_buildCreateProfilePrompt());
    } else {
        m_content->addWidget(_buildMyProfileCard());
        m_content->addWidget(_buildProfileStats());
    }
    m_content->addStretch();
}

QWidget* MyProfessionalProfileTab::_buildCreateProfilePrompt() {
    // The parent is the host inside the scroll area, not the tab itself, so the panel scrolls with
    // the column.
    auto* panel = new QFrame(m_content->parentWidget());
    panel->setObjectName(u"jobsCreatePrompt"_s);
    JobsWidgets::makeCard(panel);
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(12);
    auto* icon = new QLabel(panel);
    icon->setPixmap(Icons::pixmap(u"work"_s, ThemeData::of(panel).colors.hint, 56, 2.0));
    icon->setAlignment(Qt::AlignCenter);
    v->addWidget(icon);
    QLabel* heading = JobsWidgets::bold(u"أنشئ ملفك المهني"_s, panel, 1.3);
    heading->setAlignment(Qt::AlignCenter);
    v->addWidget(heading);
    QLabel* text =
        JobsWidgets::grey(u"أنشئ ملفًا مهنيًا مميزًا لعرض مهاراتك وخبراتك وجذب أصحاب العمل."_s, panel);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    v->addWidget(text);
    auto* create =
        new QPushButton(Icons::icon(u"add"_s, Qt::white, 20), u"إنشاء ملف مهني"_s, panel);
    create->setObjectName(u"jobsCreateProfileButton"_s);
    create->setDefault(true);
    // The lambda holds the page and not this tab or panel, because the panel can be rebuilt while
    // the editor's coroutine is still waiting. With no own profile held, the editor opens without
    // one to edit.
    connect(create, &QPushButton::clicked, m_page,
            [page = m_page] { spawn(page->_showCreateProfileDialog(), u"profile editor"_s); });
    v->addWidget(create);
    return panel;
}

QWidget* MyProfessionalProfileTab::_buildMyProfileCard() {
    // Needs an own profile, which refresh has checked before calling. The widgets take the values
    // as they are now; a later change shows after the next rebuild.
    const ProfessionalProfile& p = *m_page->ownProfile();
    auto* panel = new QFrame(m_content->parentWidget());
    panel->setObjectName(u"jobsMyProfileCard"_s);
    JobsWidgets::makeCard(panel);
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(JobsWidgets::avatar(p.initial(), 56, panel));
    auto* names = new QVBoxLayout;
    names->addWidget(JobsWidgets::bold(p.fullName, panel, 1.15));
    names->addWidget(JobsWidgets::grey(p.jobTitle, panel));
    head->addLayout(names, 1);

    auto* menuButton = new QToolButton(panel);
    menuButton->setObjectName(u"jobsProfileMenu"_s);
    menuButton->setAccessibleName(u"خيارات الملف"_s);
    menuButton->setIcon(Icons::icon(u"more_vert"_s, palette().color(QPalette::WindowText), 22));
    menuButton->setAutoRaise(true);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    // QToolButton does not take ownership in setMenu, so the button is made the menu's parent and
    // both go with the card.
    auto* menu = new QMenu(menuButton);
    const QColor iconColor = palette().color(QPalette::WindowText);
    QAction* edit = menu->addAction(Icons::icon(u"edit"_s, iconColor, 18), u"تعديل الملف"_s);
    edit->setData(u"edit"_s);
    // The two toggle entries name what a click will do, not the present state: an available
    // profile offers "pause" and the text for stopping. The pills further down show the state
    // itself.
    QAction* availability =
        menu->addAction(Icons::icon(p.isAvailable ? u"pause"_s : u"play_arrow"_s, iconColor, 18),
                        p.isAvailable ? u"إيقاف التوفر"_s : u"تفعيل التوفر"_s);
    availability->setData(u"toggle_availability"_s);
    QAction* privacy =
        menu->addAction(Icons::icon(p.isPublic ? u"lock"_s : u"public"_s, iconColor, 18),
                        p.isPublic ? u"جعل الملف خاص"_s : u"جعل الملف عام"_s);
    privacy->setData(u"toggle_privacy"_s);
    QAction* remove =
        menu->addAction(Icons::icon(u"delete"_s, QColor(QRgb(0xF44336)), 18), u"حذف الملف"_s);
    remove->setData(u"delete"_s);
    menuButton->setMenu(menu);
    // One handler serves the whole menu and tells entries apart by their data keys, so the visible
    // texts can change freely while each key must match its setData call. The key is read before a
    // coroutine starts, as the reload that follows deletes this card together with its actions.
    connect(menu, &QMenu::triggered, m_page, [page = m_page](QAction* action) {
        const QString value = action->data().toString();
        if (value == u"edit")
            spawn(page->_showCreateProfileDialog(), u"profile editor"_s);
        else if (value == u"toggle_availability")
            spawn(page->_toggleAvailability(), u"availability"_s);
        else if (value == u"toggle_privacy")
            spawn(page->_togglePrivacy(), u"privacy"_s);
        else if (value == u"delete")
            spawn(page->_showDeleteConfirmation(), u"delete profile"_s);
    });
    head->addWidget(menuButton, 0, Qt::AlignTop);
    v->addLayout(head);

    // Dark marks the positive state of either pill, available or public, and grey the opposite.
    const QColor dark{QRgb(0x212121)};
    const QColor grey{QRgb(0x9E9E9E)};
    auto* pills = new QHBoxLayout;
    auto* available = new StatusPill(p.isAvailable ? u"متاح للعمل"_s : u"غير متاح"_s,
                                     p.isAvailable ? dark : grey, panel);
    available->setObjectName(u"jobsMyAvailability"_s);
    auto* visibility =
        new StatusPill(p.isPublic ? u"ملف عام"_s : u"ملف خاص"_s, p.isPublic ? dark : grey, panel);
    visibility->setObjectName(u"jobsMyVisibility"_s);
    pills->addWidget(available);
    pills->addWidget(visibility);
    pills->addStretch();
    v->addLayout(pills);

    // City and education keep their rows with an "unspecified" text when the value is missing,
    // whereas a missing category drops its row.
    v->addWidget(
        JobsWidgets::infoRow(u"location_on"_s, p.locationCity.value_or(u"غير محدد"_s), panel));
    v->addWidget(JobsWidgets::infoRow(u"work_history"_s, p.experienceText(), panel));
    v->addWidget(
        JobsWidgets::infoRow(u"school"_s, p.educationLevel.value_or(u"غير محدد"_s), panel));
    if (p.categoryName)
        v->addWidget(JobsWidgets::infoRow(u"category"_s, *p.categoryName, panel));
    v->addWidget(JobsWidgets::infoRow(u"payments"_s, p.formattedSalary(), panel));
    // Trimming decides only whether there is something to show: a bio of spaces is skipped, any
    // other is displayed with its own spacing.
    if (p.bio && !p.bio->trimmed().isEmpty()) {
        v->addWidget(JobsWidgets::bold(u"نبذة شخصية:"_s, panel));
        auto* bio = new QLabel(*p.bio, panel);
        bio->setWordWrap(true);
        v->addWidget(bio);
    }
    return panel;
}

QWidget* MyProfessionalProfileTab::_buildProfileStats() {
    // Like the card, this needs an own profile to be present.
    const ProfessionalProfile& p = *m_page->ownProfile();
    auto* panel = new QFrame(m_content->parentWidget());
    panel->setObjectName(u"jobsProfileStats"_s);
    JobsWidgets::makeCard(panel);
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(16, 16, 16, 16);
    v->addWidget(JobsWidgets::bold(u"إحصائيات الملف"_s, panel));
    auto* row = new QHBoxLayout;
    const QColor color = palette().color(QPalette::WindowText);
    QWidget* views = JobsWidgets::statItem(u"visibility"_s, QString::number(p.profileViews),
                                           u"مشاهدة"_s, color, panel);
    views->setObjectName(u"jobsStatViews"_s);
    QWidget* contacts = JobsWidgets::statItem(u"contact_mail"_s, QString::number(p.contactCount),
                                              u"تواصل"_s, color, panel);
    contacts->setObjectName(u"jobsStatContacts"_s);
    // Views and contacts are counters stored in the profile, but this number is counted by the
    // page from the requests it has loaded. It therefore changes when the requests are reloaded,
    // even if the profile stays the same.
    QWidget* pending =
        JobsWidgets::statItem(u"notifications"_s, QString::number(m_page->pendingRequestCount()),
                              u"طلب جديد"_s, color, panel);
    pending->setObjectName(u"jobsStatPending"_s);
    // Equal stretch factors give the three items the same share of the row, whatever their text
    // lengths.
    row->addWidget(views, 1);
    row->addWidget(contacts, 1);
    row->addWidget(pending, 1);
    v->addLayout(row);
    return panel;
}

} // namespace halvio::jobs
