#pragma once

#include "app/media/media_page_parts.h"

#include <QSize>
#include <QString>
#include <QWidget>

class QPushButton;

namespace halvio {

class CachedImage;

// One picture of a post in a card: its height follows the picture's proportions across the
// window's width (220 to 0.6 × the window's height), a "عرض كامل" badge, and a tap opens it
// full screen with the post card's rows.
class FeedImage : public QWidget {
    Q_OBJECT
public:
    explicit FeedImage(const QString& mediaUrl, MediaPageParts parts = {}, bool fullWidth = true,
                       QWidget* parent = nullptr);

    void setMediaUrl(const QString& mediaUrl);
    QString mediaUrl() const { return m_mediaUrl; }
    bool resolved() const { return m_resolved; }
    QSize naturalSize() const { return m_natural; }
    CachedImage* image() const { return m_image; }

    // The height for a window size and a picture's natural size (empty when not known).
    static qreal heightFor(const QSize& window, const QSize& natural, bool fullWidth);

    QSize sizeHint() const override;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _resolveImage();
    void _openFull();
    void updateHeight();

    QString m_mediaUrl;
    MediaPageParts m_parts;
    bool m_fullWidth;
    QSize m_natural;
    bool m_resolved = false;
    CachedImage* m_image;
    QPushButton* m_badge;
    QObject* m_watchedWindow = nullptr;
};

} // namespace halvio
