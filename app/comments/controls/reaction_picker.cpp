/*
 * Loads the reaction catalogue, groups it by category and shows it as side-by-side columns of
 * tappable tiles. The constructor puts up a spinner and queues _load; once the catalogue arrives,
 * _load fills _byCategory and buildLoaded replaces the spinner body with the panel. A tap goes
 * from FeelingTile to the handler made in _buildItem, which calls the callback first and then
 * emits selected. pick builds on that signal: it stores the first entry, closes the sheet and
 * returns the entry to its awaiting caller.
 */
#include "app/comments/controls/reaction_picker.h"

#include "app/core/app_theme.h"
#include "app/core/loading_spinner.h"
#include "app/reactions/reaction_icon.h"
#include "app/reactions/reaction_service.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// One tile: reports a tap on any part of it.
class FeelingTile : public QFrame {
public:
    FeelingTile(std::function<void()> onTap, QWidget* parent)
        : QFrame(parent)
        , m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Acts on release, so dragging off the tile before letting go cancels the tap.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            m_onTap)
            m_onTap();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

ReactionPicker::ReactionPicker(OnSelected onSelected, supabase::SupabaseClient& client,
                               QWidget* parent)
    : QWidget(parent)
    , m_onSelected(std::move(onSelected))
    , m_client(client)
    , _service(std::make_unique<ReactionService>(client)) {
    setObjectName(u"feelingPicker"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_body = new QWidget(this);
    m_body->setFixedHeight(240);
    auto* loading = new QVBoxLayout(m_body);
    auto* spinner = new LoadingSpinner(32);
    spinner->setObjectName(u"feelingPickerSpinner"_s);
    loading->addWidget(spinner, 0, Qt::AlignCenter);
    column->addWidget(m_body);
    // Runs from the event loop, after the constructor has returned. With this as context, the call
    // is dropped if the picker is destroyed first.
    QTimer::singleShot(0, this, [this] { spawn(_load(), u"feeling picker"_s); });
}

// Defined here because unique_ptr needs the complete ReactionService to delete it, and the header
// only declares that class.
ReactionPicker::~ReactionPicker() = default;

ReactionPicker::Groups ReactionPicker::groupByCategory(const QList<ReactionModel>& catalogue) {
    Groups groups;
    // Entries A (feeling), B (mood), C (feeling) become feeling: A, C and then mood: B.
    for (const ReactionModel& entry : catalogue) {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&entry](const auto& g) { return g.first == entry.category; });
        if (group == groups.end()) {
            groups.append({entry.category, {}});
            // append may move the storage, so the iterator is taken anew.
            group = groups.end() - 1;
        }
        group->second.append(entry);
    }
    return groups;
}

QString ReactionPicker::_localizedCategoryLabel(const QString& category) {
    // Only this comparison ignores case. Grouping does not, so "Mood" and "mood" form two columns
    // with the same label; an unknown category is shown as written.
    const QString key = category.toLower();
    if (key == u"feeling")
        return u"المشاعر"_s;
    if (key == u"mood")
        return u"المزاج"_s;
    if (key == u"positive")
        return u"الإيجابية"_s;
    if (key == u"negative")
        return u"السلبيات"_s;
    if (key == u"activity")
        return u"الأنشطة"_s;
    return category;
}

// The 24 matches the panel's two 12-px margins and the 16 a column's two 8-px ones. For 1280 this
// gives 1256 / 2 - 16 = 612, so two columns of 628 fill the panel.
int ReactionPicker::columnWidth(int screenWidth) {
    return (screenWidth - 24) / 2 - 16;
}

QCoro::Task<> ReactionPicker::_load() {
    QPointer self{this};
    const QList<ReactionModel> catalogue = co_await _service->fetchCatalog();
    // The picker can be destroyed while the fetch is awaited, so members are touched only after
    // this check.
    if (!self)
        co_return;
    _byCategory = groupByCategory(catalogue);
    _loading = false;
    buildLoaded();
}

