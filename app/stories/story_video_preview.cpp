/*
 * Shows a picked local video in place, first as a still and then as a looping player. prepare
 * drops the previous video, waits for the thumbnail and then builds the player; m_source names the
 * latest request, so an older one can tell that it has been overtaken. Changes are announced with
 * changed(), and refresh sets the widgets from m_still, m_player and m_muted. The class does not
 * call refresh itself.
 */
#include "app/stories/story_video_preview.h"

#include "app/stories/stories_logging.h"
#include "app/stories/story_look.h"
#include "platform/media/media_tools.h"
#include "platform/media/video_player.h"
#include "platform/media/video_view.h"
#include "platform/ui/icons.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

StoryVideoPreview::StoryVideoPreview(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"storyVideoPreview"_s);
    // A plain QWidget subclass paints the background of its style sheet only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(StoryLook::videoPreview());
    setFixedHeight(420);
    auto* column = new QVBoxLayout(this);
    m_stillLabel = new QLabel(u"جارٍ تحميل معاينة الفيديو..."_s, this);
    m_stillLabel->setObjectName(u"storyVideoStill"_s);
    m_stillLabel->setAlignment(Qt::AlignCenter);
    m_stillLabel->setStyleSheet(StoryLook::whiteText());
    column->addWidget(m_stillLabel);
    // The prepared player over the still: it shows the still until the reader plays it.
    m_view = new media::VideoView(this);
    m_view->setObjectName(u"storyVideoView"_s);
    m_view->setCover(true);
    m_view->hide();
    column->addWidget(m_view);
    // The two buttons are not in the layout, because they lie over the picture; refresh centres
    // this one by hand.
    m_playMark = new QToolButton(this);
    m_playMark->setObjectName(u"storyVideoPlayMark"_s);
    m_playMark->setAutoRaise(true);
    m_playMark->setIconSize(QSize(72, 72));
    m_playMark->setCursor(Qt::PointingHandCursor);
    m_playMark->hide();
    connect(m_playMark, &QToolButton::clicked, this, [this] {
        if (!m_player)
            return;
        if (m_player->isPlaying())
            m_player->pause();
        else
            m_player->play();
    });
    m_muteToggle = new QToolButton(this);
    m_muteToggle->setObjectName(u"storyVideoMuteToggle"_s);
    m_muteToggle->setStyleSheet(StoryLook::muteCircle());
    m_muteToggle->move(8, 8);
    // The choice is kept in m_muted even when there is no player yet; prepare applies it to the
    // one it makes.
    connect(m_muteToggle, &QToolButton::clicked, this, [this] {
        m_muted = !m_muted;
        if (m_player)
            m_player->setVolume(m_muted ? 0.0f : 1.0f);
        Q_EMIT changed();
    });
}

void StoryVideoPreview::refresh() {
    m_muteToggle->setIcon(Icons::icon(m_muted ? u"volume_off"_s : u"volume_up"_s, Qt::white, 22));
    if (!m_still.isNull()) {
        // The still is enlarged until it covers the widget, so one side may stick out: 400x300 in
        // a widget of 360x420 becomes 560x420.
        m_stillLabel->setPixmap(QPixmap::fromImage(
            m_still.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)));
    }
    // Without a still the preview keeps saying it is loading, whatever the player does.
    const bool playable = m_player && !m_still.isNull();
    m_view->setVisible(playable);
    m_stillLabel->setVisible(!playable);
    m_playMark->setVisible(playable);
    if (playable) {
        const bool playing = m_player->isPlaying();
        QColor mark(Qt::white);
        mark.setAlphaF(0.7f);
        m_playMark->setIcon(
            Icons::icon(playing ? u"pause_circle_filled"_s : u"play_circle_filled"_s, mark, 72));
        // The hint is read after the icon is set. With a width of 360 and a hint 80 wide, the mark
        // starts at x = 140.
        const QSize hint = m_playMark->sizeHint();
        m_playMark->setGeometry(
            QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
        m_playMark->raise();
        m_muteToggle->raise();
    }
}

QCoro::Task<> StoryVideoPreview::prepare(QString path) {
    // The widget can be deleted during the wait below, so self is tested before any member is
    // touched again.
    QPointer self{this};
    release();
    m_source = path;
    // Without the media tools neither still nor player is made, and the loading text stays.
    if (!media::MediaTools::available())
        co_return;
    try {
        const QByteArray jpeg = co_await media::MediaTools::thumbnail(path, 0, 75, 512);
        if (!self)
            co_return;
        m_still = QImage::fromData(jpeg);
        Q_EMIT changed();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // A failed still does not end the work: the player is made all the same, but refresh keeps
        // it hidden while m_still is null.
        qCDebug(lcStories) << "thumbnail error:" << e.what();
    }
    // Another video may have been picked while the still was made: that one's player wins.
    if (m_source != path || m_player)
        co_return;
    // m_player is tested above as well as the path because the same video may be prepared twice;
    // the later arrival finds the first one's player and stops.
    auto* player = new media::VideoPlayer(this);
    player->setLooping(true);
    // The mute button may have been used while the thumbnail was being made.
    player->setVolume(m_muted ? 0.0f : 1.0f);
    connect(player, &media::VideoPlayer::errorOccurred, this, [](const QString& message) {
        qCDebug(lcStories) << "Failed to init video controller:" << message;
    });
    connect(player, &media::VideoPlayer::playingChanged, this, &StoryVideoPreview::changed);
    player->setSource(QUrl::fromLocalFile(path));
    // Assigned only after the setup, so a refresh set off by setSource does not yet see a playable
    // video.
    m_player = player;
    m_view->setPoster(m_still);
    m_view->setPlayer(player);
    Q_EMIT changed();
}

// The view is detached and the signals are cut before the player is released, so that its stopping
// does not come back as changed(). No changed() is sent from here.
void StoryVideoPreview::release() {
    if (m_player) {
        m_view->setPlayer(nullptr);
        m_player->disconnect(this);
        m_player->release();
        delete m_player;
        m_player = nullptr;
    }
    // An empty source also stops a prepare that is still waiting, since its path no longer
    // matches.
    m_source.clear();
    m_still = {};
    m_muted = false;
    // Setting text removes the pixmap of the previous video from the label.
    if (m_stillLabel)
        m_stillLabel->setText(u"جارٍ تحميل معاينة الفيديو..."_s);
}

} // namespace halvio
