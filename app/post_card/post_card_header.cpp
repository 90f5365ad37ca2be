/*
 * Builds the top line of a post card in the constructor, in the form the rules choose for the
 * post, and later updates parts of it in place. Names and pictures that can be opened sit in tap
 * areas, whose taps leave as signals, so nothing is opened or followed from the layout code
 * itself. While building, the methods record the widgets that change later: the time labels, the
 * author's avatar and the inline button. The refresh and the two state setters rewrite those from
 * the post, the story cache or the caller's values, and the setters and the ring refresh do
 * nothing when their widget was not built.
 */
#include "app/post_card/post_card_header.h"

#include "app/badges/gold_verified_badge.h"
#include "app/badges/interactive_gold_verified_badge.h"
#include "app/badges/interactive_verified_badge.h"
#include "app/badges/verified_badge.h"
#include "app/core/app_theme.h"
#include "app/core/time_utils.h"
#include "app/post_card/post_avatar.h"
#include "app/post_card/tap_area.h"
#include "app/profiles/identity/glowing_avatar.h"
#include "app/profiles/identity/story_ring_cache.h"
#include "app/profiles/identity/username_with_actions.h"
#include "app/social_graph/follow_button.h"
#include "platform/ui/icon_label.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Shared maker of the header's labels. An invalid colour, passed as {} for the anonymous name,
// sets no style sheet, so the label keeps the colour it inherits.
QLabel* headerText(const QString& text, int size, int weight, const QColor& color,
                   QWidget* parent) {
    auto* label = new QLabel(parent);
    // Names, places and times come from other users: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont font = label->font();
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    if (color.isValid())
        label->setStyleSheet(u"color: "_s + color.name() + u";"_s);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    // Presses fall through to the widget underneath. Without this a label inside a TapArea would
    // be the one under the pointer, and the area around it would have to rely on the label passing
    // the press on.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The cast gives the conditional a common type: the two badge classes are unrelated pointers to
// the compiler until one side is a QWidget*, to which the other then converts.
QWidget* headerBadge(bool gold, int size, QWidget* parent) {
    QWidget* badge = gold ? static_cast<QWidget*>(new GoldVerifiedBadge(size, {}, parent))
                          : new VerifiedBadge(size, {}, parent);
    badge->setObjectName(gold ? u"goldBadge"_s : u"verifiedBadge"_s);
    return badge;
}

// Folds a missing value and an empty one into the same empty string, so callers need a single
// isEmpty() test and never dereference an unset optional.
QString headerValue(const std::optional<QString>& value) {
    return value.value_or(QString());
}

// The header's quiet inks come from the theme, so they read on the dark card too.
QColor headerGrey() {
    // Looked up on each call rather than kept in a constant, so a label restyled after a theme
    // change gets the new theme's ink.
    return ThemeData::of().colors.extra(u"mutedText"_s);
}
QColor headerDarkGrey() {
    return ThemeData::of().colors.extra(u"strongMutedText"_s);
}
// shade() recognises these two inks by equality. A dark ink written as a literal at the call site,
// or a changed value that shade() does not compare with, would stay dark on a dark card.
const QColor kHeaderDarkBlue(0x0D47A1);
const QColor kHeaderNearBlack(0x212121);

} // namespace

// The variant is worked out from m_options, not from options, which has been moved from by then.
// This relies on m_options being declared before m_variant in the class, since members are
// initialised in declaration order.
PostCardHeader::PostCardHeader(const Post& post, Options options, QWidget* parent)
    : QWidget(parent)
    , m_post(post)
    , m_options(std::move(options))
    , m_variant(PostCardRules::headerVariant(post, m_options.showCommunityAuthor)) {
    setObjectName(u"postHeader"_s);
    // Exactly one builder runs, because each installs its own layout on this widget and a QWidget
    // accepts only one.
    switch (m_variant) {
    case PostCardRules::HeaderVariant::Anonymous:
        buildAnonymous();
        break;
    case PostCardRules::HeaderVariant::Author:
        buildAuthor();
        break;
    case PostCardRules::HeaderVariant::CommunityAuthorFirst:
        buildCommunityAuthorFirst();
        break;
    case PostCardRules::HeaderVariant::Publisher:
        buildPublisher();
        break;
    }
    // A badge's tap explains the badge; it is not also a tap on the name around it.
    for (auto* badge : findChildren<InteractiveVerifiedBadge*>())
        badge->setAttribute(Qt::WA_NoMousePropagation);
}

