#pragma once

#include <QObject>
#include <QTimer>

namespace halvio {

// One 30-second clock for every post card: cards repaint their relative times on its tick
// instead of each keeping a timer of its own.
class RelativeTimeTicker : public QObject {
    Q_OBJECT

public:
    explicit RelativeTimeTicker(int intervalMs = 30000, QObject* parent = nullptr);
    // Process-wide: one tick for every shown time, no user's state.
    static RelativeTimeTicker& instance();

Q_SIGNALS:
    void tick();

private:
    QTimer m_timer;
};

} // namespace halvio
