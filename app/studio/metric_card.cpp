/*
 * Builds a framed card with a title, a large value and a pill for the change, then recolours it on
 * theme changes. setFigures() later updates the value and the pill in place, leaving title and
 * accent as constructed.
 */
#include "app/studio/metric_card.h"

#include "app/awards/awards_ui.h"
#include "app/core/app_theme.h"
#include "app/studio/delta_pill.h"
#include "platform/ui/theme_data.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

MetricCard::MetricCard(const QString& title, const QString& value, std::optional<double> change,
                       std::optional<QColor> accent, QWidget* parent, const QString& objectName)
    : QFrame(parent) {
    setObjectName(objectName);
    setAccessibleName(title);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(6);
    auto* heading = AwardsUi::label(title, this, 12, true);
    heading->setObjectName(u"metricTitle"_s);
    m_figure = AwardsUi::label(value, this, 22, true);
    m_figure->setObjectName(u"metricValue"_s);
    m_figure->setWordWrap(false);
    QFont f = m_figure->font();
    f.setWeight(QFont::ExtraBold);
    m_figure->setFont(f);
    col->addWidget(heading);
    col->addWidget(m_figure);
    // The pill exists even without a change, so that setFigures() can reveal it later; until then
    // it is hidden and its 0 is not seen.
    m_pill = new DeltaPill(change.value_or(0), this);
    m_pill->setVisible(change.has_value());
    col->addWidget(m_pill, 0, Qt::AlignLeading);
    col->addStretch();
    AppTheme::onThemeChange(this, [this, accent, heading] {
        // Without an accent the primary colour is looked up again on each theme change, while a
        // given accent stays fixed.
        const QColor a = accent.value_or(ThemeData::of(this).colors.primary);
        QColor fill = a;
        fill.setAlphaF(0.08);
        QColor edge = a;
        edge.setAlphaF(0.3);
        AwardsUi::box(this, fill, edge, 14);
        QColor dim = AppTheme::getTextPrimaryColor(this);
        dim.setAlphaF(0.7);
        heading->setStyleSheet(u"color:%1;"_s.arg(dim.name(QColor::HexArgb)));
    });
}

void MetricCard::setFigures(const QString& value, std::optional<double> change) {
    m_figure->setText(value);
    // Without a change the pill keeps its old number but is hidden below.
    if (change)
        m_pill->setChange(*change);
    m_pill->setVisible(change.has_value());
}

} // namespace halvio
