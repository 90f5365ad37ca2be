/*
 * Checks a space id, reads the space it names and swaps a spinner for the space's page or a
 * not-found message; the constructor settles malformed ids, load() the rest.
 */
#include "app/spaces/space_route_page.h"

#include "app/core/loading_spinner.h"
#include "app/core/message_page.h"
#include "app/spaces/space_details_page.h"
#include "app/spaces/space_services.h"
#include "app/spaces/spaces_api.h"
#include "platform/ui/spawn.h"

#include <QPointer>
#include <QUuid>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

SpaceRoutePage::SpaceRoutePage(QString spaceId, SpaceServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_api(services.api->ownedBy(this))
    , m_column(new QVBoxLayout(this)) {
    setObjectName(u"spaceRoutePage"_s);
    m_column->setContentsMargins(0, 0, 0, 0);
    const QString id = spaceId.trimmed();
    if (!isWellFormed(id)) {
        m_column->addWidget(new MessagePage(u"المساحة غير موجودة"_s, this));
        return;
    }
    m_column->addWidget(new LoadingSpinner(32), 0, Qt::AlignCenter);
    spawn(load(id), u"space route"_s);
}

SpaceRoutePage::~SpaceRoutePage() = default;

// The length rules out other forms that QUuid parses, such as the 38 characters with braces;
// isNull() covers both text that does not parse and the all-zero id.
bool SpaceRoutePage::isWellFormed(const QString& id) {
    return id.size() == 36 && !QUuid::fromString(id).isNull();
}

QCoro::Task<> SpaceRoutePage::load(QString spaceId) {
    QPointer self{this};
    const std::optional<Space> space = co_await m_api->getSpaceDetails(spaceId);
    if (!self)
        co_return;
    // takeAt() hands over the layout item but leaves its widget alive, so both are released here,
    // before the result takes the spinner's place.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (space)
        m_column->addWidget(new SpaceDetailsPage(*space, m_services, this));
    else
        m_column->addWidget(new MessagePage(u"المساحة غير موجودة"_s, this));
}

} // namespace halvio
