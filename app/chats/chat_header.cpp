/*
 * Builds the bar above a conversation and turns its button clicks into signals, leaving what they
 * do to whoever connects to them. The constructor lays out the whole row once from the person it
 * is given, whose data is const afterwards. Two parts change later: the online dot, repainted from
 * a shared set of user ids once followPresence() is called, and the typing line, hidden until
 * setTyping(true).
 */
#include "app/chats/chat_header.h"

#include "platform/ui/icons.h"
#include "platform/ui/network_image.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

ChatHeader::ChatHeader(Person other, bool withProfile, QWidget* parent)
    : QWidget(parent)
    , m_other(std::move(other)) {
    setObjectName(u"chatHeader"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    auto* back = new QToolButton(this);
    back->setObjectName(u"chatBack"_s);
    back->setAutoRaise(true);
    back->setToolTip(u"رجوع"_s);
    back->setIcon(Icons::icon(u"arrow_forward"_s, ThemeData::of(this).colors.icon));
    connect(back, &QToolButton::clicked, this, &ChatHeader::backRequested);
    row->addWidget(back);

    // The letter and the picture fill the same 40 by 40 square. The picture is the later child, so
    // Qt stacks it above, and the letter stays visible wherever the picture paints nothing.
    auto* avatar = new QWidget(this);
    avatar->setFixedSize(40, 40);
    auto* letter = new QLabel(avatar);
    letter->setObjectName(u"chatAvatarLetter"_s);
    letter->setGeometry(0, 0, 40, 40);
    letter->setAlignment(Qt::AlignCenter);
    QFont letterFont = letter->font();
    letterFont.setBold(true);
    letterFont.setPointSizeF(letterFont.pointSizeF() * 1.3);
    letter->setFont(letterFont);
    letter->setTextFormat(Qt::PlainText);
    // The first character of the name in upper case, so "sara" gives "S". An empty name gives "?",
    // which keeps the square from being blank.
    letter->setText(m_other.name.isEmpty() ? u"?"_s : m_other.name.left(1).toUpper());
    if (!m_other.avatar.isEmpty()) {
        auto* image = new NetworkImage(QUrl(m_other.avatar), avatar);
        image->setCircle(true);
        image->setGeometry(0, 0, 40, 40);
    }
    row->addWidget(avatar);

    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    auto* nameRow = new QHBoxLayout;
    auto* name = new QLabel(m_other.name, this);
    // Another user's text: shown as typed, never as markup.
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(u"chatOtherName"_s);
    QFont nameFont = name->font();
    nameFont.setBold(true);
    name->setFont(nameFont);
    m_onlineDot = new QLabel(u"●"_s, this);
    m_onlineDot->setObjectName(u"chatOnlineDot"_s);
    nameRow->addWidget(name);
    nameRow->addWidget(m_onlineDot);
    nameRow->addStretch(1);
    names->addLayout(nameRow);
    m_typing = new QLabel(u"يكتب الآن…"_s, this);
    m_typing->setObjectName(u"chatTyping"_s);
    ThemeData::setRole(m_typing, ThemeData::Role::secondaryText);
    m_typing->hide();
    names->addWidget(m_typing);
    // The names column takes the spare width, which pushes the buttons added after it to the far
    // end of the row.
    row->addLayout(names, 1);
    if (withProfile) {
        auto* nameButton = new QPushButton(this);
        nameButton->setObjectName(u"chatOpenProfile"_s);
        nameButton->setFlat(true);
        nameButton->setToolTip(u"الملف الشخصي"_s);
        nameButton->setIcon(Icons::icon(u"person"_s, ThemeData::of(this).colors.icon));
        connect(nameButton, &QPushButton::clicked, this, &ChatHeader::profileRequested);
        row->addWidget(nameButton);
    }

    auto* refresh = new QToolButton(this);
    refresh->setObjectName(u"chatRefresh"_s);
    refresh->setAutoRaise(true);
    refresh->setToolTip(u"تحديث"_s);
    refresh->setIcon(Icons::icon(u"refresh"_s, ThemeData::of(this).colors.icon));
    connect(refresh, &QToolButton::clicked, this, &ChatHeader::refreshRequested);
    row->addWidget(refresh);
    auto* menu = new QToolButton(this);
    menu->setObjectName(u"chatMenuButton"_s);
    menu->setAutoRaise(true);
    menu->setIcon(Icons::icon(u"more_vert"_s, ThemeData::of(this).colors.icon));
    connect(menu, &QToolButton::clicked, this, &ChatHeader::menuRequested);
    row->addWidget(menu);
}

// One lambda paints the dot both for the present set and for each later change. The listener is
// tied to this widget, while the notifier is held by plain pointer and read again on every
// repaint, so it has to stay alive for as long as it notifies.
void ChatHeader::followPresence(Notifier<QSet<QString>>* onlineUserIds) {
    auto paintDot = [this, onlineUserIds] {
        const bool online = onlineUserIds->value().contains(m_other.id);
        // The state is also kept as a dynamic property, so it can be read from the widget without
        // comparing colours.
        m_onlineDot->setProperty("online", online);
        QPalette p = m_onlineDot->palette();
        p.setColor(QPalette::WindowText, online ? ThemeData::of(this).colors.success
                                                : ThemeData::of(this).colors.textSecondary);
        m_onlineDot->setPalette(p);
    };
    onlineUserIds->listen(this, [paintDot](const QSet<QString>&) { paintDot(); });
    // Listening reports later changes, so the state at this moment is painted by hand.
    paintDot();
}

void ChatHeader::setTyping(bool typing) {
    m_typing->setVisible(typing);
}

} // namespace halvio
