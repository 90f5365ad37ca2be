/*
 * Builds a one-field question box and hands it to showDialog, whose PageResult goes back to the
 * caller. Both buttons end it through closeSheet on the content widget, one with a value and one
 * without.
 */
#include "app/composer/activity_detail_dialog.h"

#include "app/composer/composer_rules.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

PageResult ActivityDetailDialog::ask(QWidget* context, const QString& activityTitle,
                                     const QString& hint) {
    auto* content = new QWidget;
    content->setObjectName(u"activityDetailDialog"_s);
    auto* layout = new QVBoxLayout(content);
    auto* title = new QLabel(ComposerRules::activityDialogTitle(activityTitle));
    QFont tf = title->font();
    tf.setBold(true);
    title->setFont(tf);
    layout->addWidget(title);
    auto* field = new QLineEdit;
    field->setObjectName(u"activityDetailField"_s);
    field->setPlaceholderText(hint);
    layout->addWidget(field);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(u"إلغاء"_s);
    cancel->setObjectName(u"activityDetailCancel"_s);
    auto* done = new QPushButton(u"تم"_s);
    done->setObjectName(u"activityDetailDone"_s);
    QObject::connect(cancel, &QPushButton::clicked, content, [content] { closeSheet(content); });
    // The text is read when the button is pressed, not when the dialog is built. An untouched
    // field, or one holding only blanks, closes with an empty string, which is a different call
    // from cancelling without a value.
    QObject::connect(done, &QPushButton::clicked, content,
                     [content, field] { closeSheet(content, field->text().trimmed()); });
    buttons->addWidget(cancel);
    buttons->addWidget(done);
    layout->addLayout(buttons);
    return showDialog(context, content);
}

} // namespace halvio
