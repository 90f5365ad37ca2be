#pragma once

#include <QObject>
#include <functional>

namespace halvio {

// Groups interface notifiers set together (a text size is two) so that the window restyles
// once, when the outermost batch ends, instead of once per notifier: a restyle passes the style
// sheet over every open widget.
class LookChangeBatch {
public:
    LookChangeBatch();
    ~LookChangeBatch();
    LookChangeBatch(const LookChangeBatch&) = delete;
    LookChangeBatch& operator=(const LookChangeBatch&) = delete;

    // Runs `apply` now outside a batch; inside one, once for `owner` when the batch ends
    // (dropped if `owner` is gone by then).
    static void applyOrDefer(QObject* owner, std::function<void()> apply);
};

} // namespace halvio
