#pragma once

#include "app/media/media_page_parts.h"

#include <QList>
#include <QStringList>
#include <QWidget>

namespace halvio {

class CachedImage;
class FeedImage;

// The pictures of one post in a card: one picture as a FeedImage, a before-and-after pair side
// by side, or a grid of up to four square tiles whose fourth counts the pictures not shown. A
// tile opens the full-screen pager at its picture.
class FeedMultiImage : public QWidget {
    Q_OBJECT
public:
    enum class Layout { Empty, Single, BeforeAfter, Grid };

    explicit FeedMultiImage(const QStringList& mediaUrls, MediaPageParts parts = {},
                            bool fullWidth = true, bool isBeforeAfter = false,
                            QWidget* parent = nullptr);

    Layout layoutKind() const { return m_layout; }
    int tileCount() const { return int(m_tiles.size()); }
    CachedImage* tile(int index) const { return m_tiles.value(index); }
    // The "+N" text of the fourth tile, empty when every picture has a tile.
    QString moreText() const;
    // The tile under a point of this widget, 0 outside every tile (the grid's own tap).
    int tileAt(const QPoint& point) const;
    QRect tileRect(int index) const;

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _openFull(int index);
    QWidget* _cornerLabel(const QString& text, const QString& icon);
    void place();

    QStringList m_urls;
    MediaPageParts m_parts;
    Layout m_layout = Layout::Empty;
    QList<CachedImage*> m_tiles;
    FeedImage* m_single = nullptr;
    QWidget* m_beforeLabel = nullptr;
    QWidget* m_afterLabel = nullptr;
    QWidget* m_more = nullptr;
};

} // namespace halvio
