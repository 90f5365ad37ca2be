/*
 * Builds the content block of a post card in its constructor, as a column of child widgets, then
 * changes parts of it through setters. Only the text area is torn down and built again, by
 * rebuildBodyText, when the feeling it shows changes; the expand flag is kept here so that a
 * rebuilt text opens in the same state. Taps in the children come back as this widget's signals,
 * as pushed routes, or through the services that servicesFor makes. The post and the options are
 * held by reference and must outlive the widget.
 */
#include "app/post_card/post_card_content.h"

#include "app/core/navigation.h"
#include "app/post_card/body/article_body.h"
#include "app/post_card/body/article_content.h"
#include "app/post_card/body/link_preview.h"
#include "app/post_card/body/location_map_preview.h"
#include "app/post_card/body/post_body_content.h"
#include "app/post_card/body/shared_missing_notice.h"
#include "app/post_card/body/shared_post_preview.h"
#include "app/post_card/post_card_context.h"
#include "app/post_card/post_card_labels.h"
#include "app/post_card/post_card_loader.h"
#include "app/post_card/post_card_options.h"
#include "app/post_card/post_card_rules.h"
#include "app/post_card/post_feeling_chip.h"
#include "app/post_card/post_files_list.h"
#include "app/post_card/post_place_line.h"
#include "app/post_card/post_upload_row.h"
#include "app/post_card/tap_area.h"
#include "platform/ui/icon_label.h"
#include "platform/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Makes a missing value and an empty one look the same, so one isEmpty() test covers both.
QString contentValue(const std::optional<QString>& value) {
    return value.value_or(QString());
}

// As a free coroutine it copies its parameters into the coroutine frame, so the loader pointer and
// the id stay valid across the await even when the lambda that called it is gone. The loader is
// checked once, before the read starts; one already destroyed gives none.
QCoro::Task<std::optional<BodyAuthor>> cardBodyAuthor(QPointer<PostCardLoader> loader,
                                                      QString userId) {
    if (!loader)
        co_return std::nullopt;
    co_return co_await loader->bodyAuthor(userId);
}

QCoro::Task<std::optional<Post>> cardBodyPost(QPointer<PostCardLoader> loader, QString postId) {
    if (!loader)
        co_return std::nullopt;
    co_return co_await loader->post(postId);
}

} // namespace

