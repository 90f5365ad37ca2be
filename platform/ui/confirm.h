#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace halvio {

struct ConfirmOptions {
    QString title;
    QString message;
    QString confirmText;
    QString cancelText = QStringLiteral("إلغاء");
    // Object names of the dialog's content and of its two buttons (empty: unnamed).
    QString objectName;
    QString cancelObjectName;
    QString confirmObjectName;
};

// Asks a yes/no question in a dialog over the window of `context`. True only when the confirm
// button was pressed; cancel, Escape, a tap on the scrim or a closed window give false.
QCoro::Task<bool> confirm(QWidget* context, ConfirmOptions options);

} // namespace halvio
