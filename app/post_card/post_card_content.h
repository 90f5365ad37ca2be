#pragma once

#include "app/media/media_bar_builder.h"
#include "app/post_card/body/post_body_services.h"
#include "app/posts/post.h"
#include "app/posts/post_file.h"
#include "app/reactions/reaction_model.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace halvio {

class PostFilesList;
class PostUploadRow;
class SharedPostPreview;
struct PostCardContext;
struct PostCardOptions;

// The content block of an ordinary card, under its coloured text and media: the text (or an
// article) with the feeling chip, the sharer's line and the shared post, the place of a post
// that has nothing else, the upload under way, the attached files and the link preview.
class PostCardContent : public QWidget {
    Q_OBJECT
public:
    // `post` and `options` are the card's, read as they are when the text is built again.
    // `actionBar` and `statsBar` build the rows of the full-screen media pages the body opens.
    PostCardContent(const Post& post, const PostCardOptions& options, PostBodyServices services,
                    MediaBarBuilder actionBar, MediaBarBuilder statsBar, bool expanded,
                    std::optional<ReactionModel> feeling, const QList<PostFile>& files,
                    QWidget* parent = nullptr);

    // What the bodies of `card` read and open through: the card's loader, and links opened
    // while the card is there.
    static PostBodyServices servicesFor(PostCardContext& context, QWidget* card);

    // The text's form: an ArticleBody or a PostBodyContent; null for a post without plain text.
    QWidget* body() const { return m_body; }

    // The feeling beside the text: the text is built again when what the chip shows changes.
    void setFeeling(std::optional<ReactionModel> feeling);
    // A post with files shows no place block.
    void setFiles(const QList<PostFile>& files, bool loading);
    void setUpload(std::optional<double> progress, const std::optional<QString>& message);
    // One expand flag serves the post's own text and the shared original's.
    void setExpanded(bool expanded);

Q_SIGNALS:
    void expandedChanged(bool expanded);
    void profileRequested(const QString& userId, const QString& userName);
    void originalRequested(const halvio::Post& original);
    void fileOpened(const QString& address, const QString& fileName);

private:
    void rebuildBodyText();
    // What the chip shows, or none when there is nothing to show.
    std::optional<QString> feelingShown() const;

    const Post& m_post;
    const PostCardOptions& m_options;
    PostBodyServices m_services;
    MediaBarBuilder m_actionBar;
    MediaBarBuilder m_statsBar;
    bool m_expanded = false;
    std::optional<ReactionModel> m_feeling;
    // The feeling the text was last built with.
    std::optional<QString> m_bodyFeeling;

    QWidget* m_body = nullptr;
    QWidget* m_bodyBox = nullptr;
    QWidget* m_locationBox = nullptr;
    SharedPostPreview* m_sharedPreview = nullptr;
    PostUploadRow* m_uploadBox = nullptr;
    PostFilesList* m_filesBox = nullptr;
};

} // namespace halvio
