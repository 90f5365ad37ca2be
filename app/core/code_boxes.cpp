/*
 * Builds a row of six single-character inputs and moves the focus along it as the user types or
 * deletes.
 */
#include "app/core/code_boxes.h"

#include "app/core/app_theme.h"

#include <QHBoxLayout>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace halvio {

CodeBoxes::CodeBoxes(const QString& prefix, QWidget* parent)
    : QWidget(parent) {
    // Keeps box 0 leftmost even when the surrounding window runs right to left.
    setLayoutDirection(Qt::LeftToRight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 6; ++i) {
        auto* box = new QLineEdit(this);
        box->setObjectName(prefix + u"_%1"_s.arg(i));
        box->setMaxLength(1);
        box->setAlignment(Qt::AlignCenter);
        box->setInputMethodHints(Qt::ImhDigitsOnly);
        box->setFixedSize(44, 52);
        QFont bold = box->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.3);
        box->setFont(bold);
        AppTheme::bind(box, AppTheme::Piece::AuthCodeBox);
        // textEdited fires for user edits, not for setText(), so filling the boxes from code
        // leaves the focus alone.
        connect(box, &QLineEdit::textEdited, this, [this, i](const QString& t) { moveOn(t, i); });
        m_boxes << box;
        row->addWidget(box);
    }
}

void CodeBoxes::moveOn(const QString& text, int index) {
    if (!text.isEmpty()) {
        // With six boxes, index 4 moves on to 5; index 5 drops the focus and emits lastFilled().
        if (index < m_boxes.size() - 1) {
            m_boxes[index + 1]->setFocus();
        } else {
            m_boxes[index]->clearFocus();
            Q_EMIT lastFilled();
        }
    } else if (index > 0) {
        m_boxes[index - 1]->setFocus();
    }
}

} // namespace halvio
