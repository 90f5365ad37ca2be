/*
 * Gives composer sheets their header row, action button, background and way of closing. The close
 * button and the Escape key both lead to requestClose, which waits for the answer of
 * _onCloseRequested and closes the sheet only when that is true.
 */
#include "app/composer/composer_sheet.h"

#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

ComposerSheet::ComposerSheet(Ground ground, QWidget* parent)
    : QWidget(parent)
    , m_ground(ground) {}

// The row is returned without a parent, and its widgets get theirs once the layout is installed on
// a widget. m_close points to the button of the latest call. The parts underTitle and action may
// be null and are then left out.
QHBoxLayout* ComposerSheet::headerRow(const Header& parts) {
    auto* header = new QHBoxLayout;
    m_close = new QToolButton;
    m_close->setObjectName(u"composerClose"_s);
    if (!parts.closeToolTip.isEmpty())
        m_close->setToolTip(parts.closeToolTip);
    m_close->setIcon(Icons::icon(u"close"_s, ThemeData::of(this).colors.icon, 24));
    m_close->setAutoRaise(true);
    // The close button asks like every other way out: typed work is never dropped silently.
    connect(m_close, &QToolButton::clicked, this, [this] { spawn(requestClose()); });
    header->addWidget(m_close);

    auto* middle = new QVBoxLayout;
    auto* title = new QLabel(parts.title);
    title->setAlignment(Qt::AlignCenter);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPixelSize(18);
    title->setFont(tf);
    middle->addWidget(title);
    if (parts.underTitle)
        middle->addWidget(parts.underTitle, 0, Qt::AlignHCenter);
    // The stretch gives the title column the spare width, which pushes the close button and the
    // action to the edges.
    header->addLayout(middle, 1);

    if (parts.action)
        header->addWidget(parts.action);
    return header;
}

QPushButton* ComposerSheet::actionButton(const QString& text, const QString& objectName,
                                         const QString& fill, const QString& textColor,
                                         const QString& disabledFill) {
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    // The disabled rule replaces only the background, so the text colour stays the same in both
    // states.
    button->setStyleSheet(
        u"QPushButton{background:%1;color:%2;font-weight:bold;"
        "border-radius:18px;padding:6px 18px;}"
        "QPushButton:disabled{background:%3;}"_s.arg(fill, textColor, disabledFill));
    return button;
}

QCoro::Task<> ComposerSheet::requestClose() {
    // The sheet may be destroyed while the answer is awaited, so the guarded pointer is checked
    // before `this` is used again.
    QPointer self{this};
    const bool now = co_await _onCloseRequested();
    if (self && now)
        closeSheet(this);
}

void ComposerSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        spawn(requestClose());
        // Accepting the event keeps Escape from travelling on to the parent widget; other keys go
        // to the base class.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ComposerSheet::paintEvent(QPaintEvent* event) {
    const bool dark = ThemeData::of(this).isDark();
    // A dark theme is filled whatever the ground. In a light theme only Ground::Always paints
    // white; otherwise nothing is filled here.
    if (dark || m_ground == Ground::Always) {
        QPainter p(this);
        p.fillRect(rect(), dark ? QColor(0x12, 0x12, 0x12) : QColor(Qt::white));
    }
    QWidget::paintEvent(event);
}

} // namespace halvio
