#include "app/chats/chat_message_row.h"

#include "app/core/app_theme.h"
#include "platform/ui/theme_data.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
constexpr int kRadius = 16;
constexpr int kMaxBubbleShare = 75; // percent of the row

// Dark text on a light bubble, light text on a dark one.
QColor textOn(const QColor& fill) {
    return fill.lightnessF() > 0.6 ? QColor(0x1C, 0x1E, 0x21) : QColor(Qt::white);
}
} // namespace

ChatMessageRow::ChatMessageRow(const Message& message, bool isMine, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
    , m_isMine(isMine) {
    setObjectName(u"chatMessage_"_s + message.id);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 3, 12, 3);
    m_bubble = new QWidget(this);
    m_bubble->setObjectName(u"chatBubble"_s);
    auto* inner = new QVBoxLayout(m_bubble);
    inner->setContentsMargins(14, 8, 14, 8);
    inner->setSpacing(2);
    m_quote = new QLabel(m_bubble);
    m_quote->setObjectName(u"chatBubbleQuote"_s);
    m_quote->setWordWrap(true);
    m_text = new QLabel(m_bubble);
    m_text->setObjectName(u"chatBubbleText"_s);
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_meta = new QLabel(m_bubble);
    m_meta->setObjectName(u"chatBubbleMeta"_s);
    inner->addWidget(m_quote);
    inner->addWidget(m_text);
    inner->addWidget(m_meta);
    m_read = new QLabel(u"تمت القراءة"_s, this);
    m_read->setObjectName(u"chatReadMark"_s);
    m_read->hide();
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    // The own side is the end of the reading direction (the left in right-to-left).
    const Qt::Alignment side = isMine ? Qt::AlignTrailing : Qt::AlignLeading;
    column->addWidget(m_bubble, 0, side);
    column->addWidget(m_read, 0, side);
    if (isMine) {
        row->addStretch(1);
        row->addLayout(column, 3);
    } else {
        row->addLayout(column, 3);
        row->addStretch(1);
    }
    AppTheme::onThemeChange(this, [this] { fill(); });
}

QString ChatMessageRow::clockText(const QDateTime& time) {
    return QLocale(QLocale::Arabic, QLocale::Egypt).toString(time.toLocalTime().time(), u"hh:mm"_s);
}

void ChatMessageRow::setMessage(const Message& message) {
    m_message = message;
    fill();
}

void ChatMessageRow::setShowsRead(bool shows) {
    m_read->setVisible(shows);
}

bool ChatMessageRow::showsRead() const {
    return !m_read->isHidden();
}

void ChatMessageRow::setLook(const Look& look) {
    m_look = look;
    fill();
}

QColor ChatMessageRow::bubbleColor() const {
    if (m_isMine)
        return m_look.sent.value_or(AppTheme::getChatBubbleMyColor(this));
    return m_look.received.value_or(AppTheme::getChatBubbleOtherColor(this));
}

void ChatMessageRow::fill() {
    const Message& m = m_message;
    const QColor fillColor = bubbleColor();
    const QColor ink = textOn(fillColor);
    QColor faded = ink;
    faded.setAlphaF(0.7);
    // The application's sheet colours labels; the bubble's own ink goes through it.
    for (QLabel* label : {m_quote, m_text, m_meta})
        label->setStyleSheet(u"color: "_s + AppTheme::css(label == m_text ? ink : faded) +
                             u"; background: transparent;"_s);
    m_read->setStyleSheet(u"color: "_s + AppTheme::css(ThemeData::of(this).colors.textSecondary) +
                          u";"_s);
    m_text->setText(m.content);
    if (m.replyTo) {
        m_quote->setText(u"↩ "_s + m.replyTo->content.left(200));
        m_quote->show();
    } else {
        m_quote->setVisible(m.replyToId.has_value());
        m_quote->setText(u"↩ رسالة غير متاحة"_s);
    }
    QString meta = clockText(m.createdAt);
    if (m.editedAt)
        meta += u" · معدلة"_s;
    QStringList reactions;
    for (auto it = m.reactionCounts.cbegin(); it != m.reactionCounts.cend(); ++it)
        reactions << it.key() + u' ' + QString::number(it.value());
    if (!reactions.isEmpty())
        meta += u" · "_s + reactions.join(u"، "_s);
    if (m.isPending())
        meta += u" · جارٍ الإرسال"_s;
    m_meta->setText(meta);
    m_bubble->setMaximumWidth(qMax(160, width() * kMaxBubbleShare / 100));
    update();
}

void ChatMessageRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(bubbleColor());
    p.drawRoundedRect(QRectF(m_bubble->geometry()), kRadius, kRadius);
}

void ChatMessageRow::contextMenuEvent(QContextMenuEvent* event) {
    if (m_message.isPending())
        return;
    QMenu menu(this);
    menu.setObjectName(u"chatMessageMenu"_s);
    const QString id = m_message.id;
    menu.addAction(u"رد"_s, this, [this, id] { Q_EMIT replyRequested(id); });
    if (m_isMine && m_message.content != u"تم حذف هذه الرسالة"_s) {
        if (m_message.type == MediaType::Text)
            menu.addAction(u"تعديل"_s, this, [this, id] { Q_EMIT editRequested(id); });
        menu.addAction(u"حذف للجميع"_s, this, [this, id] { Q_EMIT deleteRequested(id); });
    }
    menu.exec(event->globalPos());
}

} // namespace halvio
