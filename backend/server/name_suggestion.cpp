/*
 * Picks the known name nearest to a mistyped one. closest() derives a limit from the name's
 * length, and distance() gives up with limit + 1 once a candidate cannot stay within it.
 */
#include "backend/server/name_suggestion.h"

#include <QList>

#include <algorithm>

namespace halvio::backend {

namespace {

// Edit distance (insert, delete, replace, swap of neighbours), case-insensitive; stops early
// past `limit`.
int distance(const QString& a, const QString& b, int limit) {
    const QString x = a.toLower();
    const QString y = b.toLower();
    // Each missing or extra letter costs at least one edit, so the length difference is a lower
    // bound.
    if (std::abs(int(x.size()) - int(y.size())) > limit)
        return limit + 1;
    // Three rows of the table are enough: before is row i - 2, needed for swaps, prev is row i - 1
    // and cur is row i.
    QList<int> before(y.size() + 1), prev(y.size() + 1), cur(y.size() + 1);
    for (qsizetype j = 0; j <= y.size(); ++j)
        prev[j] = int(j);
    for (qsizetype i = 1; i <= x.size(); ++i) {
        cur[0] = int(i);
        int best = cur[0];
        for (qsizetype j = 1; j <= y.size(); ++j) {
            const int cost = x.at(i - 1) == y.at(j - 1) ? 0 : 1;
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
            // A swap costs one edit: "form" to "from" gives 1, where two replacements would give
            // 2.
            if (i > 1 && j > 1 && x.at(i - 1) == y.at(j - 2) && x.at(i - 2) == y.at(j - 1))
                cur[j] = std::min(cur[j], before[j - 2] + 1);
            best = std::min(best, cur[j]);
        }
        if (best > limit)
            return limit + 1;
        before = prev;
        std::swap(prev, cur);
    }
    return prev[y.size()];
}

} // namespace

QString NameSuggestion::closest(const QString& name, const QStringList& candidates) {
    // Long names a user typed are not worth comparing letter by letter.
    if (name.isEmpty() || name.size() > 63)
        return {};
    // Eight letters allow 2 edits, two letters still allow 1.
    const int limit = std::max(1, int(name.size()) / 3);
    QString best;
    int bestDistance = limit + 1;
    for (const QString& c : candidates) {
        const int d = distance(name, c, limit);
        // On equal distance the name that sorts first wins, whatever the order of the candidates.
        if (d < bestDistance || (d == bestDistance && !best.isEmpty() && c < best)) {
            bestDistance = d;
            best = c;
        }
    }
    return bestDistance <= limit ? best : QString();
}

} // namespace halvio::backend
