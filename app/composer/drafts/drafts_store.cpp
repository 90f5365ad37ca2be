/*
 * Lists and clears one user's drafts in a key-value box. Loading reads the main draft at its fixed
 * key, finds the space drafts by scanning the box's keys, and sorts both kinds together by time.
 * No drafts are cached here, so a load shows what the box holds at that moment. The box is held by
 * reference and must outlive the store.
 */
#include "app/composer/drafts/drafts_store.h"

#include "app/composer/composer_draft.h"
#include "app/composer/drafts/drafts_rules.h"
#include "platform/store/box.h"

#include <QDateTime>
#include <QJsonValue>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

DraftsStore::DraftsStore(Box& box, QString userId)
    : m_box(box)
    , m_userId(std::move(userId)) {}

QString DraftsStore::userKey(const QString& key) const {
    return key + u':' + m_userId;
}

// A value that is not a string counts as absent, while an empty string still counts as present.
std::optional<QString> DraftsStore::textAt(const QString& key) const {
    const QJsonValue v = m_box.get(userKey(key));
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

QList<DraftEntry> DraftsStore::load() const {
    QList<DraftEntry> drafts;
    if (m_userId.isEmpty())
        return drafts;
    const QString mainKey = QString::fromLatin1(ComposerDraft::kTextKey);
    const QString mainText = textAt(mainKey).value_or(QString());
    if (!mainText.trimmed().isEmpty())
        drafts.append(
            DraftEntry{.type = DraftEntry::Type::Main,
                       .text = mainText,
                       .timestamp = textAt(QString::fromLatin1(ComposerDraft::kTimestampKey)),
                       .title = u"مسودة منشور رئيسي"_s,
                       .key = mainKey,
                       .spaceId = {},
                       .spaceName = {}});

    const QString prefix = QString::fromLatin1(kSpacePrefix);
    const QString suffix = u':' + m_userId;
    for (const QString& stored : m_box.keys()) {
        if (!stored.startsWith(prefix) || !stored.endsWith(suffix))
            continue;
        // With user u1, "draft_space_post_7:u1" becomes the key "draft_space_post_7" and space id
        // "7". The user suffix has to come off first, because the companion endings tested next
        // stand in front of it.
        const QString key = stored.chopped(suffix.size());
        if (key.endsWith(QLatin1String(kTimestampSuffix)) ||
            key.endsWith(QLatin1String(kSpaceNameSuffix)))
            continue;
        // remove() leaves an empty text behind, so this test also keeps deleted drafts out of the
        // list.
        const QString text = textAt(key).value_or(QString());
        if (text.trimmed().isEmpty())
            continue;
        const QString spaceName =
            textAt(key + QLatin1String(kSpaceNameSuffix)).value_or(u"مساحة غير معروفة"_s);
        drafts.append(DraftEntry{.type = DraftEntry::Type::Space,
                                 .text = text,
                                 .timestamp = textAt(key + QLatin1String(kTimestampSuffix)),
                                 .title = u"مسودة في "_s + spaceName,
                                 .key = key,
                                 .spaceId = key.mid(prefix.size()),
                                 .spaceName = spaceName});
    }

    // Drafts with equal times, or both without one, compare as equal and keep the order they were
    // added in, the main draft first.
    std::stable_sort(drafts.begin(), drafts.end(), [](const DraftEntry& a, const DraftEntry& b) {
        const auto ta = DraftsRules::parseTimestamp(a.timestamp);
        const auto tb = DraftsRules::parseTimestamp(b.timestamp);
        if (ta && tb)
            return *ta > *tb;
        return ta.has_value() && !tb.has_value();
    });
    return drafts;
}

void DraftsStore::remove(const DraftEntry& draft) {
    if (m_userId.isEmpty())
        return;
    // The text stays as an empty text, so the composer later opens empty.
    m_box.put(userKey(draft.key), QString());
    if (draft.type == DraftEntry::Type::Main) {
        m_box.remove(userKey(QString::fromLatin1(ComposerDraft::kTimestampKey)));
        m_box.remove(userKey(QString::fromLatin1(ComposerDraft::kBgColorKey)));
    } else {
        // The ending goes on before userKey() adds the user, which gives the same form that load()
        // looks up.
        m_box.remove(userKey(draft.key + QLatin1String(kTimestampSuffix)));
        m_box.remove(userKey(draft.key + QLatin1String(kSpaceNameSuffix)));
    }
}

} // namespace halvio
