#pragma once

#include "app/media/media_bar_builder.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QStackedWidget;
class QToolButton;

namespace halvio {

// The image slider of a post: a 300 px page view on grey, one page per picture built when it
// is first shown, with the card's statistics and action rows under it.
class PostSliderViewer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageHeight = 300;

    PostSliderViewer(const QStringList& images, const MediaBarBuilder& actionBar,
                     const MediaBarBuilder& statsBar, QWidget* parent = nullptr);

    int pageCount() const { return int(m_images.size()); }
    int currentPage() const { return m_current; }
    void showPage(int index);
    // Pages built so far.
    int builtPages() const;
    QWidget* page(int index) const { return m_pages.value(index); }

private:
    QWidget* buildSliderImage(const QString& address);

    QStringList m_images;
    QStackedWidget* m_stack = nullptr;
    QList<QWidget*> m_pages;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    int m_current = -1;
};

} // namespace halvio
