/*
 * Shows one captioned value and acts on a click: a link goes to the link opener, a copyable value
 * to the clipboard. The constructor builds everything and there is no way to change the value
 * later, so a new value needs a new row. For a link the click on the row opens it, and copying is
 * left to the copy button, if it has one.
 */
#include "app/profiles/card/profile_info_row.h"

#include "app/profiles/card/profile_card_style.h"
#include "app/profiles/card/profile_link_opener.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

ProfileInfoRow::ProfileInfoRow(const QString& label, const QString& value, const QString& icon,
                               bool isLink, bool copyable, QWidget* parent)
    : QWidget(parent)
    , m_label(label)
    , m_value(value)
    , m_isLink(isLink)
    , m_copyable(copyable) {
    setObjectName(u"infoRow_"_s + label);
    // Hidden, not an empty box: the section around it still counts it as a row.
    if (value.isEmpty()) {
        hide();
        // Returning here leaves the value label and the copy button null, so users of their
        // getters must expect that for an empty value.
        return;
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 8, 16, 0);
    outer->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    const QColor secondary = ProfileCardStyle::secondaryText(this);
    row->addWidget(ProfileCardStyle::icon(icon, 20, secondary, this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(ProfileCardStyle::label(label, 12, QFont::Normal, secondary, this));
    m_valueLabel = ProfileCardStyle::label(value, 14, QFont::Medium,
                                           isLink ? QColor(0x1E88E5) : QColor(), this);
    m_valueLabel->setObjectName(u"infoValue"_s);
    m_valueLabel->setWordWrap(true);
    // Without text interaction the label lets mouse events through to the row, whose release
    // handler does the work.
    m_valueLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    if (isLink) {
        QFont f = m_valueLabel->font();
        f.setUnderline(true);
        m_valueLabel->setFont(f);
        m_valueLabel->setCursor(Qt::PointingHandCursor);
    }
    texts->addWidget(m_valueLabel);
    row->addLayout(texts, 1);
    if (copyable) {
        m_copy = new QToolButton(this);
        m_copy->setObjectName(u"infoCopy"_s);
        m_copy->setIcon(Icons::icon(u"content_copy"_s, secondary, 18));
        m_copy->setAutoRaise(true);
        m_copy->setToolTip(u"نسخ"_s);
        // The button takes its own clicks, so the row's handler doesn't run for them as well.
        connect(m_copy, &QToolButton::clicked, this, &ProfileInfoRow::copyValue);
        row->addWidget(m_copy, 0, Qt::AlignVCenter);
    }
    outer->addLayout(row);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(u"color: %1;"_s.arg(ProfileCardStyle::border(this).name()));
    outer->addWidget(line);
}

void ProfileInfoRow::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || m_value.isEmpty())
        return;
    if (m_isLink)
        spawn(ProfileLinkOpener::launch(this, m_value, true));
    else if (m_copyable)
        copyValue();
}

void ProfileInfoRow::copyValue() {
    QGuiApplication::clipboard()->setText(m_value);
    showSnackBar(this, u"تم نسخ النص"_s);
}

} // namespace halvio
