// The menus of a threaded comment view and the moderation actions behind them.
#include "app/comments/thread/hierarchical_comment_widget.h"

#include "app/comments/comments_api.h"
#include "app/comments/thread/comment_reactions_sheet.h"
#include "app/comments/thread/comment_thread_context.h"
#include "app/comments/thread/comment_thread_rules.h"
#include "app/comments/thread/comment_thread_text.h"
#include "app/core/screen_opener.h"
#include "app/core/time_utils.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/confirm.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/network_image.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Builds the menu, the options sheet and the dialogs of a comment and carries out what is chosen
// in them. Both sheets close with an entry's name, which runMenuAction turns into one of the
// actions. Deleting, hiding and blocking meet in removeThen, which takes the comment out of the
// host's list first and gives it back when the backend step does not answer true; an edit does the
// same with the old text. The view can disappear during a co_await, so the actions copy what they
// need into locals and test a QPointer before they touch the view again.
const QColor kMenuGreen(0x4C, 0xAF, 0x50);
const QColor kMenuRed(0xF4, 0x43, 0x36);
const QColor kMenuOrange(0xFF, 0x98, 0x00);

// Messages go to the host's list while it is there: a view that its host removed still
// reports, a screen that closed stays silent.
void menuMessage(const QPointer<QWidget>& anchor, const QString& text, const QColor& colour) {
    if (!anchor)
        return;
    SnackBarOptions options;
    options.background = colour;
    options.textColor = Qt::white;
    showSnackBar(anchor, text, options);
}

// What one sheet row needs. `name` is the key of the table below, the object name of the row and
// the value the sheet closes with, so a new name also needs a branch in runMenuAction.
struct MenuEntry {
    QString name;
    QString glyph;
    QString label;
    QColor colour; // invalid: the default greys
};

// Looks the entry up in a table that is built on the first call and shared afterwards. A name that
// is not in the table gives an entry with empty texts and an invalid colour.
MenuEntry menuEntryFor(const QString& name, const QString& author) {
    static const QHash<QString, MenuEntry> entries{
        {u"commentMenuEdit"_s, {u"commentMenuEdit"_s, u"edit"_s, u"تعديل التعليق"_s, {}}},
        {u"commentMenuDelete"_s, {u"commentMenuDelete"_s, u"delete"_s, u"حذف التعليق"_s, kMenuRed}},
        {u"commentMenuReport"_s,
         {u"commentMenuReport"_s, u"report"_s, u"الإبلاغ عن التعليق"_s, {}}},
        {u"commentMenuBlock"_s, {u"commentMenuBlock"_s, u"block"_s, u"حظر "_s, kMenuRed}},
        {u"commentOptionEdit"_s, {u"commentOptionEdit"_s, u"edit"_s, u"تعديل التعليق"_s, {}}},
        {u"commentOptionDelete"_s, {u"commentOptionDelete"_s, u"delete"_s, u"حذف التعليق"_s, {}}},
        {u"commentOptionProfile"_s,
         {u"commentOptionProfile"_s, u"person"_s, u"عرض الملف الشخصي"_s, {}}},
        {u"commentOptionHide"_s,
         {u"commentOptionHide"_s, u"visibility_off"_s, u"إخفاء التعليق"_s, {}}},
        {u"commentOptionReport"_s,
         {u"commentOptionReport"_s, u"report"_s, u"الإبلاغ عن التعليق"_s, {}}},
    };
    MenuEntry entry = entries.value(name);
    // The block label ends with a space and is completed with the author, so an author X reads
    // «حظر X». `entry` is a copy of the table's value, so the name added here does not reach the
    // next menu.
    if (name == u"commentMenuBlock"_s)
        entry.label += author;
    return entry;
}

