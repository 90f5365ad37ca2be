/*
 * Finds a place by typed text or from the device and hands it back as the sheet's result. Typing
 * restarts a timer, whose timeout runs doSearch(); its answer goes into m_results, and refresh()
 * draws the rows from there in the same order, so a clicked row number is also the index choose()
 * uses. The position button skips the list: it settles the permission, reads the position and
 * closes the sheet with a place made on the spot. Both coroutines can outlive the widget, so they
 * check for it after waiting.
 */
#include "app/publishing/location_picker_sheet.h"

#include "app/core/error_utils.h"
#include "app/core/loading_spinner.h"
#include "platform/device/position_source.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// The position source stays the caller's and may be null; useCurrentPosition() then makes one of
// its own.
LocationPickerSheet::LocationPickerSheet(Search search, PositionSource* position, QWidget* parent)
    : QWidget(parent)
    , m_searchFn(std::move(search))
    , m_position(position)
    , m_search(new QLineEdit)
    , m_area(new QStackedWidget)
    , m_empty(new QLabel(u"لا توجد اقتراحات بعد"_s))
    , m_list(new QListWidget) {
    setObjectName(u"locationPickerSheet"_s);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_search->setObjectName(u"locationSearchField"_s);
    m_search->setPlaceholderText(u"ابحث عن المدينة أو المنطقة..."_s);
    m_search->addAction(Icons::icon(u"search"_s, ThemeData::of(this).colors.icon, 20),
                        QLineEdit::LeadingPosition);
    row->addWidget(m_search, 1);
    auto* here = new QToolButton;
    here->setObjectName(u"locationCurrentButton"_s);
    here->setToolTip(u"تحديد الموقع الحالي"_s);
    here->setIcon(Icons::icon(u"my_location"_s, ThemeData::of(this).colors.icon, 24));
    here->setAutoRaise(true);
    row->addWidget(here);
    layout->addLayout(row);

    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setObjectName(u"locationEmpty"_s);
    // The order in which pages are added matters: refresh() picks them by number, 0 for this text,
    // 1 for the spinner and 2 for the results.
    m_area->addWidget(m_empty);
    auto* spinnerBox = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(spinnerBox);
    spinnerLayout->addWidget(new LoadingSpinner(32), 0, Qt::AlignCenter);
    m_area->addWidget(spinnerBox);
    m_list->setObjectName(u"locationResults"_s);
    m_list->setFrameShape(QFrame::NoFrame);
    // The name over its coordinates, both whole.
    m_list->setWordWrap(true);
    m_list->setTextElideMode(Qt::ElideNone);
    m_area->addWidget(m_list);
    m_area->setMinimumHeight(240);
    layout->addWidget(m_area, 1);

    auto* cancel = new QPushButton(u"إلغاء"_s);
    cancel->setObjectName(u"locationCancel"_s);
    ThemeData::setRole(cancel, ThemeData::Role::outlinedButton);
    layout->addWidget(cancel);

    // A search after a pause in typing (each one may ask the outside service); an empty text
    // clears the list at once.
    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_pause->setInterval(300);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.trimmed().isEmpty()) {
            // Without this stop, a timer started by the previous letter would still fire and start
            // a second search for the emptied field.
            m_pause->stop();
            spawn(doSearch(text), u"place search"_s);
        } else {
            // start() on a running timer begins the wait again: with "r" at 0 ms and "ri" at 200
            // ms, one search runs at 500 ms, for "ri".
            m_pause->start();
        }
    });
    connect(m_pause, &QTimer::timeout, this,
            [this] { spawn(doSearch(m_search->text()), u"place search"_s); });
    connect(here, &QToolButton::clicked, this,
            [this] { spawn(useCurrentPosition(), u"current position"_s); });
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choose(m_list->row(item)); });
    connect(cancel, &QPushButton::clicked, this, [this] { closeSheet(this); });
    refresh();
}

