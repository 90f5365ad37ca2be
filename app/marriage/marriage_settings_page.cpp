/*
 * Shows the owner's settings for one profile: request figures, two privacy switches, the
 * activation, today's request count and the deletion. Three flags hold the state and the check
 * boxes only mirror it. A flip sets its flag, redraws through showSwitches() and saves through
 * runBusy(); a failed save restores the flag and redraws again. While a save runs, another flip is
 * turned back at once, so saves do not overlap. The coroutines hold a QPointer to the page and
 * test it after an await, since the page can be closed while a request is under way.
 */
#include "app/marriage/marriage_settings_page.h"

#include "app/core/error_utils.h"
#include "app/marriage/marriage_service.h"
#include "app/marriage/marriage_widgets.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// The flags are read from `m_profile`, not from the parameter, which has been moved from by then;
// `m_profile` therefore has to be declared before them. ownedBy(this) gives the page its own
// service, whose requests belong to the page.
MarriageSettingsPage::MarriageSettingsPage(MarriageProfile profile, const MarriageService& service,
                                           QWidget* parent)
    : QWidget(parent)
    , m_profile(std::move(profile))
    , m_service(service.ownedBy(this))
    , _isActive(m_profile.is_active)
    , _hideNameUntilApproval(m_profile.hide_name_until_approval)
    , _hideImageUntilApproval(m_profile.hide_image_until_approval) {
    setObjectName(u"marriageSettingsPage"_s);
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(MarriageWidgets::topBar(this, u"إعدادات الملف"_s, u"marriageSettingsBar"_s));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(12);

    auto* panel = new QFrame(body);
    panel->setObjectName(u"marriageStatsPanel"_s);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(panel);
    grid->addWidget(MarriageWidgets::text(u"إحصائيات الملف"_s, panel, 16, true), 0, 0, 1, 2);
    // The first text of a tile is a key of getProfileStats(), and also the key in `m_figures` and
    // the end of the object name. A key the service does not deliver would show 0 for good.
    const QList<std::tuple<QString, QString, QString>> tiles{
        {u"sent_requests"_s, u"send"_s, u"طلبات مرسلة"_s},
        {u"received_requests"_s, u"inbox"_s, u"طلبات مستلمة"_s},
        {u"pending_requests"_s, u"schedule"_s, u"طلبات معلقة"_s},
        {u"accepted_requests"_s, u"check_circle"_s, u"طلبات مقبولة"_s},
    };
    for (int i = 0; i < tiles.size(); ++i) {
        const auto& [key, icon, caption] = tiles.at(i);
        auto* tile = new QWidget(panel);
        auto* tileColumn = new QVBoxLayout(tile);
        auto* mark = new QLabel(tile);
        mark->setPixmap(Icons::pixmap(icon, MarriageWidgets::pink(), 24));
        mark->setAlignment(Qt::AlignCenter);
        tileColumn->addWidget(mark);
        QLabel* figure = MarriageWidgets::text(u"0"_s, tile, 20, true);
        figure->setObjectName(u"marriageStat_"_s + key);
        figure->setAlignment(Qt::AlignCenter);
        tileColumn->addWidget(figure);
        QLabel* label = MarriageWidgets::text(caption, tile);
        label->setAlignment(Qt::AlignCenter);
        tileColumn->addWidget(label);
        m_figures.insert(key, figure);
        // The heading fills row 0, so the tiles start in row 1, two to a row: index 1 lands in row
        // 1, column 1 and index 2 in row 2, column 0.
        grid->addWidget(tile, 1 + i / 2, i % 2);
    }
    column->addWidget(panel);

    column->addWidget(MarriageWidgets::text(u"إعدادات الخصوصية"_s, body, 16, true));
    m_hideName = new QCheckBox(u"إخفاء الاسم حتى الموافقة"_s, body);
    m_hideName->setObjectName(u"marriageSettingsHideName"_s);
    column->addWidget(m_hideName);
    column->addWidget(
        MarriageWidgets::text(u"سيظهر \"ذكر من المدينة\" بدلاً من الاسم الحقيقي"_s, body, 12));
    m_hideImage = new QCheckBox(u"إخفاء الصورة حتى الموافقة"_s, body);
    m_hideImage->setObjectName(u"marriageSettingsHideImage"_s);
    column->addWidget(m_hideImage);
    column->addWidget(
        MarriageWidgets::text(u"ستظهر أيقونة افتراضية بدلاً من الصورة الشخصية"_s, body, 12));

    column->addWidget(MarriageWidgets::text(u"إعدادات الملف"_s, body, 16, true));
    m_active = new QCheckBox(u"تفعيل الملف"_s, body);
    m_active->setObjectName(u"marriageSettingsActive"_s);
    column->addWidget(m_active);
    // Created empty; showSwitches() sets the text together with the activation switch.
    m_activeLine = MarriageWidgets::text({}, body, 12);
    m_activeLine->setObjectName(u"marriageSettingsActiveLine"_s);
    column->addWidget(m_activeLine);
    m_todayLine = MarriageWidgets::text({}, body);
    m_todayLine->setObjectName(u"marriageSettingsToday"_s);
    column->addWidget(m_todayLine);

    column->addWidget(MarriageWidgets::box(
        MarriageWidgets::orange(), u"lightbulb"_s,
        u"نصائح مهمة\n• إعدادات الخصوصية تحميك من المتطفلين\n• يمكنك إلغاء تفعيل ملفك مؤقتاً إذا "
        u"كنت مشغولاً\n• الحد اليومي يمنع الإزعاج ويضمن الجدية\n• تحديث ملفك بانتظام يزيد من فرص "
        u"التواصل"_s,
        body));
    QPushButton* remove = MarriageWidgets::outlinedButton(
        u"حذف الملف نهائياً"_s, u"delete_forever"_s, MarriageWidgets::red(), body);
    remove->setObjectName(u"marriageSettingsDelete"_s);
    connect(remove, &QPushButton::clicked, this,
            [this] { spawn(_deleteProfile(), u"marriage delete"_s); });
    column->addWidget(remove);
    column->addWidget(
        MarriageWidgets::box(MarriageWidgets::red(), u"warning"_s,
                             u"حذف الملف سيؤدي إلى فقدان جميع البيانات والطلبات نهائياً"_s, body));
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    connect(m_active, &QCheckBox::toggled, this, &MarriageSettingsPage::setActive);
    connect(m_hideName, &QCheckBox::toggled, this, &MarriageSettingsPage::setHideName);
    connect(m_hideImage, &QCheckBox::toggled, this, &MarriageSettingsPage::setHideImage);
    // The first drawing needs the widgets made above. The figures show 0 until the statistics
    // arrive.
    showSwitches();
    showStats();
    showToday();
    // The two reads are independent: each fills its own part of the page and emits its own signal,
    // in whatever order they end.
    spawn(_loadStats(), u"marriage statistics"_s);
    spawn(_loadTodayCount(), u"marriage daily count"_s);
}

