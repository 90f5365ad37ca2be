#pragma once

#include <QFrame>

class QVBoxLayout;

namespace halvio {

// A raised block of the main menu: the theme's surface colour, rounded corners and the card
// shadow. Children go into contentLayout().
class MenuCard : public QFrame {
    Q_OBJECT
public:
    explicit MenuCard(QWidget* parent = nullptr, int padding = 12);

    QVBoxLayout* contentLayout() const { return m_layout; }

    // A thin line between entries of a card.
    static QFrame* divider(QWidget* parent);
    // The picture of an SVG asset of the application at `size`, else the font icon
    // `fallbackIcon` in `color`.
    static QPixmap assetPixmap(const QString& asset, int size, const QString& fallbackIcon,
                               const QColor& color = {});

private:
    QVBoxLayout* m_layout;
};

} // namespace halvio
