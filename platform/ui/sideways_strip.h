#pragma once

#include <QScrollArea>

namespace halvio {

// A row of controls that scrolls sideways when it does not fit: by the wheel, and to bring a
// clicked or focused control in whole. It shows no scroll bar (a bar under a row of chips covered
// them, or left them a row too low at a larger text size) and takes the height its row needs
// in the row's font, so a larger text size makes the strip taller instead of cutting the row.
class SidewaysStrip : public QScrollArea {
    Q_OBJECT
public:
    explicit SidewaysStrip(QWidget* row, QWidget* parent = nullptr);

    // Scrolls so that the whole of `area`, in the row's coordinates, shows.
    void reveal(const QRect& area);
    // The same for one of the row's controls.
    void reveal(const QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The row's width and the strip's height for the row as it is drawn now.
    void fit();
    void follow(QWidget* control);
};

} // namespace halvio