// One entry of a comment sheet: the glyph at the reading start and the label beside it, drawn
// here because a styled push button puts its icon and its text on opposite sides when it runs
// right to left.
class MenuRowButton : public QPushButton {
public:
    MenuRowButton(const QIcon& icon, const QString& label, const QColor& textColour, int glyph,
                  QWidget* parent)
        : QPushButton(icon, label, parent)
        , m_textColour(textColour) {
        setIconSize(QSize(glyph, glyph));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // The style draws only the button's own surface and states. With the text and icon left in
        // the option it would place a second pair beside the one painted below.
        option.text.clear();
        option.icon = QIcon();
        painter.drawControl(QStyle::CE_PushButton, option);
        // The glyph is set first and the label takes the rest, 16 pixels away. In a row 300 wide
        // with a 24 pixel glyph, right to left, the area runs from 16 to 283, the glyph from 260
        // to 283 and the label from 16 to 244.
        const QRect area = rect().adjusted(16, 0, -16, 0);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        QRect glyph(QPoint(), iconSize());
        glyph.moveCenter(area.center());
        if (rtl)
            glyph.moveRight(area.right());
        else
            glyph.moveLeft(area.left());
        icon().paint(&painter, glyph);
        QRect label = area;
        if (rtl)
            label.setRight(glyph.left() - 16);
        else
            label.setLeft(glyph.right() + 16);
        painter.setPen(m_textColour);
        // The side is already chosen from `rtl`. Without AlignAbsolute Qt would mirror left and
        // right once more in a right-to-left layout and push the label to the far edge.
        painter.drawText(
            label, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft),
            text());
    }

private:
    QColor m_textColour;
};

// Makes a row for either sheet. Glyph and text colours are separate arguments because the options
// sheet draws its glyphs in the secondary colour and its labels in the main one.
QPushButton* menuRow(const MenuEntry& entry, const QColor& glyphColour, const QColor& textColour,
                     int glyphSize, QWidget* parent) {
    auto* button = new MenuRowButton(Icons::icon(entry.glyph, glyphColour, glyphSize), entry.label,
                                     textColour, glyphSize, parent);
    button->setObjectName(entry.name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(44);
    QFont f = button->font();
    f.setWeight(QFont::Medium);
    button->setFont(f);
    button->setStyleSheet(u"border:none;"_s);
    return button;
}

QLabel* menuText(const QString& text, int pixels, QFont::Weight weight, const QColor& colour) {
    QLabel* label = commentThreadLabel(text, pixels, weight, colour);
    label->setWordWrap(true);
    return label;
}

// The list that holds the outermost view of this thread: where messages of its actions go.
QPointer<QWidget> menuAnchorOf(QWidget* view) {
    // The walk goes on to the last ancestor instead of stopping at the first match, so `top` ends
    // as the outermost comment view. For a reply inside a top-level view inside a list, the list
    // is returned; a view without a parent is its own anchor.
    QWidget* top = view;
    for (QWidget* w = view->parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<HierarchicalCommentWidget*>(w))
            top = w;
    }
    return QPointer<QWidget>(top->parentWidget() ? top->parentWidget() : top);
}

} // namespace

// Opens the short menu. CommentThreadRules picks the entries from the comment and from whether it
// is the reader's own; the choice arrives later through `then`, after this method has returned.
void HierarchicalCommentWidget::_showCommentMenu() {
    const QStringList names = CommentThreadRules::shortMenuEntries(m_comment, isOwn());
    auto* content = new QWidget;
    content->setObjectName(u"commentMenuSheet"_s);
    content->setLayoutDirection(Qt::RightToLeft);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 20, 0, 20);
    col->setSpacing(0);
    for (const QString& name : names) {
        const MenuEntry entry = menuEntryFor(name, displayName());
        // An entry with its own colour, such as the red delete, uses it for glyph and label alike.
        // The others get a lighter grey for the glyph and a darker one for the label.
        auto* row =
            menuRow(entry, entry.colour.isValid() ? entry.colour : QColor(0x61, 0x61, 0x61),
                    entry.colour.isValid() ? entry.colour : QColor(0x42, 0x42, 0x42), 24, content);
        // `content` is the receiver, so the connection ends with the sheet. `name` is captured by
        // value because the loop variable is gone by the time of a click.
        connect(row, &QPushButton::clicked, content,
                [content, name] { closeSheet(content, name); });
        col->addWidget(row);
    }
    BottomSheetOptions options;
    options.cornerRadius = 20;
    const PageResult result = showBottomSheet(this, content, options);
    // A result that carries no value becomes an empty string here, matches no branch of
    // runMenuAction and starts nothing.
    result.then(this, [this](const QVariant& chosen) { runMenuAction(chosen.toString()); });
}

