#pragma once

#include <QtGlobal>

#include <memory>

namespace halvio {

// "Newest shown": reads of one list that overlap and answer in their own time (the first read
// of a screen, and the reads its live changes start). Each read takes a ticket as it starts; its
// answer is shown unless the answer of a read started after it was shown already, so the first
// answer to come shows at once and a list never goes back to an older one. A ticket outliving
// its NewestShown is never shown.
//
//     auto ticket = m_reads.next();
//     auto rows = co_await api.fetch(query);
//     if (!ticket.show()) co_return;
class NewestShown {
    struct State {
        quint64 started = 0;
        quint64 shown = 0;
    };

public:
    class Ticket {
    public:
        Ticket() = default;
        // Nothing started after this read has been shown.
        bool mayShow() const;
        // As mayShow(); the read counts as shown, so the answers of reads started before it
        // are no longer shown.
        bool show();
        // No read has started after this one (its failure is the list's latest news).
        bool isNewest() const;

    private:
        friend class NewestShown;
        Ticket(std::weak_ptr<State> state, quint64 value)
            : m_state(std::move(state))
            , m_value(value) {}
        std::weak_ptr<State> m_state;
        quint64 m_value = 0;
    };

    NewestShown() = default;
    NewestShown(const NewestShown&) = delete;
    NewestShown& operator=(const NewestShown&) = delete;

    Ticket next();

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace halvio