// Defined here, where MarriageService is a complete type, because the unique_ptr member needs that
// to delete it.
MarriageSettingsPage::~MarriageSettingsPage() = default;

void MarriageSettingsPage::showStats() {
    // Goes through the labels, not the statistics, so a key missing from the map is shown as 0.
    // The empty map of a failed read thus gives four zeros.
    for (auto it = m_figures.begin(); it != m_figures.end(); ++it)
        it.value()->setText(QString::number(m_stats.value(it.key(), 0)));
}

void MarriageSettingsPage::showToday() {
    // The limit is written into the sentence and does not follow MarriageService::kDailyLimit.
    m_todayLine->setText(u"استخدمت "_s + QString::number(m_today) + u" من 3 طلبات تواصل اليوم"_s);
}

void MarriageSettingsPage::showSwitches() {
    // setChecked() emits toggled() when the state changes, and that would enter the setters again
    // and start a save nobody asked for. The blockers hold until the end of the function.
    const QSignalBlocker a(m_active), b(m_hideName), c(m_hideImage);
    m_active->setChecked(_isActive);
    m_hideName->setChecked(_hideNameUntilApproval);
    m_hideImage->setChecked(_hideImageUntilApproval);
    m_activeLine->setText(_isActive ? u"ملفك مرئي للآخرين ويمكنهم إرسال طلبات تواصل"_s
                                    : u"ملفك مخفي ولن يراه أحد"_s);
}

QCoro::Task<> MarriageSettingsPage::_loadStats() {
    // When the page is destroyed during the await, `this` and its members are gone with it. Only
    // `self`, which lives in the coroutine, may be looked at before the test.
    QPointer self{this};
    MarriageService* service = m_service.get();
    QMap<QString, int> stats = co_await service->getProfileStats();
    if (!self)
        co_return;
    m_stats = std::move(stats);
    showStats();
    Q_EMIT statsLoaded();
}

// Runs when the page opens and again at the end of a save, whether that succeeded or not.
QCoro::Task<> MarriageSettingsPage::_loadTodayCount() {
    QPointer self{this};
    MarriageService* service = m_service.get();
    const int count = co_await service->getTodayRequestsCount();
    if (!self)
        co_return;
    m_today = count;
    showToday();
    Q_EMIT todayCountLoaded();
}

QCoro::Task<> MarriageSettingsPage::runBusy(std::function<QCoro::Task<>()> work) {
    QPointer self{this};
    QCoro::Task<> flight = m_busy.run(work);
    // Both kinds of save catch their own failures, so saveFinished() is emitted after a failed
    // save too. It tells that the work has ended, not how.
    co_await std::move(flight);
    if (!self)
        co_return;
    Q_EMIT saveFinished();
}

