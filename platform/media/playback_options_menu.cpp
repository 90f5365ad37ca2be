/*
 * Builds a menu with a submenu of speeds and a cancel entry, and hands a chosen speed to the
 * playback object. The marks follow the player rather than the click: they are read back from its
 * rate whenever either menu is about to open. The playback pointer empties itself when the player
 * is destroyed, and a choice then does nothing.
 */
#include "platform/media/playback_options_menu.h"

#include "platform/media/media_playback.h"

#include <QActionGroup>

namespace halvio::media {

PlaybackOptionsMenu::PlaybackOptionsMenu(MediaPlayback* playback, Options options, QWidget* parent)
    : QMenu(parent)
    , m_playback(playback)
    , m_speeds(new QMenu(options.speedText, this)) {
    setObjectName(QStringLiteral("playbackOptions"));
    m_speeds->setObjectName(QStringLiteral("playbackSpeeds"));
    auto* group = new QActionGroup(m_speeds);
    for (const qreal speed : options.speeds) {
        QAction* action = m_speeds->addAction(speedLabel(speed));
        action->setObjectName(QStringLiteral("playbackSpeed_") + speedLabel(speed));
        // markCurrent() compares this value with the player's rate, so the label is never parsed
        // back.
        action->setData(speed);
        action->setCheckable(true);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, speed] {
            if (m_playback)
                m_playback->setPlaybackRate(speed);
        });
    }
    QAction* speedEntry = addMenu(m_speeds);
    speedEntry->setObjectName(QStringLiteral("playbackSpeedEntry"));
    QAction* cancel = addAction(options.cancelText);
    cancel->setObjectName(QStringLiteral("playbackCancel"));
    connect(cancel, &QAction::triggered, this, &QMenu::close);
    connect(this, &QMenu::aboutToShow, this, &PlaybackOptionsMenu::markCurrent);
    connect(m_speeds, &QMenu::aboutToShow, this, &PlaybackOptionsMenu::markCurrent);
    markCurrent();
}

QString PlaybackOptionsMenu::speedLabel(qreal speed) {
    // Three significant digits without trailing zeros: 1.0 gives "1x", 1.25 gives "1.25x".
    return QString::number(speed, 'g', 3) + u'x';
}

void PlaybackOptionsMenu::markCurrent() {
    // Without a player the normal speed is marked; a rate that is not listed leaves no entry
    // checked.
    const qreal current = m_playback ? m_playback->playbackRate() : 1.0;
    for (QAction* action : m_speeds->actions())
        action->setChecked(qFuzzyCompare(action->data().toReal(), current));
}

} // namespace halvio::media
