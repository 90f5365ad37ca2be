/*
 * Small builders and helpers for notes screens: widgets made under the caller's parent, short
 * outcome messages, and text formatting. The bar is assembled from the button and label builders,
 * and a figure from the icon and label builders. Nothing is stored here; colours that follow the
 * theme are applied inside callbacks tied to the widget they paint.
 */
#include "app/notes/notes_ui.h"

#include "app/core/app_theme.h"
#include "app/notifications/outcome_message.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio::NotesUi {

QToolButton* barButton(QWidget* parent, const QString& iconName, const QString& tooltip,
                       const QString& objectName, const QColor& iconColour) {
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setAutoRaise(true);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setIconSize(QSize(24, 24));
    // The icon is set only in this callback, which looks the theme colour up on each call; a valid
    // iconColour stays fixed whatever the theme.
    AppTheme::onThemeChange(b, [b, iconName, iconColour] {
        const QColor colour = iconColour.isValid() ? iconColour : AppTheme::getIconColor(b);
        b->setIcon(Icons::icon(iconName, colour, 24));
    });
    return b;
}

// The returned row has no parent, so the caller must add it to the page's layout. With the name
// "notes" the children are called "notes_back" and "notes_heading".
QHBoxLayout* topBar(QWidget* page, const QString& title, const QString& name, QLabel** titleLabel,
                    const QColor& iconColour) {
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 12, 8);
    QToolButton* back =
        barButton(page, u"arrow_forward"_s, u"رجوع"_s, name + u"_back"_s, iconColour);
    QObject::connect(back, &QToolButton::clicked, page, [page] { Navigator::of(page).pop(); });
    auto* label = text(page, title, 19, true);
    label->setObjectName(name + u"_heading"_s);
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(0);
    // Ignoring the label's size hint lets a long title be cut off instead of forcing the page
    // wider.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(back);
    bar->addWidget(label, 1);
    if (titleLabel)
        *titleLabel = label;
    return bar;
}

// Messages are dropped silently when the context is null or hidden, for example when its page is
// covered.
void success(QWidget* context, const QString& value) {
    if (context && context->isVisible())
        showOutcome(context, value, OutcomeColour::success);
}

void failure(QWidget* context, const QString& value) {
    if (context && context->isVisible())
        showOutcome(context, value, OutcomeColour::failure);
}

QString shownError(const QString& value) {
    QString out = value;
    out.remove(u"Exception: "_s);
    return out;
}

QLabel* icon(QWidget* parent, const QString& name, const QColor& colour, int size) {
    auto* l = new QLabel(parent);
    // The pixel ratio is read once here, and is 1.0 without a parent.
    l->setPixmap(Icons::pixmap(name, colour, size, parent ? parent->devicePixelRatioF() : 1.0));
    l->setFixedSize(size, size);
    return l;
}

QLabel* text(QWidget* parent, const QString& value, int pixelSize, bool bold) {
    auto* l = new QLabel(value, parent);
    // Plain text keeps markup typed by a user, such as "<b>", visible as characters.
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

QWidget* figure(QWidget* parent, const QString& iconName, int value, const QString& caption,
                const QColor& colour) {
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(4, 4, 4, 4);
    col->setSpacing(2);
    col->addWidget(icon(box, iconName, colour, 22), 0, Qt::AlignHCenter);
    auto* number = text(box, QString::number(value), 18, true);
    // Every figure uses this same object name, so search for it from the returned box.
    number->setObjectName(u"figure_value"_s);
    col->addWidget(number, 0, Qt::AlignHCenter);
    auto* cap = text(box, caption, 12);
    AppTheme::onThemeChange(cap, [cap] {
        cap->setStyleSheet(u"color:"_s + AppTheme::css(AppTheme::getTextSecondaryColor(cap)));
    });
    col->addWidget(cap, 0, Qt::AlignHCenter);
    return box;
}

QString tagText(const QString& tag) {
    return u'#' + tag;
}

QString clock(const QDateTime& time) {
    // Converted to local time first: 06:05 UTC reads "09:05" at UTC+3.
    const QTime t = time.toLocalTime().time();
    return u"%1:%2"_s.arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

} // namespace halvio::NotesUi
