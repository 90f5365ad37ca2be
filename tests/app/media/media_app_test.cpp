#include "app/media/file_compression_service.h"
#include "app/media/media_api.h"
#include "app/media/quick_audio_fab.h"
#include "app/media/quick_camera_fab.h"
#include "app/media/recording_bubble.h"
#include "app/media/upload_manager_service.h"
#include "app/media/upload_tracker.h"
#include "platform/device/connectivity.h"
#include "platform/media/audio_recorder.h"
#include "platform/media/camera_capture.h"
#include "platform/media/media_error.h"
#include "platform/media/media_tools.h"
#include "platform/store/preference_store.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/snack_bar.h"
#include "tests/platform/media/media_fixtures.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_backend.h"
#include "tests/support/test_posts.h"
#include "tests/support/test_support.h"
#include "tests/support/unreachable_network.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace halvio;
using halvio::test::waitFor;

namespace {
// A microphone that "records" a prepared file: start copies it to the asked path.
class StandInRecorder : public media::AudioRecorder {
public:
    // Must name an existing file before start() when the test goes on to upload the recording,
    // since start() copies it and does not check the result.
    QString source;
    QString path;
    bool device = true;
    // Makes stop() fail while recording stays true, the state in which a second tap has to be able
    // to try again.
    bool failStop = false;
    bool recording = false;

    bool hasDevice() const override { return device; }
    void start(const QString& to) override {
        path = to;
        // QFile::copy refuses to overwrite, so an older file at the same path has to go first.
        QFile::remove(to);
        QFile::copy(source, to);
        recording = true;
    }
    QCoro::Task<QString> stop() override {
        // The function is a coroutine, so this exception is kept in the task and reaches the
        // caller when it awaits, not at the call. It is thrown before recording is cleared.
        if (failStop)
            throw media::MediaError(media::MediaError::Kind::Failed, u"recorder stuck"_s);
        recording = false;
        const QString finished = path; // a member given to co_return would be moved away
        co_return finished;
    }
    void cancel() override {
        recording = false;
        // Removes the copy made by start(); the source file stays and can be recorded again.
        QFile::remove(path);
    }
    bool isRecording() const override { return recording; }
    // Stays at 0 even while recording. The bubble is still expected to reach 00:01, so its clock
    // cannot depend on this value.
    qint64 durationMs() const override { return 0; }
};

// A camera that hands back a prepared file, or nothing (cancelled).
class StandInCamera : public media::CameraCapture {
public:
    std::optional<QString> answer;
    int videoLimit = 0;

    bool hasCamera() const override { return true; }
    // Copies: a member given to co_return would be moved away.
    QCoro::Task<std::optional<QString>> takePhoto(QWidget*) override {
        const std::optional<QString> picked = answer;
        co_return picked;
    }
    QCoro::Task<std::optional<QString>> recordVideo(QWidget*, int maxSeconds) override {
        // Kept so that the test can check the limit the button asked for, which is 300 seconds.
        videoLimit = maxSeconds;
        const std::optional<QString> picked = answer;
        co_return picked;
    }
};

// The post row made for an address, or an empty object.
QJsonObject postWithMedia(supabase::SupabaseClient& client, const QString& url) {
    const auto query =
        client.from(u"posts"_s).select(u"type,content,media_url"_s).eq(u"media_url"_s, url);
    const auto answer = test::await(query.execute());
    // A failed query and a query without rows both end as an empty object. Callers compare the
    // type field, so either case shows up as a mismatch there.
    const QJsonArray rows = answer.ok() ? answer.value->data.toArray() : QJsonArray();
    return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
}

// Gives an empty string when no bar is showing, so callers can poll it while the bar has yet to
// appear and can also check that nothing was said.
QString snackOn(QWidget* context) {
    SnackBar* bar = currentSnackBar(context);
    return bar ? bar->text() : QString();
}

} // namespace

