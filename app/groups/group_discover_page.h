#pragma once

#include "app/groups/group_discover_entry.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QTimer;
class QVBoxLayout;

namespace halvio {

class GroupService;

// The groups discovery offers, searched by name or description: each opens (a group of the
// user's), joins at once (public), or asks to join with answers to its questions (private).
class GroupDiscoverPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        GroupService* service = nullptr; // required
        std::function<void(QWidget*, const ChatGroup&)> openGroup;
        // The answers of a join request, by question; none when cancelled. Null: the page's
        // own dialog.
        std::function<QCoro::Task<std::optional<QList<QPair<QString, QString>>>>(
            QWidget*, const ChatGroup&, QStringList)>
            askAnswers;
    };
    explicit GroupDiscoverPage(Options options, QWidget* parent = nullptr);

    const QList<GroupDiscoverEntry>& results() const { return m_results; }
    QCoro::Task<> _load();
    QCoro::Task<> _joinOrRequest(GroupDiscoverEntry entry);
    void _onSearchChanged(const QString& text);

private:
    QCoro::Task<std::optional<QList<QPair<QString, QString>>>> askInDialog(ChatGroup group,
                                                                           QStringList questions);
    void show();

    Options m_options;
    std::optional<QString> m_myId;
    QString m_query;
    QList<GroupDiscoverEntry> m_results;
    QHash<QString, QString> m_answers; // typed answers by question, kept while the page lives
    bool m_loading = true;
    bool m_busy = false;
    QLineEdit* m_search = nullptr;
    QTimer* m_debounce = nullptr;
    QLabel* m_message = nullptr;
    QVBoxLayout* m_rows = nullptr;
};

} // namespace halvio
