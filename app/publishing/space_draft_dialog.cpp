/*
 * Picks the wording for the post's target, builds a panel of labels and buttons with it, and hands
 * the panel to showDialog(). Each button closes the sheet with a fixed string, and that string is
 * the answer the caller acts on.
 */
#include "app/publishing/space_draft_dialog.h"

#include "platform/ui/bottom_sheet.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

using namespace Qt::StringLiterals;

namespace halvio {

PageResult SpaceDraftDialog::ask(QWidget* context, PublishingRules::Route route,
                                 const QString& targetName, bool unsaved) {
    // These defaults serve each route other than Space and Community; targetName is used only in
    // those two branches.
    QString title = u"هل تريد إكمال منشورك لاحقاً؟"_s;
    QString line = u"يمكنك حفظ المسودة والرجوع إليها لاحقاً لمتابعة النشر."_s;
    QString note = u"لديك محتوى غير محفوظ"_s;
    QString icon = u"edit_note"_s;
    if (route == PublishingRules::Route::Space) {
        title = u"هل تريد إكمال منشور المساحة لاحقاً؟"_s;
        line = u"يمكنك حفظ المسودة والرجوع إليها لاحقاً لمتابعة النشر في مساحة \""_s + targetName +
               u"\"."_s;
        note = u"لديك محتوى غير محفوظ في هذه المساحة"_s;
        icon = u"dashboard"_s;
    } else if (route == PublishingRules::Route::Community) {
        title = u"هل تريد إكمال منشور المجتمع لاحقاً؟"_s;
        line = u"يمكنك حفظ المسودة والرجوع إليها لاحقاً لمتابعة النشر في مجتمع \""_s + targetName +
               u"\"."_s;
        note = u"لديك محتوى غير محفوظ في هذا المجتمع"_s;
        icon = u"groups"_s;
    }

    auto* dialog = new QWidget;
    dialog->setObjectName(u"spaceDraftDialog"_s);
    auto* layout = new QVBoxLayout(dialog);
    auto* head = new QHBoxLayout;
    auto* glyph = new QLabel;
    glyph->setPixmap(Icons::pixmap(icon, QColor(0x15, 0x65, 0xC0), 28));
    head->addWidget(glyph);
    auto* heading = new QLabel(title);
    heading->setWordWrap(true);
    QFont hf = heading->font();
    hf.setBold(true);
    heading->setFont(hf);
    head->addWidget(heading, 1);
    layout->addLayout(head);
    auto* body = new QLabel(line);
    body->setWordWrap(true);
    layout->addWidget(body);
    if (unsaved) {
        auto* info = new QLabel(note);
        info->setObjectName(u"draftUnsavedNote"_s);
        info->setWordWrap(true);
        info->setStyleSheet(u"background:%1;color:%2;border-radius:8px;padding:8px;"_s.arg(
            QColor(0xE3, 0xF2, 0xFD).name(), QColor(0x0D, 0x47, 0xA1).name()));
        layout->addWidget(info);
    }
    // Label, result and object name of each button, in display order. The last two both answer
    // "cancel", so the result does not tell them apart.
    const QList<std::tuple<QString, QString, QString>> choices{
        {u"حفظ كمسودة"_s, u"save"_s, u"draft_save"_s},
        {u"تجاهل المنشور"_s, u"discard"_s, u"draft_discard"_s},
        {u"متابعة التحرير"_s, u"cancel"_s, u"draft_continue"_s},
        {u"العودة للتحرير"_s, u"cancel"_s, u"draft_back"_s},
    };
    for (const auto& [label, value, objectName] : choices) {
        auto* b = new QPushButton(label);
        b->setObjectName(objectName);
        // Save is filled and discard is outlined, with arg() putting the same red into both %1
        // marks. The flat look is chosen by object name because the two cancel buttons share a
        // value.
        if (value == u"save")
            b->setStyleSheet(
                u"QPushButton{background:%1;color:%2;border-radius:8px;padding:8px;}"_s.arg(
                    QColor(0x15, 0x65, 0xC0).name(), QColor(Qt::white).name()));
        else if (value == u"discard")
            b->setStyleSheet(
                u"QPushButton{color:%1;border:1px solid %1;border-radius:8px;padding:8px;}"_s.arg(
                    QColor(0xC6, 0x28, 0x28).name()));
        else if (objectName == u"draft_back")
            b->setFlat(true);
        // A named copy, since a lambda cannot capture a structured binding before C++20. The
        // lambda keeps its own string because the loop's variables are gone by the time of a
        // click.
        const QString result = value;
        QObject::connect(b, &QPushButton::clicked, dialog,
                         [dialog, result] { closeSheet(dialog, result); });
        layout->addWidget(b);
    }
    DialogOptions options;
    // Leaves the buttons as the way out, so that the caller gets one of the three strings.
    options.dismissible = false;
    return showDialog(context, dialog, options);
}

} // namespace halvio
