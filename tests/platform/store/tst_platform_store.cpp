#include "platform/store/box.h"
#include "platform/store/box_database_system.h"
#include "platform/store/keychain_system.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/store/secure_store_error.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>
#include <cstring>
#include <memory>
#include <sqlite3.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using halvio::Box;
using halvio::KeychainSystem;
using halvio::PreferenceStore;
using halvio::SecureStore;
using namespace std::chrono_literals;

namespace {

const QString childFlag = u"--box-put-child"_s;

// Runs in a child process: put one value, say so, then wait to be killed.
int runBoxChild(const QString& boxName, const QString& key, const QString& value) {
    QStandardPaths::setTestModeEnabled(true);
    Box& box = Box::open(boxName);
    if (!box.put(key, QJsonObject{{u"text"_s, value}}))
        return 2;
    QTextStream(stdout) << "ok" << Qt::endl;
    // Bounded: the parent kills us long before this ends.
    QThread::sleep(30);
    return 3;
}

const QString noModuleChildFlag = u"--box-without-module-child"_s;

// Runs in a child process started from a copy of this program outside the build tree, where the
// SQL module is not found: say what the box does.
int runBoxWithoutModuleChild(const QString& boxName) {
    QStandardPaths::setTestModeEnabled(true);
    Box& box = Box::open(boxName);
    const bool written = box.put(u"k"_s, 2);
    QTextStream(stdout) << (halvio::BoxDatabaseSystem::moduleLoaded() ? "module" : "no module")
                        << (box.isOpen() ? ", open" : ", closed")
                        << (written ? ", written" : ", not written") << ", reads "
                        << box.get(u"k"_s, u"default"_s).toString() << ", " << box.keys().size()
                        << " keys" << Qt::endl;
    return 0;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString secretChildFlag = u"--secret-read-child"_s;

// Runs in a child process started as a program is on a desktop: read one secret the way the
// program does at start and print what came back.
int runSecretChild(const QString& dataPath, const QString& keyPath) {
    SecureStore::keepInFileWithoutKeychain(halvio::EncryptedFileStore(dataPath, keyPath));
    const halvio::SecureRead entry =
        QCoro::waitFor(SecureStore::instance().readEntry(u"halvio_session"_s));
    QTextStream out(stdout);
    if (entry.isError())
        out << "error " << entry.error << Qt::endl;
    else if (entry.isAbsent())
        out << "absent" << Qt::endl;
    else
        out << "found " << entry.value << Qt::endl;
    // Asking the keychains starts the bus library's thread.
    for (const QString& task :
         QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (readAll(u"/proc/self/task/"_s + task + u"/comm"_s).startsWith("QDBus"))
            out << "the keychain was asked" << Qt::endl;
    // Nor is the keychain library loaded, which every start would pay for.
    const QByteArray maps = readAll(u"/proc/self/maps"_s);
    if (maps.contains("libqt6keychain") || maps.contains("halvio_keychain_system"))
        out << "the keychain library was loaded" << Qt::endl;
    return 0;
}

const QString keychainChildFlag = u"--keychain-job-child"_s;

// Runs in a child process: one read through the keychain module, and how it ended.
int runKeychainChild() {
    KeychainSystem& keychain = KeychainSystem::instance();
    QTextStream out(stdout);
    if (!KeychainSystem::moduleLoaded())
        out << "no module" << Qt::endl;
    std::optional<KeychainSystem::Outcome> ended;
    QEventLoop loop;
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    const KeychainSystem::Job job =
        keychain.read(SecureStore::serviceName(), u"halvio_probe"_s,
                      [&ended, &loop](const KeychainSystem::Outcome& outcome) {
                          ended = outcome;
                          loop.quit();
                      });
    if (!ended)
        loop.exec();
    if (ended) {
        out << "ended " << int(ended->error) << Qt::endl;
        QTextStream(stderr) << ended->errorText << Qt::endl;
    } else {
        out << "no end" << Qt::endl;
    }
    return 0;
}

// The environment of a program started on a desktop without a session bus.
QProcessEnvironment withoutSessionBus() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "DISPLAY"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// A keychain whose jobs end as the test says: at once, from the event loop, or only when the
// test finishes what it holds.
class ScriptedKeychain : public KeychainSystem {
public:
    enum class When { AtOnce, Later, Never };

    explicit ScriptedKeychain(Outcome outcome, When when = When::Later)
        : m_outcome(std::move(outcome))
        , m_when(when) {}

    int started = 0;
    std::vector<Completion> held;

protected:
    void startRead(const QString&, const QString&, Completion done) override { start(done); }
    void startWrite(const QString&, const QString&, const QString&, Completion done) override {
        start(done);
    }
    void startRemove(const QString&, const QString&, Completion done) override { start(done); }

private:
    void start(const Completion& done) {
        ++started;
        switch (m_when) {
        case When::AtOnce:
            done.finish(m_outcome);
            break;
        case When::Later:
            QTimer::singleShot(0, [done, outcome = m_outcome] { done.finish(outcome); });
            break;
        case When::Never:
            held.push_back(done);
            break;
        }
    }

    Outcome m_outcome;
    When m_when;
};

// Whether the older read call throws for this key (QCoro::waitFor cannot carry an exception).
bool secureReadThrows(SecureStore& store, const QString& key) {
    return QCoro::waitFor([&]() -> QCoro::Task<bool> {
        try {
            co_await store.read(key);
        } catch (const halvio::SecureStoreError&) {
            co_return true;
        }
        co_return false;
    }());
}

// File access as an ordinary user for its lifetime: as root, permission bits stop no read.
class FileAccessAsNobody {
public:
    FileAccessAsNobody() {
        if (::geteuid() == 0) {
            m_active = true;
            ::setfsgid(65534);
            ::setfsuid(65534);
        }
    }
    ~FileAccessAsNobody() {
        if (m_active) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    FileAccessAsNobody(const FileAccessAsNobody&) = delete;
    FileAccessAsNobody& operator=(const FileAccessAsNobody&) = delete;

private:
    bool m_active = false;
};

} // namespace

class TestPlatformStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void preferenceTypesRoundTrip_data();
    void preferenceTypesRoundTrip();
    void preferenceWrongTypeReadsAbsent();
    void preferenceKeysRemoveClear();
    void preferenceCorruptedFileIsMovedAside_data();
    void preferenceCorruptedFileIsMovedAside();
    void preferenceWriteReplacesFileAtomically();
    void preferenceUnreadableFileIsNeverSavedOver();
    void preferenceDefaultLocation();

    void boxValuesRoundTrip_data();
    void boxValuesRoundTrip();
    void boxKeysRemoveClearAndReopen();
    void boxPageCacheStaysSmall();
    void boxJournalGoesBackIntoItsFile();
    void boxNameCannotLeaveFolder();
    void boxDamagedFileIsMovedAside();
    void boxPutSurvivesKill();
    void boxWithoutModuleLeavesItsFileAlone();
    void dataFolderStoresAreTheUsersAlone();

    void secureStoreNeverWritesClearText();
    void secureStoreInMemoryBackend();
    void secureStoreReadTellsErrorFromAbsent_data();
    void secureStoreReadTellsErrorFromAbsent();
    void secureFileKeepsSecretsAcrossRestarts();
    void secureFileThatDoesNotOpenReadsEmpty_data();
    void secureFileThatDoesNotOpenReadsEmpty();
    void secureStoreSessionBus_data();
    void secureStoreSessionBus();
    void secureStoreWithoutBusReadsTheFileAtOnce();
    void secureStoreKeychainOutcomes_data();
    void secureStoreKeychainOutcomes();
    void secureStoreGivesUpOnASilentKeychain();
    void keychainJobEndsOnlyForAWaitingCaller_data();
    void keychainJobEndsOnlyForAWaitingCaller();
    void keychainModuleJobEndsWithoutBus();

private:
    QTemporaryDir m_dir;
};

void TestPlatformStore::initTestCase() {
    QVERIFY(m_dir.isValid());
}

void TestPlatformStore::preferenceTypesRoundTrip_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("text") << u"string"_s << QVariant(u"مرحبا \"quoted\"\n"_s);
    QTest::newRow("empty text") << u"string"_s << QVariant(QString());
    QTest::newRow("bool true") << u"bool"_s << QVariant(true);
    QTest::newRow("bool false") << u"bool"_s << QVariant(false);
    QTest::newRow("int max") << u"int"_s << QVariant(std::numeric_limits<int>::max());
    QTest::newRow("int min") << u"int"_s << QVariant(std::numeric_limits<int>::min());
    QTest::newRow("real") << u"double"_s << QVariant(1.3);
    QTest::newRow("real whole") << u"double"_s << QVariant(2.0);
    QTest::newRow("list") << u"list"_s << QVariant(QStringList{u"a"_s, u"ب"_s, QString()});
    QTest::newRow("empty list") << u"list"_s << QVariant(QStringList{});
}

void TestPlatformStore::preferenceTypesRoundTrip() {
    QFETCH(QString, kind);
    QFETCH(QVariant, value);
    const QString path = m_dir.filePath(u"roundtrip/preferences.json"_s);
    QFile::remove(path);
    {
        PreferenceStore store(path);
        bool ok = false;
        if (kind == u"string")
            ok = store.setString(u"k"_s, value.toString());
        else if (kind == u"bool")
            ok = store.setBool(u"k"_s, value.toBool());
        else if (kind == u"int")
            ok = store.setInt(u"k"_s, value.toInt());
        else if (kind == u"double")
            ok = store.setDouble(u"k"_s, value.toDouble());
        else
            ok = store.setStringList(u"k"_s, value.toStringList());
        QVERIFY(ok);
    }
    // A fresh store reads what the first one wrote to disk.
    PreferenceStore again(path);
    if (kind == u"string")
        QCOMPARE(again.getString(u"k"_s), std::optional<QString>(value.toString()));
    else if (kind == u"bool")
        QCOMPARE(again.getBool(u"k"_s), std::optional<bool>(value.toBool()));
    else if (kind == u"int")
        QCOMPARE(again.getInt(u"k"_s), std::optional<int>(value.toInt()));
    else if (kind == u"double")
        QCOMPARE(again.getDouble(u"k"_s), std::optional<double>(value.toDouble()));
    else
        QCOMPARE(again.getStringList(u"k"_s), std::optional<QStringList>(value.toStringList()));
}

void TestPlatformStore::preferenceWrongTypeReadsAbsent() {
    const QString path = m_dir.filePath(u"types/preferences.json"_s);
    QDir().mkpath(m_dir.filePath(u"types"_s));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({"text":"dark","flag":true,"whole":3,"frac":1.5,"list":["a",1],"big":1e12})");
    f.close();

    PreferenceStore store(path);
    QCOMPARE(store.getString(u"text"_s), std::optional<QString>(u"dark"_s));
    QCOMPARE(store.getBool(u"text"_s), std::nullopt);
    QCOMPARE(store.getString(u"flag"_s), std::nullopt);
    QCOMPARE(store.getInt(u"whole"_s), std::optional<int>(3));
    QCOMPARE(store.getDouble(u"whole"_s), std::optional<double>(3.0));
    QCOMPARE(store.getInt(u"frac"_s), std::nullopt);
    QCOMPARE(store.getInt(u"big"_s), std::nullopt);
    // A list with a non-text element is not a text list.
    QCOMPARE(store.getStringList(u"list"_s), std::nullopt);
    QCOMPARE(store.getString(u"missing"_s), std::nullopt);
    // JSON cannot hold NaN; it is refused rather than stored as null.
    QVERIFY(!store.setDouble(u"nan"_s, std::nan("")));
    QVERIFY(!store.contains(u"nan"_s));
}

void TestPlatformStore::preferenceKeysRemoveClear() {
    const QString path = m_dir.filePath(u"keys/preferences.json"_s);
    PreferenceStore store(path);
    QVERIFY(store.setString(u"b"_s, u"1"_s));
    QVERIFY(store.setInt(u"a"_s, 1));
    QStringList keys = store.keys();
    keys.sort();
    QCOMPARE(keys, (QStringList{u"a"_s, u"b"_s}));
    QVERIFY(store.remove(u"a"_s));
    QVERIFY(!store.contains(u"a"_s));
    QVERIFY(PreferenceStore(path).contains(u"b"_s));
    QVERIFY(!PreferenceStore(path).contains(u"a"_s));
    QVERIFY(store.setString(u"c"_s, u"2"_s));
    QVERIFY(store.setString(u"d"_s, u"3"_s));
    QVERIFY(store.removeAll({u"c"_s, u"missing"_s, u"b"_s}));
    QCOMPARE(store.keys(), QStringList{u"d"_s});
    QCOMPARE(PreferenceStore(path).keys(), QStringList{u"d"_s});
    QVERIFY(store.removeAll({u"missing"_s}));
    QVERIFY(store.clear());
    QVERIFY(PreferenceStore(path).keys().isEmpty());
}

void TestPlatformStore::preferenceCorruptedFileIsMovedAside_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("truncated") << QByteArray(R"({"theme_mode":"da)");
    QTest::newRow("not an object") << QByteArray(R"(["theme_mode"])");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe garbage", 12);
}

