/*
 * Lays out the profile body as a collapsing header card, a strip of tabs and a stack with one
 * holder widget per tab. Selecting a tab runs show(), which drops stale content, builds what is
 * missing through build() and puts it into the holder. A post tab and its row builders share one
 * list of posts, kept in m_models, so refreshPosts() can change a post and rows built later pick
 * it up. Wheel events over the header and the filtered lists reach eventFilter(), which offers
 * each step to the header before the list may scroll.
 */
#include "app/profiles/profile_tabs.h"

#include "app/core/screen_opener.h"
#include "app/media/cached_image.h"
#include "app/media/feed_video_player.h"
#include "app/media/image_viewer.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/posts/posts_parts.h"
#include "app/profiles/profile_files_list.h"
#include "app/profiles/profile_opener.h"
#include "app/profiles/profile_page.h"
#include "app/profiles/profile_page_rules.h"
#include "app/profiles/profile_parts.h"
#include "app/profiles/profiles_api.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QColor kTabAccent{QRgb(0xFFB71C1C)};

struct TabLook {
    const char16_t* label;
    const char16_t* icon;
};

// The rows follow the order of ProfileTabs::Tab, because the constructor and label() both index
// this table by tab number. A row left out would still compile and leave null pointers at the end,
// so a new tab needs its entry here at the same position.
constexpr std::array<TabLook, ProfileTabs::TabCount> kTabLooks{{
    {u"المنشورات", u"article"},
    {u"الصور", u"image"},
    {u"الفيديوهات", u"videocam"},
    {u"البث المباشر", u"sensors"},
    {u"الصوتيات", u"music_note"},
    {u"الروابط", u"link"},
    {u"الملصقات", u"emoji_emotions"},
    {u"الملفات", u"attach_file"},
    {u"حول", u"info"},
}};

// A named placeholder where another part of the area puts its piece.
QWidget* tabsSlotOr(QWidget* (ProfileParts::*build)(ProfilePage&), ProfilePage& page,
                    const QString& name, QWidget* parent) {
    // The piece to build is chosen by a member pointer, so the card, the details card, the about
    // tab and the locked view share this fallback for a null result.
    QWidget* made = (page.parts().*build)(page);
    if (!made) {
        made = new QWidget(parent);
        made->setObjectName(name);
    }
    // Reparenting hides the widget, so a caller that adds it to a parent already on screen has to
    // show it, as refreshHeader() does.
    made->setParent(parent);
    return made;
}

// A square picture tile of the photo grid; a tap opens the post's pictures.
class PhotoTile : public QWidget {
public:
    // The post is copied, so a later change to the tab's list does not reach this tile. The card
    // context and the parts are only referenced and must outlive it.
    PhotoTile(const Post& post, PostCardContext& cards, ProfileParts& parts, QWidget* parent)
        : QWidget(parent)
        , m_post(post)
        , m_cards(cards)
        , m_parts(parts) {
        setObjectName(u"profilePhotoTile"_s);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // A post without a picture address still takes its cell, but stays blank and ignores taps.
        if (post.mediaUrl && !post.mediaUrl->isEmpty())
            layout->addWidget(
                new CachedImage(QUrl(*post.mediaUrl), CachedImage::Fit::Cover, -1, -1, this));
    }
    bool hasHeightForWidth() const override { return true; }
    // Height equals width, so a cell 140 pixels wide is 140 high; sizeHint() only matters where no
    // width is imposed.
    int heightForWidth(int w) const override { return w; }
    QSize sizeHint() const override { return {120, 120}; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !m_post.mediaUrl || m_post.mediaUrl->isEmpty())
            return;
        Navigator* navigator = Navigator::maybeOf(this);
        if (!navigator)
            return;
        ImageViewer::Options options;
        options.posts = m_cards.posts ? &m_cards.posts->writes : nullptr;
        options.chats = m_cards.chats;
        // The viewer's comments open the post's comments sheet, its share the share options.
        ProfileParts* parts = &m_parts;
        // Captures the parts pointer rather than the tile, so the callback does not depend on the
        // tile still being there while the viewer is open.
        options.openComments = [parts](QWidget* context, const Post& post,
                                       std::function<void()> added, std::function<void()> removed) {
            parts->openComments(context, post, std::move(added), std::move(removed));
        };
        options.sharePost = [](QWidget* context, const Post& post) {
            ScreenOpener::of(context).openShareOptions(context, post);
        };
        navigator->push(new ImageViewer(m_post, options));
    }

