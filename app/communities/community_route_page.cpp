/*
 * Opens a community from nothing but its id. The constructor settles what it can without the
 * network: a malformed id gets the message page straight away, any other gets the detail page on a
 * placeholder while `check` asks the API whether the community exists. Only an answer of none
 * makes `check` call `showMissing`, which empties the shared column before filling it again.
 */
#include "app/communities/community_route_page.h"

#include "app/communities/communities_api.h"
#include "app/communities/community_detail_page.h"
#include "app/communities/community_services.h"
#include "app/core/message_page.h"
#include "platform/ui/spawn.h"

#include <QDateTime>
#include <QPointer>
#include <QUuid>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

CommunityRoutePage::CommunityRoutePage(QString communityId, CommunityServices& services,
                                       QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_column(new QVBoxLayout(this)) {
    setObjectName(u"communityRoutePage"_s);
    m_column->setContentsMargins(0, 0, 0, 0);
    const QString id = communityId.trimmed();
    if (!isWellFormed(id)) {
        showMissing();
        return;
    }
    // The placeholder: the id and the record's defaults.
    Community placeholder;
    // Gives the id one spelling for the detail page and the check alike: upper-case hex digits
    // come out in lower case, without braces.
    placeholder.id = QUuid::fromString(id).toString(QUuid::WithoutBraces);
    placeholder.createdAt = QDateTime::currentDateTimeUtc();
    m_column->addWidget(new CommunityDetailPage(placeholder, m_services, this));
    spawn(check(placeholder.id), u"community route"_s);
}

// 36 characters is the hyphenated form without braces, so the 38-character braced form, which
// QUuid would parse, is refused. The all-zero id is refused too, since it counts as null.
bool CommunityRoutePage::isWellFormed(const QString& id) {
    return id.size() == 36 && !QUuid::fromString(id).isNull();
}

// A layout item does not own its widget, so the two are released separately. The widget goes
// through deleteLater and is destroyed from the event loop, not beneath a call of its own that may
// still be running.
void CommunityRoutePage::showMissing() {
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    m_column->addWidget(new MessagePage(u"المجتمع غير موجود"_s, this));
}

QCoro::Task<> CommunityRoutePage::check(QString communityId) {
    // The page can be closed while the request runs, so after the co_await `self` must be tested
    // before any member is touched.
    QPointer self{this};
    try {
        const std::optional<Community> found = co_await m_services.api->getCommunity(communityId);
        if (self && !found)
            showMissing();
    } catch (const std::exception&) {
        // The page stays with what it has; its own refresh tries again.
    }
}

} // namespace halvio
