/*
 * Lets a reader choose a reason for a report, add details, and send both through a callback
 * supplied by the caller. m_selected and m_submitting hold the state, and refresh() derives the
 * details box, send button and spinner from them, so it must follow a change to either. _submit()
 * closes the sheet with true only if the callback answers true; after false or a caught
 * std::exception the sheet stays open for another try. show() turns the closing result into a
 * bool.
 */
#include "app/post_actions/report_reason_sheet.h"

#include "app/core/app_theme.h"
#include "app/core/loading_spinner.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"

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

// The key goes to the submit callback and into the radio's object name; the label is only
// displayed. refresh() compares against the key "other", so renaming that entry would keep the
// details box hidden.
const QList<ReportReasonSheet::Reason>& ReportReasonSheet::reasons() {
    static const QList<Reason> list{
        {u"inappropriate"_s, u"محتوى غير لائق"_s, u"warning"_s},
        {u"harassment"_s, u"تنمّر أو مضايقة"_s, u"sentiment_very_dissatisfied"_s},
        {u"hate"_s, u"خطاب كراهية"_s, u"thumb_down"_s},
        {u"violence"_s, u"عنف أو تهديد"_s, u"gavel"_s},
        {u"spam"_s, u"سبام أو احتيال"_s, u"report"_s},
        {u"misinformation"_s, u"معلومات مضللة"_s, u"verified"_s},
        {u"copyright"_s, u"انتهاك ملكية فكرية"_s, u"copyright"_s},
        {u"self_harm"_s, u"إيذاء نفسي أو انتحار"_s, u"health_and_safety"_s},
        {u"sexual"_s, u"محتوى جنسي"_s, u"explicit"_s},
        {u"other"_s, u"أخرى"_s, u"more_horiz"_s},
    };
    return list;
}

ReportReasonSheet::ReportReasonSheet(QString title, Submit submit, QWidget* parent)
    : QWidget(parent)
    , m_submit(std::move(submit)) {
    setObjectName(u"reportReasonSheet"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(8);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(u"reportTitle"_s);
    heading->setFont(ThemeData::of(heading).font({18, QFont::Bold, {}}));
    column->addWidget(heading);

    m_group = new QButtonGroup(this);
    const qreal dpr = devicePixelRatioF();
    for (const Reason& reason : reasons()) {
        auto* row = new QRadioButton(reason.label, this);
        row->setObjectName(u"reportReason_"_s + reason.key);
        row->setIcon(QIcon(Icons::pixmap(reason.glyph, AppTheme::getIconColor(this), 20, dpr)));
        row->setIconSize({20, 20});
        m_group->addButton(row);
        const QString key = reason.key;
        connect(row, &QRadioButton::toggled, this, [this, key](bool on) {
            if (on)
                select(key);
        });
        column->addWidget(row);
    }

    m_details = new QPlainTextEdit(this);
    m_details->setObjectName(u"reportDetails"_s);
    m_details->setPlaceholderText(u"اذكر تفاصيل أخرى (اختياري)"_s);
    // Room for three lines of text plus 16 pixels: a line spacing of 17 gives a height of 67.
    m_details->setFixedHeight(m_details->fontMetrics().lineSpacing() * 3 + 16);
    m_details->hide();
    column->addWidget(m_details);

    m_send = new QPushButton(u"إرسال البلاغ"_s, this);
    m_send->setObjectName(u"reportSend"_s);
    m_send->setMinimumHeight(44);
    // A layout inside the button centres the spinner where the caption was; refresh() empties the
    // caption while a send runs.
    auto* inside = new QHBoxLayout(m_send);
    inside->setContentsMargins(0, 0, 0, 0);
    m_spinner = new LoadingSpinner(16, Qt::white, 2, m_send);
    m_spinner->hide();
    inside->addWidget(m_spinner, 0, Qt::AlignCenter);
    connect(m_send, &QPushButton::clicked, this, [this] { spawn(_submit(), u"report send"_s); });
    column->addWidget(m_send);
    refresh();
}

void ReportReasonSheet::select(const QString& key) {
    if (m_submitting)
        return;
    // Stored before setChecked(), which fires toggled and enters select() again with the same key.
    // The radio is checked by then, so it goes no deeper.
    m_selected = key;
    if (auto* button = findChild<QRadioButton*>(u"reportReason_"_s + key);
        button && !button->isChecked())
        button->setChecked(true);
    refresh();
}

void ReportReasonSheet::refresh() {
    // Hiding the box keeps its text, so it is there again when the reader returns to "other".
    m_details->setVisible(m_selected == u"other");
    m_send->setEnabled(!m_selected.isEmpty() && !m_submitting);
    m_send->setText(m_submitting ? QString() : u"إرسال البلاغ"_s);
    m_spinner->setVisible(m_submitting);
}

QCoro::Task<> ReportReasonSheet::_submit() {
    if (m_submitting || m_selected.isEmpty() || !m_submit)
        co_return;
    // Set before the first co_await, so a second press that arrives during the wait meets the
    // check above and returns.
    m_submitting = true;
    refresh();
    // The sheet can be closed and destroyed during the wait. The pointer lives in the coroutine's
    // frame and is tested before members are touched again.
    QPointer self{this};
    const QString reason = m_selected;
    // Text typed while "other" was chosen is still sent.
    const QString details = m_details->toPlainText().trimmed();
    bool stored = false;
    try {
        QCoro::Task<bool> pending = m_submit(reason, details);
        stored = co_await std::move(pending);
    } catch (const std::exception&) {
        // An exception counts as a report that was not stored.
        stored = false;
    }
    if (!self)
        co_return;
    // Cleared whatever the answer, so that after a failure the button and its caption come back
    // with the reason still selected.
    m_submitting = false;
    refresh();
    if (stored)
        closeSheet(this, true);
}

QCoro::Task<bool> ReportReasonSheet::show(QWidget* context, QString title, Submit submit) {
    auto* sheet = new ReportReasonSheet(std::move(title), std::move(submit));
    BottomSheetOptions options;
    options.maxHeightFraction = 1.0;
    options.cornerRadius = 20;
    const PageResult result = showBottomSheet(context, sheet, options);
    const QVariant answer = co_await result;
    // A sheet closed without a result gives an invalid variant, which counts as false.
    co_return answer.isValid() && answer.toBool();
}

} // namespace halvio