void TestPlatformStore::preferenceCorruptedFileIsMovedAside() {
    QFETCH(QByteArray, content);
    const QString folder =
        m_dir.filePath(u"corrupt-"_s % QString::fromLatin1(QTest::currentDataTag()));
    QDir().mkpath(folder);
    const QString path = folder % u"/preferences.json"_s;
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();

    PreferenceStore store(path);
    QVERIFY(store.keys().isEmpty());

    // The damaged bytes are kept, byte for byte, beside the new file.
    const QStringList aside =
        QDir(folder).entryList({u"preferences.json.corrupt-*"_s}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readAll(folder % u'/' % aside.first()), content);

    // And the store works normally afterwards.
    QVERIFY(store.setString(u"theme_mode"_s, u"dark"_s));
    QCOMPARE(PreferenceStore(path).getString(u"theme_mode"_s), std::optional<QString>(u"dark"_s));
    QCOMPARE(QDir(folder).entryList({u"preferences.json.corrupt-*"_s}, QDir::Files).size(), 1);
}

void TestPlatformStore::preferenceWriteReplacesFileAtomically() {
    // An in-place rewrite would change the old inode (a reader mid-read, or a crash mid-write,
    // would see a half file); replacement leaves the old inode whole and swaps the name.
    const QString folder = m_dir.filePath(u"atomic"_s);
    const QString path = folder % u"/preferences.json"_s;
    PreferenceStore store(path);
    QVERIFY(store.setString(u"k"_s, u"old"_s));
    const QByteArray before = readAll(path);
    const QString link = folder % u"/old-inode"_s;
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);

    QVERIFY(store.setString(u"k"_s, u"new"_s));
    QCOMPARE(readAll(link), before);
    QCOMPARE(PreferenceStore(path).getString(u"k"_s), std::optional<QString>(u"new"_s));
    // No temporary files are left behind.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u"old-inode"_s, u"preferences.json"_s}));
}

