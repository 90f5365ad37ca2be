/*
 * Edits plain text and searches for people while the cursor stands in a mention. Text and cursor
 * changes both reach _onTextChanged(), which either starts _searchUsers() or hides the list. Each
 * search takes a ticket from m_searches, and a later search or a hide makes that ticket stale. The
 * list is created by _showSuggestions(), dropped by _removeOverlay(), and reports a choice to
 * _selectUser().
 */
#include "app/composer/mention/simple_mention_text_field.h"

#include "app/composer/mention/mention_rules.h"
#include "app/composer/mention/mention_suggestion_list.h"
#include "app/core/error_utils.h"
#include "platform/ui/overlay.h"
#include "platform/ui/spawn.h"

#include <QKeyEvent>
#include <QLoggingCategory>
#include <QTextBlock>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcMentionField, "halvio.mention_field")

SimpleMentionTextField::SimpleMentionTextField(QTextDocument* controller, const QString& hintText,
                                               int maxLines,
                                               std::function<void(const QString&)> onChanged,
                                               MentionSearchApi::Search search, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_onChanged(std::move(onChanged))
    , m_search(std::move(search))
    , m_maxLines(qMax(1, maxLines)) {
    setObjectName(u"mentionTextField"_s);
    // Comes before the height is worked out, which reads the document's margin. Qt expects a
    // document with a QPlainTextDocumentLayout here; with null the field keeps its own.
    if (controller)
        setDocument(controller);
    setPlaceholderText(hintText);
    setFrameShape(QFrame::NoFrame);
    if (m_maxLines == 1) {
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // With a document margin of 4, no contents margins, a line spacing of 20 and three lines, the
    // height is 60 + 8 + 4 = 72.
    const int margins = int(document()->documentMargin() * 2) + contentsMargins().top() +
                        contentsMargins().bottom();
    setFixedHeight(fontMetrics().lineSpacing() * m_maxLines + margins + 4);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        _onTextChanged();
        if (m_onChanged)
            m_onChanged(toPlainText());
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this,
            &SimpleMentionTextField::_onTextChanged);
}

SimpleMentionTextField::~SimpleMentionTextField() {
    // The base destructor can still emit signals, when the members these handlers use are already
    // gone.
    disconnect(this, nullptr, this, nullptr);
    _removeOverlay();
}

int SimpleMentionTextField::_findLastAtSymbol(const QString& text, int cursor) {
    return mention_rules::findLastAtSymbol(text, cursor);
}

void SimpleMentionTextField::keyPressEvent(QKeyEvent* event) {
    // One line takes no line breaks.
    if (m_maxLines == 1 && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // An ignored key travels on to the parent widget.
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void SimpleMentionTextField::hideEvent(QHideEvent* event) {
    // The list floats over the window, not inside the field, so it would stay up when the field
    // hides.
    _hideSuggestions();
    QPlainTextEdit::hideEvent(event);
}

void SimpleMentionTextField::_onTextChanged() {
    const QString text = toPlainText();
    const int cursor = textCursor().position();
    // A change of the other view of a shared document, or a repeat of the same state.
    if (text == m_lastText && cursor == m_lastCursor)
        return;
    // One keystroke can emit both signals; with the state recorded, the second call returns early
    // instead of repeating the search.
    m_lastText = text;
    m_lastCursor = cursor;
    const int at = _findLastAtSymbol(text, cursor);
    if (at < 0 || !isVisible()) {
        _hideSuggestions();
        return;
    }
    // In "hi @al" with cursor 6, at is 3 and the query is "al". A bare "@" searches with an empty
    // query.
    spawn(_searchUsers(text.mid(at + 1, cursor - at - 1)), u"mention search"_s);
}

QCoro::Task<> SimpleMentionTextField::_searchUsers(QString query) {
    if (!m_search)
        co_return;
    const Generation::Ticket ticket = m_searches.next();
    QPointer self{this};
    m_isLoading = true;
    _showSuggestions();
    // The local copy keeps whatever the function owns alive during the await, even if the field is
    // destroyed.
    const MentionSearchApi::Search search = m_search;
    QList<MentionUser> users;
    bool failed = false;
    try {
        users = co_await search(query, kSearchLimit);
    } catch (const std::exception& e) {
        qCDebug(lcMentionField) << "mention search failed:" << ErrorUtils::errorText(e);
        failed = true;
    }
    // Must come before any use of a member or signal after the await.
    if (!self)
        co_return;
    // A newer search or a hide has set the state since, so m_isLoading and the list are left as
    // they are.
    if (!ticket.isCurrent()) {
        Q_EMIT searchFinished(query, false);
        co_return;
    }
    m_isLoading = false;
    if (failed) {
        _hideSuggestions();
    } else {
        m_suggestions = users;
        _showSuggestions();
    }
    Q_EMIT searchFinished(query, true);
}

void SimpleMentionTextField::_showSuggestions() {
    if (m_suggestions.isEmpty() && !m_isLoading) {
        // Nobody found: the list says so when one is up; none is opened for it.
        if (m_overlayEntry)
            m_overlayEntry->setContent({}, false);
        return;
    }
    if (!m_overlayEntry) {
        QPointer self{this};
        m_overlayEntry = new MentionSuggestionList([self](const MentionUser& user) {
            if (self)
                self->_selectUser(user);
        });
        Overlay::insert(window(), m_overlayEntry,
                        [self](const QSize& windowSize, QWidget* entry) -> QRect {
                            if (!self)
                                return {};
                            // In a 400 by 800 window, with the field's top at 700 and a list 250
                            // high, the height is cut to 200 and y to 600, which keeps the list
                            // inside the window.
                            const QPoint top = self->mapTo(self->window(), QPoint(0, 0));
                            const int width = qMax(120, windowSize.width() - 32);
                            const int height = qMin(200, entry->sizeHint().height());
                            const int y = qMin(top.y() + 50, windowSize.height() - height);
                            return QRect(16, qMax(0, y), width, height);
                        });
    }
    // While a new search runs, earlier rows stay up; the spinner shows only when there are none.
    m_overlayEntry->setContent(m_suggestions, m_isLoading && m_suggestions.isEmpty());
    m_overlayEntry->show();
    Overlay::relayout(window());
}

void SimpleMentionTextField::_selectUser(const MentionUser& user) {
    const QString text = toPlainText();
    const int cursor = textCursor().position();
    // Looked up afresh, since text and cursor can differ from those the search began with.
    const int at = _findLastAtSymbol(text, cursor);
    if (at < 0) {
        _hideSuggestions();
        return;
    }
    const QString handle = mention_rules::handleFor(user);
    // Only the typed mention is replaced, so the rest of the document keeps its undo steps.
    QTextCursor edit = textCursor();
    edit.setPosition(at);
    edit.setPosition(cursor, QTextCursor::KeepAnchor);
    edit.insertText(u"@"_s + handle + u' ');
    QTextCursor after = textCursor();
    // The 2 counts the "@" and the space: with at 3 and handle "ali" the cursor goes to 8. That
    // space also ends the mention.
    after.setPosition(at + int(handle.size()) + 2);
    setTextCursor(after);
    _hideSuggestions();
}

void SimpleMentionTextField::_hideSuggestions() {
    // A search still under way must not bring the list back.
    m_searches.invalidate();
    m_isLoading = false;
    m_suggestions.clear();
    _removeOverlay();
}

void SimpleMentionTextField::_removeOverlay() {
    if (m_overlayEntry)
        Overlay::remove(m_overlayEntry);
    // The pointer would clear itself only once the list is deleted; clearing it now makes the next
    // show build a new one.
    m_overlayEntry = nullptr;
}

} // namespace halvio
