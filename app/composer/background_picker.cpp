/*
 * Lets the user pick a post's colour, font family and weight while a preview shows the result.
 * Each tap takes the same path: the handler stores the choice in m_state, passes it to its
 * callback if one is set, and calls refresh(), which updates the preview and the marks from
 * m_state. The family and weight buttons are created in the order of the ComposerRules lists and
 * refresh() pairs them by index, so both must walk the same lists. The closing buttons only end
 * the sheet; they call no callback.
 */
#include "app/composer/background_picker.h"

#include "app/composer/color_swatch.h"
#include "app/composer/composer_rules.h"
#include "app/core/app_theme.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/theme_data.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Puts the items in one horizontally scrolling line. The trailing stretch gathers them at the
// leading side when the strip is wider than they need. The height is measured only after the row
// is filled, since the strip's size hint comes from its items, and it is fixed with 16 px added
// because the vertical scroll bar is off.
QScrollArea* pickerStrip(const QList<QWidget*>& items) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(6);
    for (QWidget* w : items)
        row->addWidget(w);
    row->addStretch(1);
    scroll->setWidget(strip);
    scroll->setFixedHeight(strip->sizeHint().height() + 16);
    return scroll;
}

// A chip in `onColor` when picked, else on the theme's soft fill.
QString chipStyle(bool on, const QColor& onColor, const QWidget* context) {
    const QString chip =
        u"QPushButton{background:%1;color:%2;border-radius:14px;padding:4px 12px;}"_s;
    return on ? chip.arg(AppTheme::css(onColor), AppTheme::css(context, u"onScrim"_s))
              : chip.arg(AppTheme::css(context, u"softEdge"_s),
                         AppTheme::css(ThemeData::of(context).colors.textPrimary));
}

} // namespace

BackgroundPicker::BackgroundPicker(State state, Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_state(std::move(state))
    , m_callbacks(std::move(callbacks))
    , m_preview(new QLabel) {
    setObjectName(u"composerBackgroundPicker"_s);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(u"اختر خلفية وخط للمنشور"_s);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.2);
    title->setFont(tf);
    layout->addWidget(title);

    m_preview->setObjectName(u"backgroundPreview"_s);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setWordWrap(true);
    m_preview->setFixedHeight(150);
    auto* shadow = new QGraphicsDropShadowEffect(m_preview);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 120));
    m_preview->setGraphicsEffect(shadow);
    layout->addWidget(m_preview);

    layout->addWidget(new QLabel(u"الخلفيات:"_s));
    QList<QWidget*> swatches;
    for (const QColor& c : ComposerRules::solidColors()) {
        auto* s = new ColorSwatch({c}, QSize(50, 50), true, 3);
        // The colour is copied into the handler, which runs long after the loop variable is gone.
        connect(s, &ColorSwatch::tapped, this, [this, c] {
            m_state.color = c;
            if (m_callbacks.applyColor)
                m_callbacks.applyColor(c);
            refresh();
        });
        m_swatches.append(s);
        swatches.append(s);
    }
    layout->addWidget(pickerStrip(swatches));

    layout->addWidget(new QLabel(u"عائلة الخط:"_s));
    QList<QWidget*> families;
    for (const ComposerRules::FontChoice& f : ComposerRules::fontFamilies()) {
        auto* b = new QPushButton(f.name);
        // An empty family stands for the default font: its button is named "family_default" and
        // keeps the font it already has, while the others show their name in their own face.
        b->setObjectName(u"family_"_s + (f.family.isEmpty() ? u"default"_s : f.family));
        QFont font = b->font();
        if (!f.family.isEmpty())
            font.setFamily(ComposerRules::installedFamily(f.family));
        b->setFont(font);
        const QString family = f.family;
        connect(b, &QPushButton::clicked, this, [this, family] {
            m_state.fontFamily = family;
            if (m_callbacks.setFamily)
                m_callbacks.setFamily(family);
            refresh();
        });
        m_families.append(b);
        families.append(b);
    }
    layout->addWidget(pickerStrip(families));

    layout->addWidget(new QLabel(u"وزن الخط:"_s));
    QList<QWidget*> weights;
    for (const ComposerRules::WeightChoice& w : ComposerRules::fontWeights()) {
        auto* b = new QPushButton(w.name);
        b->setObjectName(u"weight_"_s + QString::number(w.weight));
        QFont font = b->font();
        // The number is cast straight to Qt's weight scale, so list values must lie within 1 to
        // 1000.
        font.setWeight(QFont::Weight(w.weight));
        b->setFont(font);
        const int weight = w.weight;
        connect(b, &QPushButton::clicked, this, [this, weight] {
            m_state.fontWeight = weight;
            if (m_callbacks.setWeight)
                m_callbacks.setWeight(weight);
            refresh();
        });
        m_weights.append(b);
        weights.append(b);
    }
    layout->addWidget(pickerStrip(weights));
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(u"إلغاء"_s);
    cancel->setObjectName(u"backgroundCancel"_s);
    auto* apply = new QPushButton(u"تطبيق"_s);
    apply->setObjectName(u"backgroundApply"_s);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, [this] { closeSheet(this); });
    connect(apply, &QPushButton::clicked, this, [this] { closeSheet(this, true); });
    // The first styling comes from the same code as later updates, so this call has to follow the
    // creation of the preview and all three groups.
    refresh();
}

void BackgroundPicker::refresh() {
    // With no colour chosen the preview borrows the first solid one, but no swatch is marked,
    // because the loop below also requires a stored colour. The list of solid colours must not be
    // empty.
    const QColor fill = m_state.color.value_or(ComposerRules::solidColors().first());
    QFont font = m_preview->font();
    if (!m_state.fontFamily.isEmpty())
        font.setFamily(ComposerRules::installedFamily(m_state.fontFamily));
    font.setPixelSize(18);
    font.setWeight(QFont::Weight(m_state.fontWeight));
    m_preview->setFont(font);
    const QString shown = m_state.text.isEmpty() ? u"ماذا يدور في ذهنك؟"_s : m_state.text;
    const QStringList lines = shown.split(u'\n');
    // Caps the preview at three typed lines, so a, b, c, d becomes a, b, c… while three lines stay
    // whole. Lines made by word wrap are not counted.
    m_preview->setText(lines.size() > 3 ? lines.mid(0, 3).join(u'\n') + u"…"_s : shown);
    m_preview->setStyleSheet(
        u"QLabel{background:%1;color:%2;border-radius:12px;padding:8px;}"_s.arg(
            fill.name(), AppTheme::css(m_preview, u"onScrim"_s)));
    for (ColorSwatch* s : m_swatches)
        s->setSelected(m_state.color && s->colors().first() == *m_state.color);
    const QColor info = ThemeData::of(this).colors.info;
    const QColor success = ThemeData::of(this).colors.success;
    const auto& families = ComposerRules::fontFamilies();
    // A family or weight that is not in its list leaves that whole group unmarked.
    for (int i = 0; i < m_families.size(); ++i)
        m_families[i]->setStyleSheet(
            chipStyle(families[i].family == m_state.fontFamily, info, this));
    const auto& weights = ComposerRules::fontWeights();
    for (int i = 0; i < m_weights.size(); ++i)
        m_weights[i]->setStyleSheet(
            chipStyle(weights[i].weight == m_state.fontWeight, success, this));
}

} // namespace halvio
