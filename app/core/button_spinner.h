#pragma once

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QVariantAnimation;

namespace halvio {

// Turns a button's icon into a small spinner while its request runs, and puts the icon it had
// back afterwards. Owned by the button.
class ButtonSpinner : public QObject {
    Q_OBJECT
public:
    ButtonSpinner(QAbstractButton* button, QColor color, int size);

    void setRunning(bool running);
    bool isRunning() const { return m_running; }

private:
    void paintFrame(qreal angle);

    QPointer<QAbstractButton> m_button;
    QColor m_color;
    int m_size;
    bool m_running = false;
    QIcon m_idleIcon;
    QVariantAnimation* m_turn;
};

} // namespace halvio
