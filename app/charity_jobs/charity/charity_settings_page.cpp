/*
 * Shows a page with three tabs: the user's own posts, the posts they marked, and the charity
 * switches with the account actions. _loadUserData fetches all three sets of data one after the
 * other, and showState rebuilds the two lists from the stored results. Completing, deleting and
 * removing a mark run through act, which reports the outcome and reloads after a success. The
 * coroutines hold the page by a QPointer and test it after an await before touching the page
 * again, because the user may close it meanwhile.
 */
#include "app/charity_jobs/charity/charity_settings_page.h"

#include "app/charity_jobs/charity/charity_card.h"
#include "app/charity_jobs/charity/charity_service.h"
#include "app/charity_jobs/charity/charity_ui.h"
#include "app/charity_jobs/charity/edit_charity_item_page.h"
#include "app/core/error_utils.h"
#include "app/core/screen_opener.h"
#include "app/core/user_settings_api.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icon_chip.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/tab_swipe.h"
#include "platform/ui/theme_data.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// Defined in the service's source file. The declaration has to sit in the same namespace, or the
// link would not find it.
Q_DECLARE_LOGGING_CATEGORY(lcCharity)

namespace {

// _loadUserData reads the stored settings by these keys and _saveSettings writes them. A changed
// key would no longer find the stored value, and the switch would fall back to on.
const QString kNotify = u"notify_charity_interest"_s;
const QString kPhone = u"show_phone_number"_s;
const QString kDirect = u"allow_direct_messages"_s;

QLabel* bold(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// The grey disabled style matters for the complete button, which is switched off once its item is
// done.
QPushButton* outlined(const QString& icon, const QString& text, const QColor& colour,
                      const QString& name, QWidget* parent) {
    auto* b = new QPushButton(Icons::icon(icon, colour), text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(u"QPushButton { color: %1; background: transparent; border: 1px solid %1; "
                     u"border-radius: 8px;"
                     u" padding: 6px; }"
                     u" QPushButton:disabled { color: %2; border-color: %2; }"_s.arg(
                         colour.name(), QColor(0x9E, 0x9E, 0x9E).name()));
    return b;
}

// Puts a stretch above the content only. The caller closes the column with its own stretch, so it
// can first add a button that stays centred with the text. The layout is always a QVBoxLayout, and
// the callers' casts rely on that.
QWidget* centred(const QString& icon, const QString& text, const QString& name, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->addStretch();
    auto* mark = new QLabel(box);
    mark->setPixmap(Icons::icon(icon, ThemeData::of(parent).colors.textSecondary).pixmap(64, 64));
    mark->setAlignment(Qt::AlignCenter);
    v->addWidget(mark);
    auto* label = new QLabel(text, box);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    v->addWidget(label);
    return box;
}

// takeAt hands over the layout item, which must be deleted here, but not the widget inside it.
// Widgets go through deleteLater because a rebuild can start from a signal or callback of a row or
// card that is still running. Stretches are taken out too, so showState adds a new one each time.
void clear(QVBoxLayout* column) {
    while (QLayoutItem* old = column->takeAt(0)) {
        if (QWidget* w = old->widget())
            w->deleteLater();
        delete old;
    }
}

} // namespace

CharitySettingsPage::CharitySettingsPage(CharityServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    // The settings service is dereferenced at once, so it must not be null when the page is built.
    UserSettingsApi& base = *m_services.settings;
    m_settings = base.ownedBy(this);
    setObjectName(u"charitySettingsPage"_s);
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(CharityUi::pageTitle(u"إعدادات الصدقات"_s, u"charitySettingsTitle"_s, this));
    m_tabs = CharityUi::tabBar({{u"list"_s, u"منشوراتي"_s},
                                {u"favorite_border"_s, u"اهتماماتي"_s},
                                {u"settings"_s, u"الإعدادات"_s}},
                               u"charitySettingsTabs"_s, this);
    column->addWidget(m_tabs);
    m_pages = new QStackedWidget(this);
    // The order has to match the tabs above, because the tab's index is used directly as the
    // page's index.
    m_pages->addWidget(myItemsTab());
    m_pages->addWidget(interestsTab());
    m_pages->addWidget(settingsTab());
    column->addWidget(m_pages, 1);
    TabSwipe::attach(m_pages, m_tabs);
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    // Comes after the tabs are built: showState fills their stacks and columns, and the load sets
    // the switches.
    showState();
    spawn(_loadUserData(), u"charity settings"_s);
}

CharitySettingsPage::~CharitySettingsPage() = default;

void CharitySettingsPage::setCurrentTab(int tab) {
    // Going through the tab bar lets its signal turn the page, so tab and page stay together.
    m_tabs->setCurrentIndex(tab);
}

bool CharitySettingsPage::notifyInterest() const {
    return m_notify->isChecked();
}
bool CharitySettingsPage::showPhone() const {
    return m_phone->isChecked();
}
bool CharitySettingsPage::allowDirect() const {
    return m_direct->isChecked();
}

QWidget* CharitySettingsPage::myItemsTab() {
    // The stack's order is fixed: 0 busy, 1 empty, 2 the list. showState selects by these numbers.
    m_itemsState = new QStackedWidget(this);
    m_itemsState->setObjectName(u"charityMyItems"_s);
    auto* busy = new QLabel(u"…"_s, m_itemsState);
    busy->setAlignment(Qt::AlignCenter);
    m_itemsState->addWidget(busy);
    auto* empty = centred(u"inbox"_s, u"لم تقم بإنشاء أي عناصر بعد"_s, u"charityMyItemsEmpty"_s,
                          m_itemsState);
    auto* add = new QPushButton(Icons::icon(u"add"_s, Qt::white), u"إضافة عنصر جديد"_s, empty);
    add->setObjectName(u"charityMyItemsAdd"_s);
    add->setStyleSheet(u"QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                       u" padding: 8px 16px; }"_s.arg(charity::colour(CharityType::urgent).name(),
                                                      QColor(Qt::white).name()));
    // Opens no form of its own; it goes back to the screen beneath. It does nothing without a
    // navigator or when there is nothing to go back to.
    connect(add, &QPushButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::maybeOf(this); navigator && navigator->canPop())
            navigator->pop();
    });
    static_cast<QVBoxLayout*>(empty->layout())->addWidget(add, 0, Qt::AlignHCenter);
    static_cast<QVBoxLayout*>(empty->layout())->addStretch();
    m_itemsState->addWidget(empty);
    m_itemsState->addWidget(CharityUi::scrollingColumn(m_itemsState, &m_itemsColumn, 12, 12));
    return m_itemsState;
}

