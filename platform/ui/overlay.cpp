/*
 * Keeps extra widgets above the content of a top-level window. Each such window has one Overlay, a
 * named child object made by the first insert() and looked up again by the other static calls, so
 * callers hold no handle. The order of its entry list is the stacking order. An event filter on
 * the window repeats placement on resize and restores stacking after children are added.
 */
#include "platform/ui/overlay.h"

#include <QEvent>
#include <QTimer>

namespace halvio {

namespace {
const char* const kOverlayName = "halvioOverlay";
}

Overlay::Overlay(QWidget* window)
    : QObject(window)
    , m_window(window) {
    setObjectName(QString::fromLatin1(kOverlayName));
    window->installEventFilter(this);
}

Overlay* Overlay::of(QWidget* window, bool create) {
    if (!window)
        return nullptr;
    // Any inner widget is reduced to its top-level window, so callers anywhere in it reach the
    // same overlay.
    window = window->window();
    auto* overlay =
        window->findChild<Overlay*>(QString::fromLatin1(kOverlayName), Qt::FindDirectChildrenOnly);
    if (!overlay && create)
        overlay = new Overlay(window);
    return overlay;
}

Overlay::Placement Overlay::fill() {
    return [](const QSize& size, QWidget*) { return QRect(QPoint(0, 0), size); };
}

void Overlay::insert(QWidget* window, QWidget* entry, Placement placement) {
    Overlay* overlay = of(window, true);
    if (!overlay || !entry)
        return;
    // Reparenting hides the widget, hence the show() below, and makes it part of the window, which
    // lets remove() find the overlay from the entry alone.
    entry->setParent(overlay->m_window);
    overlay->m_entries.append({entry, std::move(placement)});
    // The QPointer is already null when destroyed fires, so the null test drops the entry; the raw
    // address is only compared.
    connect(entry, &QObject::destroyed, overlay, [overlay, entry] {
        overlay->m_entries.removeIf(
            [entry](const Entry& e) { return !e.widget || e.widget == entry; });
    });
    overlay->place(entry);
    entry->show();
    overlay->raiseAll();
}

void Overlay::remove(QWidget* entry) {
    if (!entry)
        return;
    // The entry leaves the list first, so a resize before the deferred deletion no longer places
    // it.
    if (Overlay* overlay = of(entry, false))
        overlay->m_entries.removeIf([entry](const Entry& e) { return e.widget == entry; });
    entry->hide();
    entry->deleteLater();
}

void Overlay::relayout(QWidget* window) {
    if (Overlay* overlay = of(window, false)) {
        for (const Entry& e : std::as_const(overlay->m_entries))
            overlay->place(e.widget);
    }
}

QList<QWidget*> Overlay::entries(QWidget* window) {
    QList<QWidget*> out;
    if (Overlay* overlay = of(window, false)) {
        for (const Entry& e : std::as_const(overlay->m_entries)) {
            if (e.widget)
                out.append(e.widget);
        }
    }
    return out;
}

void Overlay::place(QWidget* entry) {
    if (!entry)
        return;
    for (const Entry& e : std::as_const(m_entries)) {
        if (e.widget == entry && e.placement) {
            entry->setGeometry(e.placement(m_window->size(), entry));
            return;
        }
    }
}

void Overlay::raiseAll() {
    m_raisePending = false;
    for (const Entry& e : std::as_const(m_entries)) {
        if (e.widget)
            e.widget->raise();
    }
}

bool Overlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) {
        if (event->type() == QEvent::Resize) {
            for (const Entry& e : std::as_const(m_entries))
                place(e.widget);
        } else if (event->type() == QEvent::ChildAdded && !m_raisePending && !m_entries.isEmpty()) {
            // Content added to the window later (a new central widget) must not cover entries.
            m_raisePending = true;
            // Waiting for the event loop lets several children added in a row cost one pass;
            // raiseAll() clears the flag.
            QTimer::singleShot(0, this, &Overlay::raiseAll);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace halvio
