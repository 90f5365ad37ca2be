#pragma once

#include "app/core/safe_link.h"
#include "platform/ui/measured_label.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace halvio {

// The look of a body text: size in pixels, weight, colour, line height as a factor.
struct BodyTextStyle {
    qreal size = 15;
    int weight = 400;
    QColor color = Qt::black;
    qreal lineHeight = 1.4;
};

// One run of a drawn post text.
struct TextSpan {
    enum class Kind { Plain, Hashtag, Mention, Link };
    Kind kind = Kind::Plain;
    QString text;   // as drawn (a link with a label carries its real host)
    QString target; // tag without "#", name without "@", or the address to open
    bool operator==(const TextSpan&) const = default;
};

// A post text with tappable hashtags, mentions, addresses and inline links, drawn as one rich
// text. Taps on hashtags and mentions are reported (the card opens the pages); addresses open
// only through SafeLink.
// A list asks a row's height several times while it lays the row out: measured once per width.
class RichTextWithHashtagsMentions : public MeasuredLabel {
    Q_OBJECT
public:
    RichTextWithHashtagsMentions(const QString& text, const BodyTextStyle& style,
                                 const QColor& hashtagColor, const QColor& mentionColor,
                                 const std::optional<QList<QJsonObject>>& inlineLinks = {},
                                 QWidget* parent = nullptr);

    // Hashtag and mention runs of `text` split by the shared "#"/"@" pattern; no addresses.
    static QList<TextSpan> buildSpansFor(const QString& text);
    // As buildSpansFor, with the inline links (taken when 0 <= start < end <= length and a
    // non-blank url, by start, overlapping ones dropped) and the addresses found in the rest.
    static QList<TextSpan> buildLinkifiedSpansFor(const QString& text,
                                                  const std::optional<QList<QJsonObject>>& links);
    // The spans as rich text; `tail` is appended as is (an expand label, say).
    static QString toHtml(const QList<TextSpan>& spans, const BodyTextStyle& style,
                          const QColor& hashtagColor, const QColor& mentionColor,
                          const QString& tail = {});
    static QString styleCss(const BodyTextStyle& style);

    QList<TextSpan> spans() const { return m_spans; }
    void setLinkOpener(LinkOpenFunction opener) { m_opener = std::move(opener); }
    // Runs the tap of span `index` as a click on it would.
    void activateSpan(int index);

Q_SIGNALS:
    void hashtagTapped(const QString& tag);
    void mentionTapped(const QString& name);
    // A link that SafeLink let through and the opener took (or refused: `opened` false).
    void linkTapped(const QUrl& url, bool opened);

protected:
    // Set by subclasses and the body that draw their own span lists.
    void setSpans(const QList<TextSpan>& spans, const QString& html);

private:
    void onLinkActivated(const QString& href);

    QList<TextSpan> m_spans;
    LinkOpenFunction m_opener;
};

} // namespace halvio