QWidget* CharitySettingsPage::interestsTab() {
    // Uses the same order as the stack of own items: 0 busy, 1 empty, 2 the list.
    m_interestsState = new QStackedWidget(this);
    m_interestsState->setObjectName(u"charityMyInterests"_s);
    auto* busy = new QLabel(u"…"_s, m_interestsState);
    busy->setAlignment(Qt::AlignCenter);
    m_interestsState->addWidget(busy);
    auto* empty = centred(u"favorite_border"_s, u"لم تبدِ اهتماماً بأي عناصر بعد"_s,
                          u"charityMyInterestsEmpty"_s, m_interestsState);
    static_cast<QVBoxLayout*>(empty->layout())->addStretch();
    m_interestsState->addWidget(empty);
    m_interestsState->addWidget(
        CharityUi::scrollingColumn(m_interestsState, &m_interestsColumn, 12, 12));
    return m_interestsState;
}

QCheckBox* CharitySettingsPage::addSwitch(QVBoxLayout* card, const QString& title,
                                          const QString& subtitle, const QString& name) {
    // Box and label are made without a parent; adding them to the card's layout gives them to the
    // card's frame.
    auto* box = new QCheckBox(title);
    box->setObjectName(name);
    // Starts on, matching the default that _loadUserData uses for a missing flag, so a switch does
    // not jump when nothing is stored.
    box->setChecked(true);
    card->addWidget(box);
    auto* sub = new QLabel(subtitle);
    sub->setStyleSheet(u"color: %1;"_s.arg(ThemeData::of(this).colors.textSecondary.name()));
    card->addWidget(sub);
    return box;
}

