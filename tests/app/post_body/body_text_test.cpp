/*
 * Qt Test cases for the text of a post card, from the choice of form down to single links. Some
 * call the parsing functions directly: address pattern, spans, stored custom text and colours.
 * Others build a widget, put it in a host window, click it and read back its form, buttons and
 * label text. Limits are tested on both sides, with texts of an exact length. Where a link would
 * be opened, an opener that records the address takes the place of the real one, so the test can
 * compare what was asked for.
 */
#include "app/post_card/body/colored_text_post.h"
#include "app/post_card/body/custom_text_block.h"
#include "app/post_card/body/link_preview.h"
#include "app/post_card/body/link_row.h"
#include "app/post_card/body/post_body_content.h"
#include "app/post_card/body/post_body_text.h"
#include "app/post_card/body/post_colors.h"
#include "app/post_card/body/rich_text_with_hashtags_mentions.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/post_body/post_body_fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace halvio;
using halvio::test::BodyHost;
using halvio::test::bodyPost;

// These types appear as columns of test data, which are stored by meta type.
Q_DECLARE_METATYPE(PostBodyText::Form)
Q_DECLARE_METATYPE(CustomTextBlock::Content)
Q_DECLARE_METATYPE(PostBodyContent::Form)

namespace {

// One repeated letter gives an exact length, and without dots or blanks the text can't be taken
// for an address or be shortened by trimming.
QString letters(int n) {
    return QString(n, u'ب');
}

// Takes JSON values instead of numbers so that a row can also pass offsets as text, negative or
// with decimals. The end is exclusive: 5 to 8 covers three characters.
QJsonObject linkEntry(const QJsonValue& start, const QJsonValue& end, const QJsonValue& url) {
    return QJsonObject{{u"start"_s, start}, {u"end"_s, end}, {u"url"_s, url}};
}

// Works on its own copy of the post and replaces the whole link data, so nothing else from there
// remains.
Post withInlineLinks(Post post, const QJsonArray& links) {
    post.linkMeta = QJsonObject{{u"inline_links"_s, links}};
    return post;
}

} // namespace

class BodyTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a function ending in _data with the test of the same name and runs the test
    // once per row.
    void styleThreshold_data();
    void styleThreshold();
    void forms_data();
    void forms();
    void expandingShowsLinkRows();
    void addressPattern_data();
    void addressPattern();
    void inlineLinksForExcerpt_data();
    void inlineLinksForExcerpt();
    void spans_data();
    void spans();
    void latinRunsKeepTheirOrder_data();
    void latinRunsKeepTheirOrder();
    void customText_data();
    void customText();
    void customTextReplacesBody();
    void hexColors_data();
    void hexColors();
    void coloredTextPost_data();
    void coloredTextPost();
    void coloredTextExpands();
    void tappedToggleOutlivesItsClick_data();
    void tappedToggleOutlivesItsClick();
    void linkRowOpensOnlySafeAddresses_data();
    void linkRowOpensOnlySafeAddresses();
    void linkPreviewLines_data();
    void linkPreviewLines();
    void linkPreviewRefusesUnsafeAddress();
    void contentSelection_data();
    void contentSelection();
};

void BodyTextTest::styleThreshold_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("size");
    QTest::addColumn<int>("weight");
    // With its four blanks the text is 73 long and would get the smaller style; the large one is
    // right only if the blanks are trimmed before counting.
    QTest::newRow("69 after trimming") << u"  "_s + letters(69) + u"  "_s << 18.0 << 600;
    QTest::newRow("70") << letters(70) << 15.0 << 300;
}

void BodyTextTest::styleThreshold() {
    QFETCH(QString, text);
    QFETCH(qreal, size);
    QFETCH(int, weight);
    // The style is settled in the constructor, so the body needs no window here.
    PostBodyText body(bodyPost(text), text, {});
    QCOMPARE(body.textStyle().size, size);
    QCOMPARE(body.textStyle().weight, weight);
}

