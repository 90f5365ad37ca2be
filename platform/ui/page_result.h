#pragma once

#include "platform/async/one_shot.h"

#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>

namespace halvio {

// The result of a pushed page, a bottom sheet or a dialog. `co_await` it from a coroutine, or
// hand it a callback with `then(context, fn)`. It completes exactly once: with the value given
// when the page/sheet is closed, or with an empty QVariant when the system closes it (destroyed,
// popped past, window closed). The awaiting coroutine is resumed from the event loop, never from
// inside the close call, and never after its frame was destroyed.
class PageResult {
public:
    // Held by the producer (the page's route); the awaiters share its OneShot.
    struct State {
        OneShot<QVariant> shot;
        // First call wins; later calls are ignored.
        void complete(const QVariant& result) { shot.resolve(result); }
    };

    PageResult();
    explicit PageResult(const std::shared_ptr<State>& state);

    bool isDone() const { return m_shot.isDone(); }
    QVariant value() const { return m_shot.value(); }

    // Calls `fn` with the result once it is known, only while `context` (required) is alive.
    void then(QObject* context, std::function<void(const QVariant&)> fn) const;

    OneShot<QVariant>::Awaiter operator co_await() const { return m_shot.operator co_await(); }

    // A result that is already complete (e.g. nothing could be shown).
    static PageResult completed(const QVariant& value = {});

private:
    OneShot<QVariant> m_shot;
};

} // namespace halvio