QWidget* CharitySettingsPage::settingsTab() {
    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = CharityUi::scrollingColumn(this, &column, 12, 12);
    scroll->setObjectName(u"charitySettingsTab"_s);
    const ThemeData& theme = ThemeData::of(this);
    // Adds the frame to the column straight away and returns its inner layout, which the code
    // below fills. The frame gets its parent from the column, so the cards appear in the order of
    // the calls.
    const auto card = [&](const QString& icon, const QString& heading) {
        auto* frame = new QWidget();
        auto* v = new QVBoxLayout(frame);
        auto* head = new QHBoxLayout();
        auto* mark = new QLabel(frame);
        mark->setPixmap(Icons::icon(icon, theme.colors.icon).pixmap(20, 20));
        head->addWidget(mark);
        head->addWidget(bold(heading, frame), 1);
        v->addLayout(head);
        column->addWidget(frame);
        return v;
    };
    QVBoxLayout* notices = card(u"notifications"_s, u"الإشعارات"_s);
    m_notify = addSwitch(notices, u"تفعيل الإشعارات"_s, u"استقبال إشعارات عند وجود اهتمام جديد"_s,
                         u"charityNotifySwitch"_s);
    QVBoxLayout* privacy = card(u"privacy_tip"_s, u"الخصوصية"_s);
    m_phone = addSwitch(privacy, u"إظهار رقم الهاتف"_s, u"الميزة غير متاحة حالياً — قادمة قريباً"_s,
                        u"charityPhoneSwitch"_s);
    // The user cannot move this switch, so it is left out of the connections below. Its loaded
    // value is still sent with each save.
    m_phone->setEnabled(false);
    m_direct = addSwitch(privacy, u"السماح بالاتصال المباشر"_s,
                         u"السماح للمهتمين بالاتصال بك مباشرة"_s, u"charityDirectSwitch"_s);
    // Listens to clicked, not toggled: setChecked emits no clicked, so loading values or turning a
    // switch back does not start another save. The box is passed along so that a refused save
    // knows which one to turn back.
    for (QCheckBox* box : {m_notify, m_direct})
        connect(box, &QCheckBox::clicked, this,
                [this, box] { spawn(_saveSettings(box), u"charity settings save"_s); });
    QVBoxLayout* account = card(u"account_circle"_s, u"الحساب"_s);
    auto* profile = new QPushButton(Icons::icon(u"edit"_s, theme.colors.icon),
                                    u"تعديل الملف الشخصي — تحديث اسمك وصورتك الشخصية"_s);
    profile->setObjectName(u"charityEditProfile"_s);
    profile->setFlat(true);
    profile->setStyleSheet(
        u"color: %1; background: transparent;"_s.arg(theme.colors.textPrimary.name()));
    connect(profile, &QPushButton::clicked, this,
            [this] { spawn(_editProfile(), u"charity profile"_s); });
    account->addWidget(profile, 0, Qt::AlignRight);
    auto* wipe = new QPushButton(Icons::icon(u"delete_forever"_s, theme.colors.error),
                                 u"حذف جميع بياناتي — حذف جميع التبرعات والطلبات نهائياً"_s);
    wipe->setObjectName(u"charityDeleteAll"_s);
    wipe->setFlat(true);
    wipe->setStyleSheet(u"color: %1; background: transparent;"_s.arg(theme.colors.error.name()));
    // The click only starts the task; _deleteAllData asks for confirmation before anything is
    // removed.
    connect(wipe, &QPushButton::clicked, this,
            [this] { spawn(_deleteAllData(), u"charity data removal"_s); });
    account->addWidget(wipe, 0, Qt::AlignRight);
    column->addStretch();
    return scroll;
}

