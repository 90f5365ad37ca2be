/*
 * Builds a sheet of six ways to share one post and carries out the one tapped. The constructor
 * starts loading the communities and spaces into members that the place pickers read later, while
 * the user picker fetches its list on each tap. A tile in a picker runs a small step through
 * shareTo, which lets one run at a time, turns the outcome into a signal and a message, and closes
 * both sheets on success. After a backend call the sheet is touched only once it is known to exist
 * still, and actions that go on after closing it copy what they need first.
 */
#include "app/share/share_options_sheet.h"

#include "app/core/error_utils.h"
#include "app/core/reported_call.h"
#include "app/post_actions/action_sheet_row.h"
#include "app/share/share_api.h"
#include "app/share/share_logging.h"
#include "app/share/share_post_sheet.h"
#include "app/share/share_target_tile.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/text_direction.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// ARGB values with a full alpha byte. QColor::fromRgba keeps the alpha, so 0x002E7D32 would give
// an invisible background. The refusal colour is for a tap that cannot go on (lists still loading,
// nothing to pick), the failure colour for a call that went wrong.
constexpr QRgb kShareSuccess = 0xFF2E7D32;
constexpr QRgb kShareFailure = 0xFFC62828;
constexpr QRgb kShareRefusal = 0xFFEF6C00;

const QString kShareAssets = u":/assets/Share button icon svg/"_s;

// The first character of a name, or "؟" without one.
QString shareLetter(const QString& name) {
    // Trimming first keeps a leading blank from becoming the letter: "  abc" gives "a", and a name
    // made only of blanks counts as missing.
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? u"؟"_s : trimmed.left(1);
}

} // namespace

ShareOptionsSheet::ShareOptionsSheet(Post post, ShareServices services, QWidget* parent)
    : QWidget(parent)
    , m_post(std::move(post))
    , m_services(std::move(services)) {
    setObjectName(u"share_options_sheet"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 16);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(Icons::pixmap(u"share"_s, ThemeData::of(this).colors.icon, 22));
    header->addWidget(icon);
    auto* title = new QLabel(u"مشاركة المنشور"_s, this);
    title->setObjectName(u"share_options_title"_s);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    title->setFont(bold);
    header->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(u"share_options_close"_s);
    close->setAutoRaise(true);
    close->setIcon(Icons::icon(u"close"_s, ThemeData::of(this).colors.icon, 22));
    connect(close, &QToolButton::clicked, this, [this] { closeSheet(this); });
    header->addWidget(close);
    column->addLayout(header);

    struct Option {
        QString name, glyph, asset, title, subtitle;
        std::function<void()> tap;
    };
    // The taps capture this, and the connections below have the sheet as their context, so none of
    // them can run once the sheet is destroyed.
    const QList<Option> options{
        {u"share_option_community"_s, u"groups"_s, u"group.svg"_s, u"مشاركة في مجتمع"_s,
         u"شارك المنشور في أحد المجتمعات"_s, [this] { _showCommunitySelection(); }},
        {u"share_option_space"_s, u"public"_s, u"space.svg"_s, u"مشاركة في مساحتي"_s,
         u"أعد نشر المنشور في مساحتك"_s, [this] { _showSpaceSelection(); }},
        {u"share_option_message"_s, u"chat"_s, u"chat-message.svg"_s, u"إرسال في رسالة"_s,
         u"أرسل المنشور لأصدقائك"_s,
         [this] { spawn(_showMessageSelection(), u"share message picker"_s); }},
        {u"share_option_repost"_s, u"repeat"_s, u"repost.svg"_s, u"إعادة مشاركة"_s,
         u"شارك المنشور في تطبيق هالفيو"_s, [this] { _shareInternalPost(); }},
        {u"share_option_external"_s, u"share"_s, u"share.svg"_s, u"مشاركة خارجية"_s,
         u"شارك المنشور في تطبيقات أخرى"_s, [this] { _shareExternalPost(); }},
        {u"share_option_copy_link"_s, u"link"_s, u"copy-link.svg"_s, u"نسخ الرابط"_s,
         u"انسخ رابط المنشور"_s, [this] { _copyPostLink(); }},
    };
    for (const Option& option : options) {
        QWidget* row = _buildShareOption(option.name, option.glyph, kShareAssets + option.asset,
                                         option.title, option.subtitle);
        // connect keeps its own copy of option.tap, so the options list may end with the
        // constructor. The cast cannot give null, because _buildShareOption makes an
        // ActionSheetRow.
        connect(qobject_cast<ActionSheetRow*>(row), &ActionSheetRow::clicked, this, option.tap);
        column->addWidget(row);
    }

    // A QCoro task runs at once up to its first wait. Without an api there is no wait, so
    // m_loading is already false when the constructor returns.
    spawn(_loadUserCommunitiesAndSpaces(), u"share places"_s);
}

