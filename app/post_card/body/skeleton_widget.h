#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QWidget>

namespace halvio {

// A placeholder drawn as shimmering boxes (and a few still marks) on a card; the shared
// SkeletonClock repaints it while it is shown.
class SkeletonWidget : public QWidget {
    Q_OBJECT
public:
    struct Box {
        QRectF rect;
        qreal radius = 4;
        bool outline = false; // a bordered frame, not a shimmering block
    };

    explicit SkeletonWidget(QWidget* parent = nullptr);
    ~SkeletonWidget() override;

    QList<Box> boxesFor(int width) const { return layoutBoxes(width); }
    QSize sizeHint() const override;

protected:
    virtual QList<Box> layoutBoxes(int width) const = 0;
    virtual int contentHeight() const = 0;
    virtual QColor baseColor() const;
    virtual QColor highlightColor() const;
    // Still marks over the boxes (play glyphs, time labels).
    virtual void paintMarks(QPainter& painter, int width) const;

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

} // namespace halvio