// Qt Test runs the slots in declaration order and calls each _data slot to supply the rows of the
// test with the same name. If initTestCase fails, none of the tests run, which is why they use
// m_client without checking it.
class MediaAppTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void formatFileSize_data();
    void formatFileSize();
    void cacheBuster_data();
    void cacheBuster();
    void trackerDone_data();
    void trackerDone();
    void uploadWithProgressReadsBack();
    void optimizedUploadReportsStages();
    void badFilesAreRefused_data();
    void badFilesAreRefused();
    void managerRecordsInOrder_data();
    void managerRecordsInOrder();
    void managerPausesOffline();
    void managerRetriesANetworkFailure_data();
    void managerRetriesANetworkFailure();
    void quickStoragePaths_data();
    void quickStoragePaths();
    void quickAudioRecordsAndPosts();
    void quickAudioRefusals_data();
    void quickAudioRefusals();
    void quickCameraPosts_data();
    void quickCameraPosts();

private:
    // Shared by all the tests and deleted with the object, so file names carry a size, a retry
    // count or a UUID folder where rows must not see each other's files.
    QTemporaryDir m_dir;
    test::TestBackend m_backend;
    std::unique_ptr<supabase::SupabaseClient> m_client;
    QString m_userId;
    // Opening with WriteOnly empties an existing file, so a reused name starts afresh. The bytes
    // are flushed when f is destroyed on return, before the caller gets to use the path.
    QString write(const QString& name, const QByteArray& bytes) {
        QFile f(m_dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
};

// The order matters: the backend has to be valid before a harness is built on it, the user must
// exist before the sign-in, and the user id is read from the session that the sign-in opens.
void MediaAppTest::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    m_backend = test::testBackend();
    QVERIFY2(m_backend.valid(), "the backend fixture did not start");
    // The user is made confirmed with the service key, then signs in as anyone would.
    const test::BackendHarness harness(m_backend);
    const auto user = harness.createUser(u"media"_s);
    QVERIFY(user.valid());
    m_client = harness.makeClient();
    HALVIO_SIGN_IN(*m_client, user);
    m_userId = m_client->auth().currentSession()->user.id;
}

// Each row sits on a unit border. 1023 is the last value shown in plain bytes, without a decimal;
// 1024 is the first KB, 1024 × 1024 the first MB and 1024 × 1024 × 1024 the first GB.
void MediaAppTest::formatFileSize_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("bytes") << qint64(1023) << u"1023 B"_s;
    QTest::newRow("kilo") << qint64(1024) << u"1.0 KB"_s;
    QTest::newRow("mega") << qint64(1048576) << u"1.0 MB"_s;
    QTest::newRow("giga") << qint64(1073741824) << u"1.0 GB"_s;
}

void MediaAppTest::formatFileSize() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(FileCompressionService::_formatFileSize(bytes), text);
}

// The storage path decides whether a version is added: avatars/ and covers/ get one, posts/ keeps
// its address. It is joined with ? when the address has no query and with & when it has one, as in
// c.png?x=1&v=42.
void MediaAppTest::cacheBuster_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("avatar") << u"https://h/a.jpg"_s << u"avatars/u1.jpg"_s
                            << u"https://h/a.jpg?v=42"_s;
    QTest::newRow("cover with query")
        << u"https://h/c.png?x=1"_s << u"covers/u1.png"_s << u"https://h/c.png?x=1&v=42"_s;
    QTest::newRow("post") << u"https://h/p.jpg"_s << u"posts/x.jpg"_s << u"https://h/p.jpg"_s;
}

void MediaAppTest::cacheBuster() {
    QFETCH(QString, address);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    // The version is passed in, 42 here, so the result does not depend on the clock.
    QCOMPARE(MediaApi::withCacheBuster(address, path, 42), expected);
}

void MediaAppTest::trackerDone_data() {
    QTest::addColumn<double>("progress");
    QTest::addColumn<bool>("done");
    QTest::newRow("full") << 1.0 << true;
    QTest::newRow("almost") << 0.99 << false;
}

void MediaAppTest::trackerDone() {
    QFETCH(double, progress);
    QFETCH(bool, done);
    UploadTracker tracker;
    QSignalSpy spy(&tracker, &UploadTracker::stream);
    tracker.notifyProgress(u"p1"_s, u"a.jpg"_s, progress);
    // The signal is expected before notifyProgress returns, as no event loop runs between the call
    // and this check.
    QCOMPARE(spy.size(), 1);
    // The event's done flag follows from the progress alone: 1.0 sets it and 0.99 does not, so no
    // rounding up is allowed.
    QCOMPARE(spy.at(0).at(0).value<UploadProgressEvent>().done, done);
}

