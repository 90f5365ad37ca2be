/*
 * Builds and draws one inbox row from a message and, when there is one, the sender's stored
 * profile. The constructor settles everything the row shows, so later events only repaint it or
 * report a choice. Mouse and keyboard both end in the same opened signal, and the tile itself
 * changes nothing when it is chosen. The unread flag is taken once from the message and steers the
 * tint, the preview colour and the dot.
 */
#include "app/info/support_message_tile.h"

#include "app/core/app_theme.h"
#include "app/info/info_card.h"
#include "app/info/info_style.h"
#include "app/info/support_inbox_rules.h"
#include "app/profiles/identity/plain_avatar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QColor kUnreadTint(0xE3, 0xF2, 0xFD);

// The sender's initial in a circle.
class InitialAvatar : public QWidget {
public:
    InitialAvatar(const QString& initial, int radius, QWidget* parent)
        : QWidget(parent)
        , m_initial(initial) {
        // The widget is a square of twice the radius, and the letter is half its height: a radius
        // of 22 gives a 44 px circle with a 22 px letter.
        setFixedSize(2 * radius, 2 * radius);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(InfoStyle::brandRed);
        p.drawEllipse(rect());
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(height() / 2);
        p.setFont(f);
        // The circle was filled without a pen, but drawText draws with the pen, so one has to be
        // set again before the letter.
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, m_initial);
    }

private:
    QString m_initial;
};

} // namespace

SupportMessageTile::SupportMessageTile(const SpaceMessage& message,
                                       const std::optional<MessagesService::SenderProfile>& profile,
                                       const QDateTime& now, QWidget* parent)
    : QWidget(parent)
    , m_unread(message.isNew()) {
    setObjectName(u"support_message_"_s + message.id);
    setCursor(Qt::PointingHandCursor);
    // Without a focus policy the row would get no key presses, and keyPressEvent could not open
    // it.
    setFocusPolicy(Qt::StrongFocus);
    // A profile's display name wins over the typed one; with no profile, or one with an empty
    // name, the typed name stands in. The fallback avatar takes its initial from the result.
    m_shownName =
        profile && !profile->displayName.isEmpty() ? profile->displayName : message.senderName;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    if (profile && !profile->avatarUrl.isEmpty())
        row->addWidget(new PlainAvatar(profile->avatarUrl, 22, QColor(0xE0, 0xE0, 0xE0), this), 0,
                       Qt::AlignTop);
    else
        row->addWidget(new InitialAvatar(SupportInboxRules::initial(m_shownName), 22, this), 0,
                       Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(4);
    auto* first = new QHBoxLayout;
    auto* name = InfoStyle::label(m_shownName, 15, true, InfoStyle::primary(), this);
    name->setObjectName(u"support_message_name"_s);
    name->setWordWrap(false);
    first->addWidget(name, 1);
    auto* when = InfoStyle::label(SupportInboxRules::formatDate(message.createdAt, now), 11, false,
                                  InfoStyle::secondary(), this);
    when->setWordWrap(false);
    first->addWidget(when);
    col->addLayout(first);
    // What the sender typed about themselves proves nothing: it is shown as such.
    QString typed = message.senderName;
    // The address is optional and may also be present but empty; in both cases the line holds the
    // typed name alone, without a dangling separator.
    if (message.senderEmail && !message.senderEmail->isEmpty())
        typed += u" · "_s + *message.senderEmail;
    auto* claim =
        InfoStyle::label(typed + u" (غير موثق)"_s, 11, false, InfoStyle::secondary(), this);
    claim->setObjectName(u"support_message_typed"_s);
    col->addWidget(claim);
    auto* box = new InfoCard(this, 10);
    box->column()->setContentsMargins(10, 8, 10, 8);
    if (m_unread)
        box->setFill(kUnreadTint);
    // The unread tint is one fixed light colour, so the text on it is a fixed dark one instead of
    // the primary colour used on a read row.
    auto* preview = InfoStyle::label(
        SupportInboxRules::preview(message.content), 13, false,
        m_unread ? InfoStyle::fixed(QColor(0x1C, 0x1E, 0x21)) : InfoStyle::primary(), box);
    preview->setObjectName(u"support_message_preview"_s);
    // Two lines at most.
    preview->setMaximumHeight(preview->fontMetrics().lineSpacing() * 2 + 2);
    // Text longer than the height limit is cut off, so it must start at the top for its first
    // lines to be the ones left visible.
    preview->setAlignment(Qt::AlignTop | Qt::AlignLeading);
    box->column()->addWidget(preview);
    col->addWidget(box);
    row->addLayout(col, 1);
    if (m_unread) {
        // This child only reserves a 10 by 10 place in the row; paintEvent finds it by its object
        // name and paints the red circle there.
        auto* dot = new QWidget(this);
        dot->setObjectName(u"support_message_unread"_s);
        dot->setFixedSize(10, 10);
        row->addWidget(dot, 0, Qt::AlignVCenter);
    }
}

void SupportMessageTile::paintEvent(QPaintEvent*) {
    if (!m_unread)
        return;
    if (auto* dot = findChild<QWidget*>(u"support_message_unread"_s)) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE5, 0x39, 0x35));
        p.drawEllipse(dot->geometry());
    }
}

// A release counts only inside the tile, so a press can be called off by dragging away before
// letting go.
void SupportMessageTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT opened();
}

void SupportMessageTile::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        Q_EMIT opened();
        return;
    }
    // Other keys go to the base class, which leaves them unaccepted so that a parent widget can
    // handle them.
    QWidget::keyPressEvent(event);
}

} // namespace halvio
