/*
 * Builds the row of a comment and, by creating itself again for the replies, the rows nested below
 * it. The row draws the comment it was built with and has no way to change it: the buttons only
 * pass that comment to the handlers, and a new state needs a new row.
 */
#include "app/post_views/comment_item_view.h"

#include "app/post_card/body/text_encoding_utils.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// A text comment gives an empty string, which buildOwnRow takes as a sign to leave the label out.
QString commentItemKindText(CommentType type) {
    switch (type) {
    case CommentType::Image:
        return u"صورة"_s;
    case CommentType::Video:
        return u"فيديو"_s;
    case CommentType::Voice:
        return u"تسجيل صوتي"_s;
    case CommentType::Sticker:
        return u"ملصق"_s;
    case CommentType::File:
        return u"ملف"_s;
    case CommentType::Text:
        break;
    }
    return {};
}

} // namespace

CommentItemView::CommentItemView(const Comment& comment, CommentHandlers handlers, QWidget* parent)
    : QWidget(parent)
    , m_comment(comment)
    , m_handlers(std::move(handlers)) {
    setObjectName(u"comment_"_s + comment.id);
    auto* column = new QVBoxLayout(this);
    // A reply lies inside the row of its parent, so the left margins add up: for depths 0, 1 and 2
    // the last starts at 12 + 24 + 24 = 60.
    column->setContentsMargins(comment.depth > 0 ? 24 : 12, 6, 12, 6);
    column->setSpacing(4);
    column->addWidget(buildOwnRow());
    // Ends the recursion. With maxDepth at 10, a comment of depth 10 is drawn but its replies are
    // not.
    if (comment.depth < m_handlers.maxDepth) {
        // Changed on a copy, so this row keeps its own isTopLevel.
        CommentHandlers below = m_handlers;
        below.isTopLevel = false;
        for (const Comment& reply : comment.replies)
            column->addWidget(new CommentItemView(reply, below, this));
    }
}

QWidget* CommentItemView::buildOwnRow() {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    // The name is repaired for display only; the handlers get the comment as it came.
    auto* name = new QLabel(TextEncodingUtils::fixUtf8Mojibake(m_comment.userName), box);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    column->addWidget(name);

    const QString kind = commentItemKindText(m_comment.type);
    if (!kind.isEmpty()) {
        auto* kindLabel = new QLabel(kind, box);
        kindLabel->setObjectName(u"commentKind"_s);
        column->addWidget(kindLabel);
    }
    // Content is shown for text and, below, for files. For other kinds only the kind is named, so
    // the word "sticker" stored with a sticker does not appear.
    if (!m_comment.content.isEmpty() && m_comment.type == CommentType::Text) {
        auto* text = new QLabel(TextEncodingUtils::fixUtf8Mojibake(m_comment.content), box);
        text->setObjectName(u"commentText"_s);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(text);
    } else if (m_comment.type == CommentType::File && !m_comment.content.isEmpty()) {
        column->addWidget(new QLabel(m_comment.content, box));
    }

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    const bool liked = m_comment.currentUserReaction != ReactionType::None;
    if (m_handlers.react) {
        auto* like = new QPushButton(liked ? u"تم الإعجاب"_s : u"أعجبني"_s, box);
        like->setObjectName(u"commentLike"_s);
        like->setFlat(true);
        like->setCheckable(true);
        like->setChecked(liked);
        // liked is fixed when the row is built. If the reader has a reaction, even one other than
        // a like, the click sends None and takes it back; otherwise it sends Like.
        connect(like, &QPushButton::clicked, this, [this, liked] {
            m_handlers.react(m_comment, liked ? ReactionType::None : ReactionType::Like);
        });
        actions->addWidget(like);
    }
    if (m_handlers.reply) {
        auto* reply = new QPushButton(u"رد"_s, box);
        reply->setObjectName(u"commentReply"_s);
        reply->setFlat(true);
        connect(reply, &QPushButton::clicked, this, [this] { m_handlers.reply(m_comment); });
        actions->addWidget(reply);
    }
    const int total = m_comment.totalReactions();
    if (total > 0) {
        auto* count = new QLabel(QString::number(total), box);
        count->setObjectName(u"commentReactionCount"_s);
        actions->addWidget(count);
    }
    actions->addStretch(1);
    column->addLayout(actions);
    return box;
}

} // namespace halvio