void MediaAppTest::uploadWithProgressReadsBack() {
    MediaApi api(*m_client);
    // 19 characters repeated 50 times give 950 bytes, a small upload that is later compared byte
    // for byte.
    const QByteArray bytes = QByteArray("halvio media bytes ").repeated(50);
    const QString path =
        u"posts/"_s + m_userId + u"/"_s + QUuid::createUuid().toString(QUuid::Id128) + u".txt"_s;
    QList<double> steps;
    MediaApi::Progress record = [&steps](double v) { steps << v; };
    // The API and the steps are this test's locals: a late upload is waited out.
    const auto uploaded = test::awaitLocal(api.uploadMediaWithProgress(bytes, path, record));
    QVERIFY2(uploaded.ok(), qPrintable(uploaded.describe()));
    // Three reports in exactly this order, with no extra ones in between; the optimized upload
    // below depends on the same three values.
    QCOMPARE(steps, (QList<double>{0.1, 0.9, 1.0}));
    QVERIFY(uploaded.value->endsWith(path));
    // Downloads the object, because a correct address alone would not prove that the right bytes
    // were stored.
    HALVIO_AWAIT_OK(back, m_client->storage().from(u"media"_s).download(path));
    QCOMPARE(*back.value, bytes);
}

void MediaAppTest::optimizedUploadReportsStages() {
    MediaApi api(*m_client);
    const QString file = write(u"note.txt"_s, "plain text, sent unchanged");
    const QString path =
        u"posts/"_s + m_userId + u"/"_s + QUuid::createUuid().toString(QUuid::Id128) + u".txt"_s;
    QList<QPair<double, QString>> steps;
    MediaApi::ProgressWithMessage record = [&steps](double v, const QString& m) {
        steps << qMakePair(v, m);
    };
    const auto uploaded = test::awaitLocal(api.uploadMediaOptimized(file, path, record));
    QVERIFY2(uploaded.ok(), qPrintable(uploaded.describe()));
    QList<double> values;
    // The progress is computed in floating point, so it is rounded to two decimals before an exact
    // comparison.
    for (const auto& s : steps)
        values << std::round(s.first * 100) / 100;
    // 0.37, 0.93 and the first 1.0 are what 0.3 + 0.7 × v gives for the 0.1, 0.9 and 1.0 reported
    // by uploadMediaWithProgress: 0.3 + 0.07, 0.3 + 0.63 and 0.3 + 0.7. The second 1.0 is the
    // closing report with the success text.
    QCOMPARE(values, (QList<double>{0.0, 0.1, 0.3, 0.37, 0.93, 1.0, 1.0}));
    QCOMPARE(steps.last().second, u"تم الرفع بنجاح"_s);
}

void MediaAppTest::badFilesAreRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size"); // -1: the bytes below
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("zero-byte image")
        << u"empty.jpg"_s << qint64(-1) << QByteArray() << u"الملف فارغ"_s;
    QTest::newRow("text named as a picture")
        << u"lie.png"_s << qint64(-1) << QByteArray("just some text, not a picture")
        << u"نوع الملف لا يطابق امتداده"_s;
    // 2 << 30 is 2147483648 bytes, twice the 1.0 GB limit named in the message. The qint64 is
    // needed because the value does not fit a 32-bit int.
    QTest::newRow("two gigabytes") << u"huge.bin"_s << (qint64(2) << 30) << QByteArray()
                                   << u"الملف أكبر من الحد المسموح للرفع (1.0 GB)"_s;
}

void MediaAppTest::badFilesAreRefused() {
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString file = write(name, bytes);
    // Rows with size -1 keep exactly the bytes written above. For the large row, write() has left
    // an empty file, which is stretched here.
    if (size > 0) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite) && f.resize(size)); // sparse: no disk used
    }
    MediaApi api(*m_client);
    const QString path = u"posts/"_s + m_userId + u"/"_s +
                         QUuid::createUuid().toString(QUuid::Id128) + u"_"_s + name;
    QList<QPair<double, QString>> steps;
    MediaApi::ProgressWithMessage record = [&steps](double v, const QString& m) {
        steps << qMakePair(v, m);
    };
    const auto refused = test::awaitLocal(api.uploadMediaOptimized(file, path, record));
    QCOMPARE(test::failureText(refused), message);
    // Guards last() below. A refusal must also be reported through the progress callback, with the
    // same reason behind the failure prefix, so a listener of the steps alone learns of it.
    QVERIFY(!steps.isEmpty());
    QCOMPARE(steps.last().second, u"فشل الرفع: "_s + message);
    HALVIO_AWAIT_OK(exists, m_client->storage().from(u"media"_s).exists(path));
    QVERIFY2(!*exists.value, "nothing half-stored");
    QFile::remove(file);
}

