/*
 * Shows a space's posts, videos, photos, links and description as tabs over one lazy list. The
 * rows supplied by m_leading come first and those of the open tab follow. The list asks for a
 * count and for single rows, so contentRows() and buildRow() must agree; both filter through
 * shown(). setSpace(), setPosts() and setTab() change the state they read, and a reset of the list
 * brings the change to the screen. Posts are not fetched here: reloading and removing them is left
 * to the two callbacks.
 */
#include "app/spaces/space_tabs_widget.h"

#include "app/core/app_theme.h"
#include "app/core/screen_opener.h"
#include "app/media/cached_image.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/post_card/post_card_options.h"
#include "app/spaces/space_services.h"
#include "app/spaces/space_ui.h"
#include "app/spaces/spaces_api.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// A square tile of the photo or video grid; a tap opens the post.
class SpaceTile : public QWidget {
public:
    // The post is copied, so the tile does not depend on the widget's list, which setPosts() may
    // replace. Only a photo loads its media, because a video's address does not lead to a picture.
    SpaceTile(const Post& post, bool video, QWidget* parent)
        : QWidget(parent)
        , m_post(post) {
        setObjectName(video ? u"spaceVideoTile"_s : u"spacePhotoTile"_s);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(video ? 120 : 140);
        auto* layout = new QGridLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
        setPalette(p);
        if (!video && post.mediaUrl && !post.mediaUrl->isEmpty())
            layout->addWidget(
                new CachedImage(QUrl(*post.mediaUrl), CachedImage::Fit::Cover, -1, -1, this), 0, 0);
        // Shares cell 0,0 with the picture and is created after it, so it is stacked on top.
        auto* mark = new QLabel(this);
        mark->setPixmap(Icons::pixmap(video ? u"play_circle"_s : u"image"_s,
                                      QColor(255, 255, 255, video ? 230 : 0), 48));
        mark->setAlignment(Qt::AlignCenter);
        layout->addWidget(mark, 0, 0);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            ScreenOpener::of(this).openPostFullView(this, m_post, false);
    }

private:
    Post m_post;
};

// Keys are looked up in lower case; an unknown network gets grey.
QColor socialColour(const QString& key) {
    static const QHash<QString, QColor> colours{
        {u"facebook"_s, QColor(0x18, 0x77, 0xF2)}, {u"instagram"_s, QColor(0xE4, 0x40, 0x5F)},
        {u"twitter"_s, QColor(0x21, 0x21, 0x21)},  {u"x"_s, QColor(0x21, 0x21, 0x21)},
        {u"youtube"_s, QColor(0xFF, 0x00, 0x00)},  {u"linkedin"_s, QColor(0x0A, 0x66, 0xC2)},
        {u"tiktok"_s, QColor(0x21, 0x21, 0x21)},   {u"pinterest"_s, QColor(0xBD, 0x08, 0x1C)},
        {u"snapchat"_s, QColor(0xE6, 0xC2, 0x00)}, {u"telegram"_s, QColor(0x00, 0x88, 0xCC)},
        {u"whatsapp"_s, QColor(0x25, 0xD3, 0x66)}};
    return colours.value(key.toLower(), QColor(0x9E, 0x9E, 0x9E));
}

// An unknown key comes back as it was given, in its own case, so its button still has a text.
QString socialLabel(const QString& key) {
    static const QHash<QString, QString> names{
        {u"facebook"_s, u"Facebook"_s},   {u"instagram"_s, u"Instagram"_s},
        {u"twitter"_s, u"X (Twitter)"_s}, {u"x"_s, u"X (Twitter)"_s},
        {u"youtube"_s, u"YouTube"_s},     {u"linkedin"_s, u"LinkedIn"_s},
        {u"tiktok"_s, u"TikTok"_s},       {u"pinterest"_s, u"Pinterest"_s},
        {u"snapchat"_s, u"Snapchat"_s},   {u"telegram"_s, u"Telegram"_s},
        {u"whatsapp"_s, u"WhatsApp"_s}};
    return names.value(key.toLower(), key);
}

} // namespace

