/*
 * A centred flat button that disables itself when pressed and then calls the given function.
 * Enabling it again is left to the owner, through button() or by building a new footer.
 */
#include "app/comments/older_comments_footer.h"

#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace halvio {

OlderCommentsFooter::OlderCommentsFooter(std::function<void()> onOlder, QWidget* parent)
    : QWidget(parent)
    , m_button(new QPushButton(u"عرض التعليقات الأقدم"_s, this)) {
    setObjectName(u"olderCommentsFooter"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 16);
    m_button->setObjectName(u"olderComments"_s);
    m_button->setFlat(true);
    m_button->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_button, 0, Qt::AlignCenter);
    connect(m_button, &QPushButton::clicked, this, [this, onOlder = std::move(onOlder)] {
        // Disabled before the call, so a click that arrives while the callback runs has no effect.
        m_button->setEnabled(false);
        // A copy: the list may take this footer away while it runs.
        const std::function<void()> run = onOlder;
        if (run)
            run();
    });
}

} // namespace halvio