// The two rows differ by one byte: 1048576 is 1024 × 1024 and still goes up directly, 1048577 is
// the first size to take the chunk path.
void MediaAppTest::managerRecordsInOrder_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("chunks");
    QTest::newRow("exactly 1 MiB: direct") << 1048576 << false;
    QTest::newRow("one byte more: chunk path") << 1048577 << true;
}

void MediaAppTest::managerRecordsInOrder() {
    QFETCH(int, size);
    QFETCH(bool, chunks);
    MediaApi api(*m_client);
    // A store per size keeps the pending uploads of one row out of the other. Store and API are
    // declared before the manager that uses them, so the manager is destroyed first.
    PreferenceStore store(m_dir.filePath(u"prefs-%1.json"_s.arg(size)));
    UploadManagerService manager(api, store, Connectivity::instance());
    const QString file = write(u"blob-%1.dat"_s.arg(size), QByteArray(size, 'b'));
    const QString path =
        u"posts/"_s + m_userId + u"/"_s + QUuid::createUuid().toString(QUuid::Id128) + u".dat"_s;
    UploadJob* job = manager.uploadFile(path, file);
    // The manager deletes a job once it has finished.
    const QString jobId = job->id();
    QList<UploadProgress> records;
    bool finished = false;
    // The job is connected after uploadFile has returned, yet its first record is checked below.
    // uploadFile therefore must not report anything before its caller has had the chance to
    // connect.
    connect(job, &UploadJob::progressed, this, [&](const UploadProgress& r) { records << r; });
    connect(job, &UploadJob::finished, this, [&] { finished = true; });
    QVERIFY(waitFor([&] { return finished; }, 30000));
    // The number of uploading records is left open, so only the first three and the last one are
    // compared. Any finished upload has at least these four.
    QVERIFY(records.size() >= 4);
    QVERIFY(records.at(0).status == UploadStatus::starting);
    QVERIFY(records.at(1).status == UploadStatus::compressing);
    QVERIFY(records.at(2).status == UploadStatus::uploading);
    QCOMPARE(records.at(2).progress, 0.2);
    QVERIFY(records.last().status == UploadStatus::completed);
    QVERIFY(records.last().url.value_or(QString()).endsWith(path));
    QCOMPARE(manager.lastUsedChunks(), chunks);
    // A completed upload must leave no pending entry behind, or it could be taken for one still to
    // be sent. The {} covers a store in which the key was never written.
    QVERIFY(!store.getString(u"pending_uploads"_s).value_or(u"{}"_s).contains(jobId));
}

void MediaAppTest::managerPausesOffline() {
    MediaApi api(*m_client);
    PreferenceStore store(m_dir.filePath(u"prefs-offline.json"_s));
    auto& connectivity = Connectivity::instance();
    // Set before the upload starts, so the job meets the missing connection at its very first
    // step.
    connectivity.setOverride(QStringList{Connectivity::none()});
    UploadManagerService manager(api, store, connectivity);
    const QString file = write(u"offline.txt"_s, "waits for the connection");
    const QString path =
        u"posts/"_s + m_userId + u"/"_s + QUuid::createUuid().toString(QUuid::Id128) + u".txt"_s;
    UploadJob* job = manager.uploadFile(path, file);
    const QString id = job->id(); // the job goes once its stream has ended
    QList<UploadProgress> records;
    bool finished = false;
    connect(job, &UploadJob::progressed, this, [&](const UploadProgress& r) { records << r; });
    connect(job, &UploadJob::finished, this, [&] { finished = true; });
    QVERIFY(waitFor([&] { return !records.isEmpty(); }));
    QVERIFY(records.first().status == UploadStatus::paused);
    QCOMPARE(records.first().message, u"لا يوجد اتصال بالإنترنت"_s);
    // Pending uploads are stored as one JSON text under a single key, an object that maps job ids
    // to entries.
    const QJsonObject pending =
        QJsonDocument::fromJson(store.getString(u"pending_uploads"_s).value_or(u"{}"_s).toUtf8())
            .object();
    const QJsonObject entry = pending.value(id).toObject();
    // The default of -1 tells a missing field from a stored count of 0.
    QCOMPARE(entry.value(u"retries"_s).toInt(-1), 0);
    QCOMPARE(entry.value(u"compress"_s).toBool(), true);
    QCOMPARE(entry.value(u"useChunks"_s).toBool(), true);
    // fileName holds the storage path and not the local file's name.
    QCOMPARE(entry.value(u"fileName"_s).toString(), path);
    // The stream ends there; the record was the last one.
    QVERIFY(waitFor([&] { return finished; }));
    QCOMPARE(records.size(), 1);
    // Connectivity is one shared instance, so the override has to be lifted or the following
    // upload tests would find themselves offline as well.
    connectivity.setOverride(std::nullopt);
}

