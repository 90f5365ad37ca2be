#pragma once

#include "app/live/live_services.h"
#include "platform/async/single_flight.h"
#include "platform/live/live_room.h"
#include "platform/live/live_video_track.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace halvio {

class LiveChatOverlay;
class LiveTrackView;
class LiveStreamRecorder;
namespace live {
class LiveRoom;
class LiveVideoTrack;
} // namespace live

// The broadcast room: the broadcaster's own picture, the viewer badge, the live chat and the
// controls (microphone, camera, camera switch, stop). It writes the broadcaster's
// `live_streams` row and records the broadcast; stopping can publish the end-of-live post.
// It owns the room: leaving the page by any way disconnects it and releases the camera and the
// recording.
class LiveStreamBroadcastPage : public QWidget {
    Q_OBJECT
public:
    LiveStreamBroadcastPage(LiveServices services, live::LiveRoom* room, QString description,
                            QString hashtags, QWidget* parent = nullptr);
    ~LiveStreamBroadcastPage() override;

    int viewerCount() const { return m_viewerCount; }
    bool isMicMuted() const { return m_isMicMuted; }
    bool isCameraOff() const { return m_isCameraOff; }
    live::LiveVideoTrack* trackOnShow() const { return m_videoTrack; }
    live::LiveRoom* room() const { return m_room; }
    LiveChatOverlay* chat() const { return m_chat; }
    QString liveStreamId() const { return m_liveStreamId; }

    void _onRoomChanged();
    void _updateState();
    void _updateTrack();
    QCoro::Task<> _toggleMic();
    QCoro::Task<> _toggleCam();
    QCoro::Task<> _switchCamera();
    live::LiveVideoTrack* _localCamTrack() const;
    QCoro::Task<> _createLiveStreamRecord();
    void _startVideoRecording();
    QCoro::Task<std::optional<QString>> _stopVideoRecording();
    QCoro::Task<> _publishLiveStreamRecording();
    QCoro::Task<> _endStream();
    QCoro::Task<> _close();

Q_SIGNALS:
    // The end-of-live post was written (its id), or publishing failed (empty).
    void published(const QString& postId);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> endStreamOnce();
    void layoutOverlays();
    void refreshControls();
    void closePage();
    QString roomNameForChat() const;

    LiveServices m_services;
    QPointer<live::LiveRoom> m_room;
    QPointer<live::LiveVideoTrack> m_videoTrack;
    int m_viewerCount = 1;
    bool m_isMicMuted = false;
    bool m_isCameraOff = false;
    QString m_description;
    QString m_hashtags;
    QDateTime m_startTime;
    std::optional<QDateTime> m_endTime;
    LiveStreamRecorder& m_recorder;
    std::optional<QString> m_recordedFilePath;
    QString m_liveStreamId;
    // One end flow at a time: a second press of stop joins the questions already shown.
    SingleFlight<> m_endFlight;

    QWidget* m_stage = nullptr;
    LiveTrackView* m_view = nullptr;
    QWidget* m_badge = nullptr;
    QLabel* m_badgeCount = nullptr;
    LiveChatOverlay* m_chat = nullptr;
    QWidget* m_controls = nullptr;
    QToolButton* m_mic = nullptr;
    QToolButton* m_cam = nullptr;
    QToolButton* m_switch = nullptr;
    QToolButton* m_stop = nullptr;
    QWidget* m_progress = nullptr;
};

} // namespace halvio
