/*
 * Shows the signed-in user's avatar, with a grey disc and a spinner until the profile has been
 * read. The constructor starts _loadUserData, which settles on a picture and a name, then clears
 * the loading flag and swaps the spinner for the avatar. From then on refresh passes picture,
 * initials and story state to the avatar, and it runs again whenever the story cache reports an
 * update. A failed read still ends the loading state, with no picture.
 */
#include "app/profiles/identity/app_bar_avatar.h"

#include "app/core/api_calls.h"
#include "app/core/loading_spinner.h"
#include "app/profiles/identity/avatar_painting.h"
#include "app/profiles/identity/glowing_avatar.h"
#include "app/profiles/identity/story_ring_cache.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/postgrest_filter_builder.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/spawn.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

Q_LOGGING_CATEGORY(lcAppBarAvatar, "halvio.profiles.identity.appbar")

QString firstText(const QJsonObject& row, std::initializer_list<const char16_t*> keys) {
    // Values that are missing, not strings or only blanks are passed over, so the order of the
    // keys sets the preference.
    for (const char16_t* key : keys) {
        const QString value = row.value(QString::fromUtf16(key)).toString().trimmed();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString emailName(const QString& email) {
    const qsizetype at = email.indexOf(u'@');
    // Gives the part before the @; an address without one, or starting with it, gives an empty
    // name.
    return at > 0 ? email.left(at) : QString();
}

// The first character of each of the first two pieces of the name, upper-cased.
QString appBarInitials(const QString& name) {
    const QStringList pieces = name.trimmed().split(u' ');
    QString out;
    for (qsizetype i = 0; i < pieces.size() && i < 2; ++i) {
        if (!pieces[i].isEmpty())
            out += pieces[i].left(1).toUpper();
    }
    return out;
}

} // namespace

AppBarAvatar::AppBarAvatar(const QString& userId, supabase::SupabaseClient& client, Options options,
                           QWidget* parent)
    : QWidget(parent)
    , m_userId(userId)
    , m_client(client)
    , m_options(options)
    , m_spinner(new LoadingSpinner(32, QColor(0x18, 0x77, 0xF2), 2, this))
    , m_avatar(new GlowingAvatar({}, {}, kRadius, false, {}, this)) {
    setObjectName(u"appBarAvatar"_s);
    // The size comes from the avatar while it is still hidden, so the widget does not change size
    // when loading ends.
    setFixedSize(m_avatar->sizeHint());
    m_avatar->hide();
    m_spinner->move((width() - 32) / 2, (height() - 32) / 2);
    connect(&stories(), &StoryRingCache::updated, this, &AppBarAvatar::refresh);
    // Started last, because the coroutine uses the spinner and the avatar and may run at once up
    // to its first wait.
    spawn(_loadUserData(), u"app bar avatar"_s);
}

StoryRingCache& AppBarAvatar::stories() const {
    // Dereferenced without a test and first used in the constructor, so the options must carry a
    // cache.
    return *m_options.stories;
}

QCoro::Task<> AppBarAvatar::_loadUserData() {
    QPointer self{this};
    QString picture;
    QString name;
    try {
        const QString userId = m_userId;
        auto query = m_requests->from(u"profiles"_s)
                         .select(u"avatar_url, full_name, name, username, email"_s)
                         .eq(u"id"_s, userId)
                         .maybeSingle();
        const auto response = co_await query;
        // The widget may be gone after the wait; the local pointer tells, and no member may be
        // touched before this test.
        if (!self)
            co_return;
        const QJsonObject row = response.data.toObject();
        if (!row.isEmpty()) {
            picture = row.value(u"avatar_url"_s).toString();
            name = firstText(row, {u"full_name", u"name", u"username"});
            // The email's name part is the last resort, used only when the three name fields are
            // blank.
            if (name.isEmpty())
                name = emailName(row.value(u"email"_s).toString());
        } else if (api::currentUserId(m_client) == m_userId) {
            // No row yet (a fresh sign-up): the account's own metadata.
            if (const auto session = m_client.auth().currentSession()) {
                const QJsonObject meta = session->user.userMetadata;
                picture = firstText(meta, {u"avatar_url", u"picture", u"photo"});
                name = firstText(meta, {u"full_name", u"name", u"username"});
                if (name.isEmpty())
                    name = emailName(session->user.email);
            }
        }
    } catch (const std::exception& e) {
        // Reading errors are logged and not passed on, so the code below still runs and shows the
        // fallback name and initials.
        qCDebug(lcAppBarAvatar) << "own avatar not read:" << e.what();
        if (!self)
            co_return;
        picture.clear();
    }
    m_picture = picture;
    m_displayName = name.isEmpty() ? u"مستخدم"_s : name;
    // Must come before refresh(), which returns early while the flag is set.
    m_loading = false;
    m_spinner->hide();
    m_avatar->show();
    refresh();
    update();
}

void AppBarAvatar::refresh() {
    // A story update that arrives during loading is not lost: _loadUserData calls refresh at its
    // end, and that asks the cache afresh.
    if (m_loading)
        return;
    m_avatar->setValues(m_picture, appBarInitials(m_displayName),
                        stories().hasActiveStory(m_userId), {});
}

void AppBarAvatar::paintEvent(QPaintEvent*) {
    // Only the placeholder disc is painted here; once loaded, the child avatar draws itself.
    if (!m_loading)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AvatarPainting::grey300);
    const qreal side = 2.0 * kRadius;
    painter.drawEllipse(QRectF((width() - side) / 2, (height() - side) / 2, side, side));
}

} // namespace halvio
