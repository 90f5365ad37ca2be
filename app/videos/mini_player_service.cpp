/*
 * Keeps one global slot for the floating box and moves it through show, adopt and hide. Showing
 * first empties the slot, then builds a box, registers it and hands it to the window's overlay,
 * which asks it for its place. Closing, expanding and the player's destruction all end in
 * hideMiniPlayer, which does nothing when the slot is empty.
 */
#include "app/videos/mini_player_service.h"

#include "app/core/app_notifiers.h"
#include "app/videos/mini_player_widget.h"
#include "platform/media/video_player.h"
#include "platform/ui/navigator.h"
#include "platform/ui/overlay.h"

namespace halvio {

namespace {

QPointer<MiniPlayerWidget>& entry() {
    static QPointer<MiniPlayerWidget> shown;
    return shown;
}

} // namespace

void MiniPlayerService::showMiniPlayer(media::VideoPlayer* player, std::function<void()> expand,
                                       Navigator* navigator) {
    hideMiniPlayer();
    Navigator* nav = navigator ? navigator : appNavigatorKey();
    if (!nav || !nav->window() || !player)
        return;
    auto* widget = new MiniPlayerWidget(
        player, [] { hideMiniPlayer(); },
        [expand = std::move(expand)] {
            // Closing comes before expand, so a box that expand itself shows is not closed by this
            // call.
            hideMiniPlayer();
            if (expand)
                expand();
        },
        QPoint(kStartX, kStartY));
    // A player that goes takes its floating box with it: nothing freed is ever drawn.
    QObject::connect(player, &QObject::destroyed, widget, [] { hideMiniPlayer(); });
    entry() = widget;
    Overlay::insert(nav->window(), widget, [](const QSize& window, QWidget* e) {
        // During a drag the mouse handler moves the box, so no rectangle is given; otherwise the
        // stored corner is fitted to the window.
        auto* box = static_cast<MiniPlayerWidget*>(e);
        return box->isDragging() ? QRect() : box->placedIn(window);
    });
    widget->show();
    widget->raise();
}

void MiniPlayerService::hideMiniPlayer() {
    QPointer<MiniPlayerWidget> shown = entry();
    // The slot is emptied before the box is taken down, so a nested call finds nothing to close.
    entry() = nullptr;
    if (!shown)
        return;
    // A player handed over with adopt() goes with the box; any other stays its owner's.
    if (media::VideoPlayer* player = shown->player(); player && player->parent() != shown)
        QObject::disconnect(player, nullptr, shown, nullptr);
    shown->hide();
    Overlay::remove(shown);
}

MiniPlayerWidget* MiniPlayerService::current() {
    return entry();
}

bool MiniPlayerService::isShowing(const media::VideoPlayer* player) {
    return player && entry() && entry()->player() == player;
}

bool MiniPlayerService::adopt(media::VideoPlayer* player) {
    if (!isShowing(player))
        return false;
    player->setParent(entry());
    return true;
}

} // namespace halvio
