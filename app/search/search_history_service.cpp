/*
 * Keeps the recent searches as one JSON array per user. Each change reads the whole list, builds
 * the new one and writes it back in a single put, so nothing is cached between calls. These
 * coroutines wait for nothing outside this class, and QCoro starts a task at once, so the write is
 * done or refused by the time the call returns; a refusal is thrown to whoever awaits the task.
 */
#include "app/search/search_history_service.h"

#include "platform/store/box.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace halvio {

SearchHistoryService::SearchHistoryService(Options options)
    : m_options(std::move(options)) {}

QString SearchHistoryService::keyFor(const QString& userId) {
    return u"search_history_v1:"_s + (userId.isEmpty() ? u"anon"_s : userId);
}

Box& SearchHistoryService::_box() const {
    return m_options.box ? *m_options.box : Box::open(u"cache"_s);
}

QString SearchHistoryService::_keyForCurrentUser() const {
    return keyFor(m_options.currentUserId ? m_options.currentUserId() : QString());
}

QList<SearchHistoryEntry> SearchHistoryService::load() const {
    QList<SearchHistoryEntry> entries;
    const QJsonValue stored = _box().get(_keyForCurrentUser());
    if (!stored.isArray())
        return entries;
    for (const QJsonValue& v : stored.toArray())
        if (auto e = SearchHistoryEntry::fromMap(v))
            entries.append(*e);
    // The order comes from the times, not from the stored positions; entries of equal time keep
    // their stored order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.createdAtMs > b.createdAtMs; });
    return entries;
}

void SearchHistoryService::_save(QList<SearchHistoryEntry> entries) {
    QJsonArray rows;
    // The cut takes the end of the list: a new entry before 200 others makes 201, and the last is
    // dropped.
    for (int i = 0; i < entries.size() && i < kMaxEntries; ++i)
        rows.append(entries.at(i).toMap());
    if (!_box().put(_keyForCurrentUser(), rows))
        throw std::runtime_error("the search history was not saved");
}

QCoro::Task<> SearchHistoryService::add(SearchHistoryEntry entry) {
    // The new entry goes first and replaces the one with its id: adding b to a, b, c stores b, a,
    // c.
    QList<SearchHistoryEntry> next{entry};
    for (const SearchHistoryEntry& e : load())
        if (e.id != entry.id)
            next.append(e);
    _save(next);
    co_return;
}

QCoro::Task<> SearchHistoryService::addQuery(QString text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return;
    SearchHistoryEntry e;
    // The id ignores case while the title keeps it, so "Cairo" after "cairo" leaves one row,
    // titled "Cairo".
    e.id = u"query:"_s + trimmed.toLower();
    e.type = u"query"_s;
    e.title = trimmed;
    e.createdAtMs = QDateTime::currentMSecsSinceEpoch();
    co_await add(e);
}

QCoro::Task<> SearchHistoryService::addHit(QString refId, QString title, QString kind,
                                           QString subtitle) {
    const QString ref = refId.trimmed();
    SearchHistoryEntry e;
    // Kind "user" with ref "42" gives "user:42"; kind "job" without a ref and titled "Old House"
    // gives "job:old house".
    e.id = kind + u':' + (ref.isEmpty() ? title.trimmed().toLower() : ref);
    e.type = kind;
    e.title = title.trimmed();
    e.subtitle = subtitle.trimmed();
    if (!ref.isEmpty())
        e.refId = refId;
    e.createdAtMs = QDateTime::currentMSecsSinceEpoch();
    co_await add(e);
}

QCoro::Task<> SearchHistoryService::removeById(QString id) {
    QList<SearchHistoryEntry> next;
    for (const SearchHistoryEntry& e : load())
        if (e.id != id)
            next.append(e);
    _save(next);
    co_return;
}

QCoro::Task<> SearchHistoryService::clearAll() {
    _save({});
    co_return;
}

} // namespace halvio
