#pragma once

#include "app/stories/story.h"

#include <QCoroTask>
#include <QImage>
#include <QUrl>
#include <QWidget>

namespace halvio {

class GlowingAvatar;

// One card of the stories bar, 120 × 220: an author's story (its text, picture or a still of its
// video, the author's ring and name), the add card, or a placeholder while the list loads.
class StoryCard : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Story, Add, Skeleton };

    static constexpr int kWidth = 120;
    static constexpr int kHeight = 220;

    explicit StoryCard(const Story& story, QWidget* parent = nullptr);
    explicit StoryCard(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    const Story& story() const { return m_story; }
    GlowingAvatar* avatar() const { return m_avatar; }
    // The overlay size an image card draws (the story's size held to 12..28).
    static double overlaySize(const Story& story);
    bool hasPicture() const { return !m_picture.isNull(); }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void loadPicture();
    QCoro::Task<> loadStill(QUrl url);
    void paintText(QPainter& p, const QRectF& card);
    void paintImage(QPainter& p, const QRectF& card);

    Kind m_kind;
    Story m_story;
    GlowingAvatar* m_avatar = nullptr;
    QImage m_picture;
    bool m_pictureFailed = false;
};

} // namespace halvio
