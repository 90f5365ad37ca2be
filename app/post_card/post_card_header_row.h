#pragma once

#include "app/post_card/post_card_header.h"

#include <QWidget>

namespace halvio {

// The top row of an ordinary card: the header with the card's menu button and, for a post
// that is not the reader's own outside a profile, the button that hides it.
class PostCardHeaderRow : public QWidget {
    Q_OBJECT
public:
    PostCardHeaderRow(const Post& post, PostCardHeader::Options options, bool offerHide,
                      QWidget* parent = nullptr);

    PostCardHeader* header() const { return m_header; }

Q_SIGNALS:
    void menuTapped();
    void hideTapped();

private:
    PostCardHeader* m_header = nullptr;
};

} // namespace halvio
