/*
 * Keeps one user's draft as separate string entries in the box, each under a key such as
 * "draft_post_text:42" for user 42. An edit touches the text alone, a save also stamps the time
 * and can set the colour, and a discard empties the text and removes the other two.
 */
#include "app/composer/composer_draft.h"

#include "platform/store/box.h"

#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace halvio {

ComposerDraft::ComposerDraft(Box& box, QString userId)
    : m_box(box)
    , m_userId(std::move(userId)) {}

QString ComposerDraft::key(const char* name) const {
    return QString::fromLatin1(name) + u':' + m_userId;
}

QString ComposerDraft::text() const {
    if (m_userId.isEmpty())
        return {};
    return m_box.get(key(kTextKey)).toString();
}

void ComposerDraft::setText(const QString& text) {
    if (!m_userId.isEmpty())
        m_box.putWithoutSync(key(kTextKey), text);
}

void ComposerDraft::save(const QString& text, const std::optional<QString>& bgColorHex,
                         const QDateTime& now) {
    if (m_userId.isEmpty())
        return;
    m_box.put(key(kTextKey), text);
    // The zone is dropped: 09:30 UTC saved at UTC+3 is stored as 12:30:00.000, so a reader has to
    // take it as local time.
    m_box.put(key(kTimestampKey), now.toLocalTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s));
    if (bgColorHex)
        m_box.put(key(kBgColorKey), *bgColorHex);
}

void ComposerDraft::discard() {
    if (m_userId.isEmpty())
        return;
    m_box.put(key(kTextKey), QString());
    m_box.remove(key(kTimestampKey));
    m_box.remove(key(kBgColorKey));
}

std::optional<QString> ComposerDraft::timestamp() const {
    const QJsonValue v = m_box.get(key(kTimestampKey));
    // isString tells a missing entry, which gives none, from a stored string, even an empty one.
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<QString> ComposerDraft::bgColor() const {
    const QJsonValue v = m_box.get(key(kBgColorKey));
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

} // namespace halvio
