/*
 * Runs a broadcaster's live: own picture, viewer badge, chat and controls, from the opening to the
 * optional post. The constructor wires the room's changes to _updateState, then starts the backend
 * row and the recording. Stop leads to endStreamOnce: confirm, leave the room, offer to publish,
 * then either upload and post or discard, and close. Coroutines can outlast the page, so those
 * that touch members after an await hold a QPointer and check it first. The row's end and the post
 * can still go through without the page, on an api pointer copied beforehand.
 */
#include "app/live/live_stream_broadcast_page.h"

#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/loading_spinner.h"
#include "app/core/user_facing_error.h"
#include "app/live/live_api.h"
#include "app/live/live_chat_overlay.h"
#include "app/live/live_end_post_text.h"
#include "app/live/live_logging.h"
#include "app/live/live_look.h"
#include "app/live/live_stream_recorder.h"
#include "app/live/live_track_view.h"
#include "platform/live/live_room.h"
#include "platform/live/live_video_track.h"
#include "platform/supabase/backend_error.h"
#include "platform/ui/confirm.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// A dark translucent rounded box behind the badge and the controls.
class RoundedBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 140));
        p.drawRoundedRect(rect(), 12, 12);
    }
};

// The 28 px icon sits in a fixed 44 px button, so the row keeps its width when an icon changes.
QToolButton* control(const QString& name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setIconSize(QSize(28, 28));
    b->setFixedSize(44, 44);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

// services must carry both api and recorder: the recorder is dereferenced in the initializer list
// and the api when the chat is made. m_recorder reads m_services, not the parameter, which has
// been moved from by then, so m_services has to be initialized first. room may be null; otherwise
// the page becomes its parent and so its owner.
LiveStreamBroadcastPage::LiveStreamBroadcastPage(LiveServices services, live::LiveRoom* room,
                                                 QString description, QString hashtags,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_room(room)
    , m_description(std::move(description))
    , m_hashtags(std::move(hashtags))
    , m_recorder(*m_services.recorder) {
    setObjectName(u"liveStreamBroadcastPage"_s);
    if (room)
        room->setParent(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 8, 8, 8);
    auto* title = new QLabel(u"بث مباشر"_s, this);
    title->setObjectName(u"liveBroadcastTitle"_s);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    title->setFont(f);
    auto* close = new QToolButton(this);
    close->setObjectName(u"liveBroadcastClose"_s);
    close->setAutoRaise(true);
    AppTheme::onThemeChange(close, [close] {
        close->setIcon(Icons::icon(u"close"_s, ThemeData::of(close).colors.primaryText, 24));
    });
    close->setToolTip(u"إغلاق"_s);
    connect(close, &QToolButton::clicked, this, [this] { spawn(_close(), u"live close"_s); });
    bar->addWidget(title, 1);
    bar->addWidget(close);
    column->addLayout(bar);
    // The close button is this page's way back.
    Navigator::markOwnBack(this);

    m_stage = new QWidget(this);
    m_stage->setObjectName(u"liveBroadcastStage"_s);
    column->addWidget(m_stage, 1);
    // m_stage has no layout; layoutOverlays places the view, badge, chat and controls by hand.
    m_view = new LiveTrackView(m_stage);

    m_badge = new RoundedBox(m_stage);
    m_badge->setObjectName(u"liveViewerBadge"_s);
    auto* badgeRow = new QHBoxLayout(m_badge);
    badgeRow->setContentsMargins(10, 6, 10, 6);
    auto* eye = new QLabel(m_badge);
    eye->setPixmap(Icons::pixmap(u"visibility"_s, Qt::white, 18));
    m_badgeCount = new QLabel(u"1"_s, m_badge);
    m_badgeCount->setObjectName(u"liveViewerCount"_s);
    QPalette white = m_badgeCount->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    m_badgeCount->setPalette(white);
    m_badgeCount->setStyleSheet(LiveLook::whiteText());
    badgeRow->addWidget(eye);
    badgeRow->addWidget(m_badgeCount);

    const std::optional<QString> roomName = m_room ? m_room->name() : std::nullopt;
    // Without a room name the chat channel becomes live_chat:live_chat.
    m_chat =
        new LiveChatOverlay(m_services.api->client(), roomName.value_or(u"live_chat"_s), m_stage);

    m_controls = new RoundedBox(m_stage);
    m_controls->setObjectName(u"liveControls"_s);
    auto* controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(8, 4, 8, 4);
    m_mic = control(u"liveMicToggle"_s, m_controls);
    m_cam = control(u"liveCamToggle"_s, m_controls);
    m_switch = control(u"liveCamSwitch"_s, m_controls);
    m_stop = control(u"liveStop"_s, m_controls);
    m_switch->setIcon(Icons::icon(u"cameraswitch"_s, Qt::white, 28));
    m_stop->setIcon(Icons::icon(u"stop_circle"_s, QColor(0xF4, 0x43, 0x36), 28));
    m_mic->setToolTip(u"الميكروفون"_s);
    m_cam->setToolTip(u"الكاميرا"_s);
    m_switch->setToolTip(u"تبديل الكاميرا"_s);
    m_stop->setToolTip(u"إنهاء البث"_s);
    for (auto* b : {m_mic, m_cam, m_switch, m_stop})
        controls->addWidget(b);
    connect(m_mic, &QToolButton::clicked, this, [this] { spawn(_toggleMic(), u"mic"_s); });
    connect(m_cam, &QToolButton::clicked, this, [this] { spawn(_toggleCam(), u"camera"_s); });
    connect(m_switch, &QToolButton::clicked, this,
            [this] { spawn(_switchCamera(), u"camera switch"_s); });
    connect(m_stop, &QToolButton::clicked, this, [this] { spawn(_endStream(), u"end live"_s); });
    // Sets the first microphone and camera icons, which control() leaves empty.
    refreshControls();

    // Opening: the start time, the room's changes, one state read, then the row and the
    // recording side by side with the page.
    m_startTime = QDateTime::currentDateTimeUtc();
    if (m_room)
        connect(m_room, &live::LiveRoom::changed, this, &LiveStreamBroadcastPage::_onRoomChanged);
    // A change signalled before the connect above reached no slot, so the state is read once by
    // hand.
    _updateState();
    spawn(_createLiveStreamRecord(), u"live_streams row"_s);
    _startVideoRecording();
}

LiveStreamBroadcastPage::~LiveStreamBroadcastPage() {
    // The room is deleted by the base class after this class's members are gone; a change it
    // signalled then would run a slot on them.
    if (m_room)
        disconnect(m_room, nullptr, this, nullptr);
    // However the page goes, the recording it started is not left running.
    if (m_recorder.isRecording())
        spawn(m_recorder.discard(), u"recording release"_s);
    // An id that has not arrived yet is handled by _createLiveStreamRecord, which ends the row
    // itself when it finds the page gone.
    if (!m_liveStreamId.isEmpty() && m_services.api)
        spawn(m_services.api->endLiveStreamRecord(m_liveStreamId), u"live_streams end"_s);
    // The room is a child: deleting it disconnects and releases the camera.
}

QString LiveStreamBroadcastPage::roomNameForChat() const {
    const auto name = m_room ? m_room->name() : std::nullopt;
    return name.value_or(u"live_chat"_s);
}

void LiveStreamBroadcastPage::_onRoomChanged() {
    // Once the room is left the badge keeps the count the live ended with (the post's).
    if (m_room && !m_room->isConnected())
        return;
    _updateState();
}

void LiveStreamBroadcastPage::_updateState() {
    _updateTrack();
    // The broadcaster counts as one: 3 remote participants show as 4, and no room shows as 1.
    m_viewerCount = (m_room ? m_room->remoteParticipantCount() : 0) + 1;
    m_badgeCount->setText(QString::number(m_viewerCount));
    // No layout resizes the badge when its number grows a digit.
    m_badge->adjustSize();
    update();
}

void LiveStreamBroadcastPage::_updateTrack() {
    if (!m_room || !m_room->hasLocalParticipant())
        return;
    for (const auto& publication : m_room->localVideoPublications()) {
        if (publication.track && !publication.muted) {
            m_videoTrack = publication.track;
            break;
        }
    }
    // None qualifying keeps the last picture on show.
    m_view->setTrack(m_videoTrack);
}

QCoro::Task<> LiveStreamBroadcastPage::_toggleMic() {
    QPointer self{this};
    // The flag and the icon change before the room answers, so the button reacts at once and a
    // second press sends the opposite value.
    m_isMicMuted = !m_isMicMuted;
    refreshControls();
    if (m_room)
        co_await m_room->setMicrophoneEnabled(!m_isMicMuted);
    if (!self)
        co_return;
    refreshControls();
}

QCoro::Task<> LiveStreamBroadcastPage::_toggleCam() {
    QPointer self{this};
    m_isCameraOff = !m_isCameraOff;
    refreshControls();
    if (m_room)
        co_await m_room->setCameraEnabled(!m_isCameraOff);
    if (!self)
        co_return;
    refreshControls();
}

// Looks at the first publication only, and gives null when it has no track or the track is not
// local.
live::LiveVideoTrack* LiveStreamBroadcastPage::_localCamTrack() const {
    if (!m_room)
        return nullptr;
    const auto publications = m_room->localVideoPublications();
    if (publications.isEmpty() || !publications.first().track ||
        !publications.first().track->isLocal())
        return nullptr;
    return publications.first().track;
}

QCoro::Task<> LiveStreamBroadcastPage::_switchCamera() {
    if (!_localCamTrack() || !m_room)
        co_return;
    co_await m_room->switchCamera(QString());
}

QCoro::Task<> LiveStreamBroadcastPage::_createLiveStreamRecord() {
    QPointer self{this};
    // Copied out of the page, because the code after the await still needs it when the page has
    // gone.
    LiveApi* api = m_services.api;
    if (!api || !api->currentUserId())
        co_return;
    const auto name = m_room ? m_room->name() : std::nullopt;
    // A room without a name gets one from the clock, such as live_1500 at 1500 ms.
    const QString roomName =
        name.value_or(u"live_"_s + QString::number(QDateTime::currentMSecsSinceEpoch()));
    try {
        const QString id = co_await api->createLiveStreamRecord(roomName);
        qCDebug(lcLive) << "✅ تم إنشاء سجل البث المباشر";
        // The id can arrive after the page has closed; the destructor had nothing to end the row
        // with, so that is done here.
        if (self)
            m_liveStreamId = id;
        else
            spawn(api->endLiveStreamRecord(id), u"live_streams end"_s);
    } catch (const std::exception& e) {
        // The broadcast goes on without a row; m_liveStreamId stays empty, so the destructor has
        // no row to end.
        qCDebug(lcLive) << "❌ خطأ في إنشاء سجل البث المباشر:" << e.what();
    }
}

void LiveStreamBroadcastPage::_startVideoRecording() {
    // A recording that does not start is only logged: the broadcast goes on without it.
    if (m_recorder.startRecording(m_room))
        qCDebug(lcLive) << "✅ بدأ تسجيل البث المباشر";
    else
        qCDebug(lcLive) << "❌ لم يبدأ تسجيل البث المباشر";
}

// Gives the uploaded recording's public address, or none when there was no file, no signed-in user
// or a failure. A std::exception is caught and logged here, so the caller can still publish a post
// without media.
QCoro::Task<std::optional<QString>> LiveStreamBroadcastPage::_stopVideoRecording() {
    QPointer self{this};
    LiveApi* api = m_services.api;
    LiveStreamRecorder& recorder = m_recorder;
    try {
        const std::optional<QString> path = co_await recorder.stopRecording();
        if (self)
            m_recordedFilePath = path;
        if (!path)
            co_return std::nullopt;
        const auto me = api ? api->currentUserId() : std::nullopt;
        if (!me)
            co_return std::nullopt;
        // Goes on when the page has gone: the upload needs only the root's API.
        const std::optional<QString> address =
            co_await LiveStreamRecorder::uploadVideo(*api, *path, *me);
        // The local file goes only once an address is there; after a failed upload it stays on
        // disk.
        if (address)
            LiveStreamRecorder::deleteLocalFile(*path);
        co_return address;
    } catch (const std::exception& e) {
        qCDebug(lcLive) << "❌ خطأ في إيقاف التسجيل ورفعه:" << e.what();
        co_return std::nullopt;
    }
}

QCoro::Task<> LiveStreamBroadcastPage::_publishLiveStreamRecording() {
    QPointer self{this};
    LiveApi* api = m_services.api;
    // Guarded, since the dialog may be gone by the time it is to be closed.
    QPointer<QWidget> progress;
    if (isVisible()) {
        auto* content = new QWidget;
        content->setObjectName(u"livePublishProgress"_s);
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(24, 20, 24, 20);
        row->addWidget(new LoadingSpinner(28, QColor(0xF4, 0x43, 0x36), 3, content));
        row->addWidget(new QLabel(u"جاري نشر البث..."_s, content), 1);
        DialogOptions options;
        // The user cannot wave it away; it is closed below when the post is through or has failed.
        options.dismissible = false;
        showDialog(this, content, options);
        progress = content;
    }
    // What the post says is taken now: the page may be gone once the recording is up.
    LiveEndPostText text;
    text.description = m_description;
    text.viewers = m_viewerCount;
    text.hashtags = m_hashtags;
    const QDateTime start = m_startTime;
    const std::optional<QString> address = co_await _stopVideoRecording();
    // m_endTime was set when the room was left, so the time spent uploading does not count towards
    // the length.
    const std::optional<QDateTime> ended = self ? m_endTime : std::nullopt;
    // m_recorder is a member reference, so it too is read only while the page exists.
    const std::optional<qint64> seconds = self ? m_recorder.recordingDuration() : std::nullopt;
    QString failure;
    QString postId;
    // Asked again after the upload, since the user may have signed out meanwhile.
    const auto me = api ? api->currentUserId() : std::nullopt;
    if (!me) {
        failure = u"يجب تسجيل الدخول أولاً"_s;
        qCDebug(lcLive) << "❌ فشل في نشر البث:" << failure;
    } else {
        try {
            const std::optional<QString> name = co_await api->profileName(*me);
            text.userName = name.value_or(QString());
            const QDateTime end = ended.value_or(QDateTime::currentDateTimeUtc());
            // Whole minutes, rounded down: 150 s gives 2, and 59 s gives 0.
            text.minutes = start.secsTo(end) / 60;
            LiveApi::EndPost post;
            post.content = text.build();
            post.viewers = text.viewers;
            post.mediaUrl = address;
            // Capped at 86400 s before the narrowing to int: 90000 becomes 86400.
            if (seconds)
                post.durationSeconds = int(qMin<qint64>(*seconds, 86400));
            postId = co_await api->publishEndPost(post);
            qCDebug(lcLive) << "✅ تم نشر منشور نهاية البث";
        } catch (const std::exception& e) {
            failure = ErrorUtils::errorText(e);
            qCDebug(lcLive) << "❌ فشل في نشر البث:" << failure;
        }
    }
    // From here on only the page's own widgets and signal are used; the post is already made or
    // has failed.
    if (!self)
        co_return;
    if (progress)
        closeDialog(progress);
    if (failure.isEmpty()) {
        SnackBarOptions green;
        green.background = QColor(0x4C, 0xAF, 0x50);
        showSnackBar(this, u"تم نشر البث المباشر بنجاح! 🎉"_s, green);
    } else {
        SnackBarOptions red;
        red.background = QColor(0xF4, 0x43, 0x36);
        showSnackBar(this, u"فشل في نشر البث: "_s + failure, red);
    }
    // Sent after a failure too, with an empty id.
    Q_EMIT published(postId);
}

QCoro::Task<> LiveStreamBroadcastPage::_endStream() {
    return m_endFlight.run([this] { return endStreamOnce(); });
}

QCoro::Task<> LiveStreamBroadcastPage::endStreamOnce() {
    QPointer self{this};
    ConfirmOptions end;
    end.title = u"إنهاء البث؟"_s;
    end.message = u"هل تريد إنهاء البث المباشر؟"_s;
    end.confirmText = u"إنهاء"_s;
    end.cancelText = u"متابعة"_s;
    end.objectName = u"liveEndDialog"_s;
    end.confirmObjectName = u"liveEndConfirm"_s;
    end.cancelObjectName = u"liveEndContinue"_s;
    const bool stop = co_await confirm(this, end);
    if (!self)
        co_return;
    if (!stop)
        co_return;
    // The live ends here, before the publish question is answered, and the end time is taken right
    // after.
    if (m_room)
        co_await m_room->disconnect();
    if (!self)
        co_return;
    m_endTime = QDateTime::currentDateTimeUtc();
    if (!isVisible())
        co_return;
    ConfirmOptions publish;
    publish.title = u"نشر التسجيل؟"_s;
    publish.message = u"تم إنهاء البث. هل ترغب في نشر التسجيل كمنشور؟"_s;
    publish.confirmText = u"نشر"_s;
    publish.cancelText = u"لاحقًا"_s;
    publish.objectName = u"livePublishDialog"_s;
    publish.confirmObjectName = u"livePublishConfirm"_s;
    publish.cancelObjectName = u"livePublishLater"_s;
    const bool post = co_await confirm(this, publish);
    if (!self)
        co_return;
    if (post) {
        co_await _publishLiveStreamRecording();
        if (!self)
            co_return;
    } else {
        // "لاحقًا": the recording ends with the live and is not kept.
        co_await m_recorder.discard();
        if (!self)
            co_return;
    }
    closePage();
}

// Leaves without asking. The recording is not published on this path: the destructor discards it
// if it is still running.
QCoro::Task<> LiveStreamBroadcastPage::_close() {
    QPointer self{this};
    if (m_room)
        co_await m_room->disconnect();
    if (!self)
        co_return;
    closePage();
}

void LiveStreamBroadcastPage::closePage() {
    // Pops only when this page is on top and another lies beneath it. Otherwise the page is
    // deleted once control is back in the event loop, as the caller is one of its own coroutines,
    // still running.
    if (auto* nav = Navigator::maybeOf(this); nav && nav->currentPage() == this && nav->canPop())
        nav->pop();
    else
        deleteLater();
}

void LiveStreamBroadcastPage::refreshControls() {
    m_mic->setIcon(Icons::icon(m_isMicMuted ? u"mic_off"_s : u"mic"_s, Qt::white, 28));
    m_cam->setIcon(Icons::icon(m_isCameraOff ? u"videocam_off"_s : u"videocam"_s, Qt::white, 28));
}

void LiveStreamBroadcastPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutOverlays();
}

void LiveStreamBroadcastPage::layoutOverlays() {
    // With a stage 700 high the chat takes 450 to 700. The controls, 44 px buttons with 4 px
    // margins above and below, are 52 high and start at 700 - 260 - 52 = 388, ending 10 px above
    // the chat.
    const QRect r = m_stage->rect();
    m_view->setGeometry(r);
    m_badge->adjustSize();
    m_badge->move(16, 16);
    m_chat->setGeometry(0, r.height() - LiveChatOverlay::kHeight, r.width(),
                        LiveChatOverlay::kHeight);
    m_controls->adjustSize();
    m_controls->move((r.width() - m_controls->width()) / 2,
                     r.height() - 260 - m_controls->height());
    // Raised in this order the controls end up on top, and the view stays beneath all three.
    m_badge->raise();
    m_chat->raise();
    m_controls->raise();
}

} // namespace halvio
