#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace halvio {

class Box;

// The main draft of the draft composer in the box "cache": its text, the time it was saved and
// its background colour. Local data is per user, so each key carries the signed-in user's id
// (":" and the id); without a user nothing is read or written.
class ComposerDraft {
public:
    static constexpr const char* kTextKey = "draft_post_text";
    static constexpr const char* kTimestampKey = "draft_post_timestamp";
    static constexpr const char* kBgColorKey = "draft_post_bg_color";

    ComposerDraft(Box& box, QString userId);

    QString text() const;
    // Written on every change of the text.
    void setText(const QString& text);
    // "حفظ كمسودة": the text, the local time without a zone, and the colour when set.
    void save(const QString& text, const std::optional<QString>& bgColorHex,
              const QDateTime& now = QDateTime::currentDateTime());
    // "تجاهل المنشور": an empty text, no time and no colour.
    void discard();
    std::optional<QString> timestamp() const;
    std::optional<QString> bgColor() const;

    QString key(const char* name) const;
    const QString& userId() const { return m_userId; }

private:
    Box& m_box;
    QString m_userId;
};

} // namespace halvio
