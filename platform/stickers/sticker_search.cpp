/*
 * Runs a paged search in coroutines: setQuery and loadMore each start a fetch, which appends its
 * page and records where the next one begins. The ticket each fetch carries tells it, once the
 * reply is in, whether its list is still the current one.
 */
#include "platform/stickers/sticker_search.h"

#include "platform/stickers/gif_service_client.h"
#include "platform/stickers/gif_service_error.h"
#include "platform/ui/spawn.h"

#include <QPointer>

namespace halvio::stickers {

StickerSearch::StickerSearch(GifServiceClient& client, QObject* parent)
    : QObject(parent)
    , m_client(client) {}

void StickerSearch::setQuery(const QString& query) {
    m_query = query.trimmed();
    m_results.clear();
    m_nextOffset = 0;
    m_hasMore = false;
    m_error.clear();
    const auto ticket = m_generation.next();
    Q_EMIT resultsChanged();
    setLoading(true);
    spawn(fetch(ticket, m_query, 0), QStringLiteral("sticker search"));
}

void StickerSearch::loadMore() {
    if (m_loading || !m_hasMore)
        return;
    // Set before the fetch starts, so another call while the page is on its way stops at the check
    // above instead of reading the same offset twice.
    setLoading(true);
    spawn(fetch(m_generation.current(), m_query, m_nextOffset), QStringLiteral("sticker page"));
}

QCoro::Task<> StickerSearch::fetch(Generation::Ticket ticket, QString query, int offset) {
    // The object may be destroyed during the co_await; self is then null and is tested before any
    // member is touched.
    QPointer self{this};
    GifStickerPage page;
    QString error;
    try {
        page = co_await m_client.search(query, offset);
    } catch (const GifServiceError& e) {
        error = QString::fromStdString(e.what());
    }
    if (!self || !ticket.isCurrent())
        co_return; // the query changed meanwhile: this page belongs to no list any more
    setLoading(false);
    if (!error.isEmpty()) {
        m_error = error;
        Q_EMIT failed(error);
        co_return;
    }
    m_results.append(page.items);
    m_nextOffset = page.nextOffset();
    m_hasMore = page.hasMore();
    Q_EMIT resultsChanged();
}

void StickerSearch::setLoading(bool loading) {
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged(loading);
}

} // namespace halvio::stickers
