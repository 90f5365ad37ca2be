/*
 * Stands in for a loading note card with four shimmering bars that are laid out again at each
 * resize.
 */
#include "app/notes/note_skeleton.h"

#include "platform/ui/shimmer.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

NoteSkeleton::NoteSkeleton(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"note_skeleton"_s);
    setFixedHeight(120);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_shimmer = new halvio::Shimmer(this);
    col->addWidget(m_shimmer);
}

void NoteSkeleton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Padding of 16 on both sides: width 400 gives w 368 and a first bar of 200, width 120 gives
    // four bars of 88.
    const qreal w = width() - 32;
    m_shimmer->setBoxes({{QRectF(16, 16, qMin<qreal>(200, w), 16), 4},
                         {QRectF(16, 44, w, 12), 4},
                         {QRectF(16, 64, w, 12), 4},
                         {QRectF(16, 88, qMin<qreal>(180, w), 12), 4}});
}

} // namespace halvio
