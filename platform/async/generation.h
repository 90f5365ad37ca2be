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
//
// "Newest shown", for reads of one list that overlap and answer in their own time (the first
// read of a screen, and the reads its live changes start): a read's answer is shown unless the
// answer of a read started after it was shown already, so the first answer to come shows at
// once and a list never goes back to an older one.
//
//     if (!ticket.show()) co_return;
class Generation {
    struct State {
        quint64 started = 0;
        quint64 shown = 0;
    };

public:
    class Ticket {
    public:
        Ticket() = default;
        bool isCurrent() const;
        explicit operator bool() const { return isCurrent(); }
        // Nothing started after this ticket has been shown, and no reset came since it.
        bool mayShow() const;
        // As mayShow(); the ticket counts as shown, so those taken before it no longer may.
        bool show() const;

    private:
        friend class Generation;
        Ticket(std::weak_ptr<State> state, quint64 value)
            : m_state(std::move(state))
            , m_value(value) {}
        std::weak_ptr<State> m_state;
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
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace halvio
