// The schema cache a request reads is the one last installed, on every thread: a thread that
// has read it once still sees each later install and change of the exposed schemas, and a
// cache it holds stays whole after another replaces it.
#include "backend/server/pg_connection.h"
#include "backend/server/pg_result.h"
#include "backend/server/postgres_cluster.h"
#include "backend/server/schema_cache.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <semaphore>
#include <thread>

using namespace halvio::backend;
using namespace Qt::StringLiterals;

namespace {

// One thread kept for the whole test, running each step it is given and waiting for the next.
class Reader {
public:
    Reader()
        : m_thread([this] {
            for (;;) {
                m_go.acquire();
                if (!m_step)
                    return;
                m_step();
                m_done.release();
            }
        }) {}
    ~Reader() {
        m_step = nullptr;
        m_go.release();
        m_thread.join();
    }
    void run(std::function<void()> step) {
        m_step = std::move(step);
        m_go.release();
        m_done.acquire();
    }

private:
    std::function<void()> m_step;
    std::binary_semaphore m_go{0};
    std::binary_semaphore m_done{0};
    std::thread m_thread;
};

} // namespace

class SchemaCacheTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PostgresCluster> m_cluster;
    QByteArray m_info;

    std::shared_ptr<const SchemaCache> load(const QString& schema) {
        PgConnection c(m_info);
        QString error;
        auto cache = SchemaCache::load(c, schema, &error);
        if (!cache)
            qWarning() << error;
        return cache;
    }
    bool exec(const QByteArray& sql) {
        PgConnection c(m_info);
        const PgResult r = c.exec(sql);
        if (!r.ok())
            qWarning() << r.message();
        return r.ok();
    }

private Q_SLOTS:
    void initTestCase() {
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/halvio-schemacache-XXXXXX"_s);
        QVERIFY(m_dir->isValid());
        m_cluster = std::make_unique<PostgresCluster>(m_dir->path());
        QString error;
        QVERIFY2(m_cluster->start(&error), qPrintable(error));
        m_info = m_cluster->connInfo(u"postgres"_s, u"postgres"_s);
    }
    void cleanupTestCase() {
        if (m_cluster)
            m_cluster->stop();
    }

    void installsReachAThreadThatReadBefore() {
        QVERIFY(exec("create table public.sc_first (id int primary key)"));
        QVERIFY(exec("create schema sc_other"));
        QVERIFY(exec("create table sc_other.sc_there (id int)"));
        const auto first = load(u"public"_s);
        QVERIFY(first);
        SchemaCache::setCurrent(first);

        Reader reader;
        std::shared_ptr<const SchemaCache> held;
        bool sawFirst = false, sawSecond = true;
        reader.run([&] {
            held = SchemaCache::current(u"public"_s);
            sawFirst = held && held->relation(u"sc_first"_s);
            sawSecond = held && held->relation(u"sc_second"_s);
        });
        QVERIFY(sawFirst);
        QVERIFY(!sawSecond);

        QVERIFY(exec("create table public.sc_second (id int primary key)"));
        const auto second = load(u"public"_s);
        QVERIFY(second);
        SchemaCache::setCurrent(second);
        reader.run([&] {
            const auto now = SchemaCache::current();
            sawSecond = now && now->relation(u"sc_second"_s);
            // The cache taken before the install is still the one it was.
            sawFirst = held->relation(u"sc_first"_s) && !held->relation(u"sc_second"_s);
        });
        QVERIFY(sawSecond);
        QVERIFY(sawFirst);

        // A schema exposed later, and its cache, are seen by the same thread.
        SchemaCache::setExposedSchemas({u"public"_s, u"sc_other"_s});
        const auto other = load(u"sc_other"_s);
        QVERIFY(other);
        SchemaCache::setCurrent(other);
        QStringList exposed;
        bool sawOther = false;
        reader.run([&] {
            exposed = SchemaCache::exposedSchemas();
            const auto cache = SchemaCache::current(u"sc_other"_s);
            sawOther = cache && cache->relation(u"sc_there"_s);
        });
        QCOMPARE(exposed, QStringList({u"public"_s, u"sc_other"_s}));
        QVERIFY(sawOther);
        SchemaCache::setExposedSchemas({});
        reader.run([&] { exposed = SchemaCache::exposedSchemas(); });
        QCOMPARE(exposed, QStringList({u"public"_s}));
    }
};

QTEST_GUILESS_MAIN(SchemaCacheTest)
#include "schema_cache_test.moc"
