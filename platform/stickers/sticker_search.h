#pragma once

#include "platform/async/generation.h"
#include "platform/stickers/gif_sticker.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

namespace halvio::stickers {

class GifServiceClient;

// The results of one query, page by page. A new query starts over; a page that arrives after
// the query changed (its first page or a later one) is dropped, so the list only ever holds
// stickers of the current query.
class StickerSearch : public QObject {
    Q_OBJECT
public:
    StickerSearch(GifServiceClient& client, QObject* parent = nullptr);

    // Reads the first page of `query` (trending when empty).
    void setQuery(const QString& query);
    // Reads the next page when there is one and none is being read.
    void loadMore();

    const QString& query() const { return m_query; }
    const QList<GifSticker>& results() const { return m_results; }
    bool isLoading() const { return m_loading; }
    bool hasMore() const { return m_hasMore; }
    // Set when the last read failed; empty otherwise.
    const QString& errorText() const { return m_error; }

Q_SIGNALS:
    // The list was replaced (a first page) or grew (a later page).
    void resultsChanged();
    void loadingChanged(bool loading);
    void failed(const QString& message);

private:
    QCoro::Task<> fetch(Generation::Ticket ticket, QString query, int offset);
    void setLoading(bool loading);

    GifServiceClient& m_client;
    Generation m_generation;
    QString m_query;
    QList<GifSticker> m_results;
    int m_nextOffset = 0;
    bool m_hasMore = false;
    bool m_loading = false;
    QString m_error;
};

} // namespace halvio::stickers
