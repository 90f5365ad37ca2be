#pragma once

#include <QWidget>

namespace halvio {

// The placeholder row of a conversation while its first messages load: one empty bubble under a
// moving shimmer, on the signed-in user's side (`isMe`) or the other's, 60 % of the list wide.
class MessageSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit MessageSkeleton(bool isMe, QWidget* parent = nullptr);

    bool isMe() const { return m_isMe; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeBlock();

    bool m_isMe;
    QWidget* m_block;
};

} // namespace halvio
