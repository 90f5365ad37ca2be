/*
 * Lets the owner change one item through a form filled from a copy of it. A click on save
 * validates the fields and starts a single guarded run, which gathers the values, awaits the
 * service and then reports the outcome. Success announces the save and pops the page, while
 * failure leaves it open with the entries intact. The save button's look is derived from whether
 * that run is active, so it is refreshed once after the start and once after the end.
 */
#include "app/charity_jobs/charity/edit_charity_item_page.h"

#include "app/charity_jobs/charity/charity_form_fields.h"
#include "app/charity_jobs/charity/charity_rules.h"
#include "app/charity_jobs/charity/charity_service.h"
#include "app/charity_jobs/charity/charity_ui.h"
#include "app/core/error_utils.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

EditCharityItemPage::EditCharityItemPage(CharityItem item, CharityServices services,
                                         QWidget* parent)
    : QWidget(parent)
    , m_item(std::move(item))
    , m_services(std::move(services)) {
    setObjectName(u"editCharityItemPage"_s);
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    const ThemeData& theme = ThemeData::of(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(CharityUi::pageTitle(u"تعديل العنصر"_s, u"editCharityTitle"_s, this));
    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = CharityUi::scrollingColumn(this, &column);
    // The layout's parent widget is the scrolled body, so the header, fields and buttons are
    // created as its children and move with it.
    QWidget* body = column->parentWidget();

    auto* header = new QWidget(body);
    header->setObjectName(u"editCharityHeader"_s);
    auto* h = new QHBoxLayout(header);
    auto* mark = new QLabel(header);
    mark->setFixedSize(48, 48);
    mark->setAlignment(Qt::AlignCenter);
    mark->setPixmap(Icons::icon(m_item.type == CharityType::donation ? u"volunteer_activism"_s
                                                                     : u"help_outline"_s,
                                theme.colors.icon)
                        .pixmap(28, 28));
    mark->setStyleSheet(
        u"border: 1px solid %1; border-radius: 8px;"_s.arg(theme.colors.border.name()));
    h->addWidget(mark);
    auto* texts = new QVBoxLayout();
    auto* type = new QLabel(charity::label(m_item.type), header);
    QFont tf = type->font();
    tf.setBold(true);
    type->setFont(tf);
    texts->addWidget(type);
    texts->addWidget(new QLabel(u"تم الإنشاء: "_s + m_item.formattedTime(), header));
    h->addLayout(texts, 1);
    column->addWidget(header);

    m_fields = new CharityFormFields({.type = m_item.type, .hints = false}, body);
    m_fields->fill(m_item);
    column->addWidget(m_fields);

    auto* buttons = new QHBoxLayout();
    auto* cancel = new QPushButton(u"إلغاء"_s, body);
    cancel->setObjectName(u"editCharityCancel"_s);
    cancel->setStyleSheet(u"QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                          u" border-radius: 8px; padding: 10px; }"_s.arg(
                              theme.colors.textPrimary.name(), theme.colors.border.name()));
    connect(cancel, &QPushButton::clicked, this, [this] { close_(); });
    buttons->addWidget(cancel, 1);
    m_saveButton = new QPushButton(u"حفظ التغييرات"_s, body);
    m_saveButton->setObjectName(u"editCharitySave"_s);
    CharityUi::fill(m_saveButton, charity::colour(m_item.type), 8);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { _saveChanges(); });
    buttons->addWidget(m_saveButton, 1);
    column->addLayout(buttons);
    column->addStretch();
    outer->addWidget(scroll, 1);
}

// Does nothing when the page sits outside a navigator or is the last page that cannot be popped.
void EditCharityItemPage::close_() {
    if (Navigator* navigator = Navigator::maybeOf(this); navigator && navigator->canPop())
        navigator->pop();
}

void EditCharityItemPage::refreshSave() {
    const bool busy = m_save.isRunning();
    m_saveButton->setEnabled(!busy);
    m_saveButton->setText(busy ? u"…"_s : u"حفظ التغييرات"_s);
}

// A second click during a save, or a form that fails validation, ends here without a request.
// refreshSave() has to follow the start, since it reads m_save.isRunning().
void EditCharityItemPage::_saveChanges() {
    if (m_save.isRunning() || !m_fields->validate())
        return;
    spawn(m_save.run([this] { return save(); }), u"charity item edit"_s);
    refreshSave();
}

QCoro::Task<> EditCharityItemPage::save() {
    // The page can be destroyed while the request is pending; this pointer then turns null and
    // tells the resumed coroutine so.
    QPointer self{this};
    // All of these values are read before the await, so edits made while the request runs are not
    // part of it. They are sent whether or not the owner touched them.
    CharityItemChanges changes;
    changes.title = m_fields->title();
    changes.description = m_fields->description();
    changes.category = m_fields->category();
    changes.condition = m_fields->condition();
    changes.deliveryMethod = m_fields->deliveryMethod();
    changes.city = m_fields->city();
    changes.phoneNumber = CharityRules::phoneValue(m_fields->phone());
    // A donation has no urgent option here: its flag stays as stored.
    changes.isUrgent =
        m_item.type == CharityType::donation ? m_item.isUrgent : m_fields->isUrgent();
    changes.isAnonymous = m_fields->isAnonymous();
    const QString id = m_item.id;
    CharityService* service = m_services.charity;
    // Carries the outcome past the catch block: empty means the update went through.
    QString failure;
    try {
        co_await service->updateCharityItem(id, changes);
    } catch (const std::exception& e) {
        failure = ErrorUtils::errorText(e);
    }
    // Must come before any use of a member, because `this` is dangling once the page is gone.
    if (!self)
        co_return;
    // Queued because this coroutine is itself the run that m_save tracks: a direct call would
    // still find it running and leave the button disabled. With `this` as context, Qt drops the
    // call if the page is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { refreshSave(); }, Qt::QueuedConnection);
    SnackBarOptions bar;
    bar.textColor = Qt::white;
    if (!failure.isEmpty()) {
        bar.background = ThemeData::of(this).colors.error;
        showSnackBar(this, u"خطأ في الحفظ: "_s + failure, bar);
        Q_EMIT saveFailed(failure);
        co_return;
    }
    bar.background = QColor(0x2E, 0x7D, 0x32);
    showSnackBar(this, u"تم حفظ التغييرات بنجاح"_s, bar);
    // Listeners hear of the save before the page is popped; close_() stays last so that nothing
    // here touches the page after it.
    Q_EMIT saved();
    close_();
}

} // namespace halvio
