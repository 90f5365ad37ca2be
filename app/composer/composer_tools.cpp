/*
 * Shows one table of tools twice, as a grid of tiles and as a compact scrolling row, and turns
 * presses into signals. The constructor makes a button for each tool in both layouts through
 * makeButton, which files it under the tool's enum value so that later calls can find it.
 * setExpanded picks the page of the stack and fitStack sizes the stack to that page; a resize, or
 * a layout request from the grid while it is shown, runs fitStack again. A tap comes out as
 * triggered and a long hold as longPressed.
 */
#include "app/composer/composer_tools.h"

#include "app/composer/composer_action_tile.h"
#include "platform/ui/icons.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

constexpr QRgb kBeforeAfterOn = 0xFFFF5722;
constexpr QRgb kBeforeAfterOff = 0xFF9E9E9E;
constexpr int kLongPressMs = 500;

// Decides which buttons setPublishing turns off; a tool not named in this test stays usable while
// a publish runs.
bool toolPublishes(ComposerTools::Tool tool) {
    using T = ComposerTools::Tool;
    return tool == T::Voice || tool == T::Sticker || tool == T::Story || tool == T::Article;
}

QString toolStyle(const QColor& color, bool grid) {
    Q_UNUSED(color);
    return grid ? u"QPushButton{background:#FFFFFF;border-radius:12px;padding:0px;}"
                  "QLabel{background:transparent;color:#424242;}"
                  "QLabel:disabled{color:#BDBDBD;}"_s
                : u"QPushButton{background:#FFFFFF;color:#616161;border-radius:12px;"
                  "padding:6px;font-size:12px;font-weight:600;}"
                  "QPushButton:disabled{color:#BDBDBD;}"_s;
}

// The glyph's offset is half the space left over: 16 pixels in a circle of 32 start at 8, and 20
// in 40 start at 10. The pixmap is filled first because a new QPixmap holds undefined pixels.
QIcon toolIcon(const QString& name, const QColor& color, int circle, int glyph) {
    QPixmap pm(circle, circle);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(0, 0, circle, circle);
    const QPixmap g = Icons::pixmap(name, Qt::white, glyph);
    p.drawPixmap((circle - glyph) / 2, (circle - glyph) / 2, g);
    return QIcon(pm);
}

} // namespace

// Each entry must stand at the position of its enum value, because the constructor looks tools up
// with at(int(tool)): Tool::Link is 4 and is the fifth entry. A new tool has to take the same
// place in the enum and in this list.
const QList<ComposerTools::ToolData>& ComposerTools::tools() {
    static const QList<ToolData> list{
        {Tool::Image, u"image"_s, u"صورة"_s, u"photo"_s, QColor::fromRgba(0xFF4CAF50)},
        {Tool::BeforeAfter, u"beforeAfter"_s, u"قبل / بعد"_s, u"compare_arrows"_s,
         QColor::fromRgba(kBeforeAfterOn)},
        {Tool::Video, u"video"_s, u"فيديو"_s, u"videocam"_s, QColor::fromRgba(0xFFF44336)},
        {Tool::Audio, u"audio"_s, u"صوت"_s, u"library_music"_s, QColor::fromRgba(0xFFFF9800)},
        {Tool::Link, u"link"_s, u"رابط"_s, u"link"_s, QColor::fromRgba(0xFF2196F3)},
        {Tool::Slider, u"slider"_s, u"سلايدر صور"_s, u"slideshow"_s, QColor::fromRgba(0xFFFFC107)},
        {Tool::Color, u"color"_s, u"لون"_s, u"brush"_s, QColor::fromRgba(0xFF9C27B0)},
        {Tool::Voice, u"voice"_s, u"تسجيل"_s, u"mic"_s, QColor::fromRgba(0xFF009688)},
        {Tool::Feeling, u"feeling"_s, u"شعور ونشاط"_s, u"sentiment_satisfied"_s,
         QColor::fromRgba(0xFFE91E63)},
        {Tool::Mention, u"mention"_s, u"إشارة"_s, u"alternate_email"_s,
         QColor::fromRgba(0xFF3F51B5)},
        {Tool::Sticker, u"sticker"_s, u"ملصقات"_s, u"gif"_s, QColor::fromRgba(0xFF00BCD4)},
        {Tool::Live, u"live"_s, u"بث"_s, u"sensors"_s, QColor::fromRgba(0xFFE91E63)},
        {Tool::Story, u"story"_s, u"مشاركة القصة"_s, u"web_stories"_s,
         QColor::fromRgba(0xFF673AB7)},
        {Tool::Article, u"article"_s, u"مقال"_s, u"article"_s, QColor::fromRgba(0xFF3F51B5)},
    };
    return list;
}

