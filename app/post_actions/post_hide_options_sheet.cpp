/*
 * Builds the sheet in which a reader picks one reason for hiding a post, or reports it instead.
 * The choice leaves the sheet as a string handed to closeSheet, and the static dispatch() turns
 * that string back into a callback call once the sheet has closed, so the buttons never run the
 * callbacks themselves. While the sheet is open, m_selected holds the choice, and refresh()
 * derives the radio styles and the confirm row's visibility from it.
 */
#include "app/post_actions/post_hide_options_sheet.h"

#include "app/core/app_theme.h"
#include "app/post_actions/action_sheet_row.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QFrame* hideSheetDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(u"color: %1;"_s.arg(AppTheme::getBorderColor(parent).name()));
    return line;
}

// hideResult() puts this in front of the reason's name and dispatch() cuts it off again by its
// length (5 characters). It keeps a hide result apart from the plain "report", whatever the reason
// is called.
const QString kHideResultPrefix = u"hide:"_s;

} // namespace

PostHideOptionsSheet::PostHideOptionsSheet(const Post& post, OnHide onHide, OnReport onReport,
                                           QWidget* parent)
    : QWidget(parent)
    , m_onHide(std::move(onHide))
    , m_onReport(std::move(onReport)) {
    setObjectName(u"postHideOptionsSheet"_s);
    setLayoutDirection(Qt::RightToLeft);
    const qreal dpr = devicePixelRatioF();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 16);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* eye = new QLabel(this);
    eye->setPixmap(Icons::pixmap(u"visibility_off"_s, AppTheme::getIconColor(this), 24, dpr));
    header->addWidget(eye, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(u"إخفاء هذا المنشور"_s, this);
    title->setFont(ThemeData::of(title).font({17, QFont::Bold, {}}));
    titles->addWidget(title);
    auto* line = new QLabel(u"لماذا تريد إخفاء هذا المنشور؟"_s, this);
    line->setStyleSheet(u"color: %1;"_s.arg(AppTheme::getTextSecondaryColor(this).name()));
    titles->addWidget(line);
    header->addLayout(titles, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(u"hideSheetClose"_s);
    close->setAutoRaise(true);
    close->setIcon(QIcon(Icons::pixmap(u"close"_s, AppTheme::getIconColor(this), 22, dpr)));
    // Closes without naming a result, as the cancel button does, so neither callback is run.
    connect(close, &QToolButton::clicked, this, [this] { closeSheet(this); });
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(hideSheetDivider(this));

    for (HideReason reason : HideReasons::all()) {
        auto* radio = new QRadioButton(HideReasons::getDisplayName(reason, post.userName), this);
        radio->setObjectName(u"hideReason_"_s + HideReasons::name(reason));
        // The radios share this widget as parent, which is what makes them exclude each other;
        // under separate parents several could be checked at once.
        radio->setAutoExclusive(true);
        // A change of reason fires toggled twice, once for the radio that goes off and once for
        // the one that comes on. Only the latter may set the selection.
        connect(radio, &QRadioButton::toggled, this, [this, reason](bool on) {
            if (on)
                select(reason);
        });
        column->addWidget(radio);
    }
    column->addWidget(hideSheetDivider(this));

    ActionSheetRow::Look reportLook;
    reportLook.glyph = u"flag"_s;
    reportLook.title = u"الإبلاغ عن المنشور"_s;
    reportLook.subtitle = u"إبلاغ عن محتوى مخالف"_s;
    reportLook.glyphColor = QColor(0xE5, 0x39, 0x35);
    reportLook.showArrow = false;
    auto* report = new ActionSheetRow(reportLook, this);
    report->setObjectName(u"hideSheetReport"_s);
    // Reporting needs no reason and no confirmation: the row closes the sheet straight away, even
    // if a hide reason is selected.
    connect(report, &ActionSheetRow::clicked, this, [this] { closeSheet(this, reportResult()); });
    column->addWidget(report);

    m_confirmRow = new QWidget(this);
    m_confirmRow->setObjectName(u"hideConfirmRow"_s);
    auto* buttons = new QHBoxLayout(m_confirmRow);
    buttons->setContentsMargins(0, 8, 0, 0);
    auto* cancel = new QPushButton(u"إلغاء"_s, m_confirmRow);
    cancel->setObjectName(u"hideCancel"_s);
    cancel->setStyleSheet(
        u"QPushButton { background: transparent; border: 1px solid %1;"
        " border-radius: 8px; padding: 8px; color: %2; }"_s.arg(
            AppTheme::getBorderColor(this).name(), AppTheme::getTextPrimaryColor(this).name()));
    connect(cancel, &QPushButton::clicked, this, [this] { closeSheet(this); });
    buttons->addWidget(cancel, 1);
    auto* hide = new QPushButton(u"إخفاء المنشور"_s, m_confirmRow);
    hide->setObjectName(u"hideConfirm"_s);
    AppTheme::onThemeChange(hide, [hide] {
        hide->setStyleSheet(
            u"QPushButton { background: %1; color: %2; border-radius: 8px;"
            " padding: 8px; font-weight: 600; }"_s.arg(AppTheme::css(hide, u"badgeRed"_s),
                                                       AppTheme::css(hide, u"onBadge"_s)));
    });
    connect(hide, &QPushButton::clicked, this, [this] {
        // The optional must hold a value before it is dereferenced. The row with this button is
        // hidden until then, but the handler does not rely on that.
        if (m_selected)
            closeSheet(this, hideResult(*m_selected));
    });
    buttons->addWidget(hide, 2);
    column->addWidget(m_confirmRow);
    // Has to come last: it dereferences the radios and m_confirmRow. With nothing selected yet, it
    // hides the confirm row.
    refresh();
}

// Serves both a click on a radio and a call from code. In the second case setChecked() fires
// toggled, which enters select() again; by then the radio is checked, so the nesting ends there.
void PostHideOptionsSheet::select(HideReason reason) {
    m_selected = reason;
    if (QRadioButton* radio = radioFor(reason); radio && !radio->isChecked())
        radio->setChecked(true);
    refresh();
}

// Finds the radio by the object name the constructor gave it, so both places must build that name
// alike. refresh() uses the result without a null check and depends on a radio for each reason.
QRadioButton* PostHideOptionsSheet::radioFor(HideReason reason) const {
    return findChild<QRadioButton*>(u"hideReason_"_s + HideReasons::name(reason));
}

void PostHideOptionsSheet::refresh() {
    const QColor chosen = AppTheme::isDark(this) ? QColor(Qt::white) : QColor(0xE5, 0x39, 0x35);
    for (HideReason reason : HideReasons::all()) {
        QRadioButton* radio = radioFor(reason);
        // An empty optional equals no reason, so before the first choice each radio gets the empty
        // style sheet, which also clears the bold style of a reason that was deselected.
        const bool on = m_selected == reason;
        radio->setStyleSheet(on ? u"font-weight: 600; color: %1;"_s.arg(chosen.name()) : QString());
    }
    m_confirmRow->setVisible(m_selected.has_value());
}

QVariant PostHideOptionsSheet::hideResult(HideReason reason) {
    return QString(kHideResultPrefix + HideReasons::name(reason));
}

QVariant PostHideOptionsSheet::reportResult() {
    return u"report"_s;
}

// A report result counts as handled even when onReport is empty. A hide result counts only when
// its name maps to a known reason and onHide is set; otherwise the answer is false, as for a plain
// close.
bool PostHideOptionsSheet::dispatch(const QVariant& result, const OnHide& onHide,
                                    const OnReport& onReport) {
    const QString text = result.toString();
    if (text == reportResult().toString()) {
        if (onReport)
            onReport();
        return true;
    }
    if (text.startsWith(kHideResultPrefix)) {
        const auto reason = HideReasons::fromName(text.mid(kHideResultPrefix.size()));
        if (reason && onHide) {
            onHide(*reason);
            return true;
        }
    }
    return false;
}

void showPostHideOptions(QWidget* context, const Post& post, PostHideOptionsSheet::OnHide onHide,
                         PostHideOptionsSheet::OnReport onReport) {
    // The callbacks are copied into the sheet, not moved, because the lambda below needs its own
    // copies after the sheet is gone.
    auto* sheet = new PostHideOptionsSheet(post, onHide, onReport);
    BottomSheetOptions options;
    options.maxHeightFraction = 1.0;
    options.cornerRadius = 20;
    const PageResult result = showBottomSheet(context, sheet, options);
    // The sheet is gone when the result arrives; the callbacks run after the close.
    result.then(context, [onHide, onReport](const QVariant& value) {
        PostHideOptionsSheet::dispatch(value, onHide, onReport);
    });
}

} // namespace halvio