QWidget* ShareOptionsSheet::_buildShareOption(const QString& name, const QString& glyph,
                                              const QString& asset, const QString& title,
                                              const QString& subtitle) {
    ActionSheetRow::Look look;
    look.glyph = glyph;
    look.assetPath = asset;
    look.title = title;
    look.subtitle = subtitle;
    look.glyphColor = ThemeData::of(this).isDark() ? QColor(Qt::white) : QColor(Qt::black);
    auto* row = new ActionSheetRow(look, this);
    row->setObjectName(name);
    return row;
}

// Fetches the two lists one after the other into locals and stores them together at the end. The
// user may close the sheet during either wait, so self is checked after each one, before any
// member is touched.
QCoro::Task<> ShareOptionsSheet::_loadUserCommunitiesAndSpaces() {
    QPointer self{this};
    ShareApi* api = m_services.api;
    QList<Community> communities;
    QList<SimpleSpace> spaces;
    if (api) {
        // Both lists hold only places the backend lets this user publish to.
        communities = co_await api->getUserCommunities();
        if (!self)
            co_return;
        spaces = co_await api->getUserSpaces();
        if (!self)
            co_return;
    }
    // The community picker reports loading until the spaces have arrived too, since m_loading
    // falls only here. A failed fetch gives an empty list rather than an exception, so this point
    // is still reached and the sheet cannot stay in its loading state.
    m_communities = communities;
    m_spaces = spaces;
    m_loading = false;
}

// Shows the text on the window rather than on the sheet. It reads window() from this sheet, so it
// has to be called before the sheet closes.
void ShareOptionsSheet::say(const QString& text, QRgb color) {
    SnackBarOptions options;
    options.background = QColor::fromRgba(color);
    options.textColor = Qt::white;
    showSnackBar(window(), text, options);
}

// m_picker is a QPointer: it turns null by itself when the picker is destroyed, which is how
// shareTo and finishShared learn that it has gone.
void ShareOptionsSheet::openPicker(QWidget* picker) {
    m_picker = picker;
    showBottomSheet(this, picker);
}

// Makes the title part of a picker and leaves its layout in m_pickerRows for the caller to add
// tiles to. That pointer is not cleared afterwards, so use it only between this call and
// openPicker. The widget has no parent until openPicker hands it on.
QWidget* ShareOptionsSheet::buildPicker(const QString& objectName, const QString& title) {
    auto* picker = new QWidget;
    picker->setObjectName(objectName);
    auto* column = new QVBoxLayout(picker);
    column->setContentsMargins(0, 4, 0, 16);
    column->setSpacing(0);
    auto* label = new QLabel(title, picker);
    label->setObjectName(objectName + u"_title"_s);
    label->setAlignment(Qt::AlignCenter);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    column->addWidget(label);
    column->addSpacing(8);
    m_pickerRows = column;
    return picker;
}

void ShareOptionsSheet::showNoCommunities() {
    auto* content = new QWidget;
    content->setObjectName(u"share_no_communities"_s);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 12);
    auto* title = new QLabel(u"لا توجد مجتمعات"_s, content);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    auto* text =
        new QLabel(u"لم تنضم لأي مجتمع بعد. انضم لمجتمع أولاً لتتمكن من المشاركة فيه."_s, content);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* ok = new QPushButton(u"حسناً"_s, content);
    ok->setObjectName(u"share_no_communities_ok"_s);
    ThemeData::setRole(ok, ThemeData::Role::textButton);
    // The content is the connection's context as well as what gets closed, so the button does not
    // depend on this sheet.
    connect(ok, &QPushButton::clicked, content, [content] { closeDialog(content); });
    column->addWidget(ok, 0, Qt::AlignLeft);
    showDialog(this, content);
}

