#include "platform/media/media_system.h"

#include "platform/modules/run_time_module.h"

#include <QLoggingCategory>
#include <QObject>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace halvio::media {

namespace {

Q_LOGGING_CATEGORY(lcMediaSystem, "halvio.media.system")

bool g_moduleLoaded = false;

// Without the module: a source never plays, and says so.
class AbsentPlayer : public QObject, public PlayerEngine {
public:
    explicit AbsentPlayer(Events events)
        : m_events(std::move(events)) {}
    void setSource(const QUrl& url) override {
        m_status = url.isEmpty() ? Status::NoMedia : Status::Invalid;
        if (url.isEmpty())
            return;
        // The failure is reported from the event loop, after setSource() has returned, so the
        // caller is not called back in the middle of its own call. With this object as context,
        // the report is dropped if the player is destroyed first.
        QTimer::singleShot(0, this, [this] {
            if (m_events.failed)
                m_events.failed(Failure::Other, u"no media module"_s);
        });
    }
    void play() override {}
    void pause() override {}
    void stop() override {}
    void setPosition(qint64) override {}
    void setLooping(bool) override {}
    void setMuted(bool) override {}
    void setVolume(float) override {}
    // Kept only so that playbackRate() reads back what was set; nothing plays at it.
    void setPlaybackRate(qreal rate) override { m_rate = rate; }
    qreal playbackRate() const override { return m_rate; }
    bool isPlaying() const override { return false; }
    Status status() const override { return m_status; }
    qint64 position() const override { return 0; }
    qint64 duration() const override { return 0; }

private:
    Events m_events;
    Status m_status = Status::NoMedia;
    qreal m_rate = 1.0;
};

// Refuses in the return value of record() itself. The events given to createRecorder() are
// discarded, so no callback ever follows.
class AbsentRecorder : public RecorderEngine {
public:
    QString record(const QString&) override { return u"no media module"_s; }
    void stop() override {}
    bool isRecording() const override { return false; }
    bool isStopped() const override { return true; }
    QString writtenPath() const override { return {}; }
    qint64 durationMs() const override { return 0; }
};

class AbsentMediaSystem : public MediaSystem {
public:
    bool hasAudioOutput() const override { return false; }
    bool hasAudioInput() const override { return false; }
    QList<Camera> cameras() const override { return {}; }
    std::unique_ptr<PlayerEngine> createPlayer(PlayerEngine::Events events) override {
        return std::make_unique<AbsentPlayer>(std::move(events));
    }
    std::unique_ptr<RecorderEngine> createRecorder(RecorderEngine::Events) override {
        return std::make_unique<AbsentRecorder>();
    }
    std::unique_ptr<SoundEffectEngine> createSoundEffect(const QString&) override {
        return nullptr;
    }
    CameraSession* createCameraSession(QWidget*, CameraSession::Events) override { return nullptr; }
    std::unique_ptr<DeviceFeed> openCamera(const QString&,
                                           std::function<void(const QImage&)>) override {
        return nullptr;
    }
    std::unique_ptr<DeviceFeed> openMicrophone(int,
                                               std::function<void(const QByteArray&)>) override {
        return nullptr;
    }
};

// Never returns null, which instance() relies on when it dereferences the result.
MediaSystem* load() {
    if (MediaSystem* system =
            RunTimeModule::create<MediaSystem>(QStringLiteral(HALVIO_MEDIA_SYSTEM_INSTALLED_PATH),
                                               QStringLiteral(HALVIO_MEDIA_SYSTEM_BUILD_PATH),
                                               MediaSystem::kModuleEntry, lcMediaSystem)) {
        g_moduleLoaded = true;
        return system;
    }
    qCWarning(lcMediaSystem) << "no media module: sound, video and cameras are unavailable";
    return new AbsentMediaSystem;
}

} // namespace

MediaSystem& MediaSystem::instance() {
    // A local static is initialised once, even when several threads make the first call. The
    // object is never deleted, so references to it stay valid until the process ends.
    static MediaSystem* const system = load();
    return *system;
}

bool MediaSystem::moduleLoaded() {
    return g_moduleLoaded;
}

} // namespace halvio::media
