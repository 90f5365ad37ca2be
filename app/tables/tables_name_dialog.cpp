/*
 * Lays out the name prompt as a plain widget, shows it through showDialog and suspends until it
 * closes. Cancel closes it without a value, while save and the Return key close it with the
 * field's text, and the validity of the returned QVariant tells the two outcomes apart.
 */
#include "app/tables/tables_name_dialog.h"

#include "platform/ui/dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

QCoro::Task<std::optional<QString>> TablesNameDialog::ask(QWidget* context, QString title,
                                                          QString hint, QString prefill) {
    auto* content = new QWidget;
    content->setObjectName(u"tablesNameDialog"_s);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 12);
    auto* heading = new QLabel(title, content);
    heading->setObjectName(u"tablesNameDialogTitle"_s);
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    heading->setFont(f);
    column->addWidget(heading);
    auto* field = new QLineEdit(prefill, content);
    field->setObjectName(u"tablesNameField"_s);
    field->setPlaceholderText(hint);
    column->addWidget(field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(u"إلغاء"_s, content);
    cancel->setObjectName(u"tablesNameCancel"_s);
    cancel->setFlat(true);
    auto* save = new QPushButton(u"حفظ"_s, content);
    save->setObjectName(u"tablesNameSave"_s);
    save->setFlat(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, content, [content] { closeDialog(content); });
    // Shared by the button and the Return key so both give the same answer. "  Q1  " becomes "Q1",
    // and a field of spaces becomes an empty string, which callers must test for themselves.
    const auto accept = [content, field] { closeDialog(content, field->text().trimmed()); };
    QObject::connect(save, &QPushButton::clicked, content, accept);
    QObject::connect(field, &QLineEdit::returnPressed, content, accept);
    field->setFocus();
    // With the prefilled name selected, typing replaces it at once.
    field->selectAll();
    DialogOptions options;
    options.maxWidth = 420;
    const PageResult result = showDialog(context, content, options);
    const QVariant value = co_await result;
    // An empty string still makes a valid QVariant, so it comes back as an empty text and not as
    // none.
    if (!value.isValid())
        co_return std::nullopt;
    co_return value.toString();
}

} // namespace halvio
