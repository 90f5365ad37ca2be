/*
 * Builds a row widget for each tool from one look table and shows the rows as a full list or a
 * compact strip. A tap goes from the row through trigger(), which drops disabled tools, to the
 * triggered signal. A change of form, recording or before/after state rebuilds both pages of the
 * stack, while enabling or disabling a tool only edits the existing row. Row pointers taken from
 * toolWidget() therefore go stale at the next rebuild.
 */
#include "app/publishing/space_composer_toolbar.h"

#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

struct ToolLook {
    const char16_t* shortLabel;
    const char16_t* longLabel;
    const char16_t* icon;
    QRgb color;
};

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a Tool is added. The return after it covers values outside the enum with empty strings, not null
// pointers.
ToolLook toolLook(SpaceComposerToolbar::Tool tool) {
    using T = SpaceComposerToolbar::Tool;
    switch (tool) {
    case T::Image:
        return {u"صورة", u"إضافة صورة", u"image", 0xFF43A047};
    case T::Video:
        return {u"فيديو", u"إضافة فيديو", u"videocam", 0xFFE53935};
    case T::Voice:
        return {u"تسجيل", u"تسجيل صوتي", u"mic", 0xFF00897B};
    case T::Feeling:
        return {u"شعور ونشاط", u"شعور ونشاط", u"sentiment_satisfied", 0xFFD81B60};
    case T::Mention:
        return {u"إشارة", u"إشارة", u"alternate_email", 0xFF3949AB};
    case T::Location:
        return {u"الموقع", u"الموقع", u"place", 0xFFFB8C00};
    case T::Link:
        return {u"رابط", u"رابط", u"link", 0xFF1E88E5};
    case T::Sticker:
        return {u"ملصقات", u"ملصقات", u"gif", 0xFF00ACC1};
    case T::Color:
        return {u"لون", u"اختيار لون الخلفية", u"palette", 0xFF8E24AA};
    case T::File:
        return {u"رفع ملف", u"رفع ملف", u"attach_file", 0xFF6D4C41};
    case T::BeforeAfter:
        return {u"قبل / بعد", u"قبل / بعد", u"compare_arrows", 0xFF9E9E9E};
    case T::Live:
        return {u"بث", u"بدء بث مباشر", u"live_tv", 0xFFD81B60};
    }
    return {u"", u"", u"", 0};
}

