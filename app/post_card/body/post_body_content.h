#pragma once

#include "app/media/media_bar_builder.h"
#include "app/post_card/body/post_body_services.h"
#include "app/post_card/body/post_body_text.h"

#include <QWidget>

namespace halvio {

// The text body of a card for its post: the content repaired first, then a profile or cover
// update line with its picture, or the post's feeling chip over the plain body, or the plain
// body alone. The feeling chip is the card's (it owns the reaction state) and is handed in.
class PostBodyContent : public QWidget {
    Q_OBJECT
public:
    enum class Form { ProfileUpdate, CoverUpdate, WithFeeling, Text };

    PostBodyContent(const Post& post, PostBodyText::Options options,
                    const PostBodyServices& services, QWidget* feelingChip = nullptr,
                    const MediaBarBuilder& actionBar = {}, const MediaBarBuilder& statsBar = {},
                    QWidget* parent = nullptr);

    Form form() const { return m_form; }
    // Null for the update forms.
    PostBodyText* bodyText() const { return m_text; }

private:
    Form m_form = Form::Text;
    PostBodyText* m_text = nullptr;
};

} // namespace halvio
