/*
 * Assembles the header card of a profile page and handles its taps. setState() keeps a copy of the
 * state, and build() throws away the old content and makes it anew, either as a LockedProfileCard
 * or as header, name row, counts, strip, buttons and bio. The strip and the follow button are kept
 * and move from one content widget to the next. Taps on cover and avatar arrive through
 * eventFilter(). Actions that ask the backend are coroutines, which check after the wait that the
 * card still exists. The card is empty until the first setState().
 */
#include "app/profiles/card/profile_card.h"

#include "app/badges/interactive_gold_verified_badge.h"
#include "app/badges/interactive_verified_badge.h"
#include "app/badges/local_awards_store.h"
#include "app/core/app_theme.h"
#include "app/core/screen_opener.h"
#include "app/post_card/post_card_context.h"
#include "app/presence/presence_service.h"
#include "app/profiles/avatar_post_page.h"
#include "app/profiles/card/badges_sheet.h"
#include "app/profiles/card/bio_view.h"
#include "app/profiles/card/locked_profile_card.h"
#include "app/profiles/card/profile_card_api.h"
#include "app/profiles/card/profile_card_style.h"
#include "app/profiles/card/profile_card_text.h"
#include "app/profiles/card/recent_followers_strip.h"
#include "app/profiles/identity/profile_avatar.h"
#include "app/profiles/profiles_api.h"
#include "app/social_graph/follow_button.h"
#include "app/social_graph/follow_list_page.h"
#include "app/social_graph/follow_request_service.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/network_image.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/text_direction.h"
#include "platform/ui/theme_data.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

constexpr int kCoverHeight = 120;
// Tied to literals in buildHeader(): the radius of 50 is half of it, and the margins of 4 leave
// 92, twice the 46 given to ProfileAvatar.
constexpr int kAvatarSize = 100;

// The refusal the message button shows when the backend does not let the viewer write.
QWidget* messageRefusal() {
    auto* box = new QWidget;
    box->setObjectName(u"messageRefusal"_s);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(24, 20, 24, 12);
    col->addWidget(ProfileCardStyle::label(u"غير مسموح بالمراسلة"_s, 18, QFont::Bold, {}, box));
    auto* body = ProfileCardStyle::label(
        u"لا يمكنك مراسلة هذا المستخدم إلا بعد أن يقبل طلب متابعتك.\n\nيرجى إرسال طلب متابعة أولاً وانتظار الموافقة."_s,
        14, QFont::Normal, {}, box);
    body->setWordWrap(true);
    col->addWidget(body);
    auto* ok = new QPushButton(u"حسناً"_s, box);
    ok->setFlat(true);
    QObject::connect(ok, &QPushButton::clicked, box, [box] { closeDialog(box); });
    col->addWidget(ok, 0, Qt::AlignTrailing);
    return box;
}

} // namespace

