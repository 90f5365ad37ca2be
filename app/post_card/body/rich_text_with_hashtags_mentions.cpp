/*
 * Turns a post's text into typed spans, draws them as one piece of rich text and maps a click back
 * to its span. buildLinkifiedSpansFor places the supplied links first, then searches the text
 * between them for addresses, and what remains goes to buildSpansFor for hashtags and mentions.
 * toHtml writes each tappable span's list index into its anchor, and activateSpan looks that index
 * up in the list kept by setSpans. The list and the markup must therefore come from the same
 * spans.
 */
#include "app/post_card/body/rich_text_with_hashtags_mentions.h"

#include "app/core/text_parser.h"
#include "platform/ui/text_direction.h"

#include <QRegularExpression>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace halvio {

namespace {

// Extends a plain span at the end of the list instead of adding another, so the text of a refused
// link joins the words before it.
void appendPlain(QList<TextSpan>& spans, const QString& text) {
    if (text.isEmpty())
        return;
    if (!spans.isEmpty() && spans.last().kind == TextSpan::Kind::Plain)
        spans.last().text += text;
    else
        spans.append({TextSpan::Kind::Plain, text, {}});
}

// Accepts a number or a numeric string: 12.9 gives 12 and " 7 " gives 7, while the string "12.9"
// and other JSON types give no offset.
std::optional<int> offsetOf(const QJsonValue& value) {
    if (value.isDouble())
        return int(value.toDouble()); // a decimal is truncated
    if (value.isString()) {
        bool ok = false;
        const int n = value.toString().trimmed().toInt(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

// A link span, or plain text when the address may not be opened.
void appendLink(QList<TextSpan>& spans, const QString& shown, const QString& address,
                bool labelled) {
    const QUrl url = SafeLink::resolve(address);
    if (!url.isValid()) {
        appendPlain(spans, shown);
        return;
    }
    // A labelled link also shows its real host, so the label cannot hide where it leads. An
    // address found in the text is drawn as written.
    spans.append({TextSpan::Kind::Link, labelled ? SafeLink::labelWithHost(shown, url) : shown,
                  url.toString(QUrl::FullyEncoded)});
}

// Splits the text around accepted addresses. In 20 characters with an address at 4 to 15, the
// range 0 to 4 goes to buildSpansFor, 4 to 15 becomes the link, and 15 to 20 is the remainder
// handled after the loop.
void appendWithAddresses(QList<TextSpan>& spans, const QString& text) {
    static const QRegularExpression address(
        QStringLiteral(R"(((https?:\/\/)?[\w-]+(\.[\w-]+)+(?:[:\d]+)?(\/\S*)?))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    qsizetype at = 0;
    auto it = address.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // Part of another word ("javascript:alert(document.cookie)") or a number ("6.5").
        if (!SafeLink::standsAlone(text, m.capturedStart()) || !SafeLink::namesASite(m.captured()))
            continue;
        spans.append(
            RichTextWithHashtagsMentions::buildSpansFor(text.mid(at, m.capturedStart() - at)));
        appendLink(spans, m.captured(), m.captured(), false);
        at = m.capturedEnd();
    }
    // The remainder is added span by span, so that leading plain text can merge with a refused
    // address just before it.
    for (const TextSpan& s : RichTextWithHashtagsMentions::buildSpansFor(text.mid(at))) {
        if (s.kind == TextSpan::Kind::Plain)
            appendPlain(spans, s.text);
        else
            spans.append(s);
    }
}

// HexRgb would drop the alpha, so a translucent colour is written with four numbers: 0x1E88E5 at
// alpha 128 becomes rgba(30,136,229,128).
QString spanColor(const QColor& c) {
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

} // namespace

RichTextWithHashtagsMentions::RichTextWithHashtagsMentions(
    const QString& text, const BodyTextStyle& style, const QColor& hashtagColor,
    const QColor& mentionColor, const std::optional<QList<QJsonObject>>& inlineLinks,
    QWidget* parent)
    : MeasuredLabel({}, parent) {
    setObjectName(QStringLiteral("postRichText"));
    setWordWrap(true);
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // The size is the label's font, not the markup's: a font of the widget follows the text
    // size setting.
    QFont f = font();
    // A pixel size must be above zero: 14.6 rounds to 15, while 0.3 rounds to 0 and is raised to
    // 1.
    f.setPixelSize(std::max(1, int(std::lround(style.size))));
    setFont(f);
    connect(this, &QLabel::linkActivated, this, &RichTextWithHashtagsMentions::onLinkActivated);
    if (text.isEmpty()) {
        hide();
        return;
    }
    const QList<TextSpan> spans = buildLinkifiedSpansFor(text, inlineLinks);
    setSpans(spans, toHtml(spans, style, hashtagColor, mentionColor));
}

// Joined together, the span texts give back the input exactly, since the text between matches is
// kept as plain spans. Only the target drops the leading sign.
QList<TextSpan> RichTextWithHashtagsMentions::buildSpansFor(const QString& text) {
    QList<TextSpan> spans;
    qsizetype at = 0;
    auto it = TextParser::hashtagMentionRegex().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        appendPlain(spans, text.mid(at, m.capturedStart() - at));
        const QString run = m.captured();
        if (run.startsWith(u'#'))
            spans.append({TextSpan::Kind::Hashtag, run, TextParser::getHashtagName(run)});
        else
            spans.append({TextSpan::Kind::Mention, run, run.mid(1)});
        at = m.capturedEnd();
    }
    appendPlain(spans, text.mid(at));
    return spans;
}

QList<TextSpan> RichTextWithHashtagsMentions::buildLinkifiedSpansFor(
    const QString& text, const std::optional<QList<QJsonObject>>& links) {
    if (text.isEmpty())
        return {};
    struct Range {
        int start;
        int end;
        QString url;
    };
    QList<Range> ranges;
    for (const QJsonObject& entry : links.value_or(QList<QJsonObject>{})) {
        const auto start = offsetOf(entry.value(u"start"));
        const auto end = offsetOf(entry.value(u"end"));
        // A url that is not a string reads as empty, so its entry is skipped below.
        const QString url = entry.value(u"url").toString();
        if (!start || !end || url.trimmed().isEmpty())
            continue;
        // The end is exclusive and may equal the text's length. Both offsets count QString's
        // UTF-16 units.
        if (*start < 0 || *start >= *end || *end > text.size())
            continue;
        ranges.append({*start, *end, url.trimmed()});
    }
    // The loop below needs ascending starts. The stable sort keeps the given order for equal
    // starts, so the first entry listed wins.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const Range& a, const Range& b) { return a.start < b.start; });

    QList<TextSpan> spans;
    int at = 0;
    for (const Range& r : ranges) {
        // With links at 0-5, 3-8 and 5-9, the second is dropped because 3 is below 5, and the
        // third is kept because it starts where the first ends.
        if (r.start < at)
            continue; // overlaps the previous link
        appendWithAddresses(spans, text.mid(at, r.start - at));
        appendLink(spans, text.mid(r.start, r.end - r.start), r.url, true);
        at = r.end;
    }
    appendWithAddresses(spans, text.mid(at));
    return spans;
}

QString RichTextWithHashtagsMentions::styleCss(const BodyTextStyle& style) {
    return QStringLiteral("font-weight:%1; color:%2;")
        .arg(style.weight)
        .arg(spanColor(style.color));
}

QString RichTextWithHashtagsMentions::toHtml(const QList<TextSpan>& spans,
                                             const BodyTextStyle& style, const QColor& hashtagColor,
                                             const QColor& mentionColor, const QString& tail) {
    QString html = QStringLiteral("<div style=\"%1 line-height:%2%;\">")
                       .arg(styleCss(style))
                       .arg(qRound(style.lineHeight * 100));
    // In Arabic text, Latin runs and tags keep their own order ("بلغة C++", not "++C"). Tags,
    // handles and links are isolated in Latin text too: the card's line runs right to left, where
    // a leading sign would go after its name ("layla@").
    const bool mixed = std::any_of(spans.begin(), spans.end(), [](const TextSpan& s) {
        return TextDirection::hasRightToLeft(s.text);
    });
    for (int i = 0; i < spans.size(); ++i) {
        const TextSpan& s = spans[i];
        const QString shown = s.kind != TextSpan::Kind::Plain ? TextDirection::isolate(s.text)
                              : mixed ? TextDirection::isolateLatinRuns(s.text)
                                      : s.text;
        // Escaping comes before the line breaks are inserted; in the other order the break tags
        // would be escaped and shown as text.
        QString escaped = shown.toHtmlEscaped();
        escaped.replace(u'\n', QStringLiteral("<br/>"));
        if (s.kind == TextSpan::Kind::Plain) {
            html += escaped;
            continue;
        }
        const QColor color = s.kind == TextSpan::Kind::Hashtag   ? hashtagColor
                             : s.kind == TextSpan::Kind::Mention ? mentionColor
                                                                 : QColor::fromRgba(0xFF1E88E5);
        // The index counts plain spans too: for plain, hashtag, plain, link the anchors are span:1
        // and span:3. The user's text goes in with the last arg call, so a "%2" in it is left
        // alone.
        html += QStringLiteral("<a href=\"span:%1\" style=\"color:%2; font-weight:500; "
                               "text-decoration:none;\">%3</a>")
                    .arg(i)
                    .arg(spanColor(color), escaped);
    }
    html += tail;
    html += QStringLiteral("</div>");
    return html;
}

// Pass the very list the markup was made from, or clicks will reach the wrong span. An empty list
// hides the label.
void RichTextWithHashtagsMentions::setSpans(const QList<TextSpan>& spans, const QString& html) {
    m_spans = spans;
    setText(html);
    // A label without a parent yet is shown by the layout that takes it: shown here it would
    // become a window of its own.
    if (spans.isEmpty())
        hide();
    else if (parentWidget())
        show();
}

void RichTextWithHashtagsMentions::activateSpan(int index) {
    if (index < 0 || index >= m_spans.size())
        return;
    const TextSpan& s = m_spans[index];
    switch (s.kind) {
    case TextSpan::Kind::Hashtag:
        Q_EMIT hashtagTapped(s.target);
        break;
    case TextSpan::Kind::Mention:
        Q_EMIT mentionTapped(s.target);
        break;
    case TextSpan::Kind::Link: {
        // The target is checked again here because a subclass may have set spans that did not pass
        // through appendLink. A refused address ends without a signal.
        const QUrl url = SafeLink::resolve(s.target);
        if (!url.isValid())
            return;
        const bool opened = SafeLink::open(s.target, m_opener);
        // Sent even when the opener declines, with opened false, so a listener can tell the two
        // cases apart.
        Q_EMIT linkTapped(url, opened);
        break;
    }
    case TextSpan::Kind::Plain:
        break;
    }
}

void RichTextWithHashtagsMentions::onLinkActivated(const QString& href) {
    // Anchors without this prefix are ignored here, which leaves links in a tail to other
    // handlers. The prefix has five characters, so "span:3" yields 3.
    if (href.startsWith(u"span:"))
        activateSpan(href.mid(5).toInt());
}

} // namespace halvio