QWidget* CharitySettingsPage::itemRow(const CharityItem& item, QWidget* parent) {
    const ThemeData& theme = ThemeData::of(this);
    auto* row = new QWidget(parent);
    row->setObjectName(u"charityMyItem"_s);
    row->setAttribute(Qt::WA_StyledBackground);
    // The rule is bound to the row's object name, so the labels and buttons inside do not take on
    // the border and background.
    row->setStyleSheet(
        u"#charityMyItem { background: %1; border: 1px solid %2; border-radius: 12px; }"_s.arg(
            theme.colors.card.name(), theme.colors.border.name()));
    auto* v = new QVBoxLayout(row);
    v->setContentsMargins(12, 12, 12, 12);
    auto* marks = new QHBoxLayout();
    marks->addWidget(new IconChip({}, charity::label(item.type), charity::colour(item.type), row));
    marks->addStretch();
    if (item.isCompleted) {
        auto* done = new IconChip(u"check"_s, u"مكتمل"_s, QColor(0x75, 0x75, 0x75), row);
        done->setObjectName(u"charityMyItemDone"_s);
        marks->addWidget(done);
    }
    v->addLayout(marks);
    v->addWidget(bold(item.title, row));
    // Exactly 160 characters are shown whole; 161 become the first 160 and an ellipsis.
    auto* description = new QLabel(
        item.description.left(160) + (item.description.size() > 160 ? u"…"_s : QString()), row);
    description->setWordWrap(true);
    // Room for two lines and 4 pixels: a line spacing of 17 gives 38. Longer wrapped text is cut
    // off there.
    description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 4);
    v->addWidget(description);
    auto* facts = new QHBoxLayout();
    facts->addWidget(new QLabel(item.city, row));
    facts->addWidget(new QLabel(QString::number(item.interestCount) + u" مهتم"_s, row));
    facts->addStretch();
    facts->addWidget(new QLabel(item.formattedTime(), row));
    v->addLayout(facts);
    auto* buttons = new QHBoxLayout();
    auto* edit =
        outlined(u"edit"_s, u"تعديل"_s, QColor(0x19, 0x76, 0xD2), u"charityMyItemEdit"_s, row);
    auto* complete = outlined(u"check"_s, item.isCompleted ? u"مكتمل"_s : u"إكمال"_s,
                              QColor(0x2E, 0x7D, 0x32), u"charityMyItemComplete"_s, row);
    // Completion works in one direction here: a finished item keeps a disabled button, and its
    // label changes with it.
    complete->setEnabled(!item.isCompleted);
    auto* remove =
        outlined(u"delete"_s, u"حذف"_s, QColor(0xD3, 0x2F, 0x2F), u"charityMyItemDelete"_s, row);
    // The handlers capture the item by value, because a reload replaces the list while an edit, a
    // dialog or a request may still be open.
    connect(edit, &QPushButton::clicked, this,
            [this, item] { spawn(_editItem(item), u"charity edit"_s); });
    connect(complete, &QPushButton::clicked, this,
            [this, item] { spawn(_markAsCompleted(item), u"charity complete"_s); });
    connect(remove, &QPushButton::clicked, this,
            [this, item] { spawn(_deleteItem(item), u"charity delete"_s); });
    buttons->addWidget(edit, 1);
    buttons->addWidget(complete, 1);
    buttons->addWidget(remove, 1);
    v->addLayout(buttons);
    return row;
}

