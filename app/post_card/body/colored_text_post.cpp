/*
 * Shows a post's text large and centred on a coloured background, cut to an excerpt when it is
 * long. The constructor derives the text and hashtag colours from the background once, and rebuild
 * then creates the text view and, if needed, the collapse button. The "more" link and that button
 * both go through setExpanded, which flips the flag and calls rebuild again, so pointers to the
 * child widgets are valid only until the next change.
 */
#include "app/post_card/body/colored_text_post.h"

#include "app/core/navigation.h"

#include "app/post_card/body/post_colors.h"
#include "app/post_card/body/rich_text_with_hashtags_mentions.h"
#include "platform/ui/layout_clearing.h"

#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace halvio {

namespace {

BodyTextStyle coloredStyle(const QColor& color) {
    return {26, 900, color, 1.25};
}

} // namespace

// The colours are computed from m_background, so that member must stay declared before them:
// members initialise in declaration order.
ColoredTextPost::ColoredTextPost(const QString& text, const std::optional<QString>& backgroundColor,
                                 QWidget* parent)
    : QFrame(parent)
    , m_fullText(text.trimmed())
    , m_background(PostColors::parseColoredBackground(backgroundColor))
    , m_textColor(textColorFor(m_background))
    , m_hashtagColor(hashtagColorFor(m_background))
    , m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("coloredTextPost"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_layout->setContentsMargins(20, 60, 20, 60);
    m_layout->setSpacing(8);
    rebuild();
}

// Darker text for lighter backgrounds: a luminance of 0.7 gives black at alpha 222, 0.5 gives
// black at alpha 138, and 0.4 or less gives white.
QColor ColoredTextPost::textColorFor(const QColor& background) {
    const double l = PostColors::luminance(background);
    if (l > 0.6)
        return QColor(0, 0, 0, qRound(0.87 * 255));
    if (l > 0.4)
        return QColor(0, 0, 0, qRound(0.54 * 255));
    return Qt::white;
}

QColor ColoredTextPost::hashtagColorFor(const QColor& background) {
    return PostColors::luminance(background) >= 0.6 ? QColor::fromRgba(PostColors::kBlue600)
                                                    : QColor(Qt::white);
}

void ColoredTextPost::setExpanded(bool expanded) {
    // Without a change there is nothing to rebuild, and the existing child widgets stay in place.
    if (m_isExpanded == expanded)
        return;
    m_isExpanded = expanded;
    rebuild();
}

// Often runs inside a signal sent by one of the widgets it replaces, so the old ones must not be
// destroyed before that signal returns.
void ColoredTextPost::rebuild() {
    // Rebuilt from the text's own "more" link or the collapse button.
    LayoutClearing::clearLater(m_layout);
    m_text = nullptr;
    m_collapse = nullptr;
    const QColor mention = QColor::fromRgba(PostColors::kGreen600);
    const BodyTextStyle style = coloredStyle(m_textColor);

    // The limit counts UTF-16 units of the trimmed text: 120 is shown whole, 121 is cut unless
    // expanded.
    if (m_fullText.size() <= kCollapseLength || m_isExpanded) {
        m_text =
            new RichTextWithHashtagsMentions(m_fullText, style, m_hashtagColor, mention, {}, this);
    } else {
        // Hashtag and mention runs only: addresses in the excerpt are not made tappable here.
        const QString excerpt = m_fullText.left(kCollapseLength).trimmed();
        const QString tail =
            QStringLiteral("... <a href=\"more\" style=\"color:%1; font-weight:600; "
                           "text-decoration:none;\"> عرض المزيد</a>")
                .arg(m_hashtagColor.name());
        // Created with empty text because the excerpt's HTML, with its link tail, is set by hand
        // below.
        m_text =
            new RichTextWithHashtagsMentions(QString(), style, m_hashtagColor, mention, {}, this);
        const QList<TextSpan> spans = RichTextWithHashtagsMentions::buildSpansFor(excerpt);
        QString html =
            RichTextWithHashtagsMentions::toHtml(spans, style, m_hashtagColor, mention, tail);
        m_text->setText(html);
        m_text->show();
        connect(m_text, &QLabel::linkActivated, this, [this](const QString& href) {
            // The label reports every activated link here; only the tail's own "more" expands the
            // text.
            if (href == u"more")
                setExpanded(true);
        });
    }
    m_text->setAlignment(Qt::AlignCenter);
    // A tag or a name opens its page, as in a plain post's text.
    connect(m_text, &RichTextWithHashtagsMentions::hashtagTapped, this, [this](const QString& t) {
        // Works on a copy, since remove edits in place: "#news" gives "news", while a lone "#"
        // gives nothing and opens no page.
        const QString tag = QString(t).remove(u'#').trimmed();
        if (!tag.isEmpty())
            pushRoute(this, Route::Hashtag, {{QStringLiteral("tag"), tag}});
    });
    connect(m_text, &RichTextWithHashtagsMentions::mentionTapped, this, [this](const QString& m) {
        const QString handle = QString(m).remove(u'@').trimmed();
        if (!handle.isEmpty())
            pushRoute(this, Route::Username, {{QStringLiteral("username"), handle}});
    });
    m_layout->addWidget(m_text);

    // A short text gets no button even when the flag is set, as there is nothing to collapse.
    if (m_isExpanded && m_fullText.size() > kCollapseLength) {
        m_collapse = new QPushButton(QStringLiteral(" عرض أقل"), this);
        m_collapse->setObjectName(QStringLiteral("coloredCollapse"));
        m_collapse->setFlat(true);
        m_collapse->setCursor(Qt::PointingHandCursor);
        QColor c = m_textColor;
        // Scales the alpha the colour already has, so 0.87 becomes about 0.78; the HexArgb name
        // carries it into the sheet.
        c.setAlphaF(c.alphaF() * 0.9f);
        m_collapse->setStyleSheet(
            QStringLiteral(
                "QPushButton { color:%1; font-weight:600; border:none; background:transparent; }")
                .arg(c.name(QColor::HexArgb)));
        connect(m_collapse, &QPushButton::clicked, this, [this] { setExpanded(false); });
        m_layout->addWidget(m_collapse, 0, Qt::AlignHCenter);
    }
}

void ColoredTextPost::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Filled before the base class paints, so the frame is drawn over the background.
    painter.fillRect(rect(), m_background);
    QFrame::paintEvent(event);
}

} // namespace halvio
