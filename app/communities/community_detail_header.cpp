/*
 * Builds the top of a community's page, from cover to tab bar, out of the model's current values.
 * build() stacks the parts in one column and calls buildCover(), buildMemberPictures() and
 * addActions() for the larger ones. The header does not follow the model: the tab, the width and
 * the joining state come in as arguments, and a change needs a new build. User input goes out
 * through the handlers given to the constructor, which are copied into connections bound to the
 * built widget.
 */
#include "app/communities/community_detail_header.h"

#include "app/communities/community_detail_model.h"
#include "app/communities/community_ring.h"
#include "app/communities/community_tap_area.h"
#include "app/communities/community_ui.h"
#include "app/core/app_theme.h"
#include "app/media/cached_image.h"
#include "app/profiles/identity/avatar_helper.h"
#include "app/profiles/identity/plain_avatar.h"
#include "platform/ui/icons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// The model is kept by reference and must outlive this builder; the handlers are moved in and
// reused for each header built.
CommunityDetailHeader::CommunityDetailHeader(const CommunityDetailModel& model, Handlers handlers)
    : m_model(model)
    , m_on(std::move(handlers)) {}

QString CommunityDetailHeader::tabLabel(int tab) const {
    using Tab = CommunityDetailModel::Tab;
    // Any value outside the four post tabs, About included, falls to the default and gets a label
    // without a count.
    switch (tab) {
    case Tab::All:
        return u"الكل ("_s + QString::number(m_model.postCount(Tab::All)) + u')';
    case Tab::Photos:
        return u"صور ("_s + QString::number(m_model.postCount(Tab::Photos)) + u')';
    case Tab::Videos:
        return u"فيديو ("_s + QString::number(m_model.postCount(Tab::Videos)) + u')';
    case Tab::Audio:
        return u"صوت ("_s + QString::number(m_model.postCount(Tab::Audio)) + u')';
    default:
        return u"حول المجتمع"_s;
    }
}

