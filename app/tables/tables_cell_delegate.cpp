/*
 * Provides the line edit for a table cell and commits its text on each user edit. setEditorData()
 * brings the model's text back into the editor, but only when it differs.
 */
#include "app/tables/tables_cell_delegate.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace halvio {

QWidget* TablesCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex&) const {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(u"tablesCellEditor"_s);
    edit->setFrame(false);
    // textEdited fires for the user's edits and not for setText(), so a refresh from the model
    // does not commit again.
    connect(edit, &QLineEdit::textEdited, this, [this, edit] {
        // createEditor() is const while the signal is not, hence the cast.
        auto* self = const_cast<TablesCellDelegate*>(this);
        Q_EMIT self->commitData(edit);
    });
    return edit;
}

void TablesCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit)
        return;
    // The model's answer to our own keystroke must not move the cursor.
    const QString text = index.data(Qt::EditRole).toString();
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace halvio
