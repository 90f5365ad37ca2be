#pragma once

#include "platform/ui/router.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QJsonObject;
class QLabel;
class QPropertyAnimation;
class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace halvio {

// Wraps a page and slides a thin red bar over its top edge while the connection is lost; when
// it returns the bar turns green for 3 seconds, then slides away. Creating a banner starts the
// connectivity watch (once per process; during the start-up, once its first page is painted,
// see holdWatch). An action made offline that the backend later refuses for good is told in a
// snack bar, since it will never land.
class ConnectivityBanner : public QWidget {
    Q_OBJECT
public:
    explicit ConnectivityBanner(QWidget* child, QWidget* parent = nullptr);
    ~ConnectivityBanner() override;
    // Builds the page with the banner as its parent, and the banner inside the router's view
    // when a router builds it: a page built apart and moved in has the style sheet worked out
    // again for every widget in it.
    template <typename Build> static ConnectivityBanner* around(Build build) {
        auto* banner = new ConnectivityBanner(nullptr, Router::pageParent());
        banner->m_child = build(banner);
        if (banner->m_bar)
            banner->m_bar->raise();
        return banner;
    }

    QWidget* child() const { return m_child; }
    bool barShown() const { return m_barShown; }
    bool barRestored() const { return m_restored; }
    // The message for a queued action the backend refused for good ({"type": …}).
    static QString droppedActionText(const QJsonObject& action);
    // While the start-up's first page waits for its paint, banners made meanwhile do not start
    // the watch: its answer would lay the bar out and paint it in that first frame. Released,
    // the watch starts if a banner asked for it.
    static void holdWatch();
    static void releaseWatch();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _onConnectivityChanged(bool offline);
    void showBar(bool restored, bool animate);
    void setBarState(bool restored);
    void makeBar();
    void layoutBar();

    QPointer<QWidget> m_child;
    QWidget* m_bar = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    QGraphicsOpacityEffect* m_fade = nullptr;
    QVariantAnimation* m_ctrl = nullptr; // 0 = hidden above, 1 = in place
    QVariantAnimation* m_colour = nullptr;
    QTimer m_hideTimer;
    quint64 m_listener = 0;
    bool m_lastOffline = false;
    bool m_barShown = false;
    bool m_restored = false;
};

} // namespace halvio
