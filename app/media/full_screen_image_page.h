#pragma once

#include "app/media/media_page_parts.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace halvio {

namespace media {
class ZoomImageView;
}

// One picture full screen on black, zoomable from 0.8 to 2.5; a tap closes the page. Its menu
// saves the picture or sends it into a chat; the post card's rows, when given, sit under it in dark
// panels.
class FullScreenImagePage : public QWidget {
    Q_OBJECT
public:
    FullScreenImagePage(const QString& mediaUrl, MediaPageParts parts = {},
                        QWidget* parent = nullptr);

    media::ZoomImageView* view() const { return m_view; }
    // A value of the "more" menu: "save" or "send".
    void chooseMenu(const QString& value);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void close();
    QCoro::Task<> save();
    void layoutOverlays();

    QString m_mediaUrl;
    ChatDirectory* m_chats;
    media::ZoomImageView* m_view;
    QToolButton* m_menu;
    QWidget* m_bottom = nullptr;
};

} // namespace halvio
