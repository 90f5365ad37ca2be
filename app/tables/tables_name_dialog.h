#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace halvio {

// The dialog that asks for a sheet name: a title, a text field with a hint, prefilled, and the
// buttons "إلغاء" and "حفظ". Yields the trimmed text, or none when cancelled or dismissed.
class TablesNameDialog {
public:
    static QCoro::Task<std::optional<QString>> ask(QWidget* context, QString title, QString hint,
                                                   QString prefill);
};

} // namespace halvio
