/*
 * Holds back restyling callbacks while a batch is open, with a nesting depth and a pending list
 * shared by all batches.
 */
#include "app/core/look_change_batch.h"

#include <QPointer>
#include <utility>
#include <vector>

namespace halvio {

namespace {

struct Pending {
    QPointer<QObject> owner;
    std::function<void()> apply;
};

int g_depth = 0;
std::vector<Pending> g_pending;

} // namespace

LookChangeBatch::LookChangeBatch() {
    ++g_depth;
}

LookChangeBatch::~LookChangeBatch() {
    if (--g_depth > 0)
        return;
    // The list is emptied before the callbacks run, so one that opens a batch and defers again
    // does not alter the list being walked.
    std::vector<Pending> pending = std::exchange(g_pending, {});
    for (Pending& p : pending) {
        if (p.owner)
            p.apply();
    }
}

void LookChangeBatch::applyOrDefer(QObject* owner, std::function<void()> apply) {
    if (g_depth == 0) {
        apply();
        return;
    }
    for (Pending& p : g_pending) {
        // The newest callback replaces the owner's earlier one but keeps its place in the order.
        if (p.owner == owner) {
            p.apply = std::move(apply);
            return;
        }
    }
    g_pending.push_back({owner, std::move(apply)});
}

} // namespace halvio