ProfileCard::ProfileCard(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(options) {
    setObjectName(u"profileCard"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_strip = new RecentFollowersStrip(options.api, this);
    connect(m_strip, &RecentFollowersStrip::followersRequested, this, &ProfileCard::_openFollowers);
}

void ProfileCard::setState(const ProfileViewState& state) {
    // A follow button is tied to the user it was made for, so it is dropped when the card turns to
    // another one. For the same user it survives the rebuild.
    if (m_follow && m_follow->targetUserId() != state.userId)
        delete m_follow;
    m_state = state;
    build();
}

// Empty when the label was not built: on a locked profile, without a username, or when no
// last-active text is known.
QString ProfileCard::lastActiveText() const {
    return m_lastActive ? m_lastActive->text() : QString();
}

QStringList ProfileCard::buttonLabels() const {
    QStringList out;
    if (!m_buttons)
        return out;
    for (const QPushButton* b : m_buttons->findChildren<QPushButton*>())
        out.append(b->text());
    // Reported by the fixed word "follow", and only while the button sits in the current row.
    // isHidden() is used because isVisible() would also be false whenever the card itself is not
    // on screen.
    if (m_follow && m_follow->parentWidget() == m_buttons && !m_follow->isHidden())
        out.append(u"follow"_s);
    return out;
}

void ProfileCard::build() {
    // The strip and the follow button outlive the content they sit in.
    m_strip->setParent(this);
    m_strip->hide();
    if (m_follow)
        m_follow->setParent(this);
    // Deletes the whole old widget tree at once. The members that pointed into it are cleared
    // right after, and those for parts that are not rebuilt, as on a locked profile, stay null.
    delete m_content;
    m_header = m_cover = m_avatar = m_buttons = nullptr;
    m_lastActive = nullptr;
    m_bio = nullptr;
    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    auto* col = new QVBoxLayout(m_content);
    col->setContentsMargins(0, 0, 0, 8);
    col->setSpacing(8);

    // The locked path ends early: no counts, buttons or bio are built, and the strip and the
    // follow button stay hidden on the card itself.
    if (m_state.lockedForViewer()) {
        if (m_follow)
            m_follow->hide();
        col->addWidget(new LockedProfileCard(m_state, m_content));
        m_content->show();
        return;
    }
    col->addWidget(buildHeader());
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 0, 16, 0);
    body->setSpacing(8);
    body->addWidget(buildNameRow());
    body->addWidget(buildClickableStats());
    if (m_state.followsYou) {
        auto* mark =
            ProfileCardStyle::label(u"يتابعك"_s, 12, QFont::DemiBold, QColor(0x2E7D32), m_content);
        mark->setObjectName(u"followsYouMark"_s);
        // Appended to the existing style sheet, so that whatever label() set there stays in force.
        mark->setStyleSheet(mark->styleSheet() +
                            u" background: %1; border-radius: 8px; padding: 2px 8px;"_s.arg(
                                AppTheme::css(this, u"successFill"_s)));
        body->addWidget(mark, 0, Qt::AlignLeading);
    }
    m_strip->setParent(m_content);
    body->addWidget(m_strip, 0, Qt::AlignLeading);
    m_strip->setSource(m_state.userId, m_state.field(u"followers_count"_s));
    body->addWidget(buildButtons());
    const QString bio = ProfileCardText::textOf(m_state.field(u"bio"_s));
    if (!bio.isEmpty()) {
        m_bio = new BioView(bio, m_content);
        body->addWidget(m_bio);
    }
    col->addLayout(body);
    m_content->show();
}

// The header has no layout: cover and avatar overlap and are placed by eventFilter() on each
// resize. Its height of 160 is the cover's 120 plus 40 for the part of the avatar that hangs
// below.
QWidget* ProfileCard::buildHeader() {
    m_header = new QWidget(m_content);
    m_header->setObjectName(u"profileHeader"_s);
    m_header->setFixedHeight(kCoverHeight + 40);
    // A resize of the header makes eventFilter() move the cover and the avatar, so both have to be
    // created before the header is first laid out.
    m_header->installEventFilter(this);
    m_cover = new QWidget(m_header);
    m_cover->setObjectName(u"profileCover"_s);
    m_cover->setCursor(Qt::PointingHandCursor);
    m_cover->installEventFilter(this);
    m_cover->setAttribute(Qt::WA_StyledBackground);
    m_cover->setStyleSheet(
        u"#profileCover { background: %1; }"_s.arg(AppTheme::css(this, u"coverFill"_s)));
    const QString cover = m_state.field(u"cover_url"_s).toString();
    if (!cover.isEmpty()) {
        auto* image = new NetworkImage(QUrl(cover), m_cover);
        image->setObjectName(u"profileCoverImage"_s);
        image->setFit(NetworkImage::Fit::Cover);
        // Mouse events pass through the image to m_cover, the widget that eventFilter() watches.
        // The avatar picture below does the same for m_avatar.
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* l = new QVBoxLayout(m_cover);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(image);
    }
    m_avatar = new QWidget(m_header);
    m_avatar->setObjectName(u"profileAvatar"_s);
    m_avatar->setFixedSize(kAvatarSize, kAvatarSize);
    m_avatar->setCursor(Qt::PointingHandCursor);
    m_avatar->installEventFilter(this);
    QColor ring = ProfileCardStyle::background(this);
    ring.setAlphaF(0.8);
    m_avatar->setAttribute(Qt::WA_StyledBackground);
    m_avatar->setStyleSheet(u"#profileAvatar { background: %1; border-radius: 50px; }"_s.arg(
        ring.name(QColor::HexArgb)));
    auto* shadow = new QGraphicsDropShadowEffect(m_avatar);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 50));
    m_avatar->setGraphicsEffect(shadow);
    auto* inner = new QVBoxLayout(m_avatar);
    inner->setContentsMargins(4, 4, 4, 4);
    // The profiles and cards options are dereferenced here, so both must be set before an unlocked
    // profile is shown.
    auto* picture = new ProfileAvatar(
        m_state.userId, 46, m_state.field(u"avatar_url"_s).toString(),
        {.accounts = m_options.profiles->accounts(), .stories = m_options.cards->storyRings},
        m_avatar);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    inner->addWidget(picture);
    return m_header;
}

