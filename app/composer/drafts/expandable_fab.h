#pragma once

#include <QList>
#include <QWidget>

class QToolButton;
class QVariantAnimation;

namespace halvio {

// A small round button that fans its children out in a column above itself and folds them
// back. Children are given from the bottom up; each appears over its own stretch of the
// animation, so they come one after another when opening and go in reverse when closing.
class ExpandableFab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 48;

    explicit ExpandableFab(QList<QWidget*> children, int durationMs = 250,
                           QWidget* parent = nullptr);

    void _toggle();
    bool isOpen() const { return m_open; }
    // The animation's value: 0 closed, 1 open.
    qreal value() const { return m_value; }
    QToolButton* mainButton() const { return m_main; }
    const QList<QWidget*>& childButtons() const { return m_children; }

    // children × 48 + 56.
    static int boxHeight(int childCount);
    // How far child i stands above the bottom: 56 × i + 64.
    static int childLift(int index);
    // Child i's opacity and scale at animation value t (ease-out over its stretch).
    static qreal childProgress(int index, qreal t);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply(qreal value);

    QList<QWidget*> m_children;
    QToolButton* m_main = nullptr;
    QVariantAnimation* m_animation = nullptr;
    int m_duration;
    bool m_open = false;
    qreal m_value = 0;
};

} // namespace halvio
