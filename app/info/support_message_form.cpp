/*
 * Lays out a support message card from the texts and choices it is given, checks its fields and
 * resets them. The owner supplies the wording and the drop-downs, reacts to the send button, calls
 * validate() before sending and clear() when the form should start afresh. m_boxes and m_choices
 * run in parallel by index, which choice() and clear() depend on.
 */
#include "app/info/support_message_form.h"

#include "app/info/info_blocks.h"
#include "app/info/info_style.h"
#include "app/info/support_field.h"
#include "app/info/support_form_rules.h"

#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

SupportMessageForm::SupportMessageForm(Texts texts, QList<Choice> choices, QWidget* parent)
    : InfoCard(parent)
    , m_texts(std::move(texts))
    , m_choices(std::move(choices)) {
    QVBoxLayout* fc = column();
    // The parameters have been moved from by now, so the body reads only the members.
    const QString& prefix = m_texts.prefix;
    fc->addWidget(InfoStyle::label(m_texts.title, 20, true, InfoStyle::primary(), this));
    fc->addWidget(InfoStyle::label(m_texts.intro, 14, false, InfoStyle::secondary(), this));
    m_name = new SupportField(prefix + u"_name"_s, u"الاسم الكامل *"_s, 1, this);
    m_email = new SupportField(prefix + u"_email"_s, u"البريد الإلكتروني *"_s, 1, this);
    fc->addWidget(m_name);
    fc->addWidget(m_email);
    // Appending one box per choice, in order, keeps both lists aligned. Qt's default tab order
    // follows creation order, so creating the widgets in display order also keeps the keyboard
    // path right.
    for (const Choice& c : std::as_const(m_choices)) {
        fc->addWidget(InfoBlocks::heading(c.heading, this));
        QComboBox* box = InfoBlocks::choices(c.objectName, c.items, c.initial, this);
        m_boxes.append(box);
        fc->addWidget(box);
    }
    m_subject = new SupportField(prefix + u"_subject"_s, m_texts.subjectLabel, 1, this);
    m_body = new SupportField(prefix + u'_' + m_texts.bodyName, m_texts.bodyLabel, 5, this);
    fc->addWidget(m_subject);
    fc->addWidget(m_body);
    m_send = new QPushButton(m_texts.send, this);
    m_send->setObjectName(prefix + u"_send"_s);
    m_send->setMinimumHeight(44);
    fc->addWidget(m_send);
}

bool SupportMessageForm::validate() {
    // Each field gets its result before any is tested, so the user sees all messages at once and
    // old ones disappear. Chaining the checks with && would stop at the first failure.
    m_name->setError(SupportFormRules::nameError(m_name->text()));
    m_email->setError(SupportFormRules::emailError(m_email->text()));
    m_subject->setError(SupportFormRules::requiredError(m_subject->text(), m_texts.subjectMissing));
    m_body->setError(
        SupportFormRules::detailError(m_body->text(), 10, m_texts.bodyMissing, m_texts.bodyShort));
    return !m_name->error() && !m_email->error() && !m_subject->error() && !m_body->error();
}

void SupportMessageForm::clear() {
    for (SupportField* f : {m_name, m_email, m_subject, m_body})
        f->clear();
    // Goes back to the configured initial value, not to the first row: the support form's priority
    // returns to index 1. An initial value absent from the items gives -1, which leaves the box
    // with no selection.
    for (int i = 0; i < m_boxes.size(); ++i)
        m_boxes[i]->setCurrentIndex(int(m_choices[i].items.indexOf(m_choices[i].initial)));
}

} // namespace halvio
