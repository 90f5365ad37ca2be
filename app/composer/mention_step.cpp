/*
 * Loads the users a post can mention, shows them in a picker sheet and reports the choice through
 * two callbacks. Control runs straight down one coroutine: load, show, wait, report. What lasts
 * across the waits is the weak pointer to the context and the sheet pointer, which the insert
 * handler shares.
 */
#include "app/composer/mention_step.h"

#include "app/composer/composer_snack.h"
#include "app/composer/mention_picker_sheet.h"
#include "app/core/error_utils.h"
#include "platform/ui/bottom_sheet.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace halvio {

QCoro::Task<> MentionStep::ask(QWidget* context, Load load, QStringList selected,
                               std::function<void(const PickerUser&)> insert,
                               std::function<void(const QStringList&)> select) {
    QPointer<QWidget> self{context};
    QList<PickerUser> users;
    try {
        if (load)
            users = co_await load();
    } catch (const std::exception& e) {
        if (self)
            ComposerSnack::show(context, u"فشل في جلب المتابعين: "_s + ErrorUtils::errorText(e),
                                ComposerSnack::kFailure);
        co_return;
    }
    if (!self || users.isEmpty())
        co_return;
    MentionPickerSheet* sheet = nullptr;
    // The sheet pointer is captured by reference because the handler has to exist before the sheet
    // that takes it.
    auto onInsert = [self, &sheet, insert, select](const PickerUser& user) {
        if (!self)
            return;
        insert(user);
        if (sheet) {
            sheet->add(user.id);
            select(sheet->selection());
        }
    };
    sheet = new MentionPickerSheet(users, selected, onInsert);
    BottomSheetOptions options;
    options.maxHeightFraction = 1.0;
    const PageResult shown = showBottomSheet(context, sheet, options);
    const QVariant result = co_await shown;
    // The sheet is gone by now: the insert handler must not reach it any more.
    sheet = nullptr;
    if (!self)
        co_return;
    // An empty list still has the list type, so an emptied choice reaches select too; any other
    // result leaves the choice alone.
    if (result.metaType() == QMetaType::fromType<QStringList>())
        select(result.toStringList());
}

} // namespace halvio
