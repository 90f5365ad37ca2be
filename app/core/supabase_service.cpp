/*
 * Keeps one backend client's session caches in step with its authentication states, and carries
 * the value conversion, language and sign-in link helpers beside them. States without an error
 * lead to _onAuthStateChange, which empties the block caches when there is no session and
 * otherwise runs the signed-in step, reloads the blocks and, for the process-wide facade, starts
 * the language update and push. These handlings are coroutines that can overlap, so each holds a
 * ticket from m_authEvents and gives up after a wait once a newer event has begun.
 * initializeClient has to run before instance() for the stored session to be restored, as
 * instance() only builds a client when none exists.
 */
#include "app/core/supabase_service.h"

#include "app/core/api_calls.h"
#include "app/core/app_config.h"
#include "app/core/core_logging.h"
#include "app/core/error_utils.h"
#include "app/core/push_service.h"
#include "app/core/user_facing_error.h"
#include "app/core/user_settings_api.h"
#include "platform/supabase/request_owner.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/spawn.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace halvio {

// ---- Backend client of the process ----

QCoro::Task<> SupabaseService::initializeClient(const BackendSettings& settings) {
    auto* client = supabase::SupabaseClient::instance();
    // A client that is already registered is reused, since other objects may hold pointers to it;
    // only the restore below runs again.
    if (!client) {
        // Built before anything that can fail, so the application always finds a client.
        client = new supabase::SupabaseClient(settings.url, settings.anonKey, {},
                                              QCoreApplication::instance());
        supabase::SupabaseClient::setInstance(client);
    }
    try {
        co_await client->auth().initialize();
    } catch (const std::exception& e) {
        qCDebug(lcService) << "backend client start-up failed:" << ErrorUtils::errorText(e);
    }
}

bool SupabaseService::hasClient() {
    return supabase::SupabaseClient::instance() != nullptr;
}

SupabaseService& SupabaseService::instance() {
    // Never destroyed: it lives as long as the process and outlives every screen.
    static SupabaseService* service = new SupabaseService();
    return *service;
}

SupabaseService::SupabaseService()
    : m_listenerContext(std::make_unique<QObject>())
    , m_processWide(true) {
    m_client = supabase::SupabaseClient::instance();
    if (!m_client) {
        // First use before start-up ran (tools, tests): a client on the configured address
        // without a restored session.
        const BackendSettings& settings = AppConfig::instance().backend;
        m_client = new supabase::SupabaseClient(settings.url, settings.anonKey, {},
                                                QCoreApplication::instance());
        supabase::SupabaseClient::setInstance(m_client);
    }
    // Comes last because it dereferences m_client and subscribes with m_listenerContext, which
    // must both be set.
    listenToAuthStates();
}

// m_processWide stays false here, so _onAuthStateChange stops after the block caches and leaves
// language and push to the process-wide facade.
SupabaseService::SupabaseService(supabase::SupabaseClient& client)
    : m_client(&client)
    , m_listenerContext(std::make_unique<QObject>()) {
    listenToAuthStates();
}

// Defined here, where RequestOwner is a complete type; the header only declares it, and the
// unique_ptr member needs the full type to delete it.
SupabaseService::~SupabaseService() = default;

void SupabaseService::listenToAuthStates() {
    m_requests = std::make_unique<supabase::RequestOwner>(*m_client);
    try {
        // The stream replays its latest state at once, for the session that is current now; that
        // first handling waits for the event loop, so the areas that put their steps in after
        // building the facade are in place for it.
        auto replaying = std::make_shared<bool>(true);
        m_client->auth().onAuthStateChange(
            m_listenerContext.get(), [this, replaying](const supabase::AuthState& state) {
                // A refused incoming link changes nothing.
                if (state.error)
                    return;
                const bool hasSession = state.session.has_value();
                if (*replaying) {
                    // Only the flag is captured, so nothing refers to the state after the callback
                    // returns. The timer is bound to m_listenerContext: if the facade is destroyed
                    // before the event loop gets here, the call is dropped and `this` is not
                    // touched.
                    QTimer::singleShot(0, m_listenerContext.get(), [this, hasSession] {
                        spawn(_onAuthStateChange(hasSession), u"auth state listener"_s);
                    });
                    return;
                }
                spawn(_onAuthStateChange(hasSession), u"auth state listener"_s);
            });
        *replaying = false;
    } catch (const std::exception& e) {
        qCDebug(lcService) << "auth state subscription failed:" << ErrorUtils::errorText(e);
    }
}

