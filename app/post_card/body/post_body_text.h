#pragma once

#include "app/post_card/body/rich_text_with_hashtags_mentions.h"
#include "app/core/safe_link.h"
#include "app/posts/post.h"

#include <QJsonObject>
#include <QList>
#include <QRegularExpression>
#include <QWidget>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace halvio {

class LinkRow;

// The plain body of a post card for one text: collapsed or expanded, with hashtags, mentions
// and inline links, a link row per address written in it, or the post's custom text block in
// its place. The expand flag belongs to the card (one flag serves the card's own text and the
// shared original's): the body reports a tap through expandRequested and follows setExpanded.
class PostBodyText : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCollapseLength = 120;
    static constexpr int kCollapseLengthWithLinks = 100;
    static constexpr int kLightTextFrom = 70;

    struct Options {
        bool isProfileView = false;
        bool richLayout = false;
        bool inFeed = false; // shown in the home feed
        std::optional<int> horizontalPadding{};
        bool showCommunityAuthor = false;
        bool expanded = false;
    };

    enum class Form { CustomBlock, Text, TextCollapsed, TextWithLinks, LinksCollapsed };

    // `post` gives the custom text and the inline links whatever `text` is drawn.
    PostBodyText(const Post& post, const QString& text, Options options, QWidget* parent = nullptr);

    Form form() const { return m_form; }
    bool isExpanded() const { return m_options.expanded; }
    void setExpanded(bool expanded);
    void setLinkOpener(LinkOpenFunction opener);

    RichTextWithHashtagsMentions* textView() const { return m_text; }
    QList<LinkRow*> linkRows() const { return m_linkRows; }
    QPushButton* toggleButton() const { return m_toggle; }
    BodyTextStyle textStyle() const { return m_style; }

    // "https?://[^\s]+|www\.[^\s]+|[a-zA-Z0-9-]+\.[a-zA-Z]{2,}[^\s]*", case-sensitive.
    static const QRegularExpression& addressPattern();
    // The pattern's matches in `text` that stand as words of their own (SafeLink::standsAlone).
    static QList<QRegularExpressionMatch> addressesIn(const QString& text);
    static QString textWithoutUrls(const QString& text);
    // The post's inline links lying wholly inside the first `excerptLength` characters.
    static std::optional<QList<QJsonObject>>
    inlineLinksForExcerpt(const Post& post, const QString& fullText, int excerptLength);

Q_SIGNALS:
    void expandRequested(bool expanded);
    void hashtagTapped(const QString& tag);
    void mentionTapped(const QString& name);

private:
    void rebuild();
    RichTextWithHashtagsMentions* addRichText(const QString& text,
                                              const std::optional<QList<QJsonObject>>& links);
    QPushButton* addToggle(const QString& label, bool expand, Qt::Alignment side);
    void applyInset(bool hasAddresses);

    Post m_post;
    QString m_source;
    Options m_options;
    Form m_form = Form::Text;
    BodyTextStyle m_style;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    RichTextWithHashtagsMentions* m_text = nullptr;
    QList<LinkRow*> m_linkRows;
    QPushButton* m_toggle = nullptr;
    LinkOpenFunction m_opener;
};

} // namespace halvio
