#pragma once

#include "app/stories/story.h"
#include "platform/async/generation.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QPointer>

namespace halvio {

class StoriesApi;
namespace supabase {
class RealtimeTableStream;
}

// One live list of active stories: a realtime stream on `stories` whose cut-off time is taken
// when it starts; every delivery gets its authors' profiles in one read. A slow delivery is
// overtaken by the next one (only the newest state is handed on). Ends with its parent.
class StoriesStream : public QObject {
    Q_OBJECT
public:
    StoriesStream(StoriesApi& api, QObject* parent);

    void start();
    // Deliveries handed on so far and profile reads made.
    int deliveries() const { return m_deliveries; }
    int profileReads() const { return m_reads; }
    const QList<Story>& stories() const { return m_stories; }
    bool hasList() const { return m_hasList; }

Q_SIGNALS:
    void delivered(const QList<Story>& stories);
    void failed(const QString& error);

private:
    QCoro::Task<> map(QJsonArray rows);

    StoriesApi& m_api;
    QPointer<supabase::RealtimeTableStream> m_stream;
    Generation m_generation;
    QList<Story> m_stories;
    bool m_hasList = false;
    int m_deliveries = 0;
    int m_reads = 0;
};

} // namespace halvio