void TestPlatformStore::preferenceUnreadableFileIsNeverSavedOver() {
    // A folder an ordinary user may write in, holding a file that user may not read.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QFile::setPermissions(root.path(), QFile::permissions(root.path()) |
                                                   QFileDevice::ExeOther | QFileDevice::ExeGroup));
    const QString folder = root.filePath(u"shared"_s);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
    const QString path = folder % u"/preferences.json"_s;
    const QByteArray content = R"({"theme_mode":"dark","font_scale":1.2})";
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));

    {
        FileAccessAsNobody nobody;
        {
            QFile probe(folder % u"/probe"_s);
            QVERIFY2(probe.open(QIODevice::WriteOnly), "fixture: the folder must be writable");
            probe.remove();
            QVERIFY2(!QFile(path).open(QIODevice::ReadOnly),
                     "fixture: the file must be unreadable");
        }
        PreferenceStore store(path);
        QVERIFY(store.isFileUnreadable());
        QVERIFY(store.keys().isEmpty());
        QVERIFY(!store.setString(u"theme_mode"_s, u"light"_s));
        QCOMPARE(store.getString(u"theme_mode"_s), std::optional<QString>(u"light"_s));
        QVERIFY(!store.remove(u"theme_mode"_s));
        QVERIFY(!store.setString(u"locale"_s, u"ar"_s));
        QVERIFY(!store.removeAll({u"locale"_s}));
        QVERIFY(!store.clear());
    }
    // Kept as it was, in its place, nothing moved aside.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"preferences.json"_s});
    QCOMPARE(readAll(path), content);

    // Once it can be read again, a reload brings its values back and saves work.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther));
    FileAccessAsNobody nobody;
    PreferenceStore store(path);
    QVERIFY(!store.isFileUnreadable());
    QCOMPARE(store.getString(u"theme_mode"_s), std::optional<QString>(u"dark"_s));
    QVERIFY(store.setString(u"theme_mode"_s, u"light"_s));
    QCOMPARE(PreferenceStore(path).getDouble(u"font_scale"_s), std::optional<double>(1.2));
}

void TestPlatformStore::preferenceDefaultLocation() {
    QCOMPARE(PreferenceStore::instance().filePath(),
             QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) %
                 u"/halvio/preferences.json"_s);
}

void TestPlatformStore::boxValuesRoundTrip_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::newRow("text") << QJsonValue(u"نص عربي"_s);
    QTest::newRow("empty text") << QJsonValue(QString());
    QTest::newRow("number") << QJsonValue(42.5);
    QTest::newRow("bool") << QJsonValue(false);
    QTest::newRow("null") << QJsonValue(QJsonValue::Null);
    QTest::newRow("object") << QJsonValue(
        QJsonObject{{u"posts"_s, QJsonArray{QJsonObject{{u"id"_s, u"p1"_s}}, 2}}, {u"ok"_s, true}});
    QTest::newRow("array") << QJsonValue(QJsonArray{1, u"two"_s, QJsonValue::Null});
    QTest::newRow("big text") << QJsonValue(QString(200000, u'x'));
}