// ---- Authentication listener ----

void SupabaseService::_clearBlockCaches() {
    // Invalidated before the sets are emptied, so a read still under way already counts as stale
    // when they become empty.
    m_signedOutGeneration.invalidate();
    // Each cache has its own try block, so an exception while clearing one does not leave the next
    // user with the contents of the others.
    try {
        blockedUserIdsNotifier.set({});
    } catch (const std::exception&) {
    }
    try {
        blockedCommunityIdsNotifier.set({});
    } catch (const std::exception&) {
    }
    try {
        contentMutedUserIdsCache.clear();
    } catch (const std::exception&) {
    }
}

// Takes effect for events handled from now on. Set in the same event loop turn as the
// construction, it still catches the replayed first state, whose handling waits for a zero timer.
void SupabaseService::setSignedInStep(std::function<QCoro::Task<>()> step) {
    m_signedInStep = std::move(step);
}

void SupabaseService::setSessionEndSteps(std::function<QCoro::Task<>()> before,
                                         std::function<void()> after) {
    m_beforeSessionEnds = std::move(before);
    m_afterAccountSwitch = std::move(after);
}

QCoro::Task<> SupabaseService::beforeSessionEnds() {
    // Copied: the step may be replaced while it runs.
    const auto step = m_beforeSessionEnds;
    if (!step)
        co_return;
    try {
        co_await step();
    } catch (const std::exception& e) {
        qCDebug(lcService) << "step before the session ends failed:" << ErrorUtils::errorText(e);
    }
}

void SupabaseService::afterAccountSwitch() {
    // Runs on a local copy, so the step may replace itself through setSessionEndSteps. Unlike in
    // beforeSessionEnds, an exception passes on to the caller.
    if (const auto step = m_afterAccountSwitch)
        step();
}

void SupabaseService::holdAccountSaving() {
    ++m_accountSavingHolds;
}

void SupabaseService::releaseAccountSaving() {
    // A release without a hold is ignored; a count of -1 would swallow the next hold and let that
    // session be saved. Two holds and one release leave 1, so saving stays held.
    if (m_accountSavingHolds > 0)
        --m_accountSavingHolds;
}

