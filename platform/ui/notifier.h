#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace halvio {

// An observable value. `set` stores a new value and, only when it differs from the current one,
// calls every listener synchronously in the order they were added. A listener that is given a
// context object is dropped when that object is destroyed, so screens can listen without
// unregistering by hand. Listeners may add or remove listeners (themselves included) while
// being called; listeners added during a notification are first called on the next change.
// The notifier may even be destroyed by one of its own listeners.
template <typename T> class Notifier {
public:
    using ListenerId = quint64;
    using Callback = std::function<void(const T&)>;

    Notifier() = default;
    explicit Notifier(T initial)
        : m_value(std::move(initial)) {}
    ~Notifier() { clearListeners(); }

    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    const T& value() const { return m_value; }

    // Returns true when the value changed (and listeners ran).
    bool set(T value) {
        if (value == m_value)
            return false;
        m_value = std::move(value);
        notify();
        return true;
    }

    // Calls `fn(value)` (or `fn()`) on each change while `context` lives. A null context means
    // "until unlisten". Returns an id for `unlisten`.
    template <typename F> ListenerId listen(QObject* context, F&& fn) {
        Callback callback;
        if constexpr (std::is_invocable_v<F, const T&>)
            callback = std::forward<F>(fn);
        else
            callback = [f = std::forward<F>(fn)](const T&) mutable { f(); };

        const ListenerId id = ++m_state->nextId;
        Listener listener{id, context, context != nullptr, std::move(callback), {}};
        if (context) {
            std::weak_ptr<State> weak = m_state;
            listener.destroyedConnection =
                QObject::connect(context, &QObject::destroyed, [weak, id] {
                    if (auto state = weak.lock())
                        state->remove(id);
                });
        }
        m_state->listeners.push_back(std::move(listener));
        return id;
    }

    void unlisten(ListenerId id) { m_state->remove(id); }

    int listenerCount() const {
        return int(std::count_if(m_state->listeners.begin(), m_state->listeners.end(),
                                 [](const Listener& l) { return l.alive(); }));
    }

private:
    struct Listener {
        ListenerId id = 0;
        QPointer<QObject> context;
        bool hasContext = false;
        Callback callback;
        QMetaObject::Connection destroyedConnection;

        bool alive() const { return callback && (!hasContext || context); }
    };

    struct State {
        std::vector<Listener> listeners;
        ListenerId nextId = 0;
        int notifying = 0;
        quint64 generation = 0;

        void remove(ListenerId id) {
            auto it = std::find_if(listeners.begin(), listeners.end(),
                                   [id](const Listener& l) { return l.id == id; });
            if (it == listeners.end())
                return;
            QObject::disconnect(it->destroyedConnection);
            // While a notification walks the list, only mark the entry; it is erased afterwards.
            if (notifying > 0)
                it->callback = nullptr;
            else
                listeners.erase(it);
        }

        void compact() {
            listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                           [](const Listener& l) { return !l.alive(); }),
                            listeners.end());
        }
    };

    void notify() {
        // Keep the state alive even if a listener destroys this notifier. A listener that sets a
        // newer value starts a nested round that reaches everyone; this older round then stops,
        // so no listener is left with a stale value.
        std::shared_ptr<State> state = m_state;
        const T snapshot = m_value;
        const ListenerId lastId = state->nextId;
        const quint64 generation = ++state->generation;
        ++state->notifying;
        for (std::size_t i = 0; i < state->listeners.size(); ++i) {
            if (state->listeners[i].id > lastId || state->generation != generation)
                break;
            if (!state->listeners[i].alive())
                continue;
            Callback callback = state->listeners[i].callback;
            callback(snapshot);
        }
        if (--state->notifying == 0)
            state->compact();
    }

    void clearListeners() {
        for (auto& l : m_state->listeners)
            QObject::disconnect(l.destroyedConnection);
        if (m_state->notifying > 0) {
            for (auto& l : m_state->listeners)
                l.callback = nullptr;
        } else {
            m_state->listeners.clear();
        }
    }

    T m_value{};
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace halvio
