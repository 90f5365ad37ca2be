#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace halvio {

// A counter of a community card: an icon and a short text on a tinted, bordered pill. Painted
// rather than a rich-text label with a style sheet of its own, which cost most of a card.
class CommunityPill : public QWidget {
    Q_OBJECT
public:
    CommunityPill(const QString& icon, const QString& text, const QColor& color,
                  QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render(QPainter& p) const;

    QString m_icon;
    QString m_text;
    QColor m_color;
    QPixmap m_glyph;
    // The pill as last painted: a list repaints its cards on every scroll and filter step.
    QPixmap m_painted;
};

} // namespace halvio