// The header's dark inks are read on a dark card as their light counterparts.
QColor PostCardHeader::shade(const QColor& color) const {
    if (!ThemeData::of(this).isDark())
        return color;
    // For example, 0x0D47A1 becomes 0x90CAF9 on a dark card and stays as it is on a light one. A
    // colour that is neither of the two inks comes back unchanged in both themes.
    if (color == kHeaderDarkBlue)
        return QColor(0x90CAF9);
    if (color == kHeaderNearBlack)
        return QColor(0xF5F5F5);
    return color;
}

// A missing or empty reader id never matches. Without the empty test, a reader with an empty id
// would count as the author of a post whose userId is also empty.
bool PostCardHeader::authorIsReader() const {
    return m_options.readerId && !m_options.readerId->isEmpty() &&
           *m_options.readerId == m_post.userId;
}

// Makes a time label and registers it in m_times together with its form, so refreshTimes() can
// later rewrite it in the same form. A time label made with headerText() alone would keep its
// first text.
QLabel* PostCardHeader::timeLabel(bool shortForm, int size) {
    auto* label = headerText(shortForm ? formatShortTime(m_post.createdAt)
                                       : formatRelativeTime(m_post.createdAt),
                             size, QFont::Normal, headerGrey(), this);
    label->setObjectName(u"postTime"_s);
    // The colour is written into the style sheet as a fixed name, so a new theme does not reach it
    // by itself and the sheet has to be set again.
    AppTheme::onThemeChange(
        label, [label] { label->setStyleSheet(u"color: "_s + headerGrey().name() + u";"_s); });
    m_times.append({label, shortForm});
    return label;
}

// Formats again from the stored createdAt, not from the text on screen, so repeated calls do not
// drift. The caller decides when to call it; no timer runs here.
void PostCardHeader::refreshTimes() {
    for (const auto& [label, shortForm] : m_times)
        label->setText(shortForm ? formatShortTime(m_post.createdAt)
                                 : formatRelativeTime(m_post.createdAt));
    refreshStoryRing();
}

// The answer comes from the shared cache, which gathers the ids of all cards into one read;
// an unknown or stale id is asked for again and `updated` brings the ring.
void PostCardHeader::refreshStoryRing() {
    // The avatar exists in the author variant alone, and the cache is optional. Either one missing
    // means there is no ring to update.
    if (!m_storyAvatar || !m_options.storyRings)
        return;
    const bool ring = m_options.storyRings->hasActiveStory(m_post.userId);
    // An unchanged answer leaves the avatar untouched, which matters because this runs on each
    // time refresh and each cache update. setValues() takes all values together, so the current
    // address, initials and gender are handed back with the new ring state.
    if (ring != m_storyAvatar->hasStory())
        m_storyAvatar->setValues(m_storyAvatar->address(), m_storyAvatar->initials(), ring,
                                 m_storyAvatar->gender());
}

// Both forms use a TapArea so that they look alike. The untappable one is left unconnected and
// gets the plain arrow cursor, so it does not promise an action.
QWidget* PostCardHeader::locationLine(bool tappable) {
    auto* area = new TapArea(this);
    area->setObjectName(u"postLocation"_s);
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(6);
    row->addWidget(new IconLabel(u"location_on"_s, 14, headerGrey(), area));
    row->addWidget(headerText(u"في "_s + headerValue(m_post.locationName), 13, QFont::Normal,
                              headerDarkGrey(), area));
    row->addStretch();
    if (tappable)
        connect(area, &TapArea::tapped, this, &PostCardHeader::locationTapped);
    else
        area->setCursor(Qt::ArrowCursor);
    return area;
}