// Each tool has to appear exactly once. A missing one would leave a null pointer in m_grid, which
// setPublishing and toolButton read by index; a repeated one would overwrite the slot of its first
// button.
const QList<QList<ComposerTools::Tool>>& ComposerTools::gridRows() {
    static const QList<QList<Tool>> rows{
        {Tool::Image, Tool::Video, Tool::Audio},
        {Tool::Slider},
        {Tool::Link, Tool::BeforeAfter, Tool::Color, Tool::Voice},
        {Tool::Live, Tool::Story, Tool::Article, Tool::Feeling, Tool::Mention, Tool::Sticker},
    };
    return rows;
}

ComposerTools::ComposerTools(QWidget* parent)
    : QWidget(parent)
    , m_stack(new QStackedWidget(this))
    , m_toggle(new QPushButton(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto* grid = new QWidget;
    auto* gridLayout = new QVBoxLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(6);
    // Sized before the first button is made, since makeButton writes into these lists by index.
    m_grid.resize(tools().size());
    m_compact.resize(tools().size());
    for (const QList<Tool>& row : gridRows()) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        QList<ComposerActionTile*> tiles;
        for (const Tool tool : row) {
            QPushButton* b = makeButton(tools().at(int(tool)), true);
            // As tall as the row: a row whose labels wrap keeps its tiles even.
            b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
            // Ignored width hints and equal stretch give the tiles of a row the same width
            // whatever their labels: six tiles across 630 pixels, with five gaps of 6, get 100
            // each.
            line->addWidget(b, 1);
            tiles.append(static_cast<ComposerActionTile*>(b));
        }
        ComposerActionTile::shareRow(tiles);
        gridLayout->addLayout(line);
    }

    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"composerCompactTools"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rowWidget = new QWidget;
    auto* rowLayout = new QHBoxLayout(rowWidget);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(6);
    for (const ToolData& data : tools())
        rowLayout->addWidget(makeButton(data, false));
    rowLayout->addStretch(1);
    scroll->setWidget(rowWidget);
    scroll->setFixedHeight(rowWidget->sizeHint().height() + 4);
    grid->setObjectName(u"composerToolGrid"_s);
    grid->installEventFilter(this);

    m_stack->addWidget(grid);
    m_stack->addWidget(scroll);
    layout->addWidget(m_stack);

    m_toggle->setObjectName(u"composerToolsToggle"_s);
    m_toggle->setFlat(true);
    auto* toggleRow = new QHBoxLayout;
    toggleRow->addWidget(m_toggle);
    toggleRow->addStretch(1);
    layout->addLayout(toggleRow);
    connect(m_toggle, &QPushButton::clicked, this, [this] { setExpanded(!m_expanded); });
    // Both calls need the finished pages and buttons. The second repaints the compact before/after
    // button grey, since the table gives it the orange of the mode being on.
    setExpanded(true);
    setBeforeAfter(false);
}

