#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;
class QStackedWidget;

namespace halvio {

// The fourteen tools of the draft composer in their two layouts, the grid of four rows and
// the compact scrolling row, with the toggle between them. A tool reports a tap or a long
// press; the sheet decides what it does.
class ComposerTools : public QWidget {
    Q_OBJECT
public:
    enum class Tool {
        Image,
        BeforeAfter,
        Video,
        Audio,
        Link,
        Slider,
        Color,
        Voice,
        Feeling,
        Mention,
        Sticker,
        Live,
        Story,
        Article,
    };
    struct ToolData {
        Tool tool;
        QString key; // object names: "grid_<key>", "compact_<key>"
        QString label;
        QString icon;
        QColor color;
    };

    explicit ComposerTools(QWidget* parent = nullptr);

    // In the order of the compact row.
    static const QList<ToolData>& tools();
    // The grid's rows, each read from right to left.
    static const QList<QList<Tool>>& gridRows();

    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // The compact row's before/after button is deep orange while the mode is on.
    void setBeforeAfter(bool on);
    // Tools that publish at once are off while a publish runs.
    void setPublishing(bool publishing);

    QPushButton* toolButton(Tool tool, bool grid) const;

Q_SIGNALS:
    void triggered(halvio::ComposerTools::Tool tool);
    void longPressed(halvio::ComposerTools::Tool tool);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* makeButton(const ToolData& data, bool grid);
    void fitStack();

    QStackedWidget* m_stack;
    QPushButton* m_toggle;
    QList<QPushButton*> m_grid;
    QList<QPushButton*> m_compact;
    bool m_expanded = true;
};

} // namespace halvio