// A send that fails on the network is tried again behind its stream, a little later, three
// times at most; once it is stored, the next upload of that file is answered with its address.
void MediaAppTest::managerRetriesANetworkFailure_data() {
    // 1 lets the first retry through. 99 is far above the four sends a file can get, so in that
    // row the network never recovers by itself.
    QTest::addColumn<int>("failures");
    QTest::newRow("back on the second try") << 1;
    QTest::newRow("down for good: three retries, then given up") << 99;
}

void MediaAppTest::managerRetriesANetworkFailure() {
    QFETCH(int, failures);
    const test::BackendHarness harness(m_backend);
    test::UnreachableNetwork network;
    auto options = harness.clientOptions();
    // The network is declared before the client that uses it and so outlives it. Only this client
    // goes through it; m_client keeps its normal connection.
    options.networkAccessManager = &network;
    auto client = harness.makeClient(options);
    const auto user = harness.createUser(u"media-retry"_s);
    HALVIO_SIGN_IN(*client, user);
    MediaApi api(*client);
    PreferenceStore store(m_dir.filePath(u"prefs-retry-%1.json"_s.arg(failures)));
    UploadManagerService::Options quick;
    // Shortened so that three retries fit into the waits below, which also depend on this value.
    quick.retryDelay = std::chrono::milliseconds(300);
    UploadManagerService manager(api, store, Connectivity::instance(), quick);
    const QString file = write(u"retry-%1.txt"_s.arg(failures), "tried again");
    const QString path =
        u"posts/"_s + user.id + u"/"_s + QUuid::createUuid().toString(QUuid::Id128) + u".txt"_s;
    // Takes the first entry without asking for its id, which is enough because this store file
    // serves a single upload at a time. An empty object means that nothing is pending.
    const auto entry = [&] {
        const QJsonObject pending =
            QJsonDocument::fromJson(
                store.getString(u"pending_uploads"_s).value_or(u"{}"_s).toUtf8())
                .object();
        return pending.isEmpty() ? QJsonObject() : pending.begin().value().toObject();
    };
    // Each send of the file counts; the first `failures` of them meet a closed door.
    int sends = 0;
    connect(&network, &QNetworkAccessManager::finished, this, [&](QNetworkReply* reply) {
        if (!reply->url().path().contains(u"/storage/v1/object/"_s))
            return;
        // Refused requests emit finished too, so they are counted. With failures = 1 the first
        // refused send makes sends 1 and opens the network for the second; with 99 the border is
        // not reached.
        if (++sends >= failures)
            network.setMode(test::UnreachableNetwork::Mode::Answering);
    });
    // Only addresses under /storage/v1/ are refused, so the session and the other services go on
    // working. The counter above is connected first, so no send is missed.
    network.setMode(test::UnreachableNetwork::Mode::Refused, u"/storage/v1/"_s);

    UploadJob* job = manager.uploadFile(path, file);
    QList<UploadProgress> records;
    bool finished = false;
    connect(job, &UploadJob::progressed, this, [&](const UploadProgress& r) { records << r; });
    connect(job, &UploadJob::finished, this, [&] { finished = true; });
    // The job ends with an error after its first failed send, while the retries run later without
    // it. Finished therefore does not mean given up: the entry must still be pending.
    QVERIFY(waitFor([&] { return finished; }, 30000));
    QVERIFY(!records.isEmpty() && records.last().status == UploadStatus::error);
    QCOMPARE(entry().value(u"fileName"_s).toString(), path);
    int mostRetries = 0;
    // The entry disappears both on success and on giving up, and its retry count goes with it. The
    // highest count is therefore collected while polling, not read afterwards.
    QVERIFY(waitFor(
        [&] {
            mostRetries = std::max(mostRetries, entry().value(u"retries"_s).toInt());
            return entry().isEmpty();
        },
        30000));
    if (failures > 3) {
        QCOMPARE(mostRetries, 3);
        // Waits two retry delays of 300 ms, time enough for an unwanted fifth send to show. The
        // expected total is the first send plus three retries, 1 + 3 = 4.
        QTest::qWait(600);
        QCOMPARE(sends, 4);
        network.setMode(test::UnreachableNetwork::Mode::Answering);
        return;
    }
    // Taken before the second upload, so the last check can show that the file was answered from
    // what is already stored, without another send.
    const int sent = sends;
    // The composer's next try of the file: the stored object, not a second send.
    UploadJob* again = manager.uploadFile(path, file);
    std::optional<QString> address;
    connect(again, &UploadJob::progressed, this, [&](const UploadProgress& r) {
        if (r.status == UploadStatus::completed)
            address = r.url;
    });
    QVERIFY(waitFor([&] { return address.has_value(); }));
    QVERIFY(address->contains(path));
    QCOMPARE(sends, sent);
}