void CharitySettingsPage::showState() {
    // During a load only the busy page is brought forward. The old rows stay built behind it until
    // the load ends.
    if (_loading) {
        m_itemsState->setCurrentIndex(0);
        m_interestsState->setCurrentIndex(0);
        return;
    }
    clear(m_itemsColumn);
    for (const CharityItem& item : m_myItems)
        m_itemsColumn->addWidget(itemRow(item, m_itemsColumn->parentWidget()));
    m_itemsColumn->addStretch();
    // With no items the column holds just its stretch, so the empty page is shown instead.
    m_itemsState->setCurrentIndex(m_myItems.isEmpty() ? 1 : 2);
    clear(m_interestsColumn);
    for (const CharityItem& item : m_myInterests) {
        CharityCard::Options options;
        options.service = m_services.charity;
        // The items in this list come from the user's marks, so the card starts in the marked
        // state.
        options.interested = true;
        options.openLink = m_services.openLink;
        // The card keeps this callback and runs it later, so it holds the page weakly and does
        // nothing once the page is gone.
        QPointer<CharitySettingsPage> self{this};
        // The card's toggle took the mark back already; only a mark the toggle put back (it
        // had gone elsewhere meanwhile) is removed again.
        options.afterInterestChange = [self](const CharityItem& changed, bool interested) {
            if (!self)
                return;
            if (interested)
                spawn(self->_removeInterest(changed), u"charity interest removal"_s);
            else
                spawn(self->interestTakenBack(), u"charity interest removed"_s);
        };
        m_interestsColumn->addWidget(
            new CharityCard(item, std::move(options), m_interestsColumn->parentWidget()));
    }
    m_interestsColumn->addStretch();
    m_interestsState->setCurrentIndex(m_myInterests.isEmpty() ? 1 : 2);
}

void CharitySettingsPage::setSwitches(bool notify, bool phone, bool direct) {
    // The blockers last until the end of the function, so no listener sees the switches change one
    // by one while loaded values go in.
    const QSignalBlocker a(m_notify), b(m_phone), c(m_direct);
    m_notify->setChecked(notify);
    m_phone->setChecked(phone);
    m_direct->setChecked(direct);
}

QCoro::Task<> CharitySettingsPage::_loadUserData() {
    QPointer self{this};
    // Several loads can overlap, for example after two quick actions. A load whose ticket no
    // longer holds leaves after its next await without touching the page, so an older answer
    // cannot overwrite a newer one.
    const Generation::Ticket ticket = m_loads.next();
    _loading = true;
    showState();
    CharityService* service = m_services.charity;
    UserSettingsApi* settings = m_settings.get();
    QString failure;
    bool network = false;
    QList<CharityItem> items;
    QList<CharityItem> interests;
    std::optional<JsonRow> values;
    // The three reads go into local variables, so a failure in the last one does not leave the
    // page with new items beside old interests.
    try {
        items = co_await service->getUserCharityItems();
        if (!self || !ticket)
            co_return;
        interests = co_await service->getUserInterests();
        if (!self || !ticket)
            co_return;
        values = co_await settings->fetchSettings();
    } catch (const std::exception& e) {
        failure = ErrorUtils::errorText(e);
        network = ErrorUtils::isNetworkError(&e);
    }
    if (!self || !ticket)
        co_return;
    // Has to be cleared before showState below, which would otherwise stay on the busy page. An
    // outdated load returns before this line and leaves the flag to the newer one.
    _loading = false;
    // Only a complete load replaces the lists. After a failure the previous ones are kept and
    // shown again under the error bar.
    if (failure.isEmpty()) {
        m_myItems = items;
        m_myInterests = interests;
        // Without stored settings the switches stay as they are; a row that lacks a flag counts it
        // as on.
        if (values)
            setSwitches(values->flag(kNotify, true), values->flag(kPhone, true),
                        values->flag(kDirect, true));
    } else {
        qCDebug(lcCharity) << "CharitySettingsPage._loadUserData error: " << failure;
        SnackBarOptions bar;
        bar.background = ThemeData::of(this).colors.error;
        bar.textColor = Qt::white;
        showSnackBar(this,
                     network ? u"التطبيق غير متصل بالإنترنت. تحقق من اتصالك وحاول مرة أخرى."_s
                             : u"خطأ في تحميل البيانات."_s,
                     bar);
    }
    showState();
    // Sent after a failed load as well, so it marks the end of loading and not its success.
    Q_EMIT loaded();
}