void BodyTextTest::forms_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<PostBodyText::Form>("form");
    QTest::addColumn<int>("linkRows");
    QTest::addColumn<QString>("toggle"); // empty: none
    QTest::addColumn<QString>("shownText");

    // Without an address the limit is 120: that length is shown whole, and one letter more is cut
    // back to 120.
    QTest::newRow("120 without address")
        << letters(120) << PostBodyText::Form::Text << 0 << QString() << letters(120);
    QTest::newRow("121 without address")
        << letters(121) << PostBodyText::Form::TextCollapsed << 0 << QString() << letters(120);
    const QString link = u" https://example.com/x"_s;
    // The link with its leading blank is 22 long, so 78 letters fill the text up to exactly 100,
    // the limit for a text with an address.
    const QString hundred = letters(100 - int(link.size())) + link;
    QTest::newRow("100 with an address") << hundred << PostBodyText::Form::TextWithLinks << 1
                                         << QString() << letters(100 - int(link.size()));
    // At 79 letters plus 22 the text is one over the limit. It collapses and offers a button, and
    // no link row is built until it is expanded.
    const QString hundredOne = letters(101 - int(link.size())) + link;
    QTest::newRow("101 with an address") << hundredOne << PostBodyText::Form::LinksCollapsed << 0
                                         << u"عرض المزيد"_s << letters(101 - int(link.size()));
    // Once the address has moved to its row no words are left, so the text view has to be absent
    // or hidden.
    QTest::newRow("only an address")
        << u"www.example.com"_s << PostBodyText::Form::TextWithLinks << 1 << QString() << QString();
    // The address between the two words is taken out and the blanks on both sides stay, hence the
    // double blank in the expected text.
    QTest::newRow("two addresses in order")
        << u"أولا example.com ثم https://b.example/p"_s << PostBodyText::Form::TextWithLinks << 2
        << QString() << u"أولا  ثم"_s;
    // A run inside another word is no address: a pasted script stays plain text.
    QTest::newRow("a pasted script")
        << u"javascript:alert(document.cookie)"_s << PostBodyText::Form::Text << 0 << QString()
        << u"document.cookie"_s;
}

void BodyTextTest::forms() {
    QFETCH(QString, text);
    QFETCH(PostBodyText::Form, form);
    QFETCH(int, linkRows);
    QFETCH(QString, toggle);
    QFETCH(QString, shownText);

    auto* body = new PostBodyText(bodyPost(text), text, {});
    BodyHost host(body);
    QCOMPARE(body->form(), form);
    QCOMPARE(body->linkRows().size(), linkRows);
    // A collapsed text without an address has no button, because its toggle is part of the text
    // itself; the rows expect an empty string there.
    QCOMPARE(body->toggleButton() ? body->toggleButton()->text() : QString(), toggle);
    if (shownText.isEmpty()) {
        QVERIFY(!body->textView() || body->textView()->isHidden());
    } else {
        QVERIFY(body->textView());
        // The label holds rich text, so the expected words are escaped in the same way before they
        // are searched for.
        QVERIFY2(body->textView()->text().contains(shownText.toHtmlEscaped()),
                 qPrintable(body->textView()->text()));
    }
    if (form == PostBodyText::Form::TextCollapsed) {
        QVERIFY(body->textView()->text().contains(u"... "_s));
        QVERIFY(body->textView()->text().contains(u"عرض المزيد"_s));
        // Finding 120 letters would also succeed in an uncut text. That 121 in a row are missing
        // is what proves the cut.
        QVERIFY(!body->textView()->text().contains(letters(121)));
    }
}

void BodyTextTest::expandingShowsLinkRows() {
    // At 142 characters the text is over the limit for one with an address, so it starts collapsed
    // and without link rows.
    const QString text = letters(120) + u" https://example.com/x"_s;
    auto* body = new PostBodyText(bodyPost(text), text, {});
    BodyHost host(body);
    QVERIFY(body->linkRows().isEmpty());
    bool asked = false;
    // The flag turns true only if the signal arrives and carries the expanded state, so one check
    // covers both.
    connect(body, &PostBodyText::expandRequested, this, [&](bool expanded) { asked = expanded; });
    QTest::mouseClick(body->toggleButton(), Qt::LeftButton);
    QVERIFY(asked);
    QCOMPARE(body->form(), PostBodyText::Form::TextWithLinks);
    QCOMPARE(body->linkRows().size(), 1);
    QCOMPARE(body->toggleButton()->text(), u"عرض أقل"_s);
    // The button is fetched from the body again, since the first click rebuilt the text and
    // replaced the button that was tapped.
    QTest::mouseClick(body->toggleButton(), Qt::LeftButton);
    QCOMPARE(body->form(), PostBodyText::Form::LinksCollapsed);
}

void BodyTextTest::addressPattern_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");
    // The pattern is broad: a file name counts as well, as a name followed by a dot and several
    // letters looks like a domain.
    QTest::newRow("file name") << u"افتح notes.txt"_s << true;
    QTest::newRow("domain") << u"زوروا example.com"_s << true;
    QTest::newRow("www") << u"www.x"_s << true;
    QTest::newRow("scheme") << u"http://a"_s << true;
    QTest::newRow("one letter after the dot") << u"e.g هذا"_s << false;
    QTest::newRow("arabic only") << u"مرحبا بكم"_s << false;
    // Schemes are matched in lower case only, and the rest of this text has no dot that could
    // match instead.
    QTest::newRow("case-sensitive scheme") << u"HTTP://A"_s << false;
}

