/*
 * Builds the sheet once, in the constructor, from top to bottom: heading, basic facts, bio,
 * contact buttons and statistics. The values come from the profile passed in and nothing reloads
 * them, so a changed profile needs a new sheet. The contact buttons do no work of their own; they
 * hand the profile and a request type to the page, which runs the request.
 */
#include "app/charity_jobs/jobs/profile_details_sheet.h"

#include "app/charity_jobs/jobs/jobs_rules.h"
#include "app/charity_jobs/jobs/jobs_widgets.h"
#include "app/charity_jobs/jobs/new_job_seekers_page.h"
#include "app/charity_jobs/jobs/status_pill.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio::jobs {

ProfileDetailsSheet::ProfileDetailsSheet(NewJobSeekersPage* page,
                                         const ProfessionalProfile& profile, QWidget* parent)
    : QWidget(parent)
    , m_page(page)
    , m_profile(profile) {
    setObjectName(u"jobsProfileDetails"_s);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 8, 20, 20);
    v->setSpacing(8);

    auto* head = new QHBoxLayout;
    head->addWidget(JobsWidgets::avatar(profile.initial(), 64, this));
    auto* names = new QVBoxLayout;
    names->addWidget(JobsWidgets::bold(profile.fullName, this, 1.25));
    names->addWidget(JobsWidgets::grey(profile.jobTitle, this));
    // The colours are written without an alpha byte. `QColor(QRgb)` ignores alpha and yields an
    // opaque colour, so `0x4CAF50` does not turn out transparent.
    auto* pill =
        new StatusPill(profile.isAvailable ? u"متاح للعمل"_s : u"غير متاح"_s,
                       profile.isAvailable ? QColor(QRgb(0x4CAF50)) : QColor(QRgb(0xFF9800)), this);
    names->addWidget(pill);
    head->addLayout(names, 1);
    v->addLayout(head);

    v->addWidget(_buildSectionTitle(u"المعلومات الأساسية"_s));
    v->addWidget(
        JobsWidgets::infoRow(u"location_on"_s, profile.locationCity.value_or(u"غير محدد"_s), this));
    v->addWidget(JobsWidgets::infoRow(u"work_history"_s, profile.experienceText(), this));
    v->addWidget(
        JobsWidgets::infoRow(u"school"_s, profile.educationLevel.value_or(u"غير محدد"_s), this));
    // A missing category drops its row, whereas a missing city or education level keeps the row
    // and says "غير محدد".
    if (profile.categoryName)
        v->addWidget(JobsWidgets::infoRow(u"category"_s, *profile.categoryName, this));
    v->addWidget(JobsWidgets::infoRow(u"payments"_s, profile.formattedSalary(), this));

    // A bio of blanks counts as none, so no empty box appears under a title. The text itself is
    // shown untrimmed.
    if (profile.bio && !profile.bio->trimmed().isEmpty()) {
        v->addWidget(_buildSectionTitle(u"نبذة شخصية"_s));
        auto* bio = new QLabel(*profile.bio, this);
        bio->setWordWrap(true);
        bio->setMargin(10);
        // A label does not paint its `Window` colour by itself; without this the palette change
        // below would not show.
        bio->setAutoFillBackground(true);
        QPalette bp = bio->palette();
        bp.setColor(QPalette::Window, ThemeData::of(this).colors.surfaceContainerHighest);
        bio->setPalette(bp);
        v->addWidget(bio);
    }

    v->addWidget(_buildSectionTitle(u"التواصل"_s));
    auto* contact = new QHBoxLayout;
    if (profile.allowChatContact) {
        auto* chat = new QPushButton(Icons::icon(u"chat"_s, Qt::white, 18), u"إرسال رسالة"_s, this);
        chat->setObjectName(u"jobsSendMessage"_s);
        chat->setDefault(true);
        // The page is the connection's context, so the connection ends with the page as well as
        // with the button. The lambda holds its own copy of the profile, because the constructor's
        // reference may be gone when the click comes.
        connect(chat, &QPushButton::clicked, page, [page, p = profile] {
            spawn(page->_sendContactRequest(p, u"job_offer"_s), u"job chat"_s);
        });
        contact->addWidget(chat, 1);
    }
    if (profile.allowEmailContact) {
        auto* mail =
            new QPushButton(Icons::icon(u"email"_s, palette().color(QPalette::ButtonText), 18),
                            u"تواصل مهني"_s, this);
        mail->setObjectName(u"jobsSendEmail"_s);
        // Same path as the chat button, but with "networking" in place of "job_offer" as the
        // request type.
        connect(mail, &QPushButton::clicked, page, [page, p = profile] {
            spawn(page->_sendContactRequest(p, u"networking"_s), u"job mail"_s);
        });
        contact->addWidget(mail, 1);
    }
    v->addLayout(contact);

    v->addWidget(_buildSectionTitle(u"الإحصائيات"_s));
    auto* stats = new QHBoxLayout;
    stats->addWidget(JobsWidgets::statItem(u"visibility"_s, QString::number(profile.profileViews),
                                           u"مشاهدة"_s, QColor(QRgb(0x2196F3)), this),
                     1);
    stats->addWidget(JobsWidgets::statItem(u"contact_mail"_s, QString::number(profile.contactCount),
                                           u"تواصل"_s, QColor(QRgb(0x4CAF50)), this),
                     1);
    stats->addWidget(JobsWidgets::statItem(u"calendar_today"_s,
                                           JobsRules::formatDate(profile.createdAt),
                                           u"تاريخ الإنشاء"_s, QColor(QRgb(0x9E9E9E)), this),
                     1);
    v->addLayout(stats);
    // Takes up the spare height, so the sections stay together at the top of a tall sheet.
    v->addStretch();
}

QWidget* ProfileDetailsSheet::_buildSectionTitle(const QString& text) {
    QLabel* title = JobsWidgets::bold(text, this);
    QFont f = title->font();
    // Integer arithmetic from left to right: 16 * 4 is 64, and 64 / 3 gives 21 pixels. Writing `16
    // * (4 / 3)` would give 16.
    f.setPixelSize(16 * 4 / 3);
    title->setFont(f);
    title->setContentsMargins(0, 8, 0, 0);
    return title;
}

} // namespace halvio::jobs