QWidget* ProfileCard::buildNameRow() {
    auto* box = new QWidget(m_content);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    QString name = ProfileCardText::textOf(m_state.field(u"name"_s));
    if (name.isEmpty())
        name = m_state.userName;
    auto* title = ProfileCardStyle::label(name, 22, QFont::Bold, {}, box);
    title->setObjectName(u"profileName"_s);
    title->setMinimumWidth(40);
    // Cut to 360 pixels with an ellipsis, measured in the label's own font, so the font has to be
    // set first.
    title->setText(QFontMetrics(title->font()).elidedText(name, Qt::ElideRight, 360));
    row->addWidget(title);
    // Read without the userName fallback that the title has.
    const QString badgeName = ProfileCardText::textOf(m_state.field(u"name"_s));
    // Compared with JSON true exactly: 1 or "true" shows no badge.
    if (m_state.field(u"is_verified"_s) == QJsonValue(true)) {
        auto* b = new InteractiveVerifiedBadge(20, badgeName, m_state.userId, box);
        b->setObjectName(u"verifiedBadge"_s);
        row->addWidget(b);
    }
    if (m_state.field(u"is_gold_verified"_s) == QJsonValue(true)) {
        auto* b = new InteractiveGoldVerifiedBadge(20, badgeName, m_state.userId, box);
        b->setObjectName(u"goldVerifiedBadge"_s);
        row->addWidget(b);
    }
    auto* more = new QToolButton(box);
    more->setObjectName(u"badgesMore"_s);
    more->setAutoRaise(true);
    more->setIcon(Icons::icon(u"more_horiz"_s, ProfileCardStyle::secondaryText(this), 20));
    // The state goes in by value, so the sheet shows the profile as it was at the tap. The loader
    // rereads the medals granted on the device, and m_medalKeys is what the sheet shows if that
    // gives none.
    connect(more, &QToolButton::clicked, this, [this] {
        spawn(BadgesSheet::show(this, m_state, m_medalKeys, &LocalAwardsStore::grantedMedalKeys));
    });
    row->addWidget(more);
    row->addStretch(1);
    col->addLayout(row);

    const QString username = ProfileCardText::textOf(m_state.field(u"username"_s));
    // The last-active text shares a line with the username, so without a username neither is
    // shown.
    if (!username.isEmpty()) {
        auto* group = new QWidget(box);
        group->setMaximumWidth(220);
        auto* line = new QHBoxLayout(group);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        // The theme's secondary text, also after a switch.
        auto* handle = ProfileCardStyle::label(TextDirection::isolate(u"@"_s + username), 13,
                                               QFont::Normal, QColor(), group);
        handle->setObjectName(u"profileUsername"_s);
        ThemeData::setRole(handle, ThemeData::Role::secondaryText);
        line->addWidget(handle);
        QString active;
        // A time in the profile row wins; the presence service is asked only when the row has
        // none, and there may be no service at all.
        if (const auto time = ProfileCardText::lastActiveFromProfile(m_state.profile))
            active = ProfileCardText::formatLastActive(*time, QDateTime::currentDateTime());
        else if (PresenceService* presence = m_options.api->presence())
            active = presence->formatLastSeen(m_state.userId);
        if (!active.isEmpty()) {
            m_lastActive = ProfileCardStyle::label(active, 11, QFont::Normal, QColor(), group);
            m_lastActive->setObjectName(u"profileLastActive"_s);
            ThemeData::setRole(m_lastActive, ThemeData::Role::secondaryText);
            line->addWidget(m_lastActive);
        }
        line->addStretch(1);
        col->addWidget(group, 0, Qt::AlignLeading);
    }
    return box;
}

QWidget* ProfileCard::buildClickableStats() {
    auto* box = new QWidget(m_content);
    box->setObjectName(u"profileCounts"_s);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    const QString color = ProfileCardStyle::primaryText(this).name();
    // Makes one label and adds it to the row. The link target "x" is a filler that only makes the
    // label tappable: linkActivated carries it, but the connected methods do not use it.
    const auto count = [&](const QString& name, const QString& number, const QString& label,
                           bool link) {
        const QString inner = u"<b>"_s + number.toHtmlEscaped() + u"</b> "_s + label;
        auto* l = new QLabel(
            link ? u"<a href=\"x\" style=\"color:%1; text-decoration:none\">%2</a>"_s.arg(color,
                                                                                          inner)
                 : inner,
            box);
        l->setObjectName(name);
        l->setTextFormat(Qt::RichText);
        QFont f = l->font();
        f.setPixelSize(14);
        l->setFont(f);
        row->addWidget(l);
        return l;
    };
    count(u"countPosts"_s, ProfileCardText::cardCount(m_state.postsCount), u"المنشورات"_s, false);
    // An undefined field is replaced by 0 before formatting, here and for the following count; a
    // JSON null is passed on as it is.
    auto* followers =
        count(u"countFollowers"_s,
              ProfileCardText::cardCount(m_state.field(u"followers_count"_s).isUndefined()
                                             ? QJsonValue(0)
                                             : m_state.field(u"followers_count"_s)),
              u"المتابعون"_s, true);
    auto* following =
        count(u"countFollowing"_s,
              ProfileCardText::cardCount(m_state.field(u"following_count"_s).isUndefined()
                                             ? QJsonValue(0)
                                             : m_state.field(u"following_count"_s)),
              u"يتابع"_s, true);
    connect(followers, &QLabel::linkActivated, this, &ProfileCard::_openFollowers);
    connect(following, &QLabel::linkActivated, this, &ProfileCard::_openFollowing);
    row->addStretch(1);
    return box;
}

