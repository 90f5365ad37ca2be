/*
 * Draws the sentence that announces a new profile or cover photo, with the picture under it. The
 * name stored in the post is drawn first, and a coroutine may replace it later with the fetched
 * one. Both go through setName, which stores the full sentence, and refreshLine then turns that
 * into markup for the current width and expanded state. Resizing and the links in the label lead
 * back to refreshLine as well.
 */
#include "app/post_card/body/profile_update_body.h"

#include "app/media/feed_image.h"
#include "app/post_card/body/text_encoding_utils.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

namespace halvio {

ProfileUpdateBody::ProfileUpdateBody(const Post& post, PostMedia::Update update,
                                     const PostBodyServices& services,
                                     const MediaBarBuilder& actionBar,
                                     const MediaBarBuilder& statsBar, QWidget* parent)
    : QWidget(parent)
    , m_update(update)
    , m_label(new QLabel(this)) {
    setObjectName(QStringLiteral("profileUpdateBody"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_label->setObjectName(QStringLiteral("profileUpdateLine"));
    m_label->setTextFormat(Qt::RichText);
    m_label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // The label's own text width must not count in the layout: a long unwrapped line would
    // otherwise widen the card, and refreshLine would find nothing to cut.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    connect(m_label, &QLabel::linkActivated, this,
            [this](const QString& href) { setExpanded(href == u"more"); });
    column->addWidget(m_label);
    if (post.mediaUrl && !post.mediaUrl->isEmpty()) {
        m_image = new FeedImage(*post.mediaUrl, {actionBar, statsBar, services.chats}, true, this);
        column->addWidget(m_image);
    }
    // The post's name is set before the fetch starts, because a fetch that finishes at once would
    // otherwise have its result overwritten.
    setName(post.userName);
    if (services.fetchAuthor && !post.userId.isEmpty())
        loadName(services, post.userId);
}

// Every update value other than CoverPhoto gets the profile wording, None included.
QString ProfileUpdateBody::lineFor(PostMedia::Update update, const QString& name) {
    const QString repaired = TextEncodingUtils::fixUtf8Mojibake(name);
    return QStringLiteral("قام ") + repaired +
           (update == PostMedia::Update::CoverPhoto ? QStringLiteral(" بتحديث صورة غلافه")
                                                    : QStringLiteral(" بتحديث صورة ملفه الشخصي"));
}

// The arguments are taken by value because the coroutine can outlive the constructor call whose
// references it was given.
QCoro::Task<> ProfileUpdateBody::loadName(PostBodyServices services, QString userId) {
    // Becomes null if the widget is destroyed during the wait, so it is tested before any member
    // is used.
    QPointer self{this};
    std::optional<BodyAuthor> author;
    try {
        author = co_await services.fetchAuthor(userId);
    } catch (const std::exception&) {
        co_return; // the post's own name stays
    }
    if (!self || !author || author->name.isEmpty())
        co_return;
    setName(author->name);
}

void ProfileUpdateBody::setName(const QString& name) {
    m_line = lineFor(m_update, name);
    refreshLine();
}

void ProfileUpdateBody::setExpanded(bool expanded) {
    m_expanded = expanded;
    refreshLine();
}

void ProfileUpdateBody::refreshLine() {
    const QString style = QStringLiteral("color:#E53935; font-size:11px; font-weight:600;");
    const QString link = QStringLiteral("<a href=\"%1\" style=\"color:#E53935; font-weight:600; "
                                        "text-decoration:none;\">%2</a>");
    QFont font = m_label->font();
    // Size and weight must match the 11px and 600 in the style strings, or the measured width will
    // not be that of the drawn text.
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(font);
    // The floor of 80 keeps a label that is still very narrow from cutting the line to nothing.
    const int width = qMax(80, m_label->width());
    if (m_expanded) {
        m_label->setWordWrap(true);
        // The name is escaped because the label reads rich text. Style and line go into one arg
        // call, so a "%1" inside a name is not taken for a placeholder.
        m_label->setText(
            QStringLiteral("<span style=\"%1\">%2</span>").arg(style, m_line.toHtmlEscaped()) +
            link.arg(QStringLiteral("less"), QStringLiteral(" عرض أقل")));
        return;
    }
    m_label->setWordWrap(false);
    if (metrics.horizontalAdvance(m_line) <= width) {
        m_label->setText(
            QStringLiteral("<span style=\"%1\">%2</span>").arg(style, m_line.toHtmlEscaped()));
        return;
    }
    const QString labelText = QStringLiteral(" عرض المزيد");
    // Space for the ellipsis and the expand link is set aside first: with a width of 200 and 70
    // for those two, the sentence gets 130.
    const int room = width - metrics.horizontalAdvance(labelText + QStringLiteral("… "));
    QString cut = metrics.elidedText(m_line, Qt::ElideRight, qMax(20, room));
    // elidedText adds its own ellipsis, which is removed because the markup below supplies one.
    if (cut.endsWith(QChar(0x2026)))
        cut.chop(1);
    m_label->setText(
        QStringLiteral("<span style=\"%1\">%2… </span>").arg(style, cut.toHtmlEscaped()) +
        link.arg(QStringLiteral("more"), labelText));
}

// The cut depends on the width, so it is made again from the full sentence; widening brings words
// back.
void ProfileUpdateBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refreshLine();
}

} // namespace halvio
