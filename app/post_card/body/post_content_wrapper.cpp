#include "app/post_card/body/post_content_wrapper.h"

#include <QVBoxLayout>

namespace halvio {

PostContentWrapper::PostContentWrapper(QWidget* child, QMargins insets, bool wrapInSafeArea,
                                       QWidget* parent)
    : QWidget(parent)
    , m_child(child)
    , m_insets(insets) {
    Q_UNUSED(wrapInSafeArea);
    setObjectName(QStringLiteral("postContentWrapper"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(insets);
    if (child) {
        child->setParent(this);
        // Full width up to the bound, at the top: the text block starts at the start side.
        layout->addWidget(child);
        layout->addStretch(1);
    }
}

int PostContentWrapper::maximumChildWidth() const {
    const QWidget* top = window();
    return qMax(0, top->width() - m_insets.left() - m_insets.right());
}

void PostContentWrapper::resizeEvent(QResizeEvent* event) {
    if (m_child)
        m_child->setMaximumWidth(maximumChildWidth());
    QWidget::resizeEvent(event);
}

} // namespace halvio