void MediaAppTest::quickStoragePaths_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("contentType");
    QTest::newRow("audio, spaces become underscores")
        << u"audio"_s << u"/home/someone/tmp/my voice note.m4a"_s
        << u"audio/u1/1700000000000_my_voice_note.m4a"_s << QString();
    // The content type comes from the bytes, whatever the name says.
    QTest::newRow("PNG bytes ending in .PNG")
        << u"camera"_s << u"/tmp/Shot.PNG"_s << u"camera/u1/1700000000000.png"_s << u"image/png"_s;
    QTest::newRow("PNG bytes ending in .jpeg")
        << u"camera"_s << u"/tmp/a.b/shot.jpeg"_s << u"camera/u1/1700000000000.jpeg"_s
        << u"image/png"_s;
    QTest::newRow("JPEG bytes ending in .png")
        << u"camera"_s << u"/tmp/shot.png"_s << u"camera/u1/1700000000000.png"_s << u"image/jpeg"_s;
    // Without an extension the path ends at the number, with no dot. The test feeds this row bytes
    // that are no picture, so image/jpeg is the fallback type here.
    QTest::newRow("photo without extension")
        << u"camera"_s << u"/tmp/shot"_s << u"camera/u1/1700000000000"_s << u"image/jpeg"_s;
}

void MediaAppTest::quickStoragePaths() {
    QFETCH(QString, kind);
    QFETCH(QString, file);
    QFETCH(QString, path);
    QFETCH(QString, contentType);
    // A fixed time makes the whole path predictable, as it is built from the user, this number and
    // the file.
    const qint64 ms = 1700000000000;
    if (kind == u"audio") {
        // The file's own name only: never the folders of the machine it was recorded on.
        QCOMPARE(QuickAudioFab::storagePath(u"u1"_s, ms, file), path);
    } else {
        QCOMPARE(QuickCameraFab::storagePath(u"u1"_s, ms, file), path);
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        // The picture is encoded to suit the expected type and not the file name, so PNG bytes can
        // stand behind .jpeg and JPEG bytes behind .png. The name's extension still goes into the
        // path, in lower case.
        QByteArray bytes =
            test::encodedImage(picture, contentType == u"image/png" ? "PNG" : "JPEG");
        if (file.endsWith(u"/shot"_s))
            bytes = "not a picture";
        QCOMPARE(QuickCameraFab::photoContentType(bytes), contentType);
    }
}

