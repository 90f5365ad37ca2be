/*
 * Builds the rows of a hashtag's bottom sheet and runs the action behind each row. The constructor
 * makes the rows through _buildOption(), which records them in m_options, the list that both the
 * layout loop and setBusy() work from. Share, copy and report close the sheet first and then act
 * on m_screen, while muting waits for the server with the rows disabled and closes the sheet once
 * the answer is in. The sheet keeps the mute state it was opened with, and its opener learns of a
 * change through onMuteChanged.
 */
#include "app/hashtags/page/hashtag_options_sheet.h"

#include "app/core/error_utils.h"
#include "app/core/user_facing_error.h"
#include "app/hashtags/hashtags_api.h"
#include "app/hashtags/page/hashtag_report_dialog.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// An invalid colour, the default, leaves the text colour untouched; a given background also
// switches the text to onPrimary.
void tellOn(QWidget* screen, const QString& text, const QColor& colour = {}, int ms = 4000) {
    SnackBarOptions options;
    options.durationMs = ms;
    options.background = colour;
    if (colour.isValid())
        options.textColor = ThemeData::of(screen).colors.onPrimary;
    showSnackBar(screen, text, options);
}

} // namespace

// `screen` is separate from `parent` because messages and the report dialog go to it after the
// sheet has closed. hooks.api must be set: muting and reporting use it without a check.
HashtagOptionsSheet::HashtagOptionsSheet(QWidget* screen, QString hashtag, bool isMuted,
                                         Hooks hooks, QWidget* parent)
    : QWidget(parent)
    , m_screen(screen)
    , m_hashtag(std::move(hashtag))
    , m_isMuted(isMuted)
    , m_hooks(std::move(hooks)) {
    setObjectName(u"hashtagOptionsSheet"_s);
    setLayoutDirection(Qt::RightToLeft);
    Q_ASSERT(m_hooks.api);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 16);
    auto* title = new QLabel(u"#"_s + m_hashtag, this);
    title->setObjectName(u"hashtagOptionsTitle"_s);
    QFont font = title->font();
    font.setBold(true);
    font.setPixelSize(18);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);

    connect(_buildOption(u"share"_s, u"hashtagShare"_s, u"مشاركة الهاشتاج"_s, {}, false),
            &QPushButton::clicked, this, &HashtagOptionsSheet::_shareHashtag);
    connect(_buildOption(u"link"_s, u"hashtagCopy"_s, u"نسخ الرابط"_s, {}, false),
            &QPushButton::clicked, this, &HashtagOptionsSheet::_copyLink);
    // The label names the action, not the state, so a tag that is already muted offers unmuting.
    // Both variants share one object name.
    QPushButton* mute =
        m_isMuted ? _buildOption(u"volume_up"_s, u"hashtagMute"_s, u"إلغاء كتم الهاشتاج"_s,
                                 u"إظهار المنشورات بهذا الهاشتاج"_s, false)
                  : _buildOption(u"volume_off"_s, u"hashtagMute"_s, u"كتم الهاشتاج"_s,
                                 u"إخفاء المنشورات بهذا الهاشتاج"_s, false);
    connect(mute, &QPushButton::clicked, this, [this] { spawn(_toggleMute(), u"hashtag mute"_s); });
    connect(_buildOption(u"flag"_s, u"hashtagReport"_s, u"الإبلاغ عن الهاشتاج"_s,
                         u"إبلاغ عن محتوى غير لائق"_s, true),
            &QPushButton::clicked, this, &HashtagOptionsSheet::_reportHashtag);
    // _buildOption() appends to m_options, so the order of the calls above is the order of the
    // rows.
    for (QPushButton* b : m_options)
        column->addWidget(b);

    // Kept out of m_options, so setBusy() leaves it enabled and the sheet can be dismissed while a
    // mute request runs.
    auto* cancel = new QPushButton(u"إلغاء"_s, this);
    cancel->setObjectName(u"hashtagOptionsCancel"_s);
    connect(cancel, &QPushButton::clicked, this, [this] { closeSelf(); });
    column->addWidget(cancel);
}

void HashtagOptionsSheet::show(QWidget* screen, const QString& hashtag, bool isMuted, Hooks hooks) {
    auto* sheet = new HashtagOptionsSheet(screen, hashtag, isMuted, std::move(hooks));
    showBottomSheet(screen, sheet);
}