void TestPlatformStore::boxValuesRoundTrip() {
    QFETCH(QJsonValue, value);
    Box& box = Box::open(u"roundtrip"_s);
    QVERIFY(box.put(u"key"_s, value));
    QCOMPARE(box.get(u"key"_s), value);
    Box::closeAll();
    // Read back through a fresh connection, from disk.
    QCOMPARE(Box::open(u"roundtrip"_s).get(u"key"_s), value);
    // Through the SQL module, not a fallback that keeps nothing.
    QVERIFY(halvio::BoxDatabaseSystem::moduleLoaded());
}

void TestPlatformStore::boxKeysRemoveClearAndReopen() {
    Box& box = Box::open(u"cache"_s);
    QVERIFY(box.isOpen());
    QCOMPARE(box.filePath(), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) %
                                 u"/halvio/cache.box"_s);
    QCOMPARE(box.schemaVersion(), 1);
    QVERIFY(box.clear());
    QCOMPARE(box.get(u"missing"_s, u"fallback"_s), QJsonValue(u"fallback"_s));

    QVERIFY(box.put(u"pending_actions"_s, QJsonArray{}));
    QVERIFY(box.put(u"theme_mode"_s, u"dark"_s));
    QVERIFY(box.put(u"theme_mode"_s, u"light"_s)); // overwrite, not a second row
    QCOMPARE(box.keys(), (QStringList{u"pending_actions"_s, u"theme_mode"_s}));
    QVERIFY(box.remove(u"pending_actions"_s));
    QVERIFY(!box.contains(u"pending_actions"_s));
    QVERIFY(box.remove(u"pending_actions"_s)); // removing a missing key is fine

    Box::closeAll();
    Box& again = Box::open(u"cache"_s);
    QCOMPARE(&again, &box); // one object per name for the whole process
    QCOMPARE(again.get(u"theme_mode"_s), QJsonValue(u"light"_s));
    QCOMPARE(again.keys(), QStringList{u"theme_mode"_s});
    QVERIFY(again.clear());
    QVERIFY(again.keys().isEmpty());
}

// Values are read and written whole by key: the connection keeps few pages, not SQLite's
// default 2 MB of pages once read, for as long as the program runs.
void TestPlatformStore::boxPageCacheStaysSmall() {
    const auto sqliteBytes = [] {
        sqlite3_int64 current = 0;
        sqlite3_int64 highest = 0;
        sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &current, &highest, 0);
        return current;
    };
    const sqlite3_int64 before = sqliteBytes();
    Box& box = Box::open(u"page_cache"_s);
    QVERIFY(box.isOpen());
    QVERIFY(box.clear());
    const QString value(10'000, QChar(u'ك')); // about 20 KB in the file
    for (int i = 0; i < 150; ++i)
        QVERIFY(box.putWithoutSync(u"copy_"_s + QString::number(i), value));
    for (int i = 0; i < 150; ++i)
        QCOMPARE(box.get(u"copy_"_s + QString::number(i)).toString().size(), value.size());
    const sqlite3_int64 grown = sqliteBytes() - before;
    QVERIFY2(grown < 1024 * 1024, qPrintable(u"SQLite holds %1 KiB"_s.arg(grown / 1024)));
    QVERIFY(box.clear());
}

// A text saved on every key goes to the journal without a sync; the box copies the journal
// back into its file from a thread of its own (the writing connection leaves that to SQLite
// only for a far larger journal), so the file alone holds what was typed.
void TestPlatformStore::boxJournalGoesBackIntoItsFile() {
    Box& box = Box::open(u"journal_back"_s);
    QVERIFY(box.isOpen());
    const QString text(2000, QChar(u'ن'));
    for (int i = 0; i < 300; ++i)
        QVERIFY(box.putWithoutSync(u"draft"_s, QString(text + QString::number(i))));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The number the file alone ends the draft with, -1 without one: a copy of the file without
    // its journal, as SQLite would find it had the journal been lost.
    const auto typedInFile = [&box, &dir, &text]() -> int {
        const QString copy = dir.filePath(u"alone.box"_s);
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(name));
        if (!QFile::copy(box.filePath(), copy))
            return -1;
        sqlite3* db = nullptr;
        int typed = -1;
        if (sqlite3_open_v2(copy.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt* read = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT value FROM entries WHERE key = 'draft'", -1, &read,
                                   nullptr) == SQLITE_OK &&
                sqlite3_step(read) == SQLITE_ROW) {
                const QString value =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(read, 0)));
                const QJsonArray stored = QJsonDocument::fromJson(value.toUtf8()).array();
                const QString draft = stored.isEmpty() ? QString() : stored.at(0).toString();
                if (draft.startsWith(text))
                    typed = draft.mid(text.size()).toInt();
            }
            sqlite3_finalize(read);
        }
        sqlite3_close(db);
        return typed;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(typedInFile() >= 199, "the journal stayed out of the file", 10000);
    QVERIFY(box.remove(u"draft"_s));
}

void TestPlatformStore::boxNameCannotLeaveFolder() {
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) % u"/halvio"_s;
    Box& box = Box::open(u"../../escape"_s);
    QCOMPARE(QFileInfo(box.filePath()).absolutePath(), folder);
    QVERIFY(box.put(u"k"_s, 1));
    QVERIFY(QFile::exists(box.filePath()));
}

