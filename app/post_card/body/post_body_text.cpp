/*
 * Turns one text and its options into child widgets, from scratch each time the expand flag or the
 * theme changes. rebuild() asks first for a custom block, then whether the text holds addresses,
 * then compares length and expand flag to choose the form. The widgets it records in m_text,
 * m_toggle and m_linkRows last only until the next rebuild, while m_opener is kept so that new
 * text views and link rows can receive it again.
 */
#include "app/post_card/body/post_body_text.h"

#include "app/core/app_theme.h"
#include "app/post_card/body/custom_text_block.h"
#include "app/post_card/body/link_row.h"
#include "app/post_card/body/post_colors.h"
#include "platform/ui/layout_clearing.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace halvio {

namespace {

const QColor kBodyBlue = QColor::fromRgba(PostColors::kBlue600);
const QColor kBodyGreen = QColor::fromRgba(PostColors::kGreen600);

QString toggleSheet() {
    return QStringLiteral("QPushButton { color:#1E88E5; font-weight:500; border:none; "
                          "background:transparent; padding:4px 0; }");
}

} // namespace

// Compiled once, on first use. The last alternative catches bare names: it needs a dot followed by
// at least two Latin letters, so "a.com/x" matches and "3.5" does not.
const QRegularExpression& PostBodyText::addressPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"(https?://[^\s]+|www\.[^\s]+|[a-zA-Z0-9-]+\.[a-zA-Z]{2,}[^\s]*)"));
    return pattern;
}

QList<QRegularExpressionMatch> PostBodyText::addressesIn(const QString& text) {
    QList<QRegularExpressionMatch> found;
    auto it = addressPattern().globalMatch(text);
    while (it.hasNext()) {
        QRegularExpressionMatch m = it.next();
        if (SafeLink::standsAlone(text, m.capturedStart()))
            found.append(std::move(m));
    }
    return found;
}

// Removes matches from last to first, because each removal shifts everything behind it and would
// spoil the later offsets. Only the ends are trimmed: "see a.com now" keeps both inner spaces.
QString PostBodyText::textWithoutUrls(const QString& text) {
    QString out = text;
    const QList<QRegularExpressionMatch> found = addressesIn(text);
    for (auto m = found.crbegin(); m != found.crend(); ++m)
        out.remove(m->capturedStart(), m->capturedLength());
    return out.trimmed();
}