QPushButton* ComposerTools::makeButton(const ToolData& data, bool grid) {
    QPushButton* b = nullptr;
    if (grid) {
        b = new ComposerActionTile(toolIcon(data.icon, data.color, 40, 20).pixmap(40, 40),
                                   data.label);
    } else {
        b = new QPushButton(data.label);
        b->setIcon(toolIcon(data.icon, data.color, 32, 16));
        b->setIconSize(QSize(32, 32));
    }
    b->setObjectName((grid ? u"grid_"_s : u"compact_"_s) + data.key);
    b->setAccessibleName(b->objectName());
    b->setStyleSheet(toolStyle(data.color, grid));
    b->setCursor(Qt::PointingHandCursor);
    (grid ? m_grid : m_compact)[int(data.tool)] = b;

    // A press starts this 500 ms timer. If it fires first, longPressed goes out and the flag is
    // set, so the clicked that follows the release is swallowed; a tap of 200 ms stops the timer
    // and emits triggered.
    auto* hold = new QTimer(b);
    hold->setSingleShot(true);
    hold->setInterval(kLongPressMs);
    auto held = std::make_shared<bool>(false);
    const Tool tool = data.tool;
    // Clearing the flag at each press matters when a hold was released outside the button: no
    // clicked came to clear it, and the next tap would be swallowed.
    connect(b, &QPushButton::pressed, hold, [hold, held] {
        *held = false;
        hold->start();
    });
    connect(hold, &QTimer::timeout, this, [this, held, tool] {
        *held = true;
        Q_EMIT longPressed(tool);
    });
    connect(b, &QPushButton::clicked, this, [this, hold, held, tool] {
        hold->stop();
        if (*held) {
            *held = false;
            return;
        }
        Q_EMIT triggered(tool);
    });
    return b;
}

void ComposerTools::setExpanded(bool expanded) {
    m_expanded = expanded;
    m_stack->setCurrentIndex(expanded ? 0 : 1);
    m_toggle->setText(expanded ? u"إخفاء الأدوات"_s : u"إظهار الأدوات"_s);
    m_toggle->setIcon(Icons::icon(expanded ? u"keyboard_arrow_down"_s : u"keyboard_arrow_up"_s));
    m_stack->currentWidget()->adjustSize();
    fitStack();
    // The fade ends by removing the effect, which setGraphicsEffect deletes. A toggle during a
    // running fade replaces the effect and deletes the old one with its child animation, so the
    // old finished handler cannot strip the new effect.
    auto* fade = new QGraphicsOpacityEffect(m_stack);
    m_stack->setGraphicsEffect(fade);
    auto* anim = new QPropertyAnimation(fade, "opacity", fade);
    anim->setDuration(200);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    connect(anim, &QPropertyAnimation::finished, m_stack,
            [this] { m_stack->setGraphicsEffect(nullptr); });
    anim->start();
}

// A stacked widget takes its size hint from its largest page, so without the fixed height the
// compact row would stand in the space of the grid.
void ComposerTools::fitStack() {
    // The grid and the row take only the height they need, at the width they have.
    QWidget* shown = m_stack->currentWidget();
    const int width = m_stack->width() > 0 ? m_stack->width() : this->width();
    m_stack->setFixedHeight(shown->hasHeightForWidth() ? shown->heightForWidth(width)
                                                       : shown->sizeHint().height());
}

void ComposerTools::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitStack();
}

// The fit waits for the next turn of the event loop so that the grid can handle the layout request
// first; m_expanded is checked again because a toggle can come in between. The event is passed on,
// not consumed.
bool ComposerTools::eventFilter(QObject* watched, QEvent* event) {
    // A tile that stacks its label under its circle makes the grid taller, and one that lays
    // them side by side again makes it shorter.
    if (watched == m_stack->widget(0) && event->type() == QEvent::LayoutRequest && m_expanded)
        QTimer::singleShot(0, this, [this] {
            if (m_expanded)
                fitStack();
        });
    return QWidget::eventFilter(watched, event);
}

// Only the compact button changes; the grid tile keeps its colour. The property records the state
// on the button itself.
void ComposerTools::setBeforeAfter(bool on) {
    QPushButton* b = m_compact.at(int(Tool::BeforeAfter));
    b->setIcon(toolIcon(u"compare_arrows"_s,
                        QColor::fromRgba(on ? kBeforeAfterOn : kBeforeAfterOff), 32, 16));
    b->setProperty("beforeAfterOn", on);
}

void ComposerTools::setPublishing(bool publishing) {
    for (const ToolData& data : tools()) {
        if (!toolPublishes(data.tool))
            continue;
        m_grid.at(int(data.tool))->setEnabled(!publishing);
        m_compact.at(int(data.tool))->setEnabled(!publishing);
    }
}

QPushButton* ComposerTools::toolButton(Tool tool, bool grid) const {
    return (grid ? m_grid : m_compact).at(int(tool));
}

} // namespace halvio