// Opens the longer sheet, with the author and the comment's age above the entries. Here the
// entries depend on ownership alone, not on the comment as in the short menu.
void HierarchicalCommentWidget::_showCommentOptions() {
    const bool own = isOwn();
    const bool dark = ThemeData::of(this).isDark();
    // The last number is the alpha: 222 of 255 is about 87 % black, and 178 of 255 in the next
    // line about 70 % white, so the texts blend with the sheet's background.
    const QColor text = dark ? Qt::white : QColor(0, 0, 0, 222);
    const QColor secondary = dark ? QColor(255, 255, 255, 178) : QColor(0x75, 0x75, 0x75);
    auto* content = new QWidget;
    content->setObjectName(u"commentOptionsSheet"_s);
    content->setLayoutDirection(Qt::RightToLeft);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 16);
    col->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 8, 16, 8);
    header->setSpacing(12);
    // Without an avatar address a person glyph of the same 40 pixels stands in, so the name beside
    // it keeps its place.
    if (m_comment.userAvatar.isEmpty()) {
        auto* person = new QLabel(content);
        person->setPixmap(Icons::pixmap(u"person"_s, secondary, 40, devicePixelRatioF()));
        header->addWidget(person);
    } else {
        auto* avatar = new NetworkImage(QUrl(m_comment.userAvatar), content);
        avatar->setCircle(true);
        avatar->setFixedSize(40, 40);
        header->addWidget(avatar);
    }
    auto* names = new QVBoxLayout;
    auto* name = menuText(displayName(), 16, QFont::Bold, text);
    name->setObjectName(u"commentOptionsName"_s);
    names->addWidget(name);
    names->addWidget(
        menuText(formatRelativeTime(m_comment.createdAt), 12, QFont::Normal, secondary));
    header->addLayout(names, 1);
    col->addLayout(header);
    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    col->addWidget(divider);

    for (const QString& entryName : CommentThreadRules::optionsSheetEntries(own)) {
        // The entry's own colour is not consulted in this sheet: each row gets the theme's two
        // colours chosen above.
        auto* row = menuRow(menuEntryFor(entryName, displayName()), secondary, text, 20, content);
        connect(row, &QPushButton::clicked, content,
                [content, entryName] { closeSheet(content, entryName); });
        col->addWidget(row);
    }
    BottomSheetOptions options;
    options.cornerRadius = 20;
    options.background = dark ? QColor(0x1B, 0x1B, 0x1B) : QColor(Qt::white);
    const PageResult result = showBottomSheet(this, content, options);
    result.then(this, [this](const QVariant& chosen) { runMenuAction(chosen.toString()); });
}

// Maps the names from both sheets onto one set of actions, so the edit, delete and report entries
// of either sheet end in the same code. The coroutines are started with spawn and not waited for;
// an unknown or empty name falls through without effect.
void HierarchicalCommentWidget::runMenuAction(const QString& entry) {
    if (entry == u"commentMenuEdit"_s || entry == u"commentOptionEdit"_s)
        spawn(_editComment(), u"comment edit"_s);
    else if (entry == u"commentMenuDelete"_s || entry == u"commentOptionDelete"_s)
        spawn(_deleteComment(), u"comment delete"_s);
    else if (entry == u"commentMenuReport"_s || entry == u"commentOptionReport"_s)
        spawn(_reportComment(), u"comment report"_s);
    else if (entry == u"commentMenuBlock"_s)
        spawn(_blockUser(), u"comment block"_s);
    else if (entry == u"commentOptionHide"_s)
        spawn(_hideComment(), u"comment hide"_s);
    else if (entry == u"commentOptionProfile"_s)
        _viewUserProfile(m_comment.userId);
}

