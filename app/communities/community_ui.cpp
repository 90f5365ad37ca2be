/*
 * Builds the labels, frames, buttons and snack bars that community screens put together, and runs
 * a list of choices as a sheet or dialog. The widget builders hand their colours to
 * AppTheme::onThemeChange as callbacks that look the colour up when they run, so a widget follows
 * a change of theme. The two sheet functions only return text made from the colours given, so
 * their callers must build it again when the theme changes. choose() ties each button to a close
 * call carrying its key, which becomes the result of the page.
 */
#include "app/communities/community_ui.h"

#include "app/core/app_theme.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

void coloured(QWidget* context, const QString& text, const QColor& colour, int ms) {
    SnackBarOptions o;
    o.background = colour;
    o.textColor = Qt::white;
    o.durationMs = ms;
    showSnackBar(context, text, o);
}

} // namespace

// The size is a multiple of the label's own font, so 10 pt at the default 1.15 becomes 11.5 pt.
// This needs a font sized in points, since pointSizeF() gives -1 for one sized in pixels.
QLabel* CommunityUi::heading(const QString& text, QWidget* parent, qreal scale) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * scale);
    label->setFont(f);
    label->setWordWrap(true);
    return label;
}

QLabel* CommunityUi::muted(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    AppTheme::onThemeChange(label, [label] {
        label->setStyleSheet(
            u"color: %1;"_s.arg(AppTheme::css(AppTheme::getTextSecondaryColor(label))));
    });
    return label;
}

QFrame* CommunityUi::section(QWidget* parent, QVBoxLayout** body, const QString& title) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(u"communitySection"_s);
    // The selector names the frame because QLabel is itself a QFrame: a plain QFrame rule would
    // draw the background and border around every label inside the section too.
    AppTheme::onThemeChange(frame, [frame] {
        frame->setStyleSheet(
            u"QFrame#communitySection { background: %1; border: 1px solid %2;"
            " border-radius: 14px; }"_s.arg(AppTheme::css(AppTheme::getSurfaceColor(frame)),
                                            AppTheme::css(AppTheme::getBorderColor(frame))));
    });
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    if (!title.isEmpty())
        column->addWidget(heading(title, frame, 1.0));
    // A caller that adds nothing more may pass null for body. The title, when there is one, is
    // already the first row of the column handed back.
    if (body)
        *body = column;
    return frame;
}

QWidget* CommunityUi::emptyState(const QString& icon, const QString& text, QWidget* parent,
                                 const QString& objectName) {
    auto* box = new QWidget(parent);
    box->setObjectName(objectName.isEmpty() ? u"communityEmpty"_s : objectName);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 32, 16, 32);
    auto* picture = new QLabel(box);
    picture->setAlignment(Qt::AlignCenter);
    // The pixmap is painted in one colour, so it has to be made again for a new theme. The icon
    // name is captured by value because the callback outlives this call.
    AppTheme::onThemeChange(picture, [picture, icon] {
        picture->setPixmap(Icons::pixmap(icon, AppTheme::getTextSecondaryColor(picture), 56));
    });
    column->addWidget(picture);
    QLabel* line = muted(text, box);
    line->setAlignment(Qt::AlignCenter);
    QFont f = line->font();
    f.setPointSizeF(f.pointSizeF() * 1.2);
    line->setFont(f);
    column->addWidget(line);
    return box;
}

// The corner radius of 17 is half the fixed height of 34, which makes the ends full half circles;
// change the two together.
QPushButton* CommunityUi::pill(const QString& text, const QString& icon, const QString& objectName,
                               QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setFixedHeight(34);
    b->setCursor(Qt::PointingHandCursor);
    AppTheme::onThemeChange(b, [b, icon] {
        if (!icon.isEmpty())
            b->setIcon(Icons::icon(icon, AppTheme::getTextPrimaryColor(b), 18));
        b->setStyleSheet(u"QPushButton { border: 1px solid %1; border-radius: 17px;"
                         " padding: 0 14px; background: %2; color: %3; }"
                         " QPushButton:disabled { color: %4; }"_s.arg(
                             AppTheme::css(AppTheme::getBorderColor(b)),
                             AppTheme::css(AppTheme::getSurfaceColor(b)),
                             AppTheme::css(AppTheme::getTextPrimaryColor(b)),
                             AppTheme::css(AppTheme::getTextSecondaryColor(b))));
    });
    return b;
}

