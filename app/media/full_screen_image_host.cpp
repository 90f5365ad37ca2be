/*
 * Shared behaviour of a black full-screen picture page. Swipes and arrow keys are reduced to a
 * step of 1 or -1 for the subclass's turnBy, mirrored for right-to-left layouts, and each resize
 * calls its layoutContent.
 */
#include "app/media/full_screen_image_host.h"

#include "app/media/media_page_chrome.h"
#include "app/media/media_save_service.h"
#include "platform/ui/navigator.h"

#include <QKeyEvent>
#include <QPointer>

namespace halvio {

FullScreenImageHost::FullScreenImageHost(const QString& objectName, QWidget* parent)
    : QWidget(parent) {
    setObjectName(objectName);
    MediaPageChrome::makeBlack(this);
    setFocusPolicy(Qt::StrongFocus);
}

void FullScreenImageHost::leave() {
    if (Navigator* navigator = Navigator::maybeOf(this))
        navigator->pop();
}

void FullScreenImageHost::turnForSwipe(qreal dx) {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // A leftward drag (dx = -30) gives 1 in a left-to-right layout and -1 in a right-to-left one.
    turnBy((dx < 0) != rtl ? 1 : -1);
}

QCoro::Task<> FullScreenImageHost::saveImage(QString url, QString failure,
                                             SnackBarOptions failureLook) {
    // The page can be destroyed while the download is awaited, so each use after the co_await
    // checks this guarded pointer first.
    QPointer self{this};
    bool ok = false;
    try {
        ok = co_await MediaSaveService::saveImageFromUrl(url);
    } catch (const std::exception&) {
        if (self)
            showSnackBar(self, failure, failureLook);
        co_return;
    }
    if (self)
        MediaSaveService::showSaveResult(self, ok, QStringLiteral("الصورة"));
}

void FullScreenImageHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutContent();
}

void FullScreenImageHost::keyPressEvent(QKeyEvent* event) {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (event->key() == Qt::Key_Left)
        turnBy(rtl ? 1 : -1);
    else if (event->key() == Qt::Key_Right)
        turnBy(rtl ? -1 : 1);
    else if (event->key() == Qt::Key_Escape && Navigator::maybeOf(this))
        Navigator::of(this).pop();
    else
        QWidget::keyPressEvent(event);
}

} // namespace halvio