PostCardContent::PostCardContent(const Post& post, const PostCardOptions& options,
                                 PostBodyServices services, MediaBarBuilder actionBar,
                                 MediaBarBuilder statsBar, bool expanded,
                                 std::optional<ReactionModel> feeling, const QList<PostFile>& files,
                                 QWidget* parent)
    : QWidget(parent)
    , m_post(post)
    , m_options(options)
    , m_services(std::move(services))
    , m_actionBar(std::move(actionBar))
    , m_statsBar(std::move(statsBar))
    , m_expanded(expanded)
    , m_feeling(std::move(feeling)) {
    setObjectName(u"postContent"_s);
    auto* inner = new QVBoxLayout(this);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(8);

    // A post with coloured text gets no body box here. m_bodyBox and m_body then stay null, which
    // setFeeling and setExpanded allow for.
    if (!m_post.content.isEmpty() && !PostCardRules::hasColoredText(m_post)) {
        m_bodyBox = new QWidget(this);
        m_bodyBox->setObjectName(u"postBodyBox"_s);
        // rebuildBodyText adds to m_bodyBox->layout() without a check, so the box needs its layout
        // before the first build.
        PostCardLabels::column(m_bodyBox);
        inner->addWidget(m_bodyBox);
        rebuildBodyText();
    }
    if (m_post.type == PostType::Shared) {
        auto* sharer = new TapArea(this);
        sharer->setObjectName(u"sharedByLine"_s);
        auto* line = new QHBoxLayout(sharer);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        const QColor grey = PostCardLabels::grey();
        line->addWidget(new IconLabel(u"repeat"_s, 16, grey, sharer));
        line->addWidget(PostCardLabels::text(m_post.userName + u" شارك منشورًا"_s, 13,
                                             QFont::DemiBold, sharer, grey));
        line->addStretch();
        // A tap on an anonymous sharer's line emits nothing, so no profile is asked for.
        connect(sharer, &TapArea::tapped, this, [this] {
            if (!m_post.isAnonymous)
                Q_EMIT profileRequested(m_post.userId, m_post.userName);
        });
        inner->addWidget(sharer);
        if (m_post.originalPost) {
            SharedPostPreview::Options shared;
            shared.richLayout = m_options.richLayout;
            shared.expanded = m_expanded;
            m_sharedPreview = new SharedPostPreview(*m_post.originalPost, m_services, shared, this);
            connect(m_sharedPreview, &SharedPostPreview::openOriginalRequested, this,
                    &PostCardContent::originalRequested);
            connect(m_sharedPreview, &SharedPostPreview::authorTapped, this,
                    &PostCardContent::profileRequested);
            // Goes through setExpanded rather than straight back to the preview, so that
            // m_expanded and the post's own text follow.
            connect(m_sharedPreview, &SharedPostPreview::expandRequested, this,
                    &PostCardContent::setExpanded);
            inner->addWidget(m_sharedPreview);
        } else {
            // m_sharedPreview stays null in this case, hence the check in setExpanded.
            inner->addWidget(new SharedMissingNotice(this));
        }
    }
    // Text, media or a link each rule the place block out. Content is trimmed first, so "  "
    // counts as no text. The non-empty name tested here also makes the dereference of locationName
    // below valid.
    if (!contentValue(m_post.locationName).isEmpty() && m_post.content.trimmed().isEmpty() &&
        contentValue(m_post.mediaUrl).isEmpty() &&
        (!m_post.mediaUrls || m_post.mediaUrls->isEmpty()) &&
        contentValue(m_post.linkUrl).isEmpty()) {
        if (LocationMapPreview::applies(m_post)) {
            auto* map = new LocationMapPreview(m_post, nullptr, this);
            map->setLinkOpener(m_services.openLink);
            m_locationBox = map;
        } else {
            m_locationBox = new PostPlaceLine(*m_post.locationName, this);
        }
        // Attachments arrive later.
        m_locationBox->setVisible(files.isEmpty());
        inner->addWidget(m_locationBox);
    }

    // The upload and files boxes are made for every post, as setUpload and setFiles use them
    // without a null check. The `files` argument only decides whether the place block shows; the
    // list itself is filled by setFiles.
    m_uploadBox = new PostUploadRow(this);
    inner->addWidget(m_uploadBox);
    m_filesBox = new PostFilesList(
        [this](const QString& address, const QString& name) { Q_EMIT fileOpened(address, name); },
        this);
    inner->addWidget(m_filesBox);

    const auto inlineLinks = m_post.inlineLinks();
    // A post with inline links gets no separate preview; linkUrl counts only when that list is
    // missing or empty.
    if ((!inlineLinks || inlineLinks->isEmpty()) && !contentValue(m_post.linkUrl).isEmpty()) {
        auto* link = new LinkPreview(*m_post.linkUrl, m_post.linkMeta, this);
        link->setLinkOpener(m_services.openLink);
        inner->addWidget(link);
    }
}

void PostCardContent::setFeeling(std::optional<ReactionModel> feeling) {
    // Stored even when the text is left alone, so the next rebuild reads the latest feeling.
    m_feeling = std::move(feeling);
    if (!m_bodyBox || feelingShown() == m_bodyFeeling)
        return;
    rebuildBodyText();
}

void PostCardContent::setFiles(const QList<PostFile>& files, bool loading) {
    if (m_locationBox)
        m_locationBox->setVisible(files.isEmpty());
    m_filesBox->setFiles(files, loading);
}

void PostCardContent::setUpload(std::optional<double> progress,
                                const std::optional<QString>& message) {
    m_uploadBox->setProgress(progress, message);
}

// The chip is built again when its icon, text or category changes.
std::optional<QString> PostCardContent::feelingShown() const {
    // A chip needs an icon or a title; a category alone gives none.
    if (!m_feeling || (!m_feeling->icon && m_feeling->title.isEmpty()))
        return std::nullopt;
    // A key for comparing, not text to show. The separator keeps the fields apart: without it,
    // title "ab" with category "c" would equal title "a" with category "bc".
    return QStringList{m_feeling->icon.value_or(QString()), m_feeling->title, m_feeling->category}
        .join(QChar(0x1f));
}