// Makes the button a child of m_buttons, so buildButtons() must have created that first. The
// radius of 16 is half the fixed height of 32, which gives round ends.
QPushButton* ProfileCard::actionButton(const QString& text, const QString& icon, bool filled) {
    const QColor fg = filled ? QColor(Qt::white) : ProfileCardStyle::primaryText(this);
    auto* b = new QPushButton(Icons::icon(icon, fg, 16), text, m_buttons);
    b->setFixedHeight(32);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        filled ? u"QPushButton { background: %1; color: %2; border: none;"
                 " border-radius: 16px; padding: 0 12px; }"_s.arg(
                     AppTheme::css(this, u"badgeRed"_s), AppTheme::css(this, u"onBadge"_s))
               : u"QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                 " border-radius: 16px; padding: 0 12px; }"_s.arg(
                     fg.name(), ProfileCardStyle::border(this).name()));
    return b;
}

QWidget* ProfileCard::buildButtons() {
    m_buttons = new QWidget(m_content);
    m_buttons->setObjectName(u"profileButtons"_s);
    auto* row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    auto* stats = actionButton(u"الإحصائيات"_s, u"bar_chart"_s, true);
    connect(stats, &QPushButton::clicked, this, [this] {
        ScreenOpener::of(this).openUserStatistics(this, m_state.userId, m_state.userName);
    });
    row->addWidget(stats);
    auto* awards = actionButton(u"الجوائز"_s, u"card_giftcard"_s, false);
    connect(awards, &QPushButton::clicked, this, [this] {
        // Awards are opened for the row's id where there is one; the statistics and levels buttons
        // use the state's userId.
        ScreenOpener::of(this).openUserAwards(this, BadgesSheet::resolvedUserId(m_state));
    });
    row->addWidget(awards);
    auto* levels = actionButton(u"المستويات"_s, u"emoji_events"_s, false);
    connect(levels, &QPushButton::clicked, this,
            [this] { ScreenOpener::of(this).openUserLevels(this, m_state.userId); });
    row->addWidget(levels);
    // A blocked user can be neither written to nor followed from here.
    if (!m_state.isOwnProfile && !m_state.isBlockedByMe) {
        auto* message = actionButton(u"رسالة"_s, u"message"_s, false);
        message->setObjectName(u"messageButton"_s);
        connect(message, &QPushButton::clicked, this, [this] { spawn(_sendMessage()); });
        row->addWidget(message);
        if (!m_follow) {
            FollowButton::Options options;
            options.follows = &m_options.api->follows();
            options.height = 32;
            options.fontSize = 13;
            m_follow = new FollowButton(m_state.userId, m_state.userName, options);
        }
        m_follow->setParent(m_buttons);
        row->addWidget(m_follow);
        // setParent() hides a widget, so the button has to be shown again once it sits in the row.
        m_follow->show();
    } else if (m_follow) {
        // build() has moved the button back to the card, where it waits hidden in case a later
        // state allows it again.
        m_follow->hide();
    }
    row->addStretch(1);
    return m_buttons;
}

QCoro::Task<> ProfileCard::_sendMessage() {
    QPointer self{this};
    // What the chat needs is copied before the wait, since setState() may have switched the card
    // to another user by the time the answer comes.
    const QString userId = m_state.userId;
    // The chat's header shows the display name; the name the screen was opened with may be the
    // login name of a /:username link.
    QString userName = ProfileCardText::textOf(m_state.field(u"name"_s));
    if (userName.isEmpty())
        userName = m_state.userName;
    const QString avatar = m_state.field(u"avatar_url"_s).toString();
    FollowRequestService& follows = m_options.api->follows();
    const bool allowed = co_await follows.canMessageUser(userId);
    // The card may be destroyed during the wait, so no member may be touched before this check.
    if (!self)
        co_return;
    if (!allowed) {
        showDialog(this, messageRefusal());
        co_return;
    }
    ScreenOpener::of(this).openChat(this, userId, userName, avatar);
}

