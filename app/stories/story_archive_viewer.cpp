/*
 * Shows a list of stories one at a time on a black page. load() requests the picture for the
 * current index, paintEvent() draws whatever has arrived, and a left click moves on through
 * _next(). _index and m_picture are the shared state, and the picture has to belong to the index.
 */
#include "app/stories/story_archive_viewer.h"

#include "app/stories/story_look.h"
#include "platform/ui/image_loader.h"
#include "platform/ui/navigator.h"

#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace halvio {

// The start is clamped: 9 with three stories gives 2. An empty list gives 0, which is why later
// code tests the index against the size.
StoryArchiveViewer::StoryArchiveViewer(QList<Story> stories, int startIndex, QWidget* parent)
    : QWidget(parent)
    , m_stories(std::move(stories))
    , _index(std::clamp(startIndex, 0, std::max(0, int(m_stories.size()) - 1))) {
    setObjectName(u"storyArchiveViewer"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(StoryLook::blackPage(objectName()));
    load();
}

void StoryArchiveViewer::load() {
    m_picture = {};
    if (_index >= m_stories.size())
        return;
    const Story& s = m_stories.at(_index);
    if (s.type != StoryType::image || !s.mediaUrl)
        return;
    const int shown = _index;
    ImageLoader::instance().load(QUrl(*s.mediaUrl), this,
                                 [this, shown](const QImage& image, const QString&) {
                                     // An answer for story 1 that arrives after the tap to story 2
                                     // is dropped.
                                     if (shown != _index)
                                         return;
                                     m_picture = image;
                                     update();
                                 });
    update();
}

void StoryArchiveViewer::_next() {
    if (_index < m_stories.size() - 1) {
        ++_index;
        load();
        return;
    }
    // Pops itself only when it is the navigator's top page. Otherwise deletion is deferred,
    // because mouseReleaseEvent() still uses the object after this returns.
    if (Navigator* nav = Navigator::maybeOf(this); nav && nav->currentPage() == this)
        nav->pop();
    else
        deleteLater();
}

void StoryArchiveViewer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (_index >= m_stories.size())
        return;
    if (m_stories.at(_index).type == StoryType::video) {
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, u"فيديو غير مدعوم فى الأرشيف حالياً"_s);
        return;
    }
    if (m_picture.isNull())
        return;
    // A 1000x500 picture on a 400x800 page becomes 400x200, drawn 300 from the top.
    const QSizeF fitted = QSizeF(m_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(width() - fitted.width(), height() - fitted.height()) / 2, fitted),
                m_picture);
}

void StoryArchiveViewer::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        _next();
    QWidget::mouseReleaseEvent(event);
}

} // namespace halvio
