#pragma once

#include <QObject>

namespace halvio {

// The position of a pager of pictures, in pages (1.5: halfway from the second to the third),
// shared by every page so each can turn as it moves. The pager owns it.
class PageFlipController : public QObject {
    Q_OBJECT
public:
    explicit PageFlipController(int initialPage = 0, QObject* parent = nullptr);

    int initialPage() const { return m_initialPage; }
    qreal page() const { return m_page; }
    void setPage(qreal page);

Q_SIGNALS:
    void pageChanged(qreal page);

private:
    int m_initialPage;
    qreal m_page;
};

} // namespace halvio