// The leading rows and both callbacks belong to the page that hosts the tabs. Either callback may
// be empty; each is tested before it is called.
SpaceTabsWidget::SpaceTabsWidget(SpaceServices& services, Leading leading,
                                 std::function<QCoro::Task<>()> onRefresh,
                                 std::function<void(QString)> onPostRemoved, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_leading(std::move(leading))
    , m_onRefresh(std::move(onRefresh))
    , m_onPostRemoved(std::move(onPostRemoved))
    , m_list(new LazyList(LazyList::Mode::Vertical, this)) {
    setObjectName(u"spaceTabs"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_list->setObjectName(u"spaceContentList"_s);
    m_list->setEstimatedExtent(420);
    m_list->setSpacing(16);
    // The count and the builder both ask m_leading afresh, so its rows may change as long as the
    // list is reset afterwards, which rebuild() does.
    m_list->setDelegate([this] { return m_leading.count() + contentRows(); },
                        [this](int index) { return buildRow(index); });
    column->addWidget(m_list);
    // Pulling the posts list or the video grid past its top reloads the page's posts.
    new PullToRefresh(
        m_list,
        [this] {
            // An empty tab does not offer the pull, even though its single message row sits at the
            // top.
            return m_list->scrollOffset() <= 0 && (m_tab == Posts || m_tab == Videos) &&
                   !shown().isEmpty();
        },
        [this] { refreshVideos(); });
    m_newVideos = new QToolButton(this);
    m_newVideos->setObjectName(u"spaceNewVideos"_s);
    m_newVideos->setToolTip(u"تحديث"_s);
    m_newVideos->setFixedSize(40, 40);
    AppTheme::onThemeChange(m_newVideos, [this] {
        m_newVideos->setIcon(Icons::icon(u"refresh"_s, AppTheme::getIconColor(m_newVideos), 22));
    });
    connect(m_newVideos, &QToolButton::clicked, this, [this] { refreshVideos(); });
    m_newVideos->hide();
}

// Serves both the pull and the button. The flag is cleared first, so the button is gone before the
// reload starts.
void SpaceTabsWidget::refreshVideos() {
    m_hasNewVideos = false;
    placeNewVideos();
    if (m_onRefresh)
        spawn(m_onRefresh(), u"space posts refresh"_s);
}

// Has to run when the flag, the tab or the width changes. The button is not in the layout, so it
// is positioned by hand and raised above the list, its sibling.
void SpaceTabsWidget::placeNewVideos() {
    const bool show = m_hasNewVideos && m_tab == Videos;
    m_newVideos->setVisible(show);
    if (!show)
        return;
    // The top corner at the end of the reading direction, over the grid.
    const int x = layoutDirection() == Qt::RightToLeft ? 12 : width() - m_newVideos->width() - 12;
    // In a left-to-right widget 400 wide, x is 400 - 40 - 12 = 348.
    m_newVideos->move(x, 12);
    m_newVideos->raise();
}

// In a left-to-right layout the button's x follows from the width, so it is placed again.
void SpaceTabsWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeNewVideos();
}

bool SpaceTabsWidget::isVideo(const Post& p) {
    return p.type == PostType::Video || (p.mediaUrl && p.mediaUrl->contains(u".mp4"_s));
}

bool SpaceTabsWidget::isPhoto(const Post& p) {
    return p.type == PostType::Image ||
           (p.mediaUrl && (p.mediaUrl->contains(u".jpg"_s) || p.mediaUrl->contains(u".png"_s) ||
                           p.mediaUrl->contains(u".jpeg"_s)));
}

// Looks at the text only, not at mediaUrl; http covers https as well.
bool SpaceTabsWidget::isLink(const Post& p) {
    return p.content.contains(u"http"_s) || p.content.contains(u"www."_s);
}

// 100 characters stay whole; 101 become the first 100 and three dots, 103 in all.
QString SpaceTabsWidget::linkText(const QString& content) {
    return content.size() <= 100 ? content : content.left(100) + u"..."_s;
}

// Stores the space without touching the list. An open About tab is built from it at the next
// reset, by rebuild(), setPosts() or a change of tab.
void SpaceTabsWidget::setSpace(const Space& space) {
    m_space = space;
}

void SpaceTabsWidget::setPosts(const QList<Post>& posts) {
    m_posts = posts;
    // More videos than the grid showed: the refresh button floats over it until pressed.
    const int videos = int(std::count_if(posts.begin(), posts.end(), isVideo));
    // 3 videos before and 5 now raise the flag; 5 before and 4 now do not. A negative
    // m_videosShown stands for no earlier count, so nothing is taken as new.
    if (m_videosShown >= 0 && videos > m_videosShown)
        m_hasNewVideos = true;
    m_videosShown = videos;
    placeNewVideos();
    m_list->reset();
}

// m_tab is set first because placing the button and building the rows both read it. Choosing the
// open tab again does not reset the list.
void SpaceTabsWidget::setTab(int tab) {
    if (tab == m_tab)
        return;
    m_tab = tab;
    placeNewVideos();
    m_list->reset();
}

void SpaceTabsWidget::rebuild() {
    m_list->reset();
}

// Filters afresh on each call and keeps the order of m_posts. For About no clause matches and the
// result is empty, so callers deal with that tab first.
QList<Post> SpaceTabsWidget::shown() const {
    QList<Post> out;
    for (const Post& p : m_posts) {
        const bool in = m_tab == Posts || (m_tab == Videos && isVideo(p)) ||
                        (m_tab == Photos && isPhoto(p)) || (m_tab == Links && isLink(p));
        if (in)
            out.append(p);
    }
    return out;
}

// An empty tab still counts one row, for its message. Videos go two to a row and photos three,
// rounded up: 5 videos give (5 + 1) / 2 = 3 rows, 7 photos give (7 + 2) / 3 = 3.
int SpaceTabsWidget::contentRows() const {
    if (m_tab == About)
        return 1;
    const qsizetype n = shown().size();
    if (n == 0)
        return 1;
    if (m_tab == Videos)
        return int((n + 1) / 2);
    if (m_tab == Photos)
        return int((n + 2) / 3);
    return int(n);
}

QWidget* SpaceTabsWidget::buildTiles(const QList<Post>& posts, int row, int columns, bool video) {
    auto* strip = new QWidget;
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(8);
    // For row 1 of 4 photos in 3 columns this loop adds only index 3, and the next one adds
    // stretches for 4 and 5. Without them the last tile would spread over the whole row.
    for (int i = row * columns; i < std::min<int>(int(posts.size()), (row + 1) * columns); ++i)
        layout->addWidget(new SpaceTile(posts[i], video, strip), 1);
    for (int i = int(posts.size()); i < (row + 1) * columns; ++i)
        layout->addStretch(1);
    return strip;
}

// The index counts the whole list: with 2 leading rows, index 5 is row 3 of the tab, which is a
// post or a strip of tiles.
QWidget* SpaceTabsWidget::buildRow(int index) {
    const int leading = m_leading.count();
    if (index < leading)
        return m_leading.build(index);
    const int row = index - leading;
    if (m_tab == About)
        return buildAbout();
    const QList<Post> posts = shown();
    if (posts.isEmpty()) {
        // The three arrays are indexed by m_tab, so their order must follow the tab constants.
        // About has returned above and needs no entry.
        static const QString icons[] = {u"article"_s, u"video_library"_s, u"photo_library"_s,
                                        u"link"_s};
        static const QString titles[] = {u"لا توجد منشورات"_s, u"لا توجد فيديوهات"_s,
                                         u"لا توجد صور"_s, u"لا توجد روابط"_s};
        static const QString lines[] = {u"لم يتم نشر أي منشورات في هذه المساحة بعد"_s,
                                        u"لم يتم نشر أي فيديوهات في هذه المساحة بعد"_s,
                                        u"لم يتم نشر أي صور في هذه المساحة بعد"_s,
                                        u"لم يتم نشر أي روابط في هذه المساحة بعد"_s};
        return SpaceUi::emptyState(icons[m_tab], titles[m_tab], lines[m_tab]);
    }
    if (m_tab == Videos)
        return buildTiles(posts, row, 2, true);
    if (m_tab == Photos)
        return buildTiles(posts, row, 3, false);
    // In the two tabs left a row is one post, so the row number indexes the filtered list
    // directly.
    const Post& post = posts[row];
    if (m_tab == Links) {
        auto* card = new QWidget;
        card->setObjectName(u"spaceLinkCard"_s);
        auto* line = new QHBoxLayout(card);
        auto* icon = new QLabel(card);
        icon->setPixmap(Icons::pixmap(u"link"_s, QColor(0x1E, 0x88, 0xE5), 22));
        line->addWidget(icon, 0, Qt::AlignTop);
        auto* text = new QVBoxLayout;
        text->addWidget(SpaceUi::label(linkText(post.content), card));
        text->addWidget(SpaceUi::label(post.createdAt.toLocalTime().toString(u"yyyy-MM-dd"_s), card,
                                       false, true));
        line->addLayout(text, 1);
        return card;
    }
    PostCardOptions options;
    options.showInlineFollow = false;
    // Copied so that the card's callback does not reach back into this widget.
    const auto removed = m_onPostRemoved;
    options.onHide = [removed](const QString& id) {
        if (removed)
            removed(id);
    };
    auto* card = new PostCard(post, options, *m_services.cards);
    card->setObjectName(u"spacePostCard"_s);
    return card;
}

// Builds the whole About tab as one row, a column of cards. Each SpaceUi::card() call that is
// given body points it at the new card's layout, so the lines after such a call fill that card and
// must move with it. The description, contact, social and website cards appear only when there is
// something to put in them.
QWidget* SpaceTabsWidget::buildAbout() {
    auto* about = new QWidget;
    about->setObjectName(u"spaceAbout"_s);
    auto* column = new QVBoxLayout(about);
    column->setContentsMargins(12, 0, 12, 12);
    column->setSpacing(12);
    QVBoxLayout* body = nullptr;

    // The owner: the space's name, who owns it and a copy of the owner's id.
    column->addWidget(SpaceUi::card(about, &body));
    auto* owner = new QHBoxLayout;
    owner->addWidget(SpaceUi::roundPicture(QString(), 44, u"person"_s, about));
    auto* names = new QVBoxLayout;
    names->addWidget(SpaceUi::label(m_space.name, about, true));
    // An owner without a name is shown by id, so the line is not left blank after its label.
    names->addWidget(SpaceUi::label(
        u"المالك: "_s + (m_space.ownerName.isEmpty() ? m_space.ownerId : m_space.ownerName), about,
        false, true));
    owner->addLayout(names, 1);
    auto* copy = new QToolButton(about);
    copy->setObjectName(u"spaceCopyOwnerId"_s);
    copy->setToolTip(u"نسخ معرف المالك"_s);
    copy->setAutoRaise(true);
    copy->setIcon(Icons::icon(u"content_copy"_s, AppTheme::getIconColor(about), 20));
    // The id is read at the click, not when the row is built, so it follows setSpace().
    connect(copy, &QToolButton::clicked, this, [this] {
        QApplication::clipboard()->setText(m_space.ownerId);
        showSnackBar(this, u"تم نسخ معرف المالك!"_s);
    });
    owner->addWidget(copy);
    body->addLayout(owner);

    column->addWidget(SpaceUi::card(about, &body, u"معلومات المساحة"_s));
    const auto infoRow = [about](QVBoxLayout* into, const QString& label, const QString& value) {
        auto* row = new QHBoxLayout;
        row->addWidget(SpaceUi::label(label, about, false, true));
        row->addStretch(1);
        row->addWidget(SpaceUi::label(value, about, true));
        into->addLayout(row);
    };
    infoRow(body, u"الفئة"_s, SpaceEnums::label(m_space.category));
    infoRow(body, u"الخصوصية"_s, SpaceUi::privacyLabel(int(m_space.privacy)));
    // Formatted in UTC, so the day does not depend on the reader's time zone.
    infoRow(body, u"تاريخ الإنشاء"_s, m_space.createdAt.toUTC().toString(u"yyyy-MM-dd"_s));
    infoRow(body, u"عدد المتابعين"_s, QString::number(m_space.followersCount));
    infoRow(body, u"عدد المنشورات"_s, QString::number(m_space.postsCount));

    if (!m_space.description.isEmpty()) {
        column->addWidget(SpaceUi::card(about, &body, u"الوصف"_s));
        body->addWidget(SpaceUi::label(m_space.description, about));
    }
    // One value is enough for the card to appear; each row then tests its own, so an unset one
    // leaves no gap.
    if (m_space.phoneNumber || m_space.email || m_space.website) {
        column->addWidget(SpaceUi::card(about, &body, u"معلومات التواصل"_s));
        if (m_space.phoneNumber)
            infoRow(body, u"رقم الهاتف"_s, *m_space.phoneNumber);
        if (m_space.email)
            infoRow(body, u"البريد الإلكتروني"_s, *m_space.email);
        if (m_space.website)
            infoRow(body, u"الموقع الإلكتروني"_s, *m_space.website);
    }
    // Links open only when they are http or https addresses.
    const auto opener = [this](const QString& url) {
        // The handler holds its own copy of the address because it runs at a later click, when the
        // loops below have long ended.
        return [this, url] {
            if (!SpacesApi::isOpenableLink(url)) {
                SpaceUi::failure(this, u"لا يمكن فتح هذا الرابط"_s);
                return;
            }
            const QUrl target(url.trimmed());
            // A handler supplied with the post cards takes precedence; the desktop opens the
            // address otherwise.
            if (m_services.cards && m_services.cards->openUrl)
                m_services.cards->openUrl(target);
            else
                QDesktopServices::openUrl(target);
        };
    };
    if (!m_space.socialLinks.isEmpty()) {
        column->addWidget(SpaceUi::card(about, &body, u"وسائل التواصل الاجتماعي"_s));
        auto* row = new QHBoxLayout;
        // The key gives the button its name and colour; the value is the address it opens.
        for (auto it = m_space.socialLinks.begin(); it != m_space.socialLinks.end(); ++it) {
            auto* b = SpaceUi::button(socialLabel(it.key()), QString(), u"spaceSocialLink"_s, false,
                                      about);
            b->setIcon(Icons::icon(u"link"_s, socialColour(it.key()), 18));
            connect(b, &QPushButton::clicked, this, opener(it.value()));
            row->addWidget(b);
        }
        row->addStretch(1);
        body->addLayout(row);
    }
    if (!m_space.websites.isEmpty()) {
        column->addWidget(SpaceUi::card(about, &body, u"المواقع الإلكترونية"_s));
        for (const Website& w : m_space.websites) {
            auto* b = SpaceUi::button(w.name + u" — "_s + w.url, u"public"_s, u"spaceWebsiteLink"_s,
                                      false, about);
            connect(b, &QPushButton::clicked, this, opener(w.url));
            body->addWidget(b);
        }
    }
    // Real figures only: the views the backend counted and the likes of the posts loaded.
    int likes = 0;
    // Sums over the loaded posts whatever tab they fall under: likes of 2, 0 and 5 give 7, and no
    // posts give 0.
    for (const Post& p : m_posts)
        likes += p.likesCount;
    column->addWidget(SpaceUi::card(about, &body, u"الإحصائيات"_s));
    auto* stats = new QHBoxLayout;
    // Uses its own layout pointer instead of body, which must still be the statistics card when
    // the finished row is added to it below.
    const auto stat = [about, stats](const QString& icon, qint64 value, const QString& label) {
        QVBoxLayout* in = nullptr;
        QFrame* card = SpaceUi::card(about, &in);
        card->setObjectName(u"spaceAboutStat"_s);
        auto* picture = new QLabel(card);
        picture->setPixmap(Icons::pixmap(icon, QColor(0x1E, 0x88, 0xE5), 22));
        in->addWidget(picture, 0, Qt::AlignHCenter);
        auto* number = SpaceUi::label(QString::number(value), card, true);
        number->setObjectName(u"spaceAboutStatValue"_s);
        QFont f = number->font();
        f.setPointSizeF(f.pointSizeF() * 1.4);
        number->setFont(f);
        in->addWidget(number, 0, Qt::AlignHCenter);
        in->addWidget(SpaceUi::label(label, card, false, true), 0, Qt::AlignHCenter);
        stats->addWidget(card, 1);
    };
    stat(u"visibility"_s, m_space.viewsCount, u"المشاهدات"_s);
    stat(u"favorite"_s, likes, u"الإعجابات"_s);
    body->addLayout(stats);
    column->addStretch(1);
    return about;
}

} // namespace halvio