// Needs m_bodyBox, which both callers make sure of. Both paths set m_body again, so after the
// return it points at the body just built and not at the one cleared away.
void PostCardContent::rebuildBodyText() {
    PostCardLabels::clear(m_bodyBox);
    QWidget* feelingBox = nullptr;
    // Content that parses as an article takes no chip, text options or expand connection, so the
    // method returns before those are set up.
    if (std::optional<QList<ArticleBlock>> article = ArticleContent::parse(m_post.content)) {
        m_body = new ArticleBody(*article, m_bodyBox);
        m_bodyBox->layout()->addWidget(m_body);
        return;
    }
    // Recorded at build time so that setFeeling can tell whether the chip on screen is out of
    // date.
    m_bodyFeeling = feelingShown();
    if (m_bodyFeeling)
        feelingBox = new PostFeelingChip(m_feeling->icon, m_feeling->title, m_feeling->category);
    PostBodyText::Options text;
    text.isProfileView = m_options.isProfileView;
    text.richLayout = m_options.richLayout;
    // Without a padding in the options the default of PostBodyText::Options stays. The cast drops
    // a fraction, so 12.5 would become 12.
    if (m_options.horizontalPadding)
        text.horizontalPadding = int(*m_options.horizontalPadding);
    text.showCommunityAuthor = m_options.showCommunityAuthor;
    text.expanded = m_expanded;
    auto* body = new PostBodyContent(m_post, text, m_services, feelingBox, m_actionBar, m_statsBar,
                                     m_bodyBox);
    // The body may have no text widget. Where it has one, the widget is new after each rebuild, so
    // its signals must be connected here and not once in the constructor.
    if (PostBodyText* bodyText = body->bodyText()) {
        connect(bodyText, &PostBodyText::expandRequested, this, &PostCardContent::setExpanded);
        connect(bodyText, &PostBodyText::hashtagTapped, this, [this](const QString& tag) {
            // The hashtag page words a tag it cannot show.
            pushRoute(this, Route::Hashtag, {{u"tag"_s, QString(tag).remove(u'#').trimmed()}});
        });
        // The profile route words a user name nobody has.
        connect(bodyText, &PostBodyText::mentionTapped, this, [this](const QString& name) {
            // Removes every "@", then the outer spaces: "@reader " gives "reader". A bare "@"
            // leaves an empty handle and opens nothing.
            const QString handle = QString(name).remove(u'@').trimmed();
            if (!handle.isEmpty())
                pushRoute(this, Route::Username, {{u"username"_s, handle}});
        });
    }
    m_body = body;
    m_bodyBox->layout()->addWidget(body);
}

void PostCardContent::setExpanded(bool expanded) {
    m_expanded = expanded;
    // The cast gives null for an article or a missing body; the flag is still stored and
    // announced.
    if (auto* content = qobject_cast<PostBodyContent*>(m_body); content && content->bodyText())
        content->bodyText()->setExpanded(expanded);
    if (m_sharedPreview)
        m_sharedPreview->setExpanded(expanded);
    Q_EMIT expandedChanged(expanded);
}

PostBodyServices PostCardContent::servicesFor(PostCardContext& context, QWidget* card) {
    PostBodyServices services;
    // Without a loader, fetchAuthor and loadPost stay unset. The lambdas hold a QPointer, so a
    // call made after the loader is destroyed gives none instead of reaching a dead object.
    if (QPointer<PostCardLoader> loader = context.loader) {
        services.fetchAuthor = [loader](QString userId) {
            return cardBodyAuthor(loader, std::move(userId));
        };
        services.loadPost = [loader](QString postId) {
            return cardBodyPost(loader, std::move(postId));
        };
    }
    services.chats = context.chats;
    QPointer self{card};
    // The card is guarded by a QPointer, but `context` is captured by reference and must live as
    // long as the card can open links. Once the card is gone the call returns false before
    // touching the context. An unset openUrl counts as a failed opening and shows the snack bar.
    services.openLink = [self, &context](const QUrl& url) {
        if (!self)
            return false;
        const bool opened = context.openUrl && context.openUrl(url);
        if (!opened)
            showSnackBar(self, u"لا يمكن فتح الرابط"_s);
        return opened;
    };
    return services;
}

} // namespace halvio