void ShareOptionsSheet::_showCommunitySelection() {
    // Loading is tested before emptiness: until the load ends m_communities is empty for
    // everybody, and a member of several communities would be told to join one first.
    if (m_loading) {
        say(u"جاري تحميل المجتمعات..."_s, kShareRefusal);
        return;
    }
    if (m_communities.isEmpty()) {
        showNoCommunities();
        return;
    }
    QWidget* picker = buildPicker(u"share_community_picker"_s, u"اختر مجتمع للمشاركة"_s);
    for (const Community& community : std::as_const(m_communities))
        m_pickerRows->addWidget(_buildCommunityTile(community));
    openPicker(picker);
}

void ShareOptionsSheet::_showSpaceSelection() {
    if (m_spaces.isEmpty()) {
        say(u"لا تملك أي مساحة بعد"_s, kShareRefusal);
        return;
    }
    QWidget* picker = buildPicker(u"share_space_picker"_s, u"اختر مساحة للمشاركة"_s);
    // The tiles go into the layout that buildPicker has just left in m_pickerRows, so nothing may
    // build another picker between these lines.
    for (const SimpleSpace& space : std::as_const(m_spaces))
        m_pickerRows->addWidget(_buildSpaceTile(space));
    openPicker(picker);
}

// Unlike the communities and spaces, the users are fetched on each tap, at most 50 of them, and
// are not kept in the sheet. The tiles hold their own copies.
QCoro::Task<> ShareOptionsSheet::_showMessageSelection() {
    QPointer self{this};
    ShareApi* api = m_services.api;
    QList<PickerUser> users;
    // A missing api counts as a failed fetch, so it gets the error message and not the one for an
    // empty list.
    bool failed = !api;
    if (api) {
        try {
            users = co_await api->usersToMessage(50);
        } catch (const std::exception& e) {
            qCDebug(lcShare) << "users unreadable:" << ErrorUtils::errorText(e);
            failed = true;
        }
    }
    // The catch block only records the failure. Messages wait until here, because say needs a
    // sheet that still exists.
    if (!self)
        co_return;
    if (failed) {
        say(u"حدث خطأ في جلب المستخدمين"_s, kShareFailure);
        co_return;
    }
    if (users.isEmpty()) {
        say(u"لا توجد مستخدمين للإرسال إليهم"_s, kShareRefusal);
        co_return;
    }
    QWidget* picker = buildPicker(u"share_user_picker"_s, u"اختر مستخدم للإرسال إليه"_s);
    for (const PickerUser& user : std::as_const(users))
        m_pickerRows->addWidget(_buildUserTile(user));
    openPicker(picker);
}

QWidget* ShareOptionsSheet::_buildCommunityTile(const Community& community) {
    ShareTargetTile::Look look;
    look.imageUrl = community.avatarUrl.value_or(QString());
    look.glyph = u"groups"_s;
    look.title = community.name;
    look.subtitle = QString::number(community.memberCount) + u" عضو"_s;
    auto* tile = new ShareTargetTile(look);
    tile->setObjectName(u"share_community_"_s + community.id);
    // The tile captures a copy of the community, so a tap does not depend on m_communities staying
    // unchanged. _shareInCommunity takes it by value too, which keeps it alive in the coroutine
    // after the click handler has returned.
    connect(tile, &ShareTargetTile::clicked, this,
            [this, community] { spawn(_shareInCommunity(community), u"share in community"_s); });
    return tile;
}