// Lays overlapping circles out by hand, since a normal layout would not let them cover one
// another. Tapping anywhere on the row opens the members.
QWidget* CommunityDetailHeader::buildMemberPictures(QWidget* parent) const {
    const QList<QJsonObject> circles =
        CommunityDetailModel::withPictures(m_model.membersPreview(), 8);
    // Returns null when nobody has a picture, and build() then leaves the row out.
    if (circles.isEmpty())
        return nullptr;
    // The rest counts everyone not drawn, members without a picture too. With 20 rows and 8
    // circles it is 12, and one extra circle reading "+12" makes the count 9.
    const int rest = m_model.memberRowCount() - int(circles.size());
    const int count = int(circles.size()) + (rest > 0 ? 1 : 0);
    auto* row = new CommunityTapArea(m_on.members, parent);
    row->setObjectName(u"communityMemberPictures"_s);
    // Circles are 36 wide but only 28 apart, so neighbours overlap by 8. Three circles make a row
    // 128 wide.
    row->setFixedSize(count * 28 + 36 + 8, 36);
    // From the right edge, each next circle 28 px further left.
    for (int i = 0; i < count; ++i) {
        auto* ring = new CommunityRing(36, Qt::white, row);
        auto* inside = new QGridLayout(ring);
        // The margin leaves the ring's white edge visible around the picture.
        inside->setContentsMargins(2, 2, 2, 2);
        // Indexes below the number of circles are members; the one after them, if there is one, is
        // the "+" circle.
        if (i < circles.size()) {
            ring->setObjectName(u"communityMemberCircle"_s);
            const QString url =
                CommunityDetailModel::memberText(circles.at(i), {"avatar_url", "avatarUrl"});
            inside->addWidget(AvatarHelper::buildAvatar(url, 15, std::nullopt, ring), 0, 0);
        } else {
            ring->setObjectName(u"communityMemberMore"_s);
            ring->setColour(QColor(0xBD, 0xBD, 0xBD));
            auto* more = new QLabel(u"+"_s + QString::number(rest), ring);
            more->setAlignment(Qt::AlignCenter);
            more->setStyleSheet(CommunityUi::textSheet(QColor(Qt::white), true));
            inside->addWidget(more, 0, 0);
        }
        // In a row 128 wide the circles start at 92, 64 and 36. Later ones are stacked above
        // earlier ones, so each covers the left edge of the one before it.
        ring->move(row->width() - 36 - i * 28, 0);
        // Lets clicks fall through the ring and its contents to the row, which is what handles the
        // tap.
        ring->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return row;
}

QWidget* CommunityDetailHeader::buildCover(QWidget* header) const {
    // The picture, else a blue gradient with a group icon; rounded lower corners.
    auto* cover = new QWidget(header);
    // The style sheet below selects by this name, so the gradient stays off the icon label inside.
    // Renaming one means renaming the other.
    cover->setObjectName(u"communityCover"_s);
    cover->setFixedHeight(kCoverHeight);
    auto* coverGrid = new QGridLayout(cover);
    coverGrid->setContentsMargins(0, 0, 0, 0);
    const QString coverUrl = m_model.community().coverUrl.value_or(QString());
    // An address of only spaces counts as no cover and gets the gradient.
    if (!coverUrl.trimmed().isEmpty()) {
        coverGrid->addWidget(
            new CachedImage(QUrl(coverUrl), CachedImage::Fit::Cover, -1, kCoverHeight, cover), 0,
            0);
        return cover;
    }
    cover->setStyleSheet(
        u"QWidget#communityCover { border-bottom-left-radius: 20px;"
        " border-bottom-right-radius: 20px; background: qlineargradient("
        "x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); }"_s.arg(
            AppTheme::css(QColor(0x15, 0x65, 0xC0)), AppTheme::css(QColor(0x42, 0xA5, 0xF5))));
    auto* icon = new QLabel(cover);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(Icons::pixmap(u"groups"_s, Qt::white, 64));
    coverGrid->addWidget(icon, 0, 0);
    return cover;
}

// Adds the row of buttons. Which ones exist depends on membership and the right to invite; which
// can be pressed depends on whether the community has been read.
void CommunityDetailHeader::addActions(QWidget* header, QVBoxLayout* column, bool joining) const {
    const Community& community = m_model.community();
    const bool member = m_model.isMember();
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(12, 0, 12, 0);
    actions->setSpacing(8);
    // A running join wins over membership, so the dots show for joining and leaving alike.
    const QString joinIcon = joining ? u"more_horiz"_s : member ? u"check"_s : u"person_add"_s;
    auto* join = CommunityUi::pill(member ? u"عضو"_s : u"انضمام"_s, joinIcon,
                                   u"communityJoinButton"_s, header);
    // Until the community was read its actions wait: a private one would look open.
    const bool ready = m_model.communityRead();
    // Three conditions must hold: the community has been read, no join is running, and it is not
    // private.
    join->setEnabled(ready && !joining && !community.isPrivate);
    // The method is const, so the handler is copied into the connection, and the button does not
    // need the builder to stay alive.
    QObject::connect(join, &QPushButton::clicked, header, m_on.join);
    actions->addWidget(join);
    // The invite button is left out, not greyed, while the community is unread or inviting is not
    // allowed.
    if (ready && m_model.canInvite()) {
        auto* invite =
            CommunityUi::pill(u"دعوه"_s, u"group_add"_s, u"communityInviteButton"_s, header);
        QObject::connect(invite, &QPushButton::clicked, header, m_on.invite);
        actions->addWidget(invite);
    }
    if (member) {
        auto* write = CommunityUi::pill(u"منشور"_s, u"edit"_s, u"communityPostButton"_s, header);
        // Members see this button even where posting is switched off for them, but then it is
        // disabled.
        write->setEnabled(ready && community.allowMemberPosts);
        QObject::connect(write, &QPushButton::clicked, header, m_on.write);
        actions->addWidget(write);
    }
    auto* share = CommunityUi::pill(u"مشاركة"_s, u"share"_s, u"communityShareButton"_s, header);
    share->setEnabled(ready);
    QObject::connect(share, &QPushButton::clicked, header, m_on.share);
    actions->addWidget(share);
    actions->addStretch(1);
    auto* more = new QToolButton(header);
    more->setObjectName(u"communityActionMore"_s);
    more->setToolTip(u"المزيد"_s);
    more->setAutoRaise(true);
    more->setIcon(Icons::icon(u"more_horiz"_s, AppTheme::getIconColor(header), 22));
    more->setEnabled(ready);
    QObject::connect(more, &QToolButton::clicked, header, m_on.more);
    actions->addWidget(more);
    column->addLayout(actions);
}

// Returns a header without a parent, for the caller to place, and passes the tab bar back through
// tabs so that it can be reached without searching.
QWidget* CommunityDetailHeader::build(int tab, bool wide, bool joining,
                                      QPointer<QTabBar>& tabs) const {
    const Community& community = m_model.community();
    auto* header = new QWidget;
    header->setObjectName(u"communityHeader"_s);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(buildCover(header));

    auto* nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(8, 0, 0, 0);
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    auto* name = CommunityUi::heading(community.name, header, 1.6);
    name->setObjectName(u"communityHeaderName"_s);
    // Caps the name at two lines: a line spacing of 30 gives 64 pixels.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 4);
    names->addWidget(name);
    auto* counts = new CommunityTapArea(m_on.members, header);
    counts->setObjectName(u"communityCountsLine"_s);
    auto* countsRow = new QHBoxLayout(counts);
    countsRow->setContentsMargins(0, 0, 0, 0);
    // Two different sources: posts are counted by the model, members come from the community's own
    // count, not from the member rows used for the "+" circle.
    const QString countsLine =
        CommunityDetailModel::formatCount(m_model.postCount(CommunityDetailModel::All)) +
        u" منشورات  "_s + CommunityDetailModel::formatCount(community.memberCount) + u" أعضاء"_s;
    auto* countsText = CommunityUi::muted(countsLine, counts);
    countsText->setObjectName(u"communityCountsText"_s);
    // Without this the label would be what the mouse hits, instead of the tap area around it.
    countsText->setAttribute(Qt::WA_TransparentForMouseEvents);
    countsRow->addWidget(countsText);
    countsRow->addStretch(1);
    names->addWidget(counts);
    if (QWidget* pictures = buildMemberPictures(header))
        names->addWidget(pictures, 0, Qt::AlignRight);
    // The floating avatar's side stays free: its ring, its margin and a little air.
    const int radius = wide ? 48 : 44;
    // Wide, this is 16 + 2 × 52 + 8 = 128 pixels; narrow, 16 + 2 × 48 + 8 = 120. It must change
    // along with the avatar's size or the name would slide under it.
    nameRow->addSpacing(16 + 2 * (radius + 4) + 8);
    nameRow->addLayout(names, 1);
    column->addLayout(nameRow);

    addActions(header, column, joining);

    if (community.description && !community.description->isEmpty()) {
        QVBoxLayout* body = nullptr;
        auto* box = CommunityUi::section(header, &body);
        auto* quote = new QLabel(u"❝"_s, box);
        body->addWidget(quote);
        auto* text = new QLabel(*community.description, box);
        text->setObjectName(u"communityDescription"_s);
        text->setWordWrap(true);
        // Shown literally, so markup typed into a description is not rendered.
        text->setTextFormat(Qt::PlainText);
        QFont f = text->font();
        f.setPointSizeF(f.pointSizeF() * 1.1);
        text->setFont(f);
        body->addWidget(text);
        // The column has no side margins because the cover spans the full width, so the box brings
        // its own through this wrapper.
        auto* wrap = new QHBoxLayout;
        wrap->setContentsMargins(12, 0, 12, 0);
        wrap->addWidget(box);
        column->addLayout(wrap);
    }

    auto* bar = new QTabBar(header);
    bar->setObjectName(u"communityTabs"_s);
    bar->setExpanding(true);
    bar->setDrawBase(false);
    // Tabs are added in enum order, so a tab's index equals its enum value. setCurrentIndex()
    // below and the chooseTab handler both rely on that.
    for (int t = CommunityDetailModel::All; t <= CommunityDetailModel::About; ++t)
        bar->addTab(tabLabel(t));
    // Selected before the signal is connected, so building the header does not itself report a tab
    // choice.
    bar->setCurrentIndex(tab);
    QObject::connect(bar, &QTabBar::currentChanged, header, m_on.chooseTab);
    // The caller's QPointer turns null when this header and its bar are deleted, so it cannot be
    // left pointing at an old bar.
    tabs = bar;
    column->addWidget(bar);
    return header;
}

} // namespace halvio