void BodyTextTest::addressPattern() {
    QFETCH(QString, text);
    QFETCH(bool, matches);
    // The match may start anywhere in the text, so words before an address don't prevent it.
    QCOMPARE(PostBodyText::addressPattern().match(text).hasMatch(), matches);
}

void BodyTextTest::inlineLinksForExcerpt_data() {
    QTest::addColumn<QJsonArray>("links");
    QTest::addColumn<int>("fullLength");
    QTest::addColumn<int>("excerpt");
    QTest::addColumn<QList<int>>("keptStarts"); // empty: none

    const QString url = u"https://example.com"_s;
    QTest::newRow("inside") << QJsonArray{linkEntry(0, 5, url), linkEntry(10, 20, url)} << 200
                            << 120 << QList<int>{0, 10};
    // A link from 110 to 130 would be cut at 120, so it is dropped whole and not shortened.
    QTest::newRow("crosses the excerpt")
        << QJsonArray{linkEntry(110, 130, url)} << 200 << 120 << QList<int>{};
    // The end is exclusive, so a link that stops at 120 still lies fully inside an excerpt of 120.
    QTest::newRow("ends at the excerpt")
        << QJsonArray{linkEntry(110, 120, url)} << 200 << 120 << QList<int>{110};
    QTest::newRow("negative start")
        << QJsonArray{linkEntry(-1, 5, url)} << 200 << 120 << QList<int>{};
    // Offsets stored as text are not converted, and the decimal one further down is not rounded;
    // both entries are dropped.
    QTest::newRow("text offsets") << QJsonArray{linkEntry(u"0"_s, u"5"_s, url)} << 200 << 120
                                  << QList<int>{};
    QTest::newRow("decimal offsets")
        << QJsonArray{linkEntry(0.5, 5, url)} << 200 << 120 << QList<int>{};
    QTest::newRow("no address") << QJsonArray{QJsonObject{{u"start"_s, 0}, {u"end"_s, 5}}} << 200
                                << 120 << QList<int>{};
    // Here the excerpt limit of 120 would allow the end at 90, but the text is just 80 long. An
    // end has to respect both limits.
    QTest::newRow("past the text")
        << QJsonArray{linkEntry(0, 90, url)} << 80 << 120 << QList<int>{};
}

void BodyTextTest::inlineLinksForExcerpt() {
    QFETCH(QJsonArray, links);
    QFETCH(int, fullLength);
    QFETCH(int, excerpt);
    QFETCH(QList<int>, keptStarts);
    const Post post = withInlineLinks(bodyPost(), links);
    const auto kept = PostBodyText::inlineLinksForExcerpt(post, letters(fullLength), excerpt);
    if (keptStarts.isEmpty()) {
        // When no link survives, the result is an empty optional and not an empty list, so callers
        // have to test for a value first.
        QVERIFY(!kept.has_value());
        return;
    }
    QVERIFY(kept.has_value());
    QList<int> starts;
    for (const QJsonObject& entry : *kept)
        starts << entry.value(u"start").toInt();
    QCOMPARE(starts, keptStarts);
}

