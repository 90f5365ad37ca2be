/*
 * Makes the labels of the information pages, with colours given as functions of the widget.
 * label() and body() both end in setColour(), which registers a callback that asks the function
 * again after a theme change. fixed() fits the same path by returning one colour whatever the
 * widget.
 */
#include "app/info/info_style.h"

#include "app/core/app_theme.h"

#include <QLabel>
#include <QTextDocument>

namespace halvio {

const QColor InfoStyle::brandRed(0xB7, 0x1C, 0x1C);

InfoStyle::Colour InfoStyle::primary() {
    return [](const QWidget* w) { return AppTheme::getTextPrimaryColor(w); };
}

InfoStyle::Colour InfoStyle::secondary() {
    return [](const QWidget* w) { return AppTheme::getTextSecondaryColor(w); };
}

InfoStyle::Colour InfoStyle::fixed(const QColor& colour) {
    return [colour](const QWidget*) { return colour; };
}

void InfoStyle::setColour(QLabel* label, Colour colour) {
    // The colour function is copied into the callback, since it must outlive this call and be
    // asked again later.
    AppTheme::onThemeChange(label, [label, colour] {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, colour(label));
        pal.setColor(QPalette::Text, colour(label));
        label->setPalette(pal);
    });
}

QLabel* InfoStyle::label(const QString& text, int pixelSize, bool bold, Colour colour,
                         QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // Without this QLabel would guess the format, and a text that looks like markup would be
    // rendered as such.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    // An empty wrapped label asks for a line thousands of pixels wide.
    if (text.isEmpty())
        l->setMinimumWidth(1);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    setColour(l, std::move(colour));
    return l;
}

QLabel* InfoStyle::body(const QString& text, int pixelSize, Colour colour, qreal lineHeight,
                        QWidget* parent) {
    // Rich text only for the line height; the text itself is escaped.
    QString html = text.toHtmlEscaped();
    // This has to follow the escaping, or the breaks themselves would be escaped. "a<b", a newline
    // and "c" become "a&lt;b<br>c".
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::RichText);
    l->setWordWrap(true);
    // A factor of 1.6 is written as 160%. The text is filled in last, so a "%1" inside it stays as
    // it is.
    l->setText(QStringLiteral("<div style=\"line-height:%1%\">%2</div>")
                   .arg(qRound(lineHeight * 100))
                   .arg(html));
    // The label's own text is now markup, so the plain text is given as its accessible name.
    l->setAccessibleName(text);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    l->setFont(f);
    setColour(l, std::move(colour));
    return l;
}

} // namespace halvio
