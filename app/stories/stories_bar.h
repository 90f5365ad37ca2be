#pragma once

#include "app/stories/story.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class QToolButton;

namespace halvio {

class StoriesStream;
struct StoriesContext;

// The strip of stories at the top of the feed: an add card, then one card per author with that
// author's newest active story, in the order of the newest stories. It follows the live list and
// subscribes anew whenever the refresh counter changes; its close button hides every bar until
// the next start.
class StoriesBar : public QWidget {
    Q_OBJECT
public:
    explicit StoriesBar(StoriesContext& context, QWidget* parent = nullptr);

    // One story per author, newest author first; expired stories left out.
    static QList<Story> groupByAuthor(const QList<Story>& stories, const QDateTime& now);

    // The stories shown (one per author) and whether skeleton cards stand in for them.
    const QList<Story>& shown() const { return m_shown; }
    bool showsSkeletons() const { return m_skeletons; }

Q_SIGNALS:
    // A new list was drawn.
    void listShown();

private:
    void subscribe();
    void showStories(const QList<Story>& stories);
    void showSkeletons();
    void rebuild();
    void openViewer(const QString& userId);
    void openAddSheet();

    StoriesContext& m_context;
    QPointer<StoriesStream> m_stream;
    QWidget* m_body;
    QWidget* m_strip;
    QHBoxLayout* m_cards;
    QScrollArea* m_scroll;
    QToolButton* m_close;
    QList<Story> m_shown;
    bool m_skeletons = true;
};

} // namespace halvio