void TestPlatformStore::boxDamagedFileIsMovedAside() {
    const QString path = Box::filePathFor(u"damaged"_s);
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    for (const QString& old : QDir(folder).entryList({u"damaged.box*"_s}, QDir::Files))
        QFile::remove(folder % u'/' % old);
    const QByteArray garbage(8192, 'G');
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(garbage);
    f.close();

    Box& box = Box::open(u"damaged"_s);
    QVERIFY(box.isOpen());
    QVERIFY(box.keys().isEmpty());
    QVERIFY(box.put(u"k"_s, u"v"_s));
    const QStringList aside = QDir(folder).entryList({u"damaged.box.corrupt-*"_s}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readAll(folder % u'/' % aside.first()), garbage);
}

void TestPlatformStore::boxPutSurvivesKill() {
    const QString name = u"killtest"_s;
    const QString value =
        u"written before the kill "_s % QString::number(QDateTime::currentMSecsSinceEpoch());
    Box::open(name).clear();
    Box::closeAll();

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {childFlag, name, u"entry"_s, value});
    QVERIFY2(child.waitForStarted(10000), qPrintable(child.errorString()));
    QByteArray out;
    QDeadlineTimer deadline(20000);
    while (!out.contains("ok") && !deadline.hasExpired()) {
        child.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        out += child.readAllStandardOutput();
        if (child.state() == QProcess::NotRunning)
            break;
    }
    QVERIFY2(out.contains("ok"), child.readAllStandardError().constData());
    child.kill(); // SIGKILL: no destructors, no close, no checkpoint
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    const QJsonValue stored = Box::open(name).get(u"entry"_s);
    QCOMPARE(stored.toObject().value(u"text"_s).toString(), value);
}

void TestPlatformStore::boxWithoutModuleLeavesItsFileAlone() {
    const QString name = u"nomodule"_s;
    Box& box = Box::open(name);
    QVERIFY(box.clear());
    QVERIFY(box.put(u"k"_s, u"kept"_s));
    Box::closeAll();
    const QString folder = QFileInfo(box.filePath()).absolutePath();
    const QByteArray before = readAll(box.filePath());
    QVERIFY(!before.isEmpty());

    // A copy of this program outside the build tree finds no module, as an installation
    // without it would.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(u"tst_platform_store"_s);
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    QProcess child;
    child.start(program, {noModuleChildFlag, name});
    QVERIFY2(child.waitForFinished(30000), qPrintable(child.errorString()));
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(),
             u"no module, closed, not written, reads default, 0 keys"_s);

    // Not opening it for want of the module is no sign of damage: the file stays where it is.
    QCOMPARE(readAll(box.filePath()), before);
    QVERIFY(QDir(folder).entryList({name % u".box.corrupt-*"_s}, QDir::Files).isEmpty());
    QCOMPARE(Box::open(name).get(u"k"_s), QJsonValue(u"kept"_s));
}

