/*
 * Shows the sent follow requests and redraws the whole list from m_rows whenever the service
 * delivers a new one. The constructor builds the fixed frame, draws once for the loading state and
 * then subscribes; each delivery sets m_rows and m_hasList before showRows runs. Pressing a cancel
 * button starts _cancelRequest, which asks the service and reports the outcome by snack bar and
 * cancelFinished.
 */
#include "app/social_graph/sent_requests_page.h"

#include "app/core/loading_spinner.h"
#include "app/social_graph/follow_request_service.h"
#include "app/social_graph/person_row.h"
#include "app/social_graph/screen_title.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

SentRequestsPage::SentRequestsPage(FollowRequestService* follows, QWidget* parent)
    : QWidget(parent)
    , m_follows(follows) {
    setObjectName(u"sentRequestsPage"_s);
    auto* root = new QVBoxLayout(this);
    root->addWidget(makeScreenTitle(u"الطلبات المرسلة"_s, this));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    m_list = new QVBoxLayout(body);
    m_list->setSpacing(8);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);
    showRows();
    this->follows().listenToSentRequests(this, [this](const QList<FollowPerson>& rows) {
        m_rows = rows;
        m_hasList = true;
        showRows();
    });
}

FollowRequestService& SentRequestsPage::follows() const {
    return *m_follows;
}

void SentRequestsPage::showRows() {
    // Widgets go by deleteLater because a rebuild may run while a signal from one of these rows is
    // still being handled. The layout item is no QObject and is deleted at once.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // m_hasList tells a list not yet delivered from a delivered empty one: the first shows the
    // spinner, the second the empty text.
    if (!m_hasList) {
        m_list->addWidget(new LoadingSpinner(24, QColor(0x9E, 0x9E, 0x9E), 2), 0, Qt::AlignCenter);
    } else if (m_rows.isEmpty()) {
        auto* empty = new QLabel(u"لا توجد طلبات مرسلة"_s);
        empty->setObjectName(u"sentEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        m_list->addWidget(empty);
    } else {
        for (const FollowPerson& p : std::as_const(m_rows)) {
            auto* row = new PersonRow(p.id, p.name, p.avatarUrl, {p.isVerified, p.isGoldVerified});
            row->setObjectName(u"sentRow"_s);
            auto* cancel = new QPushButton(u"إلغاء"_s);
            ThemeData::setRole(cancel, ThemeData::Role::textButton);
            cancel->setObjectName(u"cancelSent"_s);
            cancel->setAccessibleName(u"cancelSent_"_s + p.id);
            row->addTrailing(cancel);
            connect(cancel, &QPushButton::clicked, this, [this, id = p.id, cancel] {
                cancel->setEnabled(false);
                spawn(_cancelRequest(id), u"withdraw request"_s);
            });
            m_list->addWidget(row);
        }
    }
    m_list->addStretch(1);
}

QCoro::Task<> SentRequestsPage::_cancelRequest(QString userId) {
    // The page may be destroyed while the request runs, so self must be tested after the wait
    // before anything of the page is used.
    QPointer self{this};
    const FollowAnswer answer = co_await follows().cancelFollow(userId);
    if (!self)
        co_return;
    if (answer.success)
        showSnackBar(this, u"تم إلغاء الطلب"_s);
    else
        showSnackBar(this, answer.message.isEmpty() ? u"فشل الإلغاء"_s : answer.message);
    Q_EMIT cancelFinished(answer.success);
}

} // namespace halvio
