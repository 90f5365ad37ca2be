#pragma once

#include "app/stories/story.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace halvio {

struct StoriesContext;

// The reader's own stories, active and expired, as two grids of pictures ("الصور", "الفيديو");
// a tap steps through one grid's stories in a simple viewer.
class StoryArchivePage : public QWidget {
    Q_OBJECT
public:
    explicit StoryArchivePage(StoriesContext& context, QWidget* parent = nullptr);

    // Pictures and videos of a list, in its order; text stories in neither.
    static QList<Story> ofType(const QList<Story>& stories, StoryType type);

    enum class State { Loading, Failed, Loaded };
    State state() const { return m_state; }
    const QList<Story>& stories() const { return m_stories; }
    QCoro::Task<> reload();

Q_SIGNALS:
    void loaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showGrids();
    void squareCells(QWidget* area, int width);
    QWidget* grid(const QList<Story>& stories);
    QWidget* placeholders();

    StoriesContext& m_context;
    State m_state = State::Loading;
    QList<Story> m_stories;
    QTabBar* m_tabs;
    QStackedWidget* m_pages;
    QWidget* m_failure;
    QLabel* m_message;
    QPushButton* m_retry;
};

} // namespace halvio
