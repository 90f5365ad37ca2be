/*
 * Loads the signed-in user's archived stories and lays them out as one grid per tab. reload()
 * drives a small state machine (Loading, then Loaded or Failed), and showGrids() rebuilds the
 * visible widgets from m_state and m_stories, so both must be set before it is called. Tab and
 * page indexes correspond: pictures first, videos second. An event filter on each grid's viewport
 * keeps the cells square as the width changes, and a tapped cell pushes a viewer over that grid's
 * stories.
 */
#include "app/stories/story_archive_page.h"

#include "app/core/error_utils.h"
#include "app/stories/stories_api.h"
#include "app/stories/stories_context.h"
#include "app/stories/stories_logging.h"
#include "app/stories/story_archive_viewer.h"
#include "app/stories/story_look.h"
#include "platform/ui/navigator.h"
#include "platform/ui/network_image.h"
#include "platform/ui/shimmer.h"
#include "platform/ui/spawn.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// One square cell: the picture covering it (grey when there is none) and the day it was made.
QWidget* cell(const Story& story, QWidget* parent, std::function<void()> onTap) {
    auto* button = new QPushButton(parent);
    button->setObjectName(u"storyArchiveCell"_s);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    // A starting size only; squareCells() replaces it when the viewport is resized.
    button->setFixedSize(80, 80);
    // Local time, so the day matches the reader's calendar; parts are not padded, as in 5/3 for
    // the fifth of March.
    const QString day = u"%1/%2/%3"_s.arg(story.createdAt.toLocalTime().date().day())
                            .arg(story.createdAt.toLocalTime().date().month())
                            .arg(story.createdAt.toLocalTime().date().year());
    // The grey box shows where there is no picture to show (a video, no address, a failure).
    auto* box = new QLabel(button);
    box->setObjectName(u"storyArchiveCellBox"_s);
    box->setStyleSheet(StoryLook::archiveCell());
    auto* layout = new QGridLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    // Box, picture and date all share grid position 0,0 and so overlap. Creation order is stacking
    // order: the date must be made last to stay above the picture.
    layout->addWidget(box, 0, 0);
    if (story.type == StoryType::image && story.mediaUrl && !story.mediaUrl->isEmpty()) {
        // Covering the cell in its own proportions: cropped, never stretched.
        auto* image = new NetworkImage(button);
        image->setObjectName(u"storyArchiveCellPicture"_s);
        image->setFit(NetworkImage::Fit::Cover);
        image->setCornerRadius(8);
        // Lets clicks through to the button beneath; otherwise the picture could take the tap.
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        image->setUrl(QUrl(*story.mediaUrl));
        QObject::connect(image, &NetworkImage::stateChanged, image,
                         [image](NetworkImage::State state) {
                             // Hiding a failed picture uncovers the grey box behind it.
                             image->setVisible(state != NetworkImage::State::Error);
                         });
        layout->addWidget(image, 0, 0);
    }
    auto* date = new QLabel(day, button);
    date->setObjectName(u"storyArchiveCellDate"_s);
    date->setStyleSheet(StoryLook::archiveDate());
    layout->addWidget(date, 0, 0, Qt::AlignBottom | Qt::AlignLeft);
    date->setContentsMargins(4, 0, 4, 4);
    QObject::connect(button, &QPushButton::clicked, button, std::move(onTap));
    return button;
}

} // namespace

StoryArchivePage::StoryArchivePage(StoriesContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context) {
    setObjectName(u"storyArchivePage"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(u"أرشيف القصص"_s, this);
    title->setObjectName(u"storyArchiveTitle"_s);
    QFont f = title->font();
    f.setPixelSize(18);
    f.setBold(true);
    title->setFont(f);
    title->setContentsMargins(16, 12, 16, 4);
    column->addWidget(title);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(u"storyArchiveTabs"_s);
    m_tabs->addTab(u"الصور"_s);
    m_tabs->addTab(u"الفيديو"_s);
    m_tabs->setExpanding(true);
    column->addWidget(m_tabs);
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);
    m_failure = new QWidget(this);
    auto* failure = new QVBoxLayout(m_failure);
    failure->addStretch();
    m_message = new QLabel(m_failure);
    m_message->setObjectName(u"storyArchiveMessage"_s);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    failure->addWidget(m_message);
    failure->addSpacing(12);
    m_retry = new QPushButton(u"إعادة المحاولة"_s, m_failure);
    m_retry->setObjectName(u"storyArchiveRetry"_s);
    failure->addWidget(m_retry, 0, Qt::AlignCenter);
    failure->addStretch();
    column->addWidget(m_failure, 1);
    m_failure->hide();
    // Tab index is used directly as page index, so showGrids() has to add the pages in the order
    // of the tabs above.
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    connect(m_retry, &QPushButton::clicked, this, [this] { spawn(reload(), u"story archive"_s); });
    // Kept last: the coroutine runs at once up to its first suspension and already uses the tabs,
    // pages, message and failure panel.
    spawn(reload(), u"story archive"_s);
}

QList<Story> StoryArchivePage::ofType(const QList<Story>& stories, StoryType type) {
    QList<Story> out;
    for (const Story& s : stories)
        if (s.type == type)
            out.append(s);
    return out;
}