// Returns null when there is nothing to offer: the post is the reader's own, no follow service was
// given, or the author has no id. Callers must test the result before adding it to a layout.
QWidget* PostCardHeader::followButton(const QString& name, int height, int fontSize) {
    if (authorIsReader() || !m_options.follows || m_post.userId.isEmpty())
        return nullptr;
    FollowButton::Options options;
    options.follows = m_options.follows;
    options.height = height;
    options.fontSize = fontSize;
    auto* button = new FollowButton(m_post.userId, name, options, this);
    button->setObjectName(u"postFollowButton"_s);
    return button;
}

// Anonymous: a masked figure, the given name, the time; nothing here opens anything and no
// relation of the hidden author is read or offered.
void PostCardHeader::buildAnonymous() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The address and name are passed empty on purpose, so neither the hidden author's picture nor
    // an initial can show; the icon set below stands in their place.
    auto* mask = new PostAvatar(QString(), QString(), 40, QColor(0xECEFF1), this);
    mask->setObjectName(u"anonymousAvatar"_s);
    mask->setFallbackIcon(u"person_off"_s, QColor(0x607D8B));
    row->addWidget(mask, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    // A name made of blanks counts as missing and gives the general wording. A name with other
    // characters is shown as it is, untrimmed.
    const QString name = m_post.anonymousName && !m_post.anonymousName->trimmed().isEmpty()
                             ? *m_post.anonymousName
                             : u"مستخدم مجهول"_s;
    auto* nameLabel = headerText(name, 15, QFont::DemiBold, {}, this);
    nameLabel->setObjectName(u"postMainName"_s);
    column->addWidget(nameLabel);
    column->addWidget(headerText(u"منشور مُجهول"_s, 12, QFont::Normal, QColor(0x9E9E9E), this));
    column->addSpacing(6);
    column->addWidget(timeLabel(false, 12));
    if (!headerValue(m_post.locationName).isEmpty())
        column->addWidget(locationLine(false));
    row->addLayout(column, 1);
}