private:
    Post m_post;
    PostCardContext& m_cards;
    ProfileParts& m_parts;
};

} // namespace

ProfileTabs::ProfileTabs(ProfilePage& page, QWidget* parent)
    : QWidget(parent)
    , m_page(page)
    , m_bar(new QTabBar(this))
    , m_stack(new QStackedWidget(this)) {
    setObjectName(u"profileTabs"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The card sits in a clip that shrinks as it scrolls away.
    m_headerClip = new QWidget(this);
    m_headerClip->setObjectName(u"profileHeaderClip"_s);
    // The card is in no layout: placeHeader() sets its geometry by hand, since it must keep its
    // full height while the clip around it shrinks.
    m_card = tabsSlotOr(&ProfileParts::card, page, u"profileCardSlot"_s, m_headerClip);
    m_card->installEventFilter(this);
    m_headerClip->installEventFilter(this);
    column->addWidget(m_headerClip);
    m_bar->setObjectName(u"profileTabBar"_s);
    m_bar->setExpanding(false);
    m_bar->setDrawBase(true);
    QPalette barPalette = m_bar->palette();
    barPalette.setColor(QPalette::Highlight, kTabAccent);
    m_bar->setPalette(barPalette);
    for (int tab = 0; tab < TabCount; ++tab) {
        const TabLook& look = kTabLooks[std::size_t(tab)];
        m_bar->addTab(
            Icons::icon(QString::fromUtf16(look.icon), palette().color(QPalette::WindowText), 18),
            QString::fromUtf16(look.label));
        // Every tab gets an empty holder up front, so stack index and tab number agree from the
        // start and content can be swapped without reordering the stack.
        auto* holder = new QWidget(m_stack);
        holder->setObjectName(u"profileTab_"_s + QString::number(tab));
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        m_stack->addWidget(holder);
    }
    // Whole tabs in a strip that scrolls sideways: the bar's own scroll arrows sat over the
    // last tabs and cut them at every width where the nine did not fit.
    m_strip = new TabStrip(m_bar, this);
    m_strip->setObjectName(u"profileTabStrip"_s);
    m_strip->viewport()->installEventFilter(this);
    column->addWidget(m_strip);
    column->addWidget(m_stack, 1);
    // Connected only after the tabs exist: adding the first tab makes it current and would
    // otherwise call show() before the holders are in place. The first tab is therefore shown
    // explicitly below.
    connect(m_bar, &QTabBar::currentChanged, this, [this](int tab) { show(tab); });
    show(0);
    placeHeader();
}

// Before the first layout the clip may have no width, so the widget's own width stands in. A
// negative height-for-width means no answer and falls back to the size hint; the result is never
// below zero.
int ProfileTabs::headerExtent() const {
    const int w = m_headerClip->width() > 0 ? m_headerClip->width() : width();
    const int h = m_card->hasHeightForWidth() ? m_card->heightForWidth(w) : -1;
    return std::max(0, h >= 0 ? h : m_card->sizeHint().height());
}

void ProfileTabs::setHeaderOffset(int offset) {
    m_headerOffset = std::clamp(offset, 0, headerExtent());
    placeHeader();
}

// With a card 300 high and an offset of 120, the clip becomes 180 high and the card sits at y =
// -120, so its lower 180 pixels show. The offset is clamped again because the card may have become
// shorter since it was set.
void ProfileTabs::placeHeader() {
    const int extent = headerExtent();
    m_headerOffset = std::clamp(m_headerOffset, 0, extent);
    // True for any change of height, shrinking included.
    const bool grew = m_headerClip->height() != extent - m_headerOffset;
    m_headerClip->setFixedHeight(extent - m_headerOffset);
    m_card->setGeometry(0, -m_headerOffset, m_headerClip->width(), extent);
    // The tab bar follows at once, not at the next pass of the event loop.
    if (grew && layout())
        layout()->activate();
}

// A new width can change the card's height-for-width, so the extent, the clip and the offset are
// worked out again.
void ProfileTabs::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeHeader();
}

