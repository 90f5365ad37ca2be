/*
 * Builds one post's text body in a single pass of the constructor. The text is repaired first,
 * because the update phrases are looked for in the repaired text and the plain body draws it too.
 * An update phrase wins over a feeling chip and ends the constructor early, which is why m_text
 * stays null for those forms.
 */
#include "app/post_card/body/post_body_content.h"

#include "app/post_card/body/post_media.h"
#include "app/post_card/body/profile_update_body.h"
#include "app/post_card/body/text_encoding_utils.h"

#include <QVBoxLayout>

namespace halvio {

PostBodyContent::PostBodyContent(const Post& post, PostBodyText::Options options,
                                 const PostBodyServices& services, QWidget* feelingChip,
                                 const MediaBarBuilder& actionBar, const MediaBarBuilder& statsBar,
                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("postBodyContent"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QString content = TextEncodingUtils::fixUtf8Mojibake(post.content);
    const PostMedia::Update update = PostMedia::updateFor(content);
    if (update != PostMedia::Update::None) {
        m_form =
            update == PostMedia::Update::ProfilePhoto ? Form::ProfileUpdate : Form::CoverUpdate;
        // The update forms show no chip, so the one handed in is destroyed here; a null pointer
        // makes this a no-op.
        delete feelingChip;
        column->addWidget(new ProfileUpdateBody(post, update, services, actionBar, statsBar, this));
        return;
    }
    if (feelingChip) {
        m_form = Form::WithFeeling;
        auto* chipRow = new QWidget(this);
        auto* chipLayout = new QVBoxLayout(chipRow);
        chipLayout->setContentsMargins(12, 0, 12, 0);
        // From here the row owns the chip and destroys it with itself.
        feelingChip->setParent(chipRow);
        chipLayout->addWidget(feelingChip);
        column->addWidget(chipRow);
        column->addSpacing(8);
    }
    m_text = new PostBodyText(post, content, options, this);
    m_text->setLinkOpener(services.openLink);
    column->addWidget(m_text);
}

} // namespace halvio
