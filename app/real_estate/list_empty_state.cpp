/*
 * Builds one column of icon, heading, line and button for a list with nothing in it, and hands the
 * click to the caller's function.
 */
#include "app/real_estate/list_empty_state.h"

#include "app/real_estate/real_estate_ui.h"
#include "platform/ui/icons.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

QWidget* listEmptyState(const QString& icon, const QString& heading, const QString& line,
                        const QString& buttonIcon, const QString& buttonText,
                        const QString& objectName, QWidget* context,
                        std::function<void()> onButton) {
    // Has no parent yet, so the caller must give it one or delete it.
    auto* box = new QWidget;
    box->setObjectName(objectName);
    auto* column = new QVBoxLayout(box);
    column->addStretch();
    auto* glyph = new QLabel(box);
    glyph->setPixmap(Icons::pixmap(icon, Qt::gray, 72));
    glyph->setAlignment(Qt::AlignCenter);
    column->addWidget(glyph);
    auto* title = real_estate_ui::heading(heading, box, 18);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* text = new QLabel(line, box);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto* button = new QPushButton(Icons::icon(buttonIcon), buttonText, box);
    button->setObjectName(objectName + u"Button"_s);
    // With `context` as the receiver, Qt drops the connection when that object is destroyed, so a
    // callback that captures it is not run afterwards.
    QObject::connect(button, &QPushButton::clicked, context, std::move(onButton));
    column->addWidget(button, 0, Qt::AlignHCenter);
    // Together with the stretch at the top, this centres the content vertically.
    column->addStretch();
    return box;
}

} // namespace halvio
