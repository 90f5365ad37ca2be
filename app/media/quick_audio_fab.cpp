/*
 * Records audio on one tap and publishes it on the next. _startRecording() starts the recorder on
 * a temporary file, then shows the bubble and starts the one-second timer; _stopRecording() ends
 * the recording, returns the button to idle, and only then uploads the file and creates the post.
 * The button and the bubble both lead to _stopRecording(), so m_isRecording and m_stopping decide
 * whether a call may go ahead. The upload works on locals and guarded pointers because the button
 * may be destroyed while it is suspended.
 */
#include "app/media/quick_audio_fab.h"

#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/media/media_api.h"
#include "app/media/recording_bubble.h"
#include "app/posts/post_create_api.h"
#include "platform/media/device_audio_recorder.h"
#include "platform/media/media_error.h"
#include "platform/media/temp_files.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/icons.h"
#include "platform/ui/overlay.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <exception>

namespace halvio {

namespace {
// Without a signed-in user the recording is filed under "anon" instead of being refused.
QString quickAudioUserId(MediaApi& media) {
    const auto user = media.client().auth().currentUser();
    return user ? user->id : QStringLiteral("anon");
}
} // namespace

QuickAudioFab::QuickAudioFab(MediaApi& media, PostCreateApi& posts, QWidget* parent)
    : QuickAudioFab(media, posts, Options{}, parent) {}

QuickAudioFab::QuickAudioFab(MediaApi& media, PostCreateApi& posts, Options options,
                             QWidget* parent)
    : QToolButton(parent)
    , m_media(media)
    , m_posts(posts)
    , m_recorder(options.recorder)
    , m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("quick_audio_fab"));
    // A recorder passed in stays the caller's and must outlive this button, whose destructor still
    // calls it. Otherwise m_ownRecorder owns one, and m_recorder points to whichever is in use.
    if (!m_recorder) {
        m_ownRecorder = std::make_unique<media::DeviceAudioRecorder>();
        m_recorder = m_ownRecorder.get();
    }
    setFixedSize(40, 40);
    setIconSize({20, 20});
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; "
                                 "border-radius: 20px; }")
                      .arg(AppTheme::css(this, QStringLiteral("recordGreen"))));
    updateIcon();
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &QuickAudioFab::tick);
    connect(this, &QToolButton::clicked, this, [this] {
        spawn(m_isRecording ? _stopRecording() : _startRecording(), QStringLiteral("quick audio"));
    });
}

QuickAudioFab::~QuickAudioFab() {
    m_timer->stop();
    // The bubble sits in the window's overlay rather than inside this button, so it has to be
    // taken down explicitly.
    _removeOverlay();
    // A recording still running is stopped and thrown away.
    if (m_recorder && m_recorder->isRecording())
        m_recorder->cancel();
}

// User "u1", ms 1700000000000 and "/tmp/my rec.m4a" give "audio/u1/1700000000000_my_rec.m4a". The
// time keeps recordings with the same file name apart.
QString QuickAudioFab::storagePath(const QString& userId, qint64 ms, const QString& filePath) {
    QString name = QFileInfo(filePath).fileName();
    name.replace(u' ', u'_');
    return QStringLiteral("audio/") + userId + u'/' + QString::number(ms) + u'_' + name;
}

void QuickAudioFab::updateIcon() {
    setIcon(Icons::icon(m_isRecording ? QStringLiteral("mic_off") : QStringLiteral("mic"),
                        Qt::white, 20));
}

QCoro::Task<> QuickAudioFab::_startRecording() {
    if (m_isRecording)
        co_return;
    if (!m_recorder->hasDevice()) {
        showSnackBar(this, media::MediaError::noMicrophoneMessage());
        co_return;
    }
    try {
        const QString path = media::TempFiles::instance().create(
            QStringLiteral("quick_audio_") + QString::number(QDateTime::currentMSecsSinceEpoch()),
            QStringLiteral(".m4a"));
        m_recorder->start(path);
    } catch (const std::exception& error) {
        showSnackBar(this, ErrorUtils::userFriendlyMessage(error, QStringLiteral("فشل التسجيل")));
        co_return;
    }
    // Set only after start() has returned, so a failed start leaves the button idle with no bubble
    // and no timer. Nothing in this coroutine suspends, so a second tap cannot slip in between the
    // check at the top and this line.
    m_isRecording = true;
    m_seconds = 0;
    updateIcon();
    _showOverlay();
    m_timer->start();
}

