/*
 * Builds a fixed column of widgets that stands in for the normal header on a locked profile.
 * Everything is made once in the constructor from the passed state, which is not kept, so a
 * changed profile needs a new card; ProfileCard makes one on each rebuild of a locked profile. The
 * widget has no signals or click handlers and paints its own background.
 */
#include "app/profiles/card/locked_profile_card.h"

#include "app/profiles/card/profile_card_style.h"
#include "app/profiles/card/profile_card_text.h"
#include "platform/ui/network_image.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

LockedProfileCard::LockedProfileCard(const ProfileViewState& state, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"lockedProfileCard"_s);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 24, 16, 20);
    col->setSpacing(10);
    const QColor secondary = ProfileCardStyle::secondaryText(this);

    auto* circle = new QWidget(this);
    circle->setObjectName(u"lockedAvatar"_s);
    circle->setFixedSize(108, 108);
    QColor ring = ProfileCardStyle::border(this);
    ring.setAlphaF(0.2);
    // At alpha 0.2 the colour is written as #33rrggbb; the default form of name() would leave the
    // alpha out and give a solid disc. The radius of 54 is half of 108, which makes the square
    // round.
    circle->setStyleSheet(u"#lockedAvatar { background: %1; border-radius: 54px; }"_s.arg(
        ring.name(QColor::HexArgb)));
    auto* inner = new QVBoxLayout(circle);
    inner->setContentsMargins(0, 0, 0, 0);
    // A value that is missing or not a string reads as empty text and leads to the person icon.
    const QString avatar = state.field(u"avatar_url"_s).toString();
    if (!avatar.isEmpty()) {
        auto* image = new NetworkImage(QUrl(avatar), circle);
        image->setCircle(true);
        inner->addWidget(image);
    } else {
        auto* person = ProfileCardStyle::icon(u"person"_s, 54, secondary, circle);
        person->setObjectName(u"lockedPersonIcon"_s);
        inner->addWidget(person, 0, Qt::AlignCenter);
    }
    col->addWidget(circle, 0, Qt::AlignHCenter);

    QString name = state.field(u"name"_s).toString();
    if (name.isEmpty())
        name = state.userName;
    auto* title = ProfileCardStyle::label(name, 20, QFont::Black, {}, this);
    title->setObjectName(u"lockedName"_s);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);

    auto* followers = new QHBoxLayout;
    followers->addStretch(1);
    followers->addWidget(ProfileCardStyle::icon(u"people"_s, 18, secondary, this));
    auto* count = ProfileCardStyle::label(QString::number(ProfileCardText::lockedFollowers(state)) +
                                              u" متابع"_s,
                                          14, QFont::Normal, secondary, this);
    count->setObjectName(u"lockedFollowers"_s);
    followers->addWidget(count);
    followers->addStretch(1);
    col->addLayout(followers);

    auto* notice = new QWidget(this);
    notice->setObjectName(u"lockedNotice"_s);
    // The #lockedNotice selector keeps the border on this box; without it the icon and label
    // inside would inherit the rule and draw borders too.
    notice->setStyleSheet(u"#lockedNotice { border: 1px solid %1; border-radius: 12px; }"_s.arg(
        ProfileCardStyle::border(this).name()));
    auto* row = new QHBoxLayout(notice);
    row->setContentsMargins(14, 8, 14, 8);
    row->addWidget(
        ProfileCardStyle::icon(u"lock"_s, 18, ProfileCardStyle::primaryText(this), notice));
    row->addWidget(
        ProfileCardStyle::label(u"هذا الملف الشخصي مقفل"_s, 14, QFont::Bold, {}, notice));
    col->addWidget(notice, 0, Qt::AlignHCenter);
}

void LockedProfileCard::paintEvent(QPaintEvent*) {
    // The surface is filled by hand, as a QWidget subclass does not draw one by itself. The colour
    // is looked up on each paint, unlike those fixed in the constructor.
    QPainter(this).fillRect(rect(), ProfileCardStyle::surface(this));
}

} // namespace halvio
