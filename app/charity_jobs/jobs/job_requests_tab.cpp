/*
 * Lists the contact requests held by the page and passes the user's answer back to it. The tab
 * keeps no request data of its own: every stateChanged from the page runs refresh(), which empties
 * the column and builds it again from the page's current state. Accept and decline call the page
 * directly, and a changed status shows here once the page emits stateChanged.
 */
#include "app/charity_jobs/jobs/job_requests_tab.h"

#include "app/charity_jobs/jobs/jobs_rules.h"
#include "app/charity_jobs/jobs/jobs_widgets.h"
#include "app/charity_jobs/jobs/new_job_seekers_page.h"
#include "app/charity_jobs/jobs/status_pill.h"
#include "app/profiles/identity/user_skeleton.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio::jobs {

JobRequestsTab::JobRequestsTab(NewJobSeekersPage* page, QWidget* parent)
    : QWidget(parent)
    , m_page(page) {
    setObjectName(u"jobsRequestsTab"_s);
    // Has to come before refresh(), which fills this layout and takes its parent widget as the
    // host.
    m_content = JobsWidgets::scrollColumn(this, QMargins(12, 12, 12, 12), 10);
    connect(page, &NewJobSeekersPage::stateChanged, this, &JobRequestsTab::refresh);
    // The connection brings later changes only, so the present state is drawn here.
    refresh();
}

// Rebuilds the whole column. The clear comes first since each pass adds its own widgets and a
// closing stretch, which would otherwise pile up. Loading is tested before emptiness, so the "no
// requests" text does not appear while the answer is still awaited.
void JobRequestsTab::refresh() {
    JobsWidgets::clear(m_content);
    QWidget* host = m_content->parentWidget();
    if (m_page->isLoading()) {
        JobsWidgets::addSkeletons(m_content, 6);
    } else if (m_page->incomingRequests().isEmpty()) {
        auto* empty = new QWidget(host);
        empty->setObjectName(u"jobsRequestsEmpty"_s);
        auto* v = new QVBoxLayout(empty);
        auto* icon = new QLabel(empty);
        icon->setPixmap(Icons::pixmap(u"inbox"_s, ThemeData::of(host).colors.hint, 72, 2.0));
        icon->setAlignment(Qt::AlignCenter);
        v->addWidget(icon);
        QLabel* title = JobsWidgets::grey(u"لا توجد طلبات تواصل"_s, empty, 1.15);
        title->setAlignment(Qt::AlignCenter);
        v->addWidget(title);
        QLabel* hint = JobsWidgets::grey(u"ستظهر هنا طلبات التواصل من أصحاب العمل"_s, empty);
        hint->setAlignment(Qt::AlignCenter);
        v->addWidget(hint);
        // Together with the stretch added after the branches, this centres the empty state
        // vertically.
        m_content->addStretch();
        m_content->addWidget(empty);
    } else {
        for (const ContactRequest& r : m_page->incomingRequests())
            m_content->addWidget(_buildContactRequestCard(r));
    }
    m_content->addStretch();
}

// Builds one card from top to bottom: type and status, the optional offer details, the message,
// the buttons and the dates. The card is created under the column's host widget, and the caller
// puts it into the layout.
QWidget* JobRequestsTab::_buildContactRequestCard(const ContactRequest& r) {
    QWidget* host = m_content->parentWidget();
    auto* card = new QFrame(host);
    card->setObjectName(u"jobsRequestCard_"_s + r.id);
    JobsWidgets::makeCard(card);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(6);
    const QColor indigo{QRgb(0x3F51B5)};

    auto* head = new QHBoxLayout;
    auto* icon = new QLabel(card);
    icon->setPixmap(Icons::pixmap(JobsRules::contactTypeIcon(r.contactType), indigo, 22, 2.0));
    head->addWidget(icon);
    head->addWidget(JobsWidgets::bold(JobsRules::contactTypeLabel(r.contactType), card));
    head->addStretch();
    // Text and colour come from the same raw status. A status the rules do not know is shown as it
    // is stored, on blue.
    auto* pill =
        new StatusPill(JobsRules::statusLabel(r.status), JobsRules::statusColor(r.status), card);
    pill->setObjectName(u"jobsRequestStatus"_s);
    head->addWidget(pill);
    v->addLayout(head);

    // Company, position and salary are optional; a missing one leaves out its row instead of
    // showing an empty label.
    if (r.companyName)
        v->addWidget(JobsWidgets::infoRow(u"business"_s, u"الشركة: "_s + *r.companyName, card));
    if (r.jobTitle)
        v->addWidget(JobsWidgets::infoRow(u"work"_s, u"المنصب: "_s + *r.jobTitle, card));
    if (r.salaryOffer) {
        // plainDecimal keeps one decimal on whole amounts, so an offer of 5000 reads "5000.0"
        // before the currency.
        QWidget* offer = JobsWidgets::infoRow(
            u"payments"_s, u"العرض: "_s + JobsRules::plainDecimal(*r.salaryOffer) + u" درهم"_s,
            card, QColor(QRgb(0x2E7D32)));
        offer->setObjectName(u"jobsRequestOffer"_s);
        v->addWidget(offer);
    }
    auto* message = new QLabel(r.message, card);
    message->setObjectName(u"jobsRequestMessage"_s);
    message->setWordWrap(true);
    // A label does not fill its background by default; without this the Window colour set below
    // would not show.
    message->setAutoFillBackground(true);
    message->setMargin(8);
    QPalette mp = message->palette();
    mp.setColor(QPalette::Window, ThemeData::of(card).colors.surfaceContainerHighest);
    message->setPalette(mp);
    v->addWidget(message);

    // Only a request that still reports itself pending gets the two buttons, so one that no longer
    // does shows its status alone.
    if (r.isPending()) {
        auto* buttons = new QHBoxLayout;
        auto* decline =
            new QPushButton(Icons::icon(u"close"_s, QColor(QRgb(0xF44336)), 18), u"رفض"_s, card);
        decline->setObjectName(u"jobsDecline"_s);
        auto* accept = new QPushButton(Icons::icon(u"check"_s, Qt::white, 18), u"قبول"_s, card);
        accept->setObjectName(u"jobsAccept"_s);
        accept->setDefault(true);
        // The id is copied because r refers to an entry in the page's list, which may have been
        // replaced by the time a button is clicked.
        const QString id = r.id;
        // The page is the context object and the lambda captures only the page and the id. The
        // handler therefore does not depend on this tab, and the connection ends when the page is
        // destroyed.
        connect(decline, &QPushButton::clicked, m_page, [page = m_page, id] {
            spawn(page->_respondToRequest(id, u"declined"_s), u"decline request"_s);
        });
        connect(accept, &QPushButton::clicked, m_page, [page = m_page, id] {
            spawn(page->_respondToRequest(id, u"accepted"_s), u"accept request"_s);
        });
        buttons->addWidget(decline, 1);
        buttons->addWidget(accept, 1);
        v->addLayout(buttons);
    }

    auto* foot = new QHBoxLayout;
    foot->addWidget(JobsWidgets::infoRow(
        u"schedule"_s, u"تاريخ الإرسال: "_s + JobsRules::formatDate(r.createdAt), card));
    // A request without an expiry shows the sending date alone.
    if (r.expiresAt)
        foot->addWidget(JobsWidgets::infoRow(
            u"event"_s, u"ينتهي: "_s + JobsRules::formatDate(*r.expiresAt), card));
    v->addLayout(foot);
    return card;
}

} // namespace halvio::jobs
