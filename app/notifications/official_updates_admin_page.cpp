/*
 * Builds a form for publishing an official update and carries out the publishing. The members
 * m_kind, m_pickedFile, m_broadcaster and m_checked hold the state; code that changes them calls
 * refresh(), which redraws the form from them. start() finds out once whether the user is the
 * official account. A click on publish goes through _publish() and m_publish to publishOnce(),
 * which checks the input, uploads a picture or video, sends the message and removes the uploaded
 * file again if that fails.
 */
#include "app/notifications/official_updates_admin_page.h"

#include "app/core/api_calls.h"
#include "app/core/app_theme.h"
#include "app/core/button_spinner.h"
#include "app/core/error_utils.h"
#include "app/core/user_facing_error.h"
#include "app/notifications/outcome_message.h"
#include "platform/media/file_dialogs.h"
#include "platform/media/mime_table.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QButtonGroup>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The filter goes by file extension alone; contentMatches() looks at the content later, when
// publishing.
QString defaultPick(QWidget* parent, OfficialUpdatesApi::Kind kind) {
    const QString filter = kind == OfficialUpdatesApi::Kind::Video
                               ? u"فيديو (*.mp4 *.mov *.m4v *.webm *.mkv *.avi)"_s
                               : u"صور (*.png *.jpg *.jpeg *.webp *.gif *.bmp *.heic)"_s;
    return media::FileDialogs::openFileName(parent, u"اختيار ملف"_s, QString(), filter);
}

// Whether the file's first bytes are what its kind says; a renamed or broken file is refused
// before it is sent to every user.
bool contentMatches(const QString& path, OfficialUpdatesApi::Kind kind) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // At most 64 bytes are read, so a large video costs no more than a small picture. The result
    // is compared by name: content recognised as "image" does not equal "video" and is refused. A
    // file that can't be opened counts as a mismatch too.
    const QString found = media::MimeTable::kindOfContent(file.read(64));
    return found == OfficialUpdatesApi::kindName(kind);
}

} // namespace

