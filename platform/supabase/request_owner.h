#pragma once

#include "platform/supabase/request_scope.h"

#include <QObject>

#include <memory>

namespace halvio::supabase {

class SupabaseClient;

// What an object that is no QObject (an area API) holds so that its requests end with it:
// every request started through it (`m_requests->from(…)`) belongs to it, and destroying it
// aborts them. Their awaiters resume afterwards, from the event loop, with BackendError
// Cancelled: code after a wait that may outlive the holder keeps a copy of scope() and leaves
// once it ended().
//
// A copy owns requests of its own. Borrowing an owner (a page's view of an API that outlives
// the page) makes the requests end with that object instead.
class RequestOwner {
public:
    explicit RequestOwner(SupabaseClient& client);
    // Null: an owner of its own, as above.
    RequestOwner(SupabaseClient& client, QObject* borrowed);
    RequestOwner(const RequestOwner& other);
    RequestOwner& operator=(const RequestOwner&) = delete;
    ~RequestOwner();

    const RequestScope& scope() const { return m_scope; }
    const RequestScope* operator->() const { return &m_scope; }
    QObject* object() const { return m_scope.owner(); }

private:
    std::unique_ptr<QObject> m_own;
    RequestScope m_scope;
};

} // namespace halvio::supabase
