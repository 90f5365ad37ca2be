/*
 * Builds a labelled input with an error line beneath it and hides from callers whether the editor
 * is a single line or a text box. The constructor creates exactly one of the two editors and
 * leaves the other pointer null; the accessors branch on m_line to find the live one. The error
 * label also holds the error state: setError() shows or hides it and error() reads it back.
 */
#include "app/info/support_field.h"

#include "app/core/app_theme.h"
#include "app/info/info_style.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

SupportField::SupportField(const QString& objectName, const QString& label, int lines,
                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(objectName);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(InfoStyle::label(label, 14, true, InfoStyle::primary(), this));
    if (lines > 1) {
        m_box = new QPlainTextEdit(this);
        m_box->setObjectName(objectName + u"_edit"_s);
        m_box->setTabChangesFocus(true);
        // Fixed height for the requested rows plus 16 pixels of allowance: 5 lines at a line
        // spacing of 17 give 101.
        m_box->setFixedHeight(m_box->fontMetrics().lineSpacing() * lines + 16);
        col->addWidget(m_box);
    } else {
        m_line = new QLineEdit(this);
        m_line->setObjectName(objectName + u"_edit"_s);
        col->addWidget(m_line);
    }
    m_error = new QLabel(this);
    m_error->setObjectName(objectName + u"_error"_s);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    // Lets the layout squeeze the wrapping label, so a long message does not force the form wider.
    m_error->setMinimumWidth(1);
    m_error->hide();
    AppTheme::onThemeChange(m_error, [this] {
        QPalette pal = m_error->palette();
        pal.setColor(QPalette::WindowText, AppTheme::getErrorColor(m_error));
        m_error->setPalette(pal);
    });
    col->addWidget(m_error);
}

QString SupportField::text() const {
    return m_line ? m_line->text() : m_box->toPlainText();
}

void SupportField::setText(const QString& text) {
    if (m_line)
        m_line->setText(text);
    else
        m_box->setPlainText(text);
}

void SupportField::clear() {
    setText(QString());
    setError(std::nullopt);
}

void SupportField::setPlaceholder(const QString& text) {
    if (m_line)
        m_line->setPlaceholderText(text);
    else
        m_box->setPlaceholderText(text);
}

// Presence decides, not content: an empty string still shows the label and counts as an error.
void SupportField::setError(const std::optional<QString>& message) {
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
}

std::optional<QString> SupportField::error() const {
    // isHidden() reflects only the label's own flag. isVisible() would also be false while the
    // page is not on screen, and validate() would then miss errors it had just set.
    if (m_error->isHidden())
        return std::nullopt;
    return m_error->text();
}

QWidget* SupportField::editor() const {
    return m_line ? static_cast<QWidget*>(m_line) : m_box;
}

} // namespace halvio