void CharitySettingsPage::failed(const QString& prefix, const QString& error) {
    SnackBarOptions bar;
    bar.background = ThemeData::of(this).colors.error;
    bar.textColor = Qt::white;
    showSnackBar(this, prefix + error, bar);
}

void CharitySettingsPage::succeeded(const QString& message) {
    SnackBarOptions bar;
    bar.background = QColor(0x2E, 0x7D, 0x32);
    bar.textColor = Qt::white;
    showSnackBar(this, message, bar);
}

// Runs one service call and reports it. On failure it shows prefix and cause and leaves the lists
// alone, without actionDone. On success it shows the message, emits actionDone and then reloads,
// so a listener hears of the action before the lists are new; loaded() follows later.
QCoro::Task<> CharitySettingsPage::act(std::function<QCoro::Task<>()> call, QString prefix,
                                       QString success) {
    QPointer self{this};
    QString failure;
    try {
        co_await call();
    } catch (const std::exception& e) {
        failure = ErrorUtils::errorText(e);
    }
    // Tested after the try so that it covers both outcomes; the bars and signals below need a
    // living page.
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        failed(prefix, failure);
        co_return;
    }
    succeeded(success);
    Q_EMIT actionDone();
    co_await _loadUserData();
}

QCoro::Task<> CharitySettingsPage::_markAsCompleted(CharityItem item) {
    CharityService* service = m_services.charity;
    // The lambda returns the service's task and is no coroutine itself. It captures the service
    // and the id but not the page, so the request does not depend on the page still being there.
    std::function<QCoro::Task<>()> call = [service, id = item.id] {
        return service->markAsCompleted(id);
    };
    co_await act(call, u"خطأ في الإكمال: "_s, u"تم وضع علامة الإكمال بنجاح"_s);
}

QCoro::Task<> CharitySettingsPage::_editItem(CharityItem item) {
    QPointer self{this};
    auto* page = new EditCharityItemPage(item, m_services);
    const PageResult closed = Navigator::of(this).push(page);
    // Waits until the editor closes. The reload follows however it was closed, since the result is
    // not looked at.
    co_await closed;
    if (!self)
        co_return;
    co_await _loadUserData();
}

QCoro::Task<> CharitySettingsPage::_deleteItem(CharityItem item) {
    QPointer self{this};
    ConfirmOptions ask;
    ask.title = u"تأكيد الحذف"_s;
    ask.message = u"هل أنت متأكد من حذف \""_s + item.title + u"\"؟"_s;
    ask.confirmText = u"حذف"_s;
    ask.objectName = u"charityDeleteDialog"_s;
    ask.confirmObjectName = u"charityDeleteConfirm"_s;
    ask.cancelObjectName = u"charityDeleteCancel"_s;
    // The page can vanish while the dialog is open, so both the answer and the page are tested
    // before anything is deleted.
    const bool sure = co_await confirm(this, ask);
    if (!self || !sure)
        co_return;
    CharityService* service = m_services.charity;
    std::function<QCoro::Task<>()> call = [service, id = item.id] {
        return service->deleteCharityItem(id);
    };
    co_await act(call, u"خطأ في الحذف: "_s, u"تم الحذف بنجاح"_s);
}

// Makes no service call, because the card has already removed the mark. It gives the same message,
// signal and reload as _removeInterest, so both ways look alike to the user.
QCoro::Task<> CharitySettingsPage::interestTakenBack() {
    succeeded(u"تم إلغاء الاهتمام بنجاح"_s);
    Q_EMIT actionDone();
    co_await _loadUserData();
}

QCoro::Task<> CharitySettingsPage::_removeInterest(CharityItem item) {
    CharityService* service = m_services.charity;
    // Uses the plain removal and not the toggle: a toggle would set the mark again if it had
    // already gone, while a repeated removal changes nothing.
    std::function<QCoro::Task<>()> call = [service, id = item.id] {
        return service->removeInterest(id);
    };
    co_await act(call, u"خطأ في إلغاء الاهتمام: "_s, u"تم إلغاء الاهتمام بنجاح"_s);
}