QWidget* ShareOptionsSheet::_buildSpaceTile(const SimpleSpace& space) {
    ShareTargetTile::Look look;
    look.imageUrl = space.imageUrl;
    look.glyph = u"public"_s;
    look.title = space.name;
    look.subtitle = QString::number(space.followersCount) + u" متابع"_s;
    auto* tile = new ShareTargetTile(look);
    tile->setObjectName(u"share_space_"_s + space.id);
    // As with communities, the space is copied into the handler and again into the coroutine.
    connect(tile, &ShareTargetTile::clicked, this,
            [this, space] { spawn(_shareInSpace(space), u"share in space"_s); });
    return tile;
}

QWidget* ShareOptionsSheet::_buildUserTile(const PickerUser& user) {
    ShareTargetTile::Look look;
    look.imageUrl = user.avatarUrl;
    // A user without a name gets "؟" as the letter and the general word for a user as the title,
    // so the tile is never blank.
    look.letter = shareLetter(user.name);
    look.title = user.name.isEmpty() ? u"مستخدم"_s : user.name;
    // "@" has no direction of its own. In right-to-left text "@abc" could be drawn with the sign
    // on the far side, so the handle is isolated as one run. Without a username the subtitle stays
    // empty instead of showing a bare "@".
    look.subtitle =
        user.username.isEmpty() ? QString() : TextDirection::isolate(u"@"_s + user.username);
    auto* tile = new ShareTargetTile(look);
    tile->setObjectName(u"share_user_"_s + user.id);
    connect(tile, &ShareTargetTile::clicked, this,
            [this, user] { spawn(_sendToUser(user), u"send post to user"_s); });
    return tile;
}

void ShareOptionsSheet::finishShared(const QString& message) {
    // The window is read before anything closes, because the message is shown after this sheet has
    // been told to close. The picker lies over this sheet and so goes first.
    QWidget* host = window();
    if (m_picker)
        closeSheet(m_picker);
    closeSheet(this);
    showSnackBar(
        host, message,
        SnackBarOptions{.background = QColor::fromRgba(kShareSuccess), .textColor = Qt::white});
}

// Common path of the three picker actions. The caller gives the backend step and the texts; this
// method keeps a second tap out, runs the step through runReported, then emits the outcome and
// shows it. Without an api it returns silently and emits nothing.
QCoro::Task<> ShareOptionsSheet::shareTo(ShareStep share, QString what, QString done,
                                         QString failure, bool withReason) {
    if (m_busy || !m_services.api)
        co_return;
    // Set before the first wait, so a second tap on the same or another tile finds it and returns.
    // It is cleared only after the self check, as a destroyed sheet has no flag to clear.
    m_busy = true;
    QPointer self{this};
    // Remembers the picker this share was started from, since m_picker may be null or name another
    // one by the time the call ends.
    QPointer<QWidget> picker = m_picker;
    ShareApi* api = m_services.api;
    const QString postId = m_post.id;
    // A cancelled call is no share either: only a step that ran to its end is one.
    bool shared = false;
    QString refusal = failure;
    // The lambda is itself a coroutine and reads its captures after waiting, so it must outlive
    // the call. It does, as a local of this coroutine, which stays suspended until runReported
    // ends. The same holds for the references to shared and refusal.
    const ReportedStep step = [&shared, share, api, postId]() -> QCoro::Task<> {
        co_await share(api, postId);
        shared = true;
    };
    // With withReason the error's text is appended to the failure text, which is why the one from
    // _sendToUser ends in ": ". If no exception is reported, refusal stays the plain failure text.
    const FailureReport report = [&refusal, withReason](const std::exception& e) {
        if (withReason)
            refusal += ErrorUtils::errorText(e);
    };
    co_await runReported(this, lcShare, what, step, report);
    if (!self)
        co_return;
    // Cleared before the signal, so a slot that starts another share is not turned away.
    m_busy = false;
    Q_EMIT pickerActionFinished(shared);
    if (!shared) {
        say(refusal, kShareFailure);
        co_return;
    }
    // If the picker was destroyed while the share ran, success is told by the signal alone: no
    // message appears and this sheet stays open.
    if (picker)
        finishShared(done);
}

