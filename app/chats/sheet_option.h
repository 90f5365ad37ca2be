#pragma once

#include <QPushButton>

class QLabel;

namespace halvio {

class IconLabel;

// One line of an actions sheet: its icon, then its text, from the reading start, in the theme's
// colours (the error colour for a destructive action). A plain button's style-sheet alignment is
// mirrored in a right-to-left layout and parted the icon from its text.
class SheetOption : public QPushButton {
    Q_OBJECT
public:
    SheetOption(const QString& icon, const QString& text, QWidget* parent = nullptr);

    QString label() const;
    void setDestructive(bool destructive);

private:
    IconLabel* m_icon;
    QLabel* m_text;
};

} // namespace halvio