void BodyTextTest::spans_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QJsonArray>("links");
    QTest::addColumn<QStringList>("expected"); // kind:text>target per tappable span

    // The target leaves out the sign: the hashtag and the mention show it, but what they lead to
    // is the bare name.
    QTest::newRow("hashtag and mention") << u"رحلة #سفر مع @ليلى اليوم"_s << QJsonArray{}
                                         << QStringList{u"tag:#سفر>سفر"_s, u"mention:@ليلى>ليلى"_s};
    // Only the target gains the scheme; the reader still sees the address as it was written.
    QTest::newRow("written address gets https")
        << u"انظر example.com/a الآن"_s << QJsonArray{}
        << QStringList{u"link:example.com/a>https://example.com/a"_s};
    // Offsets 5 to 8 pick the middle word. The host of its target is added in brackets, so the
    // reader sees where the word leads.
    QTest::newRow("inline link shows its host")
        << u"اضغط هنا للعرض"_s << QJsonArray{linkEntry(5, 8, u"https://shop.example/x"_s)}
        << QStringList{u"link:هنا (shop.example)>https://shop.example/x"_s};
    // The words name one site and the link goes to another; the bracket shows the host that will
    // really be opened.
    QTest::newRow("inline link naming another site")
        << u"bank.example login"_s << QJsonArray{linkEntry(0, 12, u"https://evil.example/"_s)}
        << QStringList{u"link:bank.example (evil.example)>https://evil.example/"_s};
    // A scheme other than a web one costs the entry its link, but its words still have to appear
    // as plain text.
    QTest::newRow("inline link to a file stays text")
        << u"ملف مهم"_s << QJsonArray{linkEntry(0, 3, u"file:///etc/passwd"_s)} << QStringList{};
    QTest::newRow("inline link with a custom scheme stays text")
        << u"شغّل"_s << QJsonArray{linkEntry(0, 4, u"javascript:alert(1)"_s)} << QStringList{};
    // The second link starts at 3, before the first one ends at 5. The earlier link keeps its full
    // range and the later one is dropped.
    QTest::newRow("overlapping link dropped")
        << u"abcde fghij"_s
        << QJsonArray{linkEntry(0, 5, u"https://a.example"_s),
                      linkEntry(3, 8, u"https://b.example"_s)}
        << QStringList{u"link:abcde (a.example)>https://a.example"_s};
    QTest::newRow("a pasted script is no link")
        << u"الصق javascript:alert(document.cookie) هنا"_s << QJsonArray{} << QStringList{};
    // Digits after the dot don't make a domain, with or without a letter in front of the number.
    QTest::newRow("a version number is no link")
        << u"نسخة 6.5 وv1.2"_s << QJsonArray{} << QStringList{};
    // The brackets end up outside the link, in both the shown text and the target.
    QTest::newRow("an address in brackets is one")
        << u"راجع (example.com) اليوم"_s << QJsonArray{}
        << QStringList{u"link:example.com>https://example.com"_s};
}

void BodyTextTest::latinRunsKeepTheirOrder_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("run");
    QTest::newRow("C++ in Arabic") << u"أكتب بلغة C++ كل يوم"_s << u"C++"_s;
    QTest::newRow("words and numbers") << u"نسخة Qt 6.5 جديدة"_s << u"Qt 6.5"_s;
    QTest::newRow("a hashtag") << u"وسم #Qt6 هنا"_s << u"#Qt6"_s;
    QTest::newRow("a handle in Arabic") << u"شكرا @layla على الصور"_s << u"@layla"_s;
    QTest::newRow("a handle opening Latin text") << u"@layla see you"_s << u"@layla"_s;
    QTest::newRow("a hashtag opening Latin text") << u"#Qt6 is out"_s << u"#Qt6"_s;
    // A long text with an address is cut to a plain excerpt: its handles are no spans there.
    QTest::newRow("a handle in a cut text with an address")
        << u"شكرا @layla على الصور "_s + QString(u"كلمات طويلة "_s).repeated(30) +
               u"https://example.com/x"_s
        << u"@layla"_s;
}

// The drawn text keeps a Latin run in its own order inside Arabic: each letter of "C++" stands
// left of the next, as it reads.
void BodyTextTest::latinRunsKeepTheirOrder() {
    QFETCH(QString, text);
    QFETCH(QString, run);
    auto* body = new PostBodyText(bodyPost(text), text, {});
    BodyHost host(body);
    QVERIFY(body->textView());
    // Parsing the label's markup gives the characters that are really laid out, with tags removed
    // and entities decoded.
    QTextDocument document;
    document.setHtml(body->textView()->text());
    const QString drawn = document.toPlainText();
    const qsizetype at = drawn.indexOf(run);
    // The run has to be found in one piece before its order can be measured; the message shows the
    // drawn text if it isn't.
    QVERIFY2(at >= 0, qPrintable(drawn));
    QTextLayout layout(drawn, body->textView()->font());
    QTextOption option;
    // Set for the rows that open with Latin text as well. A sign at the very start has no
    // direction of its own and takes that of the paragraph, which can move it to the far side of
    // the name.
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The line is wide so that the run fits on it; positions are asked of this one line only.
    line.setLineWidth(2000);
    layout.endLayout();
    // The places between the run's letters (its ends touch Arabic and have two places each)
    // go from left to right; a sign drawn apart from its name ("layla@") breaks the first.
    for (qsizetype i = at + 1; i + 1 < at + run.size(); ++i) {
        // For C++ the loop runs once: the place after the first letter has to lie left of the
        // place after the second. A run of n letters gives n - 2 such comparisons.
        const qreal here = line.cursorToX(int(i), QTextLine::Leading);
        const qreal next = line.cursorToX(int(i + 1), QTextLine::Leading);
        QVERIFY2(here < next, qPrintable(QString(run.at(i - at)) + u" drawn left of "_s +
                                         QString(run.at(i - at - 1))));
    }
}

