#pragma once

#include "app/comments/controls/reaction_details_rules.h"

#include <QMap>
#include <QString>
#include <QWidget>

class QStackedWidget;
class QTabBar;

namespace halvio {

class FollowRequestService;

// Who reacted to a post, in pages: everybody first, then one page per kind of the post's
// counts, largest count first. The tabs show the counts the sheet was opened with.
class ReactionDetailsSheet : public QWidget {
    Q_OBJECT

public:
    ReactionDetailsSheet(ReactionDetailsRules::ReactorsByKind loaded,
                         QMap<ReactionType, int> counts, QString currentUserId,
                         FollowRequestService& follows, QWidget* parent = nullptr);

    const QList<ReactionType>& pageKinds() const { return m_kinds; }
    int currentPage() const;
    void showPage(int page);
    // The rows a page lists (page 0: everybody), in display order.
    QList<ReactionDetailsEntry> rowsOf(int page) const;

    // The picture of a kind at `size`: its animation played once, else its still.
    static QWidget* _reactionAssetWidget(ReactionType kind, int size, QWidget* parent);

private:
    QWidget* _buildAllUsersList();
    QWidget* _buildUsersList(ReactionType kind);
    QWidget* buildList(const QList<ReactionDetailsEntry>& rows, const QString& emptyText,
                       const QString& objectName);
    QWidget* buildRow(const ReactionDetailsEntry& entry, QWidget* parent);

    ReactionDetailsRules::ReactorsByKind m_loaded;
    FollowRequestService& m_follows;
    QMap<ReactionType, int> m_counts;
    QString m_currentUserId;
    QList<ReactionType> m_kinds;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
};

} // namespace halvio