// The author variant is the one with a story ring, a pin mark and the short time form. The avatar
// and the name are separate tap areas that report the same signal.
void PostCardHeader::buildAuthor() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* avatarTap = new TapArea(this);
    avatarTap->setObjectName(u"postMainAvatar"_s);
    auto* avatarBox = new QHBoxLayout(avatarTap);
    avatarBox->setContentsMargins(0, 0, 0, 0);
    // The first character of the trimmed name, so " Sara" gives "S" and not a blank. An empty or
    // blank name gives "?".
    const QString initial =
        m_post.userName.trimmed().isEmpty() ? u"?"_s : m_post.userName.trimmed().left(1);
    // Starts without a ring; refreshStoryRing() turns it on. The member must be set before that
    // call, which returns at once while it is null.
    m_storyAvatar = new GlowingAvatar(m_post.userAvatar, initial, 20, false, {}, avatarTap);
    m_storyAvatar->setObjectName(u"postStoryAvatar"_s);
    m_storyAvatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    avatarBox->addWidget(m_storyAvatar);
    connect(avatarTap, &TapArea::tapped, this, &PostCardHeader::mainProfileTapped);
    if (m_options.storyRings) {
        // Connected before the first read, so an update set off by that read cannot be missed.
        connect(m_options.storyRings, &StoryRingCache::updated, this,
                &PostCardHeader::refreshStoryRing);
        refreshStoryRing();
    }
    row->addWidget(avatarTap, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    auto* nameTap = new TapArea(this);
    nameTap->setObjectName(u"postMainNameTap"_s);
    auto* nameBox = new QHBoxLayout(nameTap);
    nameBox->setContentsMargins(0, 0, 0, 0);
    nameBox->setSpacing(4);
    UsernameWithActions::Options nameOptions;
    nameOptions.verified = m_post.isVerified;
    nameOptions.gold = m_post.isGoldVerified;
    nameOptions.badgeSize = 16;
    QFont nameFont = font();
    nameFont.setPixelSize(15);
    nameFont.setWeight(QFont::Bold);
    nameOptions.nameFont = nameFont;
    auto* name = new UsernameWithActions(m_post.userName, m_post.userId, nameOptions, nameTap);
    name->nameLabel()->setObjectName(u"postMainName"_s);
    // Only the name label lets presses through to nameTap. The dots button in the same widget
    // keeps its own clicks, so opening its menu stays apart from opening the profile.
    name->nameLabel()->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The button is found by its object name and may be absent, in which case nothing is restyled.
    // Renaming it in its own class would silently leave its icon out of theme changes.
    if (auto* dots = name->findChild<QToolButton*>(u"usernameMore"_s))
        AppTheme::onThemeChange(dots, [dots] {
            dots->setIcon(Icons::icon(u"more_horiz"_s, AppTheme::getIconColor(dots), 20));
        });
    nameBox->addWidget(name);
    connect(nameTap, &TapArea::tapped, this, &PostCardHeader::mainProfileTapped);
    line->addWidget(nameTap);
    if (m_post.isPinned) {
        auto* pin = new IconLabel(u"push_pin"_s, 14, headerGrey(), this);
        pin->setObjectName(u"postPinned"_s);
        pin->setToolTip(u"مثبت في الملف الشخصي"_s);
        line->addWidget(pin);
    }
    // The spacing is added together with the button, so a line without one has no extra gap before
    // the stretch.
    if (QWidget* follow = followButton(m_post.userName, 24, 12)) {
        line->addSpacing(8);
        line->addWidget(follow);
    }
    line->addStretch();
    column->addLayout(line);
    column->addWidget(timeLabel(true, 11));
    if (!headerValue(m_post.locationName).isEmpty())
        column->addWidget(locationLine(true));
    row->addLayout(column, 1);
}