void QuickAudioFab::tick() {
    ++m_seconds;
    if (m_bubble)
        m_bubble->setSeconds(m_seconds);
}

QCoro::Task<> QuickAudioFab::_stopRecording() {
    // m_stopping covers the wait for the recorder: m_isRecording is still true then, and a second
    // tap on the button or the bubble would stop it twice.
    if (!m_isRecording || m_stopping)
        co_return;
    QPointer self{this};
    m_stopping = true;
    m_timer->stop();
    // What the upload needs outlives this button: it runs after the button is idle again.
    MediaApi& media = m_media;
    PostCreateApi& posts = m_posts;
    QPointer<QWidget> host = window();
    QString path;
    try {
        path = co_await m_recorder->stop();
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        // The bubble and the recording state stay: the next tap tries to stop again.
        m_stopping = false;
        showSnackBar(this, ErrorUtils::userFriendlyMessage(error, QStringLiteral("فشل رفع الصوت")));
        co_return;
    }
    // The button goes idle before the upload, so a new recording can start while this one is being
    // sent. If the button is gone, only this reset is skipped and the recording is still
    // published.
    if (self) {
        m_stopping = false;
        m_isRecording = false;
        updateIcon();
        _removeOverlay();
    }
    // With no file to publish, the coroutine ends without a message.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        media::TempFiles::instance().remove(path);
        co_return;
    }
    QString uploaded;
    try {
        const QByteArray bytes = media.readLocalFile(path);
        const QString storage =
            storagePath(quickAudioUserId(media), QDateTime::currentMSecsSinceEpoch(), path);
        if (host)
            showSnackBar(host, QStringLiteral("Uploading audio..."));
        // Named before the co_await: GCC 12 miscompiles temporaries across a suspension.
        const QString contentType = QStringLiteral("audio/m4a");
        const QString url = co_await media.uploadMediaWithContentType(bytes, storage, contentType);
        // Non-empty only between a finished upload and a created post. If createPost() throws, the
        // path is still set at the end and the stored file is removed; if the upload itself
        // throws, it is empty and nothing is removed.
        uploaded = storage;
        const QString noText;
        co_await posts.createPost(noText, PostType::Audio, url);
        uploaded.clear();
        media::TempFiles::instance().remove(path);
        if (host)
            showSnackBar(host, QStringLiteral("Audio posted"));
        if (self)
            Q_EMIT posted(url);
    } catch (const std::exception& error) {
        media::TempFiles::instance().remove(path);
        if (host)
            showSnackBar(host,
                         ErrorUtils::userFriendlyMessage(error, QStringLiteral("فشل رفع الصوت")));
    }
    // A recording whose post could not be made is not left in storage.
    if (!uploaded.isEmpty())
        spawn(media.removeMedia({uploaded}), QStringLiteral("remove orphaned recording"));
}

void QuickAudioFab::_showOverlay() {
    if (m_bubble || !window())
        return;
    // The bubble can be clicked independently of the button's lifetime, hence the guarded pointer
    // instead of a plain this.
    auto* bubble = new RecordingBubble([self = QPointer(this)] {
        if (self)
            spawn(self->_stopRecording(), QStringLiteral("quick audio"));
    });
    bubble->setSeconds(m_seconds);
    m_bubble = bubble;
    Overlay::insert(window(), bubble, [](const QSize& size, QWidget* entry) {
        // The entry is at least 240 wide, and x centres that width. In an 800×600 window a 240×56
        // bubble lands at (280, 424), its lower edge 120 above the bottom.
        const QSize hint = entry->sizeHint().expandedTo({240, 0});
        return QRect(size.width() / 2 - 120, size.height() - 120 - hint.height(), hint.width(),
                     hint.height());
    });
    bubble->show();
}

void QuickAudioFab::_removeOverlay() {
    if (m_bubble)
        Overlay::remove(m_bubble);
    // Cleared so that the next _showOverlay(), which returns early while a bubble exists, builds a
    // new one.
    m_bubble = nullptr;
}

} // namespace halvio