QCoro::Task<> SupabaseService::_onAuthStateChange(bool hasSession) {
    // Taken before the first suspension and for signed-out states too, so a sign-out also stops a
    // sign-in handling that is still waiting.
    const Generation::Ticket event = m_authEvents.next();
    // The chats one user hid are never hidden for the next one (a sign-out or a switch).
    if (const QString user = getCurrentUserId().value_or(QString()); user != m_sessionUser) {
        // A signed-out state records an empty user, so signing out and in again as the same user
        // clears the set both times, while a further event for an unchanged user leaves it alone.
        m_sessionUser = user;
        hiddenChatIdsNotifier.set({});
    }
    if (!hasSession) {
        _clearBlockCaches();
        co_return;
    }
    // Before its second factor the session reads nothing of the account; the event of the
    // verified code runs these steps.
    const auto level = m_client->auth().mfa().getAuthenticatorAssuranceLevel();
    // With a second factor enrolled, a password-only session is at aal1 with aal2 next and stops
    // here; without one both levels are aal1 and the steps go on.
    if (level.currentLevel != level.nextLevel)
        co_return;
    try {
        // Checked when the event arrives: the hold may be released before a save would end.
        // The step is copied: it may be replaced while it runs.
        if (!accountSavingHeld()) {
            if (const auto step = m_signedInStep)
                co_await step();
        }
    } catch (const std::exception& e) {
        qCDebug(lcService) << "saving the account failed, skipping the rest:"
                           << ErrorUtils::errorText(e);
        // A failed signed-in step ends this handling, whereas a failed block reload below is
        // logged and the next step still runs.
        co_return;
    }
    // A slow step may end after a sign-out or another sign-in: what is left is theirs then.
    if (!event.isCurrent())
        co_return;
    try {
        co_await loadBlockedUsersCache();
    } catch (const std::exception& e) {
        qCDebug(lcService) << "blocked users reload failed:" << ErrorUtils::errorText(e);
    }
    if (!event.isCurrent())
        co_return;
    try {
        co_await loadBlockedCommunitiesCache();
    } catch (const std::exception& e) {
        qCDebug(lcService) << "blocked communities reload failed:" << ErrorUtils::errorText(e);
    }
    if (!event.isCurrent() || !m_processWide)
        co_return;
    // Spawned rather than awaited, so a slow metadata write does not delay push start-up.
    spawn(_updateUserLanguage(), u"language update"_s);
    try {
        co_await PushService::init();
    } catch (const std::exception& e) {
        qCDebug(lcService) << "push start-up failed:" << ErrorUtils::errorText(e);
    }
}

// ---- Conversion helpers ----

std::optional<QString> SupabaseService::getCurrentUserId() const {
    return api::currentUserId(*m_client);
}

QDateTime SupabaseService::adjustServerTime(const QDateTime& time) const {
    const QDateTime utc = time.toUTC();
    if (!utc.isValid())
        return utc;
    // The offset is server minus device time, so it is subtracted: with an offset of 5000 ms, a
    // server time of 12:00:05 becomes 12:00:00. If the shift leaves the valid range, the unshifted
    // UTC time is returned.
    const QDateTime moved = utc.addMSecs(-postsServerTimeOffset.count());
    return moved.isValid() ? moved : utc;
}

