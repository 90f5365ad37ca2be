/*
 * Builds the page for one avatar post, all in the constructor: a bar on top and a scroll area that
 * takes the remaining height. A post whose id is a UUID gets a full PostCard with its actions; any
 * other post gets plain labels and, when it has one, its picture.
 */
#include "app/profiles/avatar_post_page.h"

#include "app/media/cached_image.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/profiles/profile_opener.h"
#include "platform/ui/navigator.h"

#include <QLabel>
#include <QScrollArea>
#include <QUuid>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// Text that does not parse gives a null QUuid, so an id such as "local-1" is not backed.
bool AvatarPostPage::isBackedPost(const Post& post) {
    return !QUuid::fromString(post.id).isNull();
}

AvatarPostPage::AvatarPostPage(const Post& post, PostCardContext* cards, ProfilesApi& profiles,
                               QWidget* parent)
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
        // Once the author is blocked the page closes, unless nothing lies beneath it to return to.
        options.onUserBlocked = [this](const QString&) {
            if (Navigator* navigator = Navigator::maybeOf(this); navigator && navigator->canPop())
                navigator->pop();
        };
        // Needed only on this branch, so `cards` may be null for a post made up on the device.
        // Release builds drop the assertion, so the caller has to keep this rule.
        Q_ASSERT(cards);
        auto* card = new PostCard(post, options, *cards, content);
        card->setObjectName(u"avatarPostCard"_s);
        // The handler keeps the address of `profiles`, which must therefore outlive the page.
        connect(card, &PostCard::profileRequested, this,
                [this, api = &profiles](const QString& id, const QString& name) {
                    ProfileOpener::open(this, id, name, *api);
                });
        list->addWidget(card);
    } else {
        // Made up on the device: the author, the text and the picture, with nothing to act on.
        auto* author = new QLabel(post.userName, content);
        author->setObjectName(u"avatarPostAuthor"_s);
        // QLabel otherwise detects rich text by itself and would render markup typed into a name;
        // the post's text below is set the same way.
        author->setTextFormat(Qt::PlainText);
        QFont bold = author->font();
        bold.setBold(true);
        author->setFont(bold);
        list->addWidget(author);
        auto* text = new QLabel(post.content, content);
        text->setObjectName(u"avatarPostReadOnly"_s);
        text->setWordWrap(true);
        text->setTextFormat(Qt::PlainText);
        list->addWidget(text);
        if (post.mediaUrl && !post.mediaUrl->isEmpty()) {
            auto* picture =
                new CachedImage(QUrl(*post.mediaUrl), CachedImage::Fit::Cover, -1, 220, content);
            picture->setObjectName(u"avatarPostPicture"_s);
            picture->setMinimumHeight(220);
            list->addWidget(picture);
        }
    }
    // Takes the spare height, so a short post stays at the top.
    list->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
}

} // namespace halvio