void TestPlatformStore::secureStoreNeverWritesClearText() {
    const QString secret =
        u"refresh-token-"_s % QString::number(QDateTime::currentMSecsSinceEpoch()) % u"-سر"_s;
    SecureStore& store = SecureStore::instance();
    QElapsedTimer timer;
    timer.start();
    QVERIFY(QCoro::waitFor(store.write(u"halvio_test_secret"_s, secret)));
    QCOMPARE(QCoro::waitFor(store.read(u"halvio_test_secret"_s)), std::optional<QString>(secret));
    // Whether a keychain answered or not, this stays bounded.
    QVERIFY(timer.elapsed() < 15000);

    // Nothing under the application's folders (or a settings file) holds the secret.
    QStringList roots;
    for (const auto location :
         {QStandardPaths::GenericConfigLocation, QStandardPaths::GenericDataLocation,
          QStandardPaths::GenericCacheLocation, QStandardPaths::AppDataLocation,
          QStandardPaths::AppConfigLocation, QStandardPaths::CacheLocation})
        roots << QStandardPaths::writableLocation(location);
    const QList<QByteArray> needles = {
        secret.toUtf8(),
        QByteArray(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2)};
    QStringList files{QSettings().fileName()};
    for (const QString& root : roots) {
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    for (const QString& file : files) {
        const QByteArray bytes = readAll(file);
        for (const QByteArray& needle : needles)
            QVERIFY2(!bytes.contains(needle), qPrintable(u"secret found in "_s + file));
    }

    QVERIFY(QCoro::waitFor(store.remove(u"halvio_test_secret"_s)));
    QCOMPARE(QCoro::waitFor(store.read(u"halvio_test_secret"_s)), std::nullopt);
}

void TestPlatformStore::secureStoreInMemoryBackend() {
    SecureStore::useInMemoryBackend();
    SecureStore& store = SecureStore::instance();
    QCOMPARE(store.backend(), SecureStore::Backend::Memory);
    QCOMPARE(QCoro::waitFor(store.read(u"linked_accounts"_s)), std::nullopt);
    QVERIFY(QCoro::waitFor(store.write(u"linked_accounts"_s, u"[]"_s)));
    QVERIFY(QCoro::waitFor(store.write(u"linked_accounts"_s, u"[1]"_s)));
    QCOMPARE(QCoro::waitFor(store.read(u"linked_accounts"_s)), std::optional<QString>(u"[1]"_s));
    QVERIFY(QCoro::waitFor(store.remove(u"linked_accounts"_s)));
    QVERIFY(QCoro::waitFor(store.remove(u"linked_accounts"_s)));
    QCOMPARE(QCoro::waitFor(store.read(u"linked_accounts"_s)), std::nullopt);
}

void TestPlatformStore::secureStoreReadTellsErrorFromAbsent_data() {
    QTest::addColumn<KeychainSystem::Error>("keychainError");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("status");

    using E = KeychainSystem::Error;
    using S = halvio::SecureRead::Status;
    QTest::newRow("saved and readable") << E::None << true << int(S::Value);
    QTest::newRow("nothing saved") << E::EntryNotFound << false << int(S::Absent);
    QTest::newRow("locked keyring") << E::AccessDenied << true << int(S::Error);
    QTest::newRow("unlock refused") << E::AccessDeniedByUser << true << int(S::Error);
    QTest::newRow("unlock cancelled") << E::Other << true << int(S::Error);
}

void TestPlatformStore::secureStoreReadTellsErrorFromAbsent() {
    QFETCH(KeychainSystem::Error, keychainError);
    QFETCH(bool, stored);
    QFETCH(int, status);

    SecureStore::useInMemoryBackend();
    SecureStore& store = SecureStore::instance();
    const QString key = u"accounts-"_s % QString::fromLatin1(QTest::currentDataTag());
    const QString list = uR"([{"id":"a"},{"id":"b"}])"_s;
    if (stored)
        QVERIFY(QCoro::waitFor(store.write(key, list)));

    SecureStore::simulateKeychainError(keychainError);
    const halvio::SecureRead entry = QCoro::waitFor(store.readEntry(key));
    QCOMPARE(int(entry.status), status);
    QCOMPARE(entry.value, entry.hasValue() ? list : QString());
    if (entry.isError()) {
        QVERIFY(!entry.error.isEmpty());
        // The older call cannot say "error" in its answer, so it throws rather than answer
        // "nothing saved".
        QVERIFY(secureReadThrows(store, key));
        // A store that cannot be read cannot be written either: nothing is replaced.
        QVERIFY(!QCoro::waitFor(store.write(key, u"[]"_s)));
    }

    SecureStore::simulateKeychainError(KeychainSystem::Error::None);
    QCOMPARE(QCoro::waitFor(store.read(key)), stored ? std::optional<QString>(list) : std::nullopt);
    QVERIFY(QCoro::waitFor(store.remove(key)));
}

namespace {

QFile::Permissions ownerOnly() {
    return QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
}

} // namespace

// Boxes (their journal files too) and the preferences are the user's alone, under a umask that
// would give the group and others a read.
void TestPlatformStore::dataFolderStoresAreTheUsersAlone() {
    const mode_t before = ::umask(022);
    const auto restore = qScopeGuard([before] { ::umask(before); });
    const auto othersShut = [](const QString& path) {
        return (QFileInfo(path).permissions() &
                (QFile::ReadOther | QFile::ReadGroup | QFile::WriteOther | QFile::WriteGroup |
                 QFile::ExeOther | QFile::ExeGroup)) == QFile::Permissions{};
    };
    Box& box = Box::open(u"private_check"_s);
    QVERIFY(box.isOpen());
    QVERIFY(box.put(u"search_history_v1:someone"_s, QJsonArray{u"بحث"_s}));
    QVERIFY(othersShut(QFileInfo(box.filePath()).absolutePath()));
    for (const QString& suffix : {QString(), u"-wal"_s, u"-shm"_s}) {
        const QString path = box.filePath() + suffix;
        if (suffix.isEmpty())
            QVERIFY(QFile::exists(path));
        if (QFile::exists(path))
            QVERIFY2(othersShut(path), qPrintable(path));
    }

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString prefs = dir.filePath(u"halvio/preferences.json"_s);
    PreferenceStore store(prefs);
    QVERIFY(store.setString(u"k"_s, u"v"_s));
    QCOMPARE(QFile::permissions(prefs), ownerOnly());
    QVERIFY(othersShut(QFileInfo(prefs).absolutePath()));
}

// Where no keychain answers, the session survives a restart in the encrypted file: the secret is
// nowhere in the clear, both files are the user's alone, and the key lives in another folder.
void TestPlatformStore::secureFileKeepsSecretsAcrossRestarts() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const halvio::EncryptedFileStore file(dir.filePath(u"data/secrets.bin"_s),
                                          dir.filePath(u"config/secrets.key"_s));
    const QString secret = u"session-{\"refresh_token\":\"rt-سر-"_s %
                           QString::number(QDateTime::currentMSecsSinceEpoch()) % u"\"}"_s;
    SecureStore::useFileBackend(file);
    SecureStore& store = SecureStore::instance();
    QCOMPARE(store.backend(), SecureStore::Backend::File);
    QVERIFY(QCoro::waitFor(store.write(u"halvio_session"_s, secret)));
    QVERIFY(QCoro::waitFor(store.write(u"linked_accounts"_s, u"[1]"_s)));
    QVERIFY(QCoro::waitFor(store.remove(u"linked_accounts"_s)));

    for (const QString& path : {file.dataPath(), file.keyPath()}) {
        QCOMPARE(QFile::permissions(path), ownerOnly());
        const QFileInfo folder(QFileInfo(path).absolutePath());
        QCOMPARE(folder.permissions() &
                     (QFile::ReadOther | QFile::ReadGroup | QFile::ExeOther | QFile::ExeGroup),
                 QFile::Permissions{});
    }
    QVERIFY(QFileInfo(file.dataPath()).absolutePath() != QFileInfo(file.keyPath()).absolutePath());
    const QByteArray bytes = readAll(file.dataPath());
    QVERIFY(!bytes.isEmpty());
    for (const QByteArray& needle :
         {secret.toUtf8(), QByteArray("rt-"), QByteArray("halvio_session")})
        QVERIFY2(!bytes.contains(needle), needle.constData());

    // A new start reads it back; what was removed stays removed.
    SecureStore::useInMemoryBackend();
    QCOMPARE(QCoro::waitFor(store.read(u"halvio_session"_s)), std::nullopt);
    SecureStore::useFileBackend(file);
    QCOMPARE(QCoro::waitFor(store.read(u"halvio_session"_s)), std::optional<QString>(secret));
    QCOMPARE(QCoro::waitFor(store.read(u"linked_accounts"_s)), std::nullopt);
    SecureStore::useInMemoryBackend();
}

void TestPlatformStore::secureFileThatDoesNotOpenReadsEmpty_data() {
    QTest::addColumn<QString>("damage");
    QTest::newRow("key lost") << u"key lost"_s;
    QTest::newRow("another key") << u"another key"_s;
    QTest::newRow("a byte changed") << u"a byte changed"_s;
    QTest::newRow("cut short") << u"cut short"_s;
}

