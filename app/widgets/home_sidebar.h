#pragma once

#include <QWidget>

class QButtonGroup;

namespace halvio {

// The desktop page sidebar: one entry per page a user can pick, reporting the page index.
class HomeSidebar : public QWidget {
    Q_OBJECT

public:
    explicit HomeSidebar(QWidget* parent = nullptr);

    // Highlights the entry of `index`; no entry is highlighted for pages it does not list.
    void setCurrentIndex(int index);
    int currentIndex() const;

Q_SIGNALS:
    void indexSelected(int index);

private:
    QButtonGroup* m_group = nullptr;
};

} // namespace halvio
