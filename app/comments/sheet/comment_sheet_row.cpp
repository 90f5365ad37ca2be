/*
 * Builds the widgets of one comment in a single pass: a bubble with the name, the text and the
 * attachment, a line of buttons under it, and then the same class again for each reply. The row
 * keeps copies of the comment and the handlers, and its buttons hand that copy to the handlers
 * without changing the row. Nothing updates a row once it is built, so a changed comment needs a
 * new one.
 */
#include "app/comments/sheet/comment_sheet_row.h"

#include "app/comments/sheet/comments_sheet_rules.h"
#include "app/post_card/body/text_encoding_utils.h"
#include "platform/ui/icons.h"
#include "platform/ui/network_image.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace halvio {

namespace {

QToolButton* rowTextButton(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

CommentSheetRow::CommentSheetRow(const Comment& comment, const CommentRowHandlers& handlers,
                                 QWidget* parent)
    : QWidget(parent)
    , m_comment(comment)
    , m_handlers(handlers) {
    setObjectName(QStringLiteral("commentRow"));
    setProperty("commentId", comment.id);
    const auto& theme = ThemeData::of(this);
    auto* column = new QVBoxLayout(this);
    // The indent adds up, because a reply's row lies inside its parent's column. A top-level
    // comment adds nothing, a reply of depth 1 starts at 28 pixels, and an answer to it, of depth
    // 2, starts at 56.
    column->setContentsMargins(comment.depth > 0 ? 28 : 0, 2, 0, 2);
    column->setSpacing(2);

    auto* bubble = new QFrame(this);
    bubble->setObjectName(QStringLiteral("commentBubble"));
    bubble->setAutoFillBackground(true);
    QPalette pal = bubble->palette();
    pal.setColor(QPalette::Window, theme.colors.surfaceContainerHighest);
    pal.setColor(QPalette::WindowText, theme.colors.textPrimary);
    bubble->setPalette(pal);
    auto* inner = new QVBoxLayout(bubble);
    inner->setContentsMargins(10, 6, 10, 6);
    auto* name = new QLabel(TextEncodingUtils::fixUtf8Mojibake(comment.userName), bubble);
    name->setObjectName(QStringLiteral("commentUserName"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    inner->addWidget(name);
    if (!comment.content.isEmpty()) {
        auto* text = new QLabel(TextEncodingUtils::fixUtf8Mojibake(comment.content), bubble);
        text->setObjectName(QStringLiteral("commentText"));
        text->setWordWrap(true);
        // QLabel otherwise guesses the format, and a comment holding tags could be drawn as rich
        // text instead of as typed.
        text->setTextFormat(Qt::PlainText);
        inner->addWidget(text);
    }
    if (QWidget* attachment = buildAttachment()) {
        attachment->setParent(bubble);
        inner->addWidget(attachment);
    }
    column->addWidget(bubble);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(8, 0, 8, 0);
    // A pending comment still carries a temporary id, which a reaction or a reply would otherwise
    // be sent with.
    const bool pending = comments_sheet::isPending(comment);
    const bool liked = comment.currentUserReaction == ReactionType::Like;
    auto* like = rowTextButton(liked ? QStringLiteral("أعجبني ✓") : QStringLiteral("أعجبني"),
                               QStringLiteral("commentLike"), this);
    like->setEnabled(!pending);
    // `liked` is fixed when the row is built: a like is taken back with None, and any other state,
    // another reaction included, becomes Like.
    connect(like, &QToolButton::clicked, this, [this, liked] {
        if (m_handlers.onReactionChanged)
            m_handlers.onReactionChanged(m_comment,
                                         liked ? ReactionType::None : ReactionType::Like);
    });
    auto* reply = rowTextButton(QStringLiteral("رد"), QStringLiteral("commentReply"), this);
    reply->setEnabled(!pending);
    connect(reply, &QToolButton::clicked, this, [this] {
        if (m_handlers.onReply)
            m_handlers.onReply(m_comment);
    });
    actions->addWidget(like);
    actions->addWidget(reply);
    if (const int likes = comment.likesCount(); likes > 0) {
        auto* count = new QLabel(QString::number(likes), this);
        count->setObjectName(QStringLiteral("commentLikes"));
        actions->addWidget(count);
    }
    actions->addStretch();
    column->addLayout(actions);

    // Replies share the handlers, but each nested row passes its own comment, so a press on a
    // reply names the reply and not its parent.
    for (const Comment& r : comment.replies)
        column->addWidget(new CommentSheetRow(r, handlers, this));
}

// Returns a widget without a parent, which the constructor puts in the bubble, or null when there
// is nothing to show.
QWidget* CommentSheetRow::buildAttachment() {
    const QString media = m_comment.mediaUrl.value_or(QString());
    switch (m_comment.type) {
    case CommentType::Image:
    case CommentType::Sticker: {
        if (media.isEmpty())
            return nullptr;
        auto* image = new NetworkImage(QUrl(media));
        image->setObjectName(QStringLiteral("commentImage"));
        image->setFit(NetworkImage::Fit::Contain);
        image->setFixedSize(m_comment.type == CommentType::Sticker ? QSize(96, 96)
                                                                   : QSize(200, 140));
        image->setCornerRadius(8);
        return image;
    }
    // Unlike the other attachments this one is built without looking at the address, so a voice
    // comment with an empty mediaUrl still gets its line. A missing duration counts as 0.
    case CommentType::Voice: {
        auto* label = new QLabel;
        label->setObjectName(QStringLiteral("commentVoice"));
        label->setPixmap(
            Icons::pixmap(QStringLiteral("play_circle"), ThemeData::of(this).colors.primary, 28));
        auto* box = new QWidget;
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(label);
        row->addWidget(
            new QLabel(comments_sheet::formatDuration(m_comment.voiceDuration.value_or(0))));
        row->addStretch();
        return box;
    }
    case CommentType::Video:
    case CommentType::File: {
        if (media.isEmpty())
            return nullptr;
        auto* label = new QLabel(comments_sheet::fileRowName(media));
        label->setObjectName(QStringLiteral("commentFile"));
        return label;
    }
    case CommentType::Text:
        break;
    }
    return nullptr;
}

} // namespace halvio