// A file that does not open with its key reads as empty, never as garbage, and the next write
// starts it afresh.
void TestPlatformStore::secureFileThatDoesNotOpenReadsEmpty() {
    QFETCH(QString, damage);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const halvio::EncryptedFileStore file(dir.filePath(u"d/s.bin"_s), dir.filePath(u"k/s.key"_s));
    QVERIFY(file.save({{u"halvio_session"_s, u"secret"_s}}));
    QCOMPARE(file.load().value(u"halvio_session"_s), u"secret"_s);
    QByteArray bytes = readAll(file.dataPath());
    if (damage == u"key lost"_s) {
        QVERIFY(QFile::remove(file.keyPath()));
    } else if (damage == u"another key"_s) {
        QVERIFY(QFile::remove(file.keyPath()));
        QVERIFY(halvio::EncryptedFileStore(dir.filePath(u"other.bin"_s), file.keyPath()).save({}));
    } else {
        if (damage == u"a byte changed"_s)
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5a);
        else
            bytes.chop(bytes.size() / 2);
        QFile out(file.dataPath());
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    QVERIFY(file.load().isEmpty());
    SecureStore::useFileBackend(file);
    SecureStore& store = SecureStore::instance();
    QCOMPARE(QCoro::waitFor(store.read(u"halvio_session"_s)), std::nullopt);
    QVERIFY(QCoro::waitFor(store.write(u"halvio_session"_s, u"new"_s)));
    QCOMPARE(file.load().value(u"halvio_session"_s), u"new"_s);
    SecureStore::useInMemoryBackend();
}

void TestPlatformStore::secureStoreSessionBus_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("runtimeEntry"); // what <runtime>/bus is: "", "socket", "file"
    QTest::addColumn<bool>("runtimeSet");
    QTest::addColumn<bool>("autolaunch");
    QTest::addColumn<bool>("reachable");
    QTest::newRow("address given")
        << u"unix:path=/nowhere"_s << QString() << false << false << true;
    QTest::newRow("blank address, nothing else") << u"  "_s << QString() << false << false << false;
    QTest::newRow("socket in the runtime folder")
        << QString() << u"socket"_s << true << false << true;
    QTest::newRow("a plain file named bus") << QString() << u"file"_s << true << false << false;
    QTest::newRow("runtime folder without bus") << QString() << QString() << true << false << false;
    QTest::newRow("the display starts one") << QString() << QString() << false << true << true;
}

void TestPlatformStore::secureStoreSessionBus() {
    QFETCH(QString, address);
    QFETCH(QString, runtimeEntry);
    QFETCH(bool, runtimeSet);
    QFETCH(bool, autolaunch);
    QFETCH(bool, reachable);
    // A short folder: socket paths are limited to about 100 bytes.
    QTemporaryDir runtime(u"/tmp/hv-bus-XXXXXX"_s);
    QVERIFY(runtime.isValid());
    const QString bus = runtime.filePath(u"bus"_s);
    int fd = -1;
    if (runtimeEntry == u"socket"_s) {
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(bus);
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    } else if (runtimeEntry == u"file"_s) {
        QFile plain(bus);
        QVERIFY(plain.open(QIODevice::WriteOnly));
    }
    QCOMPARE(SecureStore::sessionBusReachable(address, runtimeSet ? runtime.path() : QString(),
                                              autolaunch),
             reachable);
    if (fd >= 0)
        ::close(fd);
}

// A program started where no session bus is (no keychain to ask) reads its saved session from
// the encrypted file on its very first read, without probing the keychains first.
void TestPlatformStore::secureStoreWithoutBusReadsTheFileAtOnce() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const halvio::EncryptedFileStore file(dir.filePath(u"data/secrets.bin"_s),
                                          dir.filePath(u"config/secrets.key"_s));
    const QString secret = u"session-سر-"_s % QString::number(QDateTime::currentMSecsSinceEpoch());
    QVERIFY(file.save({{u"halvio_session"_s, secret}}));

    QProcess child;
    child.setProcessEnvironment(withoutSessionBus());
    child.start(QCoreApplication::applicationFilePath(),
                {secretChildFlag, file.dataPath(), file.keyPath()});
    QVERIFY2(child.waitForFinished(30000), qPrintable(child.errorString()));
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), u"found "_s + secret);
}

void TestPlatformStore::secureStoreKeychainOutcomes_data() {
    QTest::addColumn<KeychainSystem::Error>("error");
    QTest::addColumn<bool>("atOnce");
    QTest::addColumn<int>("read");     // what a first read finds
    QTest::addColumn<int>("backend");  // where that read leaves the store
    QTest::addColumn<bool>("written"); // whether a first write is kept
    QTest::addColumn<bool>("removed"); // whether a first remove says the key is gone

    using E = KeychainSystem::Error;
    using S = halvio::SecureRead::Status;
    using B = SecureStore::Backend;
    QTest::newRow("saved") << E::None << false << int(S::Value) << int(B::Keychain) << true << true;
    QTest::newRow("saved, at once")
        << E::None << true << int(S::Value) << int(B::Keychain) << true << true;
    QTest::newRow("nothing saved")
        << E::EntryNotFound << false << int(S::Absent) << int(B::Keychain) << false << true;
    // As without the keychain module: the memory store takes over.
    QTest::newRow("no keychain, at once")
        << E::NoBackend << true << int(S::Absent) << int(B::Memory) << true << true;
    QTest::newRow("no keychain") << E::NoBackend << false << int(S::Absent) << int(B::Memory)
                                 << true << true;
    // Failed for good: memory takes over, but cannot say what the keychain held.
    QTest::newRow("failed for good")
        << E::Other << false << int(S::Error) << int(B::Memory) << true << true;
    // A locked or refused keyring is still the store: it is neither read as empty nor written
    // around.
    QTest::newRow("locked keyring")
        << E::AccessDenied << false << int(S::Error) << int(B::Keychain) << false << false;
    QTest::newRow("unlock refused")
        << E::AccessDeniedByUser << false << int(S::Error) << int(B::Keychain) << false << false;
    QTest::newRow("entry kept") << E::CouldNotDeleteEntry << false << int(S::Error)
                                << int(B::Keychain) << false << false;
}

