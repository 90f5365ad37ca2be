/*
 * Lets the user pick who may comment on a post and stores the choice. showCommentPermissionSheet
 * opens the sheet and waits for it to close; the save button closes it with the current selection,
 * while cancel and the close button pass no value. Only a passed value is written through the
 * posts API, after which a snack bar reports success or failure.
 */
#include "app/comments/controls/comment_permission_sheet.h"

#include "app/core/error_utils.h"
#include "app/posts/post_writes_api.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/theme_data.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

CommentPermissionSheet::CommentPermissionSheet(QString currentPermission, QWidget* parent)
    : QWidget(parent)
    , m_selection(std::move(currentPermission))
    , m_group(new QButtonGroup(this)) {
    setObjectName(u"commentPermissionSheet"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(u"إعدادات التعليقات"_s, this);
    title->setFont(ThemeData::of(title).font({18, QFont::Bold, {}}));
    header->addWidget(title);
    header->addStretch(1);
    auto* close = new QToolButton(this);
    close->setObjectName(u"commentPermissionClose"_s);
    close->setAccessibleName(u"إغلاق"_s);
    close->setIcon(Icons::icon(u"close"_s, palette().color(QPalette::WindowText), 24));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] { closeSheet(this); });
    header->addWidget(close);
    column->addLayout(header);

    // A value outside the three leaves every choice unmarked.
    m_group->setExclusive(false);
    // The same strings serve as choice, as object name suffix and as the value sent to the
    // backend, so a new entry needs a label in labelOf too.
    for (const QString& value : values()) {
        auto* choice = new QRadioButton(labelOf(value), this);
        choice->setObjectName(u"commentPermission_"_s + value);
        choice->setChecked(value == m_selection);
        connect(choice, &QRadioButton::clicked, this, [this, value] { choose(value); });
        m_group->addButton(choice);
        column->addWidget(choice);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto* cancel = new QPushButton(u"إلغاء"_s, this);
    cancel->setObjectName(u"commentPermissionCancel"_s);
    connect(cancel, &QPushButton::clicked, this, [this] { closeSheet(this); });
    auto* save = new QPushButton(u"حفظ"_s, this);
    save->setObjectName(u"commentPermissionSave"_s);
    save->setDefault(true);
    // The selection starts as the permission passed in, so saving without a click returns that
    // value unchanged.
    connect(save, &QPushButton::clicked, this, [this] { closeSheet(this, m_selection); });
    buttons->addWidget(cancel, 1);
    buttons->addWidget(save, 1);
    column->addLayout(buttons);
}

const QStringList& CommentPermissionSheet::values() {
    static const QStringList kValues{u"everyone"_s, u"followers"_s, u"none"_s};
    return kValues;
}

QString CommentPermissionSheet::labelOf(const QString& value) {
    if (value == u"everyone")
        return u"السماح للجميع بالتعليق"_s;
    if (value == u"followers")
        return u"السماح للمتابعين فقط"_s;
    if (value == u"none")
        return u"قفل التعليقات (تعطيل)"_s;
    // An unknown value is its own label.
    return value;
}

// With the group not exclusive, a click on the marked choice first unmarks it. Setting every
// button again restores the mark: clicking "followers" twice leaves "followers" checked and the
// other two clear.
void CommentPermissionSheet::choose(const QString& value) {
    m_selection = value;
    for (QAbstractButton* button : m_group->buttons())
        button->setChecked(button->objectName() == u"commentPermission_"_s + value);
}

// `posts` is a reference used after the sheet closes, so it must outlive the whole wait; the other
// values are held by the coroutine itself.
QCoro::Task<> showCommentPermissionSheet(QWidget* context, QString currentPermission,
                                         std::function<void(const QString&)> onChanged,
                                         QString postId, PostWritesApi& posts) {
    if (!context)
        co_return;
    // The calling widget may be gone by the time the sheet closes or the write ends.
    QPointer<QWidget> caller{context};
    BottomSheetOptions options;
    options.cornerRadius = 16;
    options.background = Qt::white;
    auto* sheet = new CommentPermissionSheet(std::move(currentPermission));
    const PageResult result = showBottomSheet(context, sheet, options);
    const QVariant closed = co_await result;
    if (!closed.isValid())
        co_return;
    const QString selection = closed.toString();
    QString failure;
    try {
        co_await posts.updatePostCommentPermission(postId, selection);
        // Runs only after the write succeeded and before the caller is checked, so it must not
        // count on `context` still being there.
        if (onChanged)
            onChanged(selection);
    } catch (const std::exception& e) {
        failure = ErrorUtils::errorText(e);
    }
    // Without the caller there is no place for the snack bar, but the write has already been made.
    if (!caller)
        co_return;
    SnackBarOptions look;
    if (failure.isEmpty()) {
        look.background = QColor(0xFF4CAF50);
        showSnackBar(caller, u"تم تحديث إعدادات التعليقات"_s, look);
    } else {
        look.background = QColor(0xFFF44336);
        showSnackBar(caller, u"فشل تحديث الإعدادات: "_s + failure, look);
    }
}

} // namespace halvio
