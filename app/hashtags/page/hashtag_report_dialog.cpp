/*
 * Shows the report form, sends the chosen reason and the optional details to the backend, and
 * tells the user how it went. The constructor builds the controls and wires the send button to the
 * submit coroutine, which takes a copy of the input, locks the form through one flag and waits for
 * the request. The dialog or the screen behind it may go away during that wait, so both are
 * checked again before use. Success closes the form and reports on the screen; failure reports on
 * the form itself.
 */
#include "app/hashtags/page/hashtag_report_dialog.h"

#include "app/core/error_utils.h"
#include "app/hashtags/hashtags_api.h"
#include "platform/supabase/backend_error.h"
#include "platform/ui/dialog.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

HashtagReportDialog::HashtagReportDialog(QWidget* screen, QString hashtag, HashtagsApi& api,
                                         QWidget* parent)
    : QWidget(parent)
    , m_screen(screen)
    , m_hashtag(std::move(hashtag))
    , m_api(api) {
    setObjectName(u"hashtagReportDialog"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    auto* title = new QLabel(u"الإبلاغ عن الهاشتاج"_s, this);
    QFont font = title->font();
    font.setBold(true);
    font.setPixelSize(18);
    title->setFont(font);
    column->addWidget(title);
    auto* question = new QLabel(u"لماذا تريد الإبلاغ عن #"_s + m_hashtag + u"؟"_s, this);
    question->setWordWrap(true);
    column->addWidget(question);
    // A button group is exclusive by default, so checking one reason unchecks the one before.
    auto* group = new QButtonGroup(this);
    const auto reasons = HashtagsApi::reportReasons();
    for (const auto& [value, label] : reasons) {
        auto* radio = new QRadioButton(label, this);
        radio->setObjectName(u"hashtagReason_"_s + value);
        // The backend's value travels on the button as a property and selectedReason() reads it
        // back; the label is only for display.
        radio->setProperty("reason", value);
        radio->setChecked(value == u"spam"_s);
        group->addButton(radio);
        m_reasons << radio;
        column->addWidget(radio);
    }
    auto* detailsLabel = new QLabel(u"تفاصيل إضافية (اختياري)"_s, this);
    column->addWidget(detailsLabel);
    m_details = new QPlainTextEdit(this);
    m_details->setObjectName(u"hashtagReportDetails"_s);
    m_details->setPlaceholderText(u"أضف تفاصيل للمساعدة في المراجعة"_s);
    // Room for three lines of text plus 16 pixels: with a line spacing of 17 the height is 3 * 17
    // + 16 = 67.
    m_details->setFixedHeight(m_details->fontMetrics().lineSpacing() * 3 + 16);
    column->addWidget(m_details);
    auto* counter = new QLabel(u"0/%1"_s.arg(HashtagsApi::kReportDetailsLimit), this);
    counter->setObjectName(u"hashtagReportCounter"_s);
    column->addWidget(counter);
    // Nothing past the limit can be typed or pasted.
    connect(m_details, &QPlainTextEdit::textChanged, this, [this, counter] {
        const QString text = m_details->toPlainText();
        if (text.size() > HashtagsApi::kReportDetailsLimit) {
            // setPlainText() would emit textChanged again and re-enter this handler, so the
            // editor's signals are blocked until the block ends. It also puts the cursor at the
            // start, hence the move to the end.
            const QSignalBlocker block(m_details);
            m_details->setPlainText(text.left(HashtagsApi::kReportDetailsLimit));
            m_details->moveCursor(QTextCursor::End);
        }
        // Read again after the possible cut: with a limit of 500, pasting 30 characters after 490
        // gives 520, is cut to 500 and shows "500/500".
        counter->setText(
            u"%1/%2"_s.arg(m_details->toPlainText().size()).arg(HashtagsApi::kReportDetailsLimit));
    });
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = new QPushButton(u"إلغاء"_s, this);
    m_cancel->setObjectName(u"hashtagReportCancel"_s);
    connect(m_cancel, &QPushButton::clicked, this, [this] { closeDialog(this); });
    actions->addWidget(m_cancel);
    m_send = new QPushButton(u"إرسال البلاغ"_s, this);
    m_send->setObjectName(u"hashtagReportSend"_s);
    const ThemeData& theme = ThemeData::of(this);
    m_send->setStyleSheet(u"QPushButton { background: %1; color: %2; padding: 6px 14px; }"_s.arg(
        theme.colors.error.name(), theme.colors.onError.name()));
    connect(m_send, &QPushButton::clicked, this,
            [this] { spawn(_submitReport(), u"hashtag report"_s); });
    actions->addWidget(m_send);
    column->addLayout(actions);
}

// The screen is passed twice: the dialog is shown over it, and the dialog keeps it for the notice
// that follows a successful report.
void HashtagReportDialog::show(QWidget* screen, const QString& hashtag, HashtagsApi& api) {
    showDialog(screen, new HashtagReportDialog(screen, hashtag, api));
}

// The fallback matches the reason the constructor checks at first.
QString HashtagReportDialog::selectedReason() const {
    for (QRadioButton* r : m_reasons)
        if (r->isChecked())
            return r->property("reason").toString();
    return u"spam"_s;
}

// The flag and the controls change together here, so the guard in _submitReport() agrees with what
// the user can press.
void HashtagReportDialog::setSubmitting(bool submitting) {
    _submitting = submitting;
    for (QRadioButton* r : m_reasons)
        r->setEnabled(!submitting);
    m_details->setEnabled(!submitting);
    m_send->setEnabled(!submitting);
    m_cancel->setEnabled(!submitting);
    m_send->setText(submitting ? u"…"_s : u"إرسال البلاغ"_s);
}

QCoro::Task<> HashtagReportDialog::_submitReport() {
    if (_submitting)
        co_return;
    // Either widget can be destroyed while the request runs; these pointers then turn null, which
    // the raw m_screen would not.
    QPointer self{this};
    QPointer<QWidget> screen{m_screen};
    setSubmitting(true);
    // Copied into the coroutine before the wait, so the request's arguments do not depend on the
    // dialog staying alive.
    const QString tag = m_hashtag;
    const QString reason = selectedReason();
    const QString details = m_details->toPlainText();
    HashtagsApi* api = &m_api;
    bool ok = false;
    bool repeated = false;
    try {
        co_await api->reportHashtag(tag, reason, details);
        ok = true;
    } catch (const supabase::BackendError& e) {
        // One report per user and tag: a repeat breaks the unique key.
        repeated = e.code == u"23505"_s;
    } catch (const std::exception&) {
    }
    // Past this point members are used again, so a destroyed dialog has to end the coroutine here.
    if (!self)
        co_return;
    setSubmitting(false);
    if (ok) {
        closeDialog(this);
        if (screen) {
            SnackBarOptions options;
            options.durationMs = 3000;
            options.background = ThemeData::of(screen).colors.success;
            options.textColor = ThemeData::of(screen).colors.onPrimary;
            showSnackBar(screen, u"تم إرسال البلاغ بنجاح. شكراً لمساعدتنا!"_s, options);
        }
    } else {
        SnackBarOptions options;
        options.background = ThemeData::of(this).colors.error;
        options.textColor = ThemeData::of(this).colors.onError;
        showSnackBar(this,
                     repeated ? u"لقد قمت بالإبلاغ عن هذا الهاشتاج مسبقاً"_s
                              : u"حدث خطأ أثناء إرسال البلاغ"_s,
                     options);
    }
    Q_EMIT submitted(ok);
}

} // namespace halvio
