#pragma once

#include <QStyledItemDelegate>

namespace halvio {

// Cells of the tables grid: an unbordered line edit holding the raw text while a cell is
// edited, handing every keystroke to the model (so the sheet recomputes as the user types);
// otherwise the model's display text (computed over formula cells) is drawn.
class TablesCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
};

} // namespace halvio
