#include "app/chats/message_skeleton.h"

#include "platform/ui/shimmer.h"

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
constexpr int kVerticalSpace = 4;
constexpr int kBlockHeight = 48; // 12 above and below an empty 24-pixel line
} // namespace

MessageSkeleton::MessageSkeleton(bool isMe, QWidget* parent)
    : QWidget(parent)
    , m_isMe(isMe) {
    setObjectName(isMe ? u"messageSkeletonMe"_s : u"messageSkeletonOther"_s);
    auto* shimmer = new Shimmer(this);
    shimmer->setRadius(16);
    m_block = shimmer;
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize MessageSkeleton::sizeHint() const {
    return {240, kBlockHeight + 2 * kVerticalSpace};
}

void MessageSkeleton::resizeEvent(QResizeEvent*) {
    placeBlock();
}

void MessageSkeleton::placeBlock() {
    const int w = width() * 6 / 10;
    // The own side is the end of the reading direction: the left in right-to-left.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const bool left = m_isMe == rtl;
    m_block->setGeometry(left ? 0 : width() - w, kVerticalSpace, w, kBlockHeight);
}

} // namespace halvio