void MarriageSettingsPage::setActive(bool value) {
    // The box has already changed when toggled() arrives. Redrawing from the flags puts it back,
    // and no second save is started.
    if (m_busy.isRunning()) {
        showSwitches();
        return;
    }
    // The flag changes before the backend has answered, so the line under the switch follows at
    // once; saveActive() takes it back on failure.
    _isActive = value;
    showSwitches();
    spawn(runBusy([this, value] { return saveActive(value); }), u"marriage activation"_s);
}

void MarriageSettingsPage::setHideName(bool value) {
    if (m_busy.isRunning()) {
        showSwitches();
        return;
    }
    // Kept for savePrivacy(), which serves both privacy switches and is not told the new value.
    const bool previous = _hideNameUntilApproval;
    _hideNameUntilApproval = value;
    showSwitches();
    spawn(runBusy([this, previous] { return savePrivacy(m_hideName, previous); }),
          u"marriage privacy"_s);
}

void MarriageSettingsPage::setHideImage(bool value) {
    if (m_busy.isRunning()) {
        showSwitches();
        return;
    }
    // The same course as setHideName(), with the image's flag and box.
    const bool previous = _hideImageUntilApproval;
    _hideImageUntilApproval = value;
    showSwitches();
    spawn(runBusy([this, previous] { return savePrivacy(m_hideImage, previous); }),
          u"marriage privacy"_s);
}

QCoro::Task<> MarriageSettingsPage::saveActive(bool value) {
    QPointer self{this};
    MarriageService* service = m_service.get();
    const QString id = m_profile.id;
    try {
        co_await service->toggleProfileStatus(id, value);
        if (!self)
            co_return;
        MarriageWidgets::success(this, value ? u"تم تفعيل الملف"_s : u"تم إلغاء تفعيل الملف"_s);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // The opposite of the requested value is the earlier state, since no other flip gets
        // through during the save: a failed activation with `value` true goes back to false.
        _isActive = !value;
        showSwitches();
        MarriageWidgets::failure(this, ErrorUtils::errorText(e));
    }
    // Stands after the try because co_await is not allowed inside a catch block. The test covers
    // both ways of getting here.
    if (self)
        co_await _loadTodayCount();
}

// `changed` is not altered; it only tells which of the two flags gets `previous` back after a
// failure.
QCoro::Task<> MarriageSettingsPage::savePrivacy(QCheckBox* changed, bool previous) {
    QPointer self{this};
    MarriageService* service = m_service.get();
    const QString id = m_profile.id;
    // The editable fields only: the activation stays what the switch above stored.
    const MarriageProfile copy =
        m_profile.copyWith(_hideImageUntilApproval, _hideNameUntilApproval, _isActive);
    try {
        co_await service->updateProfile(id, copy);
        if (!self)
            co_return;
        MarriageWidgets::success(this, u"تم تحديث إعدادات الخصوصية"_s);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        if (changed == m_hideName)
            _hideNameUntilApproval = previous;
        else
            _hideImageUntilApproval = previous;
        showSwitches();
        MarriageWidgets::failure(this, ErrorUtils::errorText(e));
    }
    if (self)
        co_await _loadTodayCount();
}

QCoro::Task<> MarriageSettingsPage::_deleteProfile() {
    QPointer self{this};
    ConfirmOptions options;
    options.title = u"حذف الملف نهائياً"_s;
    options.message = u"هل أنت متأكد من حذف ملفك الشخصي نهائياً؟\n\nسيتم حذف:\n• جميع بياناتك "
                      u"الشخصية\n• جميع طلبات التواصل\n• جميع الإحصائيات\n\nلا يمكن التراجع عن "
                      u"هذا الإجراء!"_s;
    options.confirmText = u"حذف نهائياً"_s;
    options.objectName = u"marriageSettingsDeleteDialog"_s;
    options.confirmObjectName = u"marriageSettingsDeleteConfirm"_s;
    const bool yes = co_await confirm(this, options);
    // The page can go away while the dialog is open, so `self` is tested along with the answer.
    if (!self || !yes)
        co_return;
    MarriageService* service = m_service.get();
    const QString id = m_profile.id;
    try {
        co_await service->deleteProfile(id);
        if (!self)
            co_return;
        // Taken before the page is popped: the message belongs to the window, which stays, not to
        // the page that is leaving.
        QWidget* window = this->window();
        // Without a navigator, or with nothing to go back to, the page stays and only the message
        // appears. Otherwise `true` is passed along with the pop.
        if (Navigator* navigator = Navigator::maybeOf(this); navigator && navigator->canPop())
            navigator->pop(true);
        MarriageWidgets::success(window, u"تم حذف الملف نهائياً"_s);
    } catch (const std::exception& e) {
        if (self)
            MarriageWidgets::failure(this, ErrorUtils::errorText(e));
    }
}

} // namespace halvio
