#pragma once

namespace halvio {

// Thrown to an awaiter whose work was dropped before it finished: its owner (a queue, a
// single-flight slot, a request's context object, the client) was destroyed first.
//
// It is no failure and on purpose not a std::exception: it passes every handler of failures
// (`catch (const std::exception&)`, `catch (const BackendError&)`), so the code after an await
// whose owner went never runs, and no handler has to let it pass by hand. The coroutine at the
// top ends with it (`spawn`, `runReported`, a dropped task).
class CancelledError final {
public:
    const char* what() const noexcept;
};

} // namespace halvio
