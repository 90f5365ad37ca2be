#pragma once

#include <QColor>
#include <QFrame>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace halvio {

struct SnackBarOptions {
    int durationMs = 4000;
    // An action button is shown when the label is not empty; a tap runs `action` and hides the bar.
    QString actionLabel = {};
    std::function<void()> action = {};
    // Invalid: the theme's snack bar colours.
    QColor background = {};
    QColor textColor = {};
};

// One floating message at the bottom of the main window. Shown through showSnackBar, which
// queues them per window.
class SnackBar : public QFrame {
    Q_OBJECT
public:
    SnackBar(const QString& text, SnackBarOptions options, QWidget* parent = nullptr);

    QString text() const;
    int durationMs() const { return m_options.durationMs; }

    // Starts the display time; called when the bar reaches the front of its queue.
    void start();
    // Hides the bar now; the next queued one follows.
    void dismiss();

Q_SIGNALS:
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    SnackBarOptions m_options;
    QLabel* m_label;
    QPushButton* m_button = nullptr;
    QTimer* m_timer;
    bool m_dismissed = false;
    qreal m_radius = 12;
};

// Queues a snack bar on the window of `context`: one is shown at a time, the next after the
// previous one's duration or dismissal.
void showSnackBar(QWidget* context, const QString& text, SnackBarOptions options = {});
// The snack bar shown now on the window of `context`, or null.
SnackBar* currentSnackBar(QWidget* context);
// The text of the last snack bar shown on the window of `context`, even when its time is over
// (a check made after a busy moment may come later than the bar's display time).
QString lastSnackBarText(QWidget* context);
// Dismisses the shown snack bar (the queue goes on).
void hideCurrentSnackBar(QWidget* context);
// Dismisses the shown snack bar and drops the queued ones.
void clearSnackBars(QWidget* context);

} // namespace halvio
