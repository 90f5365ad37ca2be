/*
 * Lays out a finished broadcast as an outlined card: badge and relative time, heading, a box of
 * figures and a note. Everything is read from the post once, in the constructor; the figures come
 * from LivePostText, which parses them out of the post's text. Later theme changes only recolour
 * the labels. A tap needs a left press followed by a release inside the card, with m_pressed
 * carrying the state between the two handlers.
 */
#include "app/post_card/body/live_ended_post_widget.h"

#include "app/core/app_theme.h"
#include "app/core/time_utils.h"
#include "app/post_card/body/live_post_text.h"
#include "app/post_card/body/live_stats_box.h"
#include "app/posts/post.h"
#include "platform/ui/icon_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

LiveEndedPostWidget::LiveEndedPostWidget(const Post& post, QWidget* parent)
    : QFrame(parent) {
    // The name has to be set before outlineStyle is called, since it becomes the selector of the
    // style sheet.
    setObjectName(u"liveEndedBody"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(LiveStatsBox::outlineStyle(objectName()));
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(LiveStatsBox::badge(u"بث مباشر منتهي"_s, this));
    top->addStretch(1);
    auto* when = LiveStatsBox::text(formatRelativeTime(post.createdAt), 12, false, this);
    when->setObjectName(u"liveEndedTime"_s);
    // LiveStatsBox::text turns wrapping on; the time has to stay on one line beside the badge.
    when->setWordWrap(false);
    top->addWidget(when);
    column->addLayout(top);

    const auto heading =
        LiveStatsBox::addHeading(column, post.content, u"بث مباشر منتهي"_s, Qt::AlignLeading, this);
    QLabel* title = heading.title;
    QLabel* description = heading.description;

    auto* stats = new LiveStatsBox(this);
    // Text without these entries still fills the columns, with 0 viewers and a duration of 00:00.
    stats->addColumn(u"visibility"_s, QString::number(LivePostText::viewerCount(post.content)),
                     u"مشاهد"_s);
    stats->addColumn(u"schedule"_s, LivePostText::duration(post.content), u"دقيقة"_s);
    stats->addColumn(u"favorite"_s, QString::number(post.likesCount), u"إعجاب"_s);
    column->addWidget(stats);

    auto* info = new QFrame(this);
    info->setObjectName(u"liveEndedInfo"_s);
    info->setAttribute(Qt::WA_StyledBackground);
    auto* infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(10, 8, 10, 8);
    infoRow->setSpacing(8);
    infoRow->addWidget(new IconLabel(u"info"_s, 18, QColor(0x1E88E5), info), 0, Qt::AlignTop);
    auto* note =
        LiveStatsBox::text(u"هذا البث المباشر انتهى. يمكنك مشاهدة البث القادم!"_s, 13, false, info);
    infoRow->addWidget(note, 1);
    column->addWidget(info);

    // The labels are not members, so the callback captures their pointers; they are children of
    // this widget.
    AppTheme::onThemeChange(this, [this, when, description, note, info, title] {
        const QString secondary = AppTheme::getTextSecondaryColor(this).name();
        title->setStyleSheet(u"color: %1;"_s.arg(AppTheme::getTextPrimaryColor(this).name()));
        when->setStyleSheet(u"color: %1;"_s.arg(secondary));
        // The heading has no description label when the post text gives none.
        if (description)
            description->setStyleSheet(u"color: %1;"_s.arg(secondary));
        note->setStyleSheet(u"color: %1;"_s.arg(AppTheme::css(this, u"infoText"_s)));
        info->setStyleSheet(u"#liveEndedInfo { background: %1; border-radius: 10px; }"_s.arg(
            AppTheme::css(this, u"infoFill"_s)));
    });
}

// Accepting the press keeps it from travelling on to the parent widget. Pressing another button
// clears the flag.
void LiveEndedPostWidget::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void LiveEndedPostWidget::mouseReleaseEvent(QMouseEvent* event) {
    // The flag is read before it is reset, and the signal goes out last, when the handler has
    // finished with its state.
    const bool tap = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (tap)
        Q_EMIT tapped();
}

} // namespace halvio