void BodyTextTest::spans() {
    QFETCH(QString, text);
    QFETCH(QJsonArray, links);
    QFETCH(QStringList, expected);
    QList<QJsonObject> list;
    for (const QJsonValue& v : links)
        list << v.toObject();
    QStringList tappable;
    QString joined;
    for (const TextSpan& s : RichTextWithHashtagsMentions::buildLinkifiedSpansFor(text, list)) {
        // Collected for plain spans too, since the check at the end looks for each word of the
        // text. It goes by words because a link may add its host to what was written.
        joined += s.text;
        if (s.kind == TextSpan::Kind::Plain)
            continue;
        const QString kind = s.kind == TextSpan::Kind::Hashtag   ? u"tag"_s
                             : s.kind == TextSpan::Kind::Mention ? u"mention"_s
                                                                 : u"link"_s;
        tappable << kind + u':' + s.text + u'>' + s.target;
    }
    QCOMPARE(tappable, expected);
    // Nothing of the text is lost between the spans.
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
        QVERIFY2(joined.contains(word), qPrintable(joined));
}

void BodyTextTest::customText_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<CustomTextBlock::Content>("expected");
    // The stored words become a number and an alignment: large is 22, small 14, and 18 with
    // centring applies when nothing is said. Left and right become leading and trailing, which Qt
    // mirrors in a right-to-left layout.
    QTest::newRow("object") << uR"({"text":"hi","size":"large","align":"left"})"_s
                            << CustomTextBlock::Content{u"hi"_s, 22, Qt::AlignLeading};
    QTest::newRow("plain word") << u"مرحبا"_s
                                << CustomTextBlock::Content{u"مرحبا"_s, 18, Qt::AlignHCenter};
    // An object without text is shown as it was stored, yet its size is still honoured: 14 here,
    // not the default 18.
    QTest::newRow("only size") << uR"({"size":"small"})"_s
                               << CustomTextBlock::Content{uR"({"size":"small"})"_s, 14,
                                                           Qt::AlignHCenter};
    QTest::newRow("right") << uR"({"text":"x","align":"right"})"_s
                           << CustomTextBlock::Content{u"x"_s, 18, Qt::AlignTrailing};
    // A number is accepted as text and written out, so 42 doesn't count as missing.
    QTest::newRow("number text") << uR"({"text":42})"_s
                                 << CustomTextBlock::Content{u"42"_s, 18, Qt::AlignHCenter};
    // Valid JSON that isn't an object is treated like a plain word: the stored string is shown
    // with the default size and alignment. Broken JSON ends the same way.
    QTest::newRow("array is no object")
        << u"[1,2]"_s << CustomTextBlock::Content{u"[1,2]"_s, 18, Qt::AlignHCenter};
    QTest::newRow("broken json") << uR"({"text":)"_s
                                 << CustomTextBlock::Content{uR"({"text":)"_s, 18,
                                                             Qt::AlignHCenter};
}

void BodyTextTest::customText() {
    QFETCH(QString, stored);
    QFETCH(CustomTextBlock::Content, expected);
    // Text, size and alignment are compared as one value, so a row fails if any of them differs.
    QCOMPARE(CustomTextBlock::parse(stored), expected);
}

void BodyTextTest::customTextReplacesBody() {
    Post post = bodyPost(u"النص العادي"_s);
    post.customText = uR"({"text":"نص مخصص","size":"large"})"_s;
    post.customBackgroundColor = u"#1E88E5"_s;
    // An unreadable text colour must not spoil the block; black takes its place while the valid
    // background is kept.
    post.customTextColor = u"not a colour"_s;
    auto* body = new PostBodyText(post, post.content, {});
    BodyHost host(body);
    QCOMPARE(body->form(), PostBodyText::Form::CustomBlock);
    auto* block = body->findChild<CustomTextBlock*>();
    QVERIFY(block);
    // The stored colour has six digits, so full opacity is added in front of them.
    QCOMPARE(block->background(), QColor::fromRgba(0xFF1E88E5));
    QCOMPARE(block->textColor(), QColor(Qt::black));
    QCOMPARE(block->content().text, u"نص مخصص"_s);
    // The block stands in place of the ordinary text: the normal content must not be built next to
    // it.
    QVERIFY(!body->findChild<RichTextWithHashtagsMentions*>());

    post.customText = u"   "_s; // blank: the plain body
    PostBodyText plain(post, post.content, {});
    QCOMPARE(plain.form(), PostBodyText::Form::Text);
}

