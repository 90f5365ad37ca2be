#include "platform/ui/first_paint_watcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace halvio {

FirstPaintWatcher::FirstPaintWatcher(QWidget* window, QObject* parent)
    : QObject(parent)
    , m_window(window) {
    // On the application: a window covered by opaque children gets no paint of its own.
    if (m_window)
        qApp->installEventFilter(this);
}

FirstPaintWatcher::~FirstPaintWatcher() {
    // The application may be gone first when the watcher outlives it.
    if (auto* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool FirstPaintWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && !m_painted && watched->isWidgetType() && m_window &&
        static_cast<QWidget*>(watched)->window() == m_window) {
        m_painted = true;
        qApp->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] { Q_EMIT painted(); });
    }
    return QObject::eventFilter(watched, event);
}

} // namespace halvio