// Asks for the new text in a dialog filled with what the card shows now, which after an earlier
// edit is the edited text, and hands the answer to _performEditComment.
QCoro::Task<> HierarchicalCommentWidget::_editComment() {
    QPointer self{this};
    auto* content = new QWidget;
    content->setObjectName(u"commentEditDialog"_s);
    content->setLayoutDirection(Qt::RightToLeft);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 20, 20, 12);
    col->setSpacing(12);
    col->addWidget(menuText(u"تعديل التعليق"_s, 18, QFont::Bold, {}));
    auto* field = new QPlainTextEdit(content);
    field->setObjectName(u"commentEditField"_s);
    field->setPlaceholderText(u"اكتب تعليقك..."_s);
    field->setPlainText(shownText());
    // Room for three lines plus 16 pixels for the frame and margins: a line spacing of 20 gives a
    // height of 76. Longer texts scroll inside the field.
    field->setFixedHeight(field->fontMetrics().lineSpacing() * 3 + 16);
    col->addWidget(field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(u"إلغاء"_s, content);
    cancel->setObjectName(u"commentEditCancel"_s);
    cancel->setFlat(true);
    // Cancel closes without a value, which the check after the wait sees as an invalid QVariant.
    // Save sends a string, valid even when empty, so an emptied field reaches the message further
    // down instead of passing for a cancel.
    connect(cancel, &QPushButton::clicked, content, [content] { closeDialog(content); });
    auto* save = new QPushButton(u"حفظ"_s, content);
    save->setObjectName(u"commentEditSave"_s);
    connect(save, &QPushButton::clicked, content,
            [content, field] { closeDialog(content, field->toPlainText()); });
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    col->addLayout(buttons);
    DialogOptions options;
    options.dismissible = true;
    const PageResult result = showDialog(this, content, options);
    const QVariant answer = co_await result;
    if (!self || !answer.isValid())
        co_return;
    const QString text = answer.toString();
    // Trimming serves this test only. A text that passes is sent on as typed, with its outer
    // spaces.
    if (text.trimmed().isEmpty()) {
        // An empty edit would wipe the comment; it is refused before anything changes.
        menuMessage(QPointer<QWidget>(this), u"لا يمكن حفظ تعليق فارغ"_s, kMenuOrange);
        co_return;
    }
    const QString id = m_comment.id;
    co_await _performEditComment(id, text);
}

// Shows the edit at once in the card and in the host's list, then asks the backend. The arguments
// are taken by value because they are still needed after the wait.
QCoro::Task<> HierarchicalCommentWidget::_performEditComment(QString commentId, QString text) {
    QPointer self{this};
    const QPointer<QWidget> anchor = menuAnchorOf(this);
    const CommentThreadCallbacks callbacks = m_callbacks;
    CommentsApi* api = m_context->comments;
    // Has to be read before setShownText below: it is the text that returns when the edit is
    // refused.
    const QString old = shownText();
    setShownText(text);
    if (callbacks.onEdit)
        callbacks.onEdit(commentId, text);
    bool saved = false;
    // Without a comments API `saved` stays false, so the edit takes the same way back as a refused
    // one.
    if (api) {
        const QString id = commentId;
        const QString sent = text;
        saved = co_await api->editComment(id, sent);
    }
    if (saved) {
        if (self)
            menuMessage(anchor, u"تم تعديل التعليق"_s, kMenuGreen);
        co_return;
    }
    // Refused: the old text comes back, in the host's list and here.
    if (callbacks.onEdit)
        callbacks.onEdit(commentId, old);
    // The view may have gone during the wait, and only the card depends on it. The host's callback
    // above and the message below work from local copies.
    if (self)
        self->setShownText(old);
    menuMessage(anchor, u"فشل في تعديل التعليق"_s, kMenuRed);
}

