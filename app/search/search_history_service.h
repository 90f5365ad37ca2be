#pragma once

#include "app/search/search_history_entry.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>

namespace halvio {

class Box;

// The signed-in user's recent searches on this device, newest first, at most 200, in the box
// "cache" under "search_history_v1:" and the user id ("anon" signed out). Holds nothing itself:
// every call reads the box again, so two accounts on one device keep their own lists.
class SearchHistoryService {
public:
    struct Options {
        Box* box = nullptr; // null: the "cache" box
        // The signed-in user's id, empty signed out; taken anew at every call.
        std::function<QString()> currentUserId;
    };

    explicit SearchHistoryService(Options options);

    static constexpr int kMaxEntries = 200;
    static QString keyFor(const QString& userId);

    // Never fails: an absent or malformed list is empty, malformed entries are skipped.
    QList<SearchHistoryEntry> load() const;
    // Each change throws when the box refuses the write; the stored list is then unchanged.
    QCoro::Task<> add(SearchHistoryEntry entry);
    QCoro::Task<> addQuery(QString text);
    // An opened hit: id kind ":" and the ref id, else the lower-cased title; now as its time.
    QCoro::Task<> addHit(QString refId, QString title, QString kind, QString subtitle = {});
    QCoro::Task<> removeById(QString id);
    QCoro::Task<> clearAll();

private:
    Box& _box() const;
    QString _keyForCurrentUser() const;
    void _save(QList<SearchHistoryEntry> entries);

    Options m_options;
};

} // namespace halvio
