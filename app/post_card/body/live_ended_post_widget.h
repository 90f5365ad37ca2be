#pragma once

#include <QFrame>

class QLabel;

namespace halvio {

class Post;

// The body of a post that tells a live broadcast took place: its title, description, relative
// time, viewers, duration and likes, read back from the post. A tap anywhere is reported.
class LiveEndedPostWidget : public QFrame {
    Q_OBJECT
public:
    explicit LiveEndedPostWidget(const Post& post, QWidget* parent = nullptr);

Q_SIGNALS:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};

} // namespace halvio
