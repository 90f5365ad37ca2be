#pragma once

#include "platform/ui/snack_bar.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

namespace halvio {

// What the full-screen picture pages share: a black page that takes the keys (the arrows turn
// the pictures in reading order, Escape leaves), lays its overlays out again for every size,
// and saves the shown picture with the result told. Each page keeps its own pager and controls.
class FullScreenImageHost : public QWidget {
    Q_OBJECT
protected:
    FullScreenImageHost(const QString& objectName, QWidget* parent);

    // Shows the picture `by` places on from the shown one.
    virtual void turnBy(int by) = 0;
    // Lays the pages and the controls over them out for the page's size.
    virtual void layoutContent() = 0;

    // Leaves the page (its close button).
    void leave();
    // A drag towards the reading end brings the next picture.
    void turnForSwipe(qreal dx);
    // Saves the picture at `url`; a save that throws is told with `failure` in `failureLook`.
    QCoro::Task<> saveImage(QString url, QString failure, SnackBarOptions failureLook);

    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace halvio