void ProfileCard::_openFollowers() {
    // The flag chooses the list: true here, false in _openFollowing().
    Navigator::of(this).push(new FollowListPage(m_state.userId, true, m_options.api->follows()));
}

void ProfileCard::_openFollowing() {
    Navigator::of(this).push(new FollowListPage(m_state.userId, false, m_options.api->follows()));
}

namespace {

// A failed or empty read opens nothing and says nothing.
QCoro::Task<std::optional<Post>> cardPicturePost(ProfilesApi& api, QString userId, bool cover) {
    // Exceptions derived from std::exception become nullopt, the same as a post that does not
    // exist, so the callers handle one empty case.
    try {
        if (cover)
            co_return co_await api.fetchCoverPost(userId);
        co_return co_await api.fetchAvatarPost(userId);
    } catch (const std::exception&) {
    }
    co_return std::nullopt;
}

} // namespace

QCoro::Task<> ProfileCard::_openAvatarPost() {
    QPointer self{this};
    Q_ASSERT(m_options.profiles);
    // Held by reference across the wait, so the API object has to outlive the task.
    ProfilesApi& api = *m_options.profiles;
    const QString userId = m_state.userId;
    const std::optional<Post> post = co_await cardPicturePost(api, userId, false);
    // No post, no page: unlike the cover, the avatar has no made-up replacement.
    if (!self || !post)
        co_return;
    Navigator::of(this).push(new AvatarPostPage(*post, m_options.cards, api));
}

// Opens the post the backend returns; failing that, one made up from the cover picture in the
// state; without a picture, nothing. A failed read counts as no post, so it can lead to the
// made-up one too.
QCoro::Task<> ProfileCard::_openCoverPost() {
    QPointer self{this};
    Q_ASSERT(m_options.profiles);
    ProfilesApi& api = *m_options.profiles;
    const QString userId = m_state.userId;
    const std::optional<Post> post = co_await cardPicturePost(api, userId, true);
    if (!self)
        co_return;
    if (post) {
        Navigator::of(this).push(new AvatarPostPage(*post, m_options.cards, api));
        co_return;
    }
    if (m_state.field(u"cover_url"_s).toString().isEmpty())
        co_return;
    const Post synthetic = syntheticCoverPost(m_state, QDateTime::currentDateTimeUtc());
    Navigator::of(this).push(new AvatarPostPage(synthetic, m_options.cards, *m_options.profiles));
}

// Takes the state and the time as arguments and touches no member, so the result depends on its
// inputs alone.
Post ProfileCard::syntheticCoverPost(const ProfileViewState& state, const QDateTime& nowUtc) {
    Post post;
    QString name = ProfileCardText::textOf(state.field(u"name"_s));
    if (name.isEmpty())
        name = state.userName;
    // Made on the device: user 42 gives `cover_42_synthetic`. AvatarPostPage::isBackedPost() is
    // the test that tells such posts from those with a backend row.
    post.id = u"cover_"_s + state.userId + u"_synthetic"_s;
    post.userId = state.userId;
    post.userName = name;
    post.userAvatar = state.field(u"avatar_url"_s).toString();
    post.content = u"قام "_s + name + u" بتحديث صورة غلافه"_s;
    post.createdAt = nowUtc;
    post.type = PostType::Image;
    post.mediaUrl = state.field(u"cover_url"_s).toString();
    return post;
}

bool ProfileCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_header && event->type() == QEvent::Resize) {
        m_cover->setGeometry(0, 0, m_header->width(), kCoverHeight);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // For a header 400 wide the avatar starts at x 280 right to left (400 - 20 - 100) and at
        // 20 left to right. Its y is 120 + 40 - 100 = 60, so 60 pixels lie over the cover and 40
        // below it; raise() keeps it on top.
        const int x = rtl ? m_header->width() - 20 - kAvatarSize : 20;
        m_avatar->move(x, kCoverHeight + 40 - kAvatarSize);
        m_avatar->raise();
    }
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // On a locked profile m_cover and m_avatar are null, so neither branch matches.
        if (watched == m_cover)
            spawn(_openCoverPost(), u"cover post"_s);
        else if (watched == m_avatar)
            spawn(_openAvatarPost(), u"avatar post"_s);
    }
    // The event is observed and not consumed, so the watched widgets go on to handle it as usual.
    return QWidget::eventFilter(watched, event);
}

} // namespace halvio
