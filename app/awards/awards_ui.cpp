/*
 * Builds and styles the widgets that the award pages share, from the page frame down to chips and
 * loading placeholders. New widgets get a Qt parent, which owns and deletes them. The back icon
 * and the cards are restyled through AppTheme::onThemeChange, whereas the other helpers write the
 * given colours into a style sheet once, so a caller must apply them again after a theme change.
 * Rules that select by object name need the name set beforehand and left unchanged.
 */
#include "app/awards/awards_ui.h"

#include "app/core/app_theme.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/shimmer.h"
#include "platform/ui/snack_bar.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// The page must not have a layout yet, since one is installed here. It runs right to left, so the
// back button, added first, sits at the right edge and uses the arrow that points right. Child
// names derive from objectName: "levels" gives "levels_back" and "levels_title".
QVBoxLayout* AwardsUi::scaffold(QWidget* page, const QString& title, const QString& objectName,
                                QBoxLayout** actions) {
    page->setObjectName(objectName);
    page->setLayoutDirection(Qt::RightToLeft);
    page->setAutoFillBackground(true);
    page->setAccessibleName(title);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    auto* back = new QToolButton(page);
    back->setObjectName(objectName + u"_back"_s);
    back->setAutoRaise(true);
    back->setToolTip(u"رجوع"_s);
    QObject::connect(back, &QToolButton::clicked, page, [page] { Navigator::of(page).pop(); });
    AppTheme::onThemeChange(back, [back] {
        back->setIcon(Icons::icon(u"arrow_forward"_s, AppTheme::getIconColor(back), 24));
    });
    auto* heading = label(title, page, 18, true);
    heading->setObjectName(objectName + u"_title"_s);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(false);
    auto* end = new QHBoxLayout;
    end->setSpacing(4);
    auto* endBox = new QWidget(page);
    endBox->setLayout(end);
    // Keeps room opposite the back button even without actions, so the title stays near the
    // centre.
    endBox->setMinimumWidth(40);
    bar->addWidget(back);
    bar->addWidget(heading, 1);
    bar->addWidget(endBox);
    col->addLayout(bar);
    if (actions)
        *actions = end;
    auto* body = new QVBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    col->addLayout(body, 1);
    return body;
}

QLabel* AwardsUi::label(const QString& text, QWidget* parent, int pixelSize, bool bold,
                        const QColor& color) {
    auto* l = new QLabel(text, parent);
    // Markup in user-supplied text is shown as typed instead of being rendered.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    QFont f = l->font();
    if (pixelSize > 0)
        f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    // An invalid colour, the default, sets no style sheet and leaves the text to the palette.
    if (color.isValid())
        l->setStyleSheet(u"color:%1;"_s.arg(color.name(QColor::HexArgb)));
    return l;
}

QFrame* AwardsUi::card(QWidget* parent, const QString& objectName) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(objectName.isEmpty() ? u"awardsCard"_s : objectName);
    const QString name = frame->objectName();
    // The rule names this frame because QLabel is a QFrame too: a bare QFrame rule would draw a
    // border around every label inside the card. The name is captured once, so renaming the frame
    // later would break the match.
    AppTheme::onThemeChange(frame, [frame, name] {
        frame->setStyleSheet(
            u"QFrame#%1{background:%2;border:1px solid %3;border-radius:12px;}"_s.arg(
                name, AppTheme::getSurfaceColor(frame).name(),
                AppTheme::getBorderColor(frame).name()));
    });
    return frame;
}

QScrollArea* AwardsUi::scroll(QWidget* parent, QVBoxLayout** column) {
    auto* area = new QScrollArea(parent);
    // The inner widget follows the width of the view. With the horizontal bar off, content that
    // cannot shrink to that width is cut off.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(area);
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(12);
    area->setWidget(inner);
    if (column)
        *column = col;
    return area;
}

// The placeholders take the track first and the chunk second, the reverse of the parameters. The
// radius fills both uses of %3.
QString AwardsUi::barStyle(const QColor& chunk, const QColor& track, int radius) {
    return u"QProgressBar{background:%1;border:none;border-radius:%3px;}"
           u"QProgressBar::chunk{background:%2;border-radius:%3px;}"_s
               .arg(track.name(QColor::HexArgb), chunk.name(QColor::HexArgb))
               .arg(radius);
}

void AwardsUi::chip(QLabel* label, const QColor& fill, const QColor& text, int radius) {
    // Undoes the wrapping that label() turns on, so the tag stays on one line. The style sheet
    // below also replaces a colour set by label().
    label->setWordWrap(false);
    label->setStyleSheet(u"QLabel{background:%1;color:%2;border-radius:%3px;padding:2px 8px;}"_s
                             .arg(fill.name(QColor::HexArgb), text.name(QColor::HexArgb))
                             .arg(radius));
}

// The selector is QPushButton, so on another kind of widget it would reach just the push buttons
// inside it.
void AwardsUi::filledButton(QWidget* button, const QColor& fill, const QColor& text, int radius) {
    button->setStyleSheet(
        u"QPushButton{background:%1;color:%2;border:none;border-radius:%3px;"
        u"padding:6px 14px;}"_s.arg(fill.name(QColor::HexArgb), text.name(QColor::HexArgb))
            .arg(radius));
}

// Give the widget its object name before calling, as the selector is made from it; that also keeps
// the box off child widgets with other names. An earlier style sheet is replaced.
void AwardsUi::box(QWidget* widget, const QColor& fill, const QColor& border, int radius,
                   int borderWidth) {
    const QString edge = border.isValid()
                             ? u"%1px solid %2"_s.arg(borderWidth).arg(border.name(QColor::HexArgb))
                             : u"none"_s;
    widget->setStyleSheet(u"#%1{background:%2;border:%3;border-radius:%4px;}"_s
                              .arg(widget->objectName(), fill.name(QColor::HexArgb), edge)
                              .arg(radius));
}

QWidget* AwardsUi::gridSkeleton(QWidget* parent, const QString& objectName, int headHeight,
                                int headRadius, int cellHeight) {
    auto* box = new QWidget(parent);
    box->setObjectName(objectName);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(16, 12, 16, 16);
    auto* head = new Shimmer(box);
    head->setFixedHeight(headHeight);
    head->setRadius(headRadius);
    col->addWidget(head);
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    for (int i = 0; i < 6; ++i) {
        auto* cell = new Shimmer(box);
        cell->setMinimumHeight(cellHeight);
        cell->setRadius(12);
        // Row i / 2, column i % 2: cell 3 lands in row 1, column 1, and six cells fill three rows.
        grid->addWidget(cell, i / 2, i % 2);
    }
    col->addLayout(grid);
    col->addStretch();
    return box;
}

// The text turns white just when a background is given; otherwise the defaults of SnackBarOptions
// hold for both.
void AwardsUi::snack(QWidget* context, const QString& text, const QColor& background) {
    SnackBarOptions options;
    options.durationMs = 4000;
    if (background.isValid()) {
        options.background = background;
        options.textColor = Qt::white;
    }
    showSnackBar(context, text, options);
}

// The alpha carried by the colour is ignored in favour of the parameter: red with 128 gives
// "rgba(255,0,0,128)".
QString AwardsUi::rgba(const QColor& color, int alpha) {
    return u"rgba(%1,%2,%3,%4)"_s.arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

} // namespace halvio
