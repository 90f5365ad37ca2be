#pragma once

#include <QPushButton>

namespace halvio {

// A choice chip of the studio screens: selected ones are tinted in the primary colour.
class StudioChip : public QPushButton {
    Q_OBJECT
public:
    StudioChip(const QString& text, bool selected, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

private:
    void restyle();
    bool m_selected = false;
};

} // namespace halvio
