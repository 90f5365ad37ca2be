#include "app/core/session_services.h"

namespace halvio {

namespace {

// Holds an owner for as long as the page it is a child of.
class OwnerHold : public QObject {
public:
    OwnerHold(std::shared_ptr<const void> owner, QObject* page)
        : QObject(page)
        , m_owner(std::move(owner)) {}

private:
    std::shared_ptr<const void> m_owner;
};

} // namespace

QWidget* keepAliveWith(QWidget* page, std::shared_ptr<const void> owner) {
    if (page && owner)
        new OwnerHold(std::move(owner), page);
    return page;
}

} // namespace halvio
