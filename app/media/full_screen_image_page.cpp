/*
 * Shows one picture full screen with a menu over it and, when supplied, stats and action bars
 * along the bottom. A tap on the picture closes the page, while the menu either saves the picture
 * in a coroutine or opens the send dialog. The overlays have no layout manager: layoutOverlays
 * places them, once from the constructor and again on each resize.
 */
#include "app/media/full_screen_image_page.h"

#include "app/media/media_page_chrome.h"
#include "app/media/media_save_service.h"
#include "app/media/send_in_chat_dialog.h"
#include "platform/media/zoom_image_view.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace halvio {

FullScreenImagePage::FullScreenImagePage(const QString& mediaUrl, MediaPageParts parts,
                                         QWidget* parent)
    : QWidget(parent)
    , m_mediaUrl(mediaUrl)
    , m_chats(parts.chats)
    , m_view(new media::ZoomImageView(QUrl(mediaUrl), this)) {
    setObjectName(QStringLiteral("full_screen_image_page"));
    MediaPageChrome::makeBlack(this);
    m_view->setFit(media::ZoomImageView::Fit::Cover);
    m_view->setScaleRange(0.8, 2.5);
    connect(m_view, &media::ZoomImageView::tapped, this, &FullScreenImagePage::close);

    m_menu = MediaPageChrome::moreMenu(
        MediaPageChrome::imageMenuItems(true), QStringLiteral("image_page_more"),
        [this](const QString& value) { chooseMenu(value); }, this);

    QWidget* stats = MediaPageChrome::darkPanel(parts.statsBar, 8, this);
    QWidget* actions = MediaPageChrome::darkPanel(parts.actionBar, 6, this);
    // Either panel may be null. With neither, no bottom container is made and layoutOverlays skips
    // that part.
    if (stats || actions) {
        m_bottom = new QWidget(this);
        m_bottom->setObjectName(QStringLiteral("image_page_bars"));
        auto* column = new QVBoxLayout(m_bottom);
        column->setContentsMargins(12, 8, 12, 8);
        column->setSpacing(8);
        for (QWidget* panel : {stats, actions})
            if (panel) {
                // The panels were created on the page, so they move into the container to be
                // positioned and raised together with it.
                panel->setParent(m_bottom);
                column->addWidget(panel);
            }
    }
    layoutOverlays();
}

void FullScreenImagePage::chooseMenu(const QString& value) {
    if (value == QLatin1String("save"))
        spawn(save(), QStringLiteral("save image"));
    else if (value == QLatin1String("send"))
        SendInChatDialog::open(this, m_mediaUrl, {.directory = m_chats});
}

void FullScreenImagePage::close() {
    // pop() acts on the navigator, not on a given page, so it runs only while this page is the
    // current one. A tap arriving when another page is current does nothing.
    if (Navigator* navigator = Navigator::maybeOf(this);
        navigator && navigator->currentPage() == this)
        navigator->pop();
}

QCoro::Task<> FullScreenImagePage::save() {
    // The coroutine may outlive the page. After the co_await, self is tested before the page is
    // touched, on both the throwing and the normal path. An exception is reported as a failed
    // save.
    QPointer self{this};
    bool ok = false;
    try {
        ok = co_await MediaSaveService::saveImageFromUrl(m_mediaUrl);
    } catch (const std::exception&) {
        if (self)
            MediaSaveService::showSaveResult(self, false, QStringLiteral("الصورة"));
        co_return;
    }
    if (!self)
        co_return;
    MediaSaveService::showSaveResult(this, ok, QStringLiteral("الصورة"));
}

void FullScreenImagePage::layoutOverlays() {
    m_view->setGeometry(rect());
    // The view fills the whole page, so the menu and the bars are raised above it to stay visible
    // and clickable.
    m_menu->move(8, 8);
    m_menu->raise();
    if (m_bottom) {
        const int h = m_bottom->sizeHint().height();
        // Anchored to the bottom edge at its preferred height: a page 800 high with bars of 60
        // puts them at y = 740.
        m_bottom->setGeometry(0, height() - h, width(), h);
        m_bottom->raise();
    }
}

void FullScreenImagePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutOverlays();
}

} // namespace halvio