void BodyTextTest::hexColors_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRgb>("card");    // parseHexColor with white fallback
    QTest::addColumn<QRgb>("colored"); // the coloured-text background
    // Six digits carry no opacity, so FF is put in front and the colour is opaque.
    QTest::newRow("six digits") << u"#1E88E5"_s << QRgb(0xFF1E88E5) << QRgb(0xFF1E88E5);
    // With eight digits the first two are the opacity: 80 is about half, followed by pure red. The
    // # may be missing.
    QTest::newRow("eight digits") << u"80FF0000"_s << QRgb(0x80FF0000) << QRgb(0x80FF0000);
    // An unreadable value shows the difference between the two readers: one returns the fallback
    // it was given, the other its own light yellow.
    QTest::newRow("not hexadecimal") << u"#GGHHII"_s << QRgb(0xFFFFFFFF) << QRgb(0xFFFFF9C4);
    // Blanks around a stored colour would otherwise make it an unreadable or transparent one.
    QTest::newRow("blanks") << u" #1E88E5 "_s << QRgb(0xFF1E88E5) << QRgb(0xFF1E88E5);
}

void BodyTextTest::hexColors() {
    QFETCH(QString, text);
    QFETCH(QRgb, card);
    QFETCH(QRgb, colored);
    // Comparing the packed value includes the opacity, which a comparison of red, green and blue
    // would miss.
    QCOMPARE(PostColors::parseHexColor(text, Qt::white).rgba(), card);
    QCOMPARE(PostColors::parseColoredBackground(text).rgba(), colored);
}

void BodyTextTest::coloredTextPost_data() {
    QTest::addColumn<QString>("background");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("hashtag");
    // A null string stands for no stored colour. The text is then black at 222 of 255 opacity and
    // hashtags keep their blue.
    QTest::newRow("default yellow")
        << QString() << QColor(0, 0, 0, 222) << QColor::fromRgba(0xFF1E88E5);
    QTest::newRow("dark blue") << u"#0D47A1"_s << QColor(Qt::white) << QColor(Qt::white);
    // The two colours are chosen separately: on this grey the text is a weaker black, at 138 of
    // 255, while hashtags are already white.
    QTest::newRow("mid grey") << u"#B0B0B0"_s << QColor(0, 0, 0, 138) << QColor(Qt::white);
    // A colour that can't be read has to look just like a missing one.
    QTest::newRow("unreadable") << u"#zz"_s << QColor(0, 0, 0, 222) << QColor::fromRgba(0xFF1E88E5);
}

void BodyTextTest::coloredTextPost() {
    QFETCH(QString, background);
    QFETCH(QColor, text);
    QFETCH(QColor, hashtag);
    // Tests for null and not for empty, so that the default row passes no colour at all instead of
    // an empty one.
    ColoredTextPost post(u"نص #وسم"_s,
                         background.isNull() ? std::nullopt : std::optional<QString>(background));
    QCOMPARE(post.textColor(), text);
    QCOMPARE(post.hashtagColor(), hashtag);
}

void BodyTextTest::coloredTextExpands() {
    // One letter over the limit of 120, the shortest text that collapses.
    auto* post = new ColoredTextPost(letters(121), u"#FF5722"_s);
    BodyHost host(post);
    QVERIFY(post->textView()->text().contains(u" عرض المزيد"_s));
    QVERIFY(!post->findChild<QPushButton*>(u"coloredCollapse"_s));
    // Here the toggle is a link inside the text. Sending the label's signal reaches the same
    // handler as a tap, without having to know where the link was drawn.
    Q_EMIT post->textView()->linkActivated(u"more"_s);
    QVERIFY(post->isExpanded());
    // Looked up after expanding, because the button doesn't exist while the text is collapsed, as
    // checked above.
    auto* collapse = post->findChild<QPushButton*>(u"coloredCollapse"_s);
    QVERIFY(collapse);
    QCOMPARE(collapse->text(), u" عرض أقل"_s);
    QTest::mouseClick(collapse, Qt::LeftButton);
    QVERIFY(!post->isExpanded());

    // Exactly 120 letters fit, so there is nothing to expand and no toggle text may appear.
    ColoredTextPost exact(letters(120), std::nullopt);
    QVERIFY(!exact.textView()->text().contains(u"عرض المزيد"_s));
}

