/*
 * Builds the small widgets, text styles and layout helpers from which jobs screens assemble their
 * cards and lists. The functions keep no state between calls: they work on the parent, layout or
 * widget passed in, with colours from ThemeData or the caller. New widgets get a Qt parent, which
 * frees them. A screen that rebuilds itself calls scrollColumn once, then clear before each refill
 * of the returned column.
 */
#include "app/charity_jobs/jobs/jobs_widgets.h"

#include "app/profiles/identity/user_skeleton.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio::jobs {

QLabel* JobsWidgets::avatar(const QString& letter, int size, QWidget* parent) {
    const ThemeData& theme = ThemeData::of(parent);
    // Twice the pixels at a ratio of 2 keep the circle sharp on dense screens, while the painter
    // below still works in logical units from 0 to `size`. The inner block ends the painter before
    // the label takes the pixmap.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.surfaceContainerHighest);
        p.drawEllipse(QRectF(0, 0, size, size));
        QFont f = parent->font();
        f.setBold(true);
        // Two fifths of the diameter in whole pixels: a size of 56 gives 112 / 5 = 22.
        f.setPixelSize(size * 2 / 5);
        p.setFont(f);
        p.setPen(theme.colors.textPrimary);
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, letter);
    }
    auto* label = new QLabel(parent);
    label->setObjectName(u"jobsAvatar"_s);
    label->setAccessibleName(letter);
    label->setPixmap(pixmap);
    label->setFixedSize(size, size);
    return label;
}

QWidget* JobsWidgets::infoRow(const QString& icon, const QString& text, QWidget* parent,
                              const QColor& color) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(8);
    const ThemeData& theme = ThemeData::of(parent);
    auto* glyph = new QLabel(row);
    // One valid colour serves both glyph and text; without it they take two different theme
    // colours, `icon` here and `textSecondary` for the text.
    glyph->setPixmap(Icons::pixmap(icon, color.isValid() ? color : theme.colors.icon, 18, 2.0));
    glyph->setFixedSize(18, 18);
    auto* label = new QLabel(text, row);
    label->setWordWrap(true);
    tint(label, color.isValid() ? color : theme.colors.textSecondary);
    h->addWidget(glyph);
    h->addWidget(label, 1);
    return row;
}

QWidget* JobsWidgets::statItem(const QString& icon, const QString& value, const QString& label,
                               const QColor& color, QWidget* parent) {
    auto* item = new QWidget(parent);
    auto* v = new QVBoxLayout(item);
    v->setContentsMargins(0, 4, 0, 4);
    v->setSpacing(2);
    auto* glyph = new QLabel(item);
    glyph->setPixmap(Icons::pixmap(icon, color, 24, 2.0));
    glyph->setAlignment(Qt::AlignCenter);
    // The value is scaled by 1.3 and the caption by 0.85, so a 10 pt font gives 13 pt and 8.5 pt.
    QLabel* number = bold(value, item, 1.3);
    number->setAlignment(Qt::AlignCenter);
    tint(number, color);
    QLabel* caption = grey(label, item, 0.85);
    caption->setAlignment(Qt::AlignCenter);
    v->addWidget(glyph);
    v->addWidget(number);
    v->addWidget(caption);
    return item;
}

QLabel* JobsWidgets::bold(const QString& text, QWidget* parent, qreal scale) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    // The scale needs a font sized in points, because pointSizeF() is -1 for one sized in pixels.
    f.setPointSizeF(f.pointSizeF() * scale);
    label->setFont(f);
    return label;
}

QLabel* JobsWidgets::grey(const QString& text, QWidget* parent, qreal scale) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * scale);
    label->setFont(f);
    tint(label, ThemeData::of(parent).colors.textSecondary);
    return label;
}

void JobsWidgets::tint(QWidget* widget, const QColor& color) {
    QPalette p = widget->palette();
    // Starting from the widget's own palette leaves its other roles as they were; a later call
    // replaces the colour, as statItem does after bold.
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    widget->setPalette(p);
}

void JobsWidgets::clear(QLayout* layout) {
    // Taking index 0 until it yields null also removes spacers. Hiding comes first because
    // deleteLater leaves a widget on screen until the event loop runs. Nested layouts are emptied
    // before they go, since their widgets belong to the parent widget and would outlive the
    // layout.
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Later: the widget may be the one whose click is being handled.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        } else if (QLayout* inner = item->layout())
            clear(inner);
        // For a widget this frees just the layout's wrapper; for a nested layout the item is the
        // layout itself.
        delete item;
    }
}

QVBoxLayout* JobsWidgets::scrollColumn(QWidget* owner, const QMargins& margins, int spacing) {
    // `owner` must not have a layout yet, as a widget takes only one.
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(owner);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* host = new QWidget(scroll);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    // The host gets its layout before it is handed over, which QScrollArea needs to show the
    // content. Callers reach the host through the column's parentWidget().
    scroll->setWidget(host);
    outer->addWidget(scroll);
    return column;
}

void JobsWidgets::addSkeletons(QVBoxLayout* column, int count) {
    for (int i = 0; i < count; ++i)
        column->addWidget(new UserSkeleton(column->parentWidget()));
}

void JobsWidgets::makeCard(QWidget* frame) {
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setAutoFillBackground(true);
    QPalette p = frame->palette();
    p.setColor(QPalette::Window, ThemeData::of(frame).colors.card);
    frame->setPalette(p);
    // A plain QWidget gets the card colour without the raised border.
    if (auto* f = qobject_cast<QFrame*>(frame)) {
        f->setFrameShape(QFrame::StyledPanel);
        f->setFrameShadow(QFrame::Raised);
    }
}

} // namespace halvio::jobs