// A step that reaches the header is used up whole: with an extent of 300 and an offset of 280, a
// step of 40 stops at 300 and the other 20 pixels do not go on to the list. The next step down
// then returns false and scrolls the list.
bool ProfileTabs::scrollHeader(int pixels, QAbstractScrollArea* list) {
    if (pixels > 0) {
        if (m_headerOffset >= headerExtent())
            return false;
        setHeaderOffset(m_headerOffset + pixels);
        return true;
    }
    // No list means the wheel is over the card or its clip, where nothing has to be scrolled back
    // first. A LazyList is asked for its own offset instead of its scroll bar's value.
    bool listAtTop = !list || list->verticalScrollBar()->value() <= 0;
    if (const auto* lazy = qobject_cast<const LazyList*>(list))
        listAtTop = lazy->scrollOffset() <= 0;
    if (pixels == 0 || m_headerOffset <= 0 || !listAtTop)
        return false;
    setHeaderOffset(m_headerOffset + pixels);
    return true;
}

bool ProfileTabs::eventFilter(QObject* watched, QEvent* event) {
    // A filter sees the event before the widget handles it, so the new height is read in a later
    // turn of the event loop. The timer has this object as its context and is dropped if the
    // object dies first.
    if ((watched == m_card || watched == m_headerClip) && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [this] { placeHeader(); });
    // The card is not laid out by the clip, so it has to be given the clip's new width here.
    if (watched == m_headerClip && event->type() == QEvent::Resize)
        placeHeader();
    if (event->type() == QEvent::Wheel) {
        // A pixel delta is used as it comes; otherwise the angle delta is halved, so a usual wheel
        // notch of 120 gives 60 pixels. The test for a null strip is needed because the header's
        // filters are installed before the strip is created.
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // Over a strip wider than the page the wheel moves the tabs sideways (the strip's own).
        if (m_strip && watched == m_strip->viewport() &&
            m_strip->horizontalScrollBar()->maximum() > 0)
            return false;
        // Down is positive here: the distance the content moves up.
        const int pixels =
            !wheel->pixelDelta().isNull() ? -wheel->pixelDelta().y() : -wheel->angleDelta().y() / 2;
        QAbstractScrollArea* list = nullptr;
        // The filters sit on viewports, so the scroll area is the watched object's parent.
        if (watched != m_card && watched != m_headerClip)
            list = qobject_cast<QAbstractScrollArea*>(static_cast<QObject*>(watched)->parent());
        // Returning true swallows the event; otherwise header and list would both move on the same
        // step.
        if (scrollHeader(pixels, list))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// There is no range check: the tab must lie between 0 and TabCount - 1.
QString ProfileTabs::label(int tab) {
    return QString::fromUtf16(kTabLooks[std::size_t(tab)].label);
}

int ProfileTabs::currentTab() const {
    return m_bar->currentIndex();
}

// Goes through the bar, whose change signal calls show(). Setting the tab that is already current
// emits nothing, so it does not rebuild stale content.
void ProfileTabs::setCurrentTab(int tab) {
    m_bar->setCurrentIndex(tab);
}

void ProfileTabs::show(int tab) {
    if (tab < 0 || tab >= TabCount)
        return;
    // A tab marked stale while it was shown is rebuilt here, when it is next selected; dropping it
    // clears its slot so the next test builds it anew.
    if (m_stale[std::size_t(tab)])
        drop(tab);
    if (!m_built[std::size_t(tab)]) {
        QWidget* holder = m_stack->widget(tab);
        QWidget* content = build(tab);
        content->setParent(holder);
        holder->layout()->addWidget(content);
        m_built[std::size_t(tab)] = content;
        // These lists carry the header away as they scroll (the photo grid and the video
        // pager keep the wheel to themselves).
        const bool carriesHeader =
            tab == Posts || tab == Audio || tab == Links || tab == Stickers || tab == Files;
        if (carriesHeader) {
            // The content may be the scroll area itself or only contain one; findChild() does not
            // consider the object it is called on, hence the cast first. A plain label or
            // placeholder has neither and gets no filter.
            auto* scroll = qobject_cast<QAbstractScrollArea*>(content);
            if (!scroll)
                scroll = content->findChild<QAbstractScrollArea*>();
            if (scroll)
                scroll->viewport()->installEventFilter(this);
        }
    }
    m_stack->setCurrentIndex(tab);
}

// Filters the page's posts afresh on each call and keeps their order. Files and About list no
// posts and give an empty list, which also ensures that a filter is set once the loop is reached.
QList<Post> ProfileTabs::postsOf(int tab) const {
    bool (*keep)(const Post&) = nullptr;
    switch (tab) {
    case Posts:
        return m_page.posts();
    case Photos:
        keep = ProfilePageRules::isImagePost;
        break;
    case Videos:
        keep = ProfilePageRules::isVideoPost;
        break;
    case Live:
        keep = ProfilePageRules::isLivePost;
        break;
    case Audio:
        keep = ProfilePageRules::isAudioPost;
        break;
    case Links:
        keep = ProfilePageRules::isLinkPost;
        break;
    case Stickers:
        keep = ProfilePageRules::isStickerPost;
        break;
    default:
        return {};
    }
    QList<Post> out;
    for (const Post& post : m_page.posts())
        if (keep(post))
            out.append(post);
    return out;
}

// The same list object goes to the caller and into m_models. Edits through either are seen by
// both, which is what lets refreshPosts() update a built list without replacing its delegate.
std::shared_ptr<QList<Post>> ProfileTabs::modelFor(int tab) {
    auto model = std::make_shared<QList<Post>>(postsOf(tab));
    m_models[std::size_t(tab)] = model;
    return model;
}

void ProfileTabs::drop(int tab) {
    const auto at = std::size_t(tab);
    if (QWidget* content = m_built[at]) {
        // Later: the drop may come from inside a handler of one of its cards.
        content->hide();
        content->deleteLater();
    }
    // This releases only the tab's share of the posts; row builders of the hidden content keep
    // theirs until that content is deleted.
    m_built[at] = nullptr;
    m_models[at].reset();
    m_stale[at] = false;
}

bool ProfileTabs::removeGoneRows(int tab, const QList<Post>& fresh) {
    // In-place removal works only for a post list with a model and at least one post left. The
    // photo grid and video pager fail the name test, and an emptied tab needs its empty text, so
    // the caller rebuilds those.
    auto* list = qobject_cast<LazyList*>(m_built[std::size_t(tab)]);
    const std::shared_ptr<QList<Post>>& model = m_models[std::size_t(tab)];
    if (!list || !model || fresh.isEmpty() || list->objectName() != u"profilePostList")
        return false;
    // The posts tab has the details card in row 0, so its post 4 is row 5; in the other lists the
    // two numbers agree.
    const int first = tab == Posts ? 1 : 0;
    QSet<QString> kept;
    for (const Post& post : fresh)
        kept.insert(post.id);
    // Runs from the end so that removals do not shift indexes still to be visited: with posts 1
    // and 3 gone, 3 goes first and 1 is still in place.
    for (qsizetype i = model->size() - 1; i >= 0; --i) {
        if (kept.contains(model->at(i).id))
            continue;
        // The model shrinks before the list is told, because the list's count comes from the
        // model.
        model->removeAt(i);
        list->removeRows(int(i) + first, 1);
    }
    return true;
}

void ProfileTabs::postUpdated(const QString& postId) {
    refreshPosts(postId, false);
}

void ProfileTabs::postsRemoved() {
    refreshPosts({}, true);
}

void ProfileTabs::refreshPosts(const QString& changedId, bool removed) {
    const int current = currentTab();
    for (int tab = 0; tab < TabCount; ++tab) {
        const auto at = std::size_t(tab);
        if (!m_built[at] || tab == Files || tab == About)
            continue;
        const bool shown = tab == current;
        // A copy of the pointer, not a reference, so the posts stay alive when drop() resets the
        // slot.
        const std::shared_ptr<QList<Post>> model = m_models[at];
        if (!model) {
            // An empty or locked view: built again when next shown.
            if (shown)
                m_stale[at] = true;
            else
                drop(tab);
            continue;
        }
        const QList<Post> fresh = postsOf(tab);
        // Removed posts must leave the shown tab at once, so when they can't be taken out in place
        // the tab is rebuilt on the spot.
        if (removed && shown && !removeGoneRows(tab, fresh)) {
            drop(tab);
            show(tab);
            continue;
        }
        QHash<QString, qsizetype> freshAt;
        for (qsizetype i = 0; i < fresh.size(); ++i)
            freshAt.insert(fresh[i].id, i);
        // Stays true only if both lists have the same posts at the same positions. A, B, C against
        // A, C, B has equal sizes, but B is found at 2 instead of 1, so the tab counts as
        // reordered.
        bool sameOrder = model->size() == fresh.size();
        for (qsizetype i = 0; i < model->size(); ++i) {
            Post& post = (*model)[i];
            const auto found = freshAt.constFind(post.id);
            if (found == freshAt.cend()) {
                sameOrder = false;
                continue;
            }
            sameOrder = sameOrder && *found == i;
            // Overwrites the entry in the shared list; a row already built changes only if the
            // list is told.
            post = fresh[*found];
            // A hidden list shows the change when it comes back; the shown card already does.
            auto* list = qobject_cast<LazyList*>(m_built[at]);
            if (!shown && post.id == changedId && list && list->objectName() == u"profilePostList")
                list->rowsChanged(int(i) + (tab == Posts ? 1 : 0));
        }
        if (sameOrder)
            continue;
        // The shown tab keeps its rows and is only marked for show(); a hidden one can go now, as
        // nobody is looking at it.
        if (shown)
            m_stale[at] = true;
        else
            drop(tab);
    }
}

// The new card is made before the old one goes, and the old one is deleted later because the call
// may come from one of its own handlers. Its filter is removed so that its last events no longer
// reach this widget.
void ProfileTabs::refreshHeader() {
    QWidget* old = m_card;
    m_card = tabsSlotOr(&ProfileParts::card, m_page, u"profileCardSlot"_s, m_headerClip);
    m_card->installEventFilter(this);
    m_card->show();
    old->removeEventFilter(this);
    old->hide();
    old->deleteLater();
    // Keeps the offset, but limits it to the new card's height.
    placeHeader();
}

QWidget* ProfileTabs::build(int tab) {
    // The model is cleared first, so a locked view leaves it null; refreshPosts() tells such a tab
    // from a post list by that.
    m_models[std::size_t(tab)].reset();
    m_stale[std::size_t(tab)] = false;
    if (m_page.showsLockedView())
        return tabsSlotOr(&ProfileParts::lockedView, m_page, u"profileLockedSlot"_s, this);
    switch (tab) {
    case Posts:
        return buildPostList(modelFor(tab), u"لا يوجد محتوى"_s, true, true);
    case Photos:
        return buildPhotosGrid(modelFor(tab));
    case Videos:
        return buildVideosPager(modelFor(tab));
    case Live:
        return buildPostList(modelFor(tab), u"لا يوجد بث مباشر حالياً"_s, false, false);
    case Audio:
    case Links:
    case Stickers:
        return buildPostList(modelFor(tab), u"لا يوجد محتوى"_s, false, true);
    case Files:
        return new ProfileFilesList(
            m_page.files(), {.storageRoot = m_page.reads().client().storageUrl() + u"/object/"_s},
            this);
    default:
        return tabsSlotOr(&ProfileParts::aboutTab, m_page, u"profileAboutSlot"_s, this);
    }
}

QWidget* ProfileTabs::emptyText(const QString& text) {
    auto* label = new QLabel(text, this);
    label->setObjectName(u"profileEmpty"_s);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setMargin(32);
    return label;
}

// Without the details card an empty tab is just a label. With it a list is always made, so the
// card stays visible above the empty text.
QWidget* ProfileTabs::buildPostList(std::shared_ptr<QList<Post>> posts, const QString& empty,
                                    bool withDetails, bool blockCallback) {
    if (posts->isEmpty() && !withDetails)
        return emptyText(empty);
    auto* list = new LazyList(LazyList::Mode::Vertical, this);
    // The name is also a key: removeGoneRows() and refreshPosts() edit rows in place only in lists
    // that carry it.
    list->setObjectName(u"profilePostList"_s);
    list->setEstimatedExtent(420);
    list->setSpacing(8);
    const int first = withDetails ? 1 : 0;
    // Card callbacks may arrive after the page has gone, so they hold a guarded pointer and test
    // it before use.
    QPointer<ProfilePage> page(&m_page);
    list->setDelegate(
        [posts, first] { return int(posts->size()) + first + (posts->isEmpty() ? 1 : 0); },
        [this, posts, first, empty, blockCallback, page](int index) -> QWidget* {
            // Rows are the optional details card, then the posts or one row of empty text. With
            // details, 12 posts give 13 rows and no posts give 2; row 5 shows post 4.
            if (index < first)
                return tabsSlotOr(&ProfileParts::detailsCard, m_page, u"profileDetailsCardSlot"_s,
                                  nullptr);
            if (posts->isEmpty())
                return emptyText(empty);
            PostCardOptions options;
            options.isProfileView = true;
            options.onPostUpdated = [page](const Post& post) {
                if (page)
                    page->_applyPostUpdate(post);
            };
            if (blockCallback)
                options.onUserBlocked = [page](const QString& userId) {
                    if (page)
                        page->_removePostsOfUser(userId);
                };
            auto* card = new PostCard(posts->at(index - first), options, m_page.cards());
            card->setObjectName(u"profilePostCard"_s);
            // The card is the connection's context, so the connection ends with it.
            QObject::connect(card, &PostCard::profileRequested, card,
                             [card, page](const QString& id, const QString& name) {
                                 if (page)
                                     ProfileOpener::open(card, id, name, page->api());
                             });
            return card;
        });
    return list;
}

QWidget* ProfileTabs::buildPhotosGrid(std::shared_ptr<QList<Post>> posts) {
    if (posts->isEmpty())
        return emptyText(u"لا توجد صور"_s);
    auto* grid = new LazyList(LazyList::Mode::Vertical, this);
    grid->setObjectName(u"profilePhotoGrid"_s);
    // The tiles get pointers to the page's context and parts, so the builder needs neither the
    // page nor this widget.
    PostCardContext* cards = &m_page.cards();
    ProfileParts* parts = &m_page.parts();
    grid->setGridDelegate(
        3, [posts] { return int(posts->size()); },
        [posts, cards, parts](int index) -> QWidget* {
            return new PhotoTile(posts->at(index), *cards, *parts, nullptr);
        },
        2);
    return grid;
}

QWidget* ProfileTabs::buildVideosPager(std::shared_ptr<QList<Post>> posts) {
    if (posts->isEmpty())
        return emptyText(u"لا توجد فيديوهات"_s);
    auto* pager = new LazyList(LazyList::Mode::Pages, this);
    pager->setObjectName(u"profileVideoPager"_s);
    pager->setDelegate(
        [posts] { return int(posts->size()); },
        [posts](int index) -> QWidget* {
            const Post& post = posts->at(index);
            auto* page = new QWidget;
            page->setObjectName(u"profileVideoPage"_s);
            auto* column = new QVBoxLayout(page);
            // A post can pass the video filter and still yield no playable address; its page then
            // shows only a notice, so page numbers keep matching the list.
            const std::optional<QString> url = ProfilePageRules::videoUrlForPost(post);
            if (!url) {
                auto* missing = new QLabel(u"هذا الفيديو غير متاح"_s, page);
                missing->setAlignment(Qt::AlignCenter);
                column->addWidget(missing);
                return page;
            }
            // The fill is needed for the black window colour to be painted; the labels below
            // inherit the white text from the same palette.
            page->setAutoFillBackground(true);
            QPalette black = page->palette();
            black.setColor(QPalette::Window, Qt::black);
            black.setColor(QPalette::WindowText, Qt::white);
            page->setPalette(black);
            FeedVideoPlayer::Options options;
            options.postId = post.id;
            options.isSensitive = post.isSensitive;
            options.sensitivityTitle = post.sensitivityTitle.value_or(QString());
            options.sensitivityDescription = post.sensitivityDescription.value_or(QString());
            column->addWidget(new FeedVideoPlayer(*url, options, page), 1);
            auto* author = new QLabel(post.userName, page);
            author->setObjectName(u"profileVideoAuthor"_s);
            // Names and post text come from users, so they are shown literally and any markup in
            // them is not interpreted.
            author->setTextFormat(Qt::PlainText);
            column->addWidget(author);
            if (const QString text = post.content.trimmed(); !text.isEmpty()) {
                auto* content = new QLabel(text, page);
                content->setTextFormat(Qt::PlainText);
                content->setWordWrap(true);
                // Limits the text to the height of two lines; anything longer is cut.
                content->setMaximumHeight(content->fontMetrics().lineSpacing() * 2);
                column->addWidget(content);
            }
            column->addWidget(new QLabel(u"اسحب للأعلى/للأسفل لمشاهدة المزيد"_s, page));
            return page;
        });
    return pager;
}

} // namespace halvio