// Puts the person above the community: the large picture and the first name report
// authorProfileTapped, while the small picture and the second name report mainProfileTapped, which
// here stands for the community.
void PostCardHeader::buildCommunityAuthorFirst() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const QString authorName = m_post.authorName.value_or(m_post.userName);
    // An author picture that is unset or empty falls back to the post's user picture, whereas the
    // name above falls back only when it is unset.
    const QString authorPicture =
        !headerValue(m_post.authorAvatar).isEmpty() ? *m_post.authorAvatar : m_post.userAvatar;
    auto* square = new QWidget(this);
    // The children are placed by hand, with no layout. The author covers x 4 to 52 and y 0 to 48,
    // the community x 0 to 24 and y 32 to 56, so together they fill the height of 56 and overlap
    // where y is 32 to 48.
    square->setFixedSize(56, 56);
    auto* authorTap = new TapArea(square);
    authorTap->setObjectName(u"postAuthorAvatar"_s);
    authorTap->setGeometry(4, 0, 48, 48);
    auto* author = new PostAvatar(authorPicture, authorName, 48, QColor(0xE3F2FD), authorTap);
    if (authorName.trimmed().isEmpty())
        author->setFallbackLetter(u"؟"_s);
    connect(authorTap, &TapArea::tapped, this, &PostCardHeader::authorProfileTapped);
    // Created after authorTap, so it is stacked above it as the later sibling and takes both the
    // drawing and the taps where the two overlap.
    auto* communityTap = new TapArea(square);
    communityTap->setObjectName(u"postCommunityBadge"_s);
    communityTap->setGeometry(0, 32, 24, 24);
    auto* community = new PostAvatar(headerValue(m_post.communityAvatar), QString(), 24,
                                     QColor(0xE8F5E9), communityTap);
    if (headerValue(m_post.communityAvatar).isEmpty())
        community->setFallbackIcon(u"groups"_s, QColor(0x1B5E20));
    connect(communityTap, &TapArea::tapped, this, &PostCardHeader::mainProfileTapped);
    row->addWidget(square, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    auto* nameTap = new TapArea(this);
    nameTap->setObjectName(u"postAuthorNameTap"_s);
    auto* nameBox = new QHBoxLayout(nameTap);
    nameBox->setContentsMargins(0, 0, 0, 0);
    nameBox->setSpacing(6);
    auto* name = headerText(authorName, 16, QFont::Bold, shade(kHeaderNearBlack), nameTap);
    name->setObjectName(u"postAuthorName"_s);
    nameBox->addWidget(name);
    // The post's own flag counts only when the author's is unset. An author flag of false hides
    // the badge even if isVerified is true.
    if (m_post.authorIsVerified.value_or(m_post.isVerified))
        nameBox->addWidget(new InteractiveVerifiedBadge(14, authorName, m_post.userId, nameTap));
    connect(nameTap, &TapArea::tapped, this, &PostCardHeader::authorProfileTapped);
    line->addWidget(nameTap);
    if (QWidget* follow = followButton(authorName, 20, 9)) {
        line->addSpacing(2);
        line->addWidget(follow);
    }
    line->addStretch();
    column->addLayout(line);
    auto* communityNameTap = new TapArea(this);
    communityNameTap->setObjectName(u"postCommunityNameTap"_s);
    auto* communityBox = new QHBoxLayout(communityNameTap);
    communityBox->setContentsMargins(0, 0, 0, 0);
    auto* communityName = headerText(m_post.communityName.value_or(u"مجتمع"_s), 13, QFont::DemiBold,
                                     headerDarkGrey(), communityNameTap);
    communityName->setObjectName(u"postCommunityName"_s);
    communityBox->addWidget(communityName);
    communityBox->addStretch();
    connect(communityNameTap, &TapArea::tapped, this, &PostCardHeader::mainProfileTapped);
    column->addWidget(communityNameTap);
    column->addWidget(timeLabel(false, 12));
    row->addLayout(column, 1);
}

