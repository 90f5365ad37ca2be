/*
 * Shows one comment picture in a dialog as large as the window, with a zoomable view and a round
 * close button over it. The static show function builds the content, strips the dialog of margin
 * and corners and opens it; resizeEvent then places both children by hand, as there is no layout.
 */
#include "app/comments/thread/comment_image_dialog.h"

#include "app/core/app_theme.h"
#include "platform/media/zoom_image_view.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QMouseEvent>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace halvio {

CommentImageDialog::CommentImageDialog(const QString& address, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"commentImageViewer"_s);
    auto* view = new media::ZoomImageView(QUrl(address), this);
    view->setObjectName(u"commentImageZoom"_s);
    view->setFit(media::ZoomImageView::Fit::Contain);
    m_view = view;
    auto* close = new QToolButton(this);
    close->setObjectName(u"commentImageClose"_s);
    close->setToolTip(u"إغلاق"_s);
    close->setIcon(Icons::icon(u"close"_s, Qt::white, 24));
    close->setFixedSize(40, 40);
    close->setStyleSheet(u"QToolButton{background:%1;border-radius:20px;border:none;}"_s.arg(
        AppTheme::css(close, u"scrim"_s)));
    connect(close, &QToolButton::clicked, this, [this] { closeDialog(this); });
    m_close = close;
}

void CommentImageDialog::show(QWidget* context, const QString& address) {
    auto* content = new CommentImageDialog(address);
    DialogOptions options;
    options.margin = 0;
    // Far wider than a usual window, so the dialog's width limit has no effect here.
    options.maxWidth = 100000;
    options.cornerRadius = 0;
    options.background = QColor(0, 0, 0, 222);
    // The content asks for at least the window's size, which makes the dialog cover it.
    if (QWidget* window = context->window())
        content->setMinimumSize(window->size());
    showDialog(context, content, options);
}

void CommentImageDialog::resizeEvent(QResizeEvent*) {
    m_view->setGeometry(rect());
    // Keeps the button 20 pixels from the right edge and 40 from the top: at a width of 800 its
    // left edge is at 800 - 20 - 40 = 740. It is raised so that the view, which fills the whole
    // area, does not cover it.
    m_close->move(width() - 20 - m_close->width(), 40);
    m_close->raise();
}

void CommentImageDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_view->geometry().contains(event->position().toPoint()))
        closeDialog(this);
    QWidget::mouseReleaseEvent(event);
}

} // namespace halvio