// Needs _byCategory filled first. An empty catalogue gives a panel with the header and no columns.
void ReactionPicker::buildLoaded() {
    const QWidget* screen = window();
    const int screenWidth = screen ? screen->width() : 1280;
    const int screenHeight = screen ? screen->height() : 720;
    // Also deletes the spinner inside and frees the body's place in the layout for the panel.
    delete m_body;
    m_body = new QWidget(this);
    m_body->setObjectName(u"feelingPickerPanel"_s);
    m_body->setFixedHeight(int(0.65 * screenHeight));
    layout()->addWidget(m_body);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    // Offsets the close button at the other end, which keeps the title near the middle.
    header->addSpacing(40);
    header->addStretch(1);
    auto* title = new QLabel(u"اختر شعور أو نشاط"_s, m_body);
    title->setFont(ThemeData::of(title).font({16, QFont::Bold, {}}));
    header->addWidget(title);
    header->addStretch(1);
    auto* close = new QToolButton(m_body);
    close->setObjectName(u"feelingPickerClose"_s);
    close->setIcon(Icons::icon(u"close"_s, palette().color(QPalette::WindowText), 24));
    close->setAccessibleName(u"إغلاق"_s);
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] { closeSheet(this); });
    header->addWidget(close);
    column->addLayout(header);

    auto* scroll = new QScrollArea(m_body);
    scroll->setObjectName(u"feelingPickerColumns"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // This area scrolls sideways across the columns; each column has its own area that scrolls
    // vertically.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    // At least 80 px even in a very narrow window.
    const int width = std::max(80, columnWidth(screenWidth));
    for (const auto& [category, entries] : _byCategory) {
        auto* categoryColumn = new QWidget(row);
        categoryColumn->setObjectName(u"feelingColumn"_s);
        categoryColumn->setFixedWidth(width + 16);
        auto* c = new QVBoxLayout(categoryColumn);
        c->setContentsMargins(8, 0, 8, 0);
        c->setSpacing(8);
        auto* label = new QLabel(_localizedCategoryLabel(category), categoryColumn);
        label->setObjectName(u"feelingColumnLabel"_s);
        label->setStyleSheet(u"font-weight: 700;"_s);
        c->addWidget(label);
        auto* list = new QScrollArea(categoryColumn);
        list->setFrameShape(QFrame::NoFrame);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setWidgetResizable(true);
        auto* tiles = new QWidget;
        auto* t = new QVBoxLayout(tiles);
        t->setContentsMargins(0, 0, 0, 4);
        t->setSpacing(10);
        for (const ReactionModel& entry : entries)
            t->addWidget(_buildItem(entry, width, tiles));
        t->addStretch(1);
        list->setWidget(tiles);
        c->addWidget(list, 1);
        rowLayout->addWidget(categoryColumn, 0, Qt::AlignTop);
    }
    rowLayout->addStretch(1);
    scroll->setWidget(row);
    column->addWidget(scroll, 1);
    // A child created after its parent became visible starts hidden.
    m_body->show();
}

QWidget* ReactionPicker::_buildItem(const ReactionModel& entry, int width, QWidget* parent) {
    const ReactionModel chosen = entry;
    auto* tile = new FeelingTile(
        [this, chosen] {
            // The callback may destroy the picker, so the signal is sent only if it still exists.
            QPointer self{this};
            if (m_onSelected)
                m_onSelected(chosen);
            if (self)
                Q_EMIT selected(chosen);
        },
        parent);
    tile->setObjectName(u"feelingTile"_s);
    tile->setAccessibleName(entry.title);
    // A width of 612 gives a height of 153; at 80 a quarter would be 20, so the minimum of 28
    // applies.
    tile->setFixedSize(width, std::max(28, width / 4));
    AppTheme::onThemeChange(tile, [tile] {
        tile->setStyleSheet(u"QFrame#feelingTile { background: %1; border-radius: 8px; }"_s.arg(
            AppTheme::css(ThemeData::of(tile).colors.card)));
    });
    auto* shadow = new QGraphicsDropShadowEffect(tile);
    shadow->setColor(QColor(0, 0, 0, 8));
    shadow->setOffset(0, 1);
    shadow->setBlurRadius(4);
    tile->setGraphicsEffect(shadow);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(6);
    row->addStretch(1);
    auto* icon = new ReactionIcon(entry.icon, entry.title, 18, {}, tile);
    // Lets taps on the icon fall through to the tile.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    auto* title = new QLabel(entry.title, tile);
    title->setObjectName(u"feelingTileTitle"_s);
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(ThemeData::of(tile).font({13, QFont::DemiBold, {}}));
    AppTheme::onThemeChange(title, [title] {
        title->setStyleSheet(
            u"color: %1;"_s.arg(AppTheme::css(ThemeData::of(title).colors.textPrimary)));
    });
    // Without a title the icon alone sits centred between the two stretches.
    title->setVisible(!entry.title.isEmpty());
    row->addWidget(title);
    row->addStretch(1);
    return tile;
}

QCoro::Task<std::optional<ReactionModel>> ReactionPicker::pick(QWidget* context,
                                                               supabase::SupabaseClient& client) {
    if (!context)
        co_return std::nullopt;
    // Shared by this coroutine and the handler, so the choice can still be read once the picker is
    // gone.
    auto chosen = std::make_shared<std::optional<ReactionModel>>();
    auto* picker = new ReactionPicker({}, client);
    QObject::connect(picker, &ReactionPicker::selected, picker,
                     [chosen, picker](const ReactionModel& entry) {
                         // Further taps while the sheet is closing must not replace the first
                         // choice.
                         if (chosen->has_value())
                             return;
                         *chosen = entry;
                         closeSheet(picker, true);
                     });
    BottomSheetOptions options;
    options.maxHeightFraction = 0.9;
    const PageResult result = showBottomSheet(context, picker, options);
    // Waits for the sheet to end; its own result is not used, as chosen holds the outcome.
    co_await result;
    co_return *chosen;
}

} // namespace halvio
