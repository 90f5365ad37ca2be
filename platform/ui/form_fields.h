#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace halvio {

// A form page's fields by key: each an editor (a line, a text box, a drop-down or a check box)
// with, where it is checked, a message label under it and, where it is limited, a counter. The
// page builds its own layout and widgets in its own look and hands them in; loading, reading,
// checking and applying then go by key, so a page's rules are a table of (field, message).
// Not a QObject: the widgets belong to their parents, the page holds the frame as a member.
class FormFields {
public:
    // A field's message from its current value; empty when it passes.
    using Rule = std::function<QString(const QString&)>;

    QLineEdit* add(const QString& key, QLineEdit* line);
    QPlainTextEdit* add(const QString& key, QPlainTextEdit* text);
    QComboBox* add(const QString& key, QComboBox* choice);
    QCheckBox* add(const QString& key, QCheckBox* check);
    // The label that shows the field's message; hidden until a check finds one.
    QLabel* addMessage(const QString& key, QLabel* label);
    // Keeps a text field to `limit` characters as it is typed and shows "n/limit" in `counter`.
    QLabel* addCounter(const QString& key, QLabel* counter, int limit);

    QLineEdit* line(const QString& key) const;
    QPlainTextEdit* text(const QString& key) const;
    QComboBox* choice(const QString& key) const;
    QCheckBox* check(const QString& key) const;
    QLabel* message(const QString& key) const;

    // A line's or text box's text as typed; trimmed() for the value a page saves.
    QString raw(const QString& key) const;
    QString trimmed(const QString& key) const;
    void setText(const QString& key, const QString& value);
    // A drop-down's current item data, and the item that has this data (none when no item has it).
    QVariant data(const QString& key) const;
    void select(const QString& key, const QVariant& data);
    bool isChecked(const QString& key) const;
    void setChecked(const QString& key, bool on);

    // Shows each message under its field (hiding the label of an empty one); true when all are
    // empty. Every field is shown, not only the first that fails.
    bool show(const QList<std::pair<QString, QString>>& messages);
    // Runs each field's rule on its raw text and shows the results.
    bool validate(const QList<std::pair<QString, Rule>>& rules);
    // The message shown under a field now; empty when none.
    QString messageOf(const QString& key) const;

private:
    QHash<QString, QWidget*> m_editors;
    QHash<QString, QLabel*> m_messages;
};

} // namespace halvio
