/*
 * Turns a user name into a page: the constructor settles reserved words at once, and for other
 * names shows a loading page and spawns _lookUp(). That coroutine waits for HomeApi, then shows
 * the page made by the builder or the not-found page and emits lookupFinished. Both paths swap
 * pages through _show(), which leaves one page in the stack.
 */
#include "app/home/profile_route_page.h"

#include "app/home/home_api.h"
#include "app/home/home_logging.h"

#include "app/core/error_utils.h"
#include "app/core/message_page.h"
#include "app/core/page_factory.h"
#include "app/core/route_table.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/spawn.h"

#if __has_include("app/profiles/user_not_found_page.h")
#include "app/profiles/user_not_found_page.h"
#define HALVIO_HAVE_USER_NOT_FOUND_PAGE 1
#endif

#include <QLoggingCategory>
#include <QStackedLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QWidget* notFoundPage() {
    QWidget* page = nullptr;
#ifdef HALVIO_HAVE_USER_NOT_FOUND_PAGE
    page = constructPage<UserNotFoundPage>();
#endif
    return page ? page : emptyPage(u"userNotFound"_s);
}

} // namespace

ProfileRoutePage::ProfileRoutePage(const QString& username, HomeApi& api,
                                   ProfileBuilder profilePage, QWidget* parent)
    : QWidget(parent)
    , m_username(username)
    , m_api(api)
    , m_profilePage(std::move(profilePage))
    , m_stack(new QStackedLayout(this)) {
    setObjectName(u"profileRoutePage"_s);
    // No request is made and lookupFinished is not emitted here; nobody can be connected during
    // construction, so callers check finished().
    if (RouteTable::reservedWords().contains(username)) {
        m_finished = true;
        _show(notFoundPage());
        return;
    }
    _show(MessagePage::loading());
    spawn(_lookUp(), u"profile by user name"_s);
}

void ProfileRoutePage::_show(QWidget* page) {
    // removeWidget() only takes a page out of the layout, so it must also be deleted;
    // deleteLater() defers that to the event loop.
    while (m_stack->count() > 0) {
        QWidget* old = m_stack->widget(0);
        m_stack->removeWidget(old);
        old->deleteLater();
    }
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
}

QCoro::Task<> ProfileRoutePage::_lookUp() {
    // The page can be destroyed while the request is pending; no member may be touched after the
    // await until this is checked.
    QPointer self{this};
    const QString name = m_username;
    std::optional<QString> userId;
    try {
        userId = co_await m_api.fetchUserIdByUsername(name);
    } catch (const std::exception& e) {
        qCDebug(lcHome) << "profile by user name failed:" << ErrorUtils::errorText(e);
    }
    if (!self)
        co_return;
    m_finished = true;
    // A failed request also leaves userId empty, so it ends like an unknown name.
    if (!userId) {
        _show(notFoundPage());
        Q_EMIT lookupFinished(false);
        co_return;
    }
    m_userId = *userId;
    QWidget* page = m_profilePage ? m_profilePage(m_userId, name) : nullptr;
    _show(page ? page : emptyPage(u"profile"_s));
    Q_EMIT lookupFinished(true);
}

} // namespace halvio
