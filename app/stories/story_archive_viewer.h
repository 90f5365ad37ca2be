#pragma once

#include "app/stories/story.h"

#include <QImage>
#include <QList>
#include <QWidget>

namespace halvio {

// One grid of the archive, full page: a picture fitted to the page or, for a video, a line that
// says it is not shown here. A tap moves to the next story and closes after the last.
class StoryArchiveViewer : public QWidget {
    Q_OBJECT
public:
    StoryArchiveViewer(QList<Story> stories, int startIndex, QWidget* parent = nullptr);

    int index() const { return _index; }
    void _next();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void load();

    QList<Story> m_stories;
    int _index;
    QImage m_picture;
};

} // namespace halvio
