/*
 * Wraps a GlowingAvatar and keeps it in step with the profile cache and the story cache. Changes
 * in either lead to refresh(), which works out picture, name, initials, gender and ring anew. When
 * the cache has no picture for the user, the constructor starts fetchOnce(), which does not touch
 * the avatar but stores the row in the cache, and that change brings the result here.
 */
#include "app/profiles/identity/profile_avatar.h"

#include "app/accounts/accounts_api.h"
#include "app/profiles/identity/glowing_avatar.h"
#include "app/profiles/identity/identity_rules.h"
#include "app/profiles/identity/story_ring_cache.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
Q_LOGGING_CATEGORY(lcProfileAvatar, "halvio.profiles.identity.avatar")
} // namespace

QSet<QString> ProfileAvatar::_requested;

ProfileAvatar::ProfileAvatar(const QString& userId, int radius, const QString& fallbackAddress,
                             Options options, QWidget* parent)
    : QWidget(parent)
    , m_userId(userId)
    , m_fallback(fallbackAddress)
    , m_options(options)
    , m_avatar(new GlowingAvatar({}, {}, radius, false, {}, this)) {
    setObjectName(u"profileAvatar"_s);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_avatar);
    setFixedSize(m_avatar->sizeHint());

    accounts().profileCache().listen(this, [this] { refresh(); });
    connect(&stories(), &StoryRingCache::updated, this, &ProfileAvatar::refresh);
    refresh();

    const auto cached = accounts().profileCache().value().constFind(m_userId);
    const bool hasPicture =
        cached != accounts().profileCache().value().constEnd() && !cached->avatarUrl.isEmpty();
    if (!hasPicture && !m_userId.isEmpty() && !_requested.contains(m_userId)) {
        // Recorded before the fetch starts, so several avatars of one user share a single request.
        // The id also stays after a failure, so later avatars do not ask again.
        _requested.insert(m_userId);
        spawn(fetchOnce(), u"profile avatar"_s);
    }
}

StoryRingCache& ProfileAvatar::stories() const {
    return *m_options.stories;
}

QCoro::Task<> ProfileAvatar::fetchOnce() {
    // The API outlives the avatar: the row lands in the cache even when this avatar is gone.
    AccountsApi* api = &accounts();
    // Copied before the co_await because m_userId may be gone with the avatar by the time the
    // coroutine resumes.
    const QString userId = m_userId;
    try {
        const auto profile = co_await api->fetchProfile(userId);
        if (!profile)
            co_return;
        // Copied after the await, so rows that other fetches stored in the meantime are kept when
        // the whole map is set back.
        auto cache = api->profileCache().value();
        cache.insert(userId, *profile);
        api->profileCache().set(std::move(cache));
    } catch (const std::exception& e) {
        qCDebug(lcProfileAvatar) << "avatar profile not read:" << e.what();
    }
}

void ProfileAvatar::refresh() {
    const auto& cache = accounts().profileCache().value();
    const auto it = cache.constFind(m_userId);
    QString picture, name, storedGender;
    if (it != cache.constEnd()) {
        picture = it->avatarUrl;
        name = IdentityRules::displayName(it->toMap());
        storedGender = it->gender;
    }
    const QString gender = IdentityRules::gender(storedGender, name);
    QString initials = IdentityRules::initials(name);
    // A nameless user falls back to the id: "k7" shows "k", and an empty id shows "?".
    if (initials.isEmpty())
        initials = m_userId.isEmpty() ? u"?"_s : m_userId.left(1);
    const QString shown = !picture.isEmpty() ? picture : m_fallback;
    // Cheap to repeat on each cache change, since an unchanged address does not load the picture
    // again.
    m_avatar->setValues(shown, initials, stories().hasActiveStory(m_userId), gender);
}

} // namespace halvio
