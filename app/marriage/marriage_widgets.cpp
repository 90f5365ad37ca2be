/*
 * Builds the shared widgets of the marriage screens with static functions and no state of their
 * own, so any screen can call them in any order. Each builder makes its widget under the given
 * parent, which owns it, and returns it for the caller to place in a layout. Labels come from one
 * text function, which user text, boxes and the empty state build on. The accent colours are fixed
 * values, while the back arrow and the empty state's icon take theirs from the current theme.
 */
#include "app/marriage/marriage_widgets.h"

#include "app/core/app_theme.h"
#include "platform/ui/icon_chip.h"
#include "platform/ui/icons.h"
#include "platform/ui/layout_clearing.h"
#include "platform/ui/navigator.h"
#include "platform/ui/network_image.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/theme_data.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

QColor MarriageWidgets::pink() {
    return QColor::fromRgb(0xE9, 0x1E, 0x63);
}
QColor MarriageWidgets::blue() {
    return QColor::fromRgb(0x19, 0x76, 0xD2);
}
// Also the fill of success snack bars, which carry white text, so a paler green here would make
// those messages hard to read.
QColor MarriageWidgets::green() {
    return QColor::fromRgb(0x2E, 0x7D, 0x32);
}
QColor MarriageWidgets::red() {
    return QColor::fromRgb(0xD3, 0x2F, 0x2F);
}
QColor MarriageWidgets::orange() {
    return QColor::fromRgb(0xEF, 0x6C, 0x00);
}
QColor MarriageWidgets::purple() {
    return QColor::fromRgb(0x7B, 0x1F, 0xA2);
}

QColor MarriageWidgets::accentOf(Gender gender) {
    return gender == Gender::male ? blue() : pink();
}

// The object name is a prefix: "settingsBar" names the bar itself, "settingsBarBack" its button
// and "settingsBarTitle" its label. The title takes all the spare width, so a widget the caller
// adds to the bar's layout afterwards lands at the far end.
QWidget* MarriageWidgets::topBar(QWidget* page, const QString& title, const QString& objectName) {
    auto* bar = new QWidget(page);
    bar->setObjectName(objectName);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    auto* back = new QToolButton(bar);
    back->setObjectName(objectName + u"Back"_s);
    back->setAutoRaise(true);
    back->setToolTip(u"رجوع"_s);
    // The icon is drawn in a colour of the theme, so it has to be made again when the theme
    // changes. The button is also the first argument, which ties the callback to it.
    AppTheme::onThemeChange(back, [back] {
        back->setIcon(Icons::icon(u"arrow_forward"_s, ThemeData::of(back).colors.icon));
    });
    // The navigator is looked up at the click and not while building, when the page may not yet
    // sit under one. Without a navigator, or with nothing to pop, the click does nothing.
    QObject::connect(back, &QToolButton::clicked, page, [page] {
        if (Navigator* navigator = Navigator::maybeOf(page); navigator && navigator->canPop())
            navigator->pop();
    });
    row->addWidget(back);
    QLabel* label = userText(title, bar, 18, true);
    label->setObjectName(objectName + u"Title"_s);
    // Undoes the wrapping that text() turns on: the bar keeps one line, and a long title is cut
    // instead of making the bar taller.
    label->setWordWrap(false);
    row->addWidget(label, 1);
    return bar;
}

QLabel* MarriageWidgets::text(const QString& value, QWidget* parent, int pixelSize, bool bold) {
    auto* label = new QLabel(value, parent);
    // Plain text keeps a value such as "<b>" visible as typed; by default QLabel guesses the
    // format and could render it as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // A wrapped label's own minimum can be far wider than its text (an empty one's most of
    // all): it gives way to the window and wraps instead.
    label->setMinimumWidth(1);
    QFont f = label->font();
    // Zero, the default, keeps the size of the label's own font; setPixelSize accepts positive
    // sizes only.
    if (pixelSize > 0)
        f.setPixelSize(pixelSize);
    f.setBold(bold);
    label->setFont(f);
    return label;
}