// The comment leaves the host's list at once; `step` asks the backend, and what it refuses
// is put back. Nothing here touches the view after the removal: the host may have taken it.
QCoro::Task<> HierarchicalCommentWidget::removeThen(std::function<QCoro::Task<bool>()> step,
                                                    QString done, QString failed) {
    // Everything needed later is copied here, before onDelete runs. That call may destroy this
    // view, and with it m_callbacks and m_comment, while the coroutine goes on with its own
    // copies.
    const QPointer<QWidget> anchor = menuAnchorOf(this);
    const CommentThreadCallbacks callbacks = m_callbacks;
    const Comment comment = m_comment;
    if (callbacks.onDelete)
        callbacks.onDelete(comment.id);
    bool accepted = false;
    // An empty `step` means there is no backend operation to call. `accepted` then stays false, so
    // the comment is put back and the failure text shown.
    if (step) {
        QCoro::Task<bool> asked = step();
        accepted = co_await std::move(asked);
    }
    if (accepted) {
        menuMessage(anchor, done, kMenuGreen);
        co_return;
    }
    if (callbacks.onRestore)
        callbacks.onRestore(comment);
    menuMessage(anchor, failed, kMenuRed);
}

// Asks a yes or no question and derives three object names from `name`: "commentDelete" gives
// commentDeleteQuestion, commentDeleteConfirm and commentDeleteCancel. It reads no member after
// the wait; callers must check that the view still exists before they go on.
QCoro::Task<bool> HierarchicalCommentWidget::confirmed(QString title, QString message,
                                                       QString confirmText, QString name) {
    ConfirmOptions question;
    question.title = title;
    question.message = message;
    question.confirmText = confirmText;
    question.objectName = name + u"Question"_s;
    question.confirmObjectName = name + u"Confirm"_s;
    question.cancelObjectName = name + u"Cancel"_s;
    const bool agreed = co_await confirm(this, question);
    co_return agreed;
}

QCoro::Task<> HierarchicalCommentWidget::_deleteComment() {
    QPointer self{this};
    const QString title = u"حذف التعليق"_s;
    const QString message = u"هل أنت متأكد من حذف هذا التعليق؟"_s;
    const QString action = u"حذف"_s;
    const QString name = u"commentDelete"_s;
    const bool agreed = co_await confirmed(title, message, action, name);
    if (!self || !agreed)
        co_return;
    CommentsApi* api = m_context->comments;
    const QString id = m_comment.id;
    // Captures the API pointer and the id by value, not the view, because removeThen calls the
    // step after the host has been told to drop the comment.
    std::function<QCoro::Task<bool>()> step;
    if (api)
        step = [api, id]() { return api->deleteComment(id); };
    const QString done = u"تم حذف التعليق"_s;
    const QString failed = u"فشل في حذف التعليق"_s;
    co_await removeThen(step, done, failed);
}

QCoro::Task<> HierarchicalCommentWidget::_hideComment() {
    CommentsApi* api = m_context->comments;
    // Hiding asks no question, so this check comes before any change: without a way to remove the
    // comment or to tell the backend, the list is left as it is.
    if (!m_callbacks.onDelete || !api) {
        menuMessage(menuAnchorOf(this), u"فشل في إخفاء التعليق"_s, kMenuRed);
        co_return;
    }
    const QString id = m_comment.id;
    // Not hidden for the reader (the operation answers false): it belongs in the list again.
    const std::function<QCoro::Task<bool>()> step = [api, id]() { return api->hideComment(id); };
    const QString done = u"تم إخفاء التعليق"_s;
    const QString failed = u"فشل في إخفاء التعليق"_s;
    co_await removeThen(step, done, failed);
}

