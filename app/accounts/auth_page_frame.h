#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace halvio {

// The scrolling, centred column of the sign-in, registration and reset screens: at most 480
// pixels wide, 400 in windows narrower than 600 (the compact size).
class AuthPageFrame : public QScrollArea {
    Q_OBJECT

public:
    explicit AuthPageFrame(QWidget* parent = nullptr, int wideWidth = 480, int compactWidth = 400);

    QVBoxLayout* column() const { return m_column; }
    bool isCompact() const { return m_compact; }
    static constexpr int compactBelow = 600;

Q_SIGNALS:
    void compactChanged(bool compact);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_content;
    QVBoxLayout* m_column;
    int m_wideWidth;
    int m_compactWidth;
    bool m_compact = false;
};

} // namespace halvio