// The whole trimmed text must be a base 10 integer within 64 bits: " 42 " gives 42, while "12.5",
// "0x10" and an empty text give none.
static std::optional<qint64> parseDecimal(const QString& text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

static std::optional<qint64> truncateReal(double v) {
    if (!std::isfinite(v))
        return std::nullopt;
    const double t = std::trunc(v);
    // The bounds differ on purpose: the largest qint64 rounds up to 2^63 as a double, which no
    // longer fits, while the smallest is exactly -2^63 and does. Casting a value outside them
    // would be undefined behaviour. -2.7 passes and gives -2.
    if (t < double(std::numeric_limits<qint64>::min()) ||
        t >= double(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return static_cast<qint64>(t);
}

std::optional<qint64> SupabaseService::_parseInt(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::Double:
        return truncateReal(value.toDouble());
    case QJsonValue::String:
        return parseDecimal(value.toString());
    case QJsonValue::Bool:
        return std::nullopt; // "true"/"false" are no decimal integers
    case QJsonValue::Array:
    case QJsonValue::Object:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<qint64> SupabaseService::_parseInt(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const qulonglong u = value.toULongLong();
        // Anything above the signed maximum would turn negative in the cast, so it gives none
        // instead.
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return truncateReal(value.toDouble());
    case QMetaType::Bool:
        return std::nullopt;
    case QMetaType::QJsonValue:
        // A wrapped JSON value goes to the other overload, so it follows the same rules as one
        // passed directly.
        return _parseInt(value.toJsonValue());
    default:
        return parseDecimal(value.toString());
    }
}

// Shared by both _asBool overloads. Texts are not read as numbers: the text "2" is false although
// the number 2 is true.
static bool truthyText(const QString& text) {
    const QString t = text.trimmed().toLower();
    return t == u"true"_s || t == u"t"_s || t == u"1"_s || t == u"yes"_s || t == u"y"_s;
}

bool SupabaseService::_asBool(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble() != 0.0;
    case QJsonValue::String:
        return truthyText(value.toString());
    default:
        return false; // none, lists and maps
    }
}

bool SupabaseService::_asBool(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong() != 0;
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble() != 0.0;
    case QMetaType::QJsonValue:
        return _asBool(value.toJsonValue());
    default:
        return truthyText(value.toString());
    }
}

QString SupabaseService::_generateUuid() {
    return _generateUuid(std::chrono::system_clock::now());
}

QString SupabaseService::_generateUuid(std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    const qint64 micros = duration_cast<microseconds>(now.time_since_epoch()).count();
    const qint64 millis = micros / 1000;
    const qint64 microPart = micros % 1000;
    // For times from the epoch on, microPart is 0 to 999, so the suffix has four digits without
    // padding: 1700000000123456 microseconds give 1700000000123 and 1456, joined as
    // "17000000001231456".
    return QString::number(millis) + QString::number(1000 + microPart % 9000);
}

// ---- Language of the account metadata ----

QString SupabaseService::_languageCodeForDevice(const QString& deviceLanguage) {
    // Keeps only the part before the first underscore or hyphen, in lower case: "zh_CN" becomes
    // "zh" and stays, while "pt-BR" becomes "pt" and ends as "en".
    QString code = deviceLanguage.section(u'_', 0, 0).section(u'-', 0, 0).toLower();
    // Deprecated language subtags and their current form.
    static const QHash<QString, QString> replaced = {
        {u"iw"_s, u"he"_s}, {u"in"_s, u"id"_s}, {u"ji"_s, u"yi"_s},
        {u"jw"_s, u"jv"_s}, {u"mo"_s, u"ro"_s}, {u"tl"_s, u"fil"_s},
    };
    code = replaced.value(code, code);
    if (code == u"ar"_s || code == u"fr"_s || code == u"zh"_s)
        return code;
    return u"en"_s;
}

std::optional<QString> SupabaseService::_languageUpdateFor(const QString& deviceLanguage,
                                                           const QJsonObject& userMetadata) {
    const QString code = _languageCodeForDevice(deviceLanguage);
    const QJsonValue current = userMetadata.value(u"lang"_s);
    // A missing or non-string "lang" counts as different, so the code is written then too.
    if (current.isString() && current.toString() == code)
        return std::nullopt;
    return code;
}

QCoro::Task<> SupabaseService::_updateUserLanguage() {
    try {
        const auto user = m_client->auth().currentUser();
        if (!user)
            co_return;
        const auto code = _languageUpdateFor(QLocale::system().name(), user->userMetadata);
        // Without this stop, each signed-in event that gets this far would send another metadata
        // update.
        if (!code)
            co_return;
        supabase::UserAttributes attributes;
        attributes.data = QJsonObject{{u"lang"_s, *code}};
        co_await m_client->auth().updateUser(attributes);
    } catch (const std::exception& e) {
        qCDebug(lcService) << "language update failed:" << ErrorUtils::errorText(e);
    }
}

// ---- Sign-in links ----

QCoro::Task<> SupabaseService::completeOAuthWithTokens(const QString& code) {
    // Collects the reason from both ways of failing, a link that is not accepted and an exception,
    // so the caller meets one error type with one prefix.
    QString failure;
    try {
        // The code is percent-encoded so that its characters cannot end or split the query
        // parameter: "a&b" travels as "a%26b".
        const QUrl link(u"halvio://auth-callback?code="_s +
                        QString::fromLatin1(QUrl::toPercentEncoding(code)));
        if (co_await m_client->auth().handleIncomingLink(link))
            co_return;
        failure = u"الرابط لا يعود إلى تسجيل دخول بدأ على هذا الجهاز"_s;
    } catch (const std::exception& e) {
        failure = ErrorUtils::errorText(e);
    }
    throw UserFacingError(u"فشل استرجاع جلسة OAuth: "_s + failure);
}

} // namespace halvio
