/*
 * Stacks a title, a passed-in editor and an error label in one column; setError() drives the
 * label's text and visibility together.
 */
#include "app/marketplace/product_form_field.h"

#include "app/core/app_theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace halvio {

ProductFormField::ProductFormField(const QString& title, QWidget* editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(2);
    column->addWidget(new QLabel(title, this));
    editor->setParent(this);
    column->addWidget(editor);
    m_error = new QLabel(this);
    // The name is derived once, here, so the editor needs its object name before it is passed in:
    // "price" gives "priceError".
    m_error->setObjectName(editor->objectName() + QStringLiteral("Error"));
    AppTheme::onThemeChange(m_error, [this] {
        QPalette pal = m_error->palette();
        pal.setColor(QPalette::WindowText, AppTheme::getErrorColor(this));
        m_error->setPalette(pal);
    });
    m_error->hide();
    column->addWidget(m_error);
}

void ProductFormField::setError(const QString& message) {
    m_error->setText(message);
    // A hidden label takes no room in the column, so the form closes up when the error goes.
    m_error->setVisible(!message.isEmpty());
}

QString ProductFormField::error() const {
    return m_error->isVisible() ? m_error->text() : QString();
}

} // namespace halvio
