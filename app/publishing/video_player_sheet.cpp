/*
 * Plays one local video on a stack of three pages: spinner, preview and failure text. _init()
 * listens to the preview's player and setState() turns each outcome into the visible page, the
 * stored state and a signal.
 */
#include "app/publishing/video_player_sheet.h"

#include "app/composer/local_video_preview.h"
#include "app/core/loading_spinner.h"
#include "app/publishing/publishing_rules.h"
#include "platform/media/video_player.h"
#include "platform/ui/theme_data.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

VideoPlayerSheet::VideoPlayerSheet(const QString& path, QWidget* parent)
    : QWidget(parent)
    , m_stack(new QStackedWidget) {
    setObjectName(u"videoPlayerSheet"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* loading = new QWidget;
    loading->setFixedHeight(200);
    auto* l = new QVBoxLayout(loading);
    l->addWidget(new LoadingSpinner(32), 0, Qt::AlignCenter);
    m_stack->addWidget(loading);
    m_preview = new LocalVideoPreview(path);
    m_stack->addWidget(m_preview);
    auto* failed = new QLabel(u"فشل في تشغيل الفيديو"_s);
    failed->setObjectName(u"videoPlayerFailed"_s);
    failed->setAlignment(Qt::AlignCenter);
    failed->setFixedHeight(200);
    ThemeData::setRole(failed, ThemeData::Role::errorText);
    m_stack->addWidget(failed);
    layout->addWidget(m_stack);
    // Needs the preview and all pages in place. A state reached here is signalled before a caller
    // can connect, so the creator should read state() as well.
    _init();
}

void VideoPlayerSheet::_init() {
    media::VideoPlayer* player = m_preview->player();
    if (!player) {
        setState(State::Failed);
        return;
    }
    connect(player, &media::MediaPlayback::loaded, this, [this, player] {
        // A late or repeated load signal must not bring the video back after a failure or start it
        // again. An error, by contrast, switches the page from any state.
        if (m_state != State::Loading)
            return;
        setState(State::Ready);
        player->play();
    });
    connect(player, &media::MediaPlayback::errorOccurred, this,
            [this] { setState(State::Failed); });
    // The file may have finished loading before the connections were made, in which case no signal
    // would follow.
    if (player->isLoaded()) {
        setState(State::Ready);
        player->play();
    }
}

void VideoPlayerSheet::setState(State state) {
    m_state = state;
    // These indexes follow the order of the addWidget() calls in the constructor.
    m_stack->setCurrentIndex(state == State::Loading ? 0 : state == State::Ready ? 1 : 2);
    // The height is taken from the sheet's size at this moment and isn't updated on a later
    // resize.
    if (state == State::Ready)
        m_preview->setMinimumHeight(PublishingRules::videoBoxHeight(height()));
    Q_EMIT stateChanged();
}

} // namespace halvio
