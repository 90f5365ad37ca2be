#pragma once

#include "platform/ui/bottom_sheet.h"

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace halvio {

// The sheet in which the author types a link's label and address. "حفظ الرابط" closes it with
// a QStringList {address, label}, both trimmed and non-empty, the address an http or https one
// with a host (nothing else is ever opened); leaving it gives no result.
class LinkComposerSheet : public QWidget {
    Q_OBJECT
public:
    LinkComposerSheet(const QString& label, const QString& url, QWidget* parent = nullptr,
                      const QString& labelHint = QStringLiteral("مثال: صفحة المنتج"));

    static bool isWebAddress(const QString& text);
    // Shows `sheet` over `context`: the {address, label} it saved, none when it was left.
    static QCoro::Task<std::optional<QStringList>> ask(QWidget* context, LinkComposerSheet* sheet,
                                                       BottomSheetOptions options = {});

    QLineEdit* labelField() const { return m_label; }
    QLineEdit* urlField() const { return m_url; }
    QLabel* errorLabel() const { return m_error; }
    void save();

private:
    QLineEdit* m_label;
    QLineEdit* m_url;
    QLabel* m_error;
};

} // namespace halvio
