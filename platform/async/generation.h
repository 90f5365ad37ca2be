#pragma once

#include <QtGlobal>

#include <memory>

namespace halvio {

// "Latest only": each start of a piece of work takes a ticket; after every co_await the work
// checks its ticket and stops when a newer start (or reset) made it stale, or when the owner of
// the Generation was destroyed. A ticket outliving its Generation is never current.
//
//     auto ticket = m_loads.next();
//     auto rows = co_await api.fetch(query);
//     if (!ticket.isCurrent()) co_return;
class Generation {
public:
    class Ticket {
    public:
        Ticket() = default;
        bool isCurrent() const;
        explicit operator bool() const { return isCurrent(); }

    private:
        friend class Generation;
        Ticket(std::weak_ptr<quint64> counter, quint64 value)
            : m_counter(std::move(counter))
            , m_value(value) {}
        std::weak_ptr<quint64> m_counter;
        quint64 m_value = 0;
    };

    Generation() = default;
    Generation(const Generation&) = delete;
    Generation& operator=(const Generation&) = delete;

    // A new ticket; every earlier one stops being current.
    Ticket next();
    // Makes every ticket stale without starting anything (e.g. on sign-out).
    void invalidate();
    // A ticket for the work already running: current until the next next()/invalidate().
    Ticket current() const;

private:
    std::shared_ptr<quint64> m_counter = std::make_shared<quint64>(0);
};

} // namespace halvio
