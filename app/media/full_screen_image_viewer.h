#pragma once

#include "app/media/full_screen_image_host.h"
#include "app/media/media_page_parts.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QStringList>
#include <QTransform>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;

namespace halvio {

namespace media {
class ZoomImageView;
}

// The pager over the pictures of one post: one zoomable page per picture (1.0 to 4.0; a double
// tap toggles 2.5 and fit), a tap shows or hides the controls, the position chip ("2 / 5") and
// the post card's rows at the bottom. Each page's zoom is kept while the user moves between them.
class FullScreenImageViewer : public FullScreenImageHost {
    Q_OBJECT
public:
    FullScreenImageViewer(const QStringList& imageUrls, int initialIndex, MediaPageParts parts = {},
                          QWidget* parent = nullptr);

    int currentIndex() const { return m_currentIndex; }
    int count() const { return int(m_urls.size()); }
    void setCurrentIndex(int index);
    bool controlsVisible() const { return m_controlsVisible; }
    QString positionText() const;
    // The page of an index, built on first use.
    media::ZoomImageView* page(int index);
    void _onDoubleTap(int index);
    // A value of the "more" menu: "save" or "send", for the shown picture.
    void chooseMenu(const QString& value);

private:
    void turnBy(int by) override { setCurrentIndex(m_currentIndex + by); }
    void layoutContent() override;
    void toggleControls();

    QStringList m_urls;
    ChatDirectory* m_chats;
    int m_currentIndex = 0;
    bool m_controlsVisible = true;
    QStackedWidget* m_pages;
    QHash<int, media::ZoomImageView*> m_views;
    QToolButton* m_close;
    QToolButton* m_menu;
    QWidget* m_bottom;
    QLabel* m_position;
    QVariantAnimation* m_fade;
};

} // namespace halvio
