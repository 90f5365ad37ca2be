#pragma once

#include "app/post_card/body/post_body_services.h"
#include "app/posts/post.h"

#include <QFrame>
#include <QPointer>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace halvio {

// A compact preview of a post loaded by its id (the shared-post message of a chat): a loading
// box, "لا يمكن تحميل المنشور" when it can't be read, else its author, age, opening text and
// picture; a tap runs `onTap`. It loads once, when made.
class SharedPostWidget : public QFrame {
    Q_OBJECT
public:
    enum class State { Loading, Failed, Ready };
    static constexpr int kExcerptLength = 100;

    SharedPostWidget(const QString& postId, const PostBodyServices& services,
                     std::function<void()> onTap = {}, QWidget* parent = nullptr);

    State state() const { return m_state; }
    QString errorText() const { return m_error; }
    const std::optional<Post>& post() const { return m_post; }
    // The content as shown: the first 100 characters and "..." when longer.
    static QString excerptFor(const QString& content);

Q_SIGNALS:
    void stateChanged(halvio::SharedPostWidget::State state);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCoro::Task<> _loadPost(PostBodyServices services, QString postId);
    void showState(State state);
    void buildReady(const Post& post);

    State m_state = State::Loading;
    std::optional<Post> m_post;
    QString m_error;
    std::function<void()> m_onTap;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_layout;
};

} // namespace halvio
