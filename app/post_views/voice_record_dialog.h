#pragma once

#include <QWidget>

class QLabel;
class QTimer;

namespace halvio {

// "جاري التسجيل...": the elapsed time of a recording, one tick a second. "إيقاف" closes the
// dialog with the elapsed seconds, "إلغاء" (and every other way of closing) with no result.
class VoiceRecordDialog : public QWidget {
    Q_OBJECT
public:
    explicit VoiceRecordDialog(QWidget* parent = nullptr);

    int elapsedSeconds() const { return m_seconds; }
    bool isTicking() const;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void tick();

    int m_seconds = 0;
    QTimer* m_clock;
    QLabel* m_time;
};

} // namespace halvio
