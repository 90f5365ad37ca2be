#pragma once

#include "app/charity_jobs/jobs/status_pill.h"

namespace halvio::jobs {

// A small "not yet" badge: the label in the colour, semi-bold, on the colour at 20 % with a
// border at 50 %.
class ComingSoonBadge : public StatusPill {
    Q_OBJECT
public:
    ComingSoonBadge(const QString& label, const QColor& color, qreal fontSize,
                    QWidget* parent = nullptr);
};

} // namespace halvio::jobs
