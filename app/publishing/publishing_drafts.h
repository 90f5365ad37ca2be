#pragma once

#include "app/publishing/publishing_rules.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace halvio {

class Box;

// The saved draft of one publishing target in the box "cache", for one user: the space draft
// ("draft_space_post_" + id, with "_timestamp" and "_space_name"), the community draft
// ("draft_community_post_" + id, with "_timestamp" and "_community_name") or the main draft of
// a plain post (the draft composer's own keys). Every key ends with ":" and the user's id, so
// another account never reads it; without a user nothing is read or written.
class PublishingDrafts {
public:
    static constexpr const char* kSpacePrefix = "draft_space_post_";
    static constexpr const char* kCommunityPrefix = "draft_community_post_";

    PublishingDrafts(Box& box, QString userId, PublishingRules::Target target);

    QString text() const;
    std::optional<QString> timestamp() const;
    std::optional<QString> targetName() const;
    // "حفظ كمسودة": the text unchanged, the local time without a zone, and the target's name.
    void save(const QString& text, const QString& targetName,
              const std::optional<QString>& bgColorHex,
              const QDateTime& now = QDateTime::currentDateTime());
    // "تجاهل المنشور" and a published post: the empty text, no time, no name.
    void discard();

    // The draft's key without the user's part ("draft_space_post_<id>").
    QString baseKey() const;

private:
    QString userKey(const QString& key) const;
    QString nameSuffix() const;

    Box& m_box;
    QString m_userId;
    PublishingRules::Target m_target;
};

} // namespace halvio
