#pragma once

#include "app/comments/comment.h"
#include "app/comments/thread/comment_thread_rules.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace halvio {

struct CommentThreadContext;

// What a comment carries besides its text and voice: an image, a video placeholder, a sticker
// (an animation for ".json" addresses) or a file row. Pictures open the full-screen viewer and
// files open, after a question, only when they are files of the project's storage; programs
// are only ever saved as downloads.
class CommentMediaBlock : public QWidget {
    Q_OBJECT

public:
    CommentMediaBlock(Comment comment, CommentThreadContext& context, QWidget* parent = nullptr);

    CommentThreadRules::MediaForm form() const { return m_form; }
    QString address() const { return m_address; }
    // What a tap on the block does: the viewer for pictures, the file question for files.
    void activate();
    QCoro::Task<> _openFile();
    void _showFullImage(const QString& address);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* _buildFileWidget();
    void loadAnimation(QWidget* box);
    void refuse();

    Comment m_comment;
    CommentThreadContext& m_context;
    CommentThreadRules::MediaForm m_form;
    QString m_address;
};

} // namespace halvio