// One tappable tool; a disabled one swallows the tap.
class ToolRow : public QWidget {
public:
    ToolRow(std::function<void()> onTap, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }
    // Set by makeTool() and kept current by setToolEnabled(), so a tool can be switched without
    // rebuilding its row.
    bool active = true;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The position check drops a press that was dragged off the row before release. The
        // callback may rebuild the toolbar and retire this very row, so nothing is done with the
        // row after it.
        if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && active && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

const QList<SpaceComposerToolbar::Tool>& SpaceComposerToolbar::tools() {
    static const QList<Tool> all{Tool::Image,   Tool::Video,    Tool::Voice,       Tool::Feeling,
                                 Tool::Mention, Tool::Location, Tool::Link,        Tool::Sticker,
                                 Tool::Color,   Tool::File,     Tool::BeforeAfter, Tool::Live};
    return all;
}

QString SpaceComposerToolbar::shortLabel(Tool tool) {
    return QString::fromUtf16(toolLook(tool).shortLabel);
}

QString SpaceComposerToolbar::longLabel(Tool tool) {
    return QString::fromUtf16(toolLook(tool).longLabel);
}

SpaceComposerToolbar::SpaceComposerToolbar(QWidget* parent)
    : QWidget(parent)
    , m_stack(new QStackedWidget)
    , m_toggle(new QPushButton) {
    setObjectName(u"spaceComposerToolbar"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_stack);
    m_toggle->setObjectName(u"toolsToggle"_s);
    m_toggle->setFlat(true);
    connect(m_toggle, &QPushButton::clicked, this, [this] { setExpanded(!m_expanded); });
    layout->addWidget(m_toggle, 0, Qt::AlignHCenter);
    // rebuild() fills m_stack and labels m_toggle, so both must exist by now. m_expanded starts
    // true, which makes the first build the full list.
    rebuild();
}

QWidget* SpaceComposerToolbar::makeTool(Tool tool, bool full) {
    const ToolLook look = toolLook(tool);
    QColor color = QColor::fromRgba(look.color);
    // The last matching test wins: a recording Voice tool turns from teal to red, but a dark theme
    // then replaces that red, like the colour of the other tools, with light grey.
    if (tool == Tool::Voice && m_recording)
        color = QColor(0xE5, 0x39, 0x35);
    if (tool == Tool::BeforeAfter && m_beforeAfter)
        color = QColor(0xF4, 0x51, 0x1E);
    if (ThemeData::of(this).isDark())
        color = QColor(0xBD, 0xBD, 0xBD);
    auto* row = new ToolRow([this, tool] { trigger(tool); });
    // The name carries the enum's number, so Sticker, the eighth entry, is tool_7; reordering Tool
    // renames the rows.
    row->setObjectName(u"tool_"_s + QString::number(int(tool)));
    row->setAccessibleName(full ? longLabel(tool) : shortLabel(tool));
    row->active = !m_disabled.contains(tool);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(8, full ? 8 : 4, 8, full ? 8 : 4);
    auto* icon = new QLabel;
    icon->setFixedWidth(28);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(Icons::pixmap(QString::fromUtf16(look.icon), color, 18));
    h->addWidget(icon);
    auto* label = new QLabel(full ? longLabel(tool) : shortLabel(tool));
    QFont f = label->font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    h->addWidget(label, full ? 1 : 0);
    if (full) {
        auto* chevron = new QLabel;
        chevron->setPixmap(Icons::pixmap(u"chevron_left"_s, ThemeData::of(this).colors.icon, 18));
        h->addWidget(chevron);
    }
    m_shown.append({tool, row});
    return row;
}

// Replaces both pages but fills only the one for the current form, so m_shown holds a single row
// per tool.
void SpaceComposerToolbar::rebuild() {
    m_shown.clear();
    if (m_full) {
        m_stack->removeWidget(m_full);
        // removeWidget() takes the page out of the stack without deleting it. Deletion is deferred
        // because a row's tap handler may still be running when its signal leads to setRecording()
        // or setBeforeAfter().
        m_full->deleteLater();
    }
    if (m_compact) {
        m_stack->removeWidget(m_compact);
        m_compact->deleteLater();
    }
    m_full = new QWidget;
    m_full->setObjectName(u"toolsFull"_s);
    auto* list = new QVBoxLayout(m_full);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    const QList<Tool>& all = tools();
    // In compact form the condition fails at once and this page stays empty. Otherwise the twelve
    // rows get eleven lines between them.
    for (int i = 0; m_expanded && i < all.size(); ++i) {
        if (i > 0) {
            auto* line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            line->setFixedHeight(1);
            line->setStyleSheet(u"color:palette(mid);"_s);
            list->addWidget(line);
        }
        list->addWidget(makeTool(all.at(i), true));
    }
    m_compact = new QScrollArea;
    m_compact->setObjectName(u"toolsCompact"_s);
    m_compact->setFrameShape(QFrame::NoFrame);
    m_compact->setWidgetResizable(true);
    m_compact->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    if (!m_expanded)
        for (Tool t : all)
            row->addWidget(makeTool(t, false));
    row->addStretch(1);
    m_compact->setWidget(strip);
    m_compact->setFixedHeight(strip->sizeHint().height() + 14);
    m_stack->addWidget(m_full);
    m_stack->addWidget(m_compact);
    m_stack->setCurrentWidget(m_expanded ? static_cast<QWidget*>(m_full) : m_compact);
    // The height follows the visible page; left alone, a stack sizes itself for the larger of its
    // pages.
    m_stack->setFixedHeight(m_stack->currentWidget()->sizeHint().height());
    m_toggle->setText(m_expanded ? u"إخفاء الأدوات"_s : u"إظهار الأدوات"_s);
    m_toggle->setIcon(Icons::icon(m_expanded ? u"keyboard_arrow_down"_s : u"keyboard_arrow_up"_s,
                                  ThemeData::of(this).colors.icon, 18));
}

void SpaceComposerToolbar::setExpanded(bool expanded) {
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    rebuild();
    // Emitted after the rebuild, so a listener that calls toolWidget() gets the new rows.
    Q_EMIT expandedChanged(expanded);
}

void SpaceComposerToolbar::setToolEnabled(Tool tool, bool enabled) {
    // This guard also keeps duplicates out of m_disabled.
    if (enabled == !m_disabled.contains(tool))
        return;
    if (enabled)
        m_disabled.removeAll(tool);
    else
        m_disabled.append(tool);
    // The cast holds because makeTool() is the only place that adds to m_shown, and it adds
    // ToolRow objects.
    for (const auto& [t, w] : m_shown)
        if (t == tool)
            static_cast<ToolRow*>(w)->active = enabled;
}

bool SpaceComposerToolbar::isToolEnabled(Tool tool) const {
    return !m_disabled.contains(tool);
}

void SpaceComposerToolbar::setRecording(bool recording) {
    if (m_recording == recording)
        return;
    m_recording = recording;
    rebuild();
}

void SpaceComposerToolbar::setBeforeAfter(bool on) {
    if (m_beforeAfter == on)
        return;
    m_beforeAfter = on;
    rebuild();
}

void SpaceComposerToolbar::trigger(Tool tool) {
    // Tested again although the row checks its own flag, because trigger() is public and can be
    // called without a tap.
    if (!isToolEnabled(tool))
        return;
    Q_EMIT triggered(tool);
}

QWidget* SpaceComposerToolbar::toolWidget(Tool tool) const {
    for (const auto& [t, w] : m_shown)
        if (t == tool)
            return w;
    return nullptr;
}

} // namespace halvio
