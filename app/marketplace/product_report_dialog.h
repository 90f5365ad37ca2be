#pragma once

#include <QWidget>

class QButtonGroup;
class QPlainTextEdit;
class QPushButton;

namespace halvio {

// The report dialog: six reasons (none chosen at first) and optional details; its send button
// stays off until a reason is chosen. It closes with {"reason", "details"} or nothing.
class ProductReportDialog : public QWidget {
    Q_OBJECT
public:
    explicit ProductReportDialog(QWidget* parent = nullptr);

    static const QStringList& reasons();

private:
    QButtonGroup* m_reasons = nullptr;
    QPlainTextEdit* m_details = nullptr;
    QPushButton* m_send = nullptr;
};

} // namespace halvio