// The excerpt is a prefix of the full text, so the kept entries need no shift in their offsets.
// The answer is nullopt both for a post without links and when no entry fits.
std::optional<QList<QJsonObject>>
PostBodyText::inlineLinksForExcerpt(const Post& post, const QString& fullText, int excerptLength) {
    const auto links = post.inlineLinks();
    if (!links)
        return std::nullopt;
    QList<QJsonObject> kept;
    for (const QJsonObject& entry : *links) {
        const QJsonValue start = entry.value(u"start");
        const QJsonValue end = entry.value(u"end");
        // JSON numbers arrive as doubles: 5.0 passes as an integer, 5.5 does not.
        const auto isInteger = [](const QJsonValue& v) {
            return v.isDouble() && v.toDouble() == double(qint64(v.toDouble()));
        };
        if (!isInteger(start) || !isInteger(end) || !entry.contains(u"url") ||
            entry.value(u"url").isNull())
            continue;
        const qint64 s = qint64(start.toDouble());
        const qint64 e = qint64(end.toDouble());
        // The end is exclusive. With an excerpt of 118, a link at 110 to 118 is kept and one at
        // 110 to 119 is dropped whole, not shortened.
        if (s < 0 || e > fullText.size() || e > excerptLength)
            continue;
        kept.append(QJsonObject(entry));
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept;
}

PostBodyText::PostBodyText(const Post& post, const QString& text, Options options, QWidget* parent)
    : QWidget(parent)
    , m_post(post)
    , m_source(text)
    , m_options(options)
    , m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("postBodyText"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    AppTheme::onThemeChange(this, [this] { rebuild(); });
}

void PostBodyText::setExpanded(bool expanded) {
    // A tap emits expandRequested and then calls this method. If the receiver has already set the
    // same value, the second call stops here instead of rebuilding again.
    if (m_options.expanded == expanded)
        return;
    m_options.expanded = expanded;
    rebuild();
}

// The constructor has already built the content by the time an opener can be set, so it is pushed
// into the existing widgets as well as stored for later rebuilds.
void PostBodyText::setLinkOpener(LinkOpenFunction opener) {
    m_opener = std::move(opener);
    for (LinkRow* row : m_linkRows)
        row->setLinkOpener(m_opener);
    if (m_text)
        m_text->setLinkOpener(m_opener);
}

RichTextWithHashtagsMentions*
PostBodyText::addRichText(const QString& text, const std::optional<QList<QJsonObject>>& links) {
    // Reads m_style and m_content, so rebuild() must have set both before calling this.
    auto* view =
        new RichTextWithHashtagsMentions(text, m_style, kBodyBlue, kBodyGreen, links, m_content);
    view->setLinkOpener(m_opener);
    connect(view, &RichTextWithHashtagsMentions::hashtagTapped, this, &PostBodyText::hashtagTapped);
    connect(view, &RichTextWithHashtagsMentions::mentionTapped, this, &PostBodyText::mentionTapped);
    m_content->layout()->addWidget(view);
    return view;
}

QPushButton* PostBodyText::addToggle(const QString& label, bool expand, Qt::Alignment side) {
    auto* button = new QPushButton(label, m_content);
    button->setObjectName(expand ? QStringLiteral("bodyExpand") : QStringLiteral("bodyCollapse"));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(toggleSheet());
    connect(button, &QPushButton::clicked, this, [this, expand] {
        Q_EMIT expandRequested(expand);
        setExpanded(expand);
    });
    // The cast holds because rebuild() gives m_content a QVBoxLayout.
    static_cast<QVBoxLayout*>(m_content->layout())->addWidget(button, 0, side);
    return button;
}

void PostBodyText::applyInset(bool hasAddresses) {
    int left = 0;
    int right = 0;
    // An explicit padding counts only for text without addresses. With a padding of 20 in the
    // feed, plain text gets 20 on each side and text with an address gets 12.
    if (!hasAddresses && m_options.horizontalPadding) {
        left = right = *m_options.horizontalPadding;
    } else if (m_options.isProfileView || m_options.inFeed ||
               (m_options.showCommunityAuthor && m_post.isCommunityPost)) {
        left = right = 12;
    } else if (m_options.richLayout) {
        left = 12;
        right = 84;
    }
    // Absolute sides: the inset is measured from the card's left and right edges.
    if (layoutDirection() == Qt::RightToLeft)
        std::swap(left, right);
    m_content->layout()->setContentsMargins(left, 0, right, 0);
}

void PostBodyText::rebuild() {
    // Rebuilt from the content's own "more" link or toggle button.
    LayoutClearing::clearLater(m_layout);
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setSpacing(0);
    m_layout->addWidget(m_content);
    // The old widgets are on their way to deletion, and setLinkOpener() follows these pointers, so
    // they are cleared before any early return.
    m_text = nullptr;
    m_toggle = nullptr;
    m_linkRows.clear();

    // Decided by the post alone, whatever m_source holds. This path returns before m_style is
    // computed.
    if (CustomTextBlock::applies(m_post)) {
        m_form = Form::CustomBlock;
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new CustomTextBlock(m_post, m_content));
        return;
    }

    const QString trimmed = m_source.trimmed();
    const qsizetype length = trimmed.size();
    // A trimmed length of 69 takes the 18.0 and 600 pair, 70 takes 15.0 and 300.
    const bool light = length >= kLightTextFrom;
    const bool dark = AppTheme::isDark(this);
    QColor color = AppTheme::getTextPrimaryColor(this);
    if (!color.isValid())
        color = QColor(0, 0, 0, qRound(0.87 * 255));
    // Comes after the fallback so that white wins in a dark feed whatever the theme answered.
    if (m_options.inFeed && dark)
        color = Qt::white;
    m_style = {light ? 15.0 : 18.0, light ? 300 : 600, color, 1.4};

    const QList<QRegularExpressionMatch> addresses = addressesIn(m_source);
    const bool hasAddresses = !addresses.isEmpty();
    applyInset(hasAddresses);

    if (!hasAddresses) {
        if (trimmed.size() <= kCollapseLength) {
            m_form = Form::Text;
            m_text = addRichText(trimmed, m_post.inlineLinks());
        } else if (m_options.expanded) {
            m_form = Form::Text;
            m_text = addRichText(trimmed, m_post.inlineLinks());
            m_toggle = addToggle(QStringLiteral("عرض أقل"), false, Qt::AlignLeading);
        } else {
            m_form = Form::TextCollapsed;
            // Trimming after the cut can shorten the excerpt: if character 120 is a space, it has
            // at most 119, and that real size is the limit for the links.
            const QString excerpt = trimmed.left(kCollapseLength).trimmed();
            const auto links = inlineLinksForExcerpt(m_post, trimmed, int(excerpt.size()));
            m_text = addRichText(excerpt, links);
            const QString tail =
                QStringLiteral("%1<a href=\"more\" style=\"color:#1E88E5; font-weight:500; "
                               "text-decoration:none;\">عرض المزيد</a>")
                    .arg(QStringLiteral("... ").toHtmlEscaped());
            // Replaces the HTML the view made for itself with the same spans plus the tail, so
            // hashtags, mentions and links stay styled in front of the "more" link.
            m_text->setText(RichTextWithHashtagsMentions::toHtml(m_text->spans(), m_style,
                                                                 kBodyBlue, kBodyGreen, tail));
            // "more" is a marker, not an address; other links are ignored in this handler.
            connect(m_text, &QLabel::linkActivated, this, [this](const QString& href) {
                if (href == u"more") {
                    Q_EMIT expandRequested(true);
                    setExpanded(true);
                }
            });
        }
        return;
    }

    const QString withoutUrls = textWithoutUrls(m_source);
    // The length includes the addresses. A 60-character text, a space and a 45-character address
    // make 106, so the body collapses although the text alone would fit.
    if (length <= kCollapseLengthWithLinks || m_options.expanded) {
        m_form = Form::TextWithLinks;
        // A text made only of addresses gets no text view, and m_text stays null. Inline links are
        // left out because their offsets still count the removed addresses.
        if (!withoutUrls.isEmpty())
            m_text = addRichText(withoutUrls, std::nullopt);
        for (const QRegularExpressionMatch& address : addresses) {
            auto* row = new LinkRow(address.captured(), m_content);
            row->setLinkOpener(m_opener);
            column->addWidget(row);
            m_linkRows.append(row);
        }
        // Offered only when there is a shorter form to return to; an expanded body of 100
        // characters or fewer has no button.
        if (m_options.expanded && length > kCollapseLengthWithLinks)
            m_toggle =
                addToggle(QStringLiteral("عرض أقل"), false, Qt::AlignRight | Qt::AlignAbsolute);
        return;
    }

    // Collapsed: plain text only, the link rows come with the whole text.
    m_form = Form::LinksCollapsed;
    if (!withoutUrls.isEmpty()) {
        QString excerpt = withoutUrls;
        if (excerpt.size() > kCollapseLengthWithLinks)
            excerpt = excerpt.left(kCollapseLengthWithLinks).trimmed() + QStringLiteral("...");
        // A single Plain span keeps hashtags and mentions from being marked in the excerpt, and by
        // not going through addRichText() the view's tap signals stay unconnected.
        auto* plain = new RichTextWithHashtagsMentions(QString(), m_style, kBodyBlue, kBodyGreen,
                                                       {}, m_content);
        plain->setText(RichTextWithHashtagsMentions::toHtml({{TextSpan::Kind::Plain, excerpt, {}}},
                                                            m_style, kBodyBlue, kBodyGreen));
        plain->show();
        column->addWidget(plain);
        m_text = plain;
    }
    // Added even when no text is left: a lone 130-character address collapses to just this button.
    m_toggle = addToggle(QStringLiteral("عرض المزيد"), true, Qt::AlignLeading);
}

} // namespace halvio
