#pragma once

#include "app/composer/mention/mention_search_api.h"
#include "app/composer/mention/mention_suggestion_list.h"
#include "app/composer/mention/mention_user.h"
#include "platform/async/generation.h"

#include <QCoroTask>
#include <QPlainTextEdit>
#include <QPointer>

#include <functional>

class QTextDocument;

namespace halvio {

// A borderless text field that suggests people while a mention ("@" and what follows up to
// the cursor) is typed, in a list floating under it; choosing one writes "@handle ". The
// field only edits the caller's document: it records no mention anywhere. Every change of
// the mention starts a search and only the newest one's answer is shown, so a slow answer for
// an older query never replaces the list of the query typed now.
class SimpleMentionTextField : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kSearchLimit = 10;

    // `controller` is the caller's (it owns it); `maxLines` 1 gives a one-line field.
    SimpleMentionTextField(QTextDocument* controller, const QString& hintText, int maxLines,
                           std::function<void(const QString&)> onChanged,
                           MentionSearchApi::Search search, QWidget* parent = nullptr);
    ~SimpleMentionTextField() override;

    static int _findLastAtSymbol(const QString& text, int cursor);

    void _selectUser(const MentionUser& user);
    const QList<MentionUser>& _suggestions() const { return m_suggestions; }
    bool _isLoading() const { return m_isLoading; }
    // The floating list while it is shown.
    MentionSuggestionList* suggestionList() const { return m_overlayEntry; }

Q_SIGNALS:
    // A search's answer was taken (or dropped as stale: `applied` false).
    void searchFinished(const QString& query, bool applied);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void _onTextChanged();
    QCoro::Task<> _searchUsers(QString query);
    void _showSuggestions();
    void _hideSuggestions();
    void _removeOverlay();

    std::function<void(const QString&)> m_onChanged;
    MentionSearchApi::Search m_search;
    int m_maxLines;
    Generation m_searches;
    QList<MentionUser> m_suggestions;
    bool m_isLoading = false;
    QPointer<MentionSuggestionList> m_overlayEntry;
    QString m_lastText;
    int m_lastCursor = -1;
};

} // namespace halvio