// A toggle builds the text it sits in again. The tapped button survives its click (Qt still
// touches it after the click returns) and leaves the body at once.
void BodyTextTest::tappedToggleOutlivesItsClick_data() {
    QTest::addColumn<bool>("coloured");
    QTest::addColumn<QString>("text");
    // The state before the tap. It decides which button exists, and the test expects the opposite
    // state afterwards.
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<QString>("button");
    const QString withAddress = letters(120) + u" https://example.com/x"_s;
    QTest::newRow("expand with an address") << false << withAddress << false << u"bodyExpand"_s;
    QTest::newRow("collapse with an address") << false << withAddress << true << u"bodyCollapse"_s;
    // Plain and coloured texts have no row for expanding, since a link in the text does that and
    // there is no button to tap.
    QTest::newRow("collapse plain text") << false << letters(121) << true << u"bodyCollapse"_s;
    QTest::newRow("collapse coloured text") << true << letters(121) << true << u"coloredCollapse"_s;
}

void BodyTextTest::tappedToggleOutlivesItsClick() {
    QFETCH(bool, coloured);
    QFETCH(QString, text);
    QFETCH(bool, expanded);
    QFETCH(QString, button);
    ColoredTextPost* colouredPost = nullptr;
    PostBodyText* body = nullptr;
    if (coloured) {
        colouredPost = new ColoredTextPost(text, u"#FF5722"_s);
        // The coloured post is expanded through its setter, the ordinary body through its options
        // at construction, so both start in the state the row asks for.
        colouredPost->setExpanded(expanded);
    } else {
        PostBodyText::Options options;
        options.expanded = expanded;
        body = new PostBodyText(bodyPost(text), text, options);
    }
    QWidget* content = coloured ? static_cast<QWidget*>(colouredPost) : body;
    BodyHost host(content);
    // A guarded pointer turns null when the button is destroyed, so the checks below can tell a
    // button that was taken out from one that is gone.
    QPointer<QPushButton> tapped = content->findChild<QPushButton*>(button);
    QVERIFY(tapped);
    QTest::mouseClick(tapped, Qt::LeftButton);
    // Still set right after the click: the button may leave the window during its own click
    // handling but must not be deleted there.
    QVERIFY(tapped);
    QVERIFY(!tapped->isVisible());
    QVERIFY(!host.window->isAncestorOf(tapped));
    // Deletion has to follow once the event loop runs, which this macro lets happen while it
    // repeats the check. Otherwise each toggle would leave a button behind.
    QTRY_VERIFY(!tapped);
    QCOMPARE(coloured ? colouredPost->isExpanded() : body->isExpanded(), !expanded);
}

void BodyTextTest::linkRowOpensOnlySafeAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("opened"); // empty: refused with the snack bar
    QTest::newRow("no scheme") << u"example.com/a"_s << u"example.com/a"_s
                               << u"https://example.com/a"_s;
    // The label leaves out the web scheme, while the opener still receives the full address.
    QTest::newRow("https") << u"https://example.com"_s << u"example.com"_s
                           << u"https://example.com"_s;
    // A refused address keeps its scheme in the label, so the reader sees what was written.
    QTest::newRow("file") << u"file:///etc/passwd"_s << u"file:///etc/passwd"_s << QString();
    QTest::newRow("custom scheme") << u"steam://run/1"_s << u"steam://run/1"_s << QString();
}

void BodyTextTest::linkRowOpensOnlySafeAddresses() {
    QFETCH(QString, address);
    QFETCH(QString, label);
    QFETCH(QString, opened);
    auto* row = new LinkRow(address);
    BodyHost host(row);
    QList<QUrl> calls;
    // Records the address and reports success, so no browser starts and a missing call can be told
    // from a failed one.
    row->setLinkOpener([&](const QUrl& url) {
        calls << url;
        return true;
    });
    QCOMPARE(row->label(), label);
    QTest::mouseClick(row, Qt::LeftButton);
    if (opened.isEmpty()) {
        // Refusing means that the opener isn't called at all; the message on screen is the only
        // effect of the tap.
        QVERIFY(calls.isEmpty());
        QVERIFY(currentSnackBar(row));
        QCOMPARE(currentSnackBar(row)->text(), u"لا يمكن فتح الرابط"_s);
        // Removes the message raised by this row, so that it can't be mistaken for one from a
        // later row.
        clearSnackBars(row);
    } else {
        // The whole list is compared, so a second call for one tap would fail as well.
        QCOMPARE(calls, QList<QUrl>{QUrl(opened)});
    }
}

