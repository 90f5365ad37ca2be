#pragma once

#include "app/post_card/body/article_block.h"
#include "platform/ui/page_result.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class QPlainTextEdit;
class QPushButton;
class QTextDocument;
class QVBoxLayout;

namespace halvio {

class LoadingSpinner;
class MediaApi;
class PostCreateApi;
namespace media {
class MediaPicker;
}

// A full page that writes an article: paragraphs and pictures in order. Publishing uploads
// the pictures under "articles/" and creates a text post whose content is the article's JSON
// and whose media list holds the pictures; the page then closes with true. A picture that
// cannot be uploaded stops the publish with a message and creates nothing, so no local file
// path ever reaches a post.
class ArticlePostPage : public QWidget {
    Q_OBJECT

public:
    struct Services {
        PostCreateApi* posts = nullptr;
        MediaApi* media = nullptr;
        // Null: the desktop's file dialog.
        media::MediaPicker* picker = nullptr;
    };

    explicit ArticlePostPage(Services services, QWidget* parent = nullptr);
    ~ArticlePostPage() override;

    // Pushes the page for the signed-in user; the result is true after a publish, else empty.
    static PageResult open(QWidget* from, Services services);

    // The blocks with the texts as typed now.
    QList<ArticleBlock> blocks() const;
    int blockCount() const { return int(_blocks.size()); }
    // The editor of a text block, else null.
    QPlainTextEdit* editorAt(int index) const;
    bool isPublishing() const { return _publishing; }

    void _addTextBlock(std::optional<int> index = std::nullopt);
    QCoro::Task<> _addImageBlock(std::optional<int> index = std::nullopt);
    void _removeBlock(int index);
    QCoro::Task<> _publish();

    // "articles/" + ms + "_" + the block's index + ".jpg".
    static QString imageStoragePath(qint64 ms, int index);

Q_SIGNALS:
    void published();
    void publishFailed(const QString& message);

private:
    void rebuildList();
    QWidget* _buildBlockTile(int index);
    QTextDocument* newController(const QString& text = {});
    void setPublishing(bool publishing);

    Services m_services;
    QList<ArticleBlock> _blocks;
    bool _publishing = false;
    // One per block, at the same index (image blocks hold an unused one).
    QList<QTextDocument*> _controllers;
    QVBoxLayout* m_list = nullptr;
    QPushButton* m_publish = nullptr;
    LoadingSpinner* m_spinner = nullptr;
};

} // namespace halvio