QCoro::Task<> ShareOptionsSheet::_shareInCommunity(Community community) {
    const QString communityId = community.id;
    // A plain function that returns the api's task. It reads communityId before any wait, so
    // unlike the step in _sendToUser it need not live as long as the task.
    const ShareStep share = [communityId](ShareApi* api, QString postId) {
        return api->sharePostInCommunity(postId, communityId);
    };
    const QString done = u"تم مشاركة المنشور في "_s + community.name;
    co_await shareTo(share, u"community share"_s, done, u"حدث خطأ في المشاركة"_s, false);
}

QCoro::Task<> ShareOptionsSheet::_shareInSpace(SimpleSpace space) {
    const QString spaceId = space.id;
    // Same shape as the community step: the id is handed over at once and the api's task is
    // returned.
    const ShareStep share = [spaceId](ShareApi* api, QString postId) {
        return api->sharePostInSpace(postId, spaceId);
    };
    const QString done = u"تم مشاركة المنشور في "_s + space.name;
    co_await shareTo(share, u"space share"_s, done, u"حدث خطأ في المشاركة"_s, false);
}

QCoro::Task<> ShareOptionsSheet::_sendToUser(PickerUser user) {
    const QString userId = user.id;
    // This step is a coroutine and reads userId again after its first wait, so the closure has to
    // stay alive until the send ends. shareTo ensures that by holding the step in its own frame.
    const ShareStep share = [userId](ShareApi* api, QString postId) -> QCoro::Task<> {
        const QString content = u"شارك منشوراً معك - Post ID: "_s + postId;
        const std::optional<QString> mediaUrl = postId;
        const QString linkType = u"link"_s;
        // The backend decides whether this user may write to the receiver.
        const QString chatId = co_await api->getOrCreateChat(userId);
        // Needs the chat's id, so it can only follow getOrCreateChat. If that throws, nothing is
        // sent and the error reaches shareTo. Both the text and mediaUrl carry the bare post id:
        // for "p1" the text ends in "Post ID: p1".
        co_await api->forwardMessageToChat(chatId, userId, mediaUrl, linkType, content);
    };
    const QString done = u"تم إرسال المنشور إلى "_s + user.name;
    co_await shareTo(share, u"send to user"_s, done, u"حدث خطأ في الإرسال: "_s, true);
}

void ShareOptionsSheet::_shareInternalPost() {
    // Window, post and services are copied out before closeSheet, because the members may not be
    // used once this sheet is closing. The next sheet opens over the same window, with an empty
    // onShared callback.
    QWidget* host = window();
    const Post post = m_post;
    const ShareServices services = m_services;
    closeSheet(this);
    openSharePostSheet(host, post, {}, services);
}

void ShareOptionsSheet::_shareExternalPost() {
    // The window is held by a QPointer because it is used again after shareText returns; if it has
    // gone by then, the message is dropped.
    QPointer<QWidget> host = window();
    const QString text =
        m_post.content.isEmpty() ? u"شاهد هذا المنشور في هالفيو"_s : m_post.content;
    const ShareServices services = m_services;
    closeSheet(this);
    // Calling an empty std::function throws, so the callback is tested first. A missing callback
    // and one that returns false both end in the failure message, and the sound plays only after a
    // true result.
    const bool shared = services.shareText && services.shareText(text, u"منشور من هالفيو"_s);
    if (!shared) {
        if (host)
            showSnackBar(host, u"حدث خطأ في المشاركة"_s,
                         SnackBarOptions{.background = QColor::fromRgba(kShareFailure),
                                         .textColor = Qt::white});
        return;
    }
    if (services.playShareSound)
        services.playShareSound();
}

void ShareOptionsSheet::_copyPostLink() {
    if (m_services.copyText)
        m_services.copyText(m_services.postWebLink(m_post.id));
    // The message comes before closeSheet because say looks up the window through this sheet.
    say(u"تم نسخ الرابط"_s, kShareSuccess);
    closeSheet(this);
}

// The post is copied into the sheet, so the caller's reference only has to last for this call.
PageResult openShareOptionsSheet(QWidget* context, const Post& post, ShareServices services) {
    BottomSheetOptions options;
    options.maxHeightFraction = 1.0;
    return showBottomSheet(context, new ShareOptionsSheet(post, std::move(services)), options);
}

} // namespace halvio