// Offers the fixed reasons of CommentThreadRules as buttons. The dialog closes with the text of
// the chosen reason, and that same text is what _submitReport sends.
QCoro::Task<> HierarchicalCommentWidget::_reportComment() {
    QPointer self{this};
    auto* content = new QWidget;
    content->setObjectName(u"commentReportDialog"_s);
    content->setLayoutDirection(Qt::RightToLeft);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 20, 20, 12);
    col->setSpacing(0);
    col->addWidget(menuText(u"الإبلاغ عن التعليق"_s, 18, QFont::Bold, {}));
    col->addSpacing(12);
    col->addWidget(menuText(u"اختر سبب الإبلاغ:"_s, 14, QFont::Normal, {}));
    col->addSpacing(16);
    const QStringList& reasons = CommentThreadRules::reportReasons();
    for (qsizetype i = 0; i < reasons.size(); ++i) {
        const QString reason = reasons.at(i);
        auto* row = new QPushButton(reason, content);
        // Object names count from 1, so the first reason is commentReportReason1.
        row->setObjectName(u"commentReportReason"_s + QString::number(i + 1));
        row->setFlat(true);
        row->setMinimumHeight(40);
        row->setStyleSheet(u"text-align:right;padding:0 8px;"_s);
        connect(row, &QPushButton::clicked, content,
                [content, reason] { closeDialog(content, reason); });
        col->addWidget(row);
    }
    auto* cancel = new QPushButton(u"إلغاء"_s, content);
    cancel->setObjectName(u"commentReportCancel"_s);
    cancel->setFlat(true);
    connect(cancel, &QPushButton::clicked, content, [content] { closeDialog(content); });
    col->addWidget(cancel, 0, Qt::AlignLeft);
    const PageResult result = showDialog(this, content);
    const QVariant answer = co_await result;
    if (!self || !answer.isValid())
        co_return;
    const QString reason = answer.toString();
    co_await _submitReport(reason);
}

// Sends the report and leaves the list alone: a reported comment stays visible. A missing API ends
// in the failure message.
QCoro::Task<> HierarchicalCommentWidget::_submitReport(QString reason) {
    QPointer self{this};
    const QPointer<QWidget> anchor = menuAnchorOf(this);
    CommentsApi* api = m_context->comments;
    bool stored = false;
    if (api) {
        const QString id = m_comment.id;
        stored = co_await api->reportComment(id, reason);
    }
    // Unlike a removal, a report stays silent when its view has gone in the meantime, whatever the
    // backend answered.
    if (!self)
        co_return;
    if (stored)
        menuMessage(anchor, u"تم إرسال البلاغ بنجاح"_s, kMenuGreen);
    else
        menuMessage(anchor, u"فشل في إرسال البلاغ"_s, kMenuRed);
}

// Asks first, then takes this comment out of the list while the block is sent. A refused block
// brings the comment back through removeThen.
QCoro::Task<> HierarchicalCommentWidget::_blockUser() {
    QPointer self{this};
    const QString title = u"حظر المستخدم"_s;
    const QString message = u"هل أنت متأكد من حظر "_s + displayName() + u"؟"_s;
    const QString action = u"حظر"_s;
    const QString name = u"commentBlock"_s;
    const bool agreed = co_await confirmed(title, message, action, name);
    if (!self || !agreed)
        co_return;
    const auto block = m_context->blockUser;
    const QString userId = m_comment.userId;
    std::function<QCoro::Task<bool>()> step;
    if (block) {
        // blockUser reports failure by throwing, while removeThen wants a bool: returning normally
        // counts as true, a std::exception as false. The captures live in the function object,
        // which removeThen keeps as its own parameter until the answer is in; a coroutine lambda
        // would otherwise lose them at its first suspension.
        step = [block, userId]() -> QCoro::Task<bool> {
            try {
                co_await block(userId);
            } catch (const std::exception&) {
                co_return false;
            }
            co_return true;
        };
    }
    const QString done = u"تم حظر المستخدم"_s;
    const QString failed = u"فشل في حظر المستخدم"_s;
    co_await removeThen(step, done, failed);
}

// An opener supplied by the screen's context goes before the general ScreenOpener. An empty id
// opens nothing.
void HierarchicalCommentWidget::_viewUserProfile(const QString& userId) {
    if (userId.isEmpty())
        return;
    if (m_context->openProfile)
        m_context->openProfile(userId);
    else
        ScreenOpener::of(this).openProfile(this, userId, QString());
}

void HierarchicalCommentWidget::_showCommentReactionsSheet(const QString& commentId) {
    // The sheet takes the API by reference, so without one there is nothing to build it on and no
    // sheet opens.
    if (!m_context->comments)
        return;
    auto* content = new CommentReactionsSheet(*m_context->comments, commentId);
    BottomSheetOptions options;
    options.cornerRadius = 20;
    options.heightFraction = 0.5;
    showBottomSheet(this, content, options);
}

} // namespace halvio
