/*
 * Supplies the building blocks of the live cards: a box of figure columns, a badge, styled text, a
 * heading and an outline. The box is a widget that grows by one column for each addColumn call,
 * placed in the row its constructor installs. The rest are static helpers that create child
 * widgets of a given parent or return a style string. addHeading combines two of these parts,
 * reading the text with LivePostText and building labels with text().
 */
#include "app/post_card/body/live_stats_box.h"

#include "app/core/app_theme.h"
#include "app/post_card/body/live_post_text.h"
#include "platform/ui/icon_label.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
const QColor kLiveRed(0xE53935);
} // namespace

LiveStatsBox::LiveStatsBox(QWidget* parent)
    : QFrame(parent) {
    setObjectName(u"liveStatsBox"_s);
    setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 10, 8, 10);
    row->setSpacing(8);
    AppTheme::onThemeChange(this, [this] {
        // The selector names this box, so its fill and rounded corners are not applied to the
        // labels inside it.
        setStyleSheet(u"#liveStatsBox { background: %1; border-radius: 10px; }"_s.arg(
            AppTheme::css(this, u"subtleFill"_s)));
    });
}

// Columns appear in the order of the calls. The returned label belongs to the box and lives no
// longer than its column.
QLabel* LiveStatsBox::addColumn(const QString& icon, const QString& value, const QString& caption) {
    auto* column = new QWidget(this);
    auto* lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    lines->addWidget(new IconLabel(icon, 20, kLiveRed, column), 0, Qt::AlignHCenter);
    auto* number = new QLabel(value, column);
    number->setObjectName(u"liveStatValue"_s);
    QFont bold = number->font();
    bold.setPixelSize(15);
    bold.setBold(true);
    number->setFont(bold);
    number->setAlignment(Qt::AlignCenter);
    lines->addWidget(number);
    auto* label = new QLabel(caption, column);
    QFont small = label->font();
    small.setPixelSize(12);
    label->setFont(small);
    label->setAlignment(Qt::AlignCenter);
    AppTheme::onThemeChange(label, [label] {
        label->setStyleSheet(u"color: %1;"_s.arg(AppTheme::getTextSecondaryColor(label).name()));
    });
    lines->addWidget(label);
    // The cast relies on the constructor's QHBoxLayout still being the layout. The same stretch of
    // 1 for each column shares out the width evenly.
    static_cast<QHBoxLayout*>(layout())->addWidget(column, 1);
    return number;
}

QWidget* LiveStatsBox::badge(const QString& text, QWidget* parent) {
    auto* pill = new QFrame(parent);
    pill->setObjectName(u"liveBadge"_s);
    pill->setAttribute(Qt::WA_StyledBackground);
    pill->setStyleSheet(u"#liveBadge { background: %1; border-radius: 10px; }"_s.arg(
        AppTheme::css(pill, u"badgeRed"_s)));
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(4);
    row->addWidget(new IconLabel(u"videocam"_s, 14, Qt::white, pill));
    auto* label = new QLabel(text, pill);
    QFont font = label->font();
    font.setPixelSize(12);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(u"color: %1;"_s.arg(AppTheme::css(label, u"onBadge"_s)));
    row->addWidget(label);
    // Maximum stops the pill at the width of its content, so a row cannot stretch it.
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return pill;
}

QLabel* LiveStatsBox::text(const QString& text, int size, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(size);
    font.setBold(bold);
    label->setFont(font);
    // Wrapping is the default here; callers that need a single line switch it off afterwards.
    label->setWordWrap(true);
    // Titles and descriptions come from post text, so markup in them is shown literally.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The labels are appended to the column, so the moment of the call decides where the heading
// stands among the caller's other rows. The alignment is set on the labels themselves.
LiveStatsBox::Heading LiveStatsBox::addHeading(QLayout* column, const QString& content,
                                               const QString& defaultTitle, Qt::Alignment alignment,
                                               QWidget* parent) {
    Heading heading;
    heading.title = text(LivePostText::title(content, defaultTitle), 18, true, parent);
    heading.title->setObjectName(u"liveTitle"_s);
    heading.title->setAlignment(alignment);
    column->addWidget(heading.title);
    const QString about = LivePostText::description(content);
    // With no description, no label is made and no empty row is left; callers must check the
    // pointer before using it.
    if (!about.isEmpty()) {
        heading.description = text(about, 14, false, parent);
        heading.description->setObjectName(u"liveDescription"_s);
        heading.description->setAlignment(alignment);
        column->addWidget(heading.description);
    }
    return heading;
}

// Limiting the border to one object name keeps it off child frames and labels. The name
// "liveEndedBody" gives a rule starting with "#liveEndedBody", so it must equal the widget's
// object name.
QString LiveStatsBox::outlineStyle(const QString& objectName) {
    return u"#%1 { border: 1.5px solid #E53935; border-radius: 12px; }"_s.arg(objectName);
}

} // namespace halvio
