/*
 * Asks what to do with unsaved content and answers with the value of the pressed button. The
 * buttons are made from one list of label and value, each closes the sheet with its own value, and
 * showDialog supplies the result that is returned.
 */
#include "app/composer/draft_close_dialog.h"

#include "platform/ui/bottom_sheet.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

PageResult DraftCloseDialog::ask(QWidget* context) {
    auto* content = new QWidget;
    content->setObjectName(u"draftCloseDialog"_s);
    auto* layout = new QVBoxLayout(content);
    auto* icon = new QLabel;
    icon->setPixmap(Icons::pixmap(u"edit_note"_s, QColor(0x1565C0), 48));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto* title = new QLabel(u"هل تريد إكمال منشورك لاحقاً؟"_s);
    title->setAlignment(Qt::AlignCenter);
    QFont tf = title->font();
    tf.setBold(true);
    title->setFont(tf);
    layout->addWidget(title);
    auto* line = new QLabel(u"لديك محتوى غير محفوظ"_s);
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(line);
    // The second string is both the result and the end of the object name, so "save" gives
    // draft_save; changing one changes what callers receive.
    const QList<std::pair<QString, QString>> choices{
        {u"حفظ كمسودة"_s, u"save"_s},
        {u"تجاهل المنشور"_s, u"discard"_s},
        {u"متابعة التحرير"_s, u"cancel"_s},
    };
    for (const auto& [label, value] : choices) {
        auto* b = new QPushButton(label);
        b->setObjectName(u"draft_"_s + value);
        const QString result = value;
        // The lambda keeps its own copy of the string, and content as context ends the connection
        // when the dialog's widget is destroyed.
        QObject::connect(b, &QPushButton::clicked, content,
                         [content, result] { closeSheet(content, result); });
        layout->addWidget(b);
    }
    DialogOptions options;
    options.dismissible = false;
    return showDialog(context, content, options);
}

} // namespace halvio
