/*
 * Stores one composer draft per user and target in a Box, as separate entries for text, time and
 * target name. Each key is a base chosen by the route, an optional suffix, then a colon and the
 * user id. Plain drafts go through ComposerDraft for time, saving and discarding, but text() reads
 * them directly under its shared text key. Without a user id, saving and discarding do nothing.
 */
#include "app/publishing/publishing_drafts.h"

#include "app/composer/composer_draft.h"
#include "platform/store/box.h"

#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace halvio {

PublishingDrafts::PublishingDrafts(Box& box, QString userId, PublishingRules::Target target)
    : m_box(box)
    , m_userId(std::move(userId))
    , m_target(std::move(target)) {}

// Space and community bases carry the target's id, so each target has its own draft. The plain
// route leaves the switch and uses ComposerDraft's key, which text() relies on to find what
// ComposerDraft saved.
QString PublishingDrafts::baseKey() const {
    switch (m_target.route) {
    case PublishingRules::Route::Space:
        return QLatin1String(kSpacePrefix) + m_target.id;
    case PublishingRules::Route::Community:
        return QLatin1String(kCommunityPrefix) + m_target.id;
    case PublishingRules::Route::Plain:
        break;
    }
    return QString::fromLatin1(ComposerDraft::kTextKey);
}

QString PublishingDrafts::nameSuffix() const {
    return m_target.route == PublishingRules::Route::Community ? u"_community_name"_s
                                                               : u"_space_name"_s;
}

// The user id comes last, after any suffix. For space 42 and user u7 the time is kept under
// kSpacePrefix followed by "42_timestamp:u7".
QString PublishingDrafts::userKey(const QString& key) const {
    return key + u':' + m_userId;
}

// No draft and a discarded draft both read as empty text, so the text alone cannot tell them
// apart.
QString PublishingDrafts::text() const {
    if (m_userId.isEmpty())
        return {};
    return m_box.get(userKey(baseKey())).toString();
}

std::optional<QString> PublishingDrafts::timestamp() const {
    if (m_target.route == PublishingRules::Route::Plain)
        return ComposerDraft(m_box, m_userId).timestamp();
    const QJsonValue v = m_box.get(userKey(baseKey() + u"_timestamp"_s));
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// For a plain target this looks under the space suffix, where save() in this class writes nothing.
std::optional<QString> PublishingDrafts::targetName() const {
    const QJsonValue v = m_box.get(userKey(baseKey() + nameSuffix()));
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// Saving again overwrites the earlier draft of the same user and target. The background colour is
// passed on only for a plain post; space and community drafts do not keep it.
void PublishingDrafts::save(const QString& text, const QString& targetName,
                            const std::optional<QString>& bgColorHex, const QDateTime& now) {
    if (m_userId.isEmpty())
        return;
    if (m_target.route == PublishingRules::Route::Plain) {
        ComposerDraft(m_box, m_userId).save(text, bgColorHex, now);
        return;
    }
    m_box.put(userKey(baseKey()), text);
    // The stamp has milliseconds but no zone offset, so a reader must know which zone `now` was
    // in.
    m_box.put(userKey(baseKey() + u"_timestamp"_s), now.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s));
    m_box.put(userKey(baseKey() + nameSuffix()), targetName);
}

void PublishingDrafts::discard() {
    if (m_userId.isEmpty())
        return;
    if (m_target.route == PublishingRules::Route::Plain) {
        ComposerDraft(m_box, m_userId).discard();
        return;
    }
    // The text stays as an empty text, so the composer later opens empty.
    m_box.put(userKey(baseKey()), QString());
    // With these two entries gone, timestamp() and targetName() return nothing, which separates a
    // discarded draft from a saved one.
    m_box.remove(userKey(baseKey() + u"_timestamp"_s));
    m_box.remove(userKey(baseKey() + nameSuffix()));
}

} // namespace halvio
