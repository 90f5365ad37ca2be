/*
 * Builds a right-to-left form that asks why a product is reported and hands the answer to its
 * opener through closeDialog(). The reasons list feeds both the radio buttons and the result, and
 * the button ids tie the two together. Choosing a reason enables sending; cancelling closes
 * without a result.
 */
#include "app/marketplace/product_report_dialog.h"

#include "platform/ui/dialog.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace halvio {

// The chosen text itself is returned as "reason", so rewording an entry changes the reported value
// and not just the label.
const QStringList& ProductReportDialog::reasons() {
    static const QStringList list{u"محتوى مخالف"_s,    u"منتج مزيف"_s, u"سعر مضلل"_s,
                                  u"صور غير مناسبة"_s, u"احتيال"_s,    u"أخرى"_s};
    return list;
}

ProductReportDialog::ProductReportDialog(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"productReportDialog"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(u"الإبلاغ عن المنتج"_s, this);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    column->addWidget(title);
    column->addWidget(new QLabel(u"سبب الإبلاغ:"_s, this));
    m_reasons = new QButtonGroup(this);
    for (int i = 0; i < reasons().size(); ++i) {
        auto* radio = new QRadioButton(reasons()[i], this);
        radio->setObjectName(u"productReportReason_"_s + QString::number(i));
        // The id is the index in reasons(), which the send handler uses to find the text again.
        m_reasons->addButton(radio, i);
        column->addWidget(radio);
    }
    column->addWidget(new QLabel(u"تفاصيل إضافية (اختياري):"_s, this));
    m_details = new QPlainTextEdit(this);
    m_details->setObjectName(u"productReportDetails"_s);
    m_details->setPlaceholderText(u"اكتب تفاصيل إضافية هنا..."_s);
    m_details->setFixedHeight(m_details->fontMetrics().lineSpacing() * 3 + 16);
    column->addWidget(m_details);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(u"إلغاء"_s, this);
    cancel->setObjectName(u"productReportCancel"_s);
    m_send = new QPushButton(u"إرسال البلاغ"_s, this);
    m_send->setObjectName(u"productReportSend"_s);
    m_send->setEnabled(false);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_send);
    column->addLayout(buttons);
    // The group is exclusive by default, so a click cannot unpick a chosen reason and the button
    // needs no switching off again.
    connect(m_reasons, &QButtonGroup::idClicked, this, [this] { m_send->setEnabled(true); });
    connect(cancel, &QPushButton::clicked, this, [this] { closeDialog(this); });
    connect(m_send, &QPushButton::clicked, this, [this] {
        const int id = m_reasons->checkedId();
        // checkedId() is -1 with nothing checked, which would index outside the list.
        if (id < 0)
            return;
        closeDialog(this, QVariantMap{{u"reason"_s, reasons()[id]},
                                      {u"details"_s, m_details->toPlainText()}});
    });
}

} // namespace halvio
