/*
 * Centres a column of limited width in a scroll area and switches its limit, with a signal, when
 * the window crosses the compact threshold.
 */
#include "app/accounts/auth_page_frame.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace halvio {

AuthPageFrame::AuthPageFrame(QWidget* parent, int wideWidth, int compactWidth)
    : QScrollArea(parent)
    , m_wideWidth(wideWidth)
    , m_compactWidth(compactWidth) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made inside their parents: each move into another parent works the style sheet out again.
    auto* outer = new QWidget(viewport());
    auto* row = new QHBoxLayout(outer);
    row->setContentsMargins(16, 24, 16, 24);
    m_content = new QWidget(outer);
    m_content->setMaximumWidth(m_wideWidth);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    row->addStretch(1);
    // The 100 to 1 stretch lets the column take nearly all the width until its maximum stops it;
    // the side stretches share the rest. A 1000 pixel viewport leaves 968 inside the margins: 480
    // for the column, about 244 on each side.
    row->addWidget(m_content, 100);
    row->addStretch(1);
    setWidget(outer);
}

void AuthPageFrame::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // Measured on the window, not on this frame: 599 is compact, 600 is not.
    const bool compact = window() && window()->width() < compactBelow;
    m_content->setMaximumWidth(compact ? m_compactWidth : m_wideWidth);
    if (compact != m_compact) {
        m_compact = compact;
        Q_EMIT compactChanged(compact);
    }
}

} // namespace halvio
