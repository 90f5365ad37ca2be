#pragma once

#include "app/posts/post.h"
#include "app/share/share_services.h"
#include "platform/ui/page_result.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace halvio {

class ButtonSpinner;

// Re-shares a post into the feed as a new post of type shared, at once or with a short thought,
// and offers an external share of the post's text and link. The new post names the original by
// reference (a shared share points at its original when that is loaded); the backend decides
// whether the sharer may read the original. A re-share that fails is said and the sheet stays.
class SharePostSheet : public QWidget {
    Q_OBJECT
public:
    SharePostSheet(Post post, std::function<void()> onShared, ShareServices services,
                   QWidget* parent = nullptr);

    QCoro::Task<> _sharePost();
    void _shareExternal();
    void toggleMode();

    bool isQuickMode() const { return m_quick; }
    bool isSharing() const { return m_sharing; }
    QPlainTextEdit* thoughtField() const { return m_thought; }
    QPushButton* mainButton() const { return m_main; }

    // The post the re-share points at: a shared post's loaded original, else the post itself.
    static QString sharedTarget(const Post& post);
    // The post's text, two line feeds and its web link.
    static QString externalText(const Post& post, const ShareServices& services);

Q_SIGNALS:
    // A re-share ended: the new post's id, or empty after a failure.
    void shareFinished(const QString& postId);

private:
    QWidget* buildPreview();
    void refreshMode();

    Post m_post;
    std::function<void()> m_onShared;
    ShareServices m_services;
    bool m_quick = true;
    bool m_sharing = false;
    QPushButton* m_modeButton = nullptr;
    QPlainTextEdit* m_thought = nullptr;
    QPushButton* m_main = nullptr;
    QPushButton* m_external = nullptr;
    ButtonSpinner* m_spinner = nullptr;
};

// Shows the sheet over the window of `context`.
PageResult openSharePostSheet(QWidget* context, const Post& post, std::function<void()> onShared,
                              ShareServices services);

} // namespace halvio
