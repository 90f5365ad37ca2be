/*
 * Builds the question's content, shows it in a dialog and suspends until the dialog's result
 * arrives. The two buttons don't resume the coroutine themselves: they close the dialog with true
 * or false, and that value comes back through the awaited result.
 */
#include "platform/ui/confirm.h"

#include "platform/ui/dialog.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariant>

namespace halvio {

QCoro::Task<bool> confirm(QWidget* context, ConfirmOptions options) {
    // Created without a parent, since showDialog() takes it over. The coroutine doesn't touch it
    // after the wait.
    auto* content = new QWidget;
    content->setObjectName(options.objectName);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 18, 20, 14);
    auto* title = new QLabel(options.title, content);
    QFont titleFont = title->font();
    titleFont.setPixelSize(17);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);
    auto* message = new QLabel(options.message, content);
    message->setWordWrap(true);
    column->addWidget(message);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(options.cancelText, content);
    cancel->setObjectName(options.cancelObjectName);
    auto* accept = new QPushButton(options.confirmText, content);
    accept->setObjectName(options.confirmObjectName);
    for (QPushButton* button : {cancel, accept}) {
        button->setFlat(true);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
    // The content is the context of both handlers, so they are disconnected when it is destroyed
    // and never run with a dead pointer.
    QObject::connect(cancel, &QPushButton::clicked, content,
                     [content] { closeDialog(content, false); });
    QObject::connect(accept, &QPushButton::clicked, content,
                     [content] { closeDialog(content, true); });
    // Only an explicit true confirms: a dismissal completes empty.
    const QVariant answer = co_await showDialog(context, content);
    // The type is checked first because toBool() also converts other values: a string such as
    // "yes" would count as true.
    co_return answer.typeId() == QMetaType::Bool&& answer.toBool();
}

} // namespace halvio
