#pragma once

#include "app/composer/drafts/draft_entry.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace halvio {

class Box;
class DraftRow;

// The card of the home feed that lists the drafts kept on the device and reopens one in its
// composer. It reads the box when created, on "تحديث", after a delete and after a publish from
// a composer it opened; with no drafts it takes no space.
class DraftsWidget : public QWidget {
    Q_OBJECT
public:
    struct Services {
        Box* box = nullptr;
        std::function<QString()> userId;
        // The draft composer over `context`; `onPosted` runs after a publish from it.
        std::function<void(QWidget* context, std::function<void()> onPosted)> openMainComposer;
        // The main composer for a space; empty while no area provides it (the draft is listed
        // but does not open).
        std::function<void(QWidget* context, QString spaceId, QString spaceName,
                           std::function<void()> onPosted)>
            openSpaceComposer;
        std::function<QDateTime()> now;
    };

    explicit DraftsWidget(Services services, QWidget* parent = nullptr);

    void _loadDrafts();
    void _openDraft(const DraftEntry& draft);
    void _deleteDraft(const DraftEntry& draft);
    QString _formatTimestamp(const std::optional<QString>& timestamp) const;

    const QList<DraftEntry>& drafts() const { return _drafts; }
    QList<DraftRow*> rows() const;

private:
    void rebuild();

    Services m_services;
    QList<DraftEntry> _drafts;
    QWidget* m_card = nullptr;
    QLabel* m_header = nullptr;
    QVBoxLayout* m_rows = nullptr;
};

} // namespace halvio