// Puts the space or community first. A space shows just itself and the time, while the other
// source types add the author as a small picture and a second line.
void PostCardHeader::buildPublisher() {
    const bool space = PostCardRules::sourceType(m_post) == u"space_post"_s;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // For a source type that is neither a space nor a community post, the name is the user's and
    // the picture below stays empty, so the groups icon is shown.
    const QString mainName = space ? m_post.spaceName.value_or(m_post.userName)
                                   : (PostCardRules::sourceType(m_post) == u"community_post"_s
                                          ? m_post.communityName.value_or(m_post.userName)
                                          : m_post.userName);
    const QString picture = space ? headerValue(m_post.spaceAvatar)
                                  : (PostCardRules::sourceType(m_post) == u"community_post"_s
                                         ? headerValue(m_post.communityAvatar)
                                         : QString());
    auto* square = new QWidget(this);
    square->setFixedSize(50, 50);
    auto* mainTap = new TapArea(square);
    mainTap->setObjectName(u"postMainAvatar"_s);
    mainTap->setGeometry(0, 0, 50, 50);
    auto* main =
        new PostAvatar(picture, mainName, 50, space ? QColor(0xE3F2FD) : QColor(0xE8F5E9), mainTap);
    if (picture.isEmpty())
        main->setFallbackIcon(space ? u"dashboard"_s : u"groups"_s,
                              space ? QColor(0x1976D2) : QColor(0x388E3C));
    connect(mainTap, &TapArea::tapped, this, &PostCardHeader::mainProfileTapped);
    // The author's 24 pixel picture sits at the lower left, ending at 26 + 24 = 50, the edge of
    // the square. It comes after mainTap so that it lies on top and gets its own taps.
    if (!space) {
        auto* authorTap = new TapArea(square);
        authorTap->setObjectName(u"postAuthorAvatar"_s);
        authorTap->setGeometry(0, 26, 24, 24);
        auto* author =
            new PostAvatar(headerValue(m_post.authorAvatar), headerValue(m_post.authorName), 24,
                           QColor(0xFFFFFF), authorTap);
        if (headerValue(m_post.authorName).trimmed().isEmpty())
            author->setFallbackLetter(u"؟"_s);
        connect(authorTap, &TapArea::tapped, this, &PostCardHeader::authorProfileTapped);
    }
    row->addWidget(square, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    auto* nameTap = new TapArea(this);
    nameTap->setObjectName(u"postMainNameTap"_s);
    auto* nameBox = new QHBoxLayout(nameTap);
    nameBox->setContentsMargins(0, 0, 0, 0);
    auto* name = headerText(mainName, 16, QFont::Bold,
                            space ? shade(kHeaderDarkBlue) : shade(kHeaderNearBlack), nameTap);
    name->setObjectName(u"postMainName"_s);
    nameBox->addWidget(name);
    connect(nameTap, &TapArea::tapped, this, &PostCardHeader::mainProfileTapped);
    line->addWidget(nameTap);
    // These badges stand beside nameTap, not inside it, so a tap on them does not open the main
    // profile. Both can appear on the same post.
    if (m_post.isVerified)
        line->addWidget(headerBadge(false, 16, this));
    if (m_post.isGoldVerified)
        line->addWidget(headerBadge(true, 16, this));
    // The two offers exclude each other, since they need different source types, so one button can
    // serve both and its object name tells which it is.
    if (offersInlineFollow() || offersInlineJoin()) {
        m_inline = new QToolButton(this);
        m_inline->setObjectName(offersInlineFollow() ? u"inlineSpaceFollow"_s
                                                     : u"inlineCommunityJoin"_s);
        m_inline->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_inline->setAutoRaise(true);
        m_inline->setFixedHeight(20);
        QFont font = m_inline->font();
        font.setPixelSize(10);
        font.setWeight(QFont::DemiBold);
        m_inline->setFont(font);
        // The click is only reported. The button's look does not change until the card answers
        // through setSpaceFollow() or setCommunityMembership().
        connect(m_inline, &QToolButton::clicked, this, [this] {
            if (offersInlineFollow())
                Q_EMIT inlineFollowTapped();
            else
                Q_EMIT inlineJoinTapped();
        });
        line->addWidget(m_inline);
        // No state is known yet, so the button starts disabled with an hourglass until the card
        // supplies one. This has to follow the creation of m_inline, as both setters return early
        // while it is null.
        if (offersInlineFollow())
            setSpaceFollow(std::nullopt, false);
        else
            setCommunityMembership(std::nullopt, false);
    }
    line->addStretch();
    column->addLayout(line);
    if (space) {
        column->addWidget(timeLabel(false, 12));
    } else {
        auto* authorLine = new QHBoxLayout;
        authorLine->setSpacing(6);
        auto* authorTap = new TapArea(this);
        authorTap->setObjectName(u"postAuthorNameTap"_s);
        auto* authorBox = new QHBoxLayout(authorTap);
        authorBox->setContentsMargins(0, 0, 0, 0);
        authorBox->setSpacing(6);
        const QString authorName = m_post.authorName.value_or(m_post.userName);
        auto* author = headerText(authorName, 14, QFont::Medium, headerDarkGrey(), authorTap);
        author->setObjectName(u"postAuthorName"_s);
        authorBox->addWidget(author);
        // Unlike the community variant, an unset author flag means no badge here, because the
        // post's own flag already puts one beside the main name.
        if (m_post.authorIsVerified.value_or(false))
            authorBox->addWidget(
                new InteractiveVerifiedBadge(14, authorName, m_post.userId, authorTap));
        if (m_post.isGoldVerified)
            authorBox->addWidget(
                new InteractiveGoldVerifiedBadge(14, authorName, m_post.userId, authorTap));
        connect(authorTap, &TapArea::tapped, this, &PostCardHeader::authorProfileTapped);
        authorLine->addWidget(authorTap);
        // A follow button would act on the hidden author's id, so an anonymous post gets none even
        // in this variant.
        if (!m_post.isAnonymous)
            if (QWidget* follow = followButton(authorName, 20, 9))
                authorLine->addWidget(follow);
        authorLine->addSpacing(2);
        authorLine->addWidget(headerText(u"•"_s, 12, QFont::Normal, headerGrey(), this));
        authorLine->addSpacing(2);
        authorLine->addWidget(timeLabel(false, 12));
        authorLine->addStretch();
        column->addLayout(authorLine);
    }
    row->addLayout(column, 1);
}

// A blank space id counts as missing, as there would be nothing to follow. The button is built
// from this answer and the setter asks again, so both keep to the same condition.
bool PostCardHeader::offersInlineFollow() const {
    return m_options.showInlineFollow && PostCardRules::sourceType(m_post) == u"space_post"_s &&
           !headerValue(m_post.spaceId).trimmed().isEmpty() && m_options.readerId;
}

bool PostCardHeader::offersInlineJoin() const {
    return m_options.showInlineFollow && PostCardRules::sourceType(m_post) == u"community_post"_s &&
           !headerValue(m_post.communityId).trimmed().isEmpty() && m_options.readerId;
}

// An unset state waits just like a busy one. With following true and busy true the button is
// disabled and shows the hourglass, yet keeps the grey "following" text, so the wording does not
// jump during a change.
void PostCardHeader::setSpaceFollow(std::optional<bool> following, bool busy) {
    if (!m_inline || !offersInlineFollow())
        return;
    const bool waiting = busy || !following;
    const bool on = following.value_or(false);
    m_inline->setEnabled(!waiting);
    m_inline->setIcon(
        Icons::icon(waiting ? u"hourglass_top"_s : (on ? u"check"_s : u"person_add"_s),
                    on ? headerDarkGrey() : shade(kHeaderDarkBlue), 12));
    m_inline->setText(on ? u"متابع"_s : u"متابعة"_s);
    m_inline->setStyleSheet(u"color: "_s + (on ? headerDarkGrey() : shade(kHeaderDarkBlue)).name() +
                            u";"_s);
}

// Unset and "none" differ: unset shows dots and waits, while "none", like any other unlisted
// value, offers to join. For example "none" with busy true keeps the join text but shows the
// hourglass and is disabled; "pending" with busy false shows the empty hourglass, grey and
// disabled.
void PostCardHeader::setCommunityMembership(std::optional<QString> status, bool busy) {
    if (!m_inline || !offersInlineJoin())
        return;
    const QString value = status.value_or(QString());
    const bool settled = value == u"member"_s || value == u"pending"_s;
    QString icon = u"group_add"_s;
    if (busy || !status)
        icon = u"hourglass_top"_s;
    else if (value == u"member"_s)
        icon = u"check"_s;
    else if (value == u"pending"_s)
        icon = u"hourglass_empty"_s;
    QString text = u"انضمام"_s;
    if (!status)
        text = u"..."_s;
    else if (value == u"member"_s)
        text = u"منضم"_s;
    else if (value == u"pending"_s)
        text = u"قيد المراجعة"_s;
    const QColor color = settled ? headerDarkGrey() : shade(kHeaderDarkBlue);
    // Clickable only when idle, known and not settled. A member or a waiting applicant cannot
    // press it, so inlineJoinTapped is not sent from this button for them.
    m_inline->setEnabled(!busy && status && !settled);
    m_inline->setIcon(Icons::icon(icon, color, 12));
    m_inline->setText(text);
    m_inline->setStyleSheet(u"color: "_s + color.name() + u";"_s);
}

} // namespace halvio
