#pragma once

#include <QLabel>
#include <QList>
#include <QPair>

namespace halvio {

// A label that measures its text once per width. A layout asks a wrapped label's height for a
// width many times while it settles (a page's first layout asked the same few widths over twenty
// times), and each answer lays the whole text out again. The heights are kept until the text,
// its font, its style or the label's own settings change.
class MeasuredLabel : public QLabel {
    Q_OBJECT
public:
    explicit MeasuredLabel(const QString& text = {}, QWidget* parent = nullptr);

    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    // What a height depends on besides the font and the style, which send their own events.
    struct Measured {
        QString text;
        Qt::Alignment alignment;
        Qt::TextFormat format = Qt::AutoText;
        int indent = 0;
        int margin = 0;
        bool wordWrap = false;
        bool operator==(const Measured&) const = default;
    };
    Measured measuredNow() const;

    mutable Measured m_measured;
    mutable QList<QPair<int, int>> m_heights; // width, height
};

} // namespace halvio