// The result holds bare declarations with no selector, so it suits a plain label; on a container
// the child widgets would take the same look. A radius of 8 with the default padding ends in
// "border-radius: 8px; padding: 2px 8px;".
QString CommunityUi::chipSheet(const QColor& fill, const QColor& text, int radius,
                               const QString& padding, bool bold) {
    return u"background: %1; color: %2; border-radius: %3px; padding: %4;%5"_s.arg(
        AppTheme::css(fill), AppTheme::css(text), QString::number(radius), padding,
        bold ? u" font-weight: bold;"_s : QString());
}

QString CommunityUi::textSheet(const QColor& text, bool bold) {
    return u"color: %1;%2"_s.arg(AppTheme::css(text), bold ? u" font-weight: bold;"_s : QString());
}

// This and the two functions below use fixed colours that do not follow the theme, always under
// white text.
void CommunityUi::green(QWidget* context, const QString& text, int ms) {
    coloured(context, text, QColor(0x2E, 0x7D, 0x32), ms);
}

void CommunityUi::red(QWidget* context, const QString& text, int ms) {
    coloured(context, text, QColor(0xC6, 0x28, 0x28), ms);
}

void CommunityUi::orange(QWidget* context, const QString& text, int ms) {
    coloured(context, text, QColor(0xEF, 0x6C, 0x00), ms);
}

// Each button is named after its key and the key is also the result, so keys should differ within
// a list. The box is made without a parent and handed to the dialog or sheet at the end.
PageResult CommunityUi::choose(QWidget* context, const ChoiceList& list) {
    auto* box = new QWidget;
    box->setObjectName(list.objectName);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(4);
    if (!list.title.isEmpty())
        column->addWidget(heading(list.title, box));
    if (!list.line.isEmpty())
        column->addWidget(muted(list.line, box));
    const bool dialog = list.dialog;
    // The closing call must match the way the box was opened, so the flag is copied into the
    // lambda, which runs long after the list may be gone.
    const auto close = [box, dialog](const QVariant& result) {
        if (dialog)
            closeDialog(box, result);
        else
            closeSheet(box, result);
    };
    for (const Choice& c : list.choices) {
        auto* b = new QPushButton(c.label, box);
        b->setObjectName(c.key);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(40);
        const QColor colour = c.colour;
        const QString icon = c.icon;
        AppTheme::onThemeChange(b, [b, colour, icon] {
            // A choice's own colour tints only its icon, and an invalid one falls back to the
            // theme's text colour. The label below keeps the theme's colour either way.
            const QColor tint = colour.isValid() ? colour : AppTheme::getTextPrimaryColor(b);
            if (!icon.isEmpty())
                b->setIcon(Icons::icon(icon, tint, 20));
            b->setStyleSheet(
                u"QPushButton { text-align: right; padding: 6px 8px; color: %1; }"_s.arg(
                    AppTheme::css(AppTheme::getTextPrimaryColor(b))));
        });
        const QString key = c.key;
        QObject::connect(b, &QPushButton::clicked, box, [close, key] { close(key); });
        column->addWidget(b);
    }
    if (!list.cancel.isEmpty()) {
        auto* cancel = new QPushButton(list.cancel, box);
        cancel->setObjectName(list.objectName + u"Cancel"_s);
        // An empty QVariant sets cancelling apart from every choice, whose result is a string.
        QObject::connect(cancel, &QPushButton::clicked, box, [close] { close(QVariant()); });
        column->addWidget(cancel);
    }
    if (dialog)
        return showDialog(context, box);
    return showBottomSheet(context, box);
}

} // namespace halvio
