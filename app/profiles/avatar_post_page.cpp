#include "app/profiles/avatar_post_page.h"

#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "platform/ui/navigator.h"

#include <QLabel>
#include <QScrollArea>
#include <QUuid>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

AvatarPostPage::AvatarPostPage(const Post& post, QWidget* parent)
    : AvatarPostPage(post, nullptr, parent) {}

bool AvatarPostPage::isBackedPost(const Post& post) {
    return !QUuid::fromString(post.id).isNull();
}

AvatarPostPage::AvatarPostPage(const Post& post, PostCardContext* cards, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"avatarPostPage"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QWidget(this);
    bar->setObjectName(u"avatarPostAppBar"_s);
    bar->setMinimumHeight(48);
    column->addWidget(bar);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* list = new QVBoxLayout(content);
    if (isBackedPost(post)) {
        PostCardOptions options;
        options.onUserBlocked = [this](const QString&) {
            Q_EMIT closeRequested();
            if (Navigator* navigator = Navigator::maybeOf(this); navigator && navigator->canPop())
                navigator->pop();
        };
        auto* card = new PostCard(post, options, cards ? cards : &PostCardContext::processDefault(),
                                  content);
        card->setObjectName(u"avatarPostCard"_s);
        list->addWidget(card);
    } else {
        // Made up on the device: the picture and the text only, with nothing to act on.
        auto* text = new QLabel(post.content, content);
        text->setObjectName(u"avatarPostReadOnly"_s);
        text->setWordWrap(true);
        text->setTextFormat(Qt::PlainText);
        list->addWidget(text);
    }
    list->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
}

} // namespace halvio
