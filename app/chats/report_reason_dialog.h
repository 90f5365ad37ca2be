#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QPlainTextEdit;

namespace halvio {

// The dialog "سبب الإبلاغ": a three-line field and "إلغاء" / "إرسال".
class ReportReasonDialog : public QWidget {
    Q_OBJECT
public:
    explicit ReportReasonDialog(QWidget* parent = nullptr);

    // The reason trimmed (an empty text counts), or none when cancelled or dismissed.
    static QCoro::Task<std::optional<QString>> ask(QWidget* context);

private:
    QPlainTextEdit* m_field;
};

} // namespace halvio
