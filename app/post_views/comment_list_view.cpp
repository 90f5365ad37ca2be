/*
 * Shows one of three stacked pages, a spinner, a message or the lazy list, and keeps m_state in
 * step with the page. The list's delegate reads m_comments and the offer of older comments from
 * the members, so these must be set before setComments resets the list.
 */
#include "app/post_views/comment_list_view.h"

#include "app/comments/older_comments_footer.h"
#include "app/core/loading_spinner.h"
#include "platform/ui/lazy_list.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

CommentListView::CommentListView(RowFactory factory, CommentHandlers handlers, QString emptyText,
                                 QWidget* parent)
    : QWidget(parent)
    , m_factory(std::move(factory))
    , m_handlers(std::move(handlers))
    , m_stack(new QStackedLayout(this))
    , m_message(new QLabel(this))
    , m_list(new LazyList(LazyList::Mode::Vertical, this)) {
    setObjectName(u"commentList"_s);
    auto* spinnerBox = new QWidget(this);
    auto* spinnerColumn = new QVBoxLayout(spinnerBox);
    spinnerColumn->addWidget(new LoadingSpinner(24), 0, Qt::AlignCenter);
    m_message->setObjectName(u"commentListMessage"_s);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setText(emptyText);
    // Kept aside because showError overwrites the label; setComments reads it back when the list
    // is empty.
    m_message->setProperty("emptyText", emptyText);
    m_list->setEstimatedExtent(90);
    m_list->setSpacing(2);
    // The offer adds one row after the comments: with 20 of them the count is 21 and index 20 is
    // the footer.
    m_list->setDelegate([this] { return int(m_comments.size()) + (m_offersOlder ? 1 : 0); },
                        [this](int index) -> QWidget* {
                            if (index == m_comments.size())
                                return new OlderCommentsFooter([this] {
                                    // Runs a copy, since the call may lead to setOlder, which
                                    // would replace m_onOlder while it is still running.
                                    const std::function<void()> run = m_onOlder;
                                    if (run)
                                        run();
                                });
                            return m_factory(m_comments.at(index), m_handlers);
                        });
    // The order matters: the pages are picked by index, 0 for the spinner, 1 for the message and 2
    // for the list.
    m_stack->addWidget(spinnerBox);
    m_stack->addWidget(m_message);
    m_stack->addWidget(m_list);
}

void CommentListView::showLoading() {
    m_state = State::Loading;
    m_stack->setCurrentIndex(0);
}

void CommentListView::showError(const QString& text) {
    m_state = State::Error;
    m_message->setText(text);
    m_stack->setCurrentIndex(1);
}

void CommentListView::setComments(const QList<Comment>& comments) {
    m_comments = comments;
    if (m_comments.isEmpty()) {
        m_state = State::Empty;
        m_message->setText(m_message->property("emptyText").toString());
        m_stack->setCurrentIndex(1);
    } else {
        m_state = State::Listed;
        m_stack->setCurrentIndex(2);
    }
    // Read before the reset and set again after it, so new data does not throw the reader back to
    // the start.
    const int offset = m_list->scrollOffset();
    m_list->reset();
    m_list->setScrollOffset(offset);
}

void CommentListView::setOlder(bool offered, std::function<void()> onOlder) {
    m_offersOlder = offered;
    m_onOlder = std::move(onOlder);
}

void CommentListView::scrollToStart() {
    m_list->setScrollOffset(0);
}

void CommentListView::scrollToEnd() {
    m_list->setScrollOffset(m_list->contentExtent());
}

} // namespace halvio