QString LocationPickerSheet::subtitleOf(const QJsonObject& place) {
    const QJsonValue lat = place.value(u"latitude"_s);
    const QJsonValue lon = place.value(u"longitude"_s);
    // Both coordinates must be there, but zero is a valid value: 0 and 0 give "0, 0".
    if (lat.isUndefined() || lat.isNull() || lon.isUndefined() || lon.isNull())
        return {};
    // Numbers are written with up to 10 significant digits, so 24.7135517 stays whole; a
    // coordinate that came as a string is shown as it is.
    const auto text = [](const QJsonValue& v) {
        return v.isDouble() ? QString::number(v.toDouble(), 'g', 10) : v.toVariant().toString();
    };
    return text(lat) + u", "_s + text(lon);
}

void LocationPickerSheet::refresh() {
    m_list->clear();
    for (const QJsonObject& place : m_results) {
        QString label = place.value(u"name"_s).toString();
        const QString sub = subtitleOf(place);
        if (!sub.isEmpty())
            label += u'\n' + sub;
        auto* item = new QListWidgetItem(label, m_list);
        // The height is worked out from the number of lines: with a line spacing of 17, a row is
        // 48 high with coordinates and 31 without.
        item->setSizeHint(
            QSize(0, m_list->fontMetrics().lineSpacing() * (sub.isEmpty() ? 1 : 2) + 14));
    }
    // The busy flag comes first, so rows of an earlier search stay hidden behind the spinner.
    m_area->setCurrentIndex(m_busy ? 1 : (m_results.isEmpty() ? 0 : 2));
}

QCoro::Task<> LocationPickerSheet::doSearch(QString text) {
    QPointer self{this};
    // Taking a ticket makes those of earlier searches outdated, even when the new text is empty.
    const Generation::Ticket ticket = m_searches.next();
    if (text.trimmed().isEmpty()) {
        m_results.clear();
        refresh();
        Q_EMIT searched();
        co_return;
    }
    m_busy = true;
    refresh();
    QList<QJsonObject> found;
    try {
        if (m_searchFn)
            found = co_await m_searchFn(text);
    } catch (const std::exception&) {
        found.clear(); // a failed search shows no suggestions
    }
    // The sheet may be gone, or a newer search begun, by the time the answer comes. A slow answer
    // for "ri" is dropped here and can't replace the rows for "riyadh".
    if (!self || !ticket.isCurrent())
        co_return;
    m_results = found;
    m_busy = false;
    refresh();
    Q_EMIT searched();
}

QCoro::Task<> LocationPickerSheet::useCurrentPosition() {
    QPointer self{this};
    // Declared in the coroutine, so it lives across the waits below.
    PositionSource fallback;
    PositionSource* source = m_position ? m_position : &fallback;
    try {
        PositionSource::Permission permission = co_await source->checkPermission();
        if (!self)
            co_return;
        // The user is asked only when the check says Denied; whatever the outcome, just Granted
        // passes the next test, and otherwise the sheet stays open.
        if (permission == PositionSource::Permission::Denied)
            permission = co_await source->requestPermission();
        if (!self)
            co_return;
        if (permission != PositionSource::Permission::Granted) {
            showSnackBar(this, u"لا يمكن الوصول للموقع. الرجاء تفعيل الأذونات."_s);
            co_return;
        }
        const PositionSource::Position at = co_await source->currentPosition();
        if (!self)
            co_return;
        closeSheet(this, QJsonObject{{u"name"_s, u"موقعي"_s},
                                     {u"latitude"_s, at.latitude},
                                     {u"longitude"_s, at.longitude}});
    } catch (const std::exception& e) {
        // The error may arrive after the sheet has closed, and the snack bar needs a living
        // widget.
        if (self)
            showSnackBar(this, u"فشل في تحديد الموقع: "_s + ErrorUtils::errorText(e));
    }
}

void LocationPickerSheet::choose(int row) {
    // A row of -1, which QListWidget gives for an item it doesn't hold, ends here too.
    if (row < 0 || row >= m_results.size())
        return;
    closeSheet(this, m_results.at(row));
}

} // namespace halvio
