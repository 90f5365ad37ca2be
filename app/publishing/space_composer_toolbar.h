#pragma once

#include <QList>
#include <QWidget>

class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QHBoxLayout;

namespace halvio {

// The main composer's twelve tools, as a full list with long labels or as a compact scrolling
// row with short labels, and the button that switches between them. A disabled tool looks the
// same and does nothing when tapped.
class SpaceComposerToolbar : public QWidget {
    Q_OBJECT
public:
    enum class Tool {
        Image,
        Video,
        Voice,
        Feeling,
        Mention,
        Location,
        Link,
        Sticker,
        Color,
        File,
        BeforeAfter,
        Live
    };
    static const QList<Tool>& tools();
    static QString shortLabel(Tool tool);
    static QString longLabel(Tool tool);

    explicit SpaceComposerToolbar(QWidget* parent = nullptr);

    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    void setToolEnabled(Tool tool, bool enabled);
    bool isToolEnabled(Tool tool) const;
    void setRecording(bool recording);
    void setBeforeAfter(bool on);
    void trigger(Tool tool);
    QPushButton* toggleButton() const { return m_toggle; }
    // The row of a tool in the form shown now.
    QWidget* toolWidget(Tool tool) const;

Q_SIGNALS:
    void triggered(halvio::SpaceComposerToolbar::Tool tool);
    void expandedChanged(bool expanded);

private:
    void rebuild();
    QWidget* makeTool(Tool tool, bool full);

    bool m_expanded = true;
    bool m_recording = false;
    bool m_beforeAfter = false;
    QList<Tool> m_disabled;
    QStackedWidget* m_stack;
    QWidget* m_full = nullptr;
    QScrollArea* m_compact = nullptr;
    QPushButton* m_toggle;
    QList<QPair<Tool, QWidget*>> m_shown;
};

} // namespace halvio
