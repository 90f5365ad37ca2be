/*
 * Draws one category as a clickable tile and reports a click with the category's id. The
 * constructor builds the whole tile from its own copy of the category and nothing updates it
 * later, so a changed category or represented flag needs a new card.
 */
#include "app/charity_jobs/jobs/job_category_card.h"

#include "app/charity_jobs/jobs/jobs_rules.h"
#include "app/charity_jobs/jobs/jobs_widgets.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio::jobs {

JobCategoryCard::JobCategoryCard(const JobCategory& category, bool represented, QWidget* parent)
    : QFrame(parent)
    , m_category(category)
    , m_represented(represented) {
    setObjectName(u"jobsCategoryCard_"_s + category.id);
    setAccessibleName(category.nameAr);
    setCursor(Qt::PointingHandCursor);
    JobsWidgets::makeCard(this);
    const ThemeData& theme = ThemeData::of(this);
    // An unrepresented category is only drawn paler; the tile still takes clicks.
    const QColor strong = represented ? theme.colors.textPrimary : theme.colors.hint;
    const QColor soft = represented ? theme.colors.textSecondary : theme.colors.outline;
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(10, 12, 10, 12);
    v->addStretch();
    auto* icon = new QLabel(this);
    icon->setObjectName(u"jobsCategoryIcon"_s);
    // categoryIcon turns a key it does not know into "work", so the accessible name and the
    // picture agree.
    icon->setAccessibleName(JobsRules::categoryIcon(category.icon));
    icon->setPixmap(Icons::pixmap(JobsRules::categoryIcon(category.icon),
                                  represented ? category.displayColor() : theme.colors.hint, 36,
                                  2.0));
    icon->setAlignment(Qt::AlignCenter);
    v->addWidget(icon);
    QLabel* name = JobsWidgets::bold(category.nameAr, this);
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    JobsWidgets::tint(name, strong);
    v->addWidget(name);
    // A description of nothing but spaces counts as none and leaves no gap.
    if (category.description && !category.description->trimmed().isEmpty()) {
        QLabel* text = JobsWidgets::grey(*category.description, this, 0.8);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        // Room for two lines: a line spacing of 16 gives 34 pixels, and longer text is cut off.
        text->setMaximumHeight(QFontMetrics(text->font()).lineSpacing() * 2 + 2);
        JobsWidgets::tint(text, soft);
        v->addWidget(text);
    }
    v->addStretch();
}

// The pointer has to be still inside the tile on release, so dragging off it cancels the choice.
// The base call runs after the signal, so a slot must not delete the card directly.
void JobCategoryCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT selected(m_category.id);
    QFrame::mouseReleaseEvent(event);
}

} // namespace halvio::jobs
