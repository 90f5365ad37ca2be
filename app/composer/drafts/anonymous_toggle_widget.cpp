/*
 * Offers the choice to publish anonymously as a checkbox with a title and an explaining note. A
 * change of the checkbox runs setValue, which stores the value, shows or hides the note and then
 * tells the callback.
 */
#include "app/composer/drafts/anonymous_toggle_widget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

AnonymousToggleWidget::AnonymousToggleWidget(bool initialValue, std::function<void(bool)> onChanged,
                                             QWidget* parent)
    : QWidget(parent)
    , m_onChanged(std::move(onChanged))
    , m_value(initialValue) {
    setObjectName(u"anonymous_toggle"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_switch = new QCheckBox(this);
    m_switch->setObjectName(u"anonymous_toggle_switch"_s);
    m_switch->setChecked(initialValue);
    row->addWidget(m_switch, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* title = new QLabel(u"نشر بهوية مجهولة"_s, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    m_note =
        new QLabel(u"سيتم النشر بهوية مجهولة — سيظهر اسم \"مستخدم مجهول\" وصورة افتراضية"_s, this);
    m_note->setObjectName(u"anonymous_toggle_note"_s);
    m_note->setWordWrap(true);
    QFont small = m_note->font();
    small.setPixelSize(12);
    m_note->setFont(small);
    m_note->setVisible(initialValue);
    column->addWidget(m_note);
    row->addLayout(column, 1);
    // Connected after setChecked, so the initial value does not reach the callback; that is why
    // the note's first visibility is set by hand.
    connect(m_switch, &QCheckBox::toggled, this, &AnonymousToggleWidget::setValue);
}

// The value is stored before the callback runs, so code called from it finds the new state. An
// empty callback is skipped, since calling an empty std::function throws.
void AnonymousToggleWidget::setValue(bool value) {
    m_value = value;
    m_note->setVisible(value);
    if (m_onChanged)
        m_onChanged(value);
}

} // namespace halvio
