#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace halvio {

// One labelled field of a support form with its message under it. `lines` above 1 gives a
// text box of that many lines.
class SupportField : public QWidget {
    Q_OBJECT
public:
    SupportField(const QString& objectName, const QString& label, int lines,
                 QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void clear();
    void setPlaceholder(const QString& text);
    // Shown under the field; none hides it.
    void setError(const std::optional<QString>& message);
    std::optional<QString> error() const;
    QWidget* editor() const;

private:
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_box = nullptr;
    QLabel* m_error;
};

} // namespace halvio
