#pragma once

#include <QColor>
#include <QWidget>

namespace halvio {

// The plain blue verification mark: an icon with its explanation as tooltip and no action.
class VerifiedBadge : public QWidget {
    Q_OBJECT
public:
    static const QColor kDefaultColor;
    explicit VerifiedBadge(int size, QColor color = {}, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    QSize sizeHint() const override { return {m_size, m_size}; }
    static QString _getDefaultTooltip();
    // Whether the texts of the marks are the Arabic ones (the current locale's language).
    static bool arabicTexts();

protected:
    VerifiedBadge(int size, QColor color, const QString& tooltip, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;

private:
    int m_size;
    QColor m_color;
};

} // namespace halvio
