/*
 * Asks the user for a reason in a dialog and hands the text back through a coroutine. ask() shows
 * the widget and suspends until it closes; the two buttons close it with different results, and
 * ask() tells them apart by the type of the result alone.
 */
#include "app/chats/report_reason_dialog.h"

#include "platform/ui/dialog.h"
#include "platform/ui/theme_data.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

ReportReasonDialog::ReportReasonDialog(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"chatReportDialog"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    auto* title = new QLabel(u"سبب الإبلاغ"_s, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(u"chatReportReason"_s);
    m_field->setPlaceholderText(u"اكتب السبب هنا"_s);
    // Three lines of the field's own font plus 16 pixels, so the height follows the font: a line
    // spacing of 17 gives 67.
    m_field->setFixedHeight(QFontMetrics(m_field->font()).lineSpacing() * 3 + 16);
    column->addWidget(m_field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(u"إلغاء"_s, this);
    cancel->setObjectName(u"chatReportCancel"_s);
    ThemeData::setRole(cancel, ThemeData::Role::textButton);
    auto* send = new QPushButton(u"إرسال"_s, this);
    send->setObjectName(u"chatReportSend"_s);
    buttons->addWidget(cancel);
    buttons->addWidget(send);
    column->addLayout(buttons);
    // Closes without a value, which ask() turns into no reason.
    connect(cancel, &QPushButton::clicked, this, [this] { closeDialog(this); });
    connect(send, &QPushButton::clicked, this, [this] {
        // A text result, empty or not, means "send".
        closeDialog(this, QVariant(m_field->toPlainText().trimmed()));
    });
}

QCoro::Task<std::optional<QString>> ReportReasonDialog::ask(QWidget* context) {
    const PageResult closed = showDialog(context, new ReportReasonDialog);
    const QVariant answer = co_await closed;
    // An empty string is still a valid QVariant of type QString, so a blank reason that was sent
    // passes this check.
    if (!answer.isValid() || answer.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return answer.toString();
}

} // namespace halvio
