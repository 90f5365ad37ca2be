/*
 * Shows one profile as a clickable card and reports when the user opens it. The constructor builds
 * the rows from top to bottom out of the profile it is given, and nothing here refreshes them
 * later, so changed data needs a new card. Mouse and keyboard both end in the same opened signal,
 * which carries the profile kept at construction.
 */
#include "app/charity_jobs/jobs/professional_profile_card.h"

#include "app/charity_jobs/jobs/jobs_rules.h"
#include "app/charity_jobs/jobs/jobs_widgets.h"
#include "app/charity_jobs/jobs/status_pill.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio::jobs {

ProfessionalProfileCard::ProfessionalProfileCard(const ProfessionalProfile& profile,
                                                 QWidget* parent)
    : QFrame(parent)
    , m_profile(profile) {
    setObjectName(u"jobsProfileCard"_s);
    setAccessibleName(profile.fullName);
    setCursor(Qt::PointingHandCursor);
    // Lets the card take focus by Tab as well as by click. Without focus keyPressEvent would not
    // be reached.
    setFocusPolicy(Qt::StrongFocus);
    JobsWidgets::makeCard(this);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(6);

    auto* head = new QHBoxLayout;
    head->addWidget(JobsWidgets::avatar(profile.initial(), 44, this));
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(JobsWidgets::bold(profile.fullName, this));
    names->addWidget(JobsWidgets::grey(profile.jobTitle, this));
    head->addLayout(names, 1);
    auto* pill =
        new StatusPill(profile.isAvailable ? u"متاح"_s : u"غير متاح"_s,
                       profile.isAvailable ? QColor(QRgb(0x4CAF50)) : QColor(QRgb(0xFF9800)), this);
    pill->setObjectName(u"jobsAvailabilityPill"_s);
    head->addWidget(pill, 0, Qt::AlignTop);
    v->addLayout(head);

    auto* facts = new QHBoxLayout;
    facts->addWidget(
        JobsWidgets::infoRow(u"location_on"_s, profile.locationCity.value_or(u"غير محدد"_s), this));
    facts->addWidget(JobsWidgets::infoRow(u"work_history"_s, profile.experienceText(), this));
    v->addLayout(facts);

    // A bio of spaces alone is treated like a missing one, so it leaves no blank row.
    if (profile.bio && !profile.bio->trimmed().isEmpty()) {
        auto* bio = new QLabel(this);
        bio->setObjectName(u"jobsCardBio"_s);
        bio->setWordWrap(true);
        const QFontMetrics fm(bio->font());
        // Room for two lines of text plus two pixels. A longer bio is cut off at this height
        // rather than stretching the card.
        bio->setMaximumHeight(fm.lineSpacing() * 2 + 2);
        bio->setText(*profile.bio);
        v->addWidget(bio);
    }

    auto* money = new QHBoxLayout;
    // Without a category name no chip is added, and the salary moves to the start of the row.
    if (profile.categoryName) {
        auto* chip = new StatusPill(*profile.categoryName, QColor(QRgb(0xE3F2FD)), this);
        chip->setColors(QColor(QRgb(0xE3F2FD)), QColor(QRgb(0x1565C0)));
        money->addWidget(chip);
    }
    QLabel* salary = JobsWidgets::bold(profile.formattedSalary(), this);
    salary->setObjectName(u"jobsCardSalary"_s);
    JobsWidgets::tint(salary, QColor(QRgb(0x2E7D32)));
    money->addWidget(salary);
    money->addStretch();
    v->addLayout(money);

    auto* counts = new QHBoxLayout;
    counts->addWidget(JobsWidgets::infoRow(
        u"visibility"_s, QString::number(profile.profileViews) + u" مشاهدة"_s, this));
    counts->addWidget(JobsWidgets::infoRow(
        u"contact_mail"_s, QString::number(profile.contactCount) + u" تواصل"_s, this));
    counts->addStretch();
    counts->addWidget(JobsWidgets::grey(JobsRules::formatDate(profile.createdAt), this, 0.85));
    v->addLayout(counts);
}

void ProfessionalProfileCard::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that took the press, even when the pointer has left it.
    // The rectangle test therefore lets the user cancel a click by dragging off the card.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT opened(m_profile);
    QFrame::mouseReleaseEvent(event);
}

void ProfessionalProfileCard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        Q_EMIT opened(m_profile);
        // Returning here keeps the key event accepted, so the parent does not act on it too. Other
        // keys go on to QFrame.
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace halvio::jobs