QCoro::Task<> CharitySettingsPage::_saveSettings(QCheckBox* changed) {
    QPointer self{this};
    QPointer<QCheckBox> moved{changed};
    // Sends all three values, not only the changed one. The disabled phone switch contributes what
    // was last loaded.
    const QJsonObject values{{kNotify, m_notify->isChecked()},
                             {kPhone, m_phone->isChecked()},
                             {kDirect, m_direct->isChecked()}};
    UserSettingsApi* settings = m_settings.get();
    // Starts as Refused, so an exception, which leaves it untouched, is handled below like a
    // refusal by the server.
    UserSettingsApi::WriteOutcome outcome = UserSettingsApi::WriteOutcome::Refused;
    try {
        outcome = co_await settings->updateSettings(values);
    } catch (const std::exception& e) {
        qCDebug(lcCharity) << "charity settings not written:" << ErrorUtils::errorText(e);
    }
    if (!self)
        co_return;
    switch (outcome) {
    case UserSettingsApi::WriteOutcome::Written:
        succeeded(u"تم حفظ إعدادات الصدقات"_s);
        Q_EMIT settingsSaved(true);
        break;
    // The switch keeps its new position because the write is still due; false tells listeners that
    // it has not been stored yet.
    case UserSettingsApi::WriteOutcome::Queued:
        showSnackBar(this, u"سيتم حفظ الإعدادات عند عودة الاتصال"_s);
        Q_EMIT settingsSaved(false);
        break;
    case UserSettingsApi::WriteOutcome::Refused:
        // Turns back the one switch that was moved: switched off and refused, it goes on again.
        // The signals are blocked so that this does not look like a new change.
        if (moved) {
            const QSignalBlocker quiet(moved.data());
            moved->setChecked(!moved->isChecked());
        }
        // The cause is left empty, so the bar shows the prefix alone.
        failed(u"فشل الحفظ"_s, QString());
        Q_EMIT settingsSaved(false);
        break;
    }
}

QCoro::Task<> CharitySettingsPage::_editProfile() {
    QPointer self{this};
    // An empty page factory leads to the placeholder page, so the button always opens something.
    QWidget* page = m_services.profileInfoPage
                        ? m_services.profileInfoPage()
                        : ScreenOpener::notAvailablePage(u"تعديل الملف الشخصي"_s);
    const PageResult closed = Navigator::of(this).push(page);
    co_await closed;
    if (!self)
        co_return;
    // Reloads whatever the editor did, as the owner's name and picture come with the item rows.
    co_await _loadUserData();
}

QCoro::Task<> CharitySettingsPage::_deleteAllData() {
    QPointer self{this};
    ConfirmOptions ask;
    ask.title = u"تحذير!"_s;
    ask.message =
        u"هل أنت متأكد من حذف جميع بياناتك؟\nسيتم حذف جميع التبرعات والطلبات والاهتمامات نهائياً.\n"
        u"هذا الإجراء لا يمكن التراجع عنه!"_s;
    ask.confirmText = u"حذف نهائياً"_s;
    ask.objectName = u"charityDeleteAllDialog"_s;
    ask.confirmObjectName = u"charityDeleteAllConfirm"_s;
    ask.cancelObjectName = u"charityDeleteAllCancel"_s;
    const bool sure = co_await confirm(this, ask);
    // Closing the page or declining ends here, before the service is called. After a confirmed
    // removal the reload in act refreshes both lists from the server.
    if (!self || !sure)
        co_return;
    CharityService* service = m_services.charity;
    std::function<QCoro::Task<>()> call = [service] { return service->deleteAllUserData(); };
    co_await act(call, u"خطأ في الحذف: "_s, u"تم حذف جميع البيانات بنجاح"_s);
}

} // namespace halvio
