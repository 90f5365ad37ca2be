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
    auto* figure = AwardsUi::label(value, this, 22, true);
    figure->setObjectName(u"metricValue"_s);
    figure->setWordWrap(false);
    QFont f = figure->font();
    f.setWeight(QFont::ExtraBold);
    figure->setFont(f);
    col->addWidget(heading);
    col->addWidget(figure);
    if (change)
        col->addWidget(new DeltaPill(*change, this), 0, Qt::AlignLeading);
    col->addStretch();
    AppTheme::onThemeChange(this, [this, accent, heading] {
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

} // namespace halvio