void MediaAppTest::quickAudioRecordsAndPosts() {
    QVERIFY2(media::MediaTools::available(), "ffmpeg and ffprobe are installed by scripts/setup");
    StandInRecorder recorder;
    // One second of sound; -vn leaves the video track out, so the frame size has no effect on the
    // file.
    recorder.source = test::makeClip(m_dir.path(), u"voice.m4a"_s, 64, 64, 1.0, {u"-vn"_s});
    QVERIFY(!recorder.source.isEmpty());
    MediaApi api(*m_client);
    halvio::test::TestPosts posts(*m_client);
    auto* fab = new QuickAudioFab(api, posts.create, {&recorder});
    // Declared after the recorder, the API and the posts, and made the button's parent below. It
    // is therefore destroyed first and deletes the button while the things it borrows still exist.
    QWidget window;
    window.resize(480, 600);
    fab->setParent(&window);
    window.show();
    QSignalSpy posted(fab, &QuickAudioFab::posted);

    test::click(fab);
    QTRY_VERIFY(fab->isRecording());
    QVERIFY(fab->bubble());
    QCOMPARE(fab->bubble()->timeText(), u"00:00"_s);
    // The clock runs in real time, so a second has to pass; three seconds leave room for a slow
    // machine.
    QTRY_COMPARE_WITH_TIMEOUT(fab->bubble()->timeText(), u"00:01"_s, 3000);
    test::saveScreenshot(&window, u"media_quick_audio_recording"_s);

    test::click(fab);
    QTRY_VERIFY(!fab->isRecording());
    QVERIFY(!fab->bubble());
    // posted comes after the upload and the new post, hence the long wait. Its first argument is
    // the media address, which is used to find the row.
    QTRY_COMPARE_WITH_TIMEOUT(posted.count(), 1, 20000);
    const QString url = posted.first().first().toString();
    QVERIFY2(url.contains(u"/audio/"_s + m_userId + u'/'), qPrintable(url));
    QVERIFY(url.endsWith(u".m4a"_s));
    const QJsonObject row = postWithMedia(*m_client, url);
    QCOMPARE(row.value(u"type"_s).toString(), u"audio"_s);
    QCOMPARE(row.value(u"content"_s).toString(), QString());
    // The recording is not left in the temporary folder.
    QVERIFY(!QFile::exists(recorder.path));

    // A second recording starts its bubble at 00:00 again.
    recorder.source = test::makeClip(m_dir.path(), u"voice2.m4a"_s, 64, 64, 1.0, {u"-vn"_s});
    test::click(fab);
    QTRY_VERIFY(fab->isRecording());
    QCOMPARE(fab->bubble()->timeText(), u"00:00"_s);
    test::click(fab);
    // The spy keeps counting from the first recording, so the second post brings the total to 2.
    QTRY_COMPARE_WITH_TIMEOUT(posted.count(), 2, 20000);
    clearSnackBars(&window);
}

void MediaAppTest::quickAudioRefusals_data() {
    QTest::addColumn<bool>("device");
    QTest::addColumn<bool>("failStop");
    QTest::addColumn<QString>("message");
    QTest::newRow("no microphone") << false << false << media::MediaError::noMicrophoneMessage();
    QTest::newRow("the recorder does not stop") << true << true << u"فشل رفع الصوت"_s;
}

void MediaAppTest::quickAudioRefusals() {
    QFETCH(bool, device);
    QFETCH(bool, failStop);
    QFETCH(QString, message);
    StandInRecorder recorder;
    // One byte is enough because neither row gets as far as an upload: one has no microphone and
    // the other fails in stop().
    recorder.source = write(u"unused.m4a"_s, "x");
    recorder.device = device;
    recorder.failStop = failStop;
    MediaApi api(*m_client);
    halvio::test::TestPosts posts(*m_client);
    QWidget window;
    window.resize(480, 600);
    auto* fab = new QuickAudioFab(api, posts.create, {&recorder}, &window);
    window.show();
    test::click(fab);
    // Without a microphone the first tap is already refused. With one, that tap starts the
    // recording and the second tap runs into the failing stop().
    if (device) {
        QTRY_VERIFY(fab->isRecording());
        test::click(fab);
    }
    QTRY_COMPARE(snackOn(&window), message);
    // A stop that failed leaves the recording and its bubble: the next tap tries again.
    QCOMPARE(fab->isRecording(), failStop);
    QCOMPARE(fab->bubble() != nullptr, failStop);
    clearSnackBars(&window);
}

