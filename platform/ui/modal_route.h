#pragma once

#include "platform/ui/page_result.h"

#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace halvio {

// A modal layer drawn inside the main window: a scrim over the whole window and a panel holding
// the content. Base of BottomSheet and Dialog. The route deletes itself when closed; its result
// completes with the closing value, or empty when the route or its content is destroyed.
class ModalRoute : public QWidget {
    Q_OBJECT
public:
    ~ModalRoute() override;

    PageResult result() const { return PageResult(m_result); }
    QWidget* content() const { return m_content; }
    QWidget* panel() const { return m_panel; }
    bool isDismissible() const { return m_dismissible; }

    // Completes the result with `value` and removes the route (after its closing animation).
    void close(const QVariant& value = {});

    // The route that holds `widget` (the widget itself or an ancestor), or null.
    static ModalRoute* enclosing(QWidget* widget);
    // The top modal route of the window of `widget`, or null.
    static ModalRoute* topmost(QWidget* widget);

Q_SIGNALS:
    void closing();

protected:
    ModalRoute(QWidget* content, bool dismissible, int animationMs);

    // Show the route in the window of `context`.
    void open(QWidget* context);

    // Final geometry of the panel for the route's current size.
    virtual QRect panelGeometry() const = 0;
    // Outline of the panel's background.
    virtual QPainterPath panelShape(const QRectF& rect) const = 0;
    // Geometry of the panel at `progress` of the opening animation (0 hidden, 1 shown).
    virtual QRect animatedGeometry(const QRect& final, qreal progress) const;

    void relayoutPanel();
    // Invalid: the theme's surface colour.
    void setSurfaceColor(const QColor& color) { m_surface = color; }
    QColor surfaceColor() const;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish();

    std::shared_ptr<PageResult::State> m_result = std::make_shared<PageResult::State>();
    QPointer<QWidget> m_content;
    QWidget* m_panel;
    bool m_dismissible;
    bool m_closing = false;
    qreal m_progress = 0;
    QColor m_surface;
    QVariantAnimation m_animation;
};

} // namespace halvio