// What the store makes of each way a keychain job ends, on a store of its own for each call.
void TestPlatformStore::secureStoreKeychainOutcomes() {
    QFETCH(KeychainSystem::Error, error);
    QFETCH(bool, atOnce);
    QFETCH(int, read);
    QFETCH(int, backend);
    QFETCH(bool, written);
    QFETCH(bool, removed);

    const QString key = u"halvio_session"_s;
    const QString saved = u"session-سر"_s;
    const auto when = atOnce ? ScriptedKeychain::When::AtOnce : ScriptedKeychain::When::Later;
    ScriptedKeychain keychain({error, u"scripted"_s, saved}, when);
    const SecureStore::Options options{&keychain, 5s};

    SecureStore reader(options);
    const halvio::SecureRead entry = QCoro::waitFor(reader.readEntry(key));
    QCOMPARE(int(entry.status), read);
    QCOMPARE(entry.value, entry.hasValue() ? saved : QString());
    QCOMPARE(entry.isError(), !entry.error.isEmpty());
    QCOMPARE(int(reader.backend()), backend);

    SecureStore writer(options);
    QCOMPARE(QCoro::waitFor(writer.write(key, u"new"_s)), written);
    SecureStore remover(options);
    QCOMPARE(QCoro::waitFor(remover.remove(key)), removed);
    QCOMPARE(keychain.started, 3);
}

// A keychain that never answers is given up after the timeout: the read fails rather than
// read as empty, the store moves to memory and asks the keychain no more, and the job's late
// end reaches nobody.
void TestPlatformStore::secureStoreGivesUpOnASilentKeychain() {
    ScriptedKeychain keychain({KeychainSystem::Error::None, {}, u"late"_s},
                              ScriptedKeychain::When::Never);
    SecureStore store(SecureStore::Options{&keychain, 100ms});
    QElapsedTimer timer;
    timer.start();
    const halvio::SecureRead entry = QCoro::waitFor(store.readEntry(u"halvio_session"_s));
    QVERIFY(entry.isError());
    QVERIFY(timer.elapsed() < 5000);
    QCOMPARE(store.backend(), SecureStore::Backend::Memory);

    QCOMPARE(keychain.held.size(), size_t(1));
    keychain.held.front().finish({KeychainSystem::Error::None, {}, u"late"_s});
    QVERIFY(QCoro::waitFor(store.write(u"halvio_session"_s, u"mine"_s)));
    QCOMPARE(QCoro::waitFor(store.read(u"halvio_session"_s)), std::optional<QString>(u"mine"_s));
    QCOMPARE(keychain.started, 1);
}

void TestPlatformStore::keychainJobEndsOnlyForAWaitingCaller_data() {
    QTest::addColumn<QString>("caller"); // what the caller does before the job ends
    QTest::addColumn<int>("calls");
    QTest::newRow("waits") << u"waits"_s << 1;
    QTest::newRow("waits, the job ends twice") << u"waits, the job ends twice"_s << 1;
    QTest::newRow("abandons the job") << u"abandons the job"_s << 0;
    QTest::newRow("drops the job") << u"drops the job"_s << 0;
    // The callback outlives its own job: what it captured must still be there.
    QTest::newRow("drops the job in its callback") << u"drops the job in its callback"_s << 1;
}

// A job's callback runs once for a caller that still waits, and never for one that gave up
// (a coroutine past its timeout, whose frame may be gone).
void TestPlatformStore::keychainJobEndsOnlyForAWaitingCaller() {
    QFETCH(QString, caller);
    QFETCH(int, calls);
    ScriptedKeychain keychain({}, ScriptedKeychain::When::Never);
    const auto count = std::make_shared<int>(0);
    std::optional<KeychainSystem::Job> job;
    const bool dropInCallback = caller == u"drops the job in its callback"_s;
    job = keychain.read(u"halvio"_s, u"k"_s, [&job, count, dropInCallback](const auto&) {
        if (dropInCallback)
            job.reset();
        ++*count;
    });
    if (caller == u"abandons the job"_s)
        job->abandon();
    else if (caller == u"drops the job"_s)
        job.reset();

    QCOMPARE(keychain.held.size(), size_t(1));
    keychain.held.front().finish({});
    if (caller == u"waits, the job ends twice"_s)
        keychain.held.front().finish({});
    QCOMPARE(*count, calls);
}

// Where no session bus is, a job of the keychain module ends by itself with an error that makes
// the store give up the keychain (the library says "other error" here), instead of leaving its
// caller to the timeout.
void TestPlatformStore::keychainModuleJobEndsWithoutBus() {
    QProcess child;
    child.setProcessEnvironment(withoutSessionBus());
    child.start(QCoreApplication::applicationFilePath(), {keychainChildFlag});
    QVERIFY2(child.waitForFinished(30000), qPrintable(child.errorString()));
    QCOMPARE(child.exitCode(), 0);
    const QString said = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    const QStringList givingUp = {u"ended %1"_s.arg(int(KeychainSystem::Error::NoBackend)),
                                  u"ended %1"_s.arg(int(KeychainSystem::Error::Other))};
    QVERIFY2(givingUp.contains(said),
             qPrintable(said + u": "_s + QString::fromUtf8(child.readAllStandardError())));
}

int main(int argc, char** argv) {
    if (argc == 2 && QString::fromLocal8Bit(argv[1]) == keychainChildFlag) {
        QCoreApplication app(argc, argv);
        return runKeychainChild();
    }
    if (argc == 4 && QString::fromLocal8Bit(argv[1]) == secretChildFlag) {
        QCoreApplication app(argc, argv);
        return runSecretChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == noModuleChildFlag) {
        QCoreApplication app(argc, argv);
        return runBoxWithoutModuleChild(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 5 && QString::fromLocal8Bit(argv[1]) == childFlag) {
        QCoreApplication app(argc, argv);
        return runBoxChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                           QString::fromLocal8Bit(argv[4]));
    }
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    TestPlatformStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platform_store.moc"
