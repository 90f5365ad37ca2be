/*
 * Hands a page's outcome to callbacks and coroutines through a OneShot taken from the producer's
 * state.
 */
#include "platform/ui/page_result.h"

namespace halvio {

PageResult::PageResult() = default;

// A null state gets a fresh OneShot.
PageResult::PageResult(const std::shared_ptr<State>& state)
    : m_shot(state ? state->shot : OneShot<QVariant>()) {}

void PageResult::then(QObject* context, std::function<void(const QVariant&)> fn) const {
    m_shot.then(context, std::move(fn));
}

PageResult PageResult::completed(const QVariant& value) {
    PageResult result;
    result.m_shot.resolve(value);
    return result;
}

} // namespace halvio
