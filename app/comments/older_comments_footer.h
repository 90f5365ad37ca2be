#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace halvio {

// The end of a comment list whose window is full: "عرض التعليقات الأقدم" reads the next window
// of older comments. One press asks once; the button waits, disabled, for the wider tree.
class OlderCommentsFooter : public QWidget {
    Q_OBJECT
public:
    explicit OlderCommentsFooter(std::function<void()> onOlder, QWidget* parent = nullptr);

    QPushButton* button() const { return m_button; }

private:
    QPushButton* m_button;
};

} // namespace halvio