void BodyTextTest::linkPreviewLines_data() {
    QTest::addColumn<QJsonObject>("meta");
    // Tells a missing object from an empty one, which the JSON column alone can't express.
    QTest::addColumn<bool>("noMeta");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("labelled");
    const QString url = u"https://news.example/a"_s;
    // The label wins over the page title. As those words were chosen freely, the second line names
    // the host, news.example, instead of the full address.
    QTest::newRow("label") << QJsonObject{{u"label"_s, u"اقرأ الخبر"_s}, {u"title"_s, u"T"_s}}
                           << false << u"اقرأ الخبر"_s << u"news.example"_s << true;
    // The display text acts as a label too. Here it names another site, and the host below shows
    // the real destination.
    QTest::newRow("display text") << QJsonObject{{u"display_text"_s, u"bank.example"_s}} << false
                                  << u"bank.example"_s << u"news.example"_s << true;
    QTest::newRow("blank label") << QJsonObject{{u"label"_s, u"  "_s}, {u"title"_s, u"T"_s}}
                                 << false << u"  "_s << url << false;
    // A page title doesn't count as a label, so the second line keeps the full address.
    QTest::newRow("title only") << QJsonObject{{u"title"_s, u"عنوان الصفحة"_s}} << false
                                << u"عنوان الصفحة"_s << url << false;
    // With nothing stored about the link, its address has to serve for both lines.
    QTest::newRow("no meta") << QJsonObject{} << true << url << url << false;
}

void BodyTextTest::linkPreviewLines() {
    QFETCH(QJsonObject, meta);
    QFETCH(bool, noMeta);
    QFETCH(QString, title);
    QFETCH(QString, address);
    QFETCH(bool, labelled);
    LinkPreview preview(u"https://news.example/a"_s, noMeta ? std::nullopt : std::optional(meta));
    QCOMPARE(preview.titleText(), title);
    QCOMPARE(preview.addressText(), address);
    QCOMPARE(preview.hasLabel(), labelled);
}

void BodyTextTest::linkPreviewRefusesUnsafeAddress() {
    QList<QUrl> calls;
    const auto record = [&](const QUrl& url) {
        calls << url;
        return true;
    };
    LinkPreview unsafe(u"javascript:alert(1)"_s, QJsonObject{{u"label"_s, u"اضغط"_s}});
    unsafe.setLinkOpener(record);
    // False means refused. The recorder isn't reached either, as the list at the end holds just
    // the second preview's address.
    QVERIFY(!unsafe.openLink());
    // Blanks are trimmed and https is added before opening, so the stored form needs no scheme.
    LinkPreview bare(u"  example.com/p "_s, std::nullopt);
    bare.setLinkOpener(record);
    QVERIFY(bare.openLink());
    QCOMPARE(calls, QList<QUrl>{QUrl(u"https://example.com/p"_s)});
}

void BodyTextTest::contentSelection_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("feeling");
    QTest::addColumn<PostBodyContent::Form>("form");
    QTest::addColumn<QString>("shown"); // in the plain body, empty for the update forms
    QTest::newRow("plain") << u"مساء الخير"_s << false << PostBodyContent::Form::Text
                           << u"مساء الخير"_s;
    QTest::newRow("feeling") << u"مساء الخير"_s << true << PostBodyContent::Form::WithFeeling
                             << u"مساء الخير"_s;
    // Reading the UTF-8 bytes as Latin-1 turns each Arabic letter into two wrong characters. The
    // body has to reverse this and show the original words.
    QTest::newRow("mis-decoded text is repaired")
        << QString::fromLatin1(u"مساء الخير"_s.toUtf8()) << false << PostBodyContent::Form::Text
        << u"مساء الخير"_s;
    // A feeling is passed as well, but the update form takes precedence over it.
    QTest::newRow("profile update") << u"قام بتحديث صورته الشخصيه"_s << true
                                    << PostBodyContent::Form::ProfileUpdate << QString();
    // The phrase can be recognised only after the text has been repaired, so this row fixes the
    // order of the two steps.
    QTest::newRow("mis-decoded cover update")
        << QString::fromLatin1(u"قام بتحديث صورة الغلاف"_s.toUtf8()) << false
        << PostBodyContent::Form::CoverUpdate << QString();
}

void BodyTextTest::contentSelection() {
    QFETCH(QString, content);
    QFETCH(bool, feeling);
    QFETCH(PostBodyContent::Form, form);
    QFETCH(QString, shown);
    PostBodyContent body(bodyPost(content), {}, {},
                         feeling ? new QLabel(u"يشعر بالسعادة"_s) : nullptr);
    QCOMPARE(body.form(), form);
    if (shown.isEmpty()) {
        // The update forms build no plain body at all, so anyone asking for it has to expect null.
        QVERIFY(!body.bodyText());
        return;
    }
    QVERIFY(body.bodyText()->textView()->text().contains(shown));
}

int runBodyTextTests(int argc, char** argv) {
    BodyTextTest test;
    // Returns zero when all tests passed, in the same way as the other suites' run functions.
    return QTest::qExec(&test, argc, argv);
}

#include "body_text_test.moc"
