/*
 * Keeps a form's editors and message labels in two hashes by key, and reads, fills and checks them
 * through those keys. The typed getters cast the stored widget, and the reading and writing
 * methods choose their branch by which cast succeeds, so an unknown key or another kind of editor
 * gives an empty value or changes nothing. validate() turns raw text into messages through the
 * rules and hands them to show(), which updates the labels. An editor must be added before
 * addCounter() is called for its key, since the counter is wired to the editor found then.
 */
#include "platform/ui/form_fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

using namespace Qt::StringLiterals;

namespace halvio {

// The hash holds a plain pointer without owning it, and a second add under the same key replaces
// the first editor, whatever its kind.
QLineEdit* FormFields::add(const QString& key, QLineEdit* line) {
    m_editors.insert(key, line);
    return line;
}

QPlainTextEdit* FormFields::add(const QString& key, QPlainTextEdit* text) {
    m_editors.insert(key, text);
    return text;
}

QComboBox* FormFields::add(const QString& key, QComboBox* choice) {
    m_editors.insert(key, choice);
    return choice;
}

QCheckBox* FormFields::add(const QString& key, QCheckBox* check) {
    m_editors.insert(key, check);
    return check;
}

QLabel* FormFields::addMessage(const QString& key, QLabel* label) {
    label->hide();
    m_messages.insert(key, label);
    return label;
}

QLabel* FormFields::addCounter(const QString& key, QLabel* counter, int limit) {
    const auto count = [counter, limit](qsizetype size) {
        counter->setText(QString::number(size) + u"/"_s + QString::number(limit));
    };
    if (QPlainTextEdit* box = text(key)) {
        count(box->toPlainText().size());
        // Cutting the text fires textChanged again, with the text now within the limit.
        QObject::connect(box, &QPlainTextEdit::textChanged, counter, [box, limit, count] {
            QString t = box->toPlainText();
            if (t.size() > limit) {
                t.truncate(limit);
                box->setPlainText(t);
                // setPlainText() puts the cursor at the start, so it goes back to the end for
                // typing to continue there.
                box->moveCursor(QTextCursor::End);
            }
            count(t.size());
        });
    } else if (QLineEdit* edit = line(key)) {
        // This cuts text already over the limit, so the count is taken after it: with a limit of
        // 5, eight characters become "5/5".
        edit->setMaxLength(limit);
        count(edit->text().size());
        QObject::connect(edit, &QLineEdit::textChanged, counter,
                         [count](const QString& t) { count(t.size()); });
    }
    return counter;
}

QLineEdit* FormFields::line(const QString& key) const {
    return qobject_cast<QLineEdit*>(m_editors.value(key));
}

QPlainTextEdit* FormFields::text(const QString& key) const {
    return qobject_cast<QPlainTextEdit*>(m_editors.value(key));
}

QComboBox* FormFields::choice(const QString& key) const {
    return qobject_cast<QComboBox*>(m_editors.value(key));
}

QCheckBox* FormFields::check(const QString& key) const {
    return qobject_cast<QCheckBox*>(m_editors.value(key));
}

QLabel* FormFields::message(const QString& key) const {
    return m_messages.value(key);
}

QString FormFields::raw(const QString& key) const {
    if (const QLineEdit* edit = line(key))
        return edit->text();
    if (const QPlainTextEdit* box = text(key))
        return box->toPlainText();
    if (const QComboBox* box = choice(key))
        return box->currentText();
    // A check box or an unknown key ends here, so a rule set on a check box is given an empty
    // string.
    return {};
}

QString FormFields::trimmed(const QString& key) const {
    return raw(key).trimmed();
}

void FormFields::setText(const QString& key, const QString& value) {
    if (QLineEdit* edit = line(key))
        edit->setText(value);
    else if (QPlainTextEdit* box = text(key))
        box->setPlainText(value);
}

QVariant FormFields::data(const QString& key) const {
    const QComboBox* box = choice(key);
    return box ? box->currentData() : QVariant();
}

void FormFields::select(const QString& key, const QVariant& data) {
    if (QComboBox* box = choice(key))
        box->setCurrentIndex(box->findData(data));
}

bool FormFields::isChecked(const QString& key) const {
    const QCheckBox* box = check(key);
    return box && box->isChecked();
}

void FormFields::setChecked(const QString& key, bool on) {
    if (QCheckBox* box = check(key))
        box->setChecked(on);
}

bool FormFields::show(const QList<std::pair<QString, QString>>& messages) {
    bool ok = true;
    for (const auto& [key, text] : messages) {
        if (QLabel* label = message(key)) {
            label->setText(text);
            label->setVisible(!text.isEmpty());
        }
        // A message fails the form even when its key has no label to show it.
        ok = ok && text.isEmpty();
    }
    return ok;
}

bool FormFields::validate(const QList<std::pair<QString, Rule>>& rules) {
    QList<std::pair<QString, QString>> messages;
    messages.reserve(rules.size());
    for (const auto& [key, rule] : rules)
        messages.append({key, rule(raw(key))});
    return show(messages);
}

QString FormFields::messageOf(const QString& key) const {
    // isHidden() asks about the label's own state; isVisible() would also be false while the page
    // around it is not on screen, and the message would be lost.
    const QLabel* label = message(key);
    return label && !label->isHidden() ? label->text() : QString();
}

} // namespace halvio