QLabel* MarriageWidgets::userText(const QString& value, QWidget* parent, int pixelSize, bool bold) {
    QLabel* label = text(value, parent, pixelSize, bold);
    // Ignored makes the layout disregard the width the text would like, so the label takes what
    // space is left. It needs the minimum width of 1 set in text() as well, since a layout still
    // honours a minimum.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

QWidget* MarriageWidgets::chip(const QColor& colour, const QString& icon, const QString& value,
                               QWidget* parent) {
    auto* chip = new IconChip(icon, value, colour, parent);
    chip->setRadius(10);
    return chip;
}

QWidget* MarriageWidgets::box(const QColor& colour, const QString& icon, const QString& value,
                              QWidget* parent) {
    auto* frame = new QFrame(parent);
    // The name is what the style sheet below selects. QLabel is itself a QFrame, so a rule for
    // plain QFrame would draw the border and fill around the icon and the text too.
    frame->setObjectName(u"marriageBox"_s);
    QColor fill = colour;
    fill.setAlphaF(0.1f);
    frame->setStyleSheet(
        u"QFrame#marriageBox { background: %1; border: 1px solid %2;"
        u" border-radius: 8px; }"_s.arg(AppTheme::css(fill), AppTheme::css(colour)));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(10, 8, 10, 8);
    auto* mark = new QLabel(frame);
    mark->setPixmap(Icons::pixmap(icon, colour, 20));
    // Aligned to the top, the icon stays beside the first line when the text wraps over several.
    row->addWidget(mark, 0, Qt::AlignTop);
    QLabel* label = text(value, frame);
    label->setStyleSheet(u"QLabel { color: %1; background: transparent; border: none; }"_s.arg(
        AppTheme::css(colour)));
    row->addWidget(label, 1);
    return frame;
}

QPushButton* MarriageWidgets::filledButton(const QString& value, const QString& icon,
                                           const QColor& colour, QWidget* parent) {
    auto* button = new QPushButton(Icons::icon(icon, Qt::white, 18), value, parent);
    button->setCursor(Qt::PointingHandCursor);
    // The places are filled by number and not by order in the string: %1 is the fill, %2 the 50
    // percent lighter fill of a disabled button and %3 the white text.
    button->setStyleSheet(u"QPushButton { color: %3; background: %1; border: none;"
                          u" border-radius: 8px; padding: 8px 14px; }"
                          u"QPushButton:disabled { background: %2; }"_s.arg(
                              AppTheme::css(colour), AppTheme::css(colour.lighter(150)),
                              AppTheme::css(QColor(Qt::white))));
    return button;
}

QPushButton* MarriageWidgets::outlinedButton(const QString& value, const QString& icon,
                                             const QColor& colour, QWidget* parent) {
    auto* button = new QPushButton(Icons::icon(icon, colour, 18), value, parent);
    button->setCursor(Qt::PointingHandCursor);
    // Both uses of %1 take the one argument, so text and border cannot differ in colour. There is
    // no rule for the disabled state here, unlike in filledButton.
    button->setStyleSheet(u"QPushButton { color: %1; background: transparent;"
                          u" border: 1px solid %1; border-radius: 8px; padding: 8px 14px; }"_s.arg(
                              AppTheme::css(colour)));
    return button;
}

QWidget* MarriageWidgets::emptyState(const QString& icon, const QString& title, const QString& line,
                                     const QString& objectName, QWidget* parent) {
    auto* state = new QWidget(parent);
    state->setObjectName(objectName);
    auto* column = new QVBoxLayout(state);
    column->setContentsMargins(24, 24, 24, 24);
    // This stretch and the equal one at the end share the spare height, which keeps the content in
    // the middle of the page.
    column->addStretch(1);
    auto* mark = new QLabel(state);
    mark->setAlignment(Qt::AlignCenter);
    // The icon name is captured by value because the callback can run again on a later theme
    // change, long after the caller's string is gone.
    AppTheme::onThemeChange(mark, [mark, icon] {
        mark->setPixmap(Icons::pixmap(icon, ThemeData::of(mark).colors.textSecondary, 64));
    });
    column->addWidget(mark);
    QLabel* heading = text(title, state, 18, true);
    heading->setObjectName(objectName + u"Title"_s);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    QLabel* below = text(line, state);
    below->setObjectName(objectName + u"Line"_s);
    below->setAlignment(Qt::AlignCenter);
    column->addWidget(below);
    column->addStretch(1);
    return state;
}

void MarriageWidgets::success(QWidget* context, const QString& value) {
    showSnackBar(context, value, {.background = green(), .textColor = Qt::white});
}

void MarriageWidgets::failure(QWidget* context, const QString& value) {
    showSnackBar(context, value, {.background = red(), .textColor = Qt::white});
}

void MarriageWidgets::notice(QWidget* context, const QString& value) {
    showSnackBar(context, value, {.background = orange(), .textColor = Qt::white});
}

void MarriageWidgets::clearLayout(QLayout* layout) {
    LayoutClearing::clearLater(layout);
}

// Two layers share a stacked layout that shows one at a time: the figure, which is made in every
// case, and the photo, added only for a non-empty address. The fixed size of the holder keeps the
// layout around it steady whichever layer shows.
QWidget* MarriageWidgets::avatar(const std::optional<QString>& photo, Gender gender, int diameter,
                                 QWidget* parent) {
    auto* holder = new QWidget(parent);
    holder->setFixedSize(diameter, diameter);
    auto* stack = new QStackedLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* figure = new QLabel(holder);
    figure->setObjectName(u"marriageDefaultAvatar"_s);
    figure->setAlignment(Qt::AlignCenter);
    // The figure takes three fifths of the disc: a diameter of 40 gives a 24 pixel icon.
    // Multiplying before dividing matters in integers, as 3 / 5 alone would be 0.
    figure->setPixmap(
        Icons::pixmap(gender == Gender::male ? u"man"_s : u"woman"_s, Qt::white, diameter * 3 / 5));
    // A radius of half the diameter turns the square label into a disc, filled with a lighter
    // shade of the gender's accent.
    figure->setStyleSheet(u"QLabel { background: %1; border-radius: %2px; }"_s.arg(
        AppTheme::css(accentOf(gender).lighter(130)), QString::number(diameter / 2)));
    stack->addWidget(figure);
    if (photo && !photo->isEmpty()) {
        auto* image = new NetworkImage(QUrl(*photo), holder);
        image->setObjectName(u"marriagePhoto"_s);
        image->setCircle(true);
        stack->addWidget(image);
        // Adding a second widget leaves the first one current, so the photo has to be brought
        // forward explicitly.
        stack->setCurrentWidget(image);
        // A photo that fails to load gives way to the figure.
        QObject::connect(image, &NetworkImage::stateChanged, figure,
                         [stack, figure](NetworkImage::State s) {
                             if (s == NetworkImage::State::Error)
                                 stack->setCurrentWidget(figure);
                         });
    }
    return holder;
}

} // namespace halvio
