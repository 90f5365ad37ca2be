#pragma once

#include "app/info/info_card.h"

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QPushButton;

namespace halvio {

class SupportField;

// The card of a message to support: a title and a line under it, the sender's name and e-mail,
// the drop-downs that sort the message, a subject, a text of some length and the send button.
// Object names are the form's prefix and the part ("contact_name", "support_send").
class SupportMessageForm : public InfoCard {
    Q_OBJECT
public:
    struct Choice {
        QString heading;
        QString objectName;
        QStringList items;
        QString initial;
    };
    struct Texts {
        QString prefix;
        QString title;
        QString intro;
        QString subjectLabel;
        QString subjectMissing;
        QString bodyName; // after the prefix: "message", "details"
        QString bodyLabel;
        QString bodyMissing;
        QString bodyShort;
        QString send;
    };
    SupportMessageForm(Texts texts, QList<Choice> choices, QWidget* parent = nullptr);

    SupportField* nameField() const { return m_name; }
    SupportField* emailField() const { return m_email; }
    SupportField* subjectField() const { return m_subject; }
    SupportField* bodyField() const { return m_body; }
    QComboBox* choice(int index) const { return m_boxes.value(index); }
    QPushButton* sendButton() const { return m_send; }

    // Shows each field's message; true when none has one.
    bool validate();
    // Empties the fields and puts each drop-down back on its first selection.
    void clear();

private:
    Texts m_texts;
    QList<Choice> m_choices;
    SupportField* m_name;
    SupportField* m_email;
    QList<QComboBox*> m_boxes;
    SupportField* m_subject;
    SupportField* m_body;
    QPushButton* m_send;
};

} // namespace halvio