OfficialUpdatesAdminPage::OfficialUpdatesAdminPage(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options)) {
    // Checked in debug builds; the code below uses the pointer without another test.
    Q_ASSERT(m_options.api);
    // A caller can supply its own picker, for example one that returns a fixed path without
    // opening a dialog.
    if (!m_options.pickFile)
        m_options.pickFile = defaultPick;
    setObjectName(u"official_updates_admin_page"_s);
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    auto* back = new QToolButton(this);
    back->setObjectName(u"official_updates_back"_s);
    back->setAutoRaise(true);
    back->setToolTip(u"رجوع"_s);
    connect(back, &QToolButton::clicked, this, [this] { Navigator::of(this).pop(); });
    AppTheme::onThemeChange(back, [back] {
        back->setIcon(Icons::icon(u"arrow_forward"_s, AppTheme::getIconColor(back), 24));
    });
    auto* title = new QLabel(u"Admin Panel"_s, this);
    QFont tf = title->font();
    tf.setPixelSize(19);
    tf.setBold(true);
    title->setFont(tf);
    bar->addWidget(back);
    bar->addWidget(title, 1);
    col->addLayout(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* form = new QVBoxLayout(body);
    form->setContentsMargins(16, 8, 16, 16);
    form->setSpacing(12);
    auto* where = new QLabel(u"سيظهر هذا التحديث داخل: رسائل النظام (Halvio Official)"_s, body);
    where->setWordWrap(true);
    form->addWidget(where);

    auto* kinds = new QHBoxLayout;
    kinds->setSpacing(0);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    const QList<std::pair<Kind, QString>> choices{
        {Kind::Text, u"نص"_s}, {Kind::Image, u"صورة"_s}, {Kind::Video, u"فيديو"_s}};
    for (const auto& [kind, label] : choices) {
        auto* b = new QPushButton(label, body);
        // The kind's name at the end is what refresh() uses to find the chosen button.
        b->setObjectName(u"official_updates_kind_"_s + OfficialUpdatesApi::kindName(kind));
        b->setCheckable(true);
        group->addButton(b);
        kinds->addWidget(b, 1);
        m_kindButtons.append(b);
        // The lambda outlives the loop, so it takes the kind by value.
        const Kind chosen = kind;
        connect(b, &QPushButton::clicked, this, [this, chosen] { setKind(chosen); });
    }
    form->addLayout(kinds);

    m_text = new QPlainTextEdit(body);
    m_text->setObjectName(u"official_updates_text"_s);
    m_text->setPlaceholderText(u"وصف/نص التحديث"_s);
    // Room for four lines of text plus 16 pixels: with a line spacing of 17 that is 84 pixels.
    m_text->setFixedHeight(m_text->fontMetrics().lineSpacing() * 4 + 16);
    form->addWidget(m_text);

    m_fileButton = new QPushButton(Icons::icon(u"attach_file"_s), u"اختيار ملف"_s, body);
    m_fileButton->setObjectName(u"official_updates_file"_s);
    m_fileButton->setProperty("halvioRole", u"outlinedButton"_s);
    connect(m_fileButton, &QPushButton::clicked, this, &OfficialUpdatesAdminPage::_pickFile);
    form->addWidget(m_fileButton);
    m_fileName = new QLabel(body);
    m_fileName->setObjectName(u"official_updates_file_name"_s);
    // A file name that contains markup is shown as written, not rendered.
    m_fileName->setTextFormat(Qt::PlainText);
    m_fileName->setWordWrap(true);
    form->addWidget(m_fileName);

    m_publishButton =
        new QPushButton(Icons::icon(u"campaign"_s, QColor(Qt::white)), u"نشر التحديث"_s, body);
    m_publishButton->setObjectName(u"official_updates_publish"_s);
    m_publishButton->setMinimumHeight(44);
    m_spinner = new ButtonSpinner(m_publishButton, QColor(Qt::white), 18);
    connect(m_publishButton, &QPushButton::clicked, this,
            [this] { spawn(_publish(), u"official update"_s); });
    form->addWidget(m_publishButton);

    m_note = new QLabel(body);
    m_note->setObjectName(u"official_updates_note"_s);
    m_note->setWordWrap(true);
    QFont small = m_note->font();
    small.setPixelSize(12);
    m_note->setFont(small);
    form->addWidget(m_note);
    form->addStretch(1);
    scroll->setWidget(body);
    col->addWidget(scroll, 1);

    // Sets the first look of the form before the account is known. start() follows once the
    // widgets exist, as it ends in refresh() itself.
    refresh();
    spawn(start(), u"official account"_s);
}

// A failed read leaves `official` without a value, so the user counts as not being the official
// account, yet the check still completes and ready() is emitted.
QCoro::Task<> OfficialUpdatesAdminPage::start() {
    QPointer self{this};
    std::optional<QString> official;
    try {
        official = co_await m_options.api->fetchOfficialAccountId();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qWarning("official account not read: %s", e.what());
    }
    if (!self)
        co_return;
    m_broadcaster = m_options.api->isOfficialAccount(official);
    // Set before refresh(), which shows the warning only after the check is done.
    m_checked = true;
    refresh();
    Q_EMIT ready();
}

// The picked file belongs to the old kind, so it is dropped; clicking the current kind again drops
// it as well.
void OfficialUpdatesAdminPage::setKind(Kind kind) {
    m_kind = kind;
    m_pickedFile.clear();
    refresh();
}

void OfficialUpdatesAdminPage::_pickFile() {
    if (m_kind == Kind::Text || isPublishing())
        return;
    const QString path = m_options.pickFile(this, m_kind);
    // A cancelled dialog keeps the file picked earlier.
    if (path.isEmpty())
        return;
    m_pickedFile = path;
    refresh();
}

void OfficialUpdatesAdminPage::refresh() {
    // The chosen kind is filled, the others outlined.
    for (QPushButton* b : std::as_const(m_kindButtons)) {
        // Works because none of "text", "image" and "video" is the ending of another.
        const bool chosen = b->objectName().endsWith(OfficialUpdatesApi::kindName(m_kind));
        b->setChecked(chosen);
        // An invalid QVariant removes the dynamic property, which gives the chosen button its
        // default look.
        b->setProperty("halvioRole", chosen ? QVariant() : QVariant(u"outlinedButton"_s));
        // Qt doesn't re-evaluate a style for a changed property by itself; polishing again applies
        // it.
        b->style()->unpolish(b);
        b->style()->polish(b);
    }
    const bool media = m_kind != Kind::Text;
    m_fileButton->setVisible(media);
    m_fileButton->setText(m_pickedFile.isEmpty() ? u"اختيار ملف"_s : u"تغيير الملف"_s);
    m_fileName->setVisible(media && !m_pickedFile.isEmpty());
    m_fileName->setText(u"الملف: "_s + QFileInfo(m_pickedFile).fileName());
    // The warning needs a finished check with a negative result. While the check is pending the
    // ordinary note is shown, so the official account sees no false warning at the start.
    m_note->setText(m_broadcaster || !m_checked
                        ? u"ملاحظة: الملفات تُرفع إلى bucket خاص (Private) باسم official_updates."_s
                        : u"تنبيه: هذا الحساب ليس broadcaster حسب الإعدادات الحالية."_s);
}

void OfficialUpdatesAdminPage::setPublishing(bool publishing) {
    m_fileButton->setEnabled(!publishing);
    m_publishButton->setEnabled(!publishing);
    m_publishButton->setText(publishing ? u"جارٍ النشر..."_s : u"نشر التحديث"_s);
    m_spinner->setRunning(publishing);
}

// A call during a running publish returns at once and does not wait for that run.
QCoro::Task<> OfficialUpdatesAdminPage::_publish() {
    if (isPublishing())
        co_return;
    auto once = [this] { return publishOnce(); };
    co_await m_publish.run(std::move(once));
}

// The refusals come first and return before setPublishing(true), so they have no busy state to
// undo. From there on the work uses locals, because the page can be closed during an await while
// the upload or message continues.
QCoro::Task<> OfficialUpdatesAdminPage::publishOnce() {
    QPointer self{this};
    if (!_isBroadcaster()) {
        showOutcome(this, u"هذا الحساب غير مخوّل لنشر التحديثات الرسمية"_s, OutcomeColour::failure);
        co_return;
    }
    // Text of spaces alone counts as empty. A picture or video may go without text.
    const QString text = m_text->toPlainText().trimmed();
    const Kind kind = m_kind;
    if (kind == Kind::Text && text.isEmpty()) {
        showOutcome(this, u"اكتب نص التحديث أولاً"_s, OutcomeColour::failure);
        co_return;
    }
    if (kind != Kind::Text && m_pickedFile.isEmpty()) {
        showOutcome(this, u"اختر ملفاً أولاً"_s, OutcomeColour::failure);
        co_return;
    }
    const QString file = m_pickedFile;
    // Copied out of the page so that cleanup can still reach the API after the page is gone.
    OfficialUpdatesApi* api = m_options.api;
    setPublishing(true);
    std::optional<QString> uploaded;
    QString failure;
    if (kind != Kind::Text && !contentMatches(file, kind)) {
        failure = kind == Kind::Video ? u"الملف المختار ليس فيديو صالحاً"_s
                                      : u"الملف المختار ليس صورة صالحة"_s;
    } else {
        try {
            if (kind != Kind::Text) {
                const QString extension = OfficialUpdatesApi::extensionOf(file);
                const QString type = OfficialUpdatesApi::contentTypeFor(kind, extension);
                // Gets a value only when the upload succeeds, so after a failed upload there is
                // nothing to remove below.
                uploaded = co_await api->uploadOfficialUpdateBytes(file, type, extension);
                if (!self) {
                    // Closed before the message went: its file would only fill the bucket.
                    const QString orphan = *uploaded;
                    spawn(api->removeOfficialUpdateFile(orphan), u"official update file"_s);
                    co_return;
                }
            }
            // If the page closes during this call, the update is still sent; just the on-screen
            // result is skipped.
            co_await api->publishOfficialUpdate(text, uploaded, kind);
        } catch (const std::exception& e) {
            failure = ErrorUtils::errorText(e);
            // An empty `failure` means success further down, so an error without a text must be
            // given one.
            if (failure.isEmpty())
                failure = QString::fromUtf8(e.what());
        }
    }
    // Stands before the check of `self` so that the file is removed even when the page has closed
    // meanwhile.
    if (!failure.isEmpty() && uploaded) {
        // The file of an update nobody will see would only fill the bucket.
        const QString orphan = *uploaded;
        spawn(api->removeOfficialUpdateFile(orphan), u"official update file"_s);
    }
    if (!self)
        co_return;
    setPublishing(false);
    // The text and the picked file stay in the form, so the user can try again without entering
    // them anew.
    if (!failure.isEmpty()) {
        showOutcome(this, u"فشل النشر: "_s + failure, OutcomeColour::failure);
        co_return;
    }
    m_pickedFile.clear();
    m_text->clear();
    m_kind = Kind::Text;
    // Called after the state is reset, since it draws the buttons and file name from m_kind and
    // m_pickedFile.
    refresh();
    showOutcome(this, u"تم نشر التحديث بنجاح"_s, OutcomeColour::success);
}

} // namespace halvio
