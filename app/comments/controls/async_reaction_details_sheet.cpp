/*
 * Fetches the people who reacted to a post and moves one sheet between a skeleton, an error page
 * and the finished details. The constructor puts the skeleton in the stack and queues _load, which
 * awaits the reactors and stores either an error text or a details widget before it calls
 * setState. That method picks the page from those fields, so they have to be filled first. The
 * retry button on the error page runs the same load again.
 */
#include "app/comments/controls/async_reaction_details_sheet.h"

#include "app/comments/controls/reaction_details_sheet.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/posts/post_lists_api.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/shimmer.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// A placeholder shaped like one user row: a circle, two text bars and a button block.
QWidget* detailsUserSkeleton(QWidget* parent) {
    auto* row = new Shimmer(parent);
    row->setObjectName(u"userSkeleton"_s);
    row->setFixedHeight(76);
    // The 60 px square with corner radius 30 draws as a circle; with 8 px above and below it, it
    // fills the fixed row height of 76.
    row->setBoxes({{QRectF(0, 8, 60, 60), 30},
                   {QRectF(72, 20, 200, 12), 4},
                   {QRectF(72, 42, 100, 12), 4},
                   {QRectF(290, 26, 60, 24), 6}});
    return row;
}

} // namespace

// `posts` and `follows` are kept as references, so both must outlive the sheet.
AsyncReactionDetailsSheet::AsyncReactionDetailsSheet(PostListsApi& posts,
                                                     FollowRequestService& follows, QString postId,
                                                     QMap<ReactionType, int> counts,
                                                     QWidget* parent)
    : QWidget(parent)
    , m_posts(posts)
    , m_follows(follows)
    , m_postId(std::move(postId))
    , m_counts(std::move(counts)) {
    setObjectName(u"asyncReactionDetailsSheet"_s);
    m_stack = new QStackedLayout(this);
    m_stack->addWidget(_buildSkeleton());
    // Loaded after the sheet is on screen, never while it is being built.
    QTimer::singleShot(0, this, [this] { spawn(_load(), u"reaction details"_s); });
}

QWidget* AsyncReactionDetailsSheet::_buildSkeleton() {
    auto* page = new QWidget(this);
    page->setObjectName(u"reactionDetailsSkeleton"_s);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 8, 16, 8);
    auto* title = new QLabel(u"التفاعلات"_s, page);
    title->setFont(ThemeData::of(title).font({20, QFont::Bold, {}}));
    column->addWidget(title);
    auto* tabs = new Shimmer(page);
    tabs->setFixedHeight(28);
    QList<Shimmer::Box> boxes;
    // Tabs are 72 wide with a gap of 10, so the five start at 0, 82, 164, 246 and 328.
    for (int i = 0; i < 5; ++i)
        boxes.append({QRectF(i * 82, 0, 72, 28), 14});
    tabs->setBoxes(boxes);
    column->addWidget(tabs);
    for (int i = 0; i < 8; ++i)
        column->addWidget(detailsUserSkeleton(page));
    column->addStretch(1);
    return page;
}

// Reads m_error once, while building, so the message must be set before this runs and a new
// failure needs a new page.
QWidget* AsyncReactionDetailsSheet::buildError() {
    auto* page = new QWidget(this);
    page->setObjectName(u"reactionDetailsError"_s);
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    auto* title = new QLabel(u"تعذر تحميل التفاعلات"_s, page);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(u"font-weight: 700;"_s);
    column->addWidget(title);
    auto* text = new QLabel(m_error, page);
    text->setObjectName(u"reactionDetailsErrorText"_s);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    // Wrapped text gets at most three lines of height, so a long message can't push the retry
    // button away.
    text->setMaximumHeight(text->fontMetrics().lineSpacing() * 3);
    AppTheme::onThemeChange(text, [text] {
        text->setStyleSheet(u"color: %1;"_s.arg(AppTheme::css(text, u"faintText"_s)));
    });
    column->addWidget(text);
    auto* retry = new QPushButton(u"إعادة المحاولة"_s, page);
    retry->setObjectName(u"reactionDetailsRetry"_s);
    connect(retry, &QPushButton::clicked, this, [this] {
        m_error.clear();
        setState(State::Loading);
        spawn(_load(), u"reaction details"_s);
    });
    column->addWidget(retry, 0, Qt::AlignCenter);
    column->addStretch(1);
    return page;
}

QCoro::Task<> AsyncReactionDetailsSheet::_load() {
    // The sheet can be destroyed while the request is under way. The guard is tested before any
    // member is used again, and the id is a local copy that lives as long as the coroutine.
    QPointer self{this};
    const QString postId = m_postId;
    ReactionDetailsRules::ReactorsByKind loaded;
    std::exception_ptr failure;
    try {
        loaded = co_await m_posts.fetchPostReactors(postId);
    } catch (...) {
        // Held until after the guard, because showing the error writes to members of the sheet.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        m_error = ErrorUtils::userFriendlyMessage(failure);
        setState(State::Failed);
        co_return;
    }
    m_error.clear();
    // Signed out, the details sheet gets an empty id as the reader.
    const QString me = m_posts.currentUserId().value_or(QString());
    m_details = new ReactionDetailsSheet(std::move(loaded), m_counts, me, m_follows, this);
    setState(State::Loaded);
}

// Setting Loaded needs m_details in place first; without it the last branch would show the
// skeleton again.
void AsyncReactionDetailsSheet::setState(State state) {
    m_state = state;
    if (m_errorView) {
        m_stack->removeWidget(m_errorView);
        // A retry arrives here from the click of a button inside this very page, so the page is
        // deleted later, once that signal has finished.
        m_errorView->deleteLater();
        m_errorView = nullptr;
    }
    if (state == State::Failed) {
        m_errorView = buildError();
        m_stack->addWidget(m_errorView);
        m_stack->setCurrentWidget(m_errorView);
    } else if (state == State::Loaded && m_details) {
        m_stack->addWidget(m_details);
        m_stack->setCurrentWidget(m_details);
    } else {
        // The skeleton is at index 0 because the constructor adds it first and nothing removes it.
        m_stack->setCurrentIndex(0);
    }
    Q_EMIT stateChanged(state);
}

// The counts are copied when the sheet opens, so reactions made afterwards don't change the
// numbers it shows.
void AsyncReactionDetailsSheet::show(QWidget* context, PostListsApi& posts,
                                     FollowRequestService& follows, const QString& postId,
                                     const QMap<ReactionType, int>& counts) {
    if (!context)
        return;
    BottomSheetOptions options;
    options.heightFraction = 0.8;
    options.cornerRadius = 20;
    options.background = ThemeData::of(context).isDark() ? QColor(Qt::black) : QColor(Qt::white);
    showBottomSheet(context, new AsyncReactionDetailsSheet(posts, follows, postId, counts),
                    options);
}

} // namespace halvio
