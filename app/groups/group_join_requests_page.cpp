/*
 * Shows the requests to join one group as cards with the requester, the answers and two decision
 * buttons. _load() fills m_requests from the service, and show() rebuilds the cards from
 * m_requests, m_loading and m_busy. A decision runs _respond(), which sends it and then awaits
 * _load(), so the list is fetched again and not edited in place. Both coroutines check a QPointer
 * after awaiting, since the page may be destroyed meanwhile.
 */
#include "app/groups/group_join_requests_page.h"

#include "app/core/error_utils.h"
#include "app/groups/group_service.h"
#include "platform/ui/layout_clearing.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/text_direction.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

GroupJoinRequestsPage::GroupJoinRequestsPage(QString groupId, Options options, QWidget* parent)
    : QWidget(parent)
    , m_groupId(std::move(groupId))
    , m_options(std::move(options)) {
    setObjectName(u"groupJoinRequestsPage"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    auto* title = new QLabel(u"طلبات الانضمام"_s, this);
    QFont f = title->font();
    f.setPixelSize(20);
    f.setBold(true);
    title->setFont(f);
    column->addWidget(title);
    m_message = new QLabel(this);
    m_message->setObjectName(u"requestsMessage"_s);
    m_message->setAlignment(Qt::AlignCenter);
    column->addWidget(m_message);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    m_rows = new QVBoxLayout(inner);
    m_rows->addStretch(1);
    scroll->setWidget(inner);
    column->addWidget(scroll, 1);
    show();
    spawn(_load(), u"join requests"_s);
}

// A std::exception ends here in a snack bar: m_requests keeps the earlier list, and an awaiting
// _respond() continues as it does after a good load.
QCoro::Task<> GroupJoinRequestsPage::_load() {
    QPointer self{this};
    m_loading = true;
    show();
    try {
        const QList<GroupJoinRequest> list =
            co_await m_options.service->fetchJoinRequests(m_groupId);
        if (!self)
            co_return;
        m_requests = list;
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(this, u"تعذر تحميل الطلبات: "_s + ErrorUtils::errorText(e));
    }
    if (!self)
        co_return;
    m_loading = false;
    show();
}

// Hides QWidget::show(), so it redraws the content and does not make the page visible. Each
// rebuild makes new widgets, so answers the user had unfolded are folded again.
void GroupJoinRequestsPage::show() {
    // Also shown from a tap on a request's own accept or refuse button.
    LayoutClearing::clearLater(m_rows);
    m_rows->addStretch(1);
    m_message->setVisible(m_loading || m_requests.isEmpty());
    m_message->setText(m_loading ? u"جاري التحميل…"_s : u"لا توجد طلبات انضمام حالياً"_s);
    if (m_loading)
        return;
    int at = 0;
    QWidget* host = m_rows->parentWidget();
    for (const GroupJoinRequest& r : std::as_const(m_requests)) {
        auto* card = new QFrame(host);
        card->setObjectName(u"request_"_s + r.id);
        auto* c = new QVBoxLayout(card);
        // One fallback word serves both a missing profile and, through shownName(), one without a
        // name.
        const QString shown = r.profile ? r.profile->shownName(u"مستخدم"_s) : u"مستخدم"_s;
        auto* header = new QHBoxLayout;
        auto* initial = new QLabel(shown.left(1), card);
        initial->setObjectName(u"requestInitial"_s);
        initial->setFixedSize(40, 40);
        initial->setAlignment(Qt::AlignCenter);
        header->addWidget(initial);
        auto* names = new QVBoxLayout;
        auto* name = new QLabel(shown, card);
        name->setObjectName(u"requestName"_s);
        names->addWidget(name);
        if (r.profile && !r.profile->username.isEmpty())
            names->addWidget(
                new QLabel(TextDirection::isolate(u"@"_s + r.profile->username), card));
        if (!r.createdAt.isEmpty()) {
            // Inside this block "at" is a label and hides the insert position of the same name,
            // which is used again at the end of the loop.
            auto* at = new QLabel(r.createdAt, card);
            ThemeData::setRole(at, ThemeData::Role::secondaryText);
            names->addWidget(at);
        }
        header->addLayout(names, 1);
        c->addLayout(header);
        if (!r.answers.isEmpty()) {
            auto* toggle = new QToolButton(card);
            toggle->setObjectName(u"requestAnswersToggle"_s);
            toggle->setText(u"إجابات الانضمام"_s);
            toggle->setCheckable(true);
            toggle->setToolButtonStyle(Qt::ToolButtonTextOnly);
            c->addWidget(toggle);
            auto* answers = new QWidget(card);
            answers->setObjectName(u"requestAnswers"_s);
            auto* a = new QVBoxLayout(answers);
            for (const auto& [question, answer] : r.answers) {
                auto* q = new QLabel(question, answers);
                QFont qf = q->font();
                qf.setBold(true);
                q->setFont(qf);
                q->setWordWrap(true);
                a->addWidget(q);
                auto* an = new QLabel(answer, answers);
                an->setWordWrap(true);
                a->addWidget(an);
            }
            // Hidden to match the toggle, which starts unchecked. toggled(bool) feeds setVisible()
            // directly: the first tap sends true and shows the answers, the next sends false and
            // hides them.
            answers->hide();
            connect(toggle, &QToolButton::toggled, answers, &QWidget::setVisible);
            c->addWidget(answers);
        }
        auto* buttons = new QHBoxLayout;
        auto* reject = new QPushButton(u"رفض"_s, card);
        reject->setObjectName(u"requestReject"_s);
        ThemeData::setRole(reject, ThemeData::Role::outlinedButton);
        auto* approve = new QPushButton(u"قبول"_s, card);
        approve->setObjectName(u"requestApprove"_s);
        // Both buttons follow the page's m_busy and not a state of the request, so one running
        // decision blocks those on all cards.
        reject->setEnabled(!m_busy);
        approve->setEnabled(!m_busy);
        // The lambdas copy the id, so they do not refer into m_requests, whose contents a reload
        // replaces.
        const QString id = r.id;
        connect(reject, &QPushButton::clicked, this,
                [this, id] { spawn(_respond(id, false), u"review request"_s); });
        connect(approve, &QPushButton::clicked, this,
                [this, id] { spawn(_respond(id, true), u"review request"_s); });
        buttons->addWidget(reject);
        buttons->addWidget(approve);
        c->addLayout(buttons);
        m_rows->insertWidget(at++, card);
    }
}

// m_busy stays true across the awaited _load(), so the cards drawn at the end of that reload still
// have disabled buttons; the last show() enables them.
QCoro::Task<> GroupJoinRequestsPage::_respond(QString requestId, bool approve) {
    // While one runs every decision button is disabled.
    QPointer self{this};
    m_busy = true;
    show();
    try {
        co_await m_options.service->reviewJoinRequest(requestId, approve);
        if (!self)
            co_return;
        // Reached just when the service call did not throw. As _load() handles its own
        // std::exception, the message below follows even after a failed reload, since the decision
        // itself went through.
        co_await _load();
        if (self)
            showSnackBar(this, approve ? u"تم قبول الطلب"_s : u"تم رفض الطلب"_s);
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(this, u"فشل معالجة الطلب: "_s + ErrorUtils::errorText(e));
    }
    if (!self)
        co_return;
    // Runs after success and failure alike. A failed call skips the reload, so the same cards come
    // back with enabled buttons and the decision can be repeated.
    m_busy = false;
    show();
}

} // namespace halvio
