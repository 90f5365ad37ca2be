#pragma once

#include <QWidget>

namespace halvio {

// One shimmering placeholder the size of a community card, shown while the hub loads.
class CommunitySkeleton : public QWidget {
    Q_OBJECT
public:
    explicit CommunitySkeleton(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_shimmer = nullptr;
};

} // namespace halvio
