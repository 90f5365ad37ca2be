#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

namespace halvio {

// Widgets drawn above a window's content (sheets, dialogs, snack bars, banners). Entries are
// children of the window, kept above its content in insertion order, and placed again whenever
// the window is resized.
class Overlay : public QObject {
    Q_OBJECT
public:
    // Where an entry goes for a given window size; an empty placement leaves geometry alone.
    using Placement = std::function<QRect(const QSize& windowSize, QWidget* entry)>;

    // Covers the whole window.
    static Placement fill();

    // Shows `entry` above the content of `window` (any widget of it: its window is used).
    static void insert(QWidget* window, QWidget* entry, Placement placement = {});
    // Removes and deletes the entry.
    static void remove(QWidget* entry);
    // Places every entry again (after an entry's size hint changed).
    static void relayout(QWidget* window);
    // Entries of the window, bottom first.
    static QList<QWidget*> entries(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit Overlay(QWidget* window);
    static Overlay* of(QWidget* window, bool create);
    void place(QWidget* entry);
    void raiseAll();

    struct Entry {
        QPointer<QWidget> widget;
        Placement placement;
    };
    QWidget* m_window;
    QList<Entry> m_entries;
    bool m_raisePending = false;
};

} // namespace halvio