void MediaAppTest::quickCameraPosts_data() {
    QTest::addColumn<QString>("kind"); // photo, video, cancel
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("postType");
    QTest::addColumn<QString>("done");
    QTest::newRow("photo .PNG") << u"photo"_s << u"Shot.PNG"_s << u".png"_s << u"image"_s
                                << u"تم نشر الصورة"_s;
    QTest::newRow("photo .jpeg") << u"photo"_s << u"shot.jpeg"_s << u".jpeg"_s << u"image"_s
                                 << u"تم نشر الصورة"_s;
    QTest::newRow("video") << u"video"_s << u"clip.mp4"_s << u".mp4"_s << u"video"_s
                           << u"تم نشر الفيديو"_s;
    // The camera's answer is left empty for this row, and the unused columns are empty as well.
    QTest::newRow("cancelled") << u"cancel"_s << QString() << QString() << QString() << QString();
}

void MediaAppTest::quickCameraPosts() {
    QFETCH(QString, kind);
    QFETCH(QString, file);
    QFETCH(QString, suffix);
    QFETCH(QString, postType);
    QFETCH(QString, done);
    StandInCamera camera;
    // A new folder for each row, so pictures and clips never overwrite each other and the check
    // that the picked file survives looks at this row's own file.
    const QString folder = m_dir.filePath(QUuid::createUuid().toString(QUuid::Id128));
    QDir().mkpath(folder);
    if (kind == u"photo") {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString path = folder + u'/' + file;
        // The format is given outright, so the bytes agree with the name whatever its letter case.
        QVERIFY(picture.save(path, file.endsWith(u"PNG"_s) ? "PNG" : "JPEG"));
        camera.answer = path;
    } else if (kind == u"video") {
        QVERIFY2(media::MediaTools::available(),
                 "ffmpeg and ffprobe are installed by scripts/setup");
        camera.answer = test::makeClip(folder, file, 160, 120, 1.0);
    }
    MediaApi api(*m_client);
    halvio::test::TestPosts posts(*m_client);
    QWidget window;
    window.resize(480, 600);
    auto* fab = new QuickCameraFab(api, posts.create, {&camera}, &window);
    window.show();
    QSignalSpy posted(fab, &QuickCameraFab::posted);
    test::click(fab);
    QWidget* choice = nullptr;
    // The assignment inside the condition is intended: it is polled until the choice appears and
    // leaves the pointer for the checks below.
    QTRY_VERIFY((choice = test::findByName(&window, u"quick_camera_choice"_s)));
    QVERIFY(test::findByText(choice, u"التقاط صورة"_s));
    QVERIFY(test::findByText(choice, u"تسجيل فيديو"_s));
    // The cancelled row presses the photo button too; the cancelling is done by the camera, which
    // answers with nothing.
    test::click(test::findByName(&window, kind == u"video" ? u"quick_camera_video"_s
                                                           : u"quick_camera_photo"_s));
    if (kind == u"cancel") {
        // Nothing is uploaded and nothing is said.
        QTest::qWait(300);
        // Something that must not happen sends no signal to wait for, so the test gives it 300 ms
        // and then checks that no post was made.
        QCOMPARE(posted.count(), 0);
        QVERIFY(snackOn(&window).isEmpty());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(posted.count(), 1, 20000);
    if (kind == u"video")
        QCOMPARE(camera.videoLimit, 300);
    const QString url = posted.first().first().toString();
    QVERIFY2(url.contains(u"/camera/"_s + m_userId + u'/'), qPrintable(url));
    QVERIFY2(url.endsWith(suffix), qPrintable(url));
    QCOMPARE(postWithMedia(*m_client, url).value(u"type"_s).toString(), postType);
    // posted may come before the last bar is shown, so the uploading text is accepted beside the
    // final one.
    QTRY_VERIFY(snackOn(&window) == done || snackOn(&window).startsWith(u"جاري رفع"_s));
    // A picked file outside our temporary folder stays where it was.
    QVERIFY2(QFile::exists(*camera.answer), qPrintable(*camera.answer));
    clearSnackBars(&window);
}

// Returns the number of failed tests from qExec. The program's main adds it to the results of the
// other groups, so it must be 0 when all is well.
int runMediaAppTests(int argc, char** argv) {
    MediaAppTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "media_app_test.moc"
