/*
 * Puts a red pin and the place's name on one line inside a bordered box, built once in the
 * constructor.
 */
#include "app/post_card/post_place_line.h"

#include "app/core/app_theme.h"
#include "app/post_card/post_card_labels.h"
#include "platform/ui/icon_label.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace halvio {

PostPlaceLine::PostPlaceLine(const QString& placeName, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"locationOnlyBlock"_s);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(14, 12, 14, 12);
    line->setSpacing(10);
    line->addWidget(new IconLabel(u"location_on"_s, 20, QColor(0xE53935), this));
    line->addWidget(PostCardLabels::text(placeName, 14, QFont::DemiBold, this));
    // Takes the spare width, so the name stays next to the pin.
    line->addStretch();
    // The selector has to match the object name set above; it limits the rule to this widget,
    // where a bare rule would also put the border on the pin and the name.
    setStyleSheet(u"#locationOnlyBlock { background: %1; border: 1px solid "
                  u"%2; border-radius: 12px; }"_s.arg(AppTheme::css(this, u"subtleFill"_s),
                                                      AppTheme::css(this, u"placeholderFill"_s)));
}

} // namespace halvio
