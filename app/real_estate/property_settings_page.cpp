/*
 * Shows the settings of one listing from a local copy, _property, and redraws all cards through
 * render() whenever that copy, the chats or the busy state change. The constructor draws at once
 * and then starts two loads, which each redraw when they finish. Changes go from a click handler
 * through runWrite, which admits one write at a time, to writeColumns or deleteNow; the copy
 * changes only after the service has succeeded. The page can be destroyed during any co_await, so
 * coroutines that touch it afterwards hold a QPointer and test it first.
 */
#include "app/real_estate/property_settings_page.h"

#include "app/real_estate/edit_property_page.h"
#include "app/real_estate/property_chat_page.h"
#include "app/real_estate/property_rules.h"
#include "app/real_estate/real_estate_ui.h"
#include "platform/ui/confirm.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Title and subtitle share the button's text, split by a line break. The name is the object name
// and need not be unique: all chat rows use the same one.
QPushButton* rowButton(const QString& title, const QString& subtitle, const QString& icon,
                       const QString& name, QWidget* parent) {
    auto* b = new QPushButton(Icons::icon(icon), title + u"\n"_s + subtitle, parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setStyleSheet(u"text-align: right;"_s);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

PropertySettingsPage::PropertySettingsPage(RealEstateContext context, RealEstateProperty listing,
                                           QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , _property(std::move(listing)) {
    setObjectName(u"propertySettingsPage"_s);
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(real_estate_ui::appBar(this, u"إعدادات العقار"_s, u"propertySettingsBack"_s));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"propertySettingsScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // m_inner and m_content must be set before render() runs, since card() makes its frames
    // children of the first and render() fills the second.
    m_inner = new QWidget;
    m_content = new QVBoxLayout(m_inner);
    m_content->setContentsMargins(16, 16, 16, 16);
    m_content->setSpacing(16);
    scroll->setWidget(m_inner);
    column->addWidget(scroll, 1);
    // Draws from the listing passed in, so the page has content before either load has answered.
    render();
    spawn(_refreshProperty(), u"listing settings"_s);
    spawn(_loadChats(), u"listing chats"_s);
}

// Returns the framed card and, through body, the layout under its heading, to which the caller
// adds its rows. body is written without a check and must not be null; the caller still has to add
// the card to m_content.
QWidget* PropertySettingsPage::card(const QString& title, const QString& icon, QVBoxLayout** body) {
    auto* frame = new QFrame(m_inner);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(frame);
    auto* head = new QHBoxLayout;
    auto* glyph = new QLabel(frame);
    glyph->setPixmap(Icons::pixmap(icon, ThemeData::of(this).colors.primary, 22));
    head->addWidget(glyph);
    head->addWidget(real_estate_ui::heading(title, frame), 1);
    column->addLayout(head);
    *body = column;
    return frame;
}

// Throws away every card and builds them anew, so no widget made here may be kept in a member or
// used after the next call. The click handlers capture the page rather than p and so read
// _property as it is when clicked.
void PropertySettingsPage::render() {
    // takeAt hands the layout item over to the caller, hence the delete. The stretch at the end is
    // an item too, but has no widget.
    while (QLayoutItem* item = m_content->takeAt(0)) {
        // Deletion waits for the event loop because a click on one of these very widgets can lead
        // here through runWrite; deleting at once would destroy the sender while its signal is
        // still running.
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // Each card() call points this at the new card's layout, so a card's rows must be added before
    // the next card is made.
    QVBoxLayout* body = nullptr;
    const RealEstateProperty& p = _property;

    QWidget* info = card(u"معلومات العقار"_s, u"info"_s, &body);
    info->setObjectName(u"propertySettingsInfo"_s);
    body->addWidget(new QLabel(p.title, info));
    auto* facts = new QLabel(u"👁 "_s + QString::number(p.viewsCount) + u" مشاهدة    📅 منذ "_s +
                                 QString::number(p.daysSinceCreated()) + u" يوم"_s,
                             info);
    facts->setObjectName(u"propertySettingsFacts"_s);
    body->addWidget(facts);
    auto* status = new QLabel(p.isActive ? u"نشط"_s : u"مخفي"_s, info);
    status->setObjectName(u"propertySettingsStatus"_s);
    QPalette sp = status->palette();
    sp.setColor(QPalette::WindowText,
                p.isActive ? QColor(0x2E, 0x7D, 0x32) : QColor(0xC6, 0x28, 0x28));
    status->setPalette(sp);
    body->addWidget(status);
    m_content->addWidget(info);

    QWidget* privacy = card(u"إعدادات الخصوصية"_s, u"lock"_s, &body);
    auto* messages =
        new QCheckBox(u"السماح بالرسائل داخل التطبيق — يمكن للمهتمين مراسلتك مباشرة"_s, privacy);
    messages->setObjectName(u"propertySettingsMessages"_s);
    messages->setChecked(p.allowAppMessages);
    // Reflects isBusy() only as of this draw, which is why runWrite redraws both after starting a
    // write and after it ends.
    messages->setEnabled(!isBusy());
    // clicked, unlike toggled, isn't emitted by setChecked, so drawing the state can't start a
    // write. The box already shows the new state at this point; if the write fails, the redraw
    // from the unchanged _property puts it back.
    connect(messages, &QCheckBox::clicked, this,
            [this](bool on) { spawn(_updateAllowMessages(on), u"listing messages"_s); });
    body->addWidget(messages);
    auto* phone = rowButton(u"رقم الهاتف"_s, p.contactPhone.value_or(u"غير محدد"_s), u"phone"_s,
                            u"propertySettingsPhone"_s, privacy);
    connect(phone, &QPushButton::clicked, this,
            [this] { spawn(_editContactInfo(u"phone"_s), u"listing contact"_s); });
    body->addWidget(phone);
    auto* whatsapp = rowButton(u"رقم الواتساب"_s, p.contactWhatsapp.value_or(u"غير محدد"_s),
                               u"chat"_s, u"propertySettingsWhatsapp"_s, privacy);
    connect(whatsapp, &QPushButton::clicked, this,
            [this] { spawn(_editContactInfo(u"whatsapp"_s), u"listing contact"_s); });
    body->addWidget(whatsapp);
    m_content->addWidget(privacy);

    QWidget* display = card(u"إعدادات العرض"_s, u"visibility"_s, &body);
    // The label states the visibility in words, so it is right only because a finished write
    // redraws the card.
    auto* visible = new QCheckBox(
        u"إظهار العقار — "_s + (p.isActive ? u"العقار مرئي للجميع"_s : u"العقار مخفي عن الجميع"_s),
        display);
    visible->setObjectName(u"propertySettingsVisible"_s);
    visible->setChecked(p.isActive);
    visible->setEnabled(!isBusy());
    connect(visible, &QCheckBox::clicked, this,
            [this](bool on) { spawn(_toggleVisibility(on), u"listing visibility"_s); });
    body->addWidget(visible);
    // A hidden listing gets no upgrade row; for an active one the row only shows a notice and
    // writes nothing.
    if (p.isActive) {
        auto* upgrade = rowButton(u"ترقية إلى مميز  (قريباً)"_s, u"اجعل عقارك يظهر في المقدمة"_s,
                                  u"star"_s, u"propertySettingsUpgrade"_s, display);
        connect(upgrade, &QPushButton::clicked, this,
                [this] { real_estate_ui::info(this, u"ميزة الترقية ستكون متاحة قريباً"_s); });
        body->addWidget(upgrade);
    }
    m_content->addWidget(display);

    QWidget* actions = card(u"إجراءات العقار"_s, u"build"_s, &body);
    auto* edit = rowButton(u"تعديل العقار"_s, u"تحديث معلومات وتفاصيل العقار"_s, u"edit"_s,
                           u"propertySettingsEdit"_s, actions);
    connect(edit, &QPushButton::clicked, this,
            [this] { spawn(_editProperty(), u"edit listing"_s); });
    body->addWidget(edit);
    auto* share = rowButton(u"مشاركة العقار"_s, u"شارك العقار مع الأصدقاء"_s, u"share"_s,
                            u"propertySettingsShare"_s, actions);
    connect(share, &QPushButton::clicked, this, &PropertySettingsPage::_shareProperty);
    body->addWidget(share);
    auto* stats = rowButton(u"إحصائيات العقار"_s, u"عرض تفاصيل المشاهدات والاهتمام"_s,
                            u"bar_chart"_s, u"propertySettingsStats"_s, actions);
    connect(stats, &QPushButton::clicked, this,
            [this] { spawn(_showStatistics(), u"listing statistics"_s); });
    body->addWidget(stats);
    m_content->addWidget(actions);

    // The owner reaches each interested user's chat from here.
    QWidget* chats = card(u"محادثات العقار"_s, u"forum"_s, &body);
    chats->setObjectName(u"propertySettingsChats"_s);
    if (_chats.isEmpty())
        body->addWidget(new QLabel(u"لا توجد محادثات بعد"_s, chats));
    for (const OwnerPropertyChat& c : _chats) {
        const QString name = c.buyerName.isEmpty() ? u"مستخدم"_s : c.buyerName;
        // The time is turned to local time before formatting, and the message preview below is cut
        // to its first 80 UTF-16 units.
        const QString when = c.lastTime.toLocalTime().toString(u"yyyy/MM/dd HH:mm"_s);
        auto* row = rowButton(name + u"  ·  "_s + when, c.lastMessage.left(80), u"person"_s,
                              u"propertySettingsChat"_s, chats);
        // The chat is captured by value: c refers to an element of _chats, which _loadChats
        // replaces while the row may still exist.
        connect(row, &QPushButton::clicked, this, [this, c] { openChat(c); });
        body->addWidget(row);
    }
    m_content->addWidget(chats);

    QWidget* danger = card(u"إجراءات خطيرة"_s, u"warning"_s, &body);
    auto* remove = rowButton(u"حذف العقار نهائياً"_s, u"لا يمكن التراجع عن هذا الإجراء"_s,
                             u"delete_forever"_s, u"propertySettingsDelete"_s, danger);
    connect(remove, &QPushButton::clicked, this,
            [this] { spawn(_deleteProperty(), u"delete listing"_s); });
    body->addWidget(remove);
    m_content->addWidget(danger);
    // Takes up the spare height so that the cards stay together at the top.
    m_content->addStretch();
}

// Runs when the page opens and again after a saved edit. When the service returns no row, the
// current copy stays and nothing is redrawn.
QCoro::Task<> PropertySettingsPage::_refreshProperty() {
    QPointer self{this};
    // The service pointer and id are copied into the coroutine's own frame before it suspends, so
    // they don't depend on the page still being there.
    RealEstateService* service = m_context.service;
    const QString id = _property.id;
    const std::optional<RealEstateProperty> stored = co_await service->refreshOwnProperty(id);
    if (!self)
        co_return;
    if (stored) {
        // The stored row, whole: later writes start from what the backend holds.
        const bool favourite = _property.isFavorite;
        // The assignment replaces isFavorite too, so the page's own flag is held aside and put
        // back.
        _property = *stored;
        _property.isFavorite = favourite;
        render();
    }
    // Sent with or without a stored row, so it tells that the attempt has ended, not that
    // something changed.
    Q_EMIT refreshed();
}

// Replaces the whole chat list rather than merging. The signal comes after render(), so a receiver
// finds the new rows already built.
QCoro::Task<> PropertySettingsPage::_loadChats() {
    QPointer self{this};
    RealEstateService* service = m_context.service;
    const QString id = _property.id;
    const QList<OwnerPropertyChat> list = co_await service->ownerChats(id);
    if (!self)
        co_return;
    _chats = list;
    render();
    Q_EMIT chatsShown();
}

void PropertySettingsPage::openChat(const OwnerPropertyChat& chat) {
    Navigator::of(this).push(new PropertyChatPage(
        m_context, chat.chatId, _property.title,
        chat.buyerName.isEmpty() ? u"مستخدم"_s : chat.buyerName, chat.buyerAvatar));
}

// The view count isn't fetched anew by this page: it hands the service the number from its own
// copy.
QCoro::Task<PropertyStats> PropertySettingsPage::_fetchPropertyStats() {
    RealEstateService* service = m_context.service;
    const QString id = _property.id;
    const int views = _property.viewsCount;
    co_return co_await service->fetchPropertyStats(id, views);
}

// Opens the dialog with a "…" line first and fills in the numbers when they arrive, so the user
// isn't left waiting without a response.
QCoro::Task<> PropertySettingsPage::_showStatistics() {
    QPointer self{this};
    auto* content = new QWidget;
    content->setObjectName(u"propertyStatsDialog"_s);
    content->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(content);
    column->addWidget(real_estate_ui::heading(u"إحصائيات العقار"_s, content, 18));
    auto* pending = new QLabel(u"…"_s, content);
    pending->setObjectName(u"propertyStatsPending"_s);
    column->addWidget(pending);
    auto* close = new QPushButton(u"إغلاق"_s, content);
    close->setObjectName(u"propertyStatsClose"_s);
    QObject::connect(close, &QPushButton::clicked, content, [content] { closeDialog(content); });
    column->addWidget(close);
    const PageResult shown = showDialog(this, content);
    // The user may close the dialog while the numbers load, and the page may go as well, so both
    // are watched and either loss ends the work before content or column is touched.
    QPointer<QWidget> dialog(content);
    const PropertyStats stats = co_await _fetchPropertyStats();
    if (!self || !dialog)
        co_return;
    const QList<QPair<QString, qint64>> rows{{u"👁 المشاهدات"_s, stats.views},
                                             {u"📅 أيام النشر"_s, _property.daysSinceCreated()},
                                             {u"❤ الإعجابات"_s, stats.likes},
                                             {u"💬 الرسائل"_s, stats.messages}};
    pending->hide();
    // Position 0 is the heading. The four rows go in at 1 to 4 and push the hidden pending label
    // and the close button down, which keeps the button last.
    int at = 1;
    for (const auto& [label, value] : rows) {
        auto* line = new QWidget(content);
        auto* l = new QHBoxLayout(line);
        l->addWidget(new QLabel(label, line), 1);
        auto* number = real_estate_ui::heading(QString::number(value), line, 14);
        number->setObjectName(u"propertyStatValue"_s);
        l->addWidget(number);
        column->insertWidget(at++, line);
    }
    // Keeps this task running until the dialog closes; no member is used after it.
    co_await shown;
}

// The single gate for writes: a call during a running write returns without doing or reporting
// anything. writeColumns and deleteNow catch std::exception themselves, so a failed write still
// reaches the closing redraw.
QCoro::Task<> PropertySettingsPage::runWrite(std::function<QCoro::Task<>()> work) {
    if (isBusy())
        co_return;
    QPointer self{this};
    // The write is started before the redraw, so that render() sees the busy state and disables
    // the boxes, and is awaited only after that. Awaiting it first would leave them enabled
    // throughout.
    QCoro::Task<> flight = m_write.run(work);
    render();
    co_await std::move(flight);
    // After a successful delete the page may already be gone.
    if (self)
        render();
}

// columns holds just the fields to change, and the same object then updates the local copy. With
// {"is_active": false}, only isActive changes in _property and the contact numbers stay as they
// are.
QCoro::Task<> PropertySettingsPage::writeColumns(QJsonObject columns, QString success) {
    QPointer self{this};
    RealEstateService* service = m_context.service;
    const QString id = _property.id;
    try {
        co_await service->updatePropertyColumns(id, columns);
        if (!self)
            co_return;
        // A JSON null isn't a string and gives nullopt, which is how a cleared number becomes
        // absent in the copy.
        auto text = [&columns](const QString& key) {
            const QJsonValue v = columns.value(key);
            return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
        };
        // The contains tests matter: value() of a missing key converts to false, so without this
        // one a phone change would mark the listing hidden in the copy.
        if (columns.contains(u"is_active"_s))
            _property.isActive = columns.value(u"is_active"_s).toBool();
        if (columns.contains(u"allow_app_messages"_s))
            _property.allowAppMessages = columns.value(u"allow_app_messages"_s).toBool();
        if (columns.contains(u"contact_phone"_s))
            _property.contactPhone = text(u"contact_phone"_s);
        if (columns.contains(u"contact_whatsapp"_s))
            _property.contactWhatsapp = text(u"contact_whatsapp"_s);
        real_estate_ui::success(this, success);
    } catch (const std::exception&) {
        const QString error = real_estate_ui::errorMessage();
        // _property hasn't been touched when the update throws, so the page still shows the old
        // values beside the message.
        if (self)
            real_estate_ui::failure(this, u"خطأ في التحديث: "_s + error);
    }
}

QCoro::Task<> PropertySettingsPage::_toggleVisibility(bool visible) {
    QJsonObject columns;
    columns.insert(u"is_active"_s, visible);
    const QString success = visible ? u"تم إظهار العقار"_s : u"تم إخفاء العقار"_s;
    // A plain lambda that returns writeColumns' task, not a coroutine itself. The arguments are
    // copied into that task's frame, so they outlive the lambda; a coroutine lambda would read its
    // captures from the lambda object after each suspension.
    std::function<QCoro::Task<>()> work = [this, columns, success] {
        return writeColumns(columns, success);
    };
    co_await runWrite(work);
}

QCoro::Task<> PropertySettingsPage::_updateAllowMessages(bool allow) {
    // Only the changed column is written: nothing older of the page's copy goes back.
    QJsonObject columns;
    columns.insert(u"allow_app_messages"_s, allow);
    const QString success = u"تم تحديث إعدادات الرسائل"_s;
    std::function<QCoro::Task<>()> work = [this, columns, success] {
        return writeColumns(columns, success);
    };
    co_await runWrite(work);
}

// Any value of which other than "phone" means the WhatsApp number. A running write stops this
// before the dialog opens, and runWrite tests again on saving.
QCoro::Task<> PropertySettingsPage::_editContactInfo(QString which) {
    if (isBusy())
        co_return;
    QPointer self{this};
    const bool phone = which == u"phone"_s;
    const QString label = phone ? u"رقم الهاتف"_s : u"رقم الواتساب"_s;
    auto* content = new QWidget;
    content->setObjectName(u"propertyContactDialog"_s);
    content->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(content);
    column->addWidget(real_estate_ui::heading(u"تعديل "_s + label, content, 18));
    auto* field = new QLineEdit(content);
    field->setObjectName(u"propertyContactField"_s);
    field->setPlaceholderText(u"+966xxxxxxxxx"_s);
    field->setAccessibleName(label);
    // An absent number starts as an empty field, the same form that clears it when saved.
    field->setText(
        (phone ? _property.contactPhone : _property.contactWhatsapp).value_or(QString()));
    column->addWidget(field);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(u"إلغاء"_s, content);
    cancel->setObjectName(u"propertyContactCancel"_s);
    QObject::connect(cancel, &QPushButton::clicked, content, [content] { closeDialog(content); });
    auto* save = new QPushButton(u"حفظ"_s, content);
    save->setObjectName(u"propertyContactSave"_s);
    // Sends the text even when it is empty. An empty string still makes a valid QVariant, which
    // separates clearing the number from cancelling.
    QObject::connect(save, &QPushButton::clicked, content,
                     [content, field] { closeDialog(content, field->text()); });
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    const PageResult shown = showDialog(this, content);
    const QVariant answer = co_await shown;
    // An invalid answer means the dialog closed without a value, so nothing is written.
    if (!self || !answer.isValid())
        co_return;
    co_await _saveContact(which, answer.toString());
}

// Trims, then checks: " +12345 " is stored as "+12345", a blank entry becomes null, and "12 34" is
// refused with a message before any write. Nothing of the page is used after the last co_await, so
// no QPointer is needed.
QCoro::Task<> PropertySettingsPage::_saveContact(QString which, QString entry) {
    const bool phone = which == u"phone"_s;
    const QString number = entry.trimmed();
    if (!number.isEmpty() && !property_rules::isPhoneNumber(number)) {
        real_estate_ui::failure(this,
                                u"خطأ في التحديث: الرقم غير صالح: أرقام فقط مع + في البداية"_s);
        co_return;
    }
    QJsonObject columns;
    // An emptied entry clears the stored number.
    columns.insert(phone ? u"contact_phone"_s : u"contact_whatsapp"_s,
                   number.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(number));
    const QString success = u"تم تحديث معلومات التواصل"_s;
    std::function<QCoro::Task<>()> work = [this, columns, success] {
        return writeColumns(columns, success);
    };
    co_await runWrite(work);
}

// Waits for the edit page to close and loads the stored row only if its result is true; an invalid
// result converts to false and leaves the copy alone.
QCoro::Task<> PropertySettingsPage::_editProperty() {
    QPointer self{this};
    const PageResult shown = Navigator::of(this).push(new EditPropertyPage(m_context, _property));
    const QVariant saved = co_await shown;
    if (!self)
        co_return;
    if (saved.toBool())
        co_await _refreshProperty();
}

void PropertySettingsPage::_shareProperty() {
    // Tested before the call, so where no share function is set the user gets a notice instead.
    if (!m_context.shareText) {
        real_estate_ui::info(this, u"المشاركة غير متاحة على هذا الجهاز"_s);
        return;
    }
    m_context.shareText(property_rules::settingsShareText(_property), _property.title);
}

// The write gate is taken only after a yes, so the open question by itself doesn't disable the
// boxes.
QCoro::Task<> PropertySettingsPage::_deleteProperty() {
    QPointer self{this};
    ConfirmOptions options;
    options.title = u"حذف العقار"_s;
    options.message = u"هل أنت متأكد من حذف \""_s + _property.title +
                      u"\"؟\n\nسيتم حذف العقار نهائياً ولا يمكن التراجع عن هذا الإجراء."_s;
    options.confirmText = u"حذف نهائياً"_s;
    options.objectName = u"propertyDeleteDialog"_s;
    options.confirmObjectName = u"propertyDeleteConfirm"_s;
    const bool yes = co_await confirm(this, options);
    if (!self || !yes)
        co_return;
    std::function<QCoro::Task<>()> work = [this] { return deleteNow(); };
    co_await runWrite(work);
}

// Runs as the work of runWrite, whose own check of the page follows, so the page may go away in
// here.
QCoro::Task<> PropertySettingsPage::deleteNow() {
    QPointer self{this};
    RealEstateService* service = m_context.service;
    const QString id = _property.id;
    try {
        co_await service->deleteProperty(id);
        if (!self)
            co_return;
        // The message is placed on the parent, or on the window if there is none, because this
        // page is about to leave.
        QWidget* target = parentWidget() ? parentWidget() : window();
        Navigator& navigator = Navigator::of(this);
        // Another page may have been pushed on top while the delete was running; in that case the
        // stack is left as it is.
        const bool shown = navigator.currentPage() == this;
        // The message shows over the screen the user returns to.
        real_estate_ui::success(target, u"تم حذف العقار بنجاح"_s);
        if (shown)
            navigator.pop(true);
    } catch (const std::exception&) {
        const QString error = real_estate_ui::errorMessage();
        if (self)
            real_estate_ui::failure(this, u"خطأ في حذف العقار: "_s + error);
    }
}

} // namespace halvio