// Creates and records a row; connecting it is left to the caller. A subtitle becomes the second
// line of the button's text, while the accessible name holds the title alone.
QPushButton* HashtagOptionsSheet::_buildOption(const QString& icon, const QString& objectName,
                                               const QString& title, const QString& subtitle,
                                               bool danger) {
    const ThemeData& theme = ThemeData::of(this);
    const QColor colour = danger ? theme.colors.error : theme.colors.textPrimary;
    const QString text = subtitle.isEmpty() ? title : title + u"\n"_s + subtitle;
    auto* button =
        new QPushButton(Icons::icon(icon, danger ? colour : theme.colors.icon, 22), text, this);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setAccessibleName(title);
    button->setStyleSheet(
        u"QPushButton { text-align: left; padding: 10px; color: %1; }"_s.arg(colour.name()));
    m_options << button;
    return button;
}

void HashtagOptionsSheet::setBusy(bool busy) {
    _busy = busy;
    for (QPushButton* b : m_options)
        b->setEnabled(!busy);
}

void HashtagOptionsSheet::closeSelf() {
    closeSheet(this);
}

// Members are read after closeSelf(), so closeSheet() must leave this object alive until the
// method returns. The same holds for _copyLink() and _reportHashtag().
void HashtagOptionsSheet::_shareHashtag() {
    closeSelf();
    const QString text = u"تابع هاشتاج #"_s + m_hashtag + u" على التطبيق!"_s;
    QUrl mail(u"mailto:"_s);
    QUrlQuery query;
    // Encoded this way the "#" before the tag travels as %23 and is not taken for the start of a
    // fragment.
    query.addQueryItem(u"body"_s, QString::fromUtf8(QUrl::toPercentEncoding(text)));
    mail.setQuery(query);
    const bool opened = m_hooks.openLink ? m_hooks.openLink(mail) : QDesktopServices::openUrl(mail);
    if (!opened)
        tellOn(m_screen, u"حدث خطأ: "_s + u"تعذر فتح المشاركة"_s);
}

void HashtagOptionsSheet::_copyLink() {
    closeSelf();
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard) {
        tellOn(m_screen, u"حدث خطأ: "_s + u"الحافظة غير متاحة"_s);
        return;
    }
    clipboard->setText(u"#"_s + m_hashtag);
    tellOn(m_screen, u"تم نسخ الهاشتاج إلى الحافظة"_s, {}, 2000);
}

// Requests the opposite of the state the sheet was opened with. The sheet closes on success and on
// failure alike, so m_isMuted is not flipped here. Whatever is needed after the wait is copied
// first, because the sheet may be destroyed during it; from then on its members are touched only
// behind `self`.
QCoro::Task<> HashtagOptionsSheet::_toggleMute() {
    // Disabled rows stop clicks, but the method is public, so a direct second call is turned away
    // here.
    if (_busy)
        co_return;
    QPointer self{this};
    // What the messages need outlives the sheet, which closes before they show.
    QPointer<QWidget> screen{m_screen};
    const QString tag = m_hashtag;
    const bool wasMuted = m_isMuted;
    const auto onMuteChanged = m_hooks.onMuteChanged;
    HashtagsApi* api = m_hooks.api;
    setBusy(true);
    try {
        if (wasMuted)
            co_await api->unmute(tag);
        else
            co_await api->mute(tag);
        if (self)
            closeSelf();
        if (screen) {
            if (wasMuted)
                tellOn(screen, u"تم إلغاء كتم #"_s + tag, ThemeData::of(screen).colors.success);
            else
                tellOn(screen, u"تم كتم #"_s + tag, ThemeData::of(screen).colors.warning);
        }
        // Called through the local copy, so the opener hears of a successful change even when the
        // sheet is already gone.
        if (onMuteChanged)
            onMuteChanged();
    } catch (const UserFacingError& e) {
        // Signed out: the sign-in notice as it is.
        if (self)
            closeSelf();
        if (screen)
            tellOn(screen, ErrorUtils::errorText(e));
    } catch (const std::exception& e) {
        if (self)
            closeSelf();
        if (screen)
            tellOn(screen, u"حدث خطأ: "_s + ErrorUtils::errorText(e));
    }
    // The object may outlive its closing for a while; if so, its rows become usable again.
    if (self)
        setBusy(false);
}

void HashtagOptionsSheet::_reportHashtag() {
    closeSelf();
    HashtagReportDialog::show(m_screen, m_hashtag, *m_hooks.api);
}

} // namespace halvio
