#pragma once

#include <QTimer>
#include <QWidget>

namespace halvio {

// The shimmering placeholder of one user row while a list of people loads: a circle, two
// bars and a button-sized block on a card.
class UserSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit UserSkeleton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    bool isAnimating() const { return m_timer.isActive(); }
    // Base and highlight colours of the shimmer in the current theme.
    QColor baseColor() const;
    QColor highlightColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_timer;
};

} // namespace halvio