// Nine shimmering boxes in three rows of three: box 5 lands in row 1, column 2. The result has no
// parent until showGrids() adds it to the stack, which takes ownership.
QWidget* StoryArchivePage::placeholders() {
    auto* area = new QWidget;
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(4);
    for (int i = 0; i < 9; ++i) {
        auto* box = new Shimmer(area);
        box->setRadius(8);
        box->setMinimumSize(80, 80);
        grid->addWidget(box, i / 3, i % 3);
    }
    // The empty fourth row takes the spare height, which keeps the boxes at the top.
    grid->setRowStretch(3, 1);
    return area;
}

// Returns a parentless widget for the stack to own: a centred message for an empty list, otherwise
// a scrolling grid.
QWidget* StoryArchivePage::grid(const QList<Story>& stories) {
    if (stories.isEmpty()) {
        auto* empty = new QLabel(u"لا يوجد محتوى"_s);
        empty->setObjectName(u"storyArchiveEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        return empty;
    }
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* area = new QWidget;
    auto* layout = new QGridLayout(area);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    for (int i = 0; i < stories.size(); ++i) {
        QPointer self{this};
        layout->addWidget(cell(stories.at(i), area,
                               [self, stories, i] {
                                   if (self)
                                       Navigator::of(self).push(new StoryArchiveViewer(stories, i));
                               }),
                          i / 3, i % 3);
    }
    for (int c = 0; c < 3; ++c)
        layout->setColumnStretch(c, 1);
    // The row count rounded up is the index of the first unused row: 7 stories fill rows 0 to 2,
    // and (7 + 2) / 3 = 3 gets the stretch.
    layout->setRowStretch(int(stories.size() + 2) / 3, 1);
    scroll->setWidget(area);
    // Square cells, three to a row, whatever the width.
    scroll->viewport()->installEventFilter(this);
    // Lets eventFilter() get from the resized viewport to the widget holding its cells.
    scroll->viewport()->setProperty("storyArchiveArea", QVariant::fromValue<QObject*>(area));
    return scroll;
}

bool StoryArchivePage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        auto* area =
            qobject_cast<QWidget*>(watched->property("storyArchiveArea").value<QObject*>());
        if (area)
            squareCells(area, static_cast<QWidget*>(watched)->width());
    }
    // The resize is passed on, not consumed, so the scroll area still handles it.
    return QWidget::eventFilter(watched, event);
}

void StoryArchivePage::squareCells(QWidget* area, int width) {
    // Takes off the two outer margins (8 + 8) and the two gaps (4 + 4) before dividing by three. A
    // width of 400 gives 376 / 3 = 125; below 144 the side stays at 40 and the row is wider than
    // the viewport.
    const int side = std::max(40, (width - 16 - 8) / 3);
    for (QWidget* c :
         area->findChildren<QWidget*>(u"storyArchiveCell"_s, Qt::FindDirectChildrenOnly))
        c->setFixedSize(side, side);
}

// Rebuilds the pages for the current state. A failure hides tabs and pages together and shows the
// message panel in their place.
void StoryArchivePage::showGrids() {
    while (m_pages->count() > 0) {
        QWidget* w = m_pages->widget(0);
        // removeWidget() only detaches the page and leaves it a child of the stack, so it has to
        // be deleted separately. The following pages move down, which is why index 0 is taken each
        // time.
        m_pages->removeWidget(w);
        w->deleteLater();
    }
    m_failure->setVisible(m_state == State::Failed);
    m_pages->setVisible(m_state != State::Failed);
    m_tabs->setVisible(m_state != State::Failed);
    if (m_state == State::Loading) {
        // Two pages here as well, so switching tabs works while loading.
        m_pages->addWidget(placeholders());
        m_pages->addWidget(placeholders());
    } else if (m_state == State::Loaded) {
        m_pages->addWidget(grid(ofType(m_stories, StoryType::image)));
        m_pages->addWidget(grid(ofType(m_stories, StoryType::video)));
    }
    // Emptying the stack lost its current page, so the selected tab's page is chosen again. The
    // lower bound covers a tab bar that reports -1 for no selection.
    m_pages->setCurrentIndex(std::max(0, m_tabs->currentIndex()));
}

// Each outcome sets the state, redraws and then emits loaded(). The page may be closed during the
// fetch, so self is tested before members are touched, on success and on failure alike.
QCoro::Task<> StoryArchivePage::reload() {
    QPointer self{this};
    m_state = State::Loading;
    showGrids();
    const auto me = m_context.api ? m_context.api->currentUserId() : std::nullopt;
    // Without an api or a signed-in user the load fails straight away, with no request sent.
    if (!me) {
        qCDebug(lcStories) << "story_archive_error:"
                           << "سجّل الدخول لعرض أرشيف القصص.";
        m_message->setText(u"فشل في تحميل أرشيف القصص."_s);
        m_state = State::Failed;
        showGrids();
        Q_EMIT loaded();
        co_return;
    }
    try {
        const QList<Story> stories = co_await m_context.api->fetchUserStoriesArchive(*me);
        if (!self)
            co_return;
        m_stories = stories;
        m_state = State::Loaded;
        showGrids();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // m_stories is left as it was, so after a failed reload stories() still returns the
        // previous list.
        qCDebug(lcStories) << "story_archive_error:" << e.what();
        m_message->setText(ErrorUtils::isNetworkError(&e)
                               ? u"التطبيق غير متصل بالإنترنت. تحقق من اتصالك وحاول مرة أخرى."_s
                               : u"فشل في تحميل أرشيف القصص."_s);
        m_state = State::Failed;
        showGrids();
    }
    // Sent after a failure too; receivers have to look at state() to tell the outcomes apart.
    Q_EMIT loaded();
}

} // namespace halvio
