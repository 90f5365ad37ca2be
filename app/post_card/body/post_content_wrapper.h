#pragma once

#include <QMargins>
#include <QWidget>

namespace halvio {

// Bounds a card's text block: its width is the window's less the side insets, the child sits
// at the top start corner, the whole inside `insets`.
class PostContentWrapper : public QWidget {
    Q_OBJECT
public:
    // `wrapInSafeArea`: a desktop window has no system insets to keep clear of; kept for the
    // callers that pass it.
    PostContentWrapper(QWidget* child, QMargins insets, bool wrapInSafeArea = false,
                       QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    QMargins insets() const { return m_insets; }
    int maximumChildWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_child;
    QMargins m_insets;
};

} // namespace halvio
