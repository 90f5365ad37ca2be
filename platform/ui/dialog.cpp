/*
 * Shows content in a panel centred in the window, inside a scroll area that takes over when the
 * content is too tall. The panel's size comes from the content and the margins, its corners from
 * the options or the theme, and its entry is a small vertical shift. Showing returns a result that
 * completes when the dialog closes, and closing from inside goes through the same route lookup as
 * for sheets.
 */
#include "platform/ui/dialog.h"

#include "platform/ui/bottom_sheet.h"
#include "platform/ui/theme_data.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace halvio {

Dialog::Dialog(QWidget* content, const DialogOptions& options)
    : ModalRoute(content, options.dismissible, options.animationMs)
    , m_options(options) {
    setObjectName(QStringLiteral("dialog"));
    setSurfaceColor(options.background);
    auto* layout = new QVBoxLayout(panel());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(panel());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    if (content) {
        content->setAutoFillBackground(false);
        scroll->setWidget(content);
    }
    layout->addWidget(scroll);
}

PageResult Dialog::showIn(QWidget* context, QWidget* content, const DialogOptions& options) {
    // The content is owned from here on, so it is deleted when nothing can be shown, and the
    // caller gets a result that is already complete.
    if (!context || !content) {
        delete content;
        return PageResult::completed();
    }
    auto* dialog = new Dialog(content, options);
    dialog->open(context);
    return dialog->result();
}

// Example: in a 1000 by 800 window with a margin of 40 and a maximum width of 560, the panel is
// 560 wide at x = 220. Content 900 high is held to 720 at y = 40 and scrolls.
QRect Dialog::panelGeometry() const {
    const int availW = qMax(0, width() - 2 * m_options.margin);
    const int availH = qMax(0, height() - 2 * m_options.margin);
    QWidget* c = content();
    const int w = qMin(availW, m_options.maxWidth > 0 ? m_options.maxWidth : availW);
    int h = 0;
    if (c)
        h = c->hasHeightForWidth() ? c->heightForWidth(w) : c->sizeHint().height();
    // A widget without a layout can report a height of -1, which becomes 0 here.
    h = qMin(qMax(h, 0), availH);
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

QPainterPath Dialog::panelShape(const QRectF& rect) const {
    QPainterPath path;
    // A negative radius selects the theme's value, read anew at each call; 0 gives square corners.
    const qreal r =
        m_options.cornerRadius >= 0 ? m_options.cornerRadius : ThemeData::of(this).radii.dialog;
    path.addRoundedRect(rect, r, r);
    return path;
}

// The panel starts 24 pixels low, is 12 low at progress 0.5 and in place at 1, whatever its
// height.
QRect Dialog::animatedGeometry(const QRect& final, qreal progress) const {
    // A short rise into place; the scrim fades with the same progress.
    return final.translated(0, int((1.0 - progress) * 24));
}

PageResult showDialog(QWidget* context, QWidget* content) {
    return showDialog(context, content, DialogOptions{});
}

PageResult showDialog(QWidget* context, QWidget* content, DialogOptions options) {
    return Dialog::showIn(context, content, options);
}

bool closeDialog(QWidget* widget, const QVariant& result) {
    // Returns false when the widget is in no modal route, and nothing is closed then.
    return closeSheet(widget, result);
}

} // namespace halvio
