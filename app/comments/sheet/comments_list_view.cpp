/*
 * Keeps a lazily built list in step with the comments given to present(), and shows a skeleton or
 * a message in its place. m_shown is what the list's delegate reads, so a change to it comes
 * before the matching call on the list. The control for older comments is one more row after the
 * last comment. present() brings the comments up to date first and that control second, because
 * its index is the number of comments.
 */
#include "app/comments/sheet/comments_list_view.h"

#include "app/comments/older_comments_footer.h"
#include "app/comments/sheet/comments_sheet_rules.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/shimmer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace halvio {

using namespace comments_sheet;

CommentsListView::CommentsListView(RowFactory makeRow, QWidget* parent)
    : QWidget(parent)
    , m_makeRow(std::move(makeRow)) {
    auto* stack = new QStackedLayout(this);
    stack->setStackingMode(QStackedLayout::StackAll);
    m_list = new LazyList(LazyList::Mode::Vertical, this);
    m_list->setObjectName(QStringLiteral("commentsList"));
    new PullToRefresh(
        m_list, [this] { return m_list->scrollOffset() <= 0; }, [this] { Q_EMIT pulled(); });
    m_list->setSpacing(8);
    m_list->setEstimatedExtent(90);
    // With 12 comments and older ones on offer the list has 13 rows, and index 12 is the footer.
    m_list->setDelegate([this] { return int(m_shown.size()) + (m_offersOlder ? 1 : 0); },
                        [this](int i) -> QWidget* {
                            if (m_offersOlder && i == m_shown.size())
                                return new OlderCommentsFooter([this] { Q_EMIT olderRequested(); });
                            if (i < 0 || i >= m_shown.size())
                                return nullptr;
                            QWidget* row = m_makeRow(m_shown[i]);
                            auto* cell = new QWidget;
                            auto* l = new QVBoxLayout(cell);
                            l->setContentsMargins(8, 4, 8, 4);
                            l->addWidget(row);
                            return cell;
                        });
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("commentsMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    // A wrapped message takes the sheet's width: as part of the list's stack it would otherwise
    // hold the whole sheet to the width of its longest line, hidden or not.
    QSizePolicy messagePolicy = m_message->sizePolicy();
    messagePolicy.setHorizontalPolicy(QSizePolicy::Ignored);
    m_message->setSizePolicy(messagePolicy);
    m_skeleton = new QWidget(this);
    m_skeleton->setObjectName(QStringLiteral("commentsSkeleton"));
    auto* skeletonRows = new QVBoxLayout(m_skeleton);
    for (int i = 0; i < 8; ++i) {
        auto* row = new QHBoxLayout;
        auto* avatar = new Shimmer(m_skeleton);
        avatar->setCircle(true);
        avatar->setFixedSize(40, 40);
        auto* line = new Shimmer(m_skeleton);
        line->setFixedHeight(14);
        row->addWidget(avatar);
        row->addWidget(line, 1);
        skeletonRows->addLayout(row);
    }
    skeletonRows->addStretch();
    stack->addWidget(m_list);
    stack->addWidget(m_message);
    stack->addWidget(m_skeleton);
}

void CommentsListView::present(const QList<Comment>& next, bool waiting, const QString& message,
                               bool offerOlder) {
    m_skeleton->setVisible(waiting);
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    m_list->setVisible(!waiting && message.isEmpty());
    // The rows are synced even while the list is hidden, so m_shown is current when the list
    // appears.
    syncList(next);
    syncOlderFooter(offerOlder);
}

// Brings the list from what it shows to `next` row by row: the row at the top of the viewport
// stays where it is, and a pending entry gives way to its stored copy in one step. A new order
// starts the list again from the top.
void CommentsListView::syncList(const QList<Comment>& next) {
    QSet<QString> nextIds;
    for (const Comment& c : next)
        nextIds.insert(c.id);
    // `kept` holds the surviving ids in the shown order and `keptInNext` the same ids in the new
    // order. Shown A, B, C and next C, A give A, C against C, A: the rows have moved, and the list
    // is reset.
    QStringList kept;
    for (const Comment& c : std::as_const(m_shown)) {
        if (nextIds.contains(c.id))
            kept.append(c.id);
    }
    QStringList keptInNext;
    QSet<QString> shownIds(kept.begin(), kept.end());
    for (const Comment& c : next) {
        if (shownIds.contains(c.id))
            keptInNext.append(c.id);
    }
    // A set smaller than the list means that an id repeats, and the matching below needs unique
    // ids.
    if (kept != keptInNext || nextIds.size() != next.size()) {
        m_shown = next;
        m_list->reset();
        return;
    }
    // Backwards, so that a removal does not shift the rows still to be checked.
    for (qsizetype i = m_shown.size() - 1; i >= 0; --i) {
        if (!nextIds.contains(m_shown[i].id)) {
            m_shown.removeAt(i);
            m_list->removeRows(int(i), 1);
        }
    }
    // What is left of m_shown now follows the order of `next`, so a mismatch at i means a new
    // comment: A, C against A, B, C inserts B at 1 and finds C again at 2.
    for (qsizetype i = 0; i < next.size(); ++i) {
        if (i < m_shown.size() && m_shown[i].id == next[i].id) {
            if (!sameEntry(m_shown[i], next[i])) {
                m_shown[i] = next[i];
                m_list->rowsChanged(int(i));
            }
            continue;
        }
        m_shown.insert(i, next[i]);
        m_list->insertRows(int(i), 1);
    }
}

void CommentsListView::syncOlderFooter(bool wanted) {
    if (wanted == m_offersOlder) {
        // Rebuilding the row replaces a control that was already pressed with a fresh one.
        if (wanted && m_footerStale)
            m_list->rowsChanged(int(m_shown.size()));
        m_footerStale = false;
        return;
    }
    m_footerStale = false;
    // Set before the list is told, since the delegate counts the footer through this flag.
    m_offersOlder = wanted;
    if (wanted)
        m_list->insertRows(int(m_shown.size()), 1);
    else
        m_list->removeRows(int(m_shown.size()), 1);
}

} // namespace halvio
